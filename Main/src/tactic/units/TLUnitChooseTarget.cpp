#include "TLUnit.h"

#include "OgreExt/Math.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr std::size_t BEST_TARGETS = 5;
// How many units ahead the walk over the battle asks for the line it reads
// of each: far enough for the loads to overlap, near enough to stay cached.
constexpr std::ptrdiff_t TARGET_FETCH_AHEAD = 8;

// One synchronised draw: an index into `count` entries, with the margins
// that keep the draw inside the range the caller asks for.
std::size_t drawTargetIndex(float low, float high, std::size_t count)
{
    const auto index = static_cast<std::size_t>(OgreExt::Math::RangeRandom(low, high));
    return std::min(index, count - 1);
}

bool isUnitAttackableKind(const TLUnit& unit) { return unit.isShip() || (unit.Flags & TLUnit::UF_IS_PLANE) != 0; }
}

bool TLUnit::isEnemyUnit(const TLUnit& other) const
{
    return theTLUnitManager != nullptr && theTLUnitManager->areUnitsEnemies(*this, other);
}

void TLUnit::chooseTarget()
{
    // A barrel follows its gun, which chooses for both.
    if (IsStvol && Parent != nullptr && Parent->isCannon())
        return;
    Target = nullptr;
    const TLUnitHost* host = TLUnitHost::get();
    Ogre::Vector3 point;
    if (!canFire() || (host != nullptr && host->isEditorMode()) || ActivityType == 1 || getAttackPoint(point))
        return;
    TLUnit* top = getTopParent();
    // One value for the whole search: a kind that does not compute it for a
    // candidate leaves the previous one, and the ranking depends on that.
    float value = 0.0f;
    if (top != nullptr)
    {
        if (top->ActivityType == 1)
            return;
        if (top->Target != nullptr && canAttackUnit(top->Target, value, true))
        {
            setTargetUnit(top->Target);
            return;
        }
    }
    std::vector<std::string>& names = top != nullptr && top->isShip() ? top->EnemiesNames : EnemiesNames;
    // Candidates in the order they were found, each with its attack value.
    std::vector<TLUnit*> found;
    std::vector<float> values;
    if (!names.empty())
        collectNamedTargets(names, value, found, values);
    else
        collectAnyTargets(value, found, values);
    if (found.empty())
        return;
    setTargetUnit(pickTarget(found, values));
}

void TLUnit::collectNamedTargets(std::vector<std::string>& names, float& value, std::vector<TLUnit*>& found,
                                 std::vector<float>& values)
{
    if (theTLUnitManager == nullptr)
        return;
    for (std::size_t i = 0; i < names.size();)
    {
        TLUnit* unit = theTLUnitManager->getUnit(names[i]).get();
        if (unit == nullptr)
        {
            ++i;
            continue;
        }
        if (unit->isDead() || (unit->Flags & UF_LEFT_BATTLE) != 0 || !isEnemyUnit(*unit))
        {
            names.erase(names.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
        if (isUnitAttackableKind(*unit) && canAttackUnit(unit, value, false))
        {
            found.push_back(unit);
            values.push_back(value);
        }
    }
}

void TLUnit::collectAnyTargets(float& value, std::vector<TLUnit*>& found, std::vector<float>& values)
{
    if (theTLUnitManager == nullptr)
        return;
    // The update list is in the order units joined the battle, the same on
    // every machine; the grid gives its units in that order too, as long as
    // it holds exactly the listed ones.
    const std::vector<TLUnitRef>& units = theTLUnitManager->getUpdateList();
    const TLUnitGrid& grid = theTLUnitManager->getUnitGrid();
    const float reach = targetSearchReach();
    if (reach >= 0.0f && grid.size() == units.size())
    {
        collectTargetsNear(grid, reach, value, found, values);
        return;
    }
    const auto end = units.end();
    for (auto it = units.begin(); it != end; ++it)
    {
        // Most units fail on their side, which lies in their first line of
        // searched fields: a walk over hundreds of units waits for memory
        // unless it asks for that line a few units early.
        if (end - it > TARGET_FETCH_AHEAD)
            if (const TLUnit* ahead = it[TARGET_FETCH_AHEAD].get())
                __builtin_prefetch(&ahead->PlayerID);
        TLUnit* unit = it->get();
        if (unit == nullptr || !isTargetCandidate(*unit) || !canAttackUnit(unit, value, true))
            continue;
        found.push_back(unit);
        values.push_back(value);
    }
}

bool TLUnit::isTargetCandidate(const TLUnit& unit) const
{
    return unit.getPlayerId() >= 0 && isEnemyUnit(unit) && !unit.isDead() &&
           (unit.Flags & (UF_LEFT_BATTLE | UF_INACTIVE)) == 0 && isUnitAttackableKind(unit);
}

void TLUnit::collectTargetsNear(const TLUnitGrid& grid, float reach, float& value, std::vector<TLUnit*>& found,
                                std::vector<float>& values)
{
    // The grid files units where the step began; none moves this far in one
    // step, so every unit within reach now is among those found.
    constexpr float MOVED_SINCE_FILED = 600.0f;
    std::vector<TLUnit*> near;
    // Friends are passed over by the player their place notes, unread.
    grid.findNear(
        getPosition(), reach + MOVED_SINCE_FILED, near, [this](const TLUnit& unit) { return isTargetCandidate(unit); },
        theTLUnitManager->enemyPlayersOf(getPlayerId()));
    // Asked in the battle's order: a refused unit may leave `value` behind.
    for (TLUnit* unit : near)
        if (canAttackUnit(unit, value, true))
        {
            found.push_back(unit);
            values.push_back(value);
        }
}

TLUnit* TLUnit::pickTarget(const std::vector<TLUnit*>& found, const std::vector<float>& values) const
{
    std::vector<TLUnit*> preferred;
    filterTargetsByPriority(found, preferred);
    if (!preferred.empty())
    {
        const float count = static_cast<float>(preferred.size());
        return preferred[drawTargetIndex(0.01f, count - 0.01f, preferred.size())];
    }
    // Ranked by value, equal values in the order found (never by address);
    // among many only the five best are drawn from, so only they are sorted.
    const std::size_t count = found.size();
    std::vector<std::size_t> ranked(count);
    for (std::size_t i = 0; i < count; ++i)
        ranked[i] = i;
    // A value that is not a number ranks lowest, so the order stays strict.
    const auto key = [&values](std::size_t i) {
        return std::isnan(values[i]) ? -std::numeric_limits<float>::infinity() : values[i];
    };
    const auto lower = [&key](std::size_t a, std::size_t b) {
        const float valueA = key(a);
        const float valueB = key(b);
        return valueA < valueB || (valueA == valueB && a < b);
    };
    const std::size_t best = count <= BEST_TARGETS ? 0 : count - BEST_TARGETS;
    std::nth_element(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(best), ranked.end(), lower);
    std::sort(ranked.begin() + static_cast<std::ptrdiff_t>(best), ranked.end(), lower);
    const float last = static_cast<float>(count);
    // Among many, one of the five best, so that a side spreads its fire.
    const float low = count <= BEST_TARGETS ? 0.1f : last - 4.9f;
    return found[ranked[drawTargetIndex(low, last - 0.1f, count)]];
}

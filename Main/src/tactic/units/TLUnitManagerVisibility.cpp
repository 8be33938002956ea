// The visibility pass: which ships and aircraft every player sees.  The
// step starts it by a synchronised draw, and everything it reads is lock-step
// state, so all machines agree on what each side sees.

#include "OgreExt/Math.h"
#include "TLPlayerUnits.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include <algorithm>
#include <cmath>

namespace
{
// Drawn once a pass, so the nearest-enemy distances are redone on about 3 passes in 100 and stand
// unchanged in between.
constexpr float NEAREST_ENEMY_CHANCE = 0.03f;
// Any one of these flags is enough: such a unit lends its player no sight, and the nearest-enemy
// search skips it both as searcher and as target.
constexpr std::uint32_t NOT_SEEING = TLUnit::UF_TORPEDO | TLUnit::UF_DROPPED_ROUND | TLUnit::UF_MISSILE;
// Below this a submarine is submerged and sees only what is close.
constexpr float SUBMERGED_SIGHT_DEPTH = -25.0f;
constexpr float SUBMERGED_SIGHT = 20.0f;
// Between these depths only submarine sight finds a submarine; deeper,
// nobody but its own side.
constexpr float SURFACED_DEPTH = -3.0f;
constexpr float HIDDEN_DEPTH = -40.0f;
constexpr float DEPTH_CHARGE_SIGHT = 200.0f;
// The test against this is strictly greater, so a range of exactly 10 counts as no sonar.
constexpr float MIN_SONAR_RANGE = 10.0f;
constexpr float FARTHEST_ENEMY = 10000.0f;

// A player outside the slots, such as -1, falls into the last one. The result can therefore index
// mSight without a further check, but such units pool their sight with player PLAYER_SLOTS - 1.
std::size_t visibilitySlot(std::int32_t player)
{
    return player >= 0 && player < TLUnitManager::PLAYER_SLOTS ? static_cast<std::size_t>(player)
                                                               : TLUnitManager::PLAYER_SLOTS - 1;
}

bool isNonSeeing(const TLUnit& unit) { return (unit.Flags & NOT_SEEING) != 0; }

// How far the unit sees surface units: a ship by its size, an aircraft by
// its height, both scaled by the weather.
float surfaceSight(const TLUnit& unit, const TLUnitHost* host)
{
    const float height = unit.getPosition().y;
    float radius = unit.EnemyVisibilityRange;
    if (unit.isShip())
    {
        // Returns before weather and size come in: a ship at -30 sees 20 units far whatever its
        // own range is.
        if (height < SUBMERGED_SIGHT_DEPTH)
            return SUBMERGED_SIGHT;
        // The factor scales the base range alone; the size term is added afterwards, unscaled. A
        // UnitHeight of 40 adds sqrt(0.04) * 5000 = 1000.
        radius *= host != nullptr ? host->getShipVisibilityFactor() : 1.0f;
        // A ship's size value is twice its width.
        if (unit.UnitHeight > 0.0f)
            radius += std::sqrt(unit.UnitHeight * 0.001f) * 5000.0f;
        return radius;
    }
    radius *= host != nullptr ? host->getAircraftVisibilityFactor() : 1.0f;
    // A height of 250 adds sqrt(0.25) * 3000 = 1500. The test also keeps negative heights out of
    // the square root.
    if (height > 0.0f)
        radius += std::sqrt(height * 0.001f) * 3000.0f;
    return radius;
}

// How far the unit finds submerged submarines; 0 when it cannot.
float submarineSight(const TLUnit& unit)
{
    const float height = unit.getPosition().y;
    // Height widens the sonar range but weather does not touch it: at a height of 250 the unit
    // gains 500.
    if (unit.EnemySubmarinesVisibilityRange > MIN_SONAR_RANGE)
        return unit.EnemySubmarinesVisibilityRange + (height > 0.0f ? std::sqrt(height * 0.001f) * 1000.0f : 0.0f);
    if (unit.isShip() && unit.canAttackSubmarines())
        return DEPTH_CHARGE_SIGHT;
    return 0.0f;
}

// Height is ignored, so an aircraft directly above a ship is at distance 0.
float horizontalDistance(const TLUnit& a, const TLUnit& b)
{
    const Ogre::Vector3 delta = a.getPosition() - b.getPosition();
    return std::sqrt(delta.x * delta.x + delta.z * delta.z);
}
}

// The draw is made on every pass, whether or not it hits. Both flags must be cleared before
// applySight, which only raises them, and collectSight must come first because applySight reads
// the covers it fills.
void TLUnitManager::updateVisibility()
{
    if (OgreExt::Math::UnitRandom() < NEAREST_ENEMY_CHANCE)
        updateDistanceToFirstEnemy();
    HaveVisibleEnemyUnits = false;
    EnemyHaveVisibleMyUnits = false;
    collectSight();
    applySight();
}

void TLUnitManager::collectSight()
{
    const TLUnitHost* host = TLUnitHost::get();
    for (SightLists& lists : mSight)
    {
        lists.surface.clear();
        lists.surface.reserve(mActiveUnits.size());
        lists.submarine.clear();
    }
    for (const TLUnit* unit : mActiveUnits)
    {
        if (isNonSeeing(*unit))
            continue;
        SightLists& lists = mSight[visibilitySlot(unit->getPlayerId())];
        const Ogre::Vector3& position = unit->getPosition();
        // The seer's height has already gone into the radius, so the centre lies at height 0.
        const Ogre::Vector3 centre(position.x, 0.0f, position.z);
        lists.surface.add(centre, surfaceSight(*unit, host));
        const float sonar = submarineSight(*unit);
        if (sonar > 0.0f)
            lists.submarine.add(centre, sonar);
    }
    // Sealing waits until every unit's circles are in; applySight queries the covers only after
    // this.
    for (SightLists& lists : mSight)
    {
        lists.surface.seal();
        lists.submarine.seal();
    }
}

// The debug switch makes every position asked about count as seen. It does not reveal a submarine
// below HIDDEN_DEPTH, because applySight rejects that depth before calling here.
bool TLUnitManager::isInSight(const Ogre::Vector3& position, const TLSightCover& sight) const
{
    const TLUnitHost* host = TLUnitHost::get();
    if (host != nullptr && host->getDebugControlUnits())
        return true;
    return sight.covers(position);
}

void TLUnitManager::applySight()
{
    const TLUnitHost* host = TLUnitHost::get();
    const bool cooperative = host != nullptr && host->isCooperativeGame();
    const std::int32_t side = host != nullptr ? host->getMySidePlayerNum() : 0;
    for (TLUnit* unit : mUnitsInNameOrder)
    {
        if ((unit->Flags & TLUnit::UF_IS_PLANE) == 0 && !unit->isShip())
            continue;
        const std::size_t owner = visibilitySlot(unit->getPlayerId());
        const Ogre::Vector3& position = unit->getPosition();
        const bool submerged = unit->isSubmarine() && position.y < SURFACED_DEPTH;
        const bool mine = unit->getPlayerId() == side;
        for (std::size_t j = 0; j < static_cast<std::size_t>(PLAYER_SLOTS); ++j)
        {
            // In a cooperative game player 0's units are everybody's, and
            // players above 1 see with player 0's eyes.
            bool visible = owner == j || (cooperative && owner == 0);
            // In a cooperative game slot 3, for example, reads mSight[0], while slots 0 and 1 read
            // their own lists.
            const std::size_t seer = cooperative && j > 1 ? 0 : j;
            // A submarine at -20 needs the seer's submarine cover; at -50 the depth test fails and
            // the cover is not consulted. At -2 it is not submerged and is looked up as a surface
            // unit.
            if (!visible && submerged)
                visible = position.y >= HIDDEN_DEPTH && isInSight(position, mSight[seer].submarine);
            else if (!visible)
                visible = isInSight(position, mSight[seer].surface);
            unit->setVisibleForPlayer(static_cast<std::int32_t>(j), visible);
            if (!visible)
                continue;
            if (static_cast<std::int32_t>(j) == side)
                HaveVisibleEnemyUnits = HaveVisibleEnemyUnits || !mine;
            else
                EnemyHaveVisibleMyUnits = EnemyHaveVisibleMyUnits || mine;
        }
    }
}

void TLUnitManager::updateDistanceToFirstEnemy()
{
    if (!mPlayerUnits[0] || !mPlayerUnits[1])
        return;
    const TLUnitHost* host = TLUnitHost::get();
    // Without a host, any two different players count as enemies.
    const auto enemies = [host](std::int32_t a, std::int32_t b) {
        return host != nullptr ? host->arePlayersEnemies(a, b) : a != b;
    };
    for (std::int32_t i = 0; i < PLAYER_SLOTS; ++i)
        for (TLUnit* unit : mPlayerUnits[static_cast<std::size_t>(i)]->getUnits())
        {
            // Units with a parent are skipped as well and keep whatever distance they had.
            if (unit->Parent != nullptr || isNonSeeing(*unit))
                continue;
            float nearest = 1e9f;
            bool met = false;
            for (std::int32_t k = 0; k < PLAYER_SLOTS; ++k)
            {
                const TLPlayerUnits& other = *mPlayerUnits[static_cast<std::size_t>(k)];
                if (k == i || other.getUnits().empty() || !enemies(i, k))
                    continue;
                for (const TLUnit* enemy : other.getUnits())
                    if (enemy->Parent == nullptr && !isNonSeeing(*enemy))
                    {
                        met = true;
                        nearest = std::min(nearest, horizontalDistance(*unit, *enemy));
                    }
            }
            // -1 means that no enemy was met, so readers must test for it before comparing
            // distances. An enemy 12000 away is stored as 10000.
            unit->DistanceToFirstEnemy = met ? std::min(nearest, FARTHEST_ENEMY) : -1.0f;
        }
}

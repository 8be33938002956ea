#include "TLSynchroString.h"

#include "QMCC.h"
#include "StringUtils.h"
#include "TLUnit.h"

#include "OgreExt/Math.h"

#include <OgreSceneNode.h>

namespace
{
// The string's categories in the order its labels are written.
enum SynchroCategory
{
    SC_CANNON,
    SC_GUN_BARREL,
    SC_GROUND,
    SC_SHIP,
    SC_AIRCRAFT,
    SC_DROPPED,
    SC_NO_SURFACE_EXPLOSION,
    SC_OTHER,
    SC_COUNT
};
const char* const POSITION_LABELS[SC_COUNT] = {" PC = ", " PSt = ", " PG = ", " PS = ",
                                               " PA = ", " PB = ",  " PM = ", " PO = "};
const char* const ORIENTATION_LABELS[SC_COUNT] = {" OC = ", " OSt = ", " OG = ", " OS = ",
                                                  " OA = ", " OB = ",  " OM = ", " OO = "};
constexpr int FIRST_PLAYER = -1;
constexpr int LAST_PLAYER = 7;
// Player -1 (no player) has the selection slot past the eight players.
constexpr int NO_PLAYER_SLOT = 8;

// A unit counts in the first category that fits it, whatever it is besides.
SynchroCategory categoryOf(const TLUnit& unit)
{
    if (unit.isCannon())
        return unit.IsStvol ? SC_GUN_BARREL : SC_CANNON;
    if (unit.isGround())
        return SC_GROUND;
    if (unit.isShip())
        return SC_SHIP;
    if ((unit.Flags & TLUnit::UF_IS_PLANE) != 0)
        return SC_AIRCRAFT;
    if ((unit.Flags & TLUnit::UF_NO_SURFACE_EXPLOSION) != 0)
        return SC_NO_SURFACE_EXPLOSION;
    if ((unit.Flags & TLUnit::UF_DROPPED_ROUND) != 0)
        return SC_DROPPED;
    return SC_OTHER;
}

float sumOf(const Ogre::Vector3& v)
{
    return v.x + v.y + v.z;
}

float sumOf(const Ogre::Quaternion& q)
{
    return q.w + q.x + q.y + q.z;
}

// Bytes above 127 count negative on every machine, whatever char is here.
std::int32_t signedByteSum(const std::string& text)
{
    std::int32_t sum = 0;
    for (const char c : text)
        sum += static_cast<std::int8_t>(static_cast<std::uint8_t>(c));
    return sum;
}

// The fields the sums read, which lie far apart in a unit.
void prefetchUnit(const TLUnit& unit)
{
    __builtin_prefetch(&unit.IsVisibleForPlayer);
    __builtin_prefetch(&unit.Name);
    __builtin_prefetch(&unit.Speed);
    __builtin_prefetch(&unit.BoundingRadius);
    __builtin_prefetch(&unit.SelectedByPlayer);
    __builtin_prefetch(&unit.Flags);
    __builtin_prefetch(&unit.Target);
    __builtin_prefetch(&unit.IsStvol);
    __builtin_prefetch(&unit.IsIntersectionUnit);
    if (const Ogre::SceneNode* node = unit.getSceneNode())
        __builtin_prefetch(node);
}

struct SynchroSums
{
    std::int32_t visibility = 0;
    float position[SC_COUNT] = {};
    float orientation[SC_COUNT] = {};
    float boundingRadius = 0.0f;
    float nodeOrientation = 0.0f;
    float speed = 0.0f;
    float health = 0.0f;
    std::int32_t names = 0;
    std::int32_t count = 0;
    std::int32_t dead = 0;
    std::int32_t withTarget = 0;
    float attackPoints = 0.0f;
    std::int32_t playerFlown = 0;
    std::int32_t intersection = 0;
    std::int32_t selected[LAST_PLAYER - FIRST_PLAYER + 1] = {};

    void add(const TLUnit& unit)
    {
        for (const bool visible : unit.IsVisibleForPlayer)
            visibility += visible ? 1 : 0;
        const SynchroCategory category = categoryOf(unit);
        position[category] += sumOf(unit.getPosition());
        orientation[category] += sumOf(unit.getOrientation());
        boundingRadius += unit.BoundingRadius;
        if (const Ogre::SceneNode* node = unit.getSceneNode())
            nodeOrientation += sumOf(node->_getDerivedOrientation());
        speed += sumOf(unit.Speed);
        health += unit.getHealth();
        names += signedByteSum(unit.Name);
        ++count;
        dead += unit.isDead() ? 1 : 0;
        withTarget += unit.Target != nullptr ? 1 : 0;
        attackPoints += sumOf(unit.PointAttack);
        playerFlown += (unit.Flags & TLUnit::UF_PLAYER_FLOWN) != 0 ? 1 : 0;
        intersection += unit.IsIntersectionUnit ? 1 : 0;
        for (int player = FIRST_PLAYER; player <= LAST_PLAYER; ++player)
        {
            const int slot = player < 0 ? NO_PLAYER_SLOT : player;
            selected[player - FIRST_PLAYER] += unit.SelectedByPlayer[static_cast<std::size_t>(slot)] ? 1 : 0;
        }
    }
};

std::int32_t selectionSum(const SynchroSums& sums)
{
    std::int32_t total = 0;
    for (int player = FIRST_PLAYER; player <= LAST_PLAYER; ++player)
        total += 100 * player + sums.selected[player - FIRST_PLAYER];
    return total;
}

std::int32_t deployModeSum(const TLSynchroState& state)
{
    std::int32_t total = 0;
    for (std::size_t player = 0; player < state.deployMode.size(); ++player)
    {
        if (state.deployMode[player])
            total += 10 * static_cast<std::int32_t>(player) + 10;
    }
    return total;
}
}

std::string TLSynchroString::build(const std::string& prefix, const TLSynchroState& state)
{
    SynchroSums sums;
    if (state.units != nullptr)
    {
        // The units lie scattered in memory: the next one is fetched while
        // this one is summed.
        const auto end = state.units->end();
        for (auto it = state.units->begin(); it != end;)
        {
            const TLUnit* unit = it->second.get();
            if (++it != end && it->second)
                prefetchUnit(*it->second);
            if (unit != nullptr)
                sums.add(*unit);
        }
    }
    const std::string random = std::to_string(OgreExt::Math::GetRandomPos());
    std::string text = prefix;
    text += " Rnd = " + random;
    text += " Vis = " + std::to_string(sums.visibility);
    for (int category = 0; category < SC_COUNT; ++category)
        text += POSITION_LABELS[category] + floatToString(sums.position[category]);
    for (int category = 0; category < SC_COUNT; ++category)
        text += ORIENTATION_LABELS[category] + floatToString(sums.orientation[category]);
    text += " BR = " + floatToString(sums.boundingRadius);
    text += " OrL = " + floatToString(sums.nodeOrientation);
    text += " Sp = " + floatToString(sums.speed);
    // No aircraft carries plane data yet: their linear speeds join the sum
    // with it.
    text += " LSp = " + floatToString(0.0f);
    text += " Heal = " + floatToString(sums.health);
    text += " Nam = " + std::to_string(sums.names);
    text += " UC = " + std::to_string(sums.count);
    text += " DC = " + std::to_string(sums.dead);
    text += " TC = " + std::to_string(sums.withTarget);
    text += " TP = " + floatToString(sums.attackPoints);
    text += " D = " + std::to_string(sums.dead);
    text += " M = " + std::to_string(sums.playerFlown);
    text += " I = " + std::to_string(sums.intersection);
    text += random;
    text += " sel= " + std::to_string(selectionSum(sums));
    int uniqueNames = 0;
    QMCC::makeUniqueName(QMCC::NEXT_NAME, true, &uniqueNames);
    text += " US=" + std::to_string(static_cast<std::uint32_t>(uniqueNames));
    text += " IU=" + std::to_string(state.updateListSize);
    text += " PU=" + std::to_string(state.playerUnitSlots);
    text += " PL=" + std::to_string(deployModeSum(state));
    text += " PCCU=" + std::to_string(state.planeCameraUnits);
    text += " SCCU=" + std::to_string(state.shipCameraUnits);
    return text;
}

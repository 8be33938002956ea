#include "TLSynchroString.h"

#include "QMCC.h"
#include "StringUtils.h"
#include "TLPlaneUnitData.h"
#include "TLUnit.h"

#include "OgreExt/Math.h"

#include <OgreSceneNode.h>

#include <charconv>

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

// Kept in registers while a unit is summed, unlike a loop that adds each
// flag into the sums in memory.
template <std::size_t N>
std::int32_t countSet(const std::array<bool, N>& flags)
{
    std::int32_t count = 0;
    for (const bool flag : flags)
        count += flag ? 1 : 0;
    return count;
}

// Bytes above 127 count negative on every machine, whatever char is here.
std::int32_t signedByteSum(const std::string& text)
{
    std::int32_t sum = 0;
    for (const char c : text)
        sum += static_cast<std::int8_t>(static_cast<std::uint8_t>(c));
    return sum;
}

// The walk fetches units this many places ahead of the one it sums, and
// their scene nodes and names half as far ahead, once the unit's line with
// their addresses has arrived: the battle's units lie scattered in memory.
constexpr std::size_t UNIT_FETCH_AHEAD = 8;
constexpr std::size_t NODE_FETCH_AHEAD = 4;

// The fields the sums read lie in two groups of a unit: its base's, in the
// virtual table pointer's line, and its own, in two lines further on.
void prefetchUnit(const TLUnit& unit)
{
    __builtin_prefetch(&unit.IsDead);
    __builtin_prefetch(&unit.Flags);
    __builtin_prefetch(reinterpret_cast<const char*>(&unit.Name) + sizeof(unit.Name) - 1);
}

// The fields of a node that its position and orientation getters read,
// which it keeps to itself but lets a class of its kind name.  Never made:
// only the fields' addresses are taken, to fetch their lines early.
struct SynchroNodeFields : Ogre::Node
{
    static void prefetch(const Ogre::Node& node)
    {
        const char* local = reinterpret_cast<const char*>(&(node.*(&SynchroNodeFields::mOrientation)));
        const char* derived = reinterpret_cast<const char*>(&(node.*(&SynchroNodeFields::mDerivedOrientation)));
        const char* position = reinterpret_cast<const char*>(&(node.*(&SynchroNodeFields::mDerivedPosition)));
        // The update flags lie just before the local orientation.
        __builtin_prefetch(local - 1);
        __builtin_prefetch(local + sizeof(Ogre::Quaternion) - 1);
        __builtin_prefetch(derived);
        __builtin_prefetch(position + sizeof(Ogre::Vector3) - 1);
    }
};

void prefetchNodeAndName(const TLUnit& unit)
{
    __builtin_prefetch(unit.Name.data());
    if (const Ogre::SceneNode* node = unit.mRootUnitNode)
        SynchroNodeFields::prefetch(*node);
}

struct SynchroSums
{
    std::int32_t visibility = 0;
    float position[SC_COUNT] = {};
    float orientation[SC_COUNT] = {};
    float boundingRadius = 0.0f;
    float nodeOrientation = 0.0f;
    float speed = 0.0f;
    // Aircraft with flight data: their speeds along the nose.
    float linearSpeed = 0.0f;
    float health = 0.0f;
    std::int32_t names = 0;
    std::int32_t count = 0;
    std::int32_t dead = 0;
    std::int32_t withTarget = 0;
    float attackPoints = 0.0f;
    std::int32_t playerFlown = 0;
    std::int32_t intersection = 0;
    // Marks in every player's selection slot, the no-player slot included.
    std::int32_t selected = 0;

    void add(const TLUnit& unit)
    {
        visibility += countSet(unit.IsVisibleForPlayer);
        const SynchroCategory category = categoryOf(unit);
        position[category] += sumOf(unit.getPosition());
        orientation[category] += sumOf(unit.getOrientation());
        boundingRadius += unit.BoundingRadius;
        if (const Ogre::SceneNode* node = unit.getSceneNode())
            nodeOrientation += sumOf(node->_getDerivedOrientation());
        speed += sumOf(unit.Speed);
        if (category == SC_AIRCRAFT)
            if (const TLPlaneUnitData* plane = unit.getPlaneData())
                linearSpeed += plane->getScaledLinSpeed();
        health += unit.getHealth();
        names += signedByteSum(unit.Name);
        ++count;
        dead += unit.isDead() ? 1 : 0;
        withTarget += unit.Target != nullptr ? 1 : 0;
        attackPoints += sumOf(unit.PointAttack);
        playerFlown += (unit.Flags & TLUnit::UF_PLAYER_FLOWN) != 0 ? 1 : 0;
        intersection += unit.IsIntersectionUnit ? 1 : 0;
        selected += countSet(unit.SelectedByPlayer);
    }
};

// Each player p from -1 to 7 adds 100 p and the marks in its slot: the
// marks of all slots are counted together, which gives the same total.
std::int32_t selectionSum(const SynchroSums& sums)
{
    std::int32_t total = sums.selected;
    for (int player = FIRST_PLAYER; player <= LAST_PLAYER; ++player)
        total += 100 * player;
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

void sumUnits(const std::vector<TLUnit*>& units, SynchroSums& sums)
{
    const std::size_t count = units.size();
    for (std::size_t i = 0; i < count && i < UNIT_FETCH_AHEAD; ++i)
        if (units[i] != nullptr)
            prefetchUnit(*units[i]);
    for (std::size_t i = 0; i < count; ++i)
    {
        if (i + UNIT_FETCH_AHEAD < count && units[i + UNIT_FETCH_AHEAD] != nullptr)
            prefetchUnit(*units[i + UNIT_FETCH_AHEAD]);
        if (i + NODE_FETCH_AHEAD < count && units[i + NODE_FETCH_AHEAD] != nullptr)
            prefetchNodeAndName(*units[i + NODE_FETCH_AHEAD]);
        if (units[i] != nullptr)
            sums.add(*units[i]);
    }
}

// FNV-1a over the text each float would be written as.
constexpr std::uint64_t DIGEST_START = 14695981039346656037ull;
constexpr std::uint64_t DIGEST_PRIME = 1099511628211ull;

std::uint64_t digestFloat(std::uint64_t digest, float value)
{
    char text[32];
    const std::to_chars_result written =
        std::to_chars(text, text + sizeof(text), value, std::chars_format::general, 6);
    for (const char* c = text; c != written.ptr; ++c)
        digest = (digest ^ static_cast<std::uint8_t>(*c)) * DIGEST_PRIME;
    // A separator, so that "1" "23" and "12" "3" differ.
    return (digest ^ ' ') * DIGEST_PRIME;
}

void appendPart(std::string& text, const char* label, const std::string& value)
{
    text += label;
    text += value;
}
}

std::uint64_t TLSynchroString::digestUnits(const std::vector<TLUnit*>& units)
{
    std::uint64_t digest = DIGEST_START;
    for (const TLUnit* unit : units)
    {
        if (unit == nullptr)
            continue;
        const Ogre::Vector3& p = unit->getPosition();
        const Ogre::Quaternion& q = unit->getOrientation();
        for (const float value : {p.x, p.y, p.z, q.w, q.x, q.y, q.z, unit->getHealth()})
            digest = digestFloat(digest, value);
    }
    return digest;
}

std::string TLSynchroString::build(const std::string& prefix, const TLSynchroState& state)
{
    SynchroSums sums;
    if (state.units != nullptr)
        sumUnits(*state.units, sums);
    const std::string random = std::to_string(OgreExt::Math::GetRandomPos());
    std::string text;
    // Room for the forty parts, so that the text grows once.
    text.reserve(prefix.size() + 768);
    text += prefix;
    appendPart(text, " Rnd = ", random);
    appendPart(text, " Vis = ", std::to_string(sums.visibility));
    for (int category = 0; category < SC_COUNT; ++category)
        appendPart(text, POSITION_LABELS[category], floatToString(sums.position[category]));
    for (int category = 0; category < SC_COUNT; ++category)
        appendPart(text, ORIENTATION_LABELS[category], floatToString(sums.orientation[category]));
    appendPart(text, " BR = ", floatToString(sums.boundingRadius));
    appendPart(text, " OrL = ", floatToString(sums.nodeOrientation));
    appendPart(text, " Sp = ", floatToString(sums.speed));
    appendPart(text, " LSp = ", floatToString(sums.linearSpeed));
    appendPart(text, " Heal = ", floatToString(sums.health));
    appendPart(text, " Nam = ", std::to_string(sums.names));
    appendPart(text, " UC = ", std::to_string(sums.count));
    appendPart(text, " DC = ", std::to_string(sums.dead));
    appendPart(text, " TC = ", std::to_string(sums.withTarget));
    appendPart(text, " TP = ", floatToString(sums.attackPoints));
    appendPart(text, " D = ", std::to_string(sums.dead));
    appendPart(text, " M = ", std::to_string(sums.playerFlown));
    appendPart(text, " I = ", std::to_string(sums.intersection));
    text += random;
    appendPart(text, " sel= ", std::to_string(selectionSum(sums)));
    int uniqueNames = 0;
    QMCC::makeUniqueName(QMCC::NEXT_NAME, true, &uniqueNames);
    appendPart(text, " US=", std::to_string(static_cast<std::uint32_t>(uniqueNames)));
    appendPart(text, " IU=", std::to_string(state.updateListSize));
    appendPart(text, " PU=", std::to_string(state.playerUnitSlots));
    appendPart(text, " PL=", std::to_string(deployModeSum(state)));
    appendPart(text, " PCCU=", std::to_string(state.planeCameraUnits));
    appendPart(text, " SCCU=", std::to_string(state.shipCameraUnits));
    return text;
}

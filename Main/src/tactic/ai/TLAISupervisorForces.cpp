// The starting forces of a battle: one unit record of the battle-info tree
// becomes a unit of its player, in its group.

#include "TLAISupervisor.h"

#include "AINode.h"
#include "ConfigValues.h"
#include "Log.h"
#include "NetDebugInfo.h"
#include "QMCC.h"
#include "TLBattlePlacerView.h"
#include "TLPlaneUnitData.h"
#include "TLPlayerAIData.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"

#include "OgreExt/Math.h"

#include <OgreStringConverter.h>

#include <cstdlib>

// Turns the records of a starting-forces section into units of a player. parseStartingForces picks
// a reader by kind; each reader shows the tree to the battle placer first, finds the player and
// hangs new AI nodes under that player's roots. Formations recurse through loadFormationInfo,
// while scouts and unformed units go through loadUnitRecords, and both paths end in loadUnitInfo.
// There a record is either handed to the placer, when registerUnitsInPlacer is set and a placer
// exists, or made into a unit that setUpLoadedUnit completes. The placer and the unit manager are
// shared through theTLUnitManager.
bool TLAISupervisor::registerUnitsInPlacer = false;

namespace
{
const char* const LOAD_UNIT_INFO = "TLAISupervisor::loadUnitInfo";
// Default and marker in one: a record without a "Modification" and a record that stores this text
// are treated alike, as having no unit to load.
const char* const NO_MODIFICATION = "q1q2q3q4q5q";
constexpr std::int32_t PLANE_GROUP_BASE = 201988;
constexpr std::int32_t SHIP_GROUP = 201987;
constexpr std::int32_t GROUND_GROUP = 201989;
const Ogre::Vector3 START_SPEED(30.0f, 0.0f, 0.0f);

// Saved battles and every peer keep these ids, so the characters count as
// signed 8-bit values on every platform, whatever the signedness of char.
std::int32_t sumOfSignedChars(const std::string& text)
{
    // A byte of 0xE9 counts as -23 and not as 233, so text outside ASCII can lower the sum.
    std::int32_t sum = 0;
    for (const char c : text)
        sum += static_cast<std::int32_t>(static_cast<std::int8_t>(c));
    return sum;
}

// The type code is checked before the conversion, so a scalar child becomes an empty reference
// that callers skip.
ObjectAttributeRef objectOf(const AttributeRef& attribute)
{
    return attribute && attribute->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(attribute) : ObjectAttributeRef();
}

AttributeRef childOf(const ObjectAttributeRef& record, const std::string& name)
{
    return record ? record->getChild(name) : AttributeRef();
}

// The record's "FormationId", else the kind's own group; -1 for none.
std::int32_t groupOf(const ObjectAttributeRef& record, const TLUnit& unit)
{
    // A "FormationId" that is present settles the matter even when it reads as -1: the unit then
    // stays without a group instead of falling back to its kind's.
    if (const AttributeRef formation = childOf(record, "FormationId"))
        return getIntValue(formation, -1);
    if ((unit.Flags & TLUnit::UF_IS_PLANE) != 0)
        return TLAISupervisor::planeGroupOf(unit);
    // isGround() only counts for a unit that isShip() accepts as well; a unit that is neither
    // plane nor ship gets -1.
    if (!unit.isShip())
        return -1;
    return unit.isGround() ? GROUND_GROUP : SHIP_GROUP;
}

void setUpLoadedUnit(TLUnit& unit, const ObjectAttributeRef& record, int player)
{
    if ((unit.Flags & TLUnit::UF_IS_PLANE) != 0)
    {
        // loadUnitInfo creates units at the origin, so a plane gets a random height from 300 to
        // 1200 here while x and z stay as they are.
        const Ogre::Vector3 at = unit.getPosition();
        unit.setPosition(Ogre::Vector3(at.x, OgreExt::Math::RangeRandom(300.0f, 1200.0f), at.z));
    }
    // Variant 0, which is also the default, means no rack. With a positive variant the rack is
    // created even if "Rack" is missing or is no object; it then receives an empty reference.
    const std::int32_t rack = getIntValue(childOf(record, "RackVariant"), 0);
    if (rack > 0 && unit.getPlaneData() != nullptr)
    {
        const AttributeRef racks = childOf(record, "Rack");
        unit.getPlaneData()->createWeaponRack(
            rack, racks && racks->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(racks) : ObjectAttributeRef());
    }
    unit.setStatusString(getStringValue(childOf(record, "Status"), "Default"));
    // takeStrategicRecord() has no argument, so the record must be stored on the unit before the
    // call.
    unit.StrategicRecord = record;
    unit.takeStrategicRecord();
    unit.setPlayerId(player, true);
    unit.Speed = START_SPEED;
    const std::int32_t group = groupOf(record, unit);
    if (group >= 0 && theTLUnitManager != nullptr)
        if (TLGroupManager* groups = theTLUnitManager->getPlayerGroupManager(player))
            unit.setGroupID(groups, group);
}
}

// Planes whose icon texts have the same character sum share a group: "Ab" gives 65 + 98 = 163 and
// so group 202151, and "bA" gives the same. Without template parameters the group is the base
// itself.
std::int32_t TLAISupervisor::planeGroupOf(const TLUnit& unit)
{
    const TLUnitTemplateInfo* info = unit.getTemplateParams();
    return PLANE_GROUP_BASE + (info != nullptr ? sumOfSignedChars(info->Icon) : 0);
}

// Returns false only for a record without a modification. True does not promise a unit, since a
// modification with too few parts is skipped with true as well.
bool TLAISupervisor::loadUnitInfo(const ObjectAttributeRef& record, int player, AINode* node)
{
    const std::string modification = getStringValue(childOf(record, "Modification"), NO_MODIFICATION);
    // An empty record also leaves here, because childOf finds nothing in it; the code below can
    // therefore dereference the record.
    if (modification == NO_MODIFICATION)
        return false;
    // The second part names what to create: "a.b.c" creates from "b", while "a.b" is too short and
    // is skipped.
    const Ogre::StringVector parts = Ogre::StringUtil::split(modification, ".");
    if (parts.size() < 3)
        return true;
    std::string name = record->getName();
    // The manager finds units by name, so a name already taken gets a generated suffix. Only the
    // created unit bears the new name; the record keeps its own and goes to the placer unchanged.
    if (theTLUnitManager != nullptr && theTLUnitManager->getUnit(name))
    {
        logInfo(LOAD_UNIT_INFO, "!!! Already have this name in TLAISupervisor::loadUnitInfo:  " + name);
        name += QMCC::makeUniqueName(QMCC::NEXT_NAME);
    }
    TLBattlePlacerView* placer = battlePlacer();
    // No unit is created on this path. The cast to 8 bits loses nothing for the 0 to 255 that
    // playerOfSection returns.
    if (registerUnitsInPlacer && placer != nullptr)
    {
        const NetDebugInfo scope("_S(BattlePlacer).registerUnit");
        placer->registerUnit(record, static_cast<std::uint8_t>(player), node);
        return true;
    }
    TLUnit* unit = nullptr;
    {
        const NetDebugInfo scope("!_S(BattlePlacer).registerUnit");
        unit = createDefaultUnitModification(name, parts[1], player, node, Ogre::Vector3::ZERO, true, modification,
                                             "");
    }
    const TLUnitHost* host = TLUnitHost::get();
    // This comes before setUpLoadedUnit, so at registration the unit does not yet have its start
    // height, status, strategic record or group from there.
    if (placer != nullptr && ((host != nullptr && host->isAnyDeployMode()) || placer->isCreatingReinforcements()))
        placer->registerUnit(unit, record);
    if (unit != nullptr)
        setUpLoadedUnit(*unit, record, player);
    return true;
}

bool TLAISupervisor::parseStartingForces(const ObjectAttributeRef& section, int kind)
{
    if (kind == 2)
        return parseUnformed(section);
    if (kind == 1)
        return parseScouts(section);
    readStartingTree(section, "parseAirgroups");
    // An empty section has no name, which makes the player -1 and the data null; the loop below
    // therefore never meets an empty section.
    const int player = playerOfSection(section);
    TLPlayerAIData* data = playerData(player);
    if (data == nullptr)
        return false;
    for (auto it = section->childrenBegin(); it != section->childrenEnd(); ++it)
    {
        const ObjectAttributeRef formation = objectOf(it->second);
        if (!formation)
            continue;
        // Each formation gets a root of its own, unlike scouts and unformed units, which share one
        // root per section.
        AINode* root = appendNewAINode(data->aiRoots);
        const NetDebugInfo scope("loadFormationInfo");
        loadFormationInfo(*data, formation, player, root);
    }
    return true;
}

bool TLAISupervisor::parseUnformed(const ObjectAttributeRef& section)
{
    // The owner is the host's base owner, not the player in the section's name. The result is true
    // even if loadUnitRecords finds no such player and only logs it.
    const TLUnitHost* host = TLUnitHost::get();
    const int player = host != nullptr ? host->getBaseOwner() : -1;
    readStartingTree(section, "parseUnformed");
    loadUnitRecords(section, player);
    return true;
}

bool TLAISupervisor::parseScouts(const ObjectAttributeRef& section)
{
    readStartingTree(section, "parseScouts");
    const int player = playerOfSection(section);
    if (playerData(player) == nullptr)
        return false;
    loadUnitRecords(section, player);
    return true;
}

// Nested formations are loaded before the formation's own units. The units go straight into the
// given node, while all nested formations share one new child of it, and the recursion goes on
// from there.
bool TLAISupervisor::loadFormationInfo(TLPlayerAIData& data, const ObjectAttributeRef& formation, int player,
                                       AINode* node)
{
    TLBattlePlacerView* placer = battlePlacer();
    if (placer != nullptr && isLocalPlayerDeploying())
        placer->loadFormationTemplates(player, formation);
    for (const char* key : {"Formations", "Units"})
    {
        const ObjectAttributeRef children = objectOf(childOf(formation, key));
        if (!children || children->childCount() == 0 || node == nullptr)
            continue;
        const bool units = std::string(key) == "Units";
        AINode* target = units ? node : node->addChild(nullptr);
        target->setName(formation->getName());
        for (auto it = children->childrenBegin(); it != children->childrenEnd(); ++it)
        {
            const ObjectAttributeRef child = objectOf(it->second);
            if (!child)
                continue;
            if (units)
                loadUnitInfo(child, player, target);
            else
                loadFormationInfo(data, child, player, target);
        }
    }
    return true;
}

TLBattlePlacerView* TLAISupervisor::battlePlacer()
{
    return theTLUnitManager != nullptr ? theTLUnitManager->getBattlePlacer() : nullptr;
}

bool TLAISupervisor::isLocalPlayerDeploying()
{
    // Asks about this machine's own player, whereas loadUnitInfo asks whether anyone at all is
    // deploying.
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr && host->isDeployMode(host->getMyPlayerNum());
}

// The placer learns the whole tree before its first record: only when the
// local player deploys, since otherwise every unit is created at once and
// a plane parked by the placer would be made twice.
void TLAISupervisor::readStartingTree(const ObjectAttributeRef& section, const char* scopeName)
{
    TLBattlePlacerView* placer = battlePlacer();
    if (placer == nullptr || !section || !isLocalPlayerDeploying())
        return;
    placer->logStartingTree(section);
    const NetDebugInfo scope(scopeName);
    placer->parsePlayerStartingTree(section, 0);
}

// "Player_<n>": n cut to 8 bits; -1 for any other name.
int TLAISupervisor::playerOfSection(const ObjectAttributeRef& section)
{
    // "Player_3" gives 3 and "Player_260" gives 4, the low 8 bits; "Base_3" and "Player_3_b" give
    // -1.
    const Ogre::StringVector parts = Ogre::StringUtil::split(section ? section->getName() : std::string(), "_");
    if (parts.size() != 2 || parts[0] != "Player")
        return -1;
    return static_cast<int>(static_cast<std::uint8_t>(std::strtoul(parts[1].c_str(), nullptr, 10)));
}

TLPlayerAIData* TLAISupervisor::playerData(int player)
{
    TLUnitHost* host = TLUnitHost::get();
    return player >= 0 && host != nullptr ? host->getPlayerAIData(player) : nullptr;
}

void TLAISupervisor::loadUnitRecords(const ObjectAttributeRef& section, int player)
{
    // Checked here because parseUnformed passes its player on unchecked, and that is -1 when there
    // is no host.
    TLPlayerAIData* data = playerData(player);
    if (!section || data == nullptr)
    {
        logError(LOAD_UNIT_INFO, "no player " + std::to_string(player) + " for the starting units");
        return;
    }
    AINode* root = appendNewAINode(data->aiRoots);
    for (auto it = section->childrenBegin(); it != section->childrenEnd(); ++it)
        if (const ObjectAttributeRef record = objectOf(it->second))
            loadUnitInfo(record, player, root);
}

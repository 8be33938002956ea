// The starting forces of a battle: one unit record of the battle-info tree
// becomes a unit of its player, in its group.

#include "TLAISupervisor.h"

#include "ConfigValues.h"
#include "Log.h"
#include "NetDebugInfo.h"
#include "QMCC.h"
#include "TLPlaneUnitData.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"

#include "OgreExt/Math.h"

#include <OgreStringConverter.h>

bool TLAISupervisor::registerUnitsInPlacer = false;

namespace
{
const char* const LOAD_UNIT_INFO = "TLAISupervisor::loadUnitInfo";
const char* const NO_MODIFICATION = "q1q2q3q4q5q";
constexpr std::int32_t PLANE_GROUP_BASE = 201988;
constexpr std::int32_t SHIP_GROUP = 201987;
constexpr std::int32_t GROUND_GROUP = 201989;
const Ogre::Vector3 START_SPEED(30.0f, 0.0f, 0.0f);

// Saved battles and every peer keep these ids, so the characters count as
// signed 8-bit values on every platform, whatever the signedness of char.
std::int32_t sumOfSignedChars(const std::string& text)
{
    std::int32_t sum = 0;
    for (const char c : text)
        sum += static_cast<std::int32_t>(static_cast<std::int8_t>(c));
    return sum;
}

AttributeRef childOf(const ObjectAttributeRef& record, const std::string& name)
{
    return record ? record->getChild(name) : AttributeRef();
}

// The record's "FormationId", else the kind's own group; -1 for none.
std::int32_t groupOf(const ObjectAttributeRef& record, const TLUnit& unit)
{
    if (const AttributeRef formation = childOf(record, "FormationId"))
        return getIntValue(formation, -1);
    if ((unit.Flags & TLUnit::UF_IS_PLANE) != 0)
        return TLAISupervisor::planeGroupOf(unit);
    if (!unit.isShip())
        return -1;
    return unit.isGround() ? GROUND_GROUP : SHIP_GROUP;
}

void setUpLoadedUnit(TLUnit& unit, const ObjectAttributeRef& record, int player)
{
    if ((unit.Flags & TLUnit::UF_IS_PLANE) != 0)
    {
        const Ogre::Vector3 at = unit.getPosition();
        unit.setPosition(Ogre::Vector3(at.x, OgreExt::Math::RangeRandom(300.0f, 1200.0f), at.z));
    }
    const std::int32_t rack = getIntValue(childOf(record, "RackVariant"), 0);
    if (rack > 0 && unit.getPlaneData() != nullptr)
    {
        const AttributeRef racks = childOf(record, "Rack");
        unit.getPlaneData()->createWeaponRack(
            rack, racks && racks->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(racks) : ObjectAttributeRef());
    }
    unit.setStatusString(getStringValue(childOf(record, "Status"), "Default"));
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

std::int32_t TLAISupervisor::planeGroupOf(const TLUnit& unit)
{
    const TLUnitTemplateInfo* info = unit.getTemplateParams();
    return PLANE_GROUP_BASE + (info != nullptr ? sumOfSignedChars(info->Icon) : 0);
}

bool TLAISupervisor::loadUnitInfo(const ObjectAttributeRef& record, int player, AINode* node)
{
    const std::string modification = getStringValue(childOf(record, "Modification"), NO_MODIFICATION);
    if (modification == NO_MODIFICATION)
        return false;
    const Ogre::StringVector parts = Ogre::StringUtil::split(modification, ".");
    if (parts.size() < 3)
        return true;
    std::string name = record->getName();
    if (theTLUnitManager != nullptr && theTLUnitManager->getUnit(name))
    {
        logInfo(LOAD_UNIT_INFO, "!!! Already have this name in TLAISupervisor::loadUnitInfo:  " + name);
        name += QMCC::makeUniqueName(QMCC::NEXT_NAME);
    }
    // The hand-over to the placer comes with its registration.
    if (registerUnitsInPlacer)
        return true;
    const NetDebugInfo scope("!_S(BattlePlacer).registerUnit");
    TLUnit* unit = createDefaultUnitModification(name, parts[1], player, node, Ogre::Vector3::ZERO, true,
                                                 modification, "");
    if (unit != nullptr)
        setUpLoadedUnit(*unit, record, player);
    return true;
}

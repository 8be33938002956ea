// A battle for a campaign base: the map's generic guns, bunkers and
// launchers stand in for the base's real buildings.  Each one is replaced by
// a unit built for a building of its kind, or leaves when the base has no
// such building left; a base without an airport loses the map's airfields.

#include "AINode.h"
#include "ConfigValues.h"
#include "Log.h"
#include "StringUtils.h"
#include "TLAISupervisor.h"
#include "TLAirstripUnit.h"
#include "TLPlayerAIData.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include <OgreSceneNode.h>
#include <OgreStringConverter.h>

#include <map>
#include <string>

namespace
{
const char* const PLACE_DEFENCES = "TLUnitManager::placeBaseDefences";

struct BaseBuilding
{
    float health = -1.0f;
    bool hasHealth = false;
    std::string device;
};
// By building name: the lists are used up from the smallest name on.
using BuildingList = std::map<std::string, BaseBuilding>;

struct BaseBuildings
{
    BuildingList aaGuns;
    BuildingList aaMissiles;
    BuildingList artillery;
    BuildingList airports;
};

// The device's second dotted part, as the engine splits it; empty when the
// device has fewer than two parts.
std::string deviceModel(const std::string& device)
{
    const Ogre::StringVector parts = Ogre::StringUtil::split(device, ".");
    return parts.size() >= 2 ? parts[1] : std::string();
}

BuildingList readBuildings(const ObjectAttributeRef& input, const char* kind, bool withoutDevice)
{
    BuildingList list;
    const ObjectAttributeRef buildings = getChildObject(getChildObject(input, kind, false), "Buildings", false);
    if (!buildings)
        return list;
    for (auto it = buildings->childrenBegin(); it != buildings->childrenEnd(); ++it)
    {
        if (it->first.empty() || !it->second || it->second->typeCode() != ATTR_OBJECT)
            continue;
        const ObjectAttributeRef record(it->second);
        BaseBuilding building;
        // A health of another type reads as none (the data fault is logged).
        const AttributeRef health = record->getChild("Health");
        building.health = static_cast<float>(getFloatValue(health, -1.0));
        building.hasHealth = health && health->typeCode() == ATTR_FLOAT;
        const std::string device = getStringValue(record->getChild("Device"), std::string());
        building.device = deviceModel(device);
        if (!building.device.empty() || (device.empty() && withoutDevice))
            list.emplace(it->first, building);
    }
    return list;
}

bool isOneOf(const std::string& name, std::initializer_list<const char*> names)
{
    for (const char* candidate : names)
        if (compareNoCase(name, candidate))
            return true;
    return false;
}

// What a placeholder becomes: the template, the modification handed to the
// builder, the building it stands for and that building's record.
struct Replacement
{
    std::string templateName;
    std::string modification;
    std::string origin;
    BaseBuilding building;
};

// Takes the first building of the list for the placeholder.
Replacement takeFirst(BuildingList& list, const char* kind, const std::string& templateName)
{
    const auto first = list.begin();
    Replacement replacement{templateName, first->second.device, std::string(kind) + "." + first->first,
                            first->second};
    list.erase(first);
    return replacement;
}

// False when the unit is no placeholder or its kind has no building left.
bool chooseReplacement(BaseBuildings& base, const std::string& templateName, Replacement& out)
{
    if (!base.aaGuns.empty() && isOneOf(templateName, {"pushka_01", "pushka_02"}))
    {
        out = takeFirst(base.aaGuns, "AAGun", templateName);
        if (out.modification == "PU_Rheintochter_Turret")
        {
            out.templateName = "PU_Rheintochter";
            out.modification.clear();
        }
        return true;
    }
    if (!base.artillery.empty() && compareNoCase(templateName, "bunker_big"))
    {
        out = takeFirst(base.artillery, "Artillery", templateName);
        return true;
    }
    if (!base.aaMissiles.empty() && isOneOf(templateName, {"PU_V1", "PU_V2"}))
    {
        out = takeFirst(base.aaMissiles, "AAMissile", templateName);
        if (out.modification == "PU_V1_Rifle" || out.modification == "PU_V1_Turret")
            out.templateName = "pu_v1";
        else if (out.modification == "PU_V2_Rifle" || out.modification == "PU_V2_Turret")
            out.templateName = "pu_v2";
        out.modification.clear();
        return true;
    }
    return false;
}

// A catapult stays whatever the base has: it belongs to the map's ships.
bool isCatapultAirfield(TLUnit& unit)
{
    auto* airfield = dynamic_cast<TLAirstripUnit*>(&unit);
    return airfield != nullptr && airfield->getBasingType() == TLAirstripUnit::AS_CATAPULT;
}

TLUnit* buildReplacement(const Replacement& replacement, std::int32_t player)
{
    TLUnitHost* host = TLUnitHost::get();
    TLPlayerAIData* data = host != nullptr ? host->getPlayerAIData(player) : nullptr;
    if (data == nullptr)
        return nullptr;
    return TLAISupervisor::createDefaultUnitModification("", replacement.templateName, player,
                                                         appendNewAINode(data->aiRoots), Ogre::Vector3::ZERO, false,
                                                         "", replacement.modification);
}

// The replacement where the placeholder stands, with the building's health,
// filed under the building it stands for.
void placeReplacement(TLUnitManager& manager, const TLUnit& placeholder, const Replacement& replacement)
{
    TLUnit* made = buildReplacement(replacement, placeholder.getPlayerId());
    if (made == nullptr)
    {
        logWarning(PLACE_DEFENCES, "No unit '" + replacement.templateName + "' could be made for the base's building '"
                              + replacement.origin + "'; unit '" + placeholder.Name
                              + "' leaves without a replacement");
        return;
    }
    made->setPosition(placeholder.getPosition());
    made->getSceneNode()->setOrientation(placeholder.getOrientation());
    // A building without its health on record would give a unit dead at
    // birth: it keeps its template's.
    if (!replacement.building.hasHealth)
        logWarning(PLACE_DEFENCES, "The base's building '" + replacement.origin + "' has no health; unit '" + made->Name
                              + "' keeps its template's");
    else
        made->setMaxHealth(replacement.building.health);
    manager.GroundUnitsStrateg[made->Name] = replacement.origin;
}
} // namespace

void TLUnitManager::placeBaseDefences(const ObjectAttributeRef& buildings)
{
    BaseBuildings base;
    base.aaGuns = readBuildings(buildings, "AAGun", false);
    base.aaMissiles = readBuildings(buildings, "AAMissile", false);
    base.artillery = readBuildings(buildings, "Artillery", false);
    base.airports = readBuildings(buildings, "Airport", true);
    // Walked by name: a removal may take other entries along, and the units
    // made here are visited in their turn (their origin keeps them).
    std::string current;
    for (auto it = mUnits.begin(); it != mUnits.end(); it = mUnits.upper_bound(current))
    {
        current = it->first;
        const TLUnitRef placeholder = it->second;
        if (!placeholder)
            continue;
        if ((placeholder->Flags & TLUnit::UF_AIRSTRIP) != 0 && placeholder->Parent == nullptr)
        {
            if (base.airports.empty() && !isCatapultAirfield(*placeholder))
                remove(current);
            continue;
        }
        if (!placeholder->isGround() || GroundUnitsStrateg.count(current) != 0)
            continue;
        Replacement replacement;
        if (!chooseReplacement(base, placeholder->TemplateName, replacement))
        {
            remove(current);
            continue;
        }
        placeReplacement(*this, *placeholder, replacement);
        remove(current);
    }
}

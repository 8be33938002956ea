/*
 * Sets up an aircraft's class values and answers simple questions about its speed, fuel, weapons
 * and heading. The constructor gives provisional values, which loadClassParams replaces from the
 * game parameters and the modification trees. A strategic record, where there is one, takes over
 * the fuel consumption, the crew's experience and the loading of the rack. Flight data may be
 * absent, so the getters that use it fall back to the aircraft's own fields, the base class or a
 * marker value.
 */
#include "TLAirUnit.h"

#include "CargoHold.h"
#include "ConfigValues.h"
#include "Log.h"
#include "SLMen.h"
#include "TLAISupervisor.h"
#include "TLPlaneUnitData.h"
#include "TLUnitAmmo.h"
#include "TLUnitCockpitManager.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"

#include <algorithm>

namespace
{
constexpr float AIRCRAFT_VISIBILITY_RANGE = 7000.0f;
constexpr float DEFAULT_VITALITY = 100.0f;
constexpr float DEFAULT_FUEL_CONSUMPTION = 0.2f;
// The crew kind that flies the aircraft.
constexpr int PILOTS = 1;
const char* const AIR_PARAMS_SCOPE = "TLAirUnit::loadClassParams";

// Gives an empty reference for a null tree, a missing path or a value that is not an object, so
// callers need only one test, or none when they pass the result to airFloat.
ObjectAttributeRef airParamEntry(const ObjectAttributeRef& tree, const std::string& path)
{
    if (!tree)
        return ObjectAttributeRef();
    const AttributeRef& found = tree->findByPath(AttributePath(path));
    return found && found->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(found) : ObjectAttributeRef();
}

ObjectAttributeRef airGameParams()
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr ? host->getGameParams() : ObjectAttributeRef();
}

// An empty node is treated like a missing key, which lets a whole absent entry yield defaults.
float airFloat(const ObjectAttributeRef& node, const char* key, float fallback)
{
    return static_cast<float>(getFloatValue(node ? node->getChild(key) : AttributeRef(), fallback));
}

// The comparison is exact and case-sensitive; unknown text counts as land basing.
std::int32_t basingOf(const std::string& text)
{
    struct BasingName
    {
        const char* name;
        std::int32_t basing;
    };
    static const BasingName BASINGS[] = {
        {"Land", TLAirUnit::BK_LAND},
        {"Carrier", TLAirUnit::BK_CARRIER},
        {"FlyBoat", TLAirUnit::BK_FLY_BOAT},
        {"ShipWater", TLAirUnit::BK_SHIP_WATER},
    };
    for (const BasingName& entry : BASINGS)
        if (text == entry.name)
            return entry.basing;
    return TLAirUnit::BK_LAND;
}

bool isPilotedBombTemplate(const std::string& name) { return name == "O11" || name == "O22"; }
} // namespace

TLAirUnit::TLAirUnit(const std::string& name, const ObjectAttributeRef& templateNode, Ogre::SceneNode* parentNode)
    : TLUnit(name, templateNode, parentNode)
{
    EnemyVisibilityRange = 3000.0f;
    EnemySubmarinesVisibilityRange = 600.0f;
    // Kept squared so that distances can be compared without a root: 7000 becomes 49,000,000.
    VisibilityRangeSq = AIRCRAFT_VISIBILITY_RANGE * AIRCRAFT_VISIBILITY_RANGE;
    // Must be set before loadClassParams runs, as the armour and fuel protection getters give 0
    // for a unit without this flag.
    Flags |= UF_IS_PLANE;
    // The player may enter any aircraft: entering must not wait for meshes.
    getCockpitManager(true)->preloadCockpitModels(getChildObject(TemplateNode, "Cockpits", false));
    CrSpeed = 200.0f;
    MaxFuel = 100.0f;
    EPR = 12.0f;
    DFuel = DEFAULT_FUEL_CONSUMPTION;
    // A campaign's record fills the hold; any other battle leaves it empty.
    getAmmo()->setCargoStore(new CargoHold(CargoHold::DRY, -1.0f));
}

TLAirUnit::~TLAirUnit()
{
    // Parts hidden with the bay load belong to the model the tactical unit
    // destroys; shown again so that a shared part never stays hidden.
    setPartsVisible(true);
}

// Parts are shown again before the base class lets go of its battle objects. The destructor does
// the same for an aircraft that never came through here.
void TLAirUnit::releaseBattleObjects()
{
    setPartsVisible(true);
    TLUnit::releaseBattleObjects();
}

const std::string& TLAirUnit::getClassName() const
{
    // Static because the function returns a reference, which must outlive the call.
    static const std::string FIGHTER = "Fighter";
    const TLUnitTemplateInfo* info = getTemplateParams();
    return info != nullptr ? info->Icon : FIGHTER;
}

// Writes only the entries that differ by unit class; other target priorities keep what they had.
// The default case leaves the flying heights alone, so the header's 300 to 800 stay in force
// there.
void TLAirUnit::applyClassBehaviour()
{
    switch (getUnitClass())
    {
    case 2:
        ActivityType = 2;
        DistanceType = 1;
        PriorityTargets[6] = 5;
        FlyingHeightMin = 1200.0f;
        FlyingHeightMax = 1500.0f;
        break;
    case 1: {
        DistanceType = 1;
        PriorityTargets[3] = 7;
        PriorityTargets[4] = 5;
        PriorityTargets[7] = 6;
        const std::string& name = getClassName();
        // Within this unit class the name decides the band: "Pikir" flies at 500 to 700,
        // "TorpedoBomber" at 200 to 300, and other names at 1200 to 1500.
        FlyingHeightMin = name == "Pikir" ? 500.0f : name == "TorpedoBomber" ? 200.0f : 1200.0f;
        FlyingHeightMax = name == "Pikir" ? 700.0f : name == "TorpedoBomber" ? 300.0f : 1500.0f;
        break;
    }
    default:
        DistanceType = 3;
        PriorityTargets[0] = 6;
        PriorityTargets[1] = 7;
        PriorityTargets[2] = 5;
        break;
    }
}

// The template name, modification name and player must be set beforehand, since the lookups below
// are keyed by them. The vitality is carried in a local because readTypeEntry only reports it and
// applyVitality decides what a missing one means.
void TLAirUnit::loadClassParams()
{
    applyClassBehaviour();
    UnitHeight = BoundingRadius;
    const float vitality = readTypeEntry();
    setArmour(getAircraftArmour(*this));
    setFuelProtect(getAircraftFuelProtect(*this));
    applyVitality(vitality);
    readFuelConsumption();
}

void TLAirUnit::armAtActivation()
{
    // emplace leaves an existing choice untouched and otherwise records variant 1; either way it
    // returns the entry. A template with variant 3 on record keeps 3, and one without gets 1, even
    // when no rack is built below.
    const std::int32_t variant =
        TLAISupervisor::planeRackVariants().emplace(TLUnitManager::upperFirst(TemplateName), 1).first->second;
    if (variant > 0 && PlaneData != nullptr)
        PlaneData->createWeaponRack(variant, ObjectAttributeRef());
}

// Returns the vitality, or -1 when none is given, which applyVitality turns into the default.
// Without an entry the speeds, weights and fuel keep their earlier values.
float TLAirUnit::readTypeEntry()
{
    Basing = BK_LAND;
    const ObjectAttributeRef entry = airParamEntry(airGameParams(), "Airplanes." + TemplateName);
    TLUnitTemplateInfo* info = TLUnitManager::getTemplateInfo(TemplateName);
    if (!entry)
    {
        // These two templates may lack an entry: they get a fixed EPR and the default vitality, so
        // no warning is logged for them.
        if (!isPilotedBombTemplate(TemplateName))
            return -1.0f;
        if (info != nullptr)
            info->EPR = 0.5f;
        EPR = 0.5f;
        return DEFAULT_VITALITY;
    }
    const TLUnitTemplateInfo* shown = getTemplateParams();
    // The fallback chain for EPR is the entry, then the template information, then the value the
    // aircraft already has.
    const float templateEpr = shown != nullptr ? shown->EPR : EPR;
    EPR = airFloat(entry, "EPR", templateEpr);
    if (info != nullptr)
        info->EPR = EPR;
    Basing = basingOf(getStringValue(entry->getChild("Basing"), "Land"));
    // Speeds are given in km/h and kept in m/s: the default of 400 becomes about 111.1, and the
    // minimum's 100 about 27.8.
    MaxSpeed = CrSpeed = airFloat(entry, "MaxSpeed", 400.0f) * KMH_TO_MS;
    MinSpeed = airFloat(entry, "MinSpeed", 100.0f) * KMH_TO_MS;
    MaxWeight = airFloat(entry, "MaxWeight", 1.0f) * 1000.0f;
    MinWeight = airFloat(entry, "Weight", 1.0f) * 1000.0f;
    // With a "MaxWeight" of 5 and a "Weight" of 3 the fields become 5000, 3000 and an average of
    // 4000.
    AvWeight = (MaxWeight + MinWeight) * 0.5f;
    MaxFuel = airFloat(entry, "Fuel", 0.0f);
    return airFloat(entry, "Vitality", -1.0f);
}

void TLAirUnit::applyVitality(float vitality)
{
    // A vitality of -1 would leave the aircraft dead before its first hit.
    if (vitality < 0.0f)
    {
        logWarning(AIR_PARAMS_SCOPE, "aircraft '" + TemplateName
                                         + "' has no vitality in the game parameters' \"Airplanes\"; using 100");
        vitality = DEFAULT_VITALITY;
    }
    setMaxHealth(vitality);
    // Each part found gets the full vitality, not a share of it.
    for (TLUnitComponent* part : getComponentsByPrefix(std::string()))
        part->setHealth(vitality);
}

void TLAirUnit::readFuelConsumption()
{
    // A record decides alone: if it lacks the key the default of 0.2 applies, and the modification
    // tree is not asked.
    if (StrategicRecord)
    {
        DFuel = airFloat(StrategicRecord, "FuelConsumption", DEFAULT_FUEL_CONSUMPTION);
        return;
    }
    const ObjectAttributeRef modification = airParamEntry(TLAISupervisor::getDefaultModifications(),
                                                          "Airplanes." + TemplateName + "." + ModifyName);
    DFuel = airFloat(modification, "FuelConsumption", DEFAULT_FUEL_CONSUMPTION);
}

// Hits beyond ten add nothing. Ten hits without fuel protection give 10 × 0.25 / 10 = 0.25; a
// protection of 10 doubles the divisor and halves that to 0.125.
float TLAirUnit::getFireChance(std::int32_t hits) const
{
    const float counted = static_cast<float>(std::min(hits, 10));
    return counted * 0.25f / ((getFuelProtect() * 0.1f + 1.0f) * 10.0f);
}

void TLAirUnit::takeStrategicRecord()
{
    // Comes first, because the steps below depend on the record and crew as the base class leaves
    // them.
    TLUnit::takeStrategicRecord();
    if (StrategicRecord && Men)
        ProfessionalismPercent = Men->getExperience(PILOTS);
    // The rack the campaign gave is loaded as far as the aircraft's own hold
    // allows.
    if (StrategicRecord)
        getAmmo()->rearmFromCargo(getAmmo()->getCargoStore());
}

// Starts from the entry's fuel and not from MaxFuel, so repeated calls never add the extra fuel
// twice: 300 with 50 extra stays 350.
void TLAirUnit::updateMaxFuel()
{
    const ObjectAttributeRef entry = airParamEntry(airGameParams(), "Airplanes." + TemplateName);
    MaxFuel = airFloat(entry, "Fuel", 0.0f) + (PlaneData != nullptr ? PlaneData->extraFuel : 0.0f);
}

void TLAirUnit::stop(std::int32_t unusedA, std::int32_t unusedB)
{
    (void)unusedA;
    (void)unusedB;
    // Only the waiting point changes here; the speed is left as it is.
    WaitHere = getPosition();
    WaitHereFlag = true;
}

Ogre::Vector3 TLAirUnit::getTargetPosition() const
{
    // The zero vector means that no point is set, so it falls through to the base class.
    if (IsUserTarget && TargetPos != Ogre::Vector3::ZERO)
        return TargetPos;
    return TLUnit::getTargetPosition();
}

float TLAirUnit::getSpeed() const
{
    return PlaneData != nullptr ? PlaneData->getScaledLinSpeed() : TLUnit::getSpeed();
}

void TLAirUnit::resetLandingState()
{
    // Status 4 survives a reset, and isLanding stays true for it.
    if (LandingStatus != 4)
        LandingStatus = 0;
}

// Bombs on board make any class a strike aircraft. Otherwise the class name decides, so a bomber
// still counts after its last drop, while an aircraft without template information is taken for a
// "Fighter" and does not.
bool TLAirUnit::hasStrikeWeapon() const
{
    if (mUnitAmmo != nullptr && !mUnitAmmo->availableBombs.empty())
        return true;
    const std::string& name = getClassName();
    return name != "Fighter" && name != "Scout";
}

// -1 stands for an aircraft without flight data.
std::int32_t TLAirUnit::getRackAirplane() const { return PlaneData != nullptr ? PlaneData->rackVariant : -1; }

float TLAirUnit::getMaxSpeed() const { return PlaneData != nullptr ? PlaneData->staticValues.maxSpeed : MaxSpeed; }

float TLAirUnit::getMinSpeed() const { return PlaneData != nullptr ? PlaneData->staticValues.minSpeed : MinSpeed; }

bool TLAirUnit::isPointBehind(const TLUnit& unit, const Ogre::Vector3& point)
{
    Ogre::Vector3 heading = unit.getOrientation() * Ogre::Vector3::UNIT_X;
    heading.y = 0.0f;
    heading.normalise();
    Ogre::Vector3 way = point - unit.getPosition();
    way.y = 0.0f;
    // Only the sign matters, so the way is not normalised. With the nose along +x, a point at (-5,
    // 100, 1) from the unit gives -5 and lies behind, whatever its height; one exactly abeam gives
    // 0 and does not.
    return heading.dotProduct(way) < 0.0f;
}

/*
 * Builds a campaign ship or airplane from its type node and modification, and carries its state to
 * and from saved games and battles. The constructor derives the kind, hold, fuel, ammunition
 * template and loadout in a fixed order, because later steps read what earlier ones set. A saved
 * game is laid over a unit built this way: attributes first, then hold, crew, persons, template
 * and rack. The battle form shares the attribute list with the saved form but stores persons and
 * ammunition differently.
 */
#include "SLUnit.h"

#include "CargoHold.h"
#include "Log.h"
#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "SLMen.h"
#include "SLPerson.h"
#include "SLPersonManager.h"
#include "SLUnitManager.h"
#include "StringUtils.h"
#include "TrackedObject.h"
#include "TreeValues.h"
#include "ValueText.h"

#include <OgreStringConverter.h>

#include <cmath>
#include <limits>

namespace
{
constexpr float KNOTS_TO_KMH = 1.852f;
// A share of the ship's capacity: 3000 of fuel gives a default consumption of 0.2. The airplane
// default below is a plain amount instead.
constexpr float SHIP_DEFAULT_CONSUMPTION = 0.00006666667f;
constexpr float AIRPLANE_DEFAULT_CONSUMPTION = 0.2f;

ObjectAttributeRef unitGameParam(const std::string& path)
{
    return getAttributeByPath<ObjectAttribute>(SLLevelHost::get()->getGameParams(), AttributePath(path), false);
}

std::string unitGameParamText(const std::string& path)
{
    const AttributeRef found =
        getAttributeByPath<Attribute>(SLLevelHost::get()->getGameParams(), AttributePath(path), false);
    return found ? found->toString() : std::string();
}

// Pairs of name and amount; a lone last name is ignored.
void addUnitAmmoPairs(SLUnit::AmmoTemplate& ammo, const std::vector<std::string>& pieces)
{
    // Repeated names add up, also with what the template already holds: A 10 and A 5 give A 15.
    for (std::size_t i = 0; i + 1 < pieces.size(); i += 2)
        ammo[pieces[i]] += static_cast<float>(parseFloat(pieces[i + 1]));
}

template <class A, class M>
void exchangeUnitValue(const ObjectAttributeRef& node, const char* name, M& member, bool load)
{
    exchangeChildValue<A>(node, name, member, load);
}
}

// readCrewParams must run first, since the hold and the kind both depend on the type number. The
// kind must be known before readTypeParams, which treats ships and airplanes differently for fuel,
// speed and loadout. Health and anti-air vitality start full.
SLUnit::SLUnit(std::int32_t id, const ObjectAttributeRef& modification, const ObjectAttributeRef& typeNode)
    : mId(id), mCrew(std::make_unique<SLMen>()), mPersons(std::make_unique<TrackedObject>())
{
    mTypeNode = typeNode;
    readCrewParams();
    makeCargoHold();
    readUnitType();
    mMaxHealth = getFloatAttribute(mTypeNode, "Vitality", 10000.0f);
    mHealth = mMaxHealth;
    mMaxAAVitality = getFloatAttribute(mTypeNode, "VitalityAA", 2000.0f);
    mAAVitality = mMaxAAVitality;
    readTypeParams(modification);
    const AttributeRef miscSection = SLLevelHost::get()->getConfigValue("StrategLevel.Misc");
    if (miscSection && miscSection->typeCode() == ATTR_OBJECT)
        mUnitRepairRate = getFloatAttribute(ObjectAttributeRef(miscSection), "UnitRepairRate", 0.5f);
}

SLUnit::~SLUnit()
{
    mCargo.reset();
    mLoadout.reset();
    // The transport formation is the unit's own and goes with it; the air group below stays and
    // only loses its carrier.
    if (mTransUnitFormId != -1 && theSLFormationManager)
    {
        theSLFormationManager->destroyFormation(mTransUnitFormId, false);
        logInfo("SLDestroyFormation", "SLUnit::~SLUnit TransUnitFormation");
    }
    if (mAirgroupId != -1)
        if (SLFormation* airGroup = SLFormation::find(mAirgroupId))
            airGroup->setCarrierId(-1);
}

void SLUnit::readCrewParams()
{
    mPassengers = getIntAttribute(mTypeNode, "Passengers", 0);
    mTypeNumber = getIntAttribute(mTypeNode, "Type", 0);
    mWeight = getFloatAttribute(mTypeNode, "Weight", 0.0f);
    mCrewSize = getIntAttribute(mTypeNode, "Crew", 0);
    mMinCrew = getIntAttribute(mTypeNode, "MinCrew", 0);
}

void SLUnit::makeCargoHold()
{
    const float capacity = getFloatAttribute(mTypeNode, "StoreCapacity", 0.0f);
    // A tanker gets a liquid hold even when no capacity is given. Any other unit without capacity
    // has no hold at all, so mCargo may be null and the methods that use it test it first.
    if (mTypeNumber == getUnitsTypeNum("Tanker"))
        mCargo = std::make_unique<CargoHold>(CargoHold::LIQUID, capacity);
    else if (capacity > 0.0f)
        mCargo = std::make_unique<CargoHold>(CargoHold::DRY, capacity);
}

void SLUnit::readUnitType()
{
    const std::string typeName = theSLUnitManager ? theSLUnitManager->getTypeName(mTypeNumber) : std::string();
    const std::string type = getStringAttribute(mTypeNode, "Type", "");
    std::string table = unitGameParamText("UnitsByType." + type + "." + getModelName() + ".ChildTable");
    // A model left out of the table by type would otherwise fly as an
    // airplane whatever it is: its own table tells.
    if (table.empty())
    {
        table = findUnitModelTable(SLLevelHost::get()->getGameParams(), mTypeNode);
        logError("SLUnit::readUnitType", "model '" + getModelName() + "' of type '" + type
                                             + "' is missing from \"UnitsByType\"; "
                                             + (table.empty() ? "made as an airplane" : "made from its table '" + table + "'"));
    }
    mKind = table == "Ships" ? KIND_SHIP : KIND_AIRPLANE;
    // A submarine keeps its own type name as its class, whatever class the parameters give it.
    mTypeClass = typeName == "Submarine" ? typeName : unitGameParamText("UnitsType." + typeName + ".Type");
    mIsTransport = typeName == "Transport" || unitGameParamText("UnitsType." + typeName + ".Type") == "Transport";
    mIsTanker = typeName == "Tanker";
}

void SLUnit::readTypeParams(const ObjectAttributeRef& modification)
{
    // Replacing a modification moves the manager's count from the old name to the new one. During
    // construction there is no old modification yet, so nothing is moved then.
    if (mModification && theSLUnitManager)
        theSLUnitManager->moveModificationCount(getStringAttribute(mModification, "FullModName", ""),
                                                getStringAttribute(modification, "FullModName", ""));
    if (mModification.get() != modification.get())
        mModification = modification;
    mRadarRange = static_cast<std::int32_t>(getFloatAttribute(mModification, "RadarRange", 0.0f));
    mAmmoWeight = getFloatAttribute(mModification, "AmmoWeight", 0.0f);
    // Both speeds are read afresh from the type node on every call, because readFuelParams
    // multiplies a ship's speeds in place. Without this, a change of modification would convert
    // them a second time.
    mSpeed = getFloatAttribute(mTypeNode, "Speed", 0.0f);
    mMaxSpeed = getFloatAttribute(mTypeNode, "MaxSpeed", 0.0f);
    readFuelParams();
    rebuildAmmoTemplate();
    // Stands after the template and the capacity are set, since fitting a rack affects both, and
    // before the tank is filled from that capacity.
    makeLoadout();
    mFuel = mMaxFuel;
    // Outside debug mode the level's factor scales the tank: a capacity of 1000 with a factor of
    // 0.5 starts at 500.
    if (!SLLevelHost::get()->isDebugMode())
        mFuel = mMaxFuel * SLLevelHost::get()->getFuelFactor();
    if (getBoolAttribute(mModification, "IsJammer", false))
        mIsJammer = true;
}

void SLUnit::readFuelParams()
{
    if (mKind == KIND_SHIP)
    {
        // A ship's capacity comes from its model, an airplane's from its modification. It is read
        // before the consumption because a ship's default is derived from it. Only ship speeds are
        // converted from knots: 30 becomes 55.56 km/h.
        mMaxFuel = getFloatAttribute(mTypeNode, "Fuel", 0.0f);
        mFuelConsumption =
            getFloatAttribute(mModification, "FuelConsumption", mMaxFuel * SHIP_DEFAULT_CONSUMPTION);
        mSpeed *= KNOTS_TO_KMH;
        mMaxSpeed *= KNOTS_TO_KMH;
        return;
    }
    mMaxFuel = getFloatAttribute(mModification, "MaxFuel", 0.0f);
    mFuelConsumption = getFloatAttribute(mModification, "FuelConsumption", AIRPLANE_DEFAULT_CONSUMPTION);
}

void SLUnit::rebuildAmmoTemplate()
{
    mAmmoTemplate.clear();
    // The split treats the comma and the blank each as a separator, so a name in this text cannot
    // contain a blank. "Ammo, 50, Bomb, 4" with an ammunition weight of 20 ends as Ammo 70 and
    // Bomb 4.
    addUnitAmmoPairs(mAmmoTemplate,
                     Ogre::StringUtil::split(getStringAttribute(mTypeNode, "AmmoLoadingTemplate", ""), ", "));
    if (mAmmoWeight != 0.0f)
        mAmmoTemplate["Ammo"] += mAmmoWeight;
    addSuperRifles();
}

void SLUnit::addSuperRifles()
{
    // Pairs of rifle and count, all joined by dots, so a count can only be whole. With an
    // "AmmoStorage" of 100, a count of 3 adds 300 to the rifle's default ammunition. Rifles the
    // parameters do not know are skipped.
    const std::vector<std::string> pieces =
        Ogre::StringUtil::split(getStringAttribute(mModification, "SuperRifles", ""), ".");
    for (std::size_t i = 0; i + 1 < pieces.size(); i += 2)
    {
        const ObjectAttributeRef rifle = unitGameParam("Rifles." + pieces[i]);
        if (!rifle)
            continue;
        const float count = static_cast<float>(parseFloat(pieces[i + 1]));
        mAmmoTemplate[getStringAttribute(rifle, "DefaultAmmo", "")] +=
            float(getIntAttribute(rifle, "AmmoStorage", 0)) * count;
    }
}

std::string SLUnit::getTypeGroupName() const
{
    return mKind == KIND_SHIP ? "Ships" : "Airplanes";
}

std::string SLUnit::getModelName() const
{
    return mTypeNode ? mTypeNode->getName() : std::string();
}

// One list serves both directions and also the battle form, so a member added here reaches saved
// games and battles alike. The id is left out because the node's name carries it; values such as
// speed and maximum health are left out because the constructor derives them from the type node.
void SLUnit::bindAttributes(const ObjectAttributeRef& node, bool load)
{
    if (!node)
        return;
    SLObject::bindAttributes(node, load);
    exchangeUnitValue<StringAttribute>(node, "NameId", mNameId, load);
    exchangeUnitValue<IntegerAttribute>(node, "Number", mNumber, load);
    exchangeUnitValue<IntegerAttribute>(node, "FormationId", mFormationId, load);
    exchangeUnitValue<IntegerAttribute>(node, "AirgroupId", mAirgroupId, load);
    exchangeUnitValue<IntegerAttribute>(node, "TransUnitFormId", mTransUnitFormId, load);
    exchangeUnitValue<IntegerAttribute>(node, "BattleId", mBattleId, load);
    exchangeUnitValue<FloatAttribute>(node, "Health", mHealth, load);
    exchangeUnitValue<FloatAttribute>(node, "AAVitality", mAAVitality, load);
    exchangeUnitValue<FloatAttribute>(node, "AirGunsAmmo", mAirGunsAmmo, load);
    exchangeUnitValue<BooleanAttribute>(node, "IsRemote", mIsRemote, load);
    exchangeUnitValue<BooleanAttribute>(node, "InFighting", mInFighting, load);
    exchangeUnitValue<StringAttribute>(node, "Status", mStatus, load);
    exchangeUnitValue<IntegerAttribute>(node, "RackVariant", mRackVariant, load);
    exchangeUnitValue<IntegerAttribute>(node, "BattleZeroTime", mBattleZeroTime, load);
    exchangeUnitValue<IntegerAttribute>(node, "LastTorpedoShootingTime", mLastTorpedoShootingTime, load);
    exchangeUnitValue<IntegerAttribute>(node, "PreparationTime", mPreparationTime, load);
    exchangeUnitValue<IntegerAttribute>(node, "UpgradeTime", mUpgradeTime, load);
    exchangeUnitValue<BooleanAttribute>(node, "IsUnderWater", mIsUnderWater, load);
    exchangeUnitValue<FloatAttribute>(node, "Fuel", mFuel, load);
    exchangeUnitValue<FloatAttribute>(node, "MaxFuel", mMaxFuel, load);
    exchangeUnitValue<FloatAttribute>(node, "CriticalFuel", mCriticalFuel, load);
    // Burnt since the owner's statistics last counted it: a loaded game
    // counts it where the saved one would have.
    exchangeUnitValue<FloatAttribute>(node, "FuelUsed", mFuelUsed, load);
    exchangeUnitValue<BooleanAttribute>(node, "BattleGoingOutFlag", mBattleGoingOutFlag, load);
}

// Writes each entry as its name and amount, both closed by a semicolon, which is the text
// parseAmmoTemplate reads back. The last semicolon yields no extra piece there. An ammunition name
// must not contain a semicolon, or the pairs would shift.
std::string SLUnit::formatAmmoTemplate() const
{
    std::string text;
    for (const auto& [name, amount] : mAmmoTemplate)
        text += name + ";" + formatFloatExact(amount) + ";";
    return text;
}

void SLUnit::parseAmmoTemplate(const std::string& text)
{
    mAmmoTemplate.clear();
    addUnitAmmoPairs(mAmmoTemplate, Ogre::StringUtil::split(text, ";"));
}

bool SLUnit::save(const ObjectAttributeRef& parent) const
{
    if (!parent)
        return false;
    const std::string name = "Unit_" + intToString(mId);
    // Replaces the entry of an earlier save, so a child that is written only at times, such as
    // "Persons" for a unit with nobody aboard, cannot survive from it.
    parent->removeChild(name);
    const ObjectAttributeRef node = getChildObject(parent, name, true);
    const_cast<SLUnit*>(this)->bindAttributes(node, false);
    if (mCargo && !mCargo->save(node, "CargoStore"))
        return false;
    if (!mCrew->save(node))
        return false;
    if (!mPersons->empty())
    {
        std::string names;
        // Only the names are kept here, as the person manager saves the persons themselves. The
        // slash is the separator, so a name containing one would come back as two.
        for (const SLPerson* person : mPersons->getTargetsAs<SLPerson>())
            names += person->getName() + "/";
        writeChildValue<StringAttribute>(node, "Persons", names);
    }
    if (mLoadout)
        mLoadout->save(getChildObject(node, "Rack", true));
    writeChildValue<StringAttribute>(node, "AmmoTemplate", formatAmmoTemplate());
    return true;
}

bool SLUnit::load(const ObjectAttributeRef& parent)
{
    const ObjectAttributeRef node =
        parent ? objectChild(parent, "Unit_" + intToString(mId), false, "SLUnit::load") : ObjectAttributeRef();
    if (!node)
        return false;
    // The attributes come first because loadRack needs the rack variant among them. When the hold
    // or the crew then fails, they have already been taken, so false does not mean an unchanged
    // unit.
    bindAttributes(node, true);
    if (mCargo && !mCargo->load(node, "CargoStore"))
        return false;
    if (!mCrew->load(node))
        return false;
    loadPersons(node);
    const std::string ammo = readChildValue<StringAttribute>(node, "AmmoTemplate", std::string(), false,
                                                             "SLUnit::load");
    // Must come before loadRack, which works the rack's effects into the template. Without a saved
    // text, the template built from the type data stays.
    if (!ammo.empty())
        parseAmmoTemplate(ammo);
    loadRack(node);
    updateCrewFlag();
    return true;
}

// Names the person manager no longer knows are dropped without a word.
void SLUnit::loadPersons(const ObjectAttributeRef& node)
{
    // Unlinks first, even when no names follow, so the saved list replaces the current one. The
    // person manager must exist and hold its persons before units are loaded, otherwise nobody is
    // linked.
    mPersons->unlinkAll();
    const std::string names = getStringAttribute(node, "Persons", "");
    if (names.empty() || theSLPersonManager == nullptr)
        return;
    for (const std::string& name : Ogre::StringUtil::split(names, "/"))
        mPersons->link(theSLPersonManager->getPerson(name));
}

void SLUnit::makeLoadout()
{
    // Ships have no loadout, which is why other methods test the pointer. For an airplane each
    // call throws the old loadout away and starts again from the model's default rack, also when
    // only the modification changes.
    if (!isAirplane())
    {
        mLoadout.reset();
        return;
    }
    mLoadout = std::make_unique<SLAmmoLoadout>();
    setRackVariant(static_cast<std::uint8_t>(getIntAttribute(mTypeNode, "DefaultRack", 1)), false);
}

// The saved rack, then the manager's table of its variant, whose effects on
// the template and the fuel capacity are worked out again.
void SLUnit::loadRack(const ObjectAttributeRef& node)
{
    const ObjectAttributeRef rack = getChildObject(node, "Rack", false);
    if (!rack || !mLoadout)
        return;
    mLoadout->load(rack);
    // A model without racks has no variant to fit the loadout to: it stays
    // as it was saved.
    if (mRackVariant < 0)
        return;
    // The check above also keeps a variant of -1 from turning into 255 in this cast.
    const auto variant = static_cast<std::uint8_t>(mRackVariant);
    mLoadout->setRack(variant, theSLUnitManager ? theSLUnitManager->findRack(getModelName(), variant) : nullptr);
    setRackVariant(variant, false);
}

ObjectAttributeRef SLUnit::writeBattleInfo() const
{
    const ObjectAttributeRef node = makeObjectAttribute("Unit_" + intToString(mId));
    const std::string modification = mModification ? mModification->getName() : std::string("InvalidModification");
    // Group, model and modification joined by dots, starting with "Ships" or "Airplanes".
    writeChildValue<StringAttribute>(node, "Modification",
                                     getTypeGroupName() + "." + getModelName() + "." + modification);
    writeChildValue<WideStringAttribute>(node, "Name", getDisplayName());
    const_cast<SLUnit*>(this)->bindAttributes(node, false);
    mCrew->save(node);
    // Here "Persons" is an object with each person's members and data, not the list of names that
    // save writes. It is made even when nobody is aboard.
    const ObjectAttributeRef persons = getChildObject(node, "Persons", true);
    for (const SLPerson* person : mPersons->getTargetsAs<SLPerson>())
        person->save(persons);
    if (mLoadout)
        mLoadout->save(getChildObject(node, "Rack", true));
    node->addChild(writeBattleAmmo());
    if (mCargo)
        mCargo->save(node, "CargoStore");
    return node;
}

ObjectAttributeRef SLUnit::writeBattleAmmo() const
{
    const ObjectAttributeRef ammo = makeObjectAttribute("AmmoTemplate");
    for (const auto& [name, amount] : mAmmoTemplate)
    {
        // Amounts that are practically zero are left out; the absolute value keeps negative ones
        // in.
        if (std::fabs(amount) <= std::numeric_limits<float>::epsilon())
            continue;
        // Turns counts into weights: 4 pieces of weight 250 give 1000. "Ammo" is already a weight,
        // so its factor is 1.
        const float weight = name == "Ammo" ? 1.0f : getFloatAttribute(unitGameParam("Ammos." + name), "Weight", 0.0f);
        writeChildValue<FloatAttribute>(ammo, name, amount * weight);
    }
    return ammo;
}

void SLUnit::readBattleInfo(const ObjectAttributeRef& node)
{
    if (!node)
        return;
    // The attributes written for the battle come back through the same list. The ammunition
    // weights from writeBattleAmmo are not read here, so the template keeps its counts.
    bindAttributes(node, true);
    mCrew->load(node);
    const ObjectAttributeRef persons = getChildObject(node, "Persons", false);
    if (!persons)
        return;
    // Goes by the persons aboard now: entries for others are ignored, and a person without an
    // entry keeps its state.
    for (SLPerson* person : mPersons->getTargetsAs<SLPerson>())
        person->load(persons);
    const ObjectAttributeRef rack = getChildObject(node, "Rack", false);
    // Takes the rack as it came, without the refitting that loadRack does, so the template is not
    // worked out again.
    if (mLoadout && rack)
        mLoadout->load(rack);
    if (mCargo)
        mCargo->load(node, "CargoStore");
}

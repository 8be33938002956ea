/*
 * Runs one base of the strategic map and owns the helpers that scout, command, plan, build, load
 * and manage its cargo. Formations are kept in two lists, those present and those registered to
 * the base; leaving ends only presence, and registration passes on when another base takes the
 * formation in. Changes to formations and unformed units also refresh the base's flag. A battle id
 * of -1 means peace, and setBattleId pauses or resumes docks and builder accordingly. Options are
 * a bit mask that the constructor fills with defaults once the helpers exist.
 */
#include "SLBase.h"

#include "CargoHold.h"
#include "CargoManager.h"
#include "ConfigValues.h"
#include "Log.h"
#include "SLBaseBuilder.h"
#include "SLBaseInfoManager.h"
#include "SLBaseMarker.h"
#include "SLBaseManager.h"
#include "SLCommander.h"
#include "SLDocker.h"
#include "SLEconomist.h"
#include "SLEnemyFinder.h"
#include "SLFormation.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLMen.h"
#include "SLPlayer.h"
#include "SLReinforcementPlanner.h"
#include "SLScoutManager.h"
#include "SLStrategMap.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "SLZone.h"
#include "SLZoneManager.h"
#include "ValueText.h"

#include <OgreExt/Math.h>

#include <algorithm>

namespace
{
const std::int32_t BASE_PEOPLE = 400;
const float MAIN_BASE_AMMO_RESERVE = 10000.0f;
const float BASE_AMMO_RESERVE = 5000.0f;
const float DEFAULT_FUEL_LEVEL = 30000.0f;
const float DEFAULT_MONEY_LEVEL = 10000.0f;
const std::int32_t DEFAULT_SCOUT_PERIOD = 720;
const std::int32_t AIR_AMMO_CHANGE_MINUTES = 60;
// The options up to 2048 that the defaults decide; higher bits are kept.
const std::int32_t DEFAULT_OPTION_BITS = 4095;
// Campaign and mission games start with different automatic functions; setDefaultOptions picks one
// of the two sets.
const std::int32_t CAMPAIGN_OPTIONS = SLBase::FUEL_LEVEL_OPT | SLBase::AUTO_BUILDING_OPT
                                      | SLBase::AUTO_RES_EXPORT_OPT | SLBase::AUTO_BUILDING_UPGRADE_OPT
                                      | SLBase::AUTO_BUILDING_REPAIR_OPT | SLBase::AUTO_REINFORCE_FORMS_OPT
                                      | SLBase::AUTO_EQUIP_OPT;
const std::int32_t MISSION_OPTIONS =
    SLBase::AUTO_BUILDING_UPGRADE_OPT | SLBase::AUTO_BUILDING_REPAIR_OPT | SLBase::AUTO_EQUIP_OPT;

float mapScale()
{
    // Without a map the scale is neutral, so ranges stay as given.
    return theSLStrategMap != nullptr ? theSLStrategMap->getScale() : 1.0f;
}

SLFormation* baseFormation(std::int32_t formationId)
{
    return SLFormation::find(formationId);
}
}

SLBase::SLBase(std::int32_t id, const ObjectAttributeRef& configNode)
    : mId(id),
      mConfigNode(configNode),
      mDryStore(std::make_unique<CargoHold>(CargoHold::DRY, 0.0f)),
      mLiquidStore(std::make_unique<CargoHold>(CargoHold::LIQUID, 0.0f)),
      mAmmoNeeds(std::make_unique<CargoHold>(CargoHold::DRY, -1.0f))
{
    mScoutManager = std::make_unique<SLScoutManager>(this);
    mEnemyFinder = std::make_unique<SLEnemyFinder>(nullptr, this);
    mCommander = std::make_unique<SLCommander>(this);
    mPlanner = std::make_unique<SLReinforcementPlanner>(this);
    mDocker = std::make_unique<SLDocker>(*this);
    // Points at the base's own docker until setDocks puts other docks in its place; this pointer
    // does not own them.
    mDocks = mDocker.get();
    mCargoManager = std::make_unique<CargoManager>(*this);
    // The marker built next is given the position, so it has to be read first.
    readPosition();
    mMarker = std::make_unique<SLBaseMarker>(getName(), mPosition, SLLevelHost::get()->getString(getName()),
                                             SLBaseMarker::currentScene());
    mMen = std::make_unique<SLMen>();
    // The builder receives this same node, and getPeopleCapacity reads the houses from it.
    mBuildings = ObjectAttributeRef(new ObjectAttribute("Buildings"));
    mBuilder = std::make_unique<SLBaseBuilder>(this, mBuildings);
    // The configured range applies until setDetectionRanges replaces it; a missing setting gives
    // 0.
    mVisibleRange =
        static_cast<float>(getFloatValue(SLLevelHost::get()->getConfigValue("StrategLevel.BaseVRange"), 0.0))
        * mapScale();
    if (theSLBaseInfoManager != nullptr)
        theSLBaseInfoManager->addFlag(*this);
    // Comes after the helpers because it sets up the scout manager and the commander.
    setDefaultOptions();
}

SLBase::~SLBase()
{
    // The flag reads the base; it must not outlive it.
    if (theSLBaseInfoManager != nullptr)
        theSLBaseInfoManager->removeFlag(mId);
    mFormations.unlinkAll();
    mRegFormations.unlinkAll();
    mPersons.unlinkAll();
}

std::string SLBase::getName() const
{
    return mConfigNode ? mConfigNode->getName() : std::string();
}

void SLBase::readPosition()
{
    const float latitude = getFloatAttribute(mConfigNode, "Latitude", 0.0f);
    const float longitude = getFloatAttribute(mConfigNode, "Longitude", 0.0f);
    // Longitude goes first in this call. Without a map the position keeps its initial value.
    if (theSLStrategMap != nullptr)
        theSLStrategMap->geoToMap(longitude, latitude, mPosition);
}

// An unknown kind is logged and gives null, so callers with a kind that is not fixed must check
// the result.
CargoHold* SLBase::getCargoStore(std::int32_t kind) const
{
    if (kind == CargoHold::DRY)
        return mDryStore.get();
    if (kind == CargoHold::LIQUID)
        return mLiquidStore.get();
    logError("SLBase::getCargoStore", "base '" + getName() + "' has no store of kind " + formatInt(kind));
    return nullptr;
}

StringW SLBase::getDisplayName() const
{
    const SLLevelHost* host = SLLevelHost::get();
    StringW name = host->getString(getName());
    // In debug mode the id follows the name, so base 12 reads as its name, a space and "12".
    if (host->isDebugMode())
        name += utf8ToUtf16(" ") + intToStringW(mId);
    return name;
}

// The picture name ends in the name of the current owner, so the owner should be set before this
// is called.
void SLBase::setMainBase(bool mainBase)
{
    mIsMainBase = mainBase;
    const std::string owner = theSLMainAI != nullptr ? theSLMainAI->getPlayerName(mPlayerId) : std::string();
    mMarker->setPicture((mainBase ? "SL/MainBasePict_" : "SL/BasePict_") + owner);
}

void SLBase::setMetropoly(bool metropoly)
{
    mIsMetropoly = metropoly;
    if (!metropoly)
        return;
    // A store that loses its limit shows no free weight until it is
    // recounted, and would refuse the first goods brought home.
    for (CargoHold* store : {mDryStore.get(), mLiquidStore.get()})
    {
        // A capacity of -1 stands for no limit. Turning the metropoly flag off again returns
        // earlier and does not bring back a limit.
        store->setCapacity(-1.0f);
        store->recomputeFree();
    }
}

// Both ranges are scaled to the map and the larger one becomes the visible range: 10 and 25 at
// scale 2 give 20 and 50, with 50 visible.
void SLBase::setDetectionRanges(float rangeA, float rangeB)
{
    const float scale = mapScale();
    mEnemyFinder->setDistance(rangeA * scale, rangeB * scale);
    mVisibleRange = scale * std::max(rangeA, rangeB);
    mMarker->refreshRange(mVisibleRange);
}

void SLBase::showVisibleRange(float radius)
{
    mMarker->showRange(radius);
}

void SLBase::hideVisibleRange()
{
    mMarker->hideRange();
}

void SLBase::refreshVisibleRange(float radius)
{
    mMarker->refreshRange(radius);
}

bool SLBase::isVisibleRangeShown() const
{
    return mMarker->isRangeShown();
}

// Makes the formation present here and, if it was registered elsewhere, moves its registration
// too. It does not touch another base's list of present formations. An unknown id is ignored.
void SLBase::addFormation(std::int32_t formationId, bool changeAirAmmo)
{
    SLFormation* formation = baseFormation(formationId);
    if (formation == nullptr)
        return;
    mFormations.link(formation);
    const std::int32_t oldHome = formation->getRegBaseId();
    if (oldHome != mId)
    {
        // The old base's list is found through the old id, so this must happen before setRegBaseId
        // overwrites it.
        if (SLBase* old = theSLBaseManager != nullptr ? theSLBaseManager->getBase(oldHome) : nullptr)
            formation->detach(&old->mRegFormations);
        mRegFormations.link(formation);
        formation->setRegBaseId(mId);
    }
    // Aircraft arriving to be rearmed stay on the ground for an hour.
    if (changeAirAmmo && formation->getKind() == FK_AIR)
        formation->changeAirplaneAmmo(AIR_AMMO_CHANGE_MINUTES);
    // While the base is forming, the planner is not told, so the new formation is not taken for an
    // arrival.
    if (!mForming)
        mPlanner->onFormationArrived(*formation);
    mCommander->forgetFormation(formation);
    refreshFlag();
}

// Ends the formation's presence and its work at the docks, but leaves it registered to this base.
// For an unknown id only the flag is refreshed.
void SLBase::removeFormation(std::int32_t formationId)
{
    SLFormation* formation = baseFormation(formationId);
    if (formation == nullptr)
    {
        refreshFlag();
        return;
    }
    formation->detach(&mFormations);
    mDocks->removeFormation(*formation);
    mDocks->removeFormationDockOrders(*formation);
    mCommander->forgetFormation(formation);
    refreshFlag();
}

void SLBase::setDocks(CargoDocks* docks)
{
    // Passing null returns to the base's own docker.
    mDocks = docks != nullptr ? docks : mDocker.get();
}

float SLBase::getDockerRate() const
{
    // Asks the base's own docker even while other docks are in use.
    return mDocker->getRate();
}

SLFormation* SLBase::findFormationOfType(const std::string& typeName) const
{
    for (SLFormation* formation : mFormations.getTargetsAs<SLFormation>())
        if (formation->getFormationTypeName() == typeName)
            return formation;
    return nullptr;
}

void SLBase::addUnformedUnit(std::int32_t unitId)
{
    mUnformedUnits.insert(unitId);
    refreshFlag();
}

void SLBase::removeUnformedUnit(std::int32_t unitId)
{
    mUnformedUnits.erase(unitId);
    refreshFlag();
}

void SLBase::refreshFlag() const
{
    if (theSLBaseInfoManager != nullptr)
        theSLBaseInfoManager->refreshFlag(mId);
}

std::int32_t SLBase::countUnformed(std::int32_t kind) const
{
    std::int32_t count = 0;
    for (std::int32_t unitId : mUnformedUnits)
    {
        // An id whose unit can no longer be found stays in the set but is not counted.
        const SLUnitManager::UnitRef unit = theSLUnitManager != nullptr ? theSLUnitManager->getUnit(unitId)
                                                                        : SLUnitManager::UnitRef();
        if (unit && unit->getKind() == kind)
            ++count;
    }
    return count;
}

// Adds ships outside formations to those inside the formations present: 2 unformed ships and
// formations with 3 and 1 give 6. Formations that are registered here but away do not count.
std::int32_t SLBase::getShipCount() const
{
    std::int32_t count = countUnformed(SLUnit::KIND_SHIP);
    for (const SLFormation* formation : mFormations.getTargetsAs<SLFormation>())
        count += formation->getShipCount();
    return count;
}

std::int32_t SLBase::getAirplaneCount() const
{
    std::int32_t count = countUnformed(SLUnit::KIND_AIRPLANE);
    for (const SLFormation* formation : mFormations.getTargetsAs<SLFormation>())
        count += formation->getAirplaneCount();
    return count;
}

bool SLBase::hasOptions(std::int32_t mask) const
{
    // All bits of the mask must be set. With options 6, mask 2 is true and mask 3 is false. Mask 0
    // is true only when no option is set at all.
    return mOptions == mask || (mask != 0 && (mOptions & mask) == mask);
}

// The mask may hold several bits; they are all set or all cleared, and the other options stay as
// they are.
void SLBase::setOption(std::int32_t mask, bool on)
{
    mOptions = on ? (mOptions | mask) : (mOptions & ~mask);
}

bool SLBase::isMoneyAboveLevel() const
{
    // With the option off there is no limit to respect, so the answer is yes whatever the player
    // owns.
    if (!hasOptions(MONEY_LEVEL_OPT))
        return true;
    SLPlayer* owner = theSLMainAI != nullptr ? theSLMainAI->getPlayer(mPlayerId) : nullptr;
    const float money = owner != nullptr ? owner->getEconomist().getResources().getResource("Money") : 0.0f;
    // Money exactly at the level is not above it. A base without an owner counts as having 0.
    return money > mMoneyLevel;
}

// Resets options, levels, scouting and air attacks to their starting state. Only the money option
// and money level can come from the configuration; the fuel level is fixed.
void SLBase::setDefaultOptions()
{
    const AttributeRef node = SLLevelHost::get()->getConfigValue("StrategLevel.BaseOptions");
    const ObjectAttributeRef options =
        node && node->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(node) : ObjectAttributeRef();
    std::int32_t chosen = SLLevelHost::get()->isMissionMode() ? MISSION_OPTIONS : CAMPAIGN_OPTIONS;
    if (getBoolAttribute(options, "MoneyLevelOpt", true))
        chosen |= MONEY_LEVEL_OPT;
    // Clears the twelve low bits before setting the chosen ones, so an option switched on earlier
    // does not linger, while a bit such as 4096 survives.
    mOptions = (mOptions & ~DEFAULT_OPTION_BITS) | chosen;
    mMoneyLevel = getFloatAttribute(options, "MoneyLevel", DEFAULT_MONEY_LEVEL);
    mFuelLevel = DEFAULT_FUEL_LEVEL;
    mScoutManager->setEnable(true);
    mScoutManager->setPeriod(DEFAULT_SCOUT_PERIOD);
    mCommander->setAirAttackEnable(false);
    mCommander->setBaseAirAttackEnable(false);
    mCommander->setBaseAirAttackPeriod(SLCommander::DEFAULT_AIR_ATTACK_PERIOD);
}

// Only the bases of the player at this game instance hold ammunition back, and the main base holds
// twice as much; other players' bases reserve nothing.
float SLBase::getAmmoReserve() const
{
    if (theSLMainAI == nullptr || mPlayerId != theSLMainAI->getMyPlayerId())
        return 0.0f;
    return mIsMainBase ? MAIN_BASE_AMMO_RESERVE : BASE_AMMO_RESERVE;
}

// Each child of the house list counts as one house on top of the basic 400 people: 3 houses for 50
// people each give 550.
std::int32_t SLBase::getPeopleCapacity() const
{
    const ObjectAttributeRef houses = getChildObject(getChildObject(mBuildings, "House", false), "Buildings", false);
    if (!houses)
        return BASE_PEOPLE;
    const std::int32_t perHouse = SLBaseManager::getHousePeople();
    return BASE_PEOPLE + static_cast<std::int32_t>(houses->childCount()) * perHouse;
}

// The result is negative when more people live here than fit: 420 people at a capacity of 400 give
// -20.
std::int32_t SLBase::getFreePeopleCapacity() const
{
    return getPeopleCapacity() - mMen->getTotal();
}

void SLBase::addMortalityProcess(std::int32_t type, std::int32_t maxTime)
{
    auto process = std::make_unique<SLMortalityProcess>();
    process->mType = type;
    process->mMaxTime = maxTime;
    mMortalityProcesses.push_back(std::move(process));
}

std::int32_t SLBase::getTotalBuildingCount() const
{
    return mBuilder->getAllBuildingCount();
}

// Picks among the kinds the base has built, regardless of how many there are of each. Returns
// false and leaves the name alone when none of the listed kinds is present.
bool SLBase::getRandomBuildingKind(std::string& name) const
{
    // "House" is listed twice, so a base with houses has it in two places of the draw, which
    // doubles its chance.
    static const char* const KINDS[] = {"Tank",     "Store",   "House",        "Mine",     "ShootingRange",
                                        "House",    "Bunker",  "Defence",      "RadioStation", "Artillery"};
    std::vector<std::string> present;
    for (const char* kind : KINDS)
        if (mBuilder->getBuildingCount(kind) > 0)
            present.push_back(kind);
    if (present.empty())
        return false;
    const float n = static_cast<float>(present.size());
    // The margins keep the draw inside the list: with 4 entries it runs from 0.001 to 3.999 and is
    // cut down to 0 to 3. The min below catches any rounding at the upper end.
    const std::size_t index = static_cast<std::size_t>(OgreExt::Math::RangeRandom(0.001f, n - 0.001f));
    name = present[std::min(index, present.size() - 1)];
    return true;
}

void SLBase::updateMineIncome()
{
    const std::shared_ptr<SLZone> zone = theSLZoneManager != nullptr ? theSLZoneManager->getZone(mZoneId) : nullptr;
    // The rate is set to the mine count rather than added to, so repeated calls do no harm and
    // losing the last mine brings it to 0.
    if (zone)
        zone->setExtractionRate(static_cast<float>(mBuilder->getBuildingCount("Mine")));
}

// Also steers the cargo manager, whose update reads this id and rests during a battle.
void SLBase::setBattleId(std::int32_t battleId)
{
    mBattleId = battleId;
    mDocks->setPause(battleId != -1);
    mBuilder->setBattle(battleId != -1);
    // Repairs start only after the builder has been told that the battle is over.
    if (battleId == -1 && hasOptions(AUTO_BUILDING_REPAIR_OPT))
        mBuilder->repairDamaged();
    // The battle may have cost the stores goods already promised.
    if (battleId == -1)
        fitReservationsToStores();
}

// What the buildings of a base do to it: announcements and effects of
// finished, upgraded, repaired and lost buildings, the people's health and
// mood, which aircraft the base can take, and automatic building.

#include "SLBase.h"

#include "CargoHold.h"
#include "ConfigValues.h"
#include "Log.h"
#include "SLBaseBuilder.h"
#include "SLBaseManager.h"
#include "SLDocker.h"
#include "SLEconomist.h"
#include "SLFormation.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLMen.h"
#include "SLMessageManager.h"
#include "SLPlayer.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "SLZone.h"
#include "SLZoneManager.h"
#include "ScriptManager.h"
#include "TreeValues.h"
#include "ValueText.h"

#include <cmath>
#include <exception>

namespace
{
// A month here is 30 days of 1440 minutes. Mortality and mood rates are per month, while zone
// losses are per week.
const float MONTH_MINUTES = 43200.0f;
const float WEEK_MINUTES = 10080.0f;
const char* const AIRPORT_WEIGHTS = "StrategLevel.Misc.Airport.MaxLandingWeight_";
const std::int32_t ENGINEERS = 3;
// A port of level n moves (n + 6) × 500 a day per unit.
const std::int32_t PORT_LEVEL_OFFSET = 6;
const float PORT_RATE_STEP = 500.0f;
const std::size_t AUTO_BUILD_QUEUE_LIMIT = 5;
const std::int32_t AUTO_BUILD_KIND_ORDERS = 4;

float buildingTag(const std::string& kind)
{
    // A kind's Tag is a number whose meaning depends on the kind: storage per Store or Tank,
    // people served per House or Church, detection range for Radar. A missing entry gives 0.
    return getFloatAttribute(getChildObject(getChildObject(SLLevelHost::get()->getGameParams(), "Buildings", false),
                                            kind, false),
                             "Tag", 0.0f);
}

float baseVRange()
{
    return static_cast<float>(getFloatValue(SLLevelHost::get()->getConfigValue("StrategLevel.BaseVRange"), 0.0));
}

SLPlayer* buildingOwner(std::uint8_t playerId)
{
    // May be null, for instance before the main AI exists, so callers have to check.
    return theSLMainAI != nullptr ? theSLMainAI->getPlayer(playerId) : nullptr;
}

bool isUsersBase(std::uint8_t playerId)
{
    return theSLMainAI != nullptr && playerId == theSLMainAI->getMyPlayerId();
}

const char* doneMessageKey(const std::string& workType)
{
    if (workType == "building")
        return "IDS_MSG_OnBuildingDone";
    if (workType == "upgrade")
        return "IDS_MSG_OnUpgradeDone";
    // Reached by repairs and by any other work type. The empty type never gets here, because
    // announceBuilding returns first.
    return "IDS_MSG_OnRepairDone";
}

SLUnitManager::UnitRef hostedUnit(std::int32_t unitId)
{
    return theSLUnitManager != nullptr ? theSLUnitManager->getUnit(unitId) : SLUnitManager::UnitRef();
}

std::string kindStatusOf(const ObjectAttributeRef& kind)
{
    // A kind without a Status counts as normal, so automatic building and upgrading may pick it.
    return readChildValue<StringAttribute>(kind, "Status", "normal", false, "SLBase::autoBuild");
}
}

void SLBase::onBuildingChanged(const std::string& buildingName, const std::string& workType, bool important)
{
    // The mission's handler runs first, before the effect on the base is applied. A script asking
    // about capacities or ranges at that point still sees the old ones.
    if (SLLevelHost::get()->isMissionMode())
    {
        callBuildingDoneHandler(buildingName);
        SLLevelHost::get()->setTutorialString("tutorial_building_base_name", getName());
        SLLevelHost::get()->setTutorialString("tutorial_building_name", buildingName);
    }
    announceBuilding(buildingName, workType, important);
    // Applied for every kind of work, repairs and direct changes included. The effect is derived
    // from current counts and levels rather than added on, so applying it again does no harm.
    applyBuildingEffect(buildingName);
}

// A mistake in the mission's script must not end the campaign.
void SLBase::callBuildingDoneHandler(const std::string& buildingName) const
{
    const LuaObject handler = SLLevelHost::get()->getTutorialHandler("building_done_handler");
    ScriptManager* scripts = ScriptManager::getSingletonPtr();
    // Having no handler is normal and is not logged.
    if (!handler.isFunction() || scripts == nullptr || !scripts->getCurrentContext())
        return;
    ScriptContext& context = *scripts->getCurrentContext();
    try
    {
        // A nonzero result and a thrown exception are both treated as script failures and logged.
        if (context.callFunction(handler, getName(), buildingName) != 0)
            logError("SLBase::onBuildingChanged",
                     "building_done_handler of base '" + getName() + "' failed: " + context.getLastError());
    }
    catch (const std::exception& error)
    {
        logError("SLBase::onBuildingChanged",
                 "building_done_handler of base '" + getName() + "' failed: " + error.what());
    }
}

// Only the user hears of its own buildings, and only once its side has
// started; the line leads to the base's building page.
void SLBase::announceBuilding(const std::string& buildingName, const std::string& workType, bool important) const
{
    const SLPlayer* owner = buildingOwner(mPlayerId);
    // The empty work type comes from direct changes such as SLBaseBuilder::addBuilding, which are
    // not announced.
    if (workType.empty() || !isUsersBase(mPlayerId) || owner == nullptr || !owner->isStarted()
        || theSLMessageManager == nullptr)
        return;
    const SLMessageHandler handler(SLMessageHandler::KIND_BASE_BUILDINGS, -1000.0f, -1000.0f, mId, -1);
    // Set before posting, since postMessage is given no handler of its own.
    theSLMessageManager->setHandler(handler);
    const StringW building = SLLevelHost::get()->getString(buildingName);
    const StringW base = SLLevelHost::get()->getString(getName());
    const char* key = doneMessageKey(workType);
    // An important order gets this display in addition to the ordinary message below, not instead
    // of it.
    if (important)
        theSLMessageManager->showImportantMessages(
            theSLMessageManager->fillText(key, building, base, StringW(), StringW()), handler);
    theSLMessageManager->postMessage(key, building, base);
}

void SLBase::applyBuildingEffect(const std::string& buildingName)
{
    // Both values are read after the change, so the builder has to be up to date before this is
    // called. Stores and tanks scale with the count: a Tag of 500 and 3 buildings give a capacity
    // of 1500. Radar, airport and port depend on the level instead: a radar with Tag 100 at level
    // 2 reaches 130, and a port at level 2 moves (2 + 6) * 500 = 4000. In a home-country base
    // Store and Tank match no branch and change nothing.
    const std::int32_t count = mBuilder->getBuildingCount(buildingName);
    const std::int32_t level = mBuilder->getUpgradeLevel(buildingName);
    // A home-country base keeps its stores without limit.
    if (buildingName == "Store" && !mIsMetropoly)
        mDryStore->setCapacity(buildingTag(buildingName) * static_cast<float>(count));
    else if (buildingName == "Tank" && !mIsMetropoly)
        mLiquidStore->setCapacity(buildingTag(buildingName) * static_cast<float>(count));
    else if (buildingName == "Radar")
        setDetectionRanges(baseVRange(), buildingTag(buildingName) + 15.0f * static_cast<float>(level));
    else if (buildingName == "Airport")
        mMaxAirplaneWeight = readAirportWeight(level);
    else if (buildingName == "Mine")
        updateMineIncome();
    else if (buildingName == "Port")
        mDocker->setRate(static_cast<float>(level + PORT_LEVEL_OFFSET) * PORT_RATE_STEP);
}

// The weights are the user's side's for every base.
float SLBase::readAirportWeight(std::int32_t level) const
{
    // The key ends in the name of the user's player. Without a main AI the name is empty and the
    // lookup uses the bare prefix.
    const std::string key = AIRPORT_WEIGHTS + (theSLMainAI != nullptr
                                                   ? theSLMainAI->getPlayerName(theSLMainAI->getMyPlayerId())
                                                   : std::string());
    const std::string text = getStringValue(SLLevelHost::get()->getConfigValue(key), "");
    const std::vector<std::string> numbers = splitList(text, '_');
    // The text is a list separated by underscores and indexed by airport level: "10_20_40" gives
    // 20 at level 1. A level beyond the list, or an empty list, yields 0.
    if (level < 0 || static_cast<std::size_t>(level) >= numbers.size())
    {
        logWarning("SLBase::onBuildingChanged", "'" + key + "' holds no landing weight for airport level "
                                                    + formatInt(level) + "; base '" + getName()
                                                    + "' takes no land aircraft");
        return 0.0f;
    }
    return static_cast<float>(parseFloat(numbers[static_cast<std::size_t>(level)]));
}

void SLBase::onBuildingLost(const std::string& buildingName)
{
    // Expects the building to be gone from the builder already: this is the number still standing,
    // and the loss share below relies on that.
    const std::int32_t left = mBuilder->getBuildingCount(buildingName);
    const ObjectAttributeRef kind = mBuilder->getBuildingKind(buildingName);
    // The level is shared by the whole kind, so it is cleared only when the last building falls.
    if (left == 0 && kind)
        writeChildValue<IntegerAttribute>(kind, "UpgradeLevel", 0);
    // The base keeps its basic visual range and loses the radar's part. While another radar
    // stands, nothing changes.
    if (buildingName == "Radar" && left == 0)
        setDetectionRanges(baseVRange(), 0.0f);
    else if (buildingName == "Airport")
        mMaxAirplaneWeight = 0.0f;
    else if (buildingName == "Store" || buildingName == "Tank")
    {
        CargoHold& store = buildingName == "Store" ? *mDryStore : *mLiquidStore;
        // The lost building takes its even share of the goods with it. With 2 stores left out of 3
        // the share is 1 / (2 + 1), a third; with none left it is everything.
        store.applyLoss(1.0f / static_cast<float>(left + 1), false);
        // A home-country base loses the goods too, but its capacity is not tied to its buildings.
        if (!mIsMetropoly)
            store.setCapacity(buildingTag(buildingName) * static_cast<float>(left));
        // Runs after both the stock and the capacity have been reduced, so that reservations are
        // fitted to the final state.
        fitReservationsToStores();
    }
    // Any lost port slows the docks, even while another stands.
    if (buildingName == "Port")
        mDocker->setRate(SLDocker::DEFAULT_RATE);
}

float SLBase::getDeathShare(float processShare) const
{
    const float hospitals = static_cast<float>(mBuilder->getBuildingCount("Hospital"));
    const float level = static_cast<float>(mBuilder->getUpgradeLevel("Hospital"));
    const float latitude = getFloatAttribute(mConfigNode, "Latitude", 0.0f);
    // The added 1 keeps the divisor at 1 without hospitals. Two hospitals at level 1 give 2 * 2 +
    // 1 = 5, cutting deaths to a fifth.
    const float divisor = hospitals * (level + 1.0f) + 1.0f;
    // A share per month, which callers scale to their own time span. With no active process,
    // latitude 0 and no hospital it is 50 * 0.01 = 0.5; at latitude 60 it drops to (50 - 30) *
    // 0.01 = 0.2. The result is not bounded below, so callers must expect a negative value.
    return ((processShare + 1.0f) * 50.0f - std::fabs(latitude) * 0.5f) / divisor * 0.01f;
}

void SLBase::updateHealth(float minutes)
{
    float share = 0.0f;
    float zoneShare = 0.0f;
    for (auto it = mMortalityProcesses.begin(); it != mMortalityProcesses.end();)
    {
        SLMortalityProcess& process = **it;
        // Advances the process itself, so this must run once per elapsed span. Processes of type
        // SMALL_COSINE strike the zone's population, all others the people of the base.
        const float value = process.step(static_cast<std::int32_t>(minutes));
        (process.mType == SLMortalityProcess::SMALL_COSINE ? zoneShare : share) += value;
        // An expired process is removed after its last value has been added, so its final step
        // still counts.
        if (process.mTime >= process.mMaxTime)
            it = mMortalityProcesses.erase(it);
        else
            ++it;
    }
    // Far from the equator the share turns negative: nobody dies then.
    const float deaths = getDeathShare(share) * minutes / MONTH_MINUTES;
    if (deaths > 0.0f)
        mMen->scale(deaths);
    const std::shared_ptr<SLZone> zone = theSLZoneManager != nullptr ? theSLZoneManager->getZone(mZoneId) : nullptr;
    if (zone && zoneShare > 0.0f)
    {
        const double population = zone->getPopulation();
        // The zone share is per week: 10000 people at 0.07 over 1440 minutes lose 10000 * 0.07 / 7
        // = 100. The result is cut to a whole number, so even a tiny share costs one person.
        zone->setPopulation(static_cast<std::int32_t>(population - population * zoneShare * minutes / WEEK_MINUTES));
    }
}

float SLBase::getMortalityRate() const
{
    float share = 0.0f;
    for (const std::unique_ptr<SLMortalityProcess>& process : mMortalityProcesses)
    {
        // These act on the zone rather than on the people of the base, so they have no part in the
        // rate.
        if (process->mType == SLMortalityProcess::SMALL_COSINE)
            continue;
        // A forecast over one month. The step is taken on a copy, because stepping the real
        // process would use up its time.
        SLMortalityProcess ahead = *process;
        share += ahead.step(static_cast<std::int32_t>(MONTH_MINUTES));
    }
    return getDeathShare(share);
}

void SLBase::updateMood(float minutes)
{
    const float total = static_cast<float>(mMen->getTotal());
    // An empty base has no mood to change, and the total is a divisor below.
    if (total <= 0.0f)
        return;
    // The span as a part of a month, so the factors below state the change over a full month.
    const float c = minutes / MONTH_MINUTES;
    const float houses = static_cast<float>(mBuilder->getBuildingCount("House")) * buildingTag("House");
    // Lack of housing lowers the mood by up to a tenth per month. With room for 50 of 100 people
    // over a whole month the factor is 1 - 0.5 * 0.1 = 0.95. Spare housing brings no gain.
    if (houses < total)
        mMen->setMood((1.0f - (1.0f - houses / total) * c * 0.1f) * mMen->getMood());
    const float churches = static_cast<float>(mBuilder->getBuildingCount("Church")) * buildingTag("Church");
    if (churches <= 0.0f)
        return;
    // Churches that reach everyone raise the mood by half over a month, a factor of 1.5; reaching
    // half the people gives 1.25. The base's mood is capped at 1.
    const float served = churches >= total ? 1.0f : churches / total;
    mMen->setMood(std::min(1.0f, (served * c * 0.5f + 1.0f) * mMen->getMood()));
    // What the base's own people leave over goes to the crews of hosted formations, in the order
    // they are visited. With too few churches for the base this is negative and no crew benefits.
    float room = churches - total;
    for (const SLFormation* formation : mFormations.getTargetsAs<SLFormation>())
        for (std::int32_t unitId : formation->getAllUnits())
        {
            if (room <= 0.0f)
                return;
            const SLUnitManager::UnitRef unit = hostedUnit(unitId);
            if (!unit)
                continue;
            SLMen& crew = unit->getMen();
            const float crewCount = static_cast<float>(crew.getTotal());
            // The crew that exhausts the room is served in part: 30 places for 40 people give a
            // share of 0.75. An empty crew takes the first branch, so there is no division by
            // zero.
            const float share = room >= crewCount ? 1.0f : room / crewCount;
            room -= crewCount;
            crew.setMood((share * c * 0.5f + 1.0f) * crew.getMood());
        }
}

bool SLBase::canHostAircraft(const SLUnit& unit) const
{
    const std::string basing = getStringAttribute(unit.getTypeNode(), "Basing", std::string());
    // These basings need no runway, so the airport's weight limit does not apply to them.
    if (basing == "FlyBoat" || basing == "ShipWater")
        return true;
    // An aircraft type without MaxWeight counts as weighing 0 and passes even when the limit is 0.
    return mMaxAirplaneWeight >= getFloatAttribute(unit.getTypeNode(), "MaxWeight", 0.0f);
}

bool SLBase::canHostFormation(const SLFormation& formation) const
{
    // Formations of other kinds do not depend on the airport at all.
    if (formation.getKind() != FK_AIR)
        return true;
    for (std::int32_t unitId : formation.getAllUnits())
    {
        const SLUnitManager::UnitRef unit = hostedUnit(unitId);
        // A unit that can no longer be found does not stand in the way of the rest.
        if (unit && !canHostAircraft(*unit))
            return false;
    }
    return true;
}

bool SLBase::canHostFormations(const std::vector<SLFormation*>& formations) const
{
    // Null entries are passed over, and an empty list is accepted.
    for (const SLFormation* formation : formations)
        if (formation != nullptr && !canHostFormation(*formation))
            return false;
    return true;
}

void SLBase::setBuildPositions(std::uint8_t offensive, std::uint8_t defensive)
{
    // Places in the build lists where automatic building goes on. They are not checked against a
    // list here; the walks start from the front when a place lies beyond the end. The first serves
    // every strategy other than DEFENCE.
    mBuilingPosA = offensive;
    mBuilingPosD = defensive;
}

void SLBase::setUpgradePositions(std::uint8_t offensive, std::uint8_t defensive)
{
    mBuilingUpgPosA = offensive;
    mBuilingUpgPosD = defensive;
}

std::int32_t SLBase::takeAllEngineersFromUnits()
{
    std::int32_t moved = 0;
    for (const SLFormation* formation : mFormations.getTargetsAs<SLFormation>())
        for (std::int32_t unitId : formation->getAllUnits())
        {
            const SLUnitManager::UnitRef unit = hostedUnit(unitId);
            if (!unit)
                continue;
            SLMen& crew = unit->getMen();
            // Takes the highest level first, so when space is short the most skilled engineers are
            // the ones that move.
            for (int level = SLMen::LEVELS - 1; level >= 0; --level)
            {
                // Asked again before each transfer, because the people already moved take up
                // space. With room for 5 and a crew of 3 at the top level and 4 below it, 3 move
                // and then 2.
                const std::int32_t room = getFreePeopleCapacity();
                if (room <= 0)
                    return moved;
                const std::int32_t count = std::min(room, crew.getMen(ENGINEERS, level));
                if (count <= 0)
                    continue;
                // The newcomers bring their crew's mood with them. The same count is added here
                // and taken from the crew next, so no one is lost or doubled.
                mMen->addMen(ENGINEERS, level, count, crew.getMood());
                crew.removeMen(ENGINEERS, level, count, true);
                moved += count;
            }
        }
    return moved;
}

void SLBase::autoBuild()
{
    // Checked once at the start: 5 waiting orders still let a pass run, 6 do not. Orders added
    // during the pass may take the queue past the limit.
    if (static_cast<std::size_t>(mBuilder->getQueueLength()) > AUTO_BUILD_QUEUE_LIMIT)
        return;
    const SLPlayer* owner = buildingOwner(mPlayerId);
    if (owner == nullptr || theSLBaseManager == nullptr)
        return;
    const std::string strategy = owner->getStrategy();
    const bool defence = strategy == SLBaseManager::DEFENCE;
    const bool computer = !isUsersBase(mPlayerId);
    // Repairs are queued before the engineers are counted, so new buildings and upgrades are
    // judged by the count taken afterwards.
    if (hasOptions(AUTO_BUILDING_REPAIR_OPT))
        mBuilder->repairDamaged();
    std::int32_t busy = 0;
    std::int32_t missing = 0;
    std::int32_t free = mBuilder->getEngineers(busy, missing);
    // The walk returns its last count of free engineers, and upgrades are considered only if some
    // remain.
    if (hasOptions(AUTO_BUILDING_OPT) && !mSkipAutoBuild)
        if (const SLBaseManager::BuildOrder* list = theSLBaseManager->getBuildOrder(strategy))
            free = walkBuildOrder(*list, defence, computer);
    // The skip holds for a single pass. It is cleared even when automatic building is switched
    // off, though not when the method returned earlier.
    mSkipAutoBuild = false;
    if (hasOptions(AUTO_BUILDING_UPGRADE_OPT) && free > 0)
        if (const SLBaseManager::BuildOrder* list = theSLBaseManager->getUpgradeOrder(strategy))
            walkUpgradeOrder(*list, defence);
}

// Walks on from where the last pass stopped, one kind per thousand free
// engineers (at least two), and remembers where it stopped.  The free
// engineers as last counted.
std::int32_t SLBase::walkBuildOrder(const std::vector<std::string>& list, bool defence, bool computer)
{
    std::int32_t busy = 0;
    std::int32_t missing = 0;
    std::int32_t free = mBuilder->getEngineers(busy, missing);
    if (free <= 0 || list.empty())
    {
        // A computer player short of engineers calls them in from its units. They are not in the
        // returned count, so this pass orders nothing more with them.
        if (free <= 0 && computer)
            takeAllEngineersFromUnits();
        return free;
    }
    // A reference to the member, so each step of the loop stores the place at once and no exit can
    // lose it.
    std::uint8_t& stored = defence ? mBuilingPosD : mBuilingPosA;
    std::size_t pos = stored < list.size() ? stored : 0;
    const std::size_t start = pos;
    // The number of steps is fixed from the engineers free at the start: 3500 give 3 steps, 900
    // give the minimum of 2. A kind that cannot be ordered uses up a step as well.
    for (std::int32_t steps = std::max(2, free / 1000); steps > 0; --steps)
    {
        const std::string& name = list[pos];
        const ObjectAttributeRef kind = mBuilder->getBuildingKind(name);
        const std::int32_t queued = mBuilder->countInQueue(name);
        const std::string status = kind ? kindStatusOf(kind) : std::string();
        // Orders waiting count as if already built, so the queue cannot push a kind to its maximum
        // and beyond by this route. At most 4 orders of a kind wait at a time.
        if (kind && queued < AUTO_BUILD_KIND_ORDERS
            && queued + mBuilder->getBuildingCount(name) != mBuilder->getMaxBuildingCount(name)
            && (status == "normal" || status == "building"))
        {
            // A refused order leads to a device request outside missions. In every other case a
            // computer player draws engineers from its units.
            const bool added = mBuilder->addOrder(name, "building", 0.0f);
            if (!added && !SLLevelHost::get()->isMissionMode())
                mBuilder->requestDevice(name);
            else if (computer)
                takeAllEngineersFromUnits();
        }
        free = mBuilder->getEngineers(busy, missing);
        pos = pos + 1 < list.size() ? pos + 1 : 0;
        stored = static_cast<std::uint8_t>(pos);
        // The place has already moved on, so the next pass begins with the following kind. Coming
        // back to the start ends the walk, which keeps a short list from offering the same kind
        // twice in one pass.
        if (free < 1 || pos == start)
            break;
    }
    return free;
}

// Orders one upgrade, starting each pass at the stored place.
void SLBase::walkUpgradeOrder(const std::vector<std::string>& list, bool defence)
{
    if (list.empty())
        return;
    const std::uint8_t stored = defence ? mBuilingUpgPosD : mBuilingUpgPosA;
    const std::size_t start = stored < list.size() ? stored : 0;
    std::size_t pos = start;
    do
    {
        const std::string& name = list[pos];
        const ObjectAttributeRef kind = mBuilder->getBuildingKind(name);
        // Upgrades need at least one standing building, nothing of the kind in the queue, a level
        // below the maximum and a normal status. Building orders also accept the status
        // "building"; upgrades do not.
        if (kind && mBuilder->getBuildingCount(name) > 0 && mBuilder->countInQueue(name) == 0
            && mBuilder->getUpgradeLevel(name) < mBuilder->getMaxUpgrade(name) && kindStatusOf(kind) == "normal")
        {
            // A kind lacking a device has its devices updated, and the walk moves on to the next
            // kind. Only an accepted order ends the pass early.
            if (mBuilder->needsDevice(name))
                mBuilder->updateDevices(name, false, false);
            else if (mBuilder->addOrder(name, "upgrade", 0.0f))
                return;
        }
        // Wraps at the end of the list, so starting at place 2 of 4 visits 2, 3, 0 and 1, each
        // once.
        pos = pos + 1 < list.size() ? pos + 1 : 0;
    } while (pos != start);
}

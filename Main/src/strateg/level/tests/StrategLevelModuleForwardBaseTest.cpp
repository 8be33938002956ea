#include "StrategFiveDayCampaign.h"

#include "CargoHold.h"
#include "CargoManager.h"
#include "SLBaseBuilder.h"
#include "SLEconomicResources.h"
#include "SLEconomist.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "SLPlayer.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "SLMen.h"
#include "SLZone.h"
#include "SLZoneManager.h"
#include "TreeValues.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

// The USA's forward base in the neutral zone during the five-day run: the
// goods its transporters bring from the home base and what it builds.

namespace
{
using namespace fiveday;

// One good on its way from the home base to the forward base, followed
// minute by minute through its transporter: what the stores held when the
// docks started and finished with it, and what it carried.
struct GoodOnItsWay
{
    std::int32_t store;
    const char* kind;
    const char* name;
    std::int32_t transporter = -1;
    std::uint32_t assignedAt = 0;
    float aboardBeforeLoading = -1.0f;
    float homeBeforeLoading = -1.0f;
    float homeAfterLoading = -1.0f;
    float aboardLeaving = -1.0f;
    float forwardBeforeUnloading = -1.0f;
    float aboardUnloading = -1.0f;
    float forwardAfterUnloading = -1.0f;
    float aboardAfterUnloading = -1.0f;
};

// The oil the ships lying on each base took into their own fuel tanks from
// its tank, and the oil its zone's wells poured in: a base's oil is what its
// tank holds and what it gave them, less what it was given.
struct FuelTakenOnBases
{
    std::map<std::int32_t, std::pair<std::int32_t, float>> lastFuel;
    std::map<std::int32_t, float> taken;
    std::map<std::uint8_t, float> lastOilIncome;
    std::map<std::int32_t, float> dug;
};

// A player's oil income grows only when its zones pour their yields into
// their bases' tanks, every zone of the player in the same minute.
void noteOilDug(FuelTakenOnBases& fuel)
{
    for (const auto& [id, base] : theSLBaseManager->getBases())
    {
        const std::uint8_t playerId = std::uint8_t(base->getPlayerId());
        if (fuel.lastOilIncome.count(playerId) != 0)
            continue;
        SLEconomist& economist = theSLMainAI->getPlayer(playerId)->getEconomist();
        fuel.lastOilIncome[playerId] = economist.getMonthStatistics(1, 0)->getResource("Oil");
    }
    for (auto& [playerId, last] : fuel.lastOilIncome)
    {
        SLPlayer* player = theSLMainAI->getPlayer(playerId);
        const float income = player->getEconomist().getMonthStatistics(1, 0)->getResource("Oil");
        if (income != last)
            for (std::int32_t zoneId : player->getZones())
            {
                const std::shared_ptr<SLZone> zone = theSLZoneManager->getZone(zoneId);
                if (zone && zone->getBaseId() != -1)
                    fuel.dug[zone->getBaseId()] += 10.0f * zone->getResource("Oil");
            }
        last = income;
    }
}

void noteFuelTaken(FuelTakenOnBases& fuel)
{
    std::map<std::int32_t, std::pair<std::int32_t, float>> now;
    for (std::size_t id = 0; id < theSLFormationManager->getSlotCount(); ++id)
    {
        const SLFormation* formation = theSLFormationManager->getFormation(std::int32_t(id));
        if (formation == nullptr || formation->getBaseId() == -1)
            continue;
        for (std::int32_t unitId : formation->getAllUnits())
            if (const SharedRef<SLUnit> unit = theSLUnitManager->getUnit(unitId))
                now[unitId] = {formation->getBaseId(), unit->getFuel()};
    }
    // Only a unit lying on the same base both minutes counts: one that
    // arrives or sails carries its fuel with it.
    for (const auto& [unitId, at] : now)
        if (const auto before = fuel.lastFuel.find(unitId);
            before != fuel.lastFuel.end() && before->second.first == at.first)
            fuel.taken[at.first] += at.second - before->second.second;
    fuel.lastFuel = std::move(now);
}

float aboard(const SLFormation& formation, const GoodOnItsWay& good)
{
    float carried = 0.0f;
    for (std::int32_t id : formation.getAllUnits())
        if (const SharedRef<SLUnit> unit = theSLUnitManager->getUnit(id))
            if (const CargoHold* hold = unit->getCargoHold())
                carried += hold->getAmount(good.kind, good.name);
    return carried;
}

bool carries(const SLFormation& formation, const GoodOnItsWay& good)
{
    for (std::int32_t id : formation.getAllUnits())
        if (const SharedRef<SLUnit> unit = theSLUnitManager->getUnit(id))
            if ((good.store == CargoHold::LIQUID ? unit->isTanker() : unit->isTransport()))
                return true;
    return false;
}

struct CargoRunSeen
{
    const SLBase* home;
    const SLBase* forward;
    std::vector<GoodOnItsWay> goods;
    std::map<std::int32_t, std::int32_t> lastTask;
    FuelTakenOnBases fuel;
};

// What the base holds of the good, oil given to the ships lying there
// counted with its tank.
float heldAt(const SLBase& base, const GoodOnItsWay& good, const FuelTakenOnBases& fuel)
{
    const float stored = base.getCargoStore(good.store)->getAmount(good.kind, good.name);
    if (good.store != CargoHold::LIQUID)
        return stored;
    const auto taken = fuel.taken.find(base.getId());
    const auto dug = fuel.dug.find(base.getId());
    return stored + (taken != fuel.taken.end() ? taken->second : 0.0f) - (dug != fuel.dug.end() ? dug->second : 0.0f);
}

void noteGood(GoodOnItsWay& good, const CargoRunSeen& run, const SLFormation& formation, std::int32_t before)
{
    // Everything held, promised to an order or not.
    const float home = heldAt(*run.home, good, run.fuel);
    const float forward = heldAt(*run.forward, good, run.fuel);
    const std::int32_t task = formation.getTask();
    if (formation.getBaseId() == run.home->getId() && task == FT_LOADING && before != FT_LOADING)
    {
        good.homeBeforeLoading = home;
        good.aboardBeforeLoading = aboard(formation, good);
    }
    if (formation.getBaseId() == run.home->getId() && task == FT_END_LOADING && before == FT_LOADING)
        good.homeAfterLoading = home;
    if (formation.getBaseId() == -1 && before == FT_END_LOADING)
        good.aboardLeaving = aboard(formation, good);
    if (formation.getBaseId() == run.forward->getId() && task == FT_UNLOADING && before != FT_UNLOADING)
    {
        good.forwardBeforeUnloading = forward;
        good.aboardUnloading = aboard(formation, good);
    }
    if (before == FT_UNLOADING && task != FT_UNLOADING)
    {
        good.forwardAfterUnloading = forward;
        good.aboardAfterUnloading = aboard(formation, good);
    }
}

// The previous minute's figures stand for the moment before this minute's
// step; a store changes only through its docks while the test watches.
void noteCargoRun(CargoRunSeen& run)
{
    noteFuelTaken(run.fuel);
    noteOilDug(run.fuel);
    for (std::size_t id = 0; id < theSLFormationManager->getSlotCount(); ++id)
    {
        const SLFormation* formation = theSLFormationManager->getFormation(std::int32_t(id));
        if (formation == nullptr || !formation->isTransporter())
            continue;
        const auto last = run.lastTask.find(formation->getId());
        const std::int32_t before = last != run.lastTask.end() ? last->second : FT_NONE;
        for (GoodOnItsWay& good : run.goods)
        {
            if (good.transporter == -1 && formation->getRole() == 1 && carries(*formation, good))
            {
                good.transporter = formation->getId();
                good.assignedAt = theSLMainAI->getUpdateCount();
            }
            if (good.transporter == formation->getId())
                noteGood(good, run, *formation, before);
        }
        run.lastTask[formation->getId()] = formation->getTask();
    }
}
}

// The sample orders carry oil and ammunition from the home base out to the
// forward base the USA founds in the neutral zone: a tanker and a transport
// division take them aboard at the home base's docks and put them ashore
// there.
TEST(StrategLevelModuleFiveDays, theTransportersCarryTheOrderedGoodsFromTheHomeDocksToTheForwardBase)
{
    FIVE_DAY_CAMPAIGN(game);
    ASSERT_TRUE(startFiveDayCampaign(game, {7, 11}));
    SLBase* home = theSLBaseManager->getBaseByName("PearlHarbor");
    const SLBase* forward = theSLBaseManager->getBaseByName("Midway");
    ASSERT_TRUE(home != nullptr && forward != nullptr);
    EXPECT_EQ(home->getPlayerId(), forward->getPlayerId());
    ASSERT_EQ(0, ScriptManager::getSingleton().getCurrentContext()->doString("sl_start_sample_cargo_run ()"));
    // As the base window files them.
    const float ordersOf[] = {2000.0f, 500.0f};
    CargoRunSeen run{home, forward, {{CargoHold::LIQUID, "Resources", "Oil"}, {CargoHold::DRY, "Ammos", "Ammo"}}, {}, {}};
    for (std::size_t index = 0; index < run.goods.size(); ++index)
        home->getCargoManager().addOrder(CargoOrder(forward->getId(), home->getId(), run.goods[index].kind,
                                                    run.goods[index].name, ordersOf[index], 0),
                                         false, -1.0f);
    runFiveDayHours(0, FIVE_DAYS_HOURS, [&] { noteCargoRun(run); });

    std::set<std::int32_t> transporters;
    for (const GoodOnItsWay& good : run.goods)
    {
        SCOPED_TRACE(good.name);
        ASSERT_NE(-1, good.transporter);
        transporters.insert(good.transporter);
        ASSERT_LE(0.0f, good.homeAfterLoading) << "never loaded at the home base's docks";
        ASSERT_LE(0.0f, good.aboardUnloading) << "never unloaded at the forward base";
        ASSERT_LE(0.0f, good.forwardAfterUnloading) << "the unloading never ended";
        EXPECT_FLOAT_EQ(good.aboardLeaving, good.aboardUnloading) << "lost on the way";
        // The docks stop unloading a hold that carries half a unit or less.
        EXPECT_NEAR(0.0f, good.aboardAfterUnloading, 0.5f);
        EXPECT_LT(good.forwardBeforeUnloading, good.forwardAfterUnloading);
    }
    // Both divisions sail with empty holds, so a hold shows its order alone:
    // taken from the home base's store, put into the forward base's.  The
    // oil counts with what the ships lying there take into their own tanks,
    // less what the zone's wells pour in.
    // Stores lose a little by the day; no more than 1 % goes astray.
    for (std::size_t index = 0; index < run.goods.size(); ++index)
    {
        const GoodOnItsWay& good = run.goods[index];
        SCOPED_TRACE(good.name);
        const float ordered = ordersOf[index];
        const float loaded = good.aboardLeaving - good.aboardBeforeLoading;
        EXPECT_NEAR(ordered, loaded, ordered * 0.01f);
        EXPECT_NEAR(loaded, good.homeBeforeLoading - good.homeAfterLoading, ordered * 0.01f);
        EXPECT_NEAR(good.aboardUnloading, good.forwardAfterUnloading - good.forwardBeforeUnloading, ordered * 0.01f);
    }
    EXPECT_EQ(2u, transporters.size()) << "the oil goes by tanker, the ammunition by transport";
    // The oil, ordered first, had its tanker at once; the ammunition,
    // ordered while the tanker held the destination, waited for the next
    // round of assignments.
    EXPECT_GE(1u, run.goods[0].assignedAt);
    EXPECT_EQ(0u, run.goods[1].assignedAt % 800u) << run.goods[1].assignedAt;
    EXPECT_LT(0u, run.goods[1].assignedAt);
    game.deactivate();
}

namespace
{
// A value of the building kind's parameters ("Tag", "Money").
float buildingValue(const char* kind, const char* key)
{
    const ObjectAttributeRef kinds = getChildObject(SLLevelHost::get()->getGameParams(), "Buildings", false);
    return getFloatAttribute(getChildObject(kinds, kind, false), key, 0.0f);
}

float workSpending(const SLBase& base)
{
    SLEconomist& economist = theSLMainAI->getPlayer(base.getPlayerId())->getEconomist();
    return economist.getMonthStatistics(1, 7)->getResource("Money");
}
}

// The forward base's engineers put up the "House" and the "Store" queued
// there, as the base window queues them; the owner pays for the work.
TEST(StrategLevelModuleFiveDays, theForwardBaseBuildsItsQueuedHouseAndStoreAndTheOwnerPaysForThem)
{
    FIVE_DAY_CAMPAIGN(game);
    ASSERT_TRUE(startFiveDayCampaign(game, {7, 11}));
    SLBase* forward = theSLBaseManager->getBaseByName("Midway");
    ASSERT_NE(nullptr, forward);
    SLBaseBuilder& builder = forward->getBuilder();
    const std::int32_t houses = builder.getBuildingCount("House");
    const std::int32_t stores = builder.getBuildingCount("Store");
    const float dryCapacity = forward->getCargoStore(CargoHold::DRY)->getCapacityLimit();
    ASSERT_TRUE(builder.addOrder("House", "building", 0.0f));
    ASSERT_TRUE(builder.addOrder("Store", "building", 0.0f));
    const float spentBefore = workSpending(*forward);
    // The owner's other base may put up buildings of its own later; until
    // the queue here is done, every coin of the row is spent here.
    const SLBase* home = theSLBaseManager->getBaseByName("PearlHarbor");
    ASSERT_NE(nullptr, home);
    float spentWhenBuilt = -1.0f;
    bool homeWorked = false;
    runFiveDayHours(0, FIVE_DAYS_HOURS, [&] {
        if (spentWhenBuilt >= 0.0f)
            return;
        homeWorked = homeWorked || home->getBuilder().getQueueLength() != 0;
        if (builder.getQueueLength() == 0)
            spentWhenBuilt = workSpending(*forward);
    });

    ASSERT_LE(0.0f, spentWhenBuilt) << "the queue never emptied";
    ASSERT_FALSE(homeWorked);
    EXPECT_EQ(houses + 1, builder.getBuildingCount("House"));
    EXPECT_EQ(stores + 1, builder.getBuildingCount("Store"));
    EXPECT_FLOAT_EQ(dryCapacity + buildingValue("Store", "Tag"),
                    forward->getCargoStore(CargoHold::DRY)->getCapacityLimit());
    // The work is paid step by step, and the last step of each building may
    // take it past complete: how far depends on the engineers' mood and skill
    // that day, which the strategic stream's draws (the scouts' among them)
    // decide.
    const float cost = buildingValue("House", "Money") + buildingValue("Store", "Money");
    EXPECT_LE(cost - 1.0f, spentWhenBuilt - spentBefore);
    EXPECT_GE(cost * 1.05f, spentWhenBuilt - spentBefore);
    game.deactivate();
}

// Home-country bases recruit once a week, so the sample campaign must run
// past the end of its seventh day to show it; until then the home bases'
// people stay as many as the start-up gave them.
TEST(StrategLevelModuleFiveDays, theHomeCountryBasesRecruitAtTheEndOfTheirFirstWeek)
{
    FIVE_DAY_CAMPAIGN(game);
    ASSERT_TRUE(startFiveDayCampaign(game, {7, 11}));
    constexpr std::uint32_t WEEK = 7u * 24u * 60u;
    std::map<std::string, std::int32_t> before;
    std::map<std::string, std::int32_t> after;
    runFiveDayHours(0, int(WEEK / 60u), [&] {
        if (theSLMainAI->getUpdateCount() + 1u != WEEK)
            return;
        for (const auto& [id, base] : theSLBaseManager->getBases())
            if (base->isMetropoly())
                before[base->getName()] = base->getMen().getTotal();
    });
    for (const auto& [id, base] : theSLBaseManager->getBases())
        if (base->isMetropoly())
            after[base->getName()] = base->getMen().getTotal();

    ASSERT_EQ(WEEK, theSLMainAI->getUpdateCount());
    ASSERT_EQ(2u, before.size());
    for (const auto& [name, men] : before)
    {
        SCOPED_TRACE(name);
        EXPECT_LT(men, after[name]) << "nobody recruited";
    }
    game.deactivate();
}

namespace
{
constexpr int ENGINEERS = 3;

// The forward base's engineers watched minute by minute: each day's step
// pays them for the day's work, the last work period of the day included,
// and that period's crew is the one seen working the period before.
struct EngineerTrainingSeen
{
    SLMen lastMen;
    float lastLabour = 0.0f;
    std::int32_t lastCrew = 0;
    int daysPaid = 0;       // days with a whole engineer-day of work
    int daysSomeoneRose = 0;
    std::vector<std::string> wrongDays;
};

std::vector<std::int32_t> engineerLevels(const SLMen& men)
{
    std::vector<std::int32_t> levels;
    for (int level = 0; level < SLMen::LEVELS; ++level)
        levels.push_back(men.getMen(ENGINEERS, level));
    return levels;
}

void noteEngineerTraining(EngineerTrainingSeen& seen, const SLBase& base)
{
    constexpr float WORK_PERIOD_DAYS = 1.0f / 48.0f;
    const float labour = base.getBuilder().getDayLabour();
    if (labour > seen.lastLabour)
        seen.lastCrew = std::int32_t(std::lround((labour - seen.lastLabour) / WORK_PERIOD_DAYS));
    else if (labour < seen.lastLabour)
    {
        SLMen expected = seen.lastMen;
        const float dayWork = seen.lastLabour + float(seen.lastCrew) * WORK_PERIOD_DAYS;
        expected.gainBuildingExperience(std::int32_t(dayWork), 1.0f);
        // The work is paid in whole engineer-days.
        if (std::int32_t(dayWork) > 0)
            ++seen.daysPaid;
        if (engineerLevels(expected) != engineerLevels(base.getMen()))
            seen.wrongDays.push_back("minute " + std::to_string(theSLMainAI->getUpdateCount()));
        if (std::int32_t(dayWork) > 0
            && base.getMen().getCommonExpInKind(ENGINEERS) > seen.lastMen.getCommonExpInKind(ENGINEERS))
            ++seen.daysSomeoneRose;
    }
    seen.lastLabour = labour;
    seen.lastMen = base.getMen();
}
}

// Building is the engineers' training: the forward base's engineers, busy
// with the queued "House" and "Store", rise a level on the days they work.
TEST(StrategLevelModuleFiveDays, theForwardBaseEngineersRiseByTheirDailyBuildingWork)
{
    FIVE_DAY_CAMPAIGN(game);
    ASSERT_TRUE(startFiveDayCampaign(game, {7, 11}));
    SLBase* forward = theSLBaseManager->getBaseByName("Midway");
    ASSERT_NE(nullptr, forward);
    ASSERT_TRUE(forward->getBuilder().addOrder("House", "building", 0.0f));
    ASSERT_TRUE(forward->getBuilder().addOrder("Store", "building", 0.0f));
    const std::int32_t engineers = forward->getMen().getKindCount(ENGINEERS);
    EngineerTrainingSeen seen{forward->getMen(), 0.0f, 0, 0, 0, {}};
    runFiveDayHours(0, FIVE_DAYS_HOURS, [&] { noteEngineerTraining(seen, *forward); });

    EXPECT_TRUE(seen.wrongDays.empty()) << seen.wrongDays.front();
    EXPECT_LE(1, seen.daysPaid);
    EXPECT_EQ(seen.daysPaid, seen.daysSomeoneRose) << "a day's whole engineer-days trained nobody";
    EXPECT_EQ(engineers, forward->getMen().getKindCount(ENGINEERS));
    game.deactivate();
}

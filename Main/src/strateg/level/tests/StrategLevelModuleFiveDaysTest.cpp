#include "StrategFiveDayCampaign.h"

#include "Log.h"
#include "QMCC.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "SLBaseBuilder.h"
#include "SLEconomicResources.h"
#include "SLEconomist.h"
#include "SLHelpers.h"
#include "SLPlayer.h"
#include "SLRandomTaskManager.h"
#include "SLScoutManager.h"
#include "SLZone.h"
#include "SLZoneManager.h"
#include "TreeValues.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

// The sample campaign's five days: saved and loaded, run twice, and what its
// sample orders did.

namespace
{
using namespace fiveday;

std::string fiveDayCampaignText(const ObjectAttributeRef& tree)
{
    return QMCC::saveTreeToText(AttributeRef(tree));
}

std::size_t japanTaskCount()
{
    return theSLMainAI->getPlayerByName("japan")->getArmedForces().getTaskCount();
}

// The government's sample task of the second day, while it runs.
const SLRandomTask* runningSampleTask()
{
    if (theSLRandomTaskManager == nullptr)
        return nullptr;
    for (const std::string& name : theSLRandomTaskManager->getTaskNames())
        if (const SLRandomTask* task = theSLRandomTaskManager->findTask(name); task->TaskFunc == "sl_rt_sample_task")
            return task;
    return nullptr;
}
}

// With the sample forces formed and under their first orders, and Japan
// gathering forces.
TEST(StrategLevelModuleFiveDays, aCampaignSavedOnTheThirdDayAndLoadedRunsOnToTheSameStateEveryHour)
{
    const int thirdDay = 2 * 24;
    FIVE_DAY_CAMPAIGN(game);
    ASSERT_TRUE(startFiveDayCampaign(game, {7, 11}, true));
    StrategLevelModule& campaign = *game.campaign;
    runFiveDayHours(0, thirdDay);
    ASSERT_EQ(1u, japanTaskCount());
    // The save holds the task the government set as the second day began,
    // counted down that day and as the third began.
    const SLRandomTask* task = runningSampleTask();
    ASSERT_NE(nullptr, task);
    EXPECT_EQ(8, task->TaskLen);
    // Saved paused, as the player's save menu does; a loaded game waits
    // paused too and goes on at the old speed.
    const std::int32_t speed = theSLDateTime->getScale();
    theSLDateTime->setTimeScale(0);
    const ObjectAttributeRef saved = campaign.saveAll();
    theSLDateTime->setTimeScale(speed);
    const std::vector<std::uint64_t> unsaved = runFiveDayHours(thirdDay, FIVE_DAYS_HOURS);

    campaign.loadAll(saved);
    EXPECT_EQ(1u, japanTaskCount());
    EXPECT_EQ(fiveDayCampaignText(saved), fiveDayCampaignText(campaign.saveAll()));
    theSLDateTime->setTimeScale(speed);
    const std::vector<std::uint64_t> loaded = runFiveDayHours(thirdDay, FIVE_DAYS_HOURS);
    ASSERT_EQ(std::size_t(FIVE_DAYS_HOURS - thirdDay), loaded.size());
    EXPECT_EQ(-1, firstDifferingHour(unsaved, loaded, thirdDay));
    game.deactivate();
}

// Japan's scout squadron on Yokosuka flies its rings from the start; the
// save falls on the first hour of the second day or later that ends with
// its scouts out.
TEST(StrategLevelModuleFiveDays, aCampaignSavedWithScoutsOutAndLoadedRunsOnToTheSameStateEveryHour)
{
    FIVE_DAY_CAMPAIGN(game);
    ASSERT_TRUE(startFiveDayCampaign(game, {7, 11}));
    StrategLevelModule& campaign = *game.campaign;
    const SLBase* yokosuka = theSLBaseManager->getBaseByName("Yokosuka");
    ASSERT_NE(nullptr, yokosuka);
    runFiveDayHours(0, 24);
    const int hour = runUntilScoutsOut(*yokosuka, 24, 3 * 24);
    ASSERT_LT(hour, 3 * 24) << "no scouts were out at the end of an hour";
    const std::set<std::int32_t> scouts = yokosuka->getScoutManager().getScouts();
    const std::int32_t speed = theSLDateTime->getScale();
    theSLDateTime->setTimeScale(0);
    const ObjectAttributeRef saved = campaign.saveAll();
    theSLDateTime->setTimeScale(speed);
    const std::vector<std::uint64_t> unsaved = runFiveDayHours(hour, hour + 6);

    campaign.loadAll(saved);
    yokosuka = theSLBaseManager->getBaseByName("Yokosuka");
    EXPECT_EQ(scouts, yokosuka->getScoutManager().getScouts());
    EXPECT_EQ(fiveDayCampaignText(saved), fiveDayCampaignText(campaign.saveAll()));
    theSLDateTime->setTimeScale(speed);
    const std::vector<std::uint64_t> loaded = runFiveDayHours(hour, hour + 6);
    EXPECT_EQ(-1, firstDifferingHour(unsaved, loaded, hour));
    EXPECT_EQ(std::string::npos, game.log().find("ERROR")) << game.log();
    game.deactivate();
}

TEST(StrategLevelModuleFiveDays, twoRunsFromTheSameSeedsAgreeEveryHourAndAnotherSeedIsNoted)
{
    std::vector<std::uint64_t> runs[3];
    const FiveDaySeeds seeds[3] = {{7, 11}, {7, 11}, {8, 11}};
    for (int i = 0; i < 3; ++i)
    {
        FIVE_DAY_CAMPAIGN(game);
        ASSERT_TRUE(startFiveDayCampaign(game, seeds[i], true));
        runs[i] = runFiveDayHours(0, FIVE_DAYS_HOURS);
        EXPECT_EQ(1u, japanTaskCount()) << "run " << i;
        EXPECT_EQ(std::string::npos, game.log().find("ERROR")) << "run " << i << ":\n" << game.log();
        // The proposals drew from the synchronised table on the second day.
        EXPECT_NE(std::string::npos, game.log().find("sample campaign: tasks to come: ")) << "run " << i;
        if (i == 2)
        {
            const int differing = firstDifferingHour(runs[0], runs[2], 0);
            logInfo("StrategLevelModuleFiveDays", "another strategic seed: the first hour whose digest differs is "
                                                      + std::to_string(differing));
        }
        game.deactivate();
    }
    ASSERT_EQ(std::size_t(FIVE_DAYS_HOURS), runs[0].size());
    EXPECT_EQ(-1, firstDifferingHour(runs[0], runs[1], 0));
}

namespace
{
// What the five days showed of the two sample orders, noted minute by minute.
struct SampleOrdersSeen
{
    bool divisionAtItsPoint = false;
    bool divisionBackAfterThePoint = false;
    std::size_t patrolPointsReached = 0;
    bool squadronRefuelledAfterTheLoop = false;
};

bool standsAt(const SLFormation& formation, const Ogre::Vector2& point)
{
    return std::abs(formation.getPosX() - point.x) <= 1.5f && std::abs(formation.getPosY() - point.y) <= 1.5f;
}

void noteSampleOrders(SampleOrdersSeen& seen, std::int32_t divisionId, const Ogre::Vector2& divisionPoint,
                      std::int32_t squadronId, const std::vector<Ogre::Vector2>& patrol)
{
    if (const SLFormation* division = SLFormation::find(divisionId))
    {
        if (division->getBaseId() == -1 && standsAt(*division, divisionPoint))
            seen.divisionAtItsPoint = true;
        else if (seen.divisionAtItsPoint && division->getBaseId() != -1)
            seen.divisionBackAfterThePoint = true;
    }
    const SLFormation* squadron = SLFormation::find(squadronId);
    if (squadron == nullptr)
        return;
    if (seen.patrolPointsReached < patrol.size() && squadron->getBaseId() == -1
        && standsAt(*squadron, patrol[seen.patrolPointsReached]))
        ++seen.patrolPointsReached;
    if (seen.patrolPointsReached == patrol.size() && squadron->getBaseId() != -1)
        seen.squadronRefuelledAfterTheLoop = true;
}

std::size_t unitsOf(const SLFormation* formation)
{
    return formation != nullptr ? formation->getAllUnits().size() : 0;
}
}

TEST(StrategLevelModuleFiveDays, theDivisionSailsOutAndHomeToRefuelAndThePatrolRefuelsOnItsLoop)
{
    FIVE_DAY_CAMPAIGN(game);
    SLRandom::setGameSeed(7);
    OgreExt::Math::buildRandTable(11);
    game.activate();
    ASSERT_NE(nullptr, theSLBaseManager);
    const SLBase* home = theSLBaseManager->getBaseByName("PearlHarbor");
    const SLBase* japan = theSLBaseManager->getBaseByName("Yokosuka");
    ASSERT_TRUE(home != nullptr && japan != nullptr);
    ScriptContext& lua = *ScriptManager::getSingleton().getCurrentContext();
    ASSERT_EQ(0, lua.doString("sl_give_sample_bases_forces ()"));
    const SLFormation* division = firstFormationOnBase(*home);
    ASSERT_NE(nullptr, division);
    const std::int32_t divisionId = division->getId();
    const std::size_t divisionUnits = unitsOf(division);
    ASSERT_TRUE(startSampleLogistics(lua));
    const SLFormation* squadron = giveSamplePatrol();
    ASSERT_NE(nullptr, squadron);
    const std::int32_t squadronId = squadron->getId();
    const std::size_t squadronUnits = unitsOf(squadron);
    ASSERT_LT(0u, squadronUnits);

    SampleOrdersSeen seen;
    const Ogre::Vector2 divisionPoint = home->getPosition() + Ogre::Vector2(120.0f, 120.0f);
    const std::vector<Ogre::Vector2> patrol = samplePatrolPoints(*japan);
    runFiveDayHours(0, FIVE_DAYS_HOURS,
                    [&] { noteSampleOrders(seen, divisionId, divisionPoint, squadronId, patrol); });

    EXPECT_TRUE(seen.divisionAtItsPoint);
    EXPECT_TRUE(seen.divisionBackAfterThePoint);
    division = SLFormation::find(divisionId);
    ASSERT_NE(nullptr, division);
    EXPECT_EQ(home->getId(), division->getBaseId());
    ASSERT_EQ(divisionUnits, unitsOf(division));
    for (std::int32_t id : division->getAllUnits())
    {
        const SharedRef<SLUnit> unit = theSLUnitManager->getUnit(id);
        EXPECT_FLOAT_EQ(unit->getMaxFuel(), unit->getFuel()) << "unit " << id << " of the division";
    }
    EXPECT_EQ(patrol.size(), seen.patrolPointsReached);
    EXPECT_TRUE(seen.squadronRefuelledAfterTheLoop);
    EXPECT_EQ(squadronUnits, unitsOf(SLFormation::find(squadronId)));
    const std::string log = game.log();
    EXPECT_EQ(std::string::npos, log.find("SLFuelManager::expendFuel")) << log;
    EXPECT_NE(std::string::npos, log.find("sample division called home"));
    game.deactivate();
}


namespace
{
// How many places hold each unit: the formation trees (counted from their
// roots) and the bases' unformed units.
std::map<std::int32_t, int> unitPlaces()
{
    std::map<std::int32_t, int> places;
    for (std::size_t id = 0; id < theSLFormationManager->getSlotCount(); ++id)
        if (const SLFormation* formation = theSLFormationManager->getFormation(std::int32_t(id)))
            if (formation->getParentFormation() == -1 && !formation->isDestroyed())
                for (std::int32_t unit : formation->getAllUnits())
                    ++places[unit];
    for (const auto& [id, base] : theSLBaseManager->getBases())
        for (std::int32_t unit : base->getUnformedUnits())
            ++places[unit];
    return places;
}

std::vector<std::int32_t> livingUnits()
{
    std::vector<SLUnitManager::UnitRef> units;
    theSLUnitManager->getAllUnits(units);
    std::vector<std::int32_t> ids;
    for (const SLUnitManager::UnitRef& unit : units)
        ids.push_back(unit->getId());
    return ids;
}
}

// Every unit the run started with is at its end in one formation tree or
// unformed on one base, or was destroyed and the log says so.
TEST(StrategLevelModuleFiveDays, noUnitIsLostBetweenTheFormationsAndTheBases)
{
    FIVE_DAY_CAMPAIGN(game);
    ASSERT_TRUE(startFiveDayCampaign(game, {7, 11}));
    const std::vector<std::int32_t> before = livingUnits();
    ASSERT_FALSE(before.empty());
    runFiveDayHours(0, FIVE_DAYS_HOURS);

    const std::map<std::int32_t, int> places = unitPlaces();
    const std::string log = game.log();
    for (std::int32_t id : before)
    {
        if (theSLUnitManager->getUnit(id))
            continue;
        EXPECT_NE(std::string::npos, log.find("Destroy unit " + std::to_string(id))) << "unit " << id;
    }
    for (std::int32_t id : livingUnits())
    {
        const auto found = places.find(id);
        EXPECT_EQ(1, found != places.end() ? found->second : 0) << "unit " << id;
    }
    game.deactivate();
}

namespace
{
const char* const ZONE_YIELDS[] = {"Money", "Iron", "Aluminium", "Oil"};

// What a zone books for its owner in a month, dug by the mines at its base:
// the money half by the mines and half by the people, the goods by the mines
// alone.  Raw materials from outside the home country wait in the base's
// store instead.
double monthlyBooked(const SLZone& zone, const std::string& name)
{
    const double mines = theSLBaseManager->getBase(zone.getBaseId())->getBuilder().getBuildingCount("Mine");
    const double monthly = getFloatAttribute(zone.getConfig(), name, 0.0f);
    const double people = double(zone.getPopulation()) / double(zone.getInitialPopulation());
    if (name == "Money")
        return (mines + people) * monthly * 0.5;
    return zone.isMetropoly() || name == "Oil" ? mines * monthly : 0.0;
}

double playerMonthlyBooked(std::uint8_t playerId, const std::string& name)
{
    double booked = 0.0;
    for (std::int32_t zoneId : theSLMainAI->getPlayer(playerId)->getZones())
        if (const std::shared_ptr<SLZone> zone = theSLZoneManager->getZone(zoneId); zone && zone->getBaseId() != -1)
            booked += monthlyBooked(*zone, name);
    return booked;
}

// The owner's income of the month so far, grown minute by minute; a new
// month starts its rows from nothing.
struct IncomeSeen
{
    std::map<std::string, float> last;
    std::map<std::string, double> grown;
    int deliveries = 0;
};

void noteIncome(IncomeSeen& seen, SLEconomist& economist)
{
    bool grew = false;
    for (const char* name : ZONE_YIELDS)
    {
        const float now = economist.getMonthStatistics(1, 0)->getResource(name);
        const float before = seen.last[name];
        if (now != before)
        {
            seen.grown[name] += now > before ? now - before : now;
            grew = true;
        }
        seen.last[name] = now;
    }
    seen.deliveries += grew ? 1 : 0;
}
}

// The zones pour their yields to their owners every ten minutes: the money
// and the home country's raw materials into the books, the oil into the
// base's tank; the home bases' mines set how much.
TEST(StrategLevelModuleFiveDays, theHomeZonesDeliverTheYieldsOfTheirMinesToTheirOwners)
{
    // The computer player's bonus is income too, but no zone's.
    const WithoutRandomBonus zonesOnly;
    FIVE_DAY_CAMPAIGN(game);
    ASSERT_TRUE(startFiveDayCampaign(game, {7, 11}));
    std::map<std::uint8_t, IncomeSeen> seen;
    for (const char* name : {"PearlHarbor", "Yokosuka"})
    {
        const SLBase* base = theSLBaseManager->getBaseByName(name);
        ASSERT_NE(nullptr, base);
        const SLEconomicResources& books =
            *theSLMainAI->getPlayer(base->getPlayerId())->getEconomist().getMonthStatistics(1, 0);
        for (const char* yield : ZONE_YIELDS)
            seen[std::uint8_t(base->getPlayerId())].last[yield] = books.getResource(yield);
    }
    runFiveDayHours(0, FIVE_DAYS_HOURS, [&] {
        for (auto& [playerId, income] : seen)
            noteIncome(income, theSLMainAI->getPlayer(playerId)->getEconomist());
    });

    for (const char* name : {"PearlHarbor", "Yokosuka"})
    {
        SCOPED_TRACE(name);
        const SLBase* base = theSLBaseManager->getBaseByName(name);
        const std::shared_ptr<SLZone> zone = theSLZoneManager->getZone(base->getZoneId());
        ASSERT_TRUE(zone != nullptr && zone->getBaseId() == base->getId());
        EXPECT_FLOAT_EQ(1.0f, zone->getExtractionRate());
        const std::uint8_t owner = std::uint8_t(base->getPlayerId());
        const IncomeSeen& income = seen[owner];
        EXPECT_EQ(FIVE_DAYS_HOURS * 6, income.deliveries);
        // Every zone of the owner with a base books in the same minute.
        for (const char* yield : ZONE_YIELDS)
        {
            const double expected = playerMonthlyBooked(owner, yield) / SLZone::MINUTES_PER_MONTH * 10.0
                                    * income.deliveries;
            EXPECT_LT(0.0, expected) << yield;
            EXPECT_NEAR(expected, income.grown.at(yield), expected * 1e-3) << yield;
        }
    }
    game.deactivate();
}

#include "StrategStagedGame.h"

#include "GoToPointAction.h"
#include "Log.h"
#include "PatrolAction.h"
#include "QMCC.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLDateTime.h"
#include "SLMainAI.h"
#include "SLMinuteLoop.h"
#include "SLRandom.h"
#include "SLStateDigest.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "ScriptContext.h"
#include "ScriptManager.h"

#include "OgreExt/Math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

// The sample campaign left to itself for five strategic days, its forces on
// their bases and given their first orders by the sample script.

#define FIVE_DAY_CAMPAIGN(name)          \
    SKIP_WITHOUT_DISPLAY();              \
    StrategStagedGame name;              \
    ASSERT_TRUE(name.ready())

namespace
{
constexpr int FIVE_DAYS_HOURS = 5 * 24;

struct FiveDaySeeds
{
    std::uint64_t game;
    std::uint32_t table;
};

// A calendar that grants one game minute each step.
struct FiveDayMinuteClock : SLGameClock
{
    std::int32_t getScale() const override { return 1; }
    double getGameDuration() const override { return 1.0; }
};

// The first formation of the base's owner lying on a base, as the sample
// script picks it.
SLFormation* firstFormationOnBase(const SLBase& base)
{
    for (std::size_t id = 0; theSLFormationManager != nullptr && id < theSLFormationManager->getSlotCount(); ++id)
    {
        SLFormation* formation = theSLFormationManager->getFormation(std::int32_t(id));
        if (formation != nullptr && formation->getBaseId() != -1 && formation->getPlayerId() == base.getPlayerId())
            return formation;
    }
    return nullptr;
}

// The patrol points around a base, in the order the squadron flies them.
std::vector<Ogre::Vector2> samplePatrolPoints(const SLBase& base)
{
    const Ogre::Vector2 at = base.getPosition();
    return {at + Ogre::Vector2(100.0f, 0.0f), at + Ogre::Vector2(100.0f, 100.0f), at + Ogre::Vector2(0.0f, 100.0f)};
}

// The patrol the player draws on the map for Japan's first squadron: a
// march to each point and the patrol behind them.
SLFormation* giveSamplePatrol()
{
    const SLBase* base = theSLBaseManager->getBaseByName("Yokosuka");
    SLFormation* squadron = base != nullptr ? firstFormationOnBase(*base) : nullptr;
    if (squadron == nullptr)
        return nullptr;
    for (const Ogre::Vector2& point : samplePatrolPoints(*base))
        squadron->addAction(std::make_unique<GoToPointAction>(squadron, point, 1), false);
    squadron->addAction(std::make_unique<PatrolAction>(squadron), false);
    return squadron;
}

// Starts the campaign from the seeds and has the sample script give the
// bases their forces and the forces their first orders.
::testing::AssertionResult startFiveDayCampaign(StrategStagedGame& game, const FiveDaySeeds& seeds)
{
    SLRandom::setGameSeed(seeds.game);
    OgreExt::Math::buildRandTable(seeds.table);
    game.activate();
    if (theSLMainAI == nullptr || theSLBaseManager == nullptr)
        return ::testing::AssertionFailure() << "no campaign runs";
    ScriptContext& lua = *ScriptManager::getSingleton().getCurrentContext();
    if (lua.doString("sl_give_sample_bases_forces ()") != 0)
        return ::testing::AssertionFailure() << "the sample bases got no forces";
    if (lua.doString("sl_start_sample_logistics ()") != 0)
        return ::testing::AssertionFailure() << "the sample orders failed";
    if (giveSamplePatrol() == nullptr)
        return ::testing::AssertionFailure() << "no squadron to patrol";
    return ::testing::AssertionSuccess();
}

// Runs the loop to the end of each hour from `from` up to `to`, taking the
// state's digest at the end of each one.
std::vector<std::uint64_t> runFiveDayHours(int from, int to, const std::function<void()>& eachMinute = {})
{
    std::vector<std::uint64_t> digests;
    FiveDayMinuteClock clock;
    for (int hour = from; hour < to && theSLMainAI != nullptr; ++hour)
    {
        const std::uint32_t end = std::uint32_t(hour + 1) * 60u;
        while (theSLMainAI != nullptr && theSLMainAI->getUpdateCount() < end)
        {
            theSLMainAI->update(clock);
            if (eachMinute)
                eachMinute();
        }
        digests.push_back(SLStateDigest::compute(SLStateSources::current()));
    }
    return digests;
}

// The first hour (counted from `firstHour`) whose digests differ; -1 when
// the runs agree throughout.
int firstDifferingHour(const std::vector<std::uint64_t>& one, const std::vector<std::uint64_t>& other, int firstHour)
{
    for (std::size_t i = 0; i < one.size() && i < other.size(); ++i)
        if (one[i] != other[i])
            return firstHour + int(i);
    return one.size() == other.size() ? -1 : firstHour + int(std::min(one.size(), other.size()));
}

std::string fiveDayCampaignText(const ObjectAttributeRef& tree)
{
    return QMCC::saveTreeToText(AttributeRef(tree));
}
}

// With the sample forces formed and under their first orders.
TEST(StrategLevelModuleFiveDays, aCampaignSavedOnTheThirdDayAndLoadedRunsOnToTheSameStateEveryHour)
{
    const int thirdDay = 2 * 24;
    FIVE_DAY_CAMPAIGN(game);
    ASSERT_TRUE(startFiveDayCampaign(game, {7, 11}));
    StrategLevelModule& campaign = *game.campaign;
    runFiveDayHours(0, thirdDay);
    // Saved paused, as the player's save menu does; a loaded game waits
    // paused too and goes on at the old speed.
    const std::int32_t speed = theSLDateTime->getScale();
    theSLDateTime->setTimeScale(0);
    const ObjectAttributeRef saved = campaign.saveAll();
    theSLDateTime->setTimeScale(speed);
    const std::vector<std::uint64_t> unsaved = runFiveDayHours(thirdDay, FIVE_DAYS_HOURS);

    campaign.loadAll(saved);
    EXPECT_EQ(fiveDayCampaignText(saved), fiveDayCampaignText(campaign.saveAll()));
    theSLDateTime->setTimeScale(speed);
    const std::vector<std::uint64_t> loaded = runFiveDayHours(thirdDay, FIVE_DAYS_HOURS);
    ASSERT_EQ(std::size_t(FIVE_DAYS_HOURS - thirdDay), loaded.size());
    EXPECT_EQ(-1, firstDifferingHour(unsaved, loaded, thirdDay));
    game.deactivate();
}

TEST(StrategLevelModuleFiveDays, twoRunsFromTheSameSeedsAgreeEveryHourAndAnotherSeedIsNoted)
{
    std::vector<std::uint64_t> runs[3];
    const FiveDaySeeds seeds[3] = {{7, 11}, {7, 11}, {8, 11}};
    for (int i = 0; i < 3; ++i)
    {
        FIVE_DAY_CAMPAIGN(game);
        ASSERT_TRUE(startFiveDayCampaign(game, seeds[i]));
        runs[i] = runFiveDayHours(0, FIVE_DAYS_HOURS);
        EXPECT_EQ(std::string::npos, game.log().find("ERROR")) << "run " << i << ":\n" << game.log();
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
    ASSERT_EQ(0, lua.doString("sl_start_sample_logistics ()"));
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

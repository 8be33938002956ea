#include "StrategStagedGame.h"

#include "Log.h"
#include "QMCC.h"
#include "SLBaseManager.h"
#include "SLDateTime.h"
#include "SLMainAI.h"
#include "SLMinuteLoop.h"
#include "SLRandom.h"
#include "SLStateDigest.h"
#include "ScriptContext.h"
#include "ScriptManager.h"

#include "OgreExt/Math.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    return ::testing::AssertionSuccess();
}

// Runs the loop to the end of each hour from `from` up to `to`, taking the
// state's digest at the end of each one.
std::vector<std::uint64_t> runFiveDayHours(int from, int to)
{
    std::vector<std::uint64_t> digests;
    FiveDayMinuteClock clock;
    for (int hour = from; hour < to && theSLMainAI != nullptr; ++hour)
    {
        const std::uint32_t end = std::uint32_t(hour + 1) * 60u;
        while (theSLMainAI != nullptr && theSLMainAI->getUpdateCount() < end)
            theSLMainAI->update(clock);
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

// The bases, zones and players alone: the sample forces stay off, since
// their ships do not survive a load yet.
TEST(StrategLevelModuleFiveDays, aCampaignSavedOnTheThirdDayAndLoadedRunsOnToTheSameStateEveryHour)
{
    const int thirdDay = 2 * 24;
    FIVE_DAY_CAMPAIGN(game);
    SLRandom::setGameSeed(7);
    OgreExt::Math::buildRandTable(11);
    game.activate();
    ASSERT_NE(nullptr, theSLMainAI);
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

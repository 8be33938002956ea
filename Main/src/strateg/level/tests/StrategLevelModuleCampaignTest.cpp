#include "StrategCampaignRun.h"

#include "QMCC.h"
#include "SLRandom.h"

#include "OgreExt/Math.h"

#include <gtest/gtest.h>

#include <string>

// Two campaigns started one after the other in one process from the same
// game seed must play alike: the synchronised table starts afresh with each
// new campaign instead of going on from where the earlier game left it.
TEST(StrategLevelModuleCampaign, twoRunsFromOneSeedSaveEqualTreesAfterThreeDays)
{
    std::string trees[2];
    for (int run = 0; run < 2; ++run)
    {
        SKIP_WITHOUT_DISPLAY();
        // What an earlier battle or campaign of the session left drawn.
        for (int draw = 0; draw <= run * 37; ++draw)
            OgreExt::Math::UnitRandom();
        SLRandom::setGameSeed(20261215);
        StrategStagedGame game;
        ASSERT_TRUE(game.ready());
        game.activate();
        StrategCampaignRun campaign(game);
        ASSERT_TRUE(StrategCampaignRun::setSpeed(4));
        ASSERT_TRUE(campaign.runMinutes(3 * StrategCampaignRun::MINUTES_PER_DAY));
        trees[run] = QMCC::saveTreeToText(AttributeRef(game.campaign->saveAll()));
        game.deactivate();
    }
    EXPECT_TRUE(trees[0] == trees[1]);
}

/*
 * Creates and destroys the strategic game through one campaign module and checks what the globals
 * hold in between and afterwards. The random source and the managers checked here exist after
 * createGame and are null again after destroyGame, so each test reads them only between the two
 * calls.
 */
#include "HeadlessCampaign.h"
#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLMen.h"
#include "SLPersonManager.h"
#include "SLRandom.h"
#include "SLUnitManager.h"

#include <gtest/gtest.h>

#include <vector>

TEST(StrategLevelModuleGame, GameSeedReplaysTheStrategicDraws)
{
    HeadlessCampaign campaign;
    campaign.provideTables();
    StrategLevelModule& module = campaign.make();
    struct Run
    {
        float mood;
        std::vector<std::int32_t> draws;
    };
    std::vector<Run> runs;
    for (int run = 0; run < 2; ++run)
    {
        // Seeded before createGame in both rounds, since the random source checked below is gone
        // after each destroyGame and comes anew with the next game.
        SLRandom::setGameSeed(7);
        ASSERT_TRUE(module.createGame());
        ASSERT_NE(theSLRandom, nullptr);
        ASSERT_NE(theSLUnitManager, nullptr);
        const SLMen pool;
        // A braced list is evaluated left to right, so the three draws are stored in the order
        // they were made.
        runs.push_back({pool.getMood(), {theSLRandom->next(), theSLRandom->next(), theSLRandom->next()}});
        module.destroyGame();
        EXPECT_EQ(theSLRandom, nullptr);
        EXPECT_EQ(theSLUnitManager, nullptr);
    }
    EXPECT_EQ(runs[0].mood, runs[1].mood);
    EXPECT_EQ(runs[0].draws, runs[1].draws);
}

TEST(StrategLevelModuleGame, theFormationsLiveWithTheGame)
{
    HeadlessCampaign campaign;
    campaign.provideTables();
    StrategLevelModule& module = campaign.make();
    ASSERT_TRUE(module.createGame());
    ASSERT_NE(theSLFormationManager, nullptr);
    EXPECT_EQ(SLFormationLookup::get(), theSLFormationManager);
    // The reference must see the formation die with the game: its target reads null after
    // destroyGame instead of dangling.
    TrackingRef kept;
    kept.setTarget(theSLFormationManager->createEmptyFormation(ObjectAttributeRef()));
    module.destroyGame();
    EXPECT_EQ(theSLFormationManager, nullptr);
    EXPECT_EQ(SLFormationLookup::get(), nullptr);
    EXPECT_EQ(kept.getTarget(), nullptr);
}

TEST(StrategLevelModuleGame, TheCampaignMakesAndDropsThePersonManager)
{
    HeadlessCampaign campaign;
    campaign.provideTables();
    StrategLevelModule& module = campaign.make();
    ASSERT_TRUE(module.createGame());
    ASSERT_NE(theSLPersonManager, nullptr);
    const ObjectAttributeRef params = module.getGameParams();
    // Without parameters or a "Persons" node the reference stays empty, and the manager is
    // expected to hold 0 persons.
    const ObjectAttributeRef persons = params ? getChildObject(params, "Persons", false) : ObjectAttributeRef();
    EXPECT_EQ(theSLPersonManager->size(), persons ? persons->childCount() : 0u);
    module.destroyGame();
    EXPECT_EQ(theSLPersonManager, nullptr);
}

#include "EngineCensus.h"
#include "StrategCampaignRun.h"

#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLRandom.h"
#include "SLStrategMap.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Another module under the campaign's name: the module manager, running
// another module, releases the campaign at once.
void destroyCampaign(StrategStagedGame& game)
{
    GameModuleManager& modules = *game.application->getModuleManager();
    modules.activate("MainMenu");
    modules.addModule(SharedRef<GameModule>(new StandInModule(game.application->getRootRef(), "StrategLevel")));
    game.campaign = nullptr;
}
}

// The sample campaign played for two days with a formation selected, saved
// and loaded back in between: once the module is destroyed, nothing it made
// in the engine is left (scene nodes, entities and other movables, material
// clones, overlay elements); the chart's segment materials are kept for the
// next board, as the map builder finds and reuses them.  The census is taken before the module is made,
// so what its construction makes counts as well.
TEST(StrategLevelModuleLeftovers, destroyingTheModuleAfterACampaignLeavesNothingItMadeInTheEngine)
{
    SKIP_WITHOUT_DISPLAY();
    SLRandom::setGameSeed(20261215);
    StrategStagedGame game;
    ASSERT_TRUE(game.ready());
    Ogre::SceneManager& scene = *game.campaign->getSceneManager();
    destroyCampaign(game);
    const EngineCensus before(scene);
    game.campaign = new StrategLevelModule(game.application->getRootRef());
    game.application->getModuleManager()->addModule(SharedRef<GameModule>(game.campaign));

    game.activate();
    StrategCampaignRun campaign(game);
    ASSERT_TRUE(StrategCampaignRun::setSpeed(4));
    ASSERT_TRUE(campaign.runMinutes(StrategCampaignRun::MINUTES_PER_DAY));
    ASSERT_NE(nullptr, theSLFormationManager);
    SLFormation* formation = theSLFormationManager->getFormation(0);
    ASSERT_NE(nullptr, formation);
    theSLStrategMap->selectFormation(formation);
    ASSERT_TRUE(campaign.runMinutes(StrategCampaignRun::MINUTES_PER_DAY / 2));

    // Saved and loaded back as the load screen does it.
    ASSERT_TRUE(StrategCampaignRun::setSpeed(0));
    game.campaign->setLoadTree(AttributeRef(game.campaign->saveAll()));
    game.deactivate();
    game.activate();
    EXPECT_FALSE(game.campaign->getLoadTree());
    ASSERT_TRUE(StrategCampaignRun::setSpeed(4));
    ASSERT_TRUE(campaign.runMinutes(StrategCampaignRun::MINUTES_PER_DAY / 2));
    // The census sees what the campaign makes: the board, the markers and
    // their flags.
    const EngineCensus during(scene);
    EXPECT_EQ(1u, during.nodes.count("nStrategMapRoot"));
    EXPECT_EQ(1u, during.movables.count("Entity Fish0"));
    EXPECT_EQ(1u, during.elements.count("FishFlag_0"));
    game.deactivate();
    destroyCampaign(game);

    EngineCensus after(scene);
    // The chart's segment materials stay for the next board to take up, the
    // fonts keep the materials the engine made when they were first drawn,
    // and the GUI keeps the lit copy of its button material (made when the
    // task button lit up) beside the material it copies.
    for (const char* kept : {"mMap", "Fonts/", "GUI/ButtonUp/Lit"})
        after.forgetMaterials(kept);
    EXPECT_EQ("", after.newSince(before));
}

// The sample battle saved while the local player fights the cruiser from
// one of its anti-aircraft guns: a fresh activation built from the save puts
// him back at that gun and carries the battle through the same states as
// the run that was never saved.

#include "TLSaveResume.h"

#include "TLCameraControllerManager.h"
#include "TLShipCameraController.h"
#include "TLUnit.h"
#include "TLUnitCockpit.h"
#include "TLUnitCockpitManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{
constexpr std::uint32_t DECK_SEED = 4242;
constexpr std::int32_t DECK_SAVE_STEP = 400;
constexpr std::int32_t DECK_LAST_STEP = 900;
// The cruiser's gun amidships on one side ("CenterLeft").
constexpr int DECK_GUN = 16;

TLUnit* deckCruiser(const TacticLevelModule& level)
{
    return level.getUnitManager()->getUnit("Cruiser1").get();
}

int deckGunId(const TLUnit* cruiser)
{
    const TLUnitCockpit* cockpit = cruiser != nullptr ? cruiser->getActiveCockpit() : nullptr;
    return cockpit != nullptr ? cockpit->id : -1;
}

struct SavedDeckBattle
{
    ObjectAttributeRef section;
    std::int32_t step = 0;
    int gunAtSave = -1;
    save_resume::StepDigests digests;
};

SavedDeckBattle fightAndSave()
{
    SavedDeckBattle saved;
    sample_fight::SampleBattleRun run(DECK_SEED);
    if (!run.started())
        return saved;
    TacticLevelModule& level = *run.game.level;
    TLUnit* cruiser = deckCruiser(level);
    TLShipCameraController* camera = TLShipCameraController::registered();
    EXPECT_TRUE(cruiser != nullptr && camera != nullptr);
    if (cruiser == nullptr || camera == nullptr)
        return saved;
    // The player takes the cruiser over as the direct control seats him.
    TLUnitCockpitManager& cockpits = *cruiser->getCockpitManager(true);
    if (cockpits.getCockpitCount() == 0)
        cockpits.createCockpits(getChildObject(cruiser->TemplateNode, "Cockpits", false));
    const int me = level.getMyPlayerNum();
    level.setPlayerUnit(me, cruiser);
    camera->setUnitOfPlayer(me, cruiser);
    level.getCameraControllerManager()->activate(TLShipCameraController::NAME);
    EXPECT_GE(camera->setActiveCockpit(me, DECK_GUN, false), 0);
    save_resume::watchSteps(run.game, saved.digests);
    EXPECT_TRUE(save_resume::runUntil(run.game, DECK_SAVE_STEP));
    saved.gunAtSave = deckGunId(cruiser);
    saved.section = level.saveAll();
    saved.step = level.getOnFrameStartedCount();
    EXPECT_TRUE(save_resume::runUntil(run.game, DECK_LAST_STEP));
    // The battle ends with the player still at his gun.
    sample_fight::expectCleanEnd(run.end());
    return saved;
}
}

TEST(TacticLevelShipCameraSaveResume, aBattleSavedAtACruisersGunComesBackAtThatGunAndGoesOnAlike)
{
    SKIP_WITHOUT_DISPLAY();
    const SavedDeckBattle saved = fightAndSave();
    ASSERT_TRUE(saved.section);
    ASSERT_EQ(DECK_GUN, saved.gunAtSave) << "the player left his gun before the save";
    save_resume::StepDigests loaded;
    StagedGame game;
    ASSERT_TRUE(game.ready()) << game.installation.log();
    const sample_fight::Census census;
    save_resume::activateFromSave(game, saved.section);
    ASSERT_EQ(saved.step, game.level->getOnFrameStartedCount());
    EXPECT_EQ(TLShipCameraController::NAME, TLCameraControllerManager::activeControllerName());
    TLUnit* cruiser = deckCruiser(*game.level);
    const TLShipCameraController* camera = TLShipCameraController::registered();
    ASSERT_TRUE(cruiser != nullptr && camera != nullptr);
    EXPECT_EQ(cruiser, camera->getUnitOfPlayer(game.level->getMyPlayerNum()));
    EXPECT_EQ(DECK_GUN, deckGunId(cruiser)) << "back at the gun he fought";
    save_resume::watchSteps(game, loaded);
    EXPECT_TRUE(save_resume::runUntil(game, DECK_LAST_STEP));
    save_resume::expectSameSteps(saved.digests, loaded, saved.step, DECK_LAST_STEP);
    game.level->getCameraControllerManager()->activate("CCGodView");
    sample_fight::expectCleanEnd(sample_fight::deactivate(game, census));
}

// The sample battle with the local player flying one of its fighters and
// firing a radio-guided rocket from it: the rocket is his to steer and the
// view chases it.

#include "TLAirUnit.h"
#include "TLCameraControllerManager.h"
#include "TLMissileCameraController.h"
#include "TLMissileUnit.h"
#include "TLPilotHands.h"
#include "TLSaveResume.h"
#include "TLSceneChecks.h"
#include "TLUnitAmmo.h"

#include "OgreExt/GuiElement.h"
#include "OgreExt/GuiManager.h"

#include <OgreCamera.h>
#include <OgreOverlay.h>
#include <OgreOverlayManager.h>
#include <OgreRenderWindow.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

namespace
{
constexpr std::uint32_t ROCKET_SEED = 77;
// Thrust is ordered at step 5, which leaves 195 steps of powered flight before the rocket is
// dropped at step 200.
constexpr std::int32_t THROTTLE_STEP = 5;
constexpr std::int32_t FIRE_STEP = 200;
// Long enough for the view to close in part of the way.
constexpr std::int32_t LOOK_STEP = FIRE_STEP + 40;
}

TEST(TacticLevelMissileCamera, aSteeredRocketIsChasedByTheMissileCameraAndShowsInItsView)
{
    SKIP_WITHOUT_DISPLAY();
    sample_fight::SampleBattleRun run(ROCKET_SEED);
    ASSERT_TRUE(run.started());
    TacticLevelModule& level = *run.game.level;
    auto* fighter = dynamic_cast<TLAirUnit*>(level.getUnitManager()->getUnit("Fighter1").get());
    TLPlayerPlaneController* pilot = pilot_hands::battlePilot();
    ASSERT_NE(nullptr, fighter);
    ASSERT_NE(nullptr, pilot);
    // The battle's pilot object is put in control of the fighter by hand, so the commands sent
    // later act on this aircraft.
    fighter->setController(pilot);
    TLUnitAmmo& ammo = *fighter->getAmmo();
    // The list is replaced, not extended, so the one rocket is the only thing DROP_BOMB can
    // release. The total is recounted afterwards because the list was changed directly.
    ammo.availableBombs = {{"sample_rocket_R", 1}};
    ammo.CurrentAvailableBomb = "sample_rocket_R";
    ammo.recountTotal();
    pilot->ControlFiredMissiles = true;
    // The callback looks the pilot and the flown unit up again at each step instead of keeping the
    // pointers from above, and does nothing when either is gone.
    level.setFrameDriver(std::make_unique<save_resume::StepWatchDriver>(level, [&level](std::int32_t step) {
        TLPlayerPlaneController* hands = pilot_hands::battlePilot();
        const TLUnit* flown = level.getPlayerUnit(0);
        if (hands == nullptr || flown == nullptr)
            return;
        if (step == THROTTLE_STEP)
            hands->sendCommand(TLPlayerPlaneCommand::SET_THRUST, 0.9f, nullptr);
        if (step == FIRE_STEP)
            hands->sendCommand(TLPlayerPlaneCommand::DROP_BOMB, 0.0f, nullptr);
        // The stick is corrected at steps that are multiples of 10, up to 190. From step 200 on
        // the fighter gets no more elevator commands.
        if (step % 10 == 0 && step < FIRE_STEP)
            hands->sendCommand(TLPlayerPlaneCommand::ELEVATOR, pilot_hands::stickFor(*flown, 550.0f), nullptr);
    }));
    ASSERT_TRUE(save_resume::runUntil(run.game, LOOK_STEP));
    // One more frame is drawn after the last step, so that the panel, the camera and the pixels
    // read below belong to the same moment.
    ASSERT_TRUE(run.game.frame());

    EXPECT_EQ(TLMissileCameraController::NAME, TLCameraControllerManager::activeControllerName());
    TLMissileCameraController* chase = TLMissileCameraController::registered();
    ASSERT_NE(nullptr, chase);
    TLMissileUnit* rocket = chase->getMissile();
    ASSERT_NE(nullptr, rocket) << "the view follows the rocket";
    EXPECT_EQ(rocket, pilot->CurrentMissile);
    const Ogre::Camera& camera = *level.getCamera();
    // The view is still closing in at step 240, so twice the chase distance plus 1 is allowed
    // instead of the distance itself.
    EXPECT_LT(camera.getDerivedPosition().distance(rocket->getPosition()), 2.0f * chase->CamUnitDistance + 1.0f);

    // The information panel tells the rocket's speed.
    const Ogre::Overlay* info = Ogre::OverlayManager::getSingleton().getByName("TL/PCC/MyInfo");
    ASSERT_NE(nullptr, info);
    EXPECT_TRUE(info->isVisible());
    const OgreExt::GuiElement* speed = OgreExt::GuiManager::getSingleton().findGuiElement("TL/PCC/SPEED");
    ASSERT_NE(nullptr, speed);
    // The speed is multiplied by 3.6 and cut, not rounded: a length of 100.5 gives 361.8 and must
    // show as "361 km/h".
    const std::string kmh = std::to_string(static_cast<int>(rocket->Speed.length() * 3.6f));
    const std::string shown = utf16ToUtf8(speed->getCaptionW());
    EXPECT_EQ(kmh + " km/h", shown);
    const OgreExt::GuiElement* health = OgreExt::GuiManager::getSingleton().findGuiElement("TL/PCC/PlaneHealthBar");
    ASSERT_NE(nullptr, health);
    EXPECT_FALSE(health->getOverlayElement()->isVisible()) << "the rocket flies whole";

    const Frame frame(run.game.window());
    const Ogre::ColourValue atRocket = frame.at(camera, rocket->getPosition());
    // Straight above the rocket, near the top of the view, only sky.
    const Ogre::ColourValue sky = frame.atScreen(0.5f, 0.03f);
    // The channel differences are summed, so a rocket that differs slightly from the sky in each
    // of red, green and blue still passes the 0.1 limit.
    EXPECT_GT(std::abs(atRocket.r - sky.r) + std::abs(atRocket.g - sky.g) + std::abs(atRocket.b - sky.b), 0.1f)
        << "rocket " << atRocket << " sky " << sky;
    run.game.window().writeContentsToFile(sample_fight::picturePath(run.game, "missile_camera.png"));
    sample_fight::expectCleanEnd(run.end());
}

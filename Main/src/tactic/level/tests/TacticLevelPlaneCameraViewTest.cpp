// The pilot's camera in the staged sample battle: the number keys, pressed
// as the player presses them, switch between the cockpit and the views from
// outside, and the information panel tells the fighter's speed.

#include "StagedGame.h"
#include "TLKeyPress.h"
#include "TLSampleFightSupport.h"
#include "TLSceneChecks.h"

#include "PlayerInput.h"
#include "TLAirUnit.h"
#include "TLCameraControllerManager.h"
#include "TLPlaneCameraController.h"
#include "TLUnitCockpit.h"
#include "TLUnitCockpitManager.h"
#include "TLUnitManager.h"

#include "OgreExt/GuiElement.h"
#include "OgreExt/GuiManager.h"

#include <OgreCamera.h>
#include <OgreRenderWindow.h>

#include <SDL.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// Stages one battle, hands "Fighter1" to the local player and the plane camera, then presses five
// keys in turn. After each press it checks the camera type, the active cockpit and colours read
// from the rendered window. The fighter, its cockpits and the camera are set up once and shared,
// so a press starts from the view the press before it left. At the end the speed panel's text is
// compared with the fighter's own velocity.
constexpr std::uint32_t VIEW_SEED = 31;
}

TEST(TacticLevelPlaneCameraView, theNumberKeysSwitchBetweenTheCockpitAndTheOutsideViews)
{
    SKIP_WITHOUT_DISPLAY();
    sample_fight::SampleBattleRun run(VIEW_SEED);
    ASSERT_TRUE(run.started());
    TacticLevelModule& level = *run.game.level;
    auto* fighter = dynamic_cast<TLAirUnit*>(level.getUnitManager()->getUnit("Fighter1").get());
    ASSERT_NE(nullptr, fighter);
    TLUnitCockpitManager& cockpits = *fighter->getCockpitManager(true);
    // Cockpits are built only when the manager holds none, so a fighter that already has them does
    // not get a second set.
    if (cockpits.getCockpitCount() == 0)
    {
        ASSERT_TRUE(cockpits.createCockpits(getChildObject(fighter->TemplateNode, "Cockpits", false)));
    }
    TLPlaneCameraController* camera = TLPlaneCameraController::registered();
    ASSERT_NE(nullptr, camera);
    // The camera and the level both learn of the fighter before the controller is activated, so
    // the first frame already runs with a unit to show.
    camera->setUnit(level.getMyPlayerNum(), fighter);
    level.setPlayerUnit(level.getMyPlayerNum(), fighter);
    level.getCameraControllerManager()->activate(TLPlaneCameraController::NAME);
    ASSERT_TRUE(run.game.frame());
    ASSERT_EQ(TLPlaneCameraController::NAME, TLCameraControllerManager::activeControllerName());

    struct View
    {
        SDL_Scancode key;
        int type;
        const char* picture;
    };
    const Ogre::Camera& eye = *level.getCamera();
    // Key 1 takes the next crew place; keypad 5 the pilot's.
    for (const View view : {View{SDL_SCANCODE_1, 0, "plane_camera_next_place.png"},
                            View{SDL_SCANCODE_KP_5, 0, "plane_camera_cockpit.png"},
                            View{SDL_SCANCODE_2, 1, "plane_camera_chase.png"},
                            View{SDL_SCANCODE_3, 3, "plane_camera_level_chase.png"},
                            View{SDL_SCANCODE_4, 2, "plane_camera_orbit.png"}})
    {
        pressAfterKeyGate(run.game, view.key);
        ASSERT_TRUE(run.game.frame());
        EXPECT_EQ(view.type, camera->CurrentCamType) << view.picture;
        const Frame frame(run.game.window());
        run.game.window().writeContentsToFile(sample_fight::picturePath(run.game, view.picture));
        // A point near the top edge in the middle serves as the sky reference for both branches
        // below.
        const Ogre::ColourValue sky = frame.atScreen(0.5f, 0.03f);
        if (view.type == 0)
        {
            ASSERT_NE(nullptr, fighter->getActiveCockpit()) << view.picture;
            // Key 1 must only land in some cockpit; the place's id and the panel are checked for
            // the pilot's key alone.
            if (view.key != SDL_SCANCODE_KP_5)
                continue;
            EXPECT_EQ(8, fighter->getActiveCockpit()->id) << "the pilot's place";
            // Low in the middle of the view the panel stands before the eye.
            const Ogre::ColourValue panel = frame.atScreen(0.5f, 0.9f);
            EXPECT_GT(colour_difference::summed(panel, sky), 0.1f) << "panel " << panel;
        }
        else
        {
            EXPECT_EQ(nullptr, fighter->getActiveCockpit());
            // The sample is taken where the fighter's world position falls in the camera's
            // picture, so it needs no fixed screen point for each view.
            const Ogre::ColourValue atFighter = frame.at(eye, fighter->getPosition());
            EXPECT_GT(colour_difference::summed(atFighter, sky), 0.1f) << "fighter " << atFighter << " sky " << sky;
        }
    }

    const OgreExt::GuiElement* speed = OgreExt::GuiManager::getSingleton().findGuiElement("TL/PCC/SPEED");
    ASSERT_NE(nullptr, speed);
    // The factor 3.6 turns metres a second into km/h and the cast drops the fraction: a speed of
    // 100.5 gives 361.8 and so "361 km/h".
    const std::string kmh = std::to_string(static_cast<int>(fighter->Speed.length() * 3.6f));
    EXPECT_EQ(kmh + " km/h", utf16ToUtf8(speed->getCaptionW()));
    sample_fight::expectCleanEnd(run.end());
}

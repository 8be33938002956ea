// The ship camera in the staged sample battle: the player at the cruiser's
// anti-aircraft guns, moved between them by the keypad and the arrows as he
// presses them, sees the gun before him and the row of the cruiser's guns
// with his own marked.

#include "StagedGame.h"
#include "TLKeyPress.h"
#include "TLSampleFightSupport.h"
#include "TLSceneChecks.h"

#include "PlayerInput.h"
#include "TLCameraControllerManager.h"
#include "TLShipCameraController.h"
#include "TLUnit.h"
#include "TLUnitCockpit.h"
#include "TLUnitCockpitManager.h"
#include "TLUnitManager.h"

#include <OgreCamera.h>
#include <OgreCommon.h>
#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>
#include <OgreRenderWindow.h>
#include <OgreSceneNode.h>

#include <SDL.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// From 37 and 38 the battle has hit one of the cruiser's guns, and with it
// its cockpit, before the player has gone round them.
constexpr std::uint32_t SHIP_VIEW_SEED = 39;

bool visible(const std::string& name)
{
    const Ogre::OverlayElement* element = Ogre::OverlayManager::getSingleton().getOverlayElement(name);
    return element != nullptr && element->isVisible();
}
}

TEST(TacticLevelShipCameraView, theKeypadAndTheArrowsMoveThePlayerBetweenTheCruisersGuns)
{
    SKIP_WITHOUT_DISPLAY();
    sample_fight::SampleBattleRun run(SHIP_VIEW_SEED);
    ASSERT_TRUE(run.started());
    TacticLevelModule& level = *run.game.level;
    TLUnit* cruiser = level.getUnitManager()->getUnit("Cruiser1").get();
    ASSERT_NE(nullptr, cruiser);
    TLUnitCockpitManager& cockpits = *cruiser->getCockpitManager(true);
    if (cockpits.getCockpitCount() == 0)
    {
        ASSERT_TRUE(cockpits.createCockpits(getChildObject(cruiser->TemplateNode, "Cockpits", false)))
            << run.game.installation.log();
    }
    ASSERT_EQ(4, cockpits.getCockpitCount());
    TLShipCameraController* camera = TLShipCameraController::registered();
    ASSERT_NE(nullptr, camera);

    camera->setUnitOfPlayer(level.getMyPlayerNum(), cruiser);
    level.setPlayerUnit(level.getMyPlayerNum(), cruiser);
    level.getCameraControllerManager()->activate(TLShipCameraController::NAME);
    ASSERT_TRUE(run.game.frame());
    ASSERT_EQ(TLShipCameraController::NAME, TLCameraControllerManager::activeControllerName());
    ASSERT_EQ(0, cockpits.getCurrentIndex()) << "the first gun";

    struct Move
    {
        SDL_Scancode key;
        int id;
        const char* active;
    };
    // Forward 12 (keypad 4), Back 20 (6), CenterLeft 16 (2), CenterRight 17 (8).
    for (const Move move : {Move{SDL_SCANCODE_RIGHT, 20, "6"}, Move{SDL_SCANCODE_KP_4, 12, "4"},
                            Move{SDL_SCANCODE_LEFT, 17, "8"}, Move{SDL_SCANCODE_KP_2, 16, "2"}})
    {
        pressAfterKeyGate(run.game, move.key);
        ASSERT_NE(nullptr, cruiser->getActiveCockpit()) << move.key;
        EXPECT_EQ(move.id, cruiser->getActiveCockpit()->id) << move.key;
        const Ogre::OverlayElement* frame =
            Ogre::OverlayManager::getSingleton().getOverlayElement("TL/ShipCockpits/ButtonActive");
        const Ogre::OverlayElement* button =
            Ogre::OverlayManager::getSingleton().getOverlayElement(std::string("TL/ShipCockpits/Button") + move.active);
        EXPECT_EQ(button->getLeft(), frame->getLeft()) << move.key;
        EXPECT_EQ(button->getTop(), frame->getTop()) << move.key;
    }
    pressAfterKeyGate(run.game, SDL_SCANCODE_KP_4);
    ASSERT_NE(nullptr, cruiser->getActiveCockpit());
    ASSERT_EQ(12, cruiser->getActiveCockpit()->id);

    EXPECT_TRUE(visible("TL/ShipCockpits/Picture"));
    std::string row;
    for (int digit = 1; digit <= 9; ++digit)
        if (visible("TL/ShipCockpits/Button" + std::to_string(digit)))
            row += std::to_string(digit);
    EXPECT_EQ("2468", row) << "the cruiser's four guns";
    EXPECT_TRUE(visible("TL/ShipCockpits/ButtonActive"));

    ASSERT_TRUE(run.game.frame());
    // The guns' picture leaves the manned ship's panel and its text, at the
    // bottom left too, in sight: its name above all.
    const auto box = [](const char* name) {
        Ogre::OverlayElement* element = Ogre::OverlayManager::getSingleton().getOverlayElement(name);
        return Ogre::FloatRect(element->_getDerivedLeft(), element->_getDerivedTop(),
                               element->_getDerivedLeft() + element->_getWidth(),
                               element->_getDerivedTop() + element->_getHeight());
    };
    const Ogre::FloatRect guns = box("TL/ShipCockpits/Picture");
    for (const char* panel : {"TL/Main/UnitInfo", "TL/Main/MoreUnitInfo"})
    {
        const Ogre::FloatRect under = box(panel);
        EXPECT_TRUE(guns.bottom <= under.top || guns.top >= under.bottom || guns.right <= under.left ||
                    guns.left >= under.right)
            << panel;
    }
    const Frame picture(run.game.window());
    run.game.window().writeContentsToFile(sample_fight::picturePath(run.game, "ship_camera_forward_gun.png"));
    // The gun's model stands in the middle of the view, under the sight.
    const Ogre::ColourValue gun = picture.atScreen(0.54f, 0.53f);
    level.getCameraControllerManager()->activate("CCGodView");
    // The open sea beyond the cruiser, seen from above.
    Ogre::SceneNode* eye = level.getCamera()->getParentSceneNode();
    eye->setPosition(cruiser->getPosition() + Ogre::Vector3(1500.0f, 400.0f, 0.0f));
    eye->lookAt(cruiser->getPosition() + Ogre::Vector3(1500.0f, 0.0f, 1.0f), Ogre::Node::TS_WORLD);
    ASSERT_TRUE(run.game.frame());
    run.game.window().writeContentsToFile(sample_fight::picturePath(run.game, "ship_camera_sea.png"));
    const Ogre::ColourValue sea = Frame(run.game.window()).atScreen(0.3f, 0.6f);
    EXPECT_GT(colour_difference::summed(gun, sea), 0.1f) << "gun " << gun << " sea " << sea;
    sample_fight::expectCleanEnd(run.end());
}

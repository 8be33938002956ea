// The staged battle's camera controllers: the wheel listener over the main
// panel and the free-look camera, the wheel turned, the ship clicked and the
// keys pressed through SDL's event queue, as the game reads them.

#include "CameraWheelListener.h"
#include "StagedOverviewFixture.h"
#include "TLCameraControllerManager.h"
#include "TLGodViewCameraController.h"
#include "TLPlayerInterface.h"
#include "TLSceneChecks.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TreeValues.h"

#include "PlayerInput.h"

#include "OgreExt/GuiElement.h"
#include "OgreExt/GuiSystem.h"

#include <OgreCamera.h>
#include <OgreOverlay.h>
#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>
#include <OgreRenderWindow.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
class TacticLevelCamerasTest : public StagedOverviewFixture
{
protected:
    PlayerInput mouse() const { return PlayerInput(int(game.window().getWidth()), int(game.window().getHeight())); }
    // The overview's panel beside the pointer.
    static bool cursorPanelShown()
    {
        return Ogre::OverlayManager::getSingleton().getByName("TL/Debug/Aim")->isVisible();
    }
    static std::string cursorPanelText()
    {
        return utf16ToUtf8(OgreExt::GuiElement::from(&element("TL/Debug/AimPanelTargetName"))->getCaptionW());
    }
    // The pixel where the point shows.
    Ogre::Vector2 pixelOf(const Ogre::Vector3& point) const
    {
        const Ogre::Vector2 place = player_hands::screenPlace(*game.level->getCamera(), point);
        return Ogre::Vector2(place.x * float(game.window().getWidth()), place.y * float(game.window().getHeight()));
    }
};
}

TEST_F(TacticLevelCamerasTest, theListenerSumsTheWheelOverTheMainPanelOnlyWhileEnabled)
{
    const PlayerInput hands = mouse();
    hands.moveTo(int(game.window().getWidth() / 2), int(game.window().getHeight() / 2));
    ASSERT_TRUE(game.frame());
    const Ogre::OverlayElement* under = OgreExt::GuiSystem::getSingleton().findElementAt(0.5f, 0.5f);
    ASSERT_NE(nullptr, under);
    ASSERT_EQ("TL/Main/MainPanel", under->getName());

    CameraWheelListener listener;
    hands.wheel(2);
    ASSERT_TRUE(game.frame());
    EXPECT_EQ(0.0f, listener.getWheel());

    listener.setEnabled(true);
    ASSERT_TRUE(listener.isEnabled());
    hands.wheel(2);
    ASSERT_TRUE(game.frame());
    hands.wheel(-1);
    ASSERT_TRUE(game.frame());
    // The owner reads the sum once per frame and starts again from 0.
    EXPECT_FLOAT_EQ(CameraWheelListener::NOTCH, listener.takeWheel());
    EXPECT_EQ(0.0f, listener.getWheel());

    listener.setEnabled(false);
    hands.wheel(3);
    ASSERT_TRUE(game.frame());
    EXPECT_EQ(0.0f, listener.getWheel());
}

TEST_F(TacticLevelCamerasTest, aLeftClickOnAShipThroughTheListenedPanelStillSelectsIt)
{
    CameraWheelListener listener;
    listener.setEnabled(true);
    ASSERT_TRUE(listener.isEnabled());
    const TLUnitRef cruiser = units().getUnit("Cruiser1");
    ASSERT_TRUE(cruiser);
    script->run("tl_unselect_all (tl_get_my_player ())");
    ASSERT_TRUE(script->passed()) << script->failures();
    lookDownOn(*game.level->getCamera(), cruiser->getPosition(), 600.0f);
    ASSERT_TRUE(game.frame());
    EXPECT_FALSE(units().getSelection(game.level->getMyPlayerNum()).find("Cruiser1"));

    const Ogre::Vector2 pixel = pixelOf(cruiser->getPosition());
    const player_hands::WindowHands hands(game.window());
    hands.click(int(std::lround(pixel.x)), int(std::lround(pixel.y)));
    ASSERT_TRUE(frames(3));
    EXPECT_TRUE(units().getSelection(game.level->getMyPlayerNum()).find("Cruiser1"));
}

// The battle makes its camera controllers as it activates; under the debug
// controls the free-look camera flies with the arrow keys and is saved as
// the active one.
TEST_F(TacticLevelCamerasTest, theFreeLookCameraFliesWithTheKeysTheLookFlagsFollowTheGraveKeyAndTheSaveNamesTheActiveCamera)
{
    TLCameraControllerManager* cameras = game.level->getCameraControllerManager();
    ASSERT_NE(nullptr, cameras);
    EXPECT_EQ(cameras, theTLCameraControllerManager);
    ASSERT_FALSE(cameras->getController("CCFreeLook").isNull());
    // Refused without the debug controls: the overview stays.
    cameras->activate("CCFreeLook");
    ASSERT_NE(nullptr, cameras->getActiveController());
    EXPECT_EQ("CCGodView", cameras->getActiveController()->getName());

    game.level->setDebugControlUnits(true);
    cameras->activate("CCFreeLook");
    ASSERT_NE(nullptr, cameras->getActiveController());
    Ogre::Camera& camera = *game.level->getCamera();
    const TLUnitRef cruiser = units().getUnit("Cruiser1");
    ASSERT_TRUE(cruiser);
    lookDownOn(camera, cruiser->getPosition(), 1000.0f);
    const Ogre::Vector3 before = camera.getDerivedPosition();
    const player_hands::WindowHands hands(game.window());
    hands.hold({SDL_SCANCODE_UP});
    ASSERT_TRUE(game.frame());
    hands.letGo({SDL_SCANCODE_UP});
    ASSERT_TRUE(game.frame());
    // Forward is down here: one frame of 2 units, however long it took.
    EXPECT_NEAR(before.y - 2.0f, camera.getDerivedPosition().y, 1e-2f);

    // The look flags follow the grave key step by step.
    hands.hold({SDL_SCANCODE_GRAVE});
    ASSERT_TRUE(game.frame());
    EXPECT_TRUE(cameras->isLookKeyHeld());
    EXPECT_TRUE(cameras->isLookingAround());
    hands.letGo({SDL_SCANCODE_GRAVE});
    ASSERT_TRUE(game.frame());
    EXPECT_FALSE(cameras->isLookKeyHeld());
    EXPECT_FALSE(cameras->isLookingAround());

    const ObjectAttributeRef saved = game.level->saveAll();
    const ObjectAttributeRef section = getChildObject(saved, "CCM", false);
    ASSERT_TRUE(section);
    EXPECT_EQ("CCFreeLook", readChildValue<StringAttribute>(section, "ActiveController", "", false, "test"));
    EXPECT_TRUE(getChildObject(getChildObject(section, "Controllers", false), "CCFreeLook", false));
}

// The battle starts in the overview at the configuration's clip distances;
// the arrows fly it, and from a fixed pose it shows the island apart from
// the sea.
TEST_F(TacticLevelCamerasTest, theBattleStartsInTheOverviewWhichTheArrowsFlyOverIslandAndSea)
{
    TLCameraControllerManager* cameras = game.level->getCameraControllerManager();
    ASSERT_NE(nullptr, cameras);
    ASSERT_NE(nullptr, cameras->getActiveController());
    EXPECT_EQ("CCGodView", cameras->getActiveController()->getName());
    Ogre::Camera& camera = *game.level->getCamera();
    EXPECT_FLOAT_EQ(float(getFloatValue(game.level->getConfigValue("TLevel.Defaults.NearClipDist"), -1.0)),
                    camera.getNearClipDistance());
    EXPECT_FLOAT_EQ(float(getFloatValue(game.level->getConfigValue("TLevel.Defaults.FarClipDist"), -1.0)),
                    camera.getFarClipDistance());

    // The refusal at the zone's border has its text.
    EXPECT_TRUE(game.level->hasTacticalText("IDS_CANNOT_LEAVE_BATTLEZONE"));

    // South of the island, looking north over its southern coast.
    look(camera, Ogre::Vector3(0.0f, 1200.0f, 4200.0f), Ogre::Vector3(0.0f, 0.0f, 1800.0f));
    ASSERT_TRUE(game.frame());
    const player_hands::WindowHands hands(game.window());
    const Ogre::Vector3 before = camera.getDerivedPosition();
    hands.hold({SDL_SCANCODE_RIGHT});
    ASSERT_TRUE(game.frame());
    hands.letGo({SDL_SCANCODE_RIGHT});
    ASSERT_TRUE(game.frame());
    const Ogre::Vector3 right = camera.getDerivedPosition();
    EXPECT_GT(right.x, before.x + 1.0f) << before << " " << right;
    EXPECT_NEAR(before.z, right.z, 1.0f);
    hands.hold({SDL_SCANCODE_UP});
    ASSERT_TRUE(game.frame());
    hands.letGo({SDL_SCANCODE_UP});
    ASSERT_TRUE(game.frame());
    EXPECT_LT(camera.getDerivedPosition().z, right.z - 1.0f) << camera.getDerivedPosition();

    look(camera, Ogre::Vector3(0.0f, 1200.0f, 4200.0f), Ogre::Vector3(0.0f, 0.0f, 1800.0f));
    ASSERT_TRUE(game.frame());
    ASSERT_TRUE(game.frame());
    const Frame shown(game.window());
    // QM_OVERVIEW_PICTURE=<file> keeps what the test looked at.
    const char* picture = std::getenv("QM_OVERVIEW_PICTURE");
    game.window().writeContentsToFile(picture != nullptr ? std::string(picture)
                                                         : game.installation.path("overview.png").string());
    const Ogre::Vector3 land(PLATEAU.x, game.level->getTerrainHeight(PLATEAU.x, PLATEAU.z), PLATEAU.z);
    const Ogre::Vector3 sea(0.0f, 0.0f, 3000.0f);
    ASSERT_GT(land.y, 0.0f);
    ASSERT_LT(game.level->getTerrainHeight(sea.x, sea.z), 0.0f);
    const Ogre::ColourValue island = shown.at(camera, land);
    const Ogre::ColourValue water = shown.at(camera, sea);
    ASSERT_GE(island.r, 0.0f) << "the plateau is out of view";
    ASSERT_GE(water.r, 0.0f) << "the sea is out of view";
    EXPECT_FALSE(shows(island, water)) << island << " " << water;
    EXPECT_GT(island.g, island.b) << island;
    EXPECT_GT(water.b, water.r) << water;
}

// The player clicks a ship while the overview flies sideways under the held
// Ctrl and Right arrow, a third of the window in every frame: the click
// picks what the window showed, so the ship is selected though the view has
// moved on by the frame that reads the click.  A notch of the wheel then
// carries the view a short way ahead, not out of the allowed space.
TEST_F(TacticLevelCamerasTest, aClickSelectsTheShipUnderTheCursorWhileTheOverviewFliesAndANotchMovesItAShortWay)
{
    const TLUnitRef cruiser = units().getUnit("Cruiser1");
    ASSERT_TRUE(cruiser);
    const int me = game.level->getMyPlayerNum();
    script->run("tl_unselect_all (tl_get_my_player ())");
    ASSERT_TRUE(script->passed()) << script->failures();
    Ogre::Camera& camera = *game.level->getCamera();
    // Behind the cruiser and above it, looking down at a slant on the sea
    // left of it, so that it shows right of the middle.
    const Ogre::Vector3 aside = cruiser->getPosition() - Ogre::Vector3(250.0f, 0.0f, 0.0f);
    look(camera, aside + Ogre::Vector3(0.0f, 300.0f, 500.0f), aside);
    ASSERT_TRUE(game.frame());
    ASSERT_FALSE(units().getSelection(me).find("Cruiser1"));
    const Ogre::Vector3 start = camera.getDerivedPosition();

    const player_hands::WindowHands hands(game.window());
    hands.hold({SDL_SCANCODE_LCTRL, SDL_SCANCODE_RIGHT});
    ASSERT_TRUE(game.frame());
    const Ogre::Vector3 shown = camera.getDerivedPosition();
    ASSERT_GT(start.distance(shown), 100.0f) << "the overview hardly moved";
    const Ogre::Vector2 pixel = pixelOf(cruiser->getPosition());
    ASSERT_GT(pixel.x, 0.0f);
    ASSERT_LT(pixel.x, float(game.window().getWidth()));
    hands.click(int(std::lround(pixel.x)), int(std::lround(pixel.y)));
    ASSERT_TRUE(game.frame());
    EXPECT_GT(shown.distance(camera.getDerivedPosition()), 100.0f) << "the overview stopped for the click";
    hands.letGo({SDL_SCANCODE_LCTRL, SDL_SCANCODE_RIGHT});
    ASSERT_TRUE(game.frame());
    EXPECT_TRUE(units().getSelection(me).find("Cruiser1"));

    // The cursor over the sea in the middle, where the wheel reaches the
    // main panel.
    mouse().moveTo(int(game.window().getWidth() / 2), int(game.window().getHeight() / 2));
    ASSERT_TRUE(game.frame());
    const Ogre::Vector3 beforeWheel = camera.getDerivedPosition();
    const Ogre::Vector3 ahead = camera.getDerivedDirection();
    mouse().wheel(1);
    ASSERT_TRUE(frames(2));
    const Ogre::Vector3 moved = camera.getDerivedPosition() - beforeWheel;
    EXPECT_GT(moved.dotProduct(ahead), 5.0f) << moved;
    EXPECT_LT(moved.length(), 1000.0f) << moved;
}

// The pointer moved over a ship names it in its side's colour; the battle's
// message log over it, or open sea under the pointer, takes the panel away.
TEST_F(TacticLevelCamerasTest, theShipUnderThePointerIsNamedUntilTheLogCoversItOrThePointerLeavesIt)
{
    const TLUnitRef cruiser = units().getUnit("Cruiser1");
    ASSERT_TRUE(cruiser);
    Ogre::Camera& camera = *game.level->getCamera();
    lookDownOn(camera, cruiser->getPosition(), 600.0f);
    ASSERT_TRUE(game.frame());
    const Ogre::Vector2 place = player_hands::screenPlace(camera, cruiser->getPosition());
    pointAt(place.x, place.y);
    ASSERT_TRUE(frames(2));
    ASSERT_TRUE(cursorPanelShown());
    std::wstring name;
    cruiser->getVisibleName(name, true);
    EXPECT_EQ(0u, cursorPanelText().find(utf16ToUtf8(wideToUtf16(name)) + " ")) << cursorPanelText();
    const Ogre::ColourValue side =
        cruiser->isMine() ? Ogre::ColourValue(0.1f, 0.9f, 0.1f) : Ogre::ColourValue(0.9f, 0.1f, 0.1f);
    const Frame frame(game.window());
    EXPECT_GT(pixelsOf(frame, "TL/Debug/AimPanelTargetName", side), 10) << "the name is drawn in its side's colour";
    keepPicture("QM_PICTURE_DIR", "cursor_panel");

    Ogre::OverlayElement& log = element("TL/Main/MessageLog");
    const bool logShown = log.isVisible();
    log.setPosition(place.x - 0.1f, place.y - 0.1f);
    log.show();
    ASSERT_TRUE(game.frame());
    EXPECT_FALSE(cursorPanelShown()) << "the log lies over the ship";
    if (!logShown)
        log.hide();
    log.setPosition(0.2f, 0.25f);
    ASSERT_TRUE(game.frame());
    EXPECT_TRUE(cursorPanelShown());

    pointAt(0.97f, 0.5f);
    EXPECT_FALSE(cursorPanelShown()) << "nothing under the pointer";
}

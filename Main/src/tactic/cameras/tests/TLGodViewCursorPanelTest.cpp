/*
 * Checks the panel that names the unit under the cursor in the overview camera: its text, colour
 * and place, and when it goes away. The fixture sets one ship straight ahead of the camera and the
 * cursor on its screen point, so a single frame fills the panel. The tests then change the ship,
 * move the cursor or notify the controller, and read the overlay back by name.
 */
#include "SightTestSupport.h"
#include "TLGodViewCameraController.h"

#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
// The overview active over the sights' sea, a ship of the local player
// 1234 from the camera straight ahead of it, and the cursor on it.
class TLGodViewCursorPanelTest : public SightFixture
{
protected:
    TLGodViewCursorPanelTest()
    {
        world.manager->registerController(SharedRef<TLCameraController>(overview));
        world.manager->activate("CCGodView");
        // Read after the activation, so the ship stands ahead of the camera as the overview has
        // left it.
        const Ogre::Vector3 eye = world.camera->getDerivedPosition();
        ahead = eye + world.camera->getDerivedDirection() * 1234.0f;
        ship.setPosition(ahead);
        ship.VisibleName = L"Kestrel";
        ship.MaxHealth = 100.0f;
        ship.Health = 87.6f;
        moveCursor(screenOf(ahead));
    }
    void moveCursor(const Ogre::Vector2& at) { cursor->getCursorGui()->setPosition(at.x, at.y); }
    void frame() { world.manager->processFrameEvent(Ogre::FrameEvent{}); }

    TLGodViewCameraController* overview = new TLGodViewCameraController(&world.reader, world.camera);
    TLUnit& ship = shipAt("kestrel", 0, Ogre::Vector3::ZERO);
    Ogre::Vector3 ahead;
};
}

TEST_F(TLGodViewCursorPanelTest, theUnitUnderTheCursorIsNamedWithItsHealthAndDistance)
{
    struct Case
    {
        float health;
        std::uint32_t flags;
        std::int32_t player;
        const char* text;
        Ogre::ColourValue colour;
    };
    const Ogre::ColourValue green(0.1f, 0.9f, 0.1f, 1.0f);
    const Ogre::ColourValue red(0.9f, 0.1f, 0.1f, 1.0f);
    // Health is cut, not rounded (87.6 gives 87), but 0.5 still shows 1%. The distance 1234 reads
    // as 1.23.
    for (const Case c : {Case{87.6f, 0, 0, "Kestrel 87% 1.23ID_KM_MINI", green},
                         Case{0.5f, 0, 0, "Kestrel 1% 1.23ID_KM_MINI", green},
                         Case{100.0f, 0, 0, "Kestrel 100% 1.23ID_KM_MINI", green},
                         Case{100.0f, TLUnit::UF_RETREATING, 1,
                              "Kestrel 100% 1.23ID_KM_MINI, IDS_RETREATING_IN_PROCESS", red}})
    {
        SCOPED_TRACE(c.text);
        ship.Health = c.health;
        ship.PlayerID = c.player;
        ship.setVisibleForPlayer(0, true);
        // The retreat bit is cleared before the case's flags go in, so no case inherits it and the
        // other flags stay.
        ship.Flags = (ship.Flags & ~static_cast<std::uint32_t>(TLUnit::UF_RETREATING)) | c.flags;
        frame();
        ASSERT_TRUE(overlayShown("TL/Debug/Aim"));
        EXPECT_EQ(c.text, caption("TL/Debug/AimPanelTargetName"));
        EXPECT_EQ(c.colour, element("TL/Debug/AimPanelTargetName")->getColour());
        EXPECT_FALSE(element("TL/Debug/AimPanelTargetHealth")->isVisible());
        EXPECT_EQ("TL/AimMatNo", element("TL/Debug/AimPanel")->getMaterialName());
        // Without a window a pixel is the whole screen: the panel's middle
        // stands on the cursor, 20 below.
        const Ogre::Vector2 at = screenOf(ahead);
        // The 16 is half the panel's side; the top comes to y - 16 + 20, so y + 4.
        EXPECT_NEAR(at.x - 16.0f, element("TL/Debug/AimPanel")->getLeft(), 1e-3f);
        EXPECT_NEAR(at.y - 16.0f + 20.0f, element("TL/Debug/AimPanel")->getTop(), 1e-3f);
    }
}

TEST_F(TLGodViewCursorPanelTest, movingOffEveryUnitHidesThePanelAtTheNextFrame)
{
    frame();
    ASSERT_TRUE(overlayShown("TL/Debug/Aim"));
    moveCursor(Ogre::Vector2(0.9f, 0.1f));
    frame();
    EXPECT_FALSE(overlayShown("TL/Debug/Aim"));
    EXPECT_EQ("", caption("TL/Debug/AimPanelTargetName"));
}

TEST_F(TLGodViewCursorPanelTest, activatingOrLeavingTheOverviewHidesThePanel)
{
    frame();
    ASSERT_TRUE(overlayShown("TL/Debug/Aim"));
    // No frame runs before the check: the notification itself has to hide the panel.
    overview->_notifyActivated(false);
    EXPECT_FALSE(overlayShown("TL/Debug/Aim"));
}

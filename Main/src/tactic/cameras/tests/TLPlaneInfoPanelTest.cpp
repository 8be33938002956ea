/*
 * Tests updatePlaneInfoPanel, which puts an aircraft's health, ammunition and fuel bars and its
 * speed and height into overlay elements. The fixture builds the overlay from a script, takes
 * control of the clock and prepares one plane. The tests then change the plane, the host or the
 * ticks, call the update and read the elements back. A change shows up only after another call of
 * the update.
 */
#include "SightTestSupport.h"
#include "TLPlaneInfoPanel.h"

#include "OgreExt/Clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{
// The bars have no left, top or width here, so the positions the tests read back come from the
// update and not from this script.
const char* const INFO_OVERLAY_SCRIPT = R"(
overlay TL/PCC/MyInfo
{
    container Panel(TL/PCC/MyInfoPanel)
    {
        metrics_mode pixels
        width 180
        height 88
        element Panel(TL/PCC/PlaneHealthBar)
        {
            metrics_mode pixels
            height 8
        }
        element Panel(TL/PCC/PlaneAmmoBar)
        {
            metrics_mode pixels
            height 8
        }
        element Panel(TL/PCC/PlaneFuelBar)
        {
            metrics_mode pixels
            height 8
        }
        element TextArea(TL/PCC/SPEED_Text)
        {
            metrics_mode pixels
        }
        element TextArea(TL/PCC/SPEED)
        {
            metrics_mode pixels
        }
        element TextArea(TL/PCC/ALTITUDE_Text)
        {
            metrics_mode pixels
        }
        element TextArea(TL/PCC/ALTITUDE)
        {
            metrics_mode pixels
        }
    }
}
)";

// An aircraft at 50 over land 20 high, flying 10 m/s, its health, fuel and
// gun full; the tick clock is the test's.
class TLPlaneInfoPanelTest : public SightFixture
{
protected:
    TLPlaneInfoPanelTest()
    {
        GuiHeadless::parse(INFO_OVERLAY_SCRIPT, "info.overlay");
        // The clock calls through `this`, so the destructor has to take the source away again;
        // left in place, it would read the ticks of a destroyed fixture.
        OgreExt::Clock::setSource([this] { return ticks; });
        host.ground = [](float, float) { return 20.0f; };
        plane.MaxHealth = plane.Health = 100.0f;
        plane.Speed = Ogre::Vector3(10, 0, 0);
        plane.TimeFiring = 10.0f;
    }
    ~TLPlaneInfoPanelTest() override { OgreExt::Clock::setSource(nullptr); }

    Ogre::OverlayElement* bar(const char* name) const { return element(std::string("TL/PCC/Plane") + name + "Bar"); }

    std::uint32_t ticks = 1000;
    TLUnit& plane = shipAt("plane", 0, Ogre::Vector3(0, 50, 0));
};
}

TEST_F(TLPlaneInfoPanelTest, barsCoverWhatIsMissingOfA59PixelScale)
{
    updatePlaneInfoPanel(plane);
    EXPECT_FALSE(bar("Health")->isVisible());
    EXPECT_FALSE(bar("Fuel")->isVisible());
    EXPECT_FALSE(bar("Ammo")->isVisible());
    EXPECT_TRUE(element("TL/PCC/MyInfoPanel")->isVisible());

    struct Case
    {
        const char* bar;
        float health, fuel, fired;
        float left, width, top;
    };
    // A bar's right edge stays at 54 + 59 = 113 and its left edge moves. Health 50 of 100 leaves
    // 29.5 pixels missing, so left is 113 - 29.5 = 83.5; a firing time of 4 out of 10 gives 59 *
    // 0.4 = 23.6 and left 89.4. Fuel of -0.5 counts as empty and gives 59, not 88.5.
    for (const Case c : {Case{"Health", 50.0f, 1.0f, 0.0f, 83.5f, 29.5f, 15.0f},
                         Case{"Fuel", 100.0f, -0.5f, 0.0f, 54.0f, 59.0f, 41.0f},
                         Case{"Ammo", 100.0f, 1.0f, 4.0f, 89.4f, 23.6f, 28.0f}})
    {
        SCOPED_TRACE(c.bar);
        // Each row sets the three values anew, so nothing carries over from the row before.
        plane.Health = c.health;
        plane.FuelPercent = c.fuel;
        plane.TimeFiringCurrent = c.fired;
        updatePlaneInfoPanel(plane);
        ASSERT_TRUE(bar(c.bar)->isVisible());
        EXPECT_NEAR(c.left, bar(c.bar)->getLeft(), 1e-3f);
        EXPECT_NEAR(c.width, bar(c.bar)->getWidth(), 1e-3f);
        EXPECT_NEAR(c.top, bar(c.bar)->getTop(), 1e-3f);
    }

    // A missile's kind sets no health points; it is whole, not empty.
    plane.MaxHealth = plane.Health = 0.0f;
    updatePlaneInfoPanel(plane);
    EXPECT_FALSE(bar("Health")->isVisible());
}

TEST_F(TLPlaneInfoPanelTest, aReloadingGunBlinksItsBarAndWhilePausedShowsTheFiringTime)
{
    plane.TimeReloadingCurrent = 2.0f;
    plane.TimeFiringCurrent = 4.0f;
    updatePlaneInfoPanel(plane);
    Ogre::OverlayElement* ammo = bar("Ammo");
    EXPECT_NEAR(54.0f, ammo->getLeft(), 1e-3f);
    EXPECT_NEAR(59.0f, ammo->getWidth(), 1e-3f);
    int toggles = 0;
    bool shown = ammo->isVisible();
    for (int frame = 0; frame < 100; ++frame)
    {
        // With frames of 20 ms the first one past 150 ms comes at 160 ms, so 2000 ms hold 2000 /
        // 160 = 12 whole intervals; the bounds allow one toggle either way.
        ticks += 20;
        updatePlaneInfoPanel(plane);
        if (ammo->isVisible() != shown)
            ++toggles;
        shown = ammo->isVisible();
    }
    // 2000 ms: a toggle a little over every 150 ms, on the frame after it.
    EXPECT_GE(toggles, 11);
    EXPECT_LE(toggles, 13);

    // While paused the bar follows the firing time: 4 out of 10 leaves 0.6 of the scale, so left
    // is 54 + 35.4 = 89.4. A reload time of -1 brings back the full width although the firing time
    // is still 4.
    host.paused = true;
    updatePlaneInfoPanel(plane);
    EXPECT_TRUE(ammo->isVisible());
    EXPECT_NEAR(54.0f + 59.0f * 0.6f, ammo->getLeft(), 1e-3f);
    plane.TimeReloadingCurrent = -1.0f;
    updatePlaneInfoPanel(plane);
    EXPECT_TRUE(ammo->isVisible()) << "a gun out of ammunition shows an empty scale";
    EXPECT_NEAR(59.0f, ammo->getWidth(), 1e-3f);
}

TEST_F(TLPlaneInfoPanelTest, speedInKilometresAnHourAndHeightAboveTheGroundRedTowardsTheSea)
{
    // 10 m/s * 3.6 = 36 km/h, and 50 - 20 = 30 m above the land.
    updatePlaneInfoPanel(plane);
    EXPECT_EQ("IDS_SPEED", caption("TL/PCC/SPEED_Text"));
    EXPECT_EQ("36 IDS_KPH", caption("TL/PCC/SPEED"));
    EXPECT_EQ("IDS_ALTITUDE", caption("TL/PCC/ALTITUDE_Text"));
    EXPECT_EQ("30 IDS_METERS", caption("TL/PCC/ALTITUDE"));
    EXPECT_EQ(Ogre::ColourValue(0.5f, 0.5f, 0.0f, 1.0f), element("TL/PCC/ALTITUDE")->getColour());
    // The fraction is cut, as rounding would give 401, and ground at -50 counts as 0, or the
    // caption would read 450.
    plane.setPosition(Ogre::Vector3(0, 400.7f, 0));
    host.ground = [](float, float) { return -50.0f; };
    updatePlaneInfoPanel(plane);
    EXPECT_EQ("400 IDS_METERS", caption("TL/PCC/ALTITUDE")) << "over the sea the height counts from 0";
    EXPECT_EQ(Ogre::ColourValue(0.0f, 1.0f, 0.0f, 1.0f), element("TL/PCC/ALTITUDE")->getColour());
}

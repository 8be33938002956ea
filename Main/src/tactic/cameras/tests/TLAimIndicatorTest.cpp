/*
 * Checks the gun and bomb aim sights by what an update leaves in their overlays: visibility, panel
 * place and material, captions and colours. A test puts a ship where the gun's aim line or the
 * falling bombs end, chooses a sight mode, calls update and compares the panel with the projected
 * screen point. The aimed unit outlives an update that finds the aim point out of view, so the
 * order of moves, mode changes and updates within a test matters.
 */
#include "SightTestSupport.h"
#include "TLAimIndicator.h"
#include "TLBombFall.h"
#include "TLUnitAmmo.h"

#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
// The player's aircraft far off to the side, its gun's aiming node 500 west
// of a ship in the middle of the camera's view.
class TLAimIndicatorTest : public SightFixture
{
protected:
    TLAimIndicatorTest()
    {
        own.MaxHealth = 100.0f;
        own.Health = 100.0f;
        gun.setUnit(&own);
        gun.AimingNode = aim;
        aim->setPosition(SHIP_AT + Ogre::Vector3(-500, 0, 0));
        // Brings the node's derived transform up to date by hand, as the tests render no frame
        // that would do it.
        aim->_update(true, false);
    }
    // Runs before the members and the base fixture are destroyed, so the scene is still there to
    // take its node back.
    ~TLAimIndicatorTest() override { world.scene->destroySceneNode(aim); }

    TLUnit& target(std::int32_t player, float health = 87.6f)
    {
        // The counter gives each ship a name of its own, target1, target2 and so on, so one test
        // can make several.
        TLUnit& ship = shipAt("target" + std::to_string(++made), player, SHIP_AT);
        ship.MaxHealth = 100.0f;
        ship.Health = health;
        ship.setVisibleForPlayer(0, true);
        return ship;
    }
    Ogre::ColourValue colourOf(const std::string& name) const { return element(name)->getColour(); }
    std::string sightMaterial() const { return element("TL/Debug/AimPanel")->getMaterialName(); }

    const Ogre::Vector3 SHIP_AT{0.0f, 0.0f, -1000.0f};
    TLUnit& own = shipAt("own", 0, Ogre::Vector3(3000, 500, 0));
    Ogre::SceneNode* aim = world.scene->getRootSceneNode()->createChildSceneNode("AimNode");
    TLGunAimIndicator gun{world.camera};
    int made = 0;
};
}

TEST_F(TLAimIndicatorTest, theGunSightNamesWhatLiesUnderItInTheColourOfItsSide)
{
    struct Case
    {
        const char* what;
        std::int32_t player; // -2: nothing under the sight
        int mode;
        const char* material;
        Ogre::ColourValue colour;
    };
    const Ogre::ColourValue green(0.1f, 0.9f, 0.1f, 1.0f);
    const Ogre::ColourValue red(0.9f, 0.1f, 0.1f, 1.0f);
    for (const Case c : {Case{"friend", 0, 0, "TL/AimMatGreen", green}, Case{"foe", 1, 0, "TL/AimMatRed", red},
                         Case{"friend, information only", 0, 1, "TL/AimMatNo", green},
                         Case{"foe, information only", 1, 1, "TL/AimMatNo", red},
                         Case{"nothing", -2, 0, "TL/AimMat", green}})
    {
        SCOPED_TRACE(c.what);
        TLUnit* ship = c.player >= -1 ? &target(c.player) : nullptr;
        gun.SightMode = c.mode;
        gun.update();
        EXPECT_TRUE(overlayShown("TL/Debug/Aim"));
        EXPECT_EQ(ship, gun.getAimedUnit());
        EXPECT_EQ(c.material, sightMaterial());
        const Ogre::Vector2 at = screenOf(SHIP_AT);
        // The panel's corner lies 16 left of and above the projected ship, half of a panel 32 wide
        // and high.
        EXPECT_NEAR(at.x - 16.0f, element("TL/Debug/AimPanel")->getLeft(), 1e-4f) << "centred without a window";
        EXPECT_NEAR(at.y - 16.0f, element("TL/Debug/AimPanel")->getTop(), 1e-4f);
        if (ship == nullptr)
        {
            EXPECT_FALSE(element("TL/Debug/AimPanelTargetName")->isVisible());
            EXPECT_FALSE(element("TL/Debug/AimPanelTargetHealth")->isVisible());
            continue;
        }
        // Measured from the player's aircraft, not from the aiming node, and cut to whole units:
        // from (3000, 500, 0) to (0, 0, -1000) it is 3201.56, shown as 3201.
        const int distance = static_cast<int>(SHIP_AT.distance(own.getPosition()));
        EXPECT_EQ("Destroyer. IDS_DISTANCE" + std::to_string(distance), caption("TL/Debug/AimPanelTargetName"));
        // 87.6 of 100 is cut to 87, not rounded to 88.
        EXPECT_EQ("IDS_HEALTH 87%", caption("TL/Debug/AimPanelTargetHealth"));
        EXPECT_EQ(c.colour, colourOf("TL/Debug/AimPanelTargetName"));
        EXPECT_EQ(c.colour, colourOf("TL/Debug/AimPanelTargetHealth"));
        // Takes the ship away so that the next round meets its own ship alone at this place, and
        // the last round meets none.
        units->remove(ship->getName());
    }
}

TEST_F(TLAimIndicatorTest, anAimPointBehindTheCameraHidesTheSightAndKeepsTheLastAimedUnit)
{
    TLUnit& ship = target(0);
    gun.update();
    ASSERT_EQ(&ship, gun.getAimedUnit());
    // The turn by -90 degrees about Y carries the node's +X to +Z, away from the ship at z -1000.
    aim->setPosition(0, 1000, 600);
    aim->setOrientation(Ogre::Quaternion(Ogre::Degree(-90), Ogre::Vector3::UNIT_Y)); // +X now points south
    aim->_update(true, false);
    gun.update();
    EXPECT_FALSE(overlayShown("TL/Debug/Aim"));
    // Hiding the sight does not clear the aimed unit, so a unit returned here need not lie under a
    // visible sight.
    EXPECT_EQ(&ship, gun.getAimedUnit());
}

TEST_F(TLAimIndicatorTest, modeTwoHidesEverything)
{
    target(1);
    // Shows the sight first, so the checks below prove that the change of mode hides it.
    gun.update();
    gun.SightMode = TLAimIndicator::HIDDEN;
    gun.update();
    EXPECT_FALSE(overlayShown("TL/Debug/Aim"));
    for (const char* name : {"TL/Debug/AimPanel", "TL/Debug/AimPanelTargetName", "TL/Debug/AimPanelTargetHealth"})
        EXPECT_FALSE(element(name)->isVisible()) << name;
}

TEST_F(TLAimIndicatorTest, aDeadOrRemovedUnitDeactivatesTheSight)
{
    for (const bool removed : {false, true})
    {
        TLUnit& mine = shipAt(removed ? "gone" : "dead", 0, Ogre::Vector3(3000, 500, 100), TLUnit::UF_IS_PLANE);
        gun.setUnit(&mine);
        gun.show(false);
        if (removed)
            units->remove(mine.getName());
        else
            mine.setDead(true);
        // Removal clears the sight's unit at once, while a dead unit stays set until the next
        // update drops it.
        EXPECT_EQ(removed ? nullptr : &mine, gun.getUnit());
        gun.update();
        EXPECT_EQ(nullptr, gun.getUnit()) << removed;
        EXPECT_FALSE(overlayShown("TL/Debug/Aim")) << "an inactive sight draws nothing";
    }
}

TEST_F(TLAimIndicatorTest, theBombSightShowsEveryUnitInRedAndStretchesAsTheViewSteepens)
{
    // The bomber hangs still over the ship: its bombs fall straight down.
    TLBombAimIndicator bombs{world.camera};
    TLUnit& bomber = shipAt("bomber", 0, SHIP_AT + Ogre::Vector3(0, 300, 0));
    bombs.setUnit(&bomber);
    bombs.AimingNode = bomber.getSceneNode();
    target(0);
    struct Case
    {
        Ogre::Vector3 camera;
        float height;
    };
    // Three slopes of view: almost straight down, with 0.01 to the side so that the view is not
    // exactly vertical; 1 in 1000, so nearly level; and 45 degrees, 1000 up and 1000 away, which
    // gives 48.
    for (const Case c : {Case{SHIP_AT + Ogre::Vector3(0, 1000, 0.01f), TLBombAimIndicator::DOWN_HEIGHT},
                         Case{Ogre::Vector3(0, 1, 0), TLBombAimIndicator::LEVEL_HEIGHT},
                         Case{Ogre::Vector3(0, 1000, 0), 48.0f}})
    {
        world.placeCamera(c.camera);
        world.node->lookAt(SHIP_AT, Ogre::Node::TS_WORLD);
        world.node->_update(true, false);
        bombs.update();
        ASSERT_TRUE(overlayShown("TL/Debug/BombAim")) << c.camera;
        EXPECT_NEAR(c.height, element("TL/Debug/BombAimPanel")->getHeight(), 0.05f) << c.camera;
        const Ogre::Vector2 at = screenOf(calcBombImpactPoint(&bomber, false));
        // The top edge depends on the height found in the same update; placing the panel by its
        // former height would leave it off centre.
        EXPECT_NEAR(at.y - c.height * 0.5f, element("TL/Debug/BombAimPanel")->getTop(), 0.05f)
            << "centred at its new height " << c.camera;
        EXPECT_EQ("TL/BombAimMat", element("TL/Debug/BombAimPanel")->getMaterialName());
        EXPECT_EQ(Ogre::ColourValue(0.9f, 0.1f, 0.1f, 1.0f), element("TL/Debug/BombAimPanelTargetName")->getColour())
            << "a friend under the bombs is in their way";
        // The bomb sight writes its health text with other spacing than the gun sight's
        // "IDS_HEALTH 87%".
        EXPECT_EQ("IDS_HEALTH87 %", caption("TL/Debug/BombAimPanelTargetHealth"));
    }
    // Unlike the gun sight, which keeps its texts in this mode, the bomb sight disappears
    // altogether.
    bombs.SightMode = TLAimIndicator::INFORMATION_ONLY;
    bombs.update();
    EXPECT_FALSE(overlayShown("TL/Debug/BombAim"));
    EXPECT_FALSE(element("TL/Debug/BombAimPanel")->isVisible());
}

TEST_F(TLAimIndicatorTest, theDistanceTextNamesTheUnitAndTheWholeUnitsToThePoint)
{
    TLUnit& ship = target(1);
    // The point is 123.9 from the ship, and the text cuts that to 123.
    const Ogre::Vector3 point = SHIP_AT + Ogre::Vector3(0, 0, 123.9f);
    EXPECT_EQ(u"Destroyer. IDS_DISTANCE123", ship.getDistanceText(0, point)) << "the template stands in for a name";
    ship.VisibleName = L"Kestrel";
    EXPECT_EQ(u"Kestrel. IDS_DISTANCE0", ship.getDistanceText(5, SHIP_AT));
}

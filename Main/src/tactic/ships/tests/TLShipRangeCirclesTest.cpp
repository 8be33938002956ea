// The weapon ranges a selected ship shows on the minimap: which guns count
// for which circle, when the circles come and go, and that a ship leaves
// nothing of them behind.

#include "ShipDamageTestSupport.h"
#include "TLCannonUnit.h"
#include "TLMinimapRangeCircle.h"

#include <OgreMaterialManager.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// The kinds of gun a ship carries, by what they throw.
enum class Gun
{
    Thrower,       // bombs over the water
    DepthCharges,  // bombs under it
    Torpedoes,
    AntiAir,       // a light gun that fires at aircraft
    HeavyDeckGun,  // fires at aircraft too, but is no light gun
    Radar,         // a sub-unit that is no gun
};

// One entry of a test's armament. A radar ignores the range, since it is mounted as a plain part.
struct Mount
{
    Gun kind;
    float range;
};

// Builds ships from a list of mounts, turning each kind into the gun settings that workOutRanges
// looks at.
class TLShipRangeCirclesTest : public ShipDamageFixture
{
protected:
    TLShipRangeCirclesTest()
    {
        // The material manager is a singleton that may already hold the material from an earlier
        // test, so it is created only when missing.
        if (!Ogre::MaterialManager::getSingleton().getByName(TLMinimapRangeCircle::MATERIAL))
            Ogre::MaterialManager::getSingleton().create(TLMinimapRangeCircle::MATERIAL, Ogre::RGN_DEFAULT);
        throwerInfo.BombThrowSpeed = 30.0f;
        depthInfo.BombThrowSpeed = 20.0f;
        // This flag is what sets depth charges apart from a thrower: both have a throw speed, but
        // depth charges count for neither the long nor the short range.
        depthInfo.CanThrowDeepBomb = true;
    }

    TLShip& armedShip(const std::string& name, const std::vector<Mount>& mounts)
    {
        TLShip& ship = addShip(name, Ogre::Vector3(100.0f, 0.0f, -300.0f));
        // Player 0 is the local player in these tests, whose selection makes the circles appear.
        ship.PlayerID = 0;
        for (std::size_t i = 0; i < mounts.size(); ++i)
            mount(ship, name + "_" + std::to_string(i), mounts[i]);
        return ship;
    }
    void mount(TLShip& ship, const std::string& name, const Mount& what)
    {
        if (what.kind == Gun::Radar)
        {
            mountPart(ship, name, Ogre::Vector3(0, 8, 0));
            return;
        }
        const bool light = what.kind == Gun::AntiAir;
        // The heavy gun may fire at aircraft as well, so only this figure, 40 against 203, keeps
        // it out of the anti-air range.
        TLCannonUnit& gun = mountGun(ship, name, light ? 40.0f : 203.0f);
        gun.mFireRange = what.range;
        gun.mCanFireToAir = what.kind == Gun::AntiAir || what.kind == Gun::HeavyDeckGun;
        gun.mCanThrowTorpedo = what.kind == Gun::Torpedoes;
        if (what.kind == Gun::Thrower)
            gun.setTemplateParams(&throwerInfo);
        if (what.kind == Gun::DepthCharges)
            gun.setTemplateParams(&depthInfo);
    }
    // Frames enough for the countdown to run out and the ranges to be drawn.
    static void frames(TLShip& ship, int count = 3)
    {
        for (int i = 0; i < count; ++i)
            ship.graphUpdate();
    }
    static float radiusOf(const TLShip& ship, TLShip::RangeCircle which)
    {
        const TLMinimapRangeCircle* circle = ship.getRangeCircle(which);
        // A missing circle reads as radius 0, so a check for a real range fails plainly instead of
        // following a null pointer.
        return circle != nullptr ? circle->getRadius() : 0.0f;
    }

    // Kept at stable addresses: the guns keep pointers to their records.
    TLUnitTemplateInfo throwerInfo;
    TLUnitTemplateInfo depthInfo;
};
}

// Long range is the farthest thrower or torpedo, and 100 without one. Short range is the nearest
// thrower but at most 500. Anti-air is the farthest light gun, or 0. Equal circles would hide each
// other, so they are moved apart by 100: a lone thrower of 400 gives short 400 and long 500, and
// an anti-air range equal to the short one shrinks from 500 to 400.
TEST_F(TLShipRangeCirclesTest, theRangesComeFromTheGunsMountedOnTheShipAndEqualOnesAreDrawnApart)
{
    struct Case
    {
        const char* what;
        std::vector<Mount> mounts;
        float longRange, shortRange, antiAir;
    };
    const Case cases[] = {
        {"thrower, depth charges and a light gun",
         {{Gun::Thrower, 4500}, {Gun::DepthCharges, 300}, {Gun::AntiAir, 1250}}, 4500, 500, 1250},
        {"torpedoes reach far", {{Gun::Torpedoes, 6000}, {Gun::Thrower, 2000}}, 6000, 500, 0},
        {"the shortest thrower", {{Gun::Thrower, 3000}, {Gun::Thrower, 400}}, 3000, 400, 0},
        {"long equal to short", {{Gun::Thrower, 400}}, 500, 400, 0},
        {"long equal to anti-air", {{Gun::Thrower, 1250}, {Gun::AntiAir, 1250}}, 1350, 500, 1250},
        {"short equal to anti-air", {{Gun::Thrower, 3000}, {Gun::AntiAir, 500}}, 3000, 500, 400},
        {"a heavy gun is no anti-air gun", {{Gun::Thrower, 3000}, {Gun::HeavyDeckGun, 2500}}, 3000, 500, 0},
        {"no gun among the sub-units", {{Gun::Radar, 0}}, 100, 500, 0},
        {"no sub-units", {}, 100, 500, 0},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TLShip& ship = armedShip("ranged" + std::to_string(index++), c.mounts);
        const TLShip::WeaponRanges ranges = ship.workOutRanges();
        EXPECT_EQ(c.longRange, ranges.longRange);
        EXPECT_EQ(c.shortRange, ranges.shortRange);
        EXPECT_EQ(c.antiAir, ranges.antiAir);
    }
}

// The circles need two things together: the ship selected by the local player, and either of the
// two range switches on. Being selected by another player does not count.
TEST_F(TLShipRangeCirclesTest, theCirclesShowForTheLocalPlayersSelectionWhileARangeDisplayIsOn)
{
    TLShip& ship = armedShip("cruiser", {{Gun::Thrower, 4500}, {Gun::DepthCharges, 300}, {Gun::AntiAir, 1250}});
    // A second armed ship that is never selected, so the scene holds more than the one ship under
    // test.
    armedShip("other", {{Gun::Thrower, 2000}});
    Ogre::SceneNode* node = ship.getRangeNode();
    ASSERT_NE(nullptr, node);
    struct Step
    {
        const char* what;
        std::function<void()> act;
        bool shown;
    };
    // The steps build on one another: each changes only what it names and inherits the selection
    // and switches left by those before it, so their order cannot be changed freely.
    const Step steps[] = {
        {"nothing on", [] {}, false},
        {"selected, no display", [&] { manager->selectUnitByName(0, "cruiser"); }, false},
        {"scripted switch", [&] { manager->ShowRanges = true; }, true},
        {"selected by another player only", [&] {
             manager->unselectUnit(0, "cruiser");
             manager->selectUnitByName(1, "cruiser");
         }, false},
        {"the key held", [&] {
             manager->ShowRanges = false;
             manager->ShowRangesMomentary = true;
             manager->selectUnitByName(0, "cruiser");
         }, true},
        {"both switches off", [&] { manager->ShowRangesMomentary = false; }, false},
        {"on again", [&] { manager->ShowRanges = true; }, true},
        {"unselected", [&] { manager->unselectUnit(0, "cruiser"); }, false},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.act();
        // Showing and hiding happen in graphUpdate, so the new state is visible only after some
        // frames.
        frames(ship);
        EXPECT_EQ(step.shown, ship.areRangeCirclesVisible());
        // The node hangs under the scene root only while shown. Hiding detaches it but does not
        // destroy it, so the same node serves again.
        EXPECT_EQ(step.shown ? world.root() : nullptr, node->getParentSceneNode());
        if (step.shown)
        {
            EXPECT_EQ(ship.getPosition(), node->getPosition());
        }
    }
    // Worked out once, while first shown.
    EXPECT_EQ(4500.0f, radiusOf(ship, TLShip::RC_LONG));
    // 500 is the upper limit for the short range. The depth charges reach 300 but are not counted.
    EXPECT_EQ(500.0f, radiusOf(ship, TLShip::RC_SHORT));
    EXPECT_EQ(1250.0f, radiusOf(ship, TLShip::RC_ANTI_AIR));
    EXPECT_EQ(Ogre::ColourValue(1, 0, 0), ship.getRangeCircle(TLShip::RC_LONG)->getColour());
    EXPECT_EQ(Ogre::ColourValue(0, 1, 0), ship.getRangeCircle(TLShip::RC_SHORT)->getColour());
    EXPECT_EQ(Ogre::ColourValue(0, 1, 1), ship.getRangeCircle(TLShip::RC_ANTI_AIR)->getColour());
    EXPECT_EQ(3u, node->numAttachedObjects());
    // -1 means that no working-out is pending. The countdown has to be set again before the ranges
    // are looked at anew.
    EXPECT_EQ(-1, ship.RangeCirclesCountdown);
}

// Circles follow the guns: when the ranges are worked out again, a range that has become 0 loses
// its circle. Destroying the ship removes its range node from the scene.
TEST_F(TLShipRangeCirclesTest, aRangeThatIsGoneTakesItsCircleWithItAndTheShipLeavesNoNodeBehind)
{
    TLShip& ship = armedShip("destroyer", {{Gun::Thrower, 4500}, {Gun::AntiAir, 1250}, {Gun::AntiAir, 800}});
    manager->selectUnitByName(0, "destroyer");
    manager->ShowRanges = true;
    frames(ship);
    ASSERT_NE(nullptr, ship.getRangeCircle(TLShip::RC_ANTI_AIR));
    // Of the two light guns, 1250 and 800, the farther one sets the circle.
    EXPECT_EQ(1250.0f, radiusOf(ship, TLShip::RC_ANTI_AIR));
    // The light guns stop firing at aircraft: the next working-out after
    // the countdown finds no anti-air range.
    for (TLUnit* sub : ship.SubUnits)
        if (auto* gun = dynamic_cast<TLCannonUnit*>(sub))
            gun->mCanFireToAir = false;
    // Two frames count this down while the old circle stays, and the third works out the ranges.
    // The checks below look on both sides of that moment.
    ship.RangeCirclesCountdown = 2;
    frames(ship, 2);
    EXPECT_NE(nullptr, ship.getRangeCircle(TLShip::RC_ANTI_AIR));
    frames(ship, 1);
    EXPECT_EQ(nullptr, ship.getRangeCircle(TLShip::RC_ANTI_AIR));
    // The long and short circles stay attached; only the anti-air one has gone.
    EXPECT_EQ(2u, ship.getRangeNode()->numAttachedObjects());

    // The name is copied, because the node it belongs to is gone after the reset.
    const std::string nodeName = ship.getRangeNode()->getName();
    const std::size_t nodes = world.scene->nodeCount();
    // Dropping the manager takes its ships with it, and the ships have to clear away their nodes.
    manager.reset();
    EXPECT_FALSE(world.scene->hasSceneNode(nodeName));
    EXPECT_LT(world.scene->nodeCount(), nodes);
}

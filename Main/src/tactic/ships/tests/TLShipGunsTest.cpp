/*
 * Puts a ship's mounts through the orders of a battle: taking and losing an air target, going
 * under water, launching torpedoes and dropping bombs. A test builds a ship from the shared
 * fixture, hangs mounts on it, gives one order to the ship or one update to a gun, and then reads
 * back targets, visibility and reload counters. Those counters show which mount acted, since a
 * mount that fires starts a new reload. Rows of a table share one fixture, so units carry the
 * row's label in their names and template values are written before the order.
 */
#include "ShipDamageTestSupport.h"
#include "TLCannonUnit.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Guns mounted on a ship as the battle builds them, laying all round.
class TLShipGunsTest : public ShipDamageFixture
{
protected:
    TLCannonUnit& mountAllRoundGun(TLShip& ship, const std::string& name)
    {
        TLCannonUnit& gun = mountGun(ship, name, 40.0f);
        gun.mNeedInitParams = false;
        ObjectAttributeRef slot = makeObjectAttribute("Slot");
        // The limits span 358 of 360 degrees, so the bearing of a target does not decide a test.
        writeChildValue<FloatAttribute>(slot, "PortMinValueY", -179.0);
        writeChildValue<FloatAttribute>(slot, "PortMaxValueY", 179.0);
        writeChildValue<BooleanAttribute>(slot, "CanRotate", true);
        gun.loadPortLimits(slot);
        return gun;
    }
    TLUnit& addAircraft(const std::string& name, const Ogre::Vector3& at)
    {
        auto* plane = new TLUnit(name, makeObjectAttribute("GunsPlane"), unitRoot);
        // The returned reference is used after this local ref has gone, so the unit relies on the
        // manager's hold to stay alive.
        const TLUnitRef ref(plane);
        plane->Flags = TLUnit::UF_IS_PLANE | TLUnit::UF_UPDATEABLE;
        // Ships in these tests are given player 0, which puts the aircraft on another side.
        plane->PlayerID = 1;
        plane->IsIntersectionUnit = true;
        plane->setTemplateParams(&gunInfo);
        plane->setPosition(at);
        manager->add(ref);
        return *plane;
    }
};
}

TEST_F(TLShipGunsTest, theShipsDeckGunsTakeAnAircraftAndItsBombThrowersDoNotAndNoneClearsThem)
{
    TLShip& ship = addShip("gunship", Ogre::Vector3(0, 0, 0));
    ship.PlayerID = 0;
    TLCannonUnit& deck = mountAllRoundGun(ship, "deck_gun");
    TLCannonUnit& thrower = mountAllRoundGun(ship, "bomb_thrower");
    // The two guns differ only in these two flags, so a difference in their targets comes from the
    // flags.
    thrower.mCanThrowBomb = true;
    thrower.mCanFireToAir = false;
    // About 632 units from the ship: the root of 200 squared plus 600 squared.
    TLUnit& plane = addAircraft("gun_target", Ogre::Vector3(0, 200, 600));
    ship.setGunTarget(&plane);
    EXPECT_EQ(&plane, deck.Target);
    EXPECT_EQ(nullptr, thrower.Target);
    TLUnit& other = addAircraft("old_target", Ogre::Vector3(300, 200, 0));
    // The thrower refused the first target, so it is given one by hand; otherwise the null check
    // below would pass without anything being cleared.
    thrower.Target = &other;
    ship.setGunTarget(nullptr);
    EXPECT_EQ(nullptr, deck.Target);
    EXPECT_EQ(nullptr, thrower.Target);
}

TEST_F(TLShipGunsTest, aGunOfASubmergedSubmarineDropsItsTargetRestsCeasesAndHides)
{
    struct Case
    {
        const char* label;
        float depth;
        bool submerged;
    };
    // A boat half a unit down still works its gun and one eight units down does not. The exact
    // limit between the two depths is not pinned here.
    const Case cases[] = {{"at periscope depth", -0.5f, false}, {"under water", -8.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLShip& boat = addShip(std::string("boat_") + c.label, Ogre::Vector3(0, c.depth, 0));
        boat.IsSubmarine = true;
        boat.PlayerID = 0;
        TLCannonUnit& gun = mountAllRoundGun(boat, std::string("deck_") + c.label);
        gun.mNeedInitParams = false;
        TLUnit& plane = addAircraft(std::string("plane_") + c.label, Ogre::Vector3(0, 200, 600));
        // Set on the gun directly rather than through the ship, so it is the gun's own update that
        // has to drop it.
        gun.Target = &plane;
        // An angle away from zero gives the turn back to rest something to show.
        gun.mMyYAngle = 0.5f;
        EXPECT_TRUE(gun.update());
        // One comparison serves both rows: at -0.5 the target must be kept, at -8 it must be null.
        EXPECT_EQ(c.submerged, gun.Target == nullptr);
        EXPECT_EQ(c.submerged, !gun.IsVisible);
        if (c.submerged)
        {
            // One update is only the start of the turn, so the test asks for a smaller angle and
            // not for zero.
            EXPECT_LT(gun.mMyYAngle, 0.5f) << "turning back to rest";
        }
    }
}

TEST_F(TLShipGunsTest, aLaunchOrderFiresTheFirstLivingReloadedGunAndNothingElse)
{
    gunInfo.TorpedoThrowSpeed = 20.0f;
    struct Case
    {
        const char* label;
        std::int32_t firstReload;
        bool firstDead;
        std::int32_t secondReload;
        int fired;  // 0 none, 1 the first tube, 2 the second
    };
    // Only a counter of 0 is ready: with 1 step left the first tube is passed over and the second
    // fires. A dead tube is passed over even with its counter at 0.
    const Case cases[] = {{"first ready", 0, false, 0, 1},
                          {"first reloading", 5, false, 0, 2},
                          {"reload of one step left", 1, false, 0, 2},
                          {"first dead", 0, true, 0, 2},
                          {"both reloading", 3, false, 7, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::string tag = c.label;
        TLShip& ship = addShip("launcher " + tag, Ogre::Vector3(0, 0, 0));
        // A searchlight that could launch is no gun and is passed over.
        TLUnit& lamp = mountPart(ship, "lamp " + tag, Ogre::Vector3(0, 5, 0));
        TLCannonUnit* tubes[] = {&mountAllRoundGun(ship, "tube1 " + tag), &mountAllRoundGun(ship, "tube2 " + tag)};
        for (TLCannonUnit* tube : tubes)
        {
            tube->mCanThrowTorpedo = true;
            tube->mCanFireToAir = false;
        }
        tubes[0]->TimeToReloadTorpedo = c.firstReload;
        tubes[1]->TimeToReloadTorpedo = c.secondReload;
        if (c.firstDead)
            tubes[0]->setDead(true);
        // The order reports whether a tube fired, so it is false only in the row where both are
        // reloading.
        EXPECT_EQ(c.fired != 0, ship.tryLaunchAmmo());
        for (int i = 0; i < 2; ++i)
        {
            const std::int32_t before = i == 0 ? c.firstReload : c.secondReload;
            if (c.fired == i + 1)
            {
                // The gun's own pace of 100 steps, drawn anew.
                EXPECT_GE(tubes[i]->TimeToReloadTorpedo, 105) << "tube " << i + 1;
                // The new reload is drawn from a range, so the test accepts 105 to 111 rather than
                // one figure.
                EXPECT_LE(tubes[i]->TimeToReloadTorpedo, 111) << "tube " << i + 1;
            }
            else
                EXPECT_EQ(before, tubes[i]->TimeToReloadTorpedo) << "tube " << i + 1;
        }
        // The lamp was mounted before the tubes, so an order that took the first mount of whatever
        // kind would show up here.
        EXPECT_EQ(0, lamp.TimeToReloadTorpedo);
        EXPECT_EQ(0, ship.TimeToReloadTorpedo) << "the ship launches nothing of its own";
    }
}

TEST_F(TLShipGunsTest, aDropOrderGoesToEveryLivingMountThatCanDrop)
{
    struct Case
    {
        const char* label;
        bool canDrop;
    };
    for (const Case& c : {Case{"racks", true}, Case{"no racks", false}})
    {
        SCOPED_TRACE(c.label);
        // Written on each pass, because the template is shared and would otherwise keep the value
        // of the row before.
        gunInfo.CanThrowDeepBomb = c.canDrop;
        const std::string tag = c.label;
        TLShip& ship = addShip("dropper " + tag, Ogre::Vector3(0, 0, 0));
        TLUnit& port = mountPart(ship, "port rack " + tag, Ogre::Vector3(-3, 2, -20));
        // The dead rack is mounted between the living ones, so an order that stopped at it would
        // leave the starboard rack without a reload.
        TLUnit& wreck = mountPart(ship, "lost rack " + tag, Ogre::Vector3(0, 2, -20));
        TLUnit& stbd = mountPart(ship, "stbd rack " + tag, Ogre::Vector3(3, 2, -20));
        wreck.setDead(true);
        // Unlike a launch, which ends with the first ready tube, a drop must reach both living
        // racks, and the result is true when they dropped.
        EXPECT_EQ(c.canDrop, ship.tryDropBomb());
        // Each rack that dropped waits its own reload.
        EXPECT_EQ(c.canDrop, port.TimeToReloadBomb > 0);
        EXPECT_EQ(c.canDrop, stbd.TimeToReloadBomb > 0);
        EXPECT_EQ(0, wreck.TimeToReloadBomb);
        EXPECT_EQ(0, ship.TimeToReloadBomb);
    }
}

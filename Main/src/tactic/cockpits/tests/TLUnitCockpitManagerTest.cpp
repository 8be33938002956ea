// Switching between a unit's cockpits: the active one, the gun it takes
// over and gives back, and removing cockpits around the active one.

#include "CockpitTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Both flags go together on a gun the player has taken over. Masking with the pair and comparing
// with PLAYER_GUN demands that both are set; comparing with 0 demands that neither is.
constexpr std::uint32_t PLAYER_GUN = TLUnit::UF_INACTIVE | TLUnit::UF_PLAYER_FLOWN;

// A plane with a pilot's seat, a rear gunner whose gun has a barrel, and a
// bomb bay, in that order of their names.
class CockpitSwitching : public CockpitFixture
{
protected:
    CockpitSwitching()
    {
        // The members below are already built when this body runs, so the barrel can be hung on
        // the gun before the cockpits are made.
        barrel.SlotName = "Barrel";
        gun.addSubUnit(&barrel);
        const ObjectAttributeRef cockpits = makeObjectAttribute("Cockpits");
        addEntry(cockpits, "Bay");
        addEntry(cockpits, "GunTopRear", {{"ExactType", "TopRear"}, {"SubstitutedPort", "Gun_Rear"}});
        addEntry(cockpits, "MainSeat");
        // The list becomes Bay at 0, GunTopRear at 1 and MainSeat at 2; tests that use bare
        // numbers rely on this.
        manager.createCockpits(cockpits);
    }
    std::int32_t gunnerIndex() const { return manager.findCockpit(4); }

    // The order of these members matters, since each is initialised from one above it: the gun is
    // mounted on the plane, and the barrel hangs on the gun's scene node.
    TLUnit& plane = registered(makeOwner("plane", "cockpit_plane", TLUnit::UF_IS_PLANE));
    TLCannonUnit& gun = mountGun(plane, "Gun_Rear");
    TLCannonUnit& barrel = makeGun("cockpit_barrel", true, gun.getSceneNode());
    TLUnitCockpitManager& manager = *plane.getCockpitManager(true);
};

TEST_F(CockpitSwitching, AnIndexOutsideTheListLeavesNoneActiveAndMinusTwoIsRefused)
{
    ASSERT_EQ(3, manager.getCockpitCount());
    // With three cockpits the valid indices are 0 to 2, so 3 is the first one past the end. Such
    // an index is accepted, returns true and leaves nothing active.
    for (std::int32_t index : {5, -7, 3, -1})
    {
        // Cockpit 1 is made active again on each pass, so the -1 read afterwards must come from
        // the call under test.
        ASSERT_TRUE(manager.setCurrentCockpit(1));
        EXPECT_TRUE(manager.setCurrentCockpit(index)) << index;
        EXPECT_EQ(-1, manager.getCurrentIndex()) << index;
        EXPECT_EQ(nullptr, manager.getCurrentCockpit()) << index;
    }
    ASSERT_TRUE(manager.setCurrentCockpit(2));
    // A refusal differs from clearing: the call returns false and cockpit 2 stays active.
    EXPECT_FALSE(manager.setCurrentCockpit(TLUnitCockpitManager::NO_COCKPIT));
    EXPECT_EQ(2, manager.getCurrentIndex());
}

TEST_F(CockpitSwitching, ShowingAGunCockpitTakesTheGunAndHidingGivesItBack)
{
    TLUnit& enemy = makeOwner("enemy", "cockpit_plane", TLUnit::UF_IS_PLANE);
    // The gun gets a target of its own first, so that losing it on the takeover can be seen.
    gun.attackUnit(&enemy, false);
    ASSERT_EQ(&enemy, gun.Target);
    ASSERT_TRUE(manager.setCurrentCockpit(gunnerIndex()));
    EXPECT_EQ(PLAYER_GUN, gun.Flags & PLAYER_GUN);
    // The takeover has to reach the gun's subunits as well, or the barrel would go on showing in
    // front of the player.
    EXPECT_EQ(PLAYER_GUN, barrel.Flags & PLAYER_GUN);
    EXPECT_EQ(nullptr, gun.Target);
    EXPECT_FALSE(gun.GlobalVisible);
    EXPECT_FALSE(barrel.GlobalVisible);
    // Only the gun is marked, not the plane that carries it.
    EXPECT_EQ(0u, plane.Flags & PLAYER_GUN);
    // Another cockpit hides the gunner's: the gun aims by itself again.
    ASSERT_TRUE(manager.setCurrentCockpit(manager.findCockpit(8)));
    EXPECT_EQ(0u, gun.Flags & PLAYER_GUN);
    EXPECT_EQ(0u, barrel.Flags & PLAYER_GUN);
    EXPECT_TRUE(gun.GlobalVisible);
    EXPECT_TRUE(barrel.GlobalVisible);
}

TEST_F(CockpitSwitching, ShowingTakesOverTheGunsAngles)
{
    // The turret is switched on by hand, and the gun turned, before the cockpit is shown, because
    // the angles are taken over at the moment of the switch.
    manager.getCockpitAt(gunnerIndex())->hasTurret = true;
    gun.setTurretAngles(0.4f, 0.2f);
    ASSERT_TRUE(manager.setCurrentCockpit(gunnerIndex()));
    const TLUnitCockpit& gunner = *manager.getCurrentCockpit();
    EXPECT_FLOAT_EQ(0.4f, gunner.yawSet.current);
    EXPECT_FLOAT_EQ(0.2f, gunner.pitchSet.current);
}

TEST_F(CockpitSwitching, EverySwitchStopsTheCockpitsFire)
{
    // Held commands stay in `sent` instead of running, so what the switch sent can be read back.
    cockpitHost.holdCommands = true;
    ASSERT_TRUE(manager.setCurrentCockpit(gunnerIndex()));
    ASSERT_FALSE(cockpitHost.sent.empty());
    const TLCockpitCommand& stop = cockpitHost.sent.front();
    EXPECT_EQ(TLCockpitCommand::FIRE_FROM_COCKPIT, stop.kind);
    EXPECT_EQ(gun.getName(), stop.unitName);
    // An owner flag of 0 together with the gun's name addresses the gun itself, and a fire value
    // of 0 is the stop.
    EXPECT_EQ(0u, stop.ownerFlag);
    EXPECT_EQ(0, stop.fire);
}

TEST_F(CockpitSwitching, RemovingAroundTheActiveCockpitKeepsItActive)
{
    struct Case
    {
        std::int32_t active;
        std::int32_t removed;
        std::int32_t activeAfter; // -1: none
    };
    // With C active at 2, removing A or B before it moves it to 1, while removing C behind an
    // active B leaves B at 1. Removing the active one leaves none, and 3 and -1 lie outside the
    // list and remove nothing.
    const Case cases[] = {{2, 0, 1}, {2, 1, 1}, {1, 2, 1}, {1, 1, -1}, {1, 3, 1}, {1, -1, 1}};
    for (const Case& c : cases)
    {
        // Each case starts from a new list with no cockpit active, so no earlier removal carries
        // over.
        manager.setCurrentCockpit(-1);
        manager.destroyCockpits();
        const ObjectAttributeRef cockpits = makeObjectAttribute("Cockpits");
        for (const char* name : {"A", "B", "C"})
            addEntry(cockpits, name);
        ASSERT_TRUE(manager.createCockpits(cockpits));
        ASSERT_TRUE(manager.setCurrentCockpit(c.active));
        // The pointer is kept from before the removal to show that the same cockpit stays active,
        // not merely one at the expected index. It is not used where the active cockpit itself is
        // removed.
        const TLUnitCockpit* active = manager.getCurrentCockpit();
        manager.removeCockpitAt(c.removed);
        if (c.activeAfter < 0)
            EXPECT_EQ(nullptr, manager.getCurrentCockpit()) << c.removed;
        else
        {
            EXPECT_EQ(active, manager.getCurrentCockpit()) << c.active << " " << c.removed;
            EXPECT_EQ(c.activeAfter, manager.getCurrentIndex()) << c.active << " " << c.removed;
        }
    }
}

TEST_F(CockpitSwitching, RemovingTheOnlyOrActiveGunCockpitGivesTheGunBack)
{
    ASSERT_TRUE(manager.setCurrentCockpit(gunnerIndex()));
    manager.removeCockpit(manager.getCurrentCockpit());
    EXPECT_EQ(nullptr, manager.getCurrentCockpit());
    EXPECT_EQ(2, manager.getCockpitCount());
    EXPECT_EQ(0u, gun.Flags & PLAYER_GUN);
    EXPECT_TRUE(gun.GlobalVisible);
    // A cockpit not in the list changes nothing.
    manager.removeCockpit(nullptr);
    EXPECT_EQ(2, manager.getCockpitCount());
}

TEST_F(CockpitSwitching, ADyingUnitGivesItsGunBack)
{
    ASSERT_TRUE(manager.setCurrentCockpit(gunnerIndex()));
    // Nothing here switches the cockpit off, so the release must come from the death itself.
    plane.makeMeDead(false, "test", -1, 0);
    EXPECT_EQ(nullptr, manager.getCurrentCockpit());
    EXPECT_EQ(0u, gun.Flags & TLUnit::UF_PLAYER_FLOWN);
}

TEST_F(CockpitSwitching, TheShipCameraStepsRoundTheList)
{
    // With none active, next starts at 0 and previous at the last index, 2.
    EXPECT_EQ(0, manager.selectNextCockpit());
    EXPECT_EQ(2, manager.selectPreviousCockpit());
    manager.setCurrentCockpit(2);
    // From 2 the next wraps to 0. Previous still answers 1 afterwards, so these calls return an
    // index without making it active.
    EXPECT_EQ(0, manager.selectNextCockpit());
    EXPECT_EQ(1, manager.selectPreviousCockpit());
}

TEST_F(CockpitSwitching, AGunThatDiedIsNoLongerTakenOver)
{
    gun.setDead(true);
    // The link from cockpit to gun is brought up to date by this call, so it is repeated after
    // each change of the gun's state.
    manager.refreshSubstitutedUnits();
    EXPECT_EQ(nullptr, manager.getCockpitAt(gunnerIndex())->substitutedUnit);
    gun.setDead(false);
    manager.refreshSubstitutedUnits();
    EXPECT_EQ(&gun, manager.getCockpitAt(gunnerIndex())->substitutedUnit);
}

TEST_F(CockpitSwitching, OnlyTheLocalPlayersUnitCountsAsHisInANetworkGame)
{
    // Outside a network game the unit counts as the player's though no local unit is set.
    EXPECT_TRUE(manager.isLocalPlayersUnit());
    cockpitHost.netClient = true;
    EXPECT_FALSE(manager.isLocalPlayersUnit());
    cockpitHost.localUnit = &plane;
    EXPECT_TRUE(manager.isLocalPlayersUnit());
    // A manager without a unit answers false; the host is still a network client here.
    EXPECT_FALSE(TLUnitCockpitManager(nullptr).isLocalPlayersUnit());
}
}

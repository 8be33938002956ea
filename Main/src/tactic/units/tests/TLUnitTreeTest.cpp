/*
 * Builds a small tree of four units and checks what a call on one unit does to its carrier, its
 * sub-units and the manager. The fixture makes the tree afresh for each test, so a test may rewire
 * it freely. Three places can know a unit: its carrier's SubUnits list, the manager's registry and
 * the player lists and groups. Much of the file pins which of these a call touches and which it
 * leaves alone. Expected vectors are compared with their order, so the order in which units are
 * mounted or visited is part of the tested behaviour.
 */
#include "TLGroup.h"
#include "TLGroupManager.h"
#include "TLPlayerUnits.h"
#include "TLUnitTemplateInfo.h"
#include "UnitManagerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// A → (B → (C)), D, every unit registered with the manager.
class TLUnitTreeTest : public UnitManagerFixture
{
protected:
    // The map holds a second reference to each unit beside the manager's. Tests can therefore
    // still read Parent or the scene node of a unit that the manager has already let go.
    TLUnitTreeTest()
    {
        make();
        for (const char* name : {"A", "B", "C", "D"})
        {
            units[name] = unit(name, TLUnit::UF_UPDATEABLE);
            manager->add(units[name]);
        }
        // B goes onto A before D does. Later tests compare A's SubUnits with {B, D} and rely on
        // that order.
        a()->addSubUnit(b());
        b()->addSubUnit(at("C"));
        a()->addSubUnit(d());
    }

    // Pass only the four names from the constructor: operator[] adds an empty entry for an unknown
    // name instead of failing.
    TLUnit* at(const std::string& name) { return units[name].get(); }
    TLUnit* a() { return at("A"); }
    TLUnit* b() { return at("B"); }
    TLUnit* d() { return at("D"); }
    static std::vector<std::string> names(const std::vector<TLUnit*>& list)
    {
        std::vector<std::string> result;
        for (const TLUnit* unit : list)
            result.push_back(unit->getNameRef());
        return result;
    }

    std::map<std::string, TLUnitRef> units;
};

// setTemplateParams takes the address of such an info, so callers keep the returned value in a
// named local while the unit works with it.
TLUnitTemplateInfo withIcon(const std::string& icon)
{
    TLUnitTemplateInfo info;
    info.Icon = icon;
    return info;
}
}

TEST_F(TLUnitTreeTest, walksVisitTheTreeInTheirOwnOrders)
{
    // This walk emits children before their carrier and ends with the starting unit: C before B,
    // then D, then A.
    std::vector<TLUnit*> all;
    a()->getAllSubUnits(all, [](const TLUnit&) { return true; });
    EXPECT_EQ((std::vector<std::string>{"C", "B", "D", "A"}), names(all));
    // collectSubUnits leaves out the starting unit and emits a carrier before its own sub-units. D
    // comes before B although B was mounted first.
    std::vector<TLUnit*> below;
    a()->collectSubUnits(below);
    EXPECT_EQ((std::vector<std::string>{"D", "B", "C"}), names(below));
    // The predicate decides what is listed, not where the walk goes. B is rejected, yet C below it
    // is still reached.
    std::vector<TLUnit*> filtered;
    a()->getAllSubUnits(filtered, [](const TLUnit& unit) { return unit.getNameRef() != "B"; });
    EXPECT_EQ((std::vector<std::string>{"C", "D", "A"}), names(filtered));
}

TEST_F(TLUnitTreeTest, parentsAndRoots)
{
    // The flag given to getRootUnit matters only for a unit without a carrier: A answers itself
    // for false and null for true. For C the result is A, the end of the chain, not its direct
    // carrier B.
    struct Case
    {
        const char* unit;
        TLUnit* top;
        TLUnit* rootOrSelf;
        TLUnit* rootOrNull;
    };
    const Case cases[] = {
        {"A", nullptr, a(), nullptr},
        {"B", a(), a(), a()},
        {"C", a(), a(), a()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.unit);
        EXPECT_EQ(c.top, at(c.unit)->getTopParent());
        EXPECT_EQ(c.rootOrSelf, at(c.unit)->getRootUnit(false));
        EXPECT_EQ(c.rootOrNull, at(c.unit)->getRootUnit(true));
    }
}

TEST_F(TLUnitTreeTest, aMountedAirfieldCannotBeSelectedByItself)
{
    const TLUnitRef airfield = unit("Deck", TLUnit::UF_AIRSTRIP | TLUnit::UF_SELECTABLE);
    const TLUnitRef boat = unit("Boat", TLUnit::UF_SELECTABLE);
    // With the carrier's flags cleared, whatever happens to the two mounted units comes from their
    // own flags.
    a()->Flags = 0;
    a()->addSubUnit(airfield.get());
    a()->addSubUnit(boat.get());
    // Both units are mounted the same way and start selectable. UF_AIRSTRIP is the difference that
    // costs the first one its UF_SELECTABLE bit.
    EXPECT_EQ(0u, airfield->Flags & TLUnit::UF_SELECTABLE);
    EXPECT_NE(0u, boat->Flags & TLUnit::UF_SELECTABLE);
}

TEST_F(TLUnitTreeTest, flagOperationsReachTheWholeTree)
{
    a()->setFlags(0x800);
    for (const char* name : {"A", "B", "C", "D"})
        EXPECT_NE(0u, at(name)->Flags & 0x800) << name;
    // Two bits go in one call. UF_UPDATEABLE was set on the four units when they were built, so
    // the check below cannot pass merely because the bit was absent.
    a()->resetFlags(0x800 | TLUnit::UF_UPDATEABLE);
    for (const char* name : {"A", "B", "C", "D"})
        EXPECT_EQ(0u, at(name)->Flags & (0x800 | TLUnit::UF_UPDATEABLE)) << name;
    EXPECT_FALSE(a()->hasFlagsInTree(0x40));
    // The bit is put on C alone by writing Flags directly. The query then finds it from A, two
    // levels up, but not from D, which has no path down to C.
    at("C")->Flags |= 0x40;
    EXPECT_TRUE(a()->hasFlagsInTree(0x40));
    EXPECT_FALSE(d()->hasFlagsInTree(0x40));
    // Clearing starts at B, which never had the bit, and must still go down to C.
    b()->setFlagBits(0x40, false);
    EXPECT_FALSE(a()->hasFlagsInTree(0x40));
    // The value is handed down unchanged through B to C, which is why an exact float comparison
    // holds.
    a()->setFoolKoef(0.3f);
    EXPECT_EQ(0.3f, at("C")->FoolKoef);
}

TEST_F(TLUnitTreeTest, subUnitsAreFoundByTheirSlotName)
{
    // The lookup covers direct sub-units only. Turret1 is on B and is found from A, while Gun sits
    // on C, one level deeper, and gives null just like a name that no unit carries.
    b()->SlotName = "Turret1";
    at("C")->SlotName = "Gun";
    EXPECT_EQ(b(), a()->getSubUnit("Turret1"));
    EXPECT_EQ(nullptr, a()->getSubUnit("Gun"));
    EXPECT_EQ(nullptr, a()->getSubUnit(""));
    EXPECT_EQ(nullptr, a()->getSubUnit("Missing"));
}

TEST_F(TLUnitTreeTest, removingAllSubUnitsUnhooksThemAndTakesThemOutOfTheBattle)
{
    // Null stands for every direct sub-unit here, whereas a unit as argument takes off that one
    // alone.
    a()->removeSubUnit(nullptr);
    EXPECT_TRUE(a()->SubUnits.empty());
    // Each released unit must lose its scene node parent, its Parent, its mRootNode and its place
    // in the manager. One link left behind would tie it to a carrier that no longer lists it.
    for (const char* name : {"B", "D"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(nullptr, at(name)->getSceneNode()->getParent());
        EXPECT_EQ(nullptr, at(name)->Parent);
        EXPECT_EQ(nullptr, at(name)->mRootNode);
        EXPECT_FALSE(manager->getUnit(name));
    }
    // Only the direct sub-units leave: C stays on B.
    EXPECT_TRUE(manager->getUnit("C"));
    EXPECT_TRUE(manager->getUnit("A"));
}

TEST_F(TLUnitTreeTest, aCarrierLettingGoOfItsUnitsLeavesTheirNamesToUnitsBuiltSince)
{
    // D left the battle while still mounted; a new D took its name.
    manager->remove("D");
    // The old D is still listed by A and held by the fixture's map, so two units now share the
    // name while the manager knows just the new one.
    const TLUnitRef successor = unit("D");
    manager->add(successor);
    // Taking the sub-units out of the manager by name alone would throw out the successor. The old
    // D has to be compared with the registered unit first.
    a()->removeSubUnit(nullptr);
    EXPECT_EQ(successor.get(), manager->getUnit("D").get());
    // B is still the unit registered under its own name, so it does leave.
    EXPECT_FALSE(manager->getUnit("B"));
}

TEST_F(TLUnitTreeTest, removingOneSubUnitKeepsItInTheBattle)
{
    // Given a unit, removeSubUnit cuts the link to the carrier but keeps the registration, unlike
    // the call with null.
    a()->removeSubUnit(d());
    EXPECT_EQ(std::vector<TLUnit*>{b()}, a()->SubUnits);
    EXPECT_EQ(nullptr, d()->Parent);
    EXPECT_TRUE(manager->getUnit("D"));
}

// A unit that goes takes itself off the carrier it names and no other: a
// second entry, on that carrier or on one it left, would outlive it.
TEST_F(TLUnitTreeTest, aUnitMountedAgainIsListedOnceByTheCarrierItNames)
{
    struct Case
    {
        const char* name;
        const char* carrier;
    };
    // In the first round the piece is added to A twice and must appear there once. In the second
    // it goes to A and then to B, so A must end with no entry and B with one.
    const Case cases[] = {{"again on its carrier", "A"}, {"on another carrier", "B"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TLUnitRef piece = unit(c.name, 0);
        manager->add(piece);
        a()->addSubUnit(piece.get());
        at(c.carrier)->addSubUnit(piece.get());
        EXPECT_EQ(at(c.carrier), piece->Parent);
        for (TLUnit* carrier : {a(), b()})
            EXPECT_EQ(carrier == piece->Parent ? 1 : 0,
                      std::count(carrier->SubUnits.begin(), carrier->SubUnits.end(), piece.get()))
                << carrier->getNameRef();
        // Kept as an address to search for in the lists; it must not be dereferenced once the unit
        // is destroyed.
        const TLUnit* gone = piece.get();
        const auto destroyed = TLUnit::mDestructorCalled;
        // The manager and the local each hold a reference, and both must go before the destructor
        // can run. The assertion stops the test if something else keeps the unit alive, since the
        // list checks below would then say nothing about destruction.
        manager->remove(c.name);
        piece = TLUnitRef();
        ASSERT_EQ(destroyed + 1, TLUnit::mDestructorCalled);
        for (TLUnit* carrier : {a(), b()})
            EXPECT_EQ(0, std::count(carrier->SubUnits.begin(), carrier->SubUnits.end(), gone))
                << carrier->getNameRef();
    }
    // After both rounds the original lists are back in their original order, so removing the piece
    // disturbed no neighbour.
    EXPECT_EQ((std::vector<TLUnit*>{b(), d()}), a()->SubUnits);
    EXPECT_EQ(std::vector<TLUnit*>{at("C")}, b()->SubUnits);
}

TEST_F(TLUnitTreeTest, theSamePlayerChangesNothing)
{
    a()->PlayerID = 1;
    // B is given a different player on purpose. Had the call gone down the tree although A's own
    // player stays the same, B would have become 1.
    b()->PlayerID = 4;
    a()->setPlayerId(1, true);
    EXPECT_EQ(4, b()->PlayerID);
}

TEST_F(TLUnitTreeTest, aNewOwnerMovesAnAircraftTreeBetweenListsAndGroups)
{
    struct Case
    {
        std::uint32_t flags;
        bool moves;
    };
    // Only the carrier's flags differ between the rounds; the gun is UF_IS_PLANE in both. The flag
    // value is also part of the names, which keeps the two rounds' units apart.
    for (const Case& c : {Case{TLUnit::UF_IS_PLANE, true}, Case{0, false}})
    {
        SCOPED_TRACE(c.flags);
        const TLUnitRef plane = unit("Plane" + std::to_string(c.flags), c.flags);
        const TLUnitRef gun = unit("Gun" + std::to_string(c.flags), TLUnit::UF_IS_PLANE);
        // The field is written directly, so nothing enters a list here. The test then enters the
        // plane in the old list itself and leaves the gun out.
        plane->PlayerID = gun->PlayerID = 1;
        plane->addSubUnit(gun.get());
        TLPlayerUnits* oldList = manager->getPlayerUnits(1);
        TLPlayerUnits* newList = manager->getPlayerUnits(2);
        oldList->addUnit(plane.get());
        plane->setGroupID(manager->getPlayerGroupManager(1), 6);

        plane->setPlayerId(2, true);
        EXPECT_EQ(2, plane->PlayerID);
        EXPECT_EQ(2, gun->PlayerID);
        // A carrier that is not an aircraft leaves the old list too but does not enter the new
        // one, so afterwards neither list holds it.
        EXPECT_EQ(c.moves, newList->getUnits().end()
                               != std::find(newList->getUnits().begin(), newList->getUnits().end(), plane.get()));
        EXPECT_EQ(oldList->getUnits().end(),
                  std::find(oldList->getUnits().begin(), oldList->getUnits().end(), plane.get()));
        // Called with false, the lookup may give null, and the check below accepts that as the
        // group not having moved.
        TLGroup* newGroup = manager->getPlayerGroupManager(2)->getGroup(6, false);
        EXPECT_EQ(c.moves, newGroup != nullptr && newGroup->getUnits().size() == 1u);
        // The number stays 6 in both rounds. What changes for the aircraft is whose group manager
        // holds group 6.
        EXPECT_EQ(6, plane->GroupID);
        // The gun is an aircraft part and moves in any case.
        EXPECT_NE(newList->getUnits().end(),
                  std::find(newList->getUnits().begin(), newList->getUnits().end(), gun.get()));
        // The units are locals while the lists and the group outlive the round, so every link is
        // undone by hand before the references go. Both lists are cleared of the plane whichever
        // one holds it.
        plane->removeSubUnit(gun.get());
        oldList->removeUnit(plane.get());
        newList->removeUnit(plane.get());
        newList->removeUnit(gun.get());
        // The plane's group is with player 2 if it moved and still with player 1 if not. Leaving
        // through the wrong manager would miss it.
        TLGroupManager* holding = manager->getPlayerGroupManager(c.moves ? 2 : 1);
        EXPECT_EQ(1u, holding->getGroup(6, true)->getUnits().size());
        plane->leaveGroup(holding);
    }
}

TEST_F(TLUnitTreeTest, theUnitJoinsItsNewListBeforeItsSubUnits)
{
    const TLUnitRef plane = unit("Carrier", TLUnit::UF_IS_PLANE);
    const TLUnitRef part = unit("Part", TLUnit::UF_IS_PLANE);
    // Neither unit is entered in player 0's list, so the order seen in the new list comes from
    // setPlayerId alone.
    plane->PlayerID = part->PlayerID = 0;
    plane->addSubUnit(part.get());
    plane->setPlayerId(3, true);
    const std::vector<TLUnit*>& list = manager->getPlayerUnits(3)->getUnits();
    // The size is asserted because the next lines index the list.
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ(plane.get(), list[0]);
    EXPECT_EQ(part.get(), list[1]);
    plane->removeSubUnit(part.get());
    manager->getPlayerUnits(3)->removeUnit(plane.get());
    manager->getPlayerUnits(3)->removeUnit(part.get());
}

TEST_F(TLUnitTreeTest, unitClassFollowsTheIconAsWritten)
{
    struct Case
    {
        const char* icon;
        std::int32_t unitClass;
    };
    // Several icons share a class, such as Bomber and Pikir. Matching is case-sensitive: "Cruiser"
    // gives 5, but "cruiser" falls back to 0, the same value that Fighter and an unknown icon such
    // as Barge get.
    const Case cases[] = {
        {"Fighter", 0}, {"Bomber", 1},   {"Pikir", 1},     {"TorpedoBomber", 1}, {"Scout", 2},
        {"Cruiser", 5}, {"Esminec", 5},  {"Avianosec", 3}, {"Linkor", 4},        {"Submarine", 6},
        {"Transport", 7}, {"cruiser", 0}, {"Barge", 0},
    };
    for (const Case& c : cases)
    {
        const TLUnitTemplateInfo info = withIcon(c.icon);
        a()->setTemplateParams(&info);
        EXPECT_EQ(c.unitClass, a()->getUnitClass()) << c.icon;
    }
    // The infos lived only inside the loop body, so the unit is given null before it is used or
    // destroyed later.
    a()->setTemplateParams(nullptr);
}

TEST_F(TLUnitTreeTest, targetsAreFilteredByTheTopParentsPriorities)
{
    const TLUnitTemplateInfo cruiser = withIcon("Cruiser");
    const TLUnitTemplateInfo bomber = withIcon("Bomber");
    const TLUnitTemplateInfo fighter = withIcon("Fighter");
    const TLUnitRef c1 = unit("c1");
    const TLUnitRef b1 = unit("b1");
    const TLUnitRef c2 = unit("c2");
    const TLUnitRef f1 = unit("f1");
    c1->setTemplateParams(&cruiser);
    c2->setTemplateParams(&cruiser);
    b1->setTemplateParams(&bomber);
    f1->setTemplateParams(&fighter);
    // The result starts with a stale entry, which shows that the call clears it even when it has
    // nothing to return.
    std::vector<TLUnit*> out{f1.get()};

    // Every class alike: the caller decides.
    b()->filterTargetsByPriority({c1.get(), b1.get()}, out);
    EXPECT_TRUE(out.empty());

    // The table is indexed by unit class, so fighters (0) rate 3 and the rest 1. It is set on A
    // but asked through B. No fighter is among the candidates, so the three rated 1 remain: b1
    // first because class 1 precedes class 5, then c1 and c2 in the order given.
    a()->PriorityTargets = {3, 1, 1, 1, 1, 1, 1, 1};
    b()->filterTargetsByPriority({c1.get(), b1.get(), c2.get()}, out);
    EXPECT_EQ((std::vector<TLUnit*>{b1.get(), c1.get(), c2.get()}), out);
    // Now a fighter is among the candidates, and its 3 beats the 1 of the others, which are
    // dropped rather than sorted behind it.
    b()->filterTargetsByPriority({c1.get(), f1.get(), b1.get()}, out);
    EXPECT_EQ(std::vector<TLUnit*>{f1.get()}, out);
    a()->PriorityTargets = {1, 1, 1, 1, 1, 4, 1, 1};
    b()->filterTargetsByPriority({c1.get(), f1.get(), c2.get()}, out);
    EXPECT_EQ((std::vector<TLUnit*>{c1.get(), c2.get()}), out);
    // An empty candidate list returns early and leaves the previous result standing, unlike the
    // case of equal priorities, which empties it.
    b()->filterTargetsByPriority({}, out);
    EXPECT_EQ((std::vector<TLUnit*>{c1.get(), c2.get()}), out);
}

TEST_F(TLUnitTreeTest, activatingSubUnitsWakesThemOnlyWhenTheCounterRanOut)
{
    // The interval reaches direct sub-units only; C, one level further down, keeps its own.
    a()->setSubUnitsUpdateInterval(0.5f);
    EXPECT_EQ(0.5f, b()->UpdateInterval);
    EXPECT_EQ(0.5f, d()->UpdateInterval);
    EXPECT_NE(0.5f, at("C")->UpdateInterval);
    struct Case
    {
        std::int32_t counter;
        float interval;
    };
    // A counter of 2 is still running, so the sub-units keep 0.5. At 0 or below they are set to
    // 0.02. The counter restarts at 50 either way.
    for (const Case& c : {Case{2, 0.5f}, Case{0, 0.02f}, Case{-3, 0.02f}})
    {
        SCOPED_TRACE(c.counter);
        // An earlier round may have left 0.02 behind, which would hide a missing wake-up in the
        // next.
        a()->setSubUnitsUpdateInterval(0.5f);
        a()->CountCadrsToDisableActiveSubunits = c.counter;
        a()->activateSubUnits();
        EXPECT_EQ(c.interval, b()->UpdateInterval);
        EXPECT_EQ(50, a()->CountCadrsToDisableActiveSubunits);
    }
}

TEST_F(TLUnitTreeTest, isMineComparesWithTheLocalSide)
{
    host.mySide = 1;
    a()->PlayerID = 1;
    b()->PlayerID = 0;
    EXPECT_TRUE(a()->isMine());
    EXPECT_FALSE(b()->isMine());
}

TEST_F(TLUnitTreeTest, aProtectedUnitStaysOnlyWhileItIsValid)
{
    // These three are registered like any other unit, so it is their state, not a failed lookup,
    // that must disqualify them.
    const TLUnitRef hidden = unit("Hidden", TLUnit::UF_UPDATEABLE | TLUnit::UF_INACTIVE);
    const TLUnitRef gone = unit("Gone", TLUnit::UF_UPDATEABLE | TLUnit::UF_LEFT_BATTLE);
    const TLUnitRef dead = unit("Dead");
    dead->setDead(true);
    for (const TLUnitRef& u : {hidden, gone, dead})
        manager->add(u);
    struct Case
    {
        const char* name;
        bool kept;
    };
    // A is refused because a unit cannot protect itself, and Unregistered because no unit has that
    // name. B passes, which proves that validation does not simply clear every name.
    for (const Case& c : {Case{"A", false}, Case{"Hidden", false}, Case{"Gone", false}, Case{"Dead", false},
                          Case{"Unregistered", false}, Case{"B", true}})
    {
        SCOPED_TRACE(c.name);
        a()->setProtectedUnitName(c.name);
        a()->validateProtectedUnit();
        EXPECT_EQ(c.kept ? std::string(c.name) : std::string(), a()->getProtectedUnitName());
    }
    // The unit is looked up from the stored name, so a name nobody carries gives null even without
    // a validation call before it.
    a()->setProtectedUnitName("B");
    EXPECT_EQ(static_cast<AIUnit*>(b()), a()->getProtectedUnit());
    a()->setProtectedUnitName("Unregistered");
    EXPECT_EQ(nullptr, a()->getProtectedUnit());
}

// A gun on a ship, and a gun on an aircraft parked on that ship: each
// hangs below its carrier's node.  Logic moves the carriers between drawn
// frames, and a machine that draws fewer frames must read the same places.
TEST_F(TLUnitTreeTest, aCarriedUnitStandsWhereItsCarrierStandsNowWhetherOrNotAFrameWasDrawn)
{
    const TLUnitRef ship = unit("Ship");
    const TLUnitRef plane(new TLUnit("Plane", makeObjectAttribute("plain"), ship->getSceneNode()));
    const TLUnitRef shipGun(new TLUnit("ShipGun", makeObjectAttribute("plain"), ship->getSceneNode()));
    const TLUnitRef planeGun(new TLUnit("PlaneGun", makeObjectAttribute("plain"), plane->getSceneNode()));
    ship->addSubUnit(plane.get());
    ship->addSubUnit(shipGun.get());
    plane->addSubUnit(planeGun.get());
    // Once mounted, a unit's setPosition is relative to its carrier's node, while getPosition
    // answers in world space. The expected values below depend on that difference.
    plane->setPosition(Ogre::Vector3(0, 12, -40));
    shipGun->setPosition(Ogre::Vector3(5, 8, 30));
    planeGun->setPosition(Ogre::Vector3(2, 0, 1));
    const Ogre::Quaternion quarter(Ogre::Degree(90), Ogre::Vector3::UNIT_Y);
    struct Case
    {
        const char* what;
        Ogre::Vector3 shipAt;
        Ogre::Quaternion shipTurn;
        Ogre::Quaternion planeTurn;
    };
    const Case cases[] = {
        {"the ship sails on", Ogre::Vector3(300, 0, -20), Ogre::Quaternion::IDENTITY, Ogre::Quaternion::IDENTITY},
        {"the ship turns", Ogre::Vector3(300, 0, -20), quarter, Ogre::Quaternion::IDENTITY},
        {"the parked plane is turned on the deck", Ogre::Vector3(310, 0, -20), quarter, quarter},
    };
    // A frame drawn once at the start, none after.
    world.root()->_update(true, false);
    // Only the ship and the plane are moved in a round. The guns are never touched, so their
    // places must follow from the carriers above them.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ship->setPosition(c.shipAt);
        ship->getSceneNode()->setOrientation(c.shipTurn);
        plane->getSceneNode()->setOrientation(c.planeTurn);
        // In the second case the quarter turn maps (0, 12, -40) to (-40, 12, 0), which puts the
        // plane at (260, 12, -20). Its gun's offset (2, 0, 1) becomes (1, 0, -2), so the gun
        // stands at (261, 12, -22).
        const Ogre::Vector3 planeAt = c.shipAt + c.shipTurn * Ogre::Vector3(0, 12, -40);
        const Ogre::Vector3 shipGunAt = c.shipAt + c.shipTurn * Ogre::Vector3(5, 8, 30);
        const Ogre::Vector3 planeGunAt = planeAt + c.shipTurn * c.planeTurn * Ogre::Vector3(2, 0, 1);
        // The tolerance covers rounding, because the test multiplies the rotations in its own
        // order rather than through the nodes.
        EXPECT_TRUE(plane->getPosition().positionEquals(planeAt, 1e-3f)) << plane->getPosition();
        EXPECT_TRUE(shipGun->getPosition().positionEquals(shipGunAt, 1e-3f)) << shipGun->getPosition();
        EXPECT_TRUE(planeGun->getPosition().positionEquals(planeGunAt, 1e-3f)) << planeGun->getPosition();
        // What a drawn frame then computes is what logic read, to the bit.
        const Ogre::Vector3 undrawn = planeGun->getPosition();
        world.root()->_update(true, false);
        EXPECT_EQ(undrawn, planeGun->getSceneNode()->_getDerivedPosition());
    }
}

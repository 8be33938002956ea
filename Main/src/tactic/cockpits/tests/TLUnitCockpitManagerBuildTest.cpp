// How a unit's template becomes its cockpits: the naming rules, the ship
// guns' shared views and the entries that give no cockpit.

#include "CockpitTestSupport.h"
#include "QMCC.h"

#include <gtest/gtest.h>

namespace
{
// Each test fills the empty `cockpits` tree first and then hands it to createCockpits, which reads
// the entries as they are at that moment.
class CockpitBuild : public CockpitFixture
{
protected:
    TLUnit& plane = registered(makeOwner("plane", "cockpit_plane", TLUnit::UF_IS_PLANE));
    ObjectAttributeRef cockpits = makeObjectAttribute("Cockpits");
};

// A null tree and an empty one both count as failure. The manager must still answer afterwards: no
// cockpit for an id, and null for the current one.
TEST_F(CockpitBuild, WithoutCockpitsNothingIsBuiltAndNoIdIsFound)
{
    TLUnitCockpitManager& manager = *plane.getCockpitManager(true);
    EXPECT_FALSE(manager.createCockpits(ObjectAttributeRef()));
    EXPECT_FALSE(manager.createCockpits(cockpits));
    EXPECT_EQ(0, manager.getCockpitCount());
    for (std::int32_t id : {0, 4, 8, 11})
        EXPECT_EQ(TLUnitCockpitManager::NO_COCKPIT, manager.findCockpit(id)) << id;
    EXPECT_EQ(nullptr, manager.getCurrentCockpit());
}

TEST_F(CockpitBuild, NamesAndPlacesGiveKindAndId)
{
    mountGun(plane, "Gun_Rear");
    struct Case
    {
        const char* name;
        const char* exactType;
        std::int32_t kind;
        std::int32_t id;
    };
    // The name picks the kind and ExactType refines the id. An unknown place such as "Sideways"
    // still gives a gunner, with id 11. "GunBayLower" is a bomb bay although it begins with "Gun",
    // and "Radio" stays a pilot with id 8 although its ExactType is the one that gives a gunner 4.
    const Case cases[] = {
        {"MainSeat", "", TLUnitCockpit::PILOT, 8},
        {"GunTopRear", "TopRear", TLUnitCockpit::GUNNER, 4},
        {"GunOdd", "Sideways", TLUnitCockpit::GUNNER, 11},
        {"GunBack", "Back", TLUnitCockpit::GUNNER, 20},
        {"BombBay", "", TLUnitCockpit::BOMB_BAY, 9},
        {"GunBayLower", "Bottom", TLUnitCockpit::BOMB_BAY, 10},
        {"Radio", "TopRear", TLUnitCockpit::PILOT, 8},
    };
    for (const Case& c : cases)
        addEntry(cockpits, c.name, {{"ExactType", c.exactType}});
    TLUnitCockpitManager& manager = *plane.getCockpitManager(true);
    ASSERT_TRUE(manager.createCockpits(cockpits));
    ASSERT_EQ(static_cast<std::int32_t>(std::size(cases)), manager.getCockpitCount());
    for (const Case& c : cases)
    {
        const TLUnitCockpit* found = nullptr;
        // The search goes by name, so the test does not depend on the order of the cockpits. The
        // id would not do: "MainSeat" and "Radio" share 8.
        for (std::int32_t i = 0; i < manager.getCockpitCount(); ++i)
            if (manager.getCockpitAt(i)->name == c.name)
                found = manager.getCockpitAt(i);
        ASSERT_NE(nullptr, found) << c.name;
        EXPECT_EQ(c.kind, found->kind) << c.name;
        EXPECT_EQ(c.id, found->id) << c.name;
    }
    // No case yields id 3, so the lookup must report none rather than a neighbour.
    EXPECT_EQ(TLUnitCockpitManager::NO_COCKPIT, manager.findCockpit(3));
    EXPECT_EQ("GunTopRear", manager.getCockpitAt(manager.findCockpit(4))->name);
}

// The keys are numbered from 1 and read until one is absent. With 1, 2 and 4 set, the gap at 3
// ends the list, so Part4 is never taken.
TEST_F(CockpitBuild, OffListStopsAtTheFirstMissingNumber)
{
    const ObjectAttributeRef entry = addEntry(cockpits, "MainSeat");
    for (const char* n : {"1", "2", "4"})
        setKey(entry, std::string("Off.") + n, ATTR_STRING, std::string("Part") + n);
    TLUnitCockpitManager& manager = *plane.getCockpitManager(true);
    ASSERT_TRUE(manager.createCockpits(cockpits));
    EXPECT_EQ((std::vector<std::string>{"Part1", "Part2"}), manager.getCockpitAt(0)->offComponents);
}

// Three entries give two cockpits. The one whose port matches no mounted gun is dropped, and
// createCockpits still returns true because others were built.
TEST_F(CockpitBuild, AnEntryForAMissingGunGivesNoCockpitButTheOthersStand)
{
    TLCannonUnit& gun = mountGun(plane, "Gun_Rear");
    addEntry(cockpits, "GunLost", {{"SubstitutedPort", "Gun_Nowhere"}});
    addEntry(cockpits, "GunTopRear", {{"ExactType", "TopRear"}, {"SubstitutedPort", "Gun_Rear"}});
    addEntry(cockpits, "MainSeat");
    TLUnitCockpitManager& manager = *plane.getCockpitManager(true);
    ASSERT_TRUE(manager.createCockpits(cockpits));
    ASSERT_EQ(2, manager.getCockpitCount());
    // findCockpit turns an id into an index, and getCockpitAt takes that index; the id itself is
    // not a position in the list.
    const TLUnitCockpit& gunner = *manager.getCockpitAt(manager.findCockpit(4));
    EXPECT_EQ(&gun, gunner.substitutedUnit);
    EXPECT_EQ("Gun_Rear", gunner.substitutedPort);
}

TEST_F(CockpitBuild, ViewLimitsAndStartAreReadInDegrees)
{
    const ObjectAttributeRef entry = addEntry(cockpits, "MainSeat");
    setKey(entry, "CameraProperties.CameraRotation.Y", ATTR_FLOAT, "30");
    setKey(entry, "CameraProperties.CameraRotation.Z", ATTR_FLOAT, "-10");
    setKey(entry, "CameraProperties.CameraLimits.Left", ATTR_FLOAT, "90");
    setKey(entry, "CameraProperties.CameraLimits.Right", ATTR_FLOAT, "45");
    setKey(entry, "CameraProperties.CameraLimits.Up", ATTR_FLOAT, "60");
    setKey(entry, "CameraProperties.CameraPosition.Y", ATTR_FLOAT, "1.5");
    setKey(entry, "CameraProperties.CameraPositionAim.Z", ATTR_FLOAT, "-0.5");
    TLUnitCockpitManager& manager = *plane.getCockpitManager(true);
    ASSERT_TRUE(manager.createCockpits(cockpits));
    const TLUnitCockpit& seat = *manager.getCockpitAt(0);
    const float degree = Ogre::Math::PI / 180.0f;
    // Yaw starts from -90 degrees, so a rotation of 30 gives -60. The limits take in the same 30:
    // left is -90 - 30 = -120 and right is 30 - 45 = -15. All are stored in radians, hence the
    // tolerance.
    EXPECT_NEAR(-Ogre::Math::HALF_PI + 30 * degree, seat.viewYaw, 1e-5f);
    EXPECT_NEAR(-10 * degree, seat.viewPitch, 1e-5f);
    EXPECT_NEAR(-90 * degree - 30 * degree, seat.viewLeft, 1e-5f);
    EXPECT_NEAR(30 * degree - 45 * degree, seat.viewRight, 1e-5f);
    EXPECT_NEAR(60 * degree, seat.viewUp, 1e-5f);
    // No Down key is set, and a missing limit reads as exactly zero. The unset axes of the two
    // offsets below do the same.
    EXPECT_EQ(0.0f, seat.viewDown);
    EXPECT_EQ(Ogre::Vector3(0, 1.5f, 0), seat.eyeOffset);
    EXPECT_EQ(Ogre::Vector3(0, 0, -0.5f), seat.aimOffset);
}

// The same set-up as for the plane, but with the ship flag, under which an entry only links to a
// view kept in the shared description.
class ShipCockpitBuild : public CockpitFixture
{
protected:
    TLUnit& ship = registered(makeOwner("ship", "cockpit_ship", TLUnit::UF_SHIP));
    ObjectAttributeRef cockpits = makeObjectAttribute("Cockpits");
};

// The link runs from the entry's SubstitutedPort "AA" to the gun in that slot, and from the gun's
// template "sample_aa" to the shared view "Gun_sample_aa". The entry's own keys stand directly
// under it, not under CameraProperties.
TEST_F(ShipCockpitBuild, AnEntryLinksToTheSharedViewOfItsGun)
{
    TLCannonUnit& gun = mountGun(ship, "AA", "sample_aa");
    const ObjectAttributeRef entry = addEntry(cockpits, "AA_Fore", {{"SubstitutedPort", "AA"}});
    setKey(entry, "InitialOrientation", ATTR_FLOAT, "90");
    setKey(entry, "LeftLimit", ATTR_FLOAT, "80");
    setKey(entry, "RightLimit", ATTR_FLOAT, "70");
    setKey(entry, "CameraPosition.Y", ATTR_FLOAT, "2");
    TLUnitCockpitManager& manager = *ship.getCockpitManager(true);
    ASSERT_TRUE(manager.createCockpits(cockpits));
    const TLUnitCockpit& view = *manager.getCockpitAt(0);
    const float degree = Ogre::Math::PI / 180.0f;
    // The name and the view come from the shared description.
    EXPECT_EQ("Gun_sample_aa", view.name);
    EXPECT_EQ(TLUnitCockpit::GUNNER, view.kind);
    // The entry sets neither an aim position nor an upper limit, so this offset and the 85 degrees
    // below come from the shared file. Changing its "Gun_sample_aa" view means changing these
    // numbers too.
    EXPECT_EQ(Ogre::Vector3(0, 0.55f, -0.2f), view.aimOffset);
    EXPECT_NEAR(85 * degree, view.viewUp, 1e-5f);
    // The entry's own eye replaces the shared one.
    EXPECT_EQ(Ogre::Vector3(0, 2, 0), view.eyeOffset);
    EXPECT_EQ(&gun, view.substitutedUnit);
    // The left limit is counted from the initial orientation: 90 + 80 = 170 degrees.
    EXPECT_NEAR(170 * degree, view.yawSet.max, 1e-5f);
    EXPECT_NEAR(-20 * degree, view.yawSet.min, 1e-5f);
    EXPECT_NEAR(90 * degree, view.initialOrientation, 1e-5f);
    // A gun that reports no rate still turns.
    EXPECT_FLOAT_EQ(0.01f, view.yawSet.rate);
}

// The two entries fail in different ways: one has a gun whose template has no shared view, the
// other has no port at all. Each logs one error, and as no cockpit is left, createCockpits returns
// false.
TEST_F(ShipCockpitBuild, AGunWithoutASharedViewOrNoGunGivesNoCockpit)
{
    // The sink is set up before createCockpits runs, since the messages are logged during that
    // call.
    RecordingLogSink log;
    mountGun(ship, "AA2", "no_such_aa");
    addEntry(cockpits, "AA_Aft", {{"SubstitutedPort", "AA2"}});
    addEntry(cockpits, "AA_None");
    TLUnitCockpitManager& manager = *ship.getCockpitManager(true);
    EXPECT_FALSE(manager.createCockpits(cockpits));
    // The message carries the gun's template name, not its slot "AA2" or the entry's name
    // "AA_Aft".
    EXPECT_EQ(1, log.countContaining("Cockpit file for no_such_aa is not found!"));
    EXPECT_EQ(1, log.countContaining("names no gun"));
}

// This needs no fixture, since it only parses data files and builds no unit. It checks that the
// sections exist, not that cockpits can be made from them.
TEST(CockpitSampleData, TheShippedUnitsDescribeTheirCockpits)
{
    // Each shipped unit's crew places, read as the game reads them.
    for (const char* file : {"sample_fighter.qmu", "sample_cruiser.qmu"})
    {
        const ObjectAttributeRef tree(QMCC::restoreObject(std::string(QM_DATA_DIR "/arch0000/units/") + file));
        ASSERT_TRUE(tree) << file;
        // With false as the last argument a missing section is not created, so the assertion below
        // can really fail.
        const ObjectAttributeRef cockpits = getChildObject(tree, "Cockpits", false);
        ASSERT_TRUE(cockpits) << file;
        // Three is a lower bound, so units may gain crew places without breaking the test.
        EXPECT_GE(cockpits->childCount(), 3u) << file;
    }
    const ObjectAttributeRef shared(QMCC::restoreObject(QM_DATA_DIR "/arch0000/units/aa_guns_cockpits.xml"));
    ASSERT_TRUE(shared);
    // The ship tests above rely on this view being in the shared file.
    EXPECT_TRUE(getChildObject(shared, "Gun_sample_aa", false));
}
}

/*
 * Checks the text that sums up a battle's units and state, and the digest that tells apart units
 * whose sums agree. Each case fills the fixture's `units` through `add`, sets fields on the
 * returned units or on `state`, and calls `build`, which lists the units in name order and hands
 * them to TLSynchroString. The tests then look for labelled parts in the text, or compare digests
 * from before and after a change. The random table's position and the installed unit host are
 * shared beyond the fixture, so the tests that use them set them up or read them around the call.
 */
#include "TLSynchroString.h"

#include "ModelTestScene.h"
#include "QMCC.h"
#include "TLPlaneUnitData.h"

#include "OgreExt/Math.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
// The battle's weather as aircraft speeds read it.
class SynchroWeatherHost : public FakeUnitHost
{
public:
    // Reads the field at each call, so a test can change the weather after the host is installed.
    float getAircraftSpeedWeatherFactor() const override { return factor; }
    float factor = 1.0f;
};

// Being a cannon is a virtual answer and not a flag, so a test needs a subclass to get one.
class SynchroTestCannon : public TLUnit
{
public:
    using TLUnit::TLUnit;
    bool isCannon() const override { return true; }
};

// Units made in a windowless scene and registered by name, as the unit
// manager holds them.
class TLSynchroStringTest : public testing::Test
{
public:
    // The map holds the unit, and the returned reference stays good while further units are added,
    // until `units` is cleared or the name is used again.
    TLUnit& add(const std::string& name, const Ogre::Vector3& position, bool cannon = false)
    {
        const ObjectAttributeRef templateNode = makeObjectAttribute(name + "_t");
        TLUnit* unit = cannon ? new SynchroTestCannon(name, templateNode, world.scene->getRootSceneNode())
                              : new TLUnit(name, templateNode, world.scene->getRootSceneNode());
        unit->setPosition(position);
        units[name] = SharedRef<TLUnit>(unit);
        return *unit;
    }
    // Refills the pointer list on each call, since a case may have replaced the units. The map's
    // order gives the name order, and `state` keeps a pointer to the fixture's own list.
    std::string build()
    {
        inNameOrder.clear();
        for (const auto& [name, unit] : units)
            inNameOrder.push_back(unit.get());
        state.units = &inNameOrder;
        return TLSynchroString::build("Test::prefix", state);
    }

    // Declared before `units`, so the scene outlives the units whose nodes hang in it.
    ModelTestScene world;
    std::map<std::string, SharedRef<TLUnit>> units;
    std::vector<TLUnit*> inNameOrder;
    TLSynchroState state;
};
}

TEST_F(TLSynchroStringTest, sumsEachPartOverTheUnitsThatFitIt)
{
    struct Case
    {
        const char* name;
        std::function<void(TLSynchroStringTest&)> setUp;
        std::vector<std::string> expected;
    };
    const Ogre::Vector3 a(1, 2, 3);
    const Ogre::Vector3 b(4, 5, 6);
    const Case cases[] = {
        {"two ships",
         [&](TLSynchroStringTest& t) {
             // A position adds the sum of its coordinates: 1 + 2 + 3 and 4 + 5 + 6 make 21.
             t.add("ShipA", a).IsShip = true;
             t.add("ShipB", b).IsShip = true;
         },
         {" PS = 21 ", " PG = 0 ", " PO = 0 ", " UC = 2 ", " DC = 0 ", " D = 0 "}},
        {"a ground unit that is a ship too counts as ground unit",
         [&](TLSynchroStringTest& t) {
             // The unit's 6 goes to one part alone; the ground flag wins over the ship flag.
             TLUnit& unit = t.add("Tank", a);
             unit.IsShip = true;
             unit.IsGround = true;
         },
         {" PG = 6 ", " PS = 0 "}},
        {"a gun barrel before other cannon",
         [&](TLSynchroStringTest& t) {
             // Both are cannon, but the barrel's 6 goes to PSt. The gun's 15 goes to PC although
             // it is a ground unit too, which leaves PG at 0.
             t.add("Barrel", a, true).IsStvol = true;
             t.add("Gun", b, true).IsGround = true;
         },
         {" PC = 15 ", " PSt = 6 ", " PG = 0 "}},
        {"aircraft, then flag 0x4000 before flag 0x100000",
         [&](TLSynchroStringTest& t) {
             // The plane shares a flag with the round and still lands in PA. The round carries
             // both of the other flags and lands in PM with 15, so the bomb's 3 is left for PB.
             t.add("Plane", a).Flags |= TLUnit::UF_IS_PLANE | TLUnit::UF_NO_SURFACE_EXPLOSION;
             t.add("Round", b).Flags |= TLUnit::UF_NO_SURFACE_EXPLOSION | TLUnit::UF_DROPPED_ROUND;
             t.add("Bomb", Ogre::Vector3(1, 1, 1)).Flags |= TLUnit::UF_DROPPED_ROUND;
         },
         {" PA = 6 ", " PB = 3 ", " PM = 15 ", " PO = 0 "}},
        {"a dead unit counts twice",
         [&](TLSynchroStringTest& t) {
             // UC counts the dead unit along with the living one, and DC and D each count it
             // again.
             t.add("Alive", a);
             t.add("Dead", b).setDead(true);
         },
         {" UC = 2 ", " DC = 1 ", " D = 1 "}},
        {"empty selections", [&](TLSynchroStringTest& t) { t.add("Alone", a); }, {" sel= 2700 "}},
        {"two units in player 0's selection, one in no player's",
         [&](TLSynchroStringTest& t) {
             // The three marked units raise the 2700 of empty selections by 3.
             t.add("S1", a).SelectedByPlayer[0] = true;
             t.add("S2", a).SelectedByPlayer[0] = true;
             t.add("S3", a).SelectedByPlayer[8] = true;
         },
         {" sel= 2703 "}},
        {"names as signed bytes",
         [&](TLSynchroStringTest& t) {
             // 'A' is 65 and the byte 0xE9 is -23 when signed, so the sum is 42; unsigned bytes
             // would give 298.
             t.add("A", a);
             t.add("\xE9", b);
         },
         {" Nam = 42 "}},
        {"six significant digits", [&](TLSynchroStringTest& t) { t.add("Odd", Ogre::Vector3(0.1234567f, 0, 0)); },
         {" PO = 0.123457 "}},
        {"targets, attack points, player-flown and intersection units",
         [&](TLSynchroStringTest& t) {
             TLUnit& hunter = t.add("Hunter", a);
             hunter.Target = &t.add("Prey", b);
             hunter.PointAttack = Ogre::Vector3(10, 20, 30.5f);
             hunter.Flags |= TLUnit::UF_PLAYER_FLOWN;
             hunter.IsIntersectionUnit = true;
         },
         {" TC = 1 ", " TP = 60.5 ", " M = 1 ", " I = 1"}},
        {"speeds, radii, health and visibility",
         [&](TLSynchroStringTest& t) {
             // The velocity adds 1 + 2 + 3.25 to Sp, while LSp stays 0 because the unit has no
             // flight data.
             TLUnit& unit = t.add("Fast", a);
             unit.Speed = Ogre::Vector3(1, 2, 3.25f);
             unit.BoundingRadius = 7.5f;
             unit.setHealth(42.0f);
             unit.setVisibleForPlayer(3, false);
         },
         {" Vis = 8 ", " BR = 7.5 ", " Sp = 6.25 ", " LSp = 0 ", " Heal = 42 "}},
        {"the state beside the units",
         [&](TLSynchroStringTest& t) {
             t.state.updateListSize = 4;
             t.state.playerUnitSlots = 2;
             t.state.deployMode[0] = true;
             t.state.deployMode[3] = true;
             t.state.planeCameraUnits = 1;
             t.state.shipCameraUnits = 3;
         },
         {" IU=4 ", " PU=2 ", " PL=50 ", " PCCU=1 ", " SCCU=3"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Units and state start afresh, so no count or mode leaks from one case into the next.
        units.clear();
        state = TLSynchroState();
        c.setUp(*this);
        // The added space closes a part that ends the text. With spaces on both sides, " PS = 21 "
        // cannot match a longer number such as 210.
        const std::string text = build() + " ";
        EXPECT_EQ(0u, text.find("Test::prefix Rnd = ")) << text;
        for (const std::string& part : c.expected)
            EXPECT_NE(std::string::npos, text.find(part)) << part << " in " << text;
    }
}

TEST_F(TLSynchroStringTest, writesTheTablePositionTwiceAndTheUniqueNameCounter)
{
    add("Ship", Ogre::Vector3(1, 2, 3)).IsShip = true;
    // Building the table and drawing once gives a known state; the position is read before the
    // text is built, so a draw made while building would show as a mismatch in the second text.
    OgreExt::Math::buildRandTable(77);
    OgreExt::Math::UnitRandom();
    QMCC::makeUniqueName(1234);
    const std::string position = std::to_string(OgreExt::Math::GetRandomPos());
    const std::string text = build();
    EXPECT_EQ(0u, text.find("Test::prefix Rnd = " + position + " Vis = ")) << text;
    EXPECT_NE(std::string::npos, text.find(" I = 0" + position + " sel= 2700 US=1234 IU=0 ")) << text;
    // Building only reads: a second string is the same.
    EXPECT_EQ(text, build());
}

TEST_F(TLSynchroStringTest, aircraftWithFlightDataAddTheirScaledLinearSpeedsBetweenSpeedsAndHealth)
{
    SynchroWeatherHost weather;
    TLUnitHost::install(&weather);
    const auto flying = [this](const std::string& name, std::uint32_t flags, float linSpeed) {
        TLUnit& unit = add(name, Ogre::Vector3::ZERO);
        unit.Flags |= flags;
        unit.PlaneData = new TLPlaneUnitData();
        unit.PlaneData->setLinSpeed(linSpeed, "test");
    };
    struct Case
    {
        float factor;
        const char* expected;
    };
    // The factor scales the sum of both aircraft: 100 + 50 gives 150, and 0.8 of that is 120.
    // Counting the unit without the plane flag would add its 1000 as well.
    for (const Case& c : {Case{1.0f, " LSp = 150 "}, Case{0.8f, " LSp = 120 "}})
    {
        SCOPED_TRACE(c.factor);
        units.clear();
        weather.factor = c.factor;
        flying("Fast", TLUnit::UF_IS_PLANE, 100.0f);
        flying("Slow", TLUnit::UF_IS_PLANE, 50.0f);
        // Flight data on what is no aircraft, and an aircraft without them.
        flying("Other", 0, 1000.0f);
        add("Parked", Ogre::Vector3::ZERO).Flags |= TLUnit::UF_IS_PLANE;
        const std::string text = build() + " ";
        const std::size_t part = text.find(c.expected);
        ASSERT_NE(std::string::npos, part) << text;
        EXPECT_LT(text.find(" Sp = "), part);
        // The two parts share one space. " LSp = 150 " has 11 characters, so " Heal = " must start
        // 10 after it, with nothing between them.
        EXPECT_EQ(part + std::string(c.expected).size() - 1, text.find(" Heal = "));
    }
    units.clear();
    TLUnitHost::install(&world.host);
}

// The mini string's digest of the units: each unit's place, heading and
// health at the string's six significant digits, in name order.  Changes
// that sums would hide show; what the rounding hides does not; nothing is
// drawn from the synchronised table.
TEST_F(TLSynchroStringTest, theUnitsDigestFollowsEachUnitAsTheStringRoundsIt)
{
    struct Case
    {
        const char* name;
        std::function<void()> change;
        bool differs;
    };
    // The changes look the units up by name when they run, so they reach the units made for that
    // round. The names must match those added below, as the map would otherwise insert an empty
    // entry.
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"a place below the rounding",
         [&] { units["Akagi"]->setPosition(Ogre::Vector3(1200.0001f, 10.0f, -40.0f)); }, false},
        {"a place", [&] { units["Akagi"]->setPosition(Ogre::Vector3(1201.0f, 10.0f, -40.0f)); }, true},
        {"two places that keep their sum",
         [&] {
             // 1201 + 299 equals 1200 + 300, so a plain sum of places would miss this change.
             units["Akagi"]->setPosition(Ogre::Vector3(1201.0f, 10.0f, -40.0f));
             units["Zuiho"]->setPosition(Ogre::Vector3(299.0f, 10.0f, 3.0f));
         },
         true},
        {"a heading",
         [&] {
             units["Zuiho"]->getSceneNode()->setOrientation(Ogre::Quaternion(Ogre::Degree(10), Ogre::Vector3::UNIT_Y));
         },
         true},
        {"a tenth of health", [&] { units["Zuiho"]->setHealth(79.9f); }, true},
        {"two healths that keep their sum",
         [&] {
             // 81 + 79 is still 160, the same total as two healths of 80.
             units["Akagi"]->setHealth(81.0f);
             units["Zuiho"]->setHealth(79.0f);
         },
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        units.clear();
        add("Akagi", Ogre::Vector3(1200.0f, 10.0f, -40.0f)).setHealth(80.0f);
        add("Zuiho", Ogre::Vector3(300.0f, 10.0f, 3.0f)).setHealth(80.0f);
        // Called for its side effect of filling `inNameOrder`; the text is dropped. The changes
        // alter the same units in place, so the list stays valid for the second digest.
        build();
        const std::uint64_t before = TLSynchroString::digestUnits(inNameOrder);
        c.change();
        // Read after the change and just before the second digest, so that a draw from the table
        // by the digest itself would move the position.
        const std::uint16_t drawn = OgreExt::Math::GetRandomPos();
        EXPECT_EQ(c.differs, TLSynchroString::digestUnits(inNameOrder) != before);
        EXPECT_EQ(drawn, OgreExt::Math::GetRandomPos());
    }
}

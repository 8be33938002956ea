/*
 * Writes an aircraft into an attribute tree, loads the tree into another aircraft and checks what
 * arrives there. Where a test needs a damaged or changed tree, it spoils a copy and leaves the
 * good one for the next row. Loading runs in two stages: load reads the values, and
 * resolveUnitLinks afterwards turns the saved name of the aimed unit into a link. Missing or wrong
 * values are told apart from kept ones by giving the receiving aircraft other values beforehand.
 * The last test follows the aircraft through the players' unit lists.
 */
#include "AircraftFlightTestSupport.h"
#include "QMCC.h"
#include "TLPlayerUnits.h"
#include "TLUnitManager.h"
#include "TreeValues.h"
#include "UnitSaveTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
class TLAirUnitSaveTest : public AircraftFlightFixture
{
protected:
    // Puts the aircraft at (0, 500, 0), a place that none of the points A, B and C shares, so a
    // position taken from the scene node shows up as wrong.
    TLAirUnit& fresh(const std::string& name) { return plane(name, Ogre::Vector3(0, 500, 0)); }
    static ObjectAttributeRef copy(const ObjectAttributeRef& node)
    {
        // Going through text gives a separate tree, so removing or changing a child in it leaves
        // the source node whole. It also takes the values through the text form on the way.
        return ObjectAttributeRef(QMCC::parseText(QMCC::saveTreeToText(node)));
    }
};

// All coordinates differ from one another, so swapped axes or swapped points cannot pass as equal.
const Ogre::Vector3 A(10, 300, 20);
const Ogre::Vector3 B(-30, 400, 5);
const Ogre::Vector3 C(400, 500, -70);
}

TEST_F(TLAirUnitSaveTest, theAircraftsKeysComeBackAsSaved)
{
    // Each row sets some fields on the aircraft to be saved and checks the same fields on the
    // loaded one, so a new saved key needs both halves.
    struct Case
    {
        const char* name;
        std::function<void(TLAirUnit&)> set;
        std::function<void(const TLAirUnit&)> check;
    };
    const Case cases[] = {
        {"a route of three points",
         [](TLAirUnit& p) {
             // The current point is 2, the last index of the three, and so differs from the 0 that
             // a refused index loads as.
             p.ConcretePathPoints = {A, B, C};
             p.ConcretePathPointsCurPoint = 2;
             p.ConcretePathPointsCicled = false;
         },
         [](const TLAirUnit& p) {
             EXPECT_EQ((std::vector<Ogre::Vector3>{A, B, C}), p.ConcretePathPoints);
             EXPECT_EQ(2, p.ConcretePathPointsCurPoint);
             EXPECT_FALSE(p.ConcretePathPointsCicled);
         }},
        {"landing on its airstrip",
         [](TLAirUnit& p) {
             p.LandingStatus = 2;
             p.NumPointInAirstrip = 1;
             p.AirstripName = "Carrier";
             p.MyAirstripUnitName = "Home";
         },
         [](const TLAirUnit& p) {
             EXPECT_EQ(2, p.LandingStatus);
             EXPECT_EQ(1, p.NumPointInAirstrip);
             EXPECT_EQ("Carrier", p.AirstripName);
             EXPECT_EQ("Home", p.MyAirstripUnitName);
         }},
        {"a wingman in its slot",
         [](TLAirUnit& p) {
             p.GroupLeaderName = "Leader";
             p.GroupLeaderPos = Ogre::Vector3(-20, 0, 15);
         },
         [](const TLAirUnit& p) {
             EXPECT_EQ("Leader", p.GroupLeaderName);
             EXPECT_EQ(Ogre::Vector3(-20, 0, 15), p.GroupLeaderPos);
         }},
        {"its own place, not the scene node's",
         [](TLAirUnit& p) {
             // Only the field moves to B while the aircraft was placed at (0, 500, 0). Saving the
             // scene node's place instead would bring back the wrong vector.
             p.Position = B;
             p.TargetPos = C;
             p.WaitHere = A;
         },
         [](const TLAirUnit& p) {
             EXPECT_EQ(B, p.Position);
             EXPECT_EQ(C, p.TargetPos);
             EXPECT_EQ(A, p.WaitHere);
         }},
        {"the state the step reads beyond the table",
         [](TLAirUnit& p) {
             p.LastSteeringPoint = C;
             // 1234.5 has an exact float value, so the check can ask for equality after the round
             // trip.
             p.LastReleaseDistanceSq = 1234.5f;
             p.MarkingDigits = {7, 3};
             p.TimeToReloadAARocket = 17;
             p.BaysPermanentState = true;
         },
         [](const TLAirUnit& p) {
             EXPECT_EQ(C, p.LastSteeringPoint);
             EXPECT_EQ(1234.5f, p.LastReleaseDistanceSq);
             EXPECT_EQ((std::array<std::int32_t, 2>{7, 3}), p.MarkingDigits);
             EXPECT_EQ(17, p.TimeToReloadAARocket);
             EXPECT_TRUE(p.BaysPermanentState);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TLAirUnit& saved = fresh("saved");
        c.set(saved);
        const ObjectAttributeRef node = writtenUnitNode(saved);
        TLAirUnit& loaded = fresh("loaded");
        // The receiving aircraft already has a route. Loading must replace it: appending would
        // give four points in the first row instead of three.
        loaded.ConcretePathPoints = {C};
        ASSERT_TRUE(loaded.load(node));
        // The checks run straight after load, without resolveUnitLinks, so they cover plain values
        // and names but no links between units.
        c.check(loaded);
    }
}

// Looks at the tree itself and not only at a round trip, since the names of the children are part
// of the saved form.
TEST_F(TLAirUnitSaveTest, theRouteIsSavedAsNumberedPointsAndAMissingOneLoadsEmpty)
{
    TLAirUnit& saved = fresh("saved");
    saved.ConcretePathPoints = {A, B, C};
    const ObjectAttributeRef node = writtenUnitNode(saved);
    const ObjectAttributeRef route = getChildObject(node, "ConcretePathPoints", false);
    ASSERT_TRUE(route);
    ASSERT_EQ(3u, route->childCount());
    // Numbering starts at 0, so the child "1" holds the second point, B.
    EXPECT_EQ(B, readVector3(getChildObject(route, "1", false), Ogre::Vector3::ZERO));
    node->removeChild("ConcretePathPoints");
    TLAirUnit& loaded = fresh("loaded");
    // With a point already in the route, an empty result proves that a missing key clears the
    // route and does not just leave it alone.
    loaded.ConcretePathPoints = {A};
    ASSERT_TRUE(loaded.load(node));
    EXPECT_TRUE(loaded.ConcretePathPoints.empty());
}

// A key that is absent gives zero, false or the zero vector, and the value the aircraft was built
// with is lost. Code that adds a key must expect this when it loads a node without it.
TEST_F(TLAirUnitSaveTest, aMissingKeyReadsItsTypesEmptyValueNotTheBuiltOne)
{
    const ObjectAttributeRef node = writtenUnitNode(fresh("saved"));
    struct Case
    {
        const char* key;
        std::function<bool(const TLAirUnit&)> empty;
    };
    const Case cases[] = {
        {"MaxSpeed", [](const TLAirUnit& p) { return p.MaxSpeed == 0.0f; }},
        {"FlyingHeightMax", [](const TLAirUnit& p) { return p.FlyingHeightMax == 0.0f; }},
        {"WaitHereFlag", [](const TLAirUnit& p) { return !p.WaitHereFlag; }},
        {"Basing", [](const TLAirUnit& p) { return p.Basing == 0; }},
        {"GroupLeaderPos", [](const TLAirUnit& p) { return p.GroupLeaderPos == Ogre::Vector3::ZERO; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        const ObjectAttributeRef without = copy(node);
        // Guards the row against a misspelled key: removing a child that was never there would
        // test nothing.
        ASSERT_TRUE(without->getChild(c.key));
        without->removeChild(c.key);
        TLAirUnit& loaded = fresh(std::string("loaded ") + c.key);
        // A new aircraft may have a zero slot already, so it gets a value first. The other keys
        // rely on what the aircraft is built with, and the check before loading confirms that none
        // of them starts out empty.
        loaded.GroupLeaderPos = A;
        ASSERT_FALSE(c.empty(loaded));
        ASSERT_TRUE(loaded.load(without));
        EXPECT_TRUE(c.empty(loaded));
    }
}

TEST_F(TLAirUnitSaveTest, theAimedUnitIsAimedAgainWhileItIsThere)
{
    TLAirUnit& target = fresh("target");
    TLAirUnit& saved = fresh("saved");
    saved.AimedUnit = &target;
    const ObjectAttributeRef node = writtenUnitNode(saved);
    // The link is saved as the unit's name, which is why it can only be restored by looking the
    // unit up.
    EXPECT_EQ(target.getName(), readChildValue<StringAttribute>(node, "AimedUnit", "", false, "test"));
    TLAirUnit& loaded = fresh("loaded");
    ASSERT_TRUE(loaded.load(node));
    // The lookup is a stage of its own after load, so that the units named in a save can all exist
    // before links are sought.
    ASSERT_TRUE(loaded.resolveUnitLinks());
    EXPECT_EQ(&target, loaded.AimedUnit.get());

    TLAirUnit& later = fresh("later");
    // The same node is now read with its target gone from the manager. Both stages must still
    // succeed, leaving no aimed unit and exactly one warning.
    manager->remove(target.getName());
    RecordingLogSink log;
    ASSERT_TRUE(later.load(node));
    ASSERT_TRUE(later.resolveUnitLinks());
    EXPECT_EQ(nullptr, later.AimedUnit.get());
    EXPECT_EQ(1, log.countContaining("the aimed unit"));
}

TEST_F(TLAirUnitSaveTest, anAimedUnitThatIsDestroyedIsLetGoAndNeverWrittenOrRead)
{
    TLAirUnit& aiming = fresh("aiming");
    {
        // This unit is held by the local reference alone and is not given to the manager, so the
        // end of the block destroys it.
        const TLUnitRef doomed(new TLAirUnit("doomed", makeObjectAttribute("flight_fighter"), unitRoot));
        aiming.AimedUnit = doomed.get();
        ASSERT_EQ(doomed.get(), aiming.AimedUnit.get());
    }
    // Nobody cleared the field by hand: the link does not keep its unit alive and turns null when
    // the unit goes.
    EXPECT_EQ(nullptr, aiming.AimedUnit.get());
    EXPECT_EQ("", readChildValue<StringAttribute>(writtenUnitNode(aiming), "AimedUnit", "?", false, "test"));
}

TEST_F(TLAirUnitSaveTest, nonsenseInTheNodeLoadsTheDefaultsWithAWarning)
{
    TLAirUnit& saved = fresh("saved");
    // The route, digits and speed differ from their defaults, so a row can tell a value that was
    // reset from one that was read.
    saved.ConcretePathPoints = {A, B};
    saved.MarkingDigits = {4, 2};
    saved.getPlaneData()->setLinSpeed(120.0f, "test");
    const ObjectAttributeRef good = writtenUnitNode(saved);
    struct Case
    {
        const char* name;
        // The spoil step damages one thing in the tree. The row then names the text of the single
        // warning expected and whether the load may go on.
        std::function<void(const ObjectAttributeRef&)> spoil;
        std::function<bool(const TLAirUnit&)> defaulted;
        const char* warned;
        bool loads;
    };
    const Case cases[] = {
        {"no tactical unit", [](const ObjectAttributeRef& n) { n->removeChild("TLUnit"); },
         [](const TLAirUnit&) { return true; }, "'TLUnit'", false},
        {"the tactical unit as a number",
         [](const ObjectAttributeRef& n) {
             n->removeChild("TLUnit");
             writeChildValue<IntegerAttribute>(n, "TLUnit", 7);
         },
         [](const TLAirUnit&) { return true; }, "'TLUnit'", false},
        {"a route point before the route",
         [](const ObjectAttributeRef& n) { writeChildValue<IntegerAttribute>(n, "ConcretePathPointsCurPoint", -4); },
         [](const TLAirUnit& p) { return p.ConcretePathPointsCurPoint == 0; }, "ConcretePathPointsCurPoint", true},
        {"a route entry that is no vector",
         [](const ObjectAttributeRef& n) {
             // One bad entry costs the whole route. The good point A is dropped as well, so the
             // aircraft never flies a route with a gap.
             writeChildValue<StringAttribute>(getChildObject(n, "ConcretePathPoints", false), "1", "north");
         },
         [](const TLAirUnit& p) { return p.ConcretePathPoints.empty(); }, "ConcretePathPoints", true},
        {"a speed as text",
         [](const ObjectAttributeRef& n) {
             n->removeChild("MaxSpeed");
             writeChildValue<StringAttribute>(n, "MaxSpeed", "fast");
         },
         [](const TLAirUnit& p) { return p.MaxSpeed == 0.0f; }, "MaxSpeed", true},
        {"a painted number of three digits",
         [](const ObjectAttributeRef& n) {
             // A digit has one place, so 12 is refused, and both digits become 0, including the
             // sound 2 in the second slot.
             writeChildValue<IntegerAttribute>(getChildObject(n, "MarkingDigits", false), "0", 12);
         },
         [](const TLAirUnit& p) { return p.MarkingDigits == std::array<std::int32_t, 2>{}; }, "MarkingDigits", true},
        {"a flight data as text",
         [](const ObjectAttributeRef& n) {
             n->removeChild("FlightData");
             writeChildValue<StringAttribute>(n, "FlightData", "none");
         },
         [](const TLAirUnit& p) { return p.getPlaneData()->getLinSpeed() == 100.0f; }, "FlightData", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ObjectAttributeRef node = copy(good);
        c.spoil(node);
        TLAirUnit& loaded = fresh(std::string("loaded ") + c.name);
        RecordingLogSink log;
        EXPECT_EQ(c.loads, loaded.load(node));
        EXPECT_TRUE(c.defaulted(loaded));
        // Exactly one warning is wanted, so a fault reported twice fails as well as one passed
        // over in silence. The sink is made after the aircraft, which keeps building messages out
        // of the count.
        EXPECT_EQ(1, log.countContaining(c.warned)) << testing::PrintToString(log.lines);
        // Values put in place of bad ones must also be fit to fly with, so an aircraft that loaded
        // takes one full step.
        if (c.loads)
            loaded.update();
    }
}

TEST_F(TLAirUnitSaveTest, aLoadedOwnerTakesTheAircraftIntoItsListAndTheBuiltOwnersListLetsItGo)
{
    const ObjectAttributeRef node = writtenUnitNode(fresh("saved"));
    // A wreck belongs to no player and is kept in the last list, where the
    // unsaved wreck's death put it.
    for (const std::int32_t player : {1, -1})
    {
        SCOPED_TRACE(player);
        const ObjectAttributeRef changed = copy(node);
        writeChildValue<IntegerAttribute>(getChildObject(changed, "TLUnit", false), "PlayerID", player);
        TLAirUnit& loaded = fresh("loaded");
        // Reads the list anew at each call and compares addresses, so it can be asked before and
        // after the load.
        const auto holds = [&](std::int32_t owner) {
            const std::vector<TLUnit*>& units = manager->getPlayerUnits(owner)->getUnits();
            return std::find(units.begin(), units.end(), &loaded) != units.end();
        };
        // As the battle's own build lists it under its owner.
        manager->getPlayerUnits(0)->addUnit(&loaded);
        ASSERT_TRUE(holds(0));
        ASSERT_TRUE(loaded.load(changed));
        EXPECT_EQ(player, loaded.PlayerID);
        // Both halves matter: an aircraft left in the old list as well would be listed under two
        // owners.
        EXPECT_FALSE(holds(0));
        EXPECT_TRUE(holds(player));
        // Gone from the battle, it is in no list: a step of the player's
        // control would otherwise meet it.
        const std::string name = loaded.getName();
        manager->remove(name);
        for (std::int32_t slot = 0; slot < TLUnitManager::PLAYER_SLOTS; ++slot)
            for (const TLUnit* unit : manager->getPlayerUnits(slot)->getUnits())
            {
                EXPECT_NE(name, unit->getName()) << slot;
            }
    }
}

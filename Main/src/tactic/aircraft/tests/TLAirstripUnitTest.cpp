/*
 * Checks an airfield's geometry and what hangs on it: the strip points, the four landing rings
 * with their markers, which aircraft it may base, its water-landing area, and the storing and
 * reading of its points. The strip points come first: they turn the airfield and place the rings,
 * which the next update builds and a change of the points throws away. Ring centres and strip
 * points are local to the airfield, so the tests turn them into world positions by its place and
 * heading. Many tests therefore call update once before they look at rings or areas.
 */
#include "AirstripTestSupport.h"
#include "TLArea.h"
#include "TLAreaAppearance.h"
#include "TLAreaManager.h"

#include <OgreBillboard.h>
#include <OgreBillboardSet.h>
#include <OgreMaterialManager.h>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Leaves room for the rounding that turning a vector by a quaternion brings.
constexpr float NEAR = 1e-3f;

// Compares axis by axis, so that a failure names the component that is off.
void expectNear(const Ogre::Vector3& expected, const Ogre::Vector3& actual, float tolerance = NEAR)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// Where the airfield's +X axis points in the world.
Ogre::Vector3 forward(const TLAirstripUnit& strip) { return strip.getSceneNode()->getOrientation() * Ogre::Vector3::UNIT_X; }

class TLAirstripUnitTest : public AirstripFixture
{
};
} // namespace

// The airfield's +X axis is turned to point from the exit towards the entry, on the ground plane.
// The defaults give -100 - 100, so -X; the second row gives 300 - (-200), so +X; the third gives
// 400 - (-100) along Z, with the heights of 20 and 5 left out.
TEST_F(TLAirstripUnitTest, theStripComesFromTheTemplateOrItsDefaultsAndTurnsTheAirfieldAlongIt)
{
    struct Case
    {
        const char* name;
        bool withPoints;
        Ogre::Vector3 entry, stop, exit;
        Ogre::Vector3 forward;
        bool logged;
    };
    const Ogre::Vector3 zero = Ogre::Vector3::ZERO;
    const Case cases[] = {
        // The defaults land towards -X: half a turn about the vertical.
        {"no points", false, zero, zero, zero, Ogre::Vector3(-1, 0, 0), true},
        {"points along +X", true, Ogre::Vector3(300, 0, 0), Ogre::Vector3(100, 0, 0), Ogre::Vector3(-200, 0, 0),
         Ogre::Vector3(1, 0, 0), false},
        {"points along +Z, heights ignored", true, Ogre::Vector3(0, 20, 400), zero, Ogre::Vector3(0, 5, -100),
         Ogre::Vector3(0, 0, 1), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The log keeps the lines of earlier rows, so the row is judged by how much the count
        // grows.
        const int errors = world.log.countContaining("Cannot find Airstrip_Points");
        TLAirstripUnit& strip =
            airfield(std::string("strip ") + c.name, Ogre::Vector3::ZERO, false,
                     stripTemplate("strip_template", c.withPoints, c.entry, c.stop, c.exit));
        EXPECT_EQ(errors + (c.logged ? 1 : 0), world.log.countContaining("Cannot find Airstrip_Points"));
        expectNear(c.withPoints ? c.entry : Ogre::Vector3(-100, 0, 0), strip.LandingPoint);
        expectNear(c.withPoints ? c.stop : zero, strip.StopPoint);
        expectNear(c.withPoints ? c.exit : Ogre::Vector3(100, 0, 0), strip.TakeoffPoint);
        expectNear(c.forward, forward(strip));
        // Making the airfield does not settle its type; that waits until getBasingType is asked.
        EXPECT_EQ(TLAirstripUnit::AS_UNKNOWN, strip.AirStripType);
        EXPECT_NE(0u, strip.Flags & TLUnit::UF_AIRSTRIP);
    }
}

// With a relative strip the first point becomes the airfield's place, and the distance to the
// second becomes a landing point on the local -X side. Here 1000 and 800 are 200 apart, so the
// landing point is at -200 and the heading runs from the second point to the first, along +X.
TEST_F(TLAirstripUnitTest, aRelativeStripStandsTheAirfieldAtTheFirstPointAndEndsAtTheStopPoint)
{
    TLAirstripUnit& strip = airfield("relative", Ogre::Vector3::ZERO);
    // Builds the rings first, so that the change of the points has something to throw away.
    strip.update();
    ASSERT_EQ(4u, strip.LandingRings.size());
    strip.setStripPoints(Ogre::Vector3(1000, 0, 500), Ogre::Vector3(800, 0, 500), Ogre::Vector3::ZERO, true, false);
    expectNear(Ogre::Vector3(1000, 0, 500), strip.getWorldPosition());
    expectNear(Ogre::Vector3(1, 0, 0), forward(strip));
    expectNear(Ogre::Vector3(-200, 0, 0), strip.LandingPoint);
    expectNear(Ogre::Vector3::ZERO, strip.TakeoffPoint);
    expectNear(Ogre::Vector3::ZERO, strip.StopPoint);
    // The old rings led to the old strip.
    EXPECT_TRUE(strip.LandingRings.empty());
    EXPECT_EQ(nullptr, strip.RingNode);

    // Kept orientation: only the points and the place change.
    strip.setStripPoints(Ogre::Vector3(0, 0, 0), Ogre::Vector3(0, 0, 300), Ogre::Vector3(10, 0, 0), true, true);
    // The new points lie along Z and would turn the airfield, but the last argument keeps the
    // heading it had.
    expectNear(Ogre::Vector3(1, 0, 0), forward(strip));
    // The points are 300 apart and the third argument moves the landing point by 10: -300 + 10 =
    // -290.
    expectNear(Ogre::Vector3(-290, 0, 0), strip.LandingPoint);
}

TEST_F(TLAirstripUnitTest, theFourRingsLeadDownToTheLandingPointWithMarkersOnlyForTheOwnersSide)
{
    // Same template and defaults for both; the last argument puts the second airfield on side 1,
    // while the local player is on side 0.
    TLAirstripUnit& own = airfield("own", Ogre::Vector3(1000, 0, 500));
    TLAirstripUnit& enemy = airfield("enemy", Ogre::Vector3(-1000, 0, 500), false, {}, nullptr, 1);
    own.update();
    enemy.update();
    struct Ring
    {
        Ogre::Vector3 centre;
        float radius;
    };
    // Measured from the default landing point at x = -100, the centres lie 400, 250, 100 and 0
    // before it and 50, 30, 10 and 0 above it, and the last ring sits on the point itself.
    const Ring expected[] = {{Ogre::Vector3(-500, 50, 0), 50}, {Ogre::Vector3(-350, 30, 0), 40},
                             {Ogre::Vector3(-200, 10, 0), 30}, {Ogre::Vector3(-100, 0, 0), 20}};
    // The rings themselves exist for both sides, since aircraft of either side are guided by them;
    // only the markers differ.
    for (const TLAirstripUnit* strip : {&own, &enemy})
    {
        SCOPED_TRACE(strip->Name);
        ASSERT_EQ(4u, strip->LandingRings.size());
        for (std::size_t i = 0; i < 4; ++i)
        {
            expectNear(expected[i].centre, strip->LandingRings[i].Centre);
            EXPECT_FLOAT_EQ(expected[i].radius, strip->LandingRings[i].Radius);
        }
    }
    // 64 + 51 + 38 + 25 markers, hidden until a pilot flies.
    ASSERT_NE(nullptr, own.RingBillboards);
    EXPECT_EQ(178, own.RingBillboards->getNumBillboards());
    EXPECT_FALSE(own.RingBillboards->isVisible());
    // The first marker is the top of the first ring: its centre is at height 50 and its radius is
    // 50, which makes 100.
    expectNear(Ogre::Vector3(-500, 100, 0), own.RingBillboards->getBillboard(0)->getPosition());
    ASSERT_NE(nullptr, own.RingNode);
    EXPECT_EQ("own/billboard_node", own.RingNode->getName());
    EXPECT_EQ(nullptr, enemy.RingBillboards);
    EXPECT_EQ(nullptr, enemy.RingNode);

    // One ring alone: the marker count follows the radius.
    for (const auto& [radius, markers] : {std::pair<float, int>{50.0f, 64}, {20.0f, 25}})
    {
        // Cleared first, so that the count is that of the one new ring and does not add to the 178
        // above. The node has to be made again before a ring can put markers on it.
        own.clearRings();
        own.createRingNode();
        own.addLandingRing(Ogre::Vector3::ZERO, radius);
        EXPECT_EQ(markers, own.RingBillboards->getNumBillboards()) << radius;
    }
}

// The airfields' ring markers share one copy of the ring material, which
// goes with the last markers that show it: a battle leaves no copy behind.
TEST_F(TLAirstripUnitTest, theRingMaterialsCopyGoesWithTheLastRingMarkers)
{
    // The copy's life is followed by its name in Ogre's material manager, which outlives the
    // airfields and would show a copy that stayed behind.
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    // Another test in the same process may have made it already, and Ogre throws when a material
    // of the same name is created twice.
    if (!materials.resourceExists("TL/LandingRing"))
        materials.create("TL/LandingRing", Ogre::RGN_DEFAULT);
    TLAirstripUnit& first = airfield("first", Ogre::Vector3(1000, 0, 500));
    TLAirstripUnit& second = airfield("second", Ogre::Vector3(-1000, 0, 500));
    first.update();
    second.update();
    ASSERT_NE(nullptr, first.RingBillboards);
    ASSERT_NE(nullptr, second.RingBillboards);
    // The same material name on both sets is what shows that they share one copy.
    EXPECT_EQ("landring_material", first.RingBillboards->getMaterialName());
    EXPECT_EQ("landring_material", second.RingBillboards->getMaterialName());
    first.clearRings();
    EXPECT_TRUE(materials.resourceExists("landring_material")) << "the second field's markers still show it";
    second.clearRings();
    EXPECT_FALSE(materials.resourceExists("landring_material"));
    // Markers made again take a copy again.
    first.createRingNode();
    ASSERT_NE(nullptr, first.RingBillboards);
    EXPECT_TRUE(materials.resourceExists("landring_material"));
    // Leaves the manager without the copy, so the next test starts as this one did.
    first.clearRings();
}

// Three things must hold together: the camera is the pilot's, the local player owns the airfield,
// and he flies an aircraft whose basing type the strip may show its rings to. The rows break one
// of them at a time, and the deck rows show that a land aircraft is turned away there.
TEST_F(TLAirstripUnitTest, theOwnerSeesTheRingsThroughThePilotsCameraWhileHeFliesAnAircraftThatMayLandThere)
{
    TLAirstripUnit& field = airfield("field", Ogre::Vector3(1000, 0, 500));
    TLShip& carrier = ship("carrier", "Carrier", Ogre::Vector3(-3000, 0, 0));
    TLAirstripUnit& deck = mounted(carrier, "deck", false);
    TLAirUnit& landPlane = based("Land", TLAirUnit::BK_LAND, Ogre::Vector3(0, 500, 0));
    TLAirUnit& carrierPlane = based("Carried", TLAirUnit::BK_CARRIER, Ogre::Vector3(0, 500, 100));
    struct Case
    {
        const char* what;
        TLAirstripUnit* strip;
        const char* camera;
        TLUnit* pilot;
        int myPlayer;
        bool shown;
    };
    const Case cases[] = {
        {"land airfield, pilot's camera, a land aircraft", &field, "CCPlane", &landPlane, 0, true},
        {"land airfield, pilot's camera, a carrier aircraft", &field, "CCPlane", &carrierPlane, 0, true},
        {"land airfield, pilot's camera, nothing flown", &field, "CCPlane", nullptr, 0, false},
        {"land airfield, the overview camera", &field, "CCGodView", &landPlane, 0, false},
        {"land airfield, no camera at all", &field, "none", &landPlane, 0, false},
        {"land airfield of the side but another player", &field, "CCPlane", &landPlane, 1, false},
        {"deck, pilot's camera, a carrier aircraft", &deck, "CCPlane", &carrierPlane, 0, true},
        {"deck, pilot's camera, a land aircraft", &deck, "CCPlane", &landPlane, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TLAirstripUnit& strip = *c.strip;
        // The first call makes the markers. It still runs with the camera and pilot of the row
        // before, so the result is read only after the second call.
        strip.update();
        ASSERT_NE(nullptr, strip.RingBillboards);
        // The field and the deck serve several rows, so the markers and the flag are both put back
        // to hidden; otherwise they could disagree at the start of a row.
        strip.RingBillboards->setVisible(false);
        strip.LandingRingsVisible = false;
        flight.activeCamera = c.camera;
        flight.localUnit = c.pilot;
        flight.myPlayer = c.myPlayer;

        strip.update();

        EXPECT_EQ(c.shown, strip.LandingRingsVisible);
        EXPECT_EQ(c.shown, strip.RingBillboards->isVisible());
        // Rows that expect hidden rings have nothing left to hide.
        if (!c.shown)
            continue;
        // Leaving the pilot's camera hides them again, whoever flies.
        flight.activeCamera = "CCGodView";
        flight.localUnit = nullptr;
        strip.update();
        EXPECT_FALSE(strip.LandingRingsVisible);
        EXPECT_FALSE(strip.RingBillboards->isVisible());
    }
    flight.myPlayer = 0;
}

// Ring numbers run from 0 to 3. Outside that range a centre is the zero vector and no point is
// inside, while the corridor has rules of its own for wrong numbers.
TEST_F(TLAirstripUnitTest, ringQueriesUseWorldCentresAndRefuseIndicesOutOfRange)
{
    // The default strip turns the airfield half a turn: local -X is world +X.
    TLAirstripUnit& strip = airfield("queried", Ogre::Vector3(1000, 0, 500));
    strip.update();
    // The local centre (-500, 50, 0) turned by half a turn is (500, 50, 0); with the airfield at
    // (1000, 0, 500) that makes (1500, 50, 500).
    const Ogre::Vector3 ring0(1500, 50, 500);
    const Ogre::Vector3 ring3(1100, 0, 500);
    expectNear(ring0, strip.getRingWorldCentre(0));
    expectNear(ring3, strip.getRingWorldCentre(3));
    const std::vector<TLLandingRing> path = strip.getLandingPath();
    ASSERT_EQ(4u, path.size());
    expectNear(ring0, path[0].Centre);
    EXPECT_FLOAT_EQ(50.0f, path[0].Radius);
    // The caller's copy is its own: a later call does not change it.
    TLAirstripUnit& other = airfield("other", Ogre::Vector3(-4000, 0, 0));
    other.update();
    (void)other.getLandingPath();
    expectNear(ring0, path[0].Centre);

    EXPECT_EQ(Ogre::Vector3::ZERO, strip.getRingWorldCentre(7));
    EXPECT_EQ(Ogre::Vector3::ZERO, strip.getRingWorldCentre(-1));
    struct Inside
    {
        std::int32_t index;
        Ogre::Vector3 point;
        bool inside;
    };
    // One unit inside and one outside the radius of 50, then one inside the last ring's 20. The
    // other rows use a true centre with a wrong number, so only the number can cause the refusal.
    const Inside insides[] = {{0, ring0 + Ogre::Vector3(0, 49, 0), true},
                              {0, ring0 + Ogre::Vector3(0, 51, 0), false},
                              {3, ring3 + Ogre::Vector3(0, 0, 19), true},
                              {7, ring0, false},
                              {-1, ring0, false}};
    for (const Inside& c : insides)
        EXPECT_EQ(c.inside, strip.isInsideRing(c.index, c.point)) << c.index << " " << c.point;

    // Two equal valid numbers accept any point. If both numbers are out of range the answer is no;
    // if just one is, it is yes wherever the point lies. Only two different valid rings are
    // measured, as a sphere around their midpoint.
    struct Corridor
    {
        std::int32_t a, b;
        Ogre::Vector3 point;
        bool inside;
    };
    // Far beyond any ring, so a yes for it can come only from the rules about the numbers.
    const Ogre::Vector3 far(99999, 0, 99999);
    // Rings 0 and 3: midpoint (1300, 25, 500), reach 400.8 + 50 + 20.
    const Corridor corridors[] = {
        {1, 1, far, true},       {2, 2, ring0, true},   {7, 9, ring0, false}, {-1, 4, ring0, false},
        {0, 7, far, true},       {-3, 2, far, true},    {0, 3, Ogre::Vector3(1300, 25, 500), true},
        {0, 3, Ogre::Vector3(1300, 25, 960), true},     {0, 3, Ogre::Vector3(1300, 25, 980), false},
    };
    // The two measured points lie 460 and 480 to the side of the midpoint, just within and just
    // beyond the reach.
    for (const Corridor& c : corridors)
        EXPECT_EQ(c.inside, strip.isInRingCorridor(c.a, c.b, c.point)) << c.a << "," << c.b << " " << c.point;
}

// The type comes from what the airfield stands on: sea, land, or a ship, where a catapult differs
// from a deck. It is worked out on the first getBasingType call and then kept, so the order of the
// calls below matters.
TEST_F(TLAirstripUnitTest, whichAircraftAnAirfieldTakesFollowsItsBasingType)
{
    // An island east of x = 5000; the sea elsewhere.
    flight.ground = [](float x, float) { return x > 5000.0f ? 20.0f : -50.0f; };
    TLAirstripUnit& water = airfield("water", Ogre::Vector3(0, 0, 0));
    TLAirstripUnit& land = airfield("land", Ogre::Vector3(8000, 0, 0));
    // Still unknown, a type is read as it stands: land and carrier aircraft.
    TLAirUnit& probe = based("probe", TLAirUnit::BK_FLY_BOAT, Ogre::Vector3(0, 500, 0));
    // Must come before getBasingType. Asking about an aircraft does not work out the type, so the
    // flying boat is refused here although the same airfield takes it in the table below.
    EXPECT_FALSE(water.canBasePlane(probe));
    EXPECT_EQ(TLAirstripUnit::AS_WATER, water.getBasingType());
    EXPECT_EQ(TLAirstripUnit::AS_LAND, land.getBasingType());
    // Worked out once: the ground under it no longer matters.
    flight.ground = [](float, float) { return 20.0f; };
    EXPECT_EQ(TLAirstripUnit::AS_WATER, water.getBasingType());

    TLAirstripUnit& catapult = mounted(ship("cruiser", "Linkor", Ogre::Vector3(0, 0, 3000)), "catapult", true);
    TLAirstripUnit& deck = mounted(ship("carrier", "Avianosec", Ogre::Vector3(0, 0, -3000)), "deck", false);
    TLAirstripUnit& otherDeck = mounted(ship("tender", "Esminec", Ogre::Vector3(3000, 0, 0)), "tender deck", false);
    // A deck stands on its ship, never on the water.
    EXPECT_EQ(TLAirstripUnit::AS_LAND, deck.getBasingType());
    // Both decks count as land, like the airfield on the island, yet the table treats all three
    // differently: the ship's type decides what a deck takes.
    EXPECT_EQ(TLAirstripUnit::AS_LAND, otherDeck.getBasingType());
    EXPECT_EQ(TLAirstripUnit::AS_CATAPULT, catapult.getBasingType());

    struct Case
    {
        const TLAirstripUnit* strip;
        // Accepted: ShipWater, Carrier, Land, FlyBoat.
        bool takes[4];
    };
    // The last deck stands on a ship of type Esminec and takes nothing, while the one on the
    // Avianosec takes carrier aircraft but no land aircraft.
    const Case cases[] = {
        {&water, {true, false, false, true}},     {&land, {false, true, true, false}},
        {&catapult, {true, false, false, false}}, {&deck, {false, true, false, false}},
        {&otherDeck, {false, false, false, false}},
    };
    std::vector<TLAirUnit*> planes;
    // Basing types run from 1 to 4 in the order of the takes array, so an aircraft at index i has
    // type i + 1.
    for (std::int32_t basing = 1; basing <= 4; ++basing)
        planes.push_back(&based("basing " + std::to_string(basing), basing, Ogre::Vector3(0, 500, 0)));
    for (const Case& c : cases)
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(c.takes[i], c.strip->canBasePlane(*planes[i])) << c.strip->Name << " basing " << i + 1;
}

// Only an airfield that takes seaplanes gets an area, named after it with _CatapultArea at the
// end. The update makes it once and hides it; showing it is a separate call.
TEST_F(TLAirstripUnitTest, aCatapultsWaterLandingAreaIsSizedByItsShipAndStartsHidden)
{
    // Sea everywhere, so that the free airfield below works out as a water airfield.
    flight.ground = [](float, float) { return -50.0f; };
    // Without an area manager the airfield works on and says so once.
    TLAirstripUnit& early = mounted(ship("early", "Linkor", Ogre::Vector3(0, 0, 0)), "early catapult", true);
    // Two updates but one line in the log: the complaint is not repeated on every step.
    early.update();
    early.update();
    EXPECT_EQ(nullptr, early.CatapultArea);
    EXPECT_EQ(1, world.log.countContaining("airfield 'early catapult' has no water-landing area"));

    // Making the manager is enough: it is not handed to the airfields, whose next update makes use
    // of it.
    auto areas = std::make_unique<TLAreaManager>(world.scene);
    areas->registerStandardFactories();
    TLAirstripUnit& catapult = mounted(ship("cruiser", "Linkor", Ogre::Vector3(0, 0, 3000), 100.0f), "catapult", true);
    TLAirstripUnit& water = airfield("water", Ogre::Vector3(2000, 30, -400));
    TLAirstripUnit& land = mounted(ship("carrier", "Avianosec", Ogre::Vector3(-3000, 0, 0)), "deck", false);
    for (TLAirstripUnit* strip : {&catapult, &water, &land})
        strip->update();
    EXPECT_EQ(nullptr, land.CatapultArea);
    // Looked up by name as well, since a null pointer in the airfield would not show an area left
    // in the manager.
    EXPECT_EQ(nullptr, areas->getArea("deck_CatapultArea"));
    // A catapult has no rings; neither has a water airfield.
    EXPECT_TRUE(catapult.LandingRings.empty());
    EXPECT_TRUE(water.LandingRings.empty());

    struct Case
    {
        TLAirstripUnit* strip;
        float d1, d2;
    };
    for (const Case& c : {Case{&catapult, 300.0f, 32.0f}, Case{&water, 600.0f, 56.0f}})
    {
        SCOPED_TRACE(c.strip->Name);
        TLArea* area = areas->getArea(c.strip->Name + "_CatapultArea");
        ASSERT_NE(nullptr, area);
        EXPECT_EQ(area, c.strip->CatapultArea);
        EXPECT_EQ("Circular", area->getType());
        EXPECT_EQ("Solid", area->getAppearance()->getType());
        float d1 = 0.0f;
        float d2 = 0.0f;
        // The first value is the radius: for the water airfield it is 600, so a point 590 away is
        // inside and one 610 away is not, as checked further down.
        area->getDimensions(d1, d2);
        EXPECT_FLOAT_EQ(c.d1, d1);
        EXPECT_FLOAT_EQ(c.d2, d2);
        EXPECT_EQ(Ogre::ColourValue(0.0f, 1.0f, 0.0f, 0.2f), area->getAppearance()->getColour());
        EXPECT_FALSE(area->isVisible());
        // Turned on here and left on, so the update below runs with a visible area.
        c.strip->setCatapultAreaVisible(true);
        EXPECT_TRUE(area->isVisible());
        // Made once: later steps keep the same area.
        c.strip->update();
        EXPECT_EQ(area, areas->getArea(c.strip->Name + "_CatapultArea"));
    }
    // Where a seaplane lands to be taken in: around the water airfield.
    EXPECT_TRUE(water.CatapultArea->isInside(Ogre::Vector3(2000 + 590, 0, -400)));
    EXPECT_FALSE(water.CatapultArea->isInside(Ogre::Vector3(2000 + 610, 0, -400)));

    // The airfield's end takes its area along.
    manager->remove("water");
    // The area is looked for only after two steps of the manager, which gives the removal time to
    // run its course.
    manager->update(0.03f);
    manager->update(0.03f);
    EXPECT_EQ(nullptr, areas->getArea("water_CatapultArea"));
}

// A full circle through both stores: one airfield writes its points to a map entry and to a
// mission element, and fresh airfields read them back. Points that are missing from the store are
// read as zero and replace the defaults the airfield was made with.
TEST_F(TLAirstripUnitTest, theStripPointsGoIntoTheMapEntryAndTheMissionElementAndComeBack)
{
    // The three points differ in x and share a height and a z that are not zero, so a mixed-up
    // point or a dropped component would show.
    TLAirstripUnit& island =
        airfield("island", Ogre::Vector3(500, 0, 0), false,
                 stripTemplate("island_template", true, Ogre::Vector3(-300, 2, 5), Ogre::Vector3(-20, 2, 5),
                               Ogre::Vector3(150, 2, 5)));
    island.update();
    const ObjectAttributeRef layout = makeObjectAttribute("Units");
    // The record is added to the layout under the airfield's own name, which is how it is found
    // below.
    island.writeRecreationRecord(layout);
    const ObjectAttributeRef entry = getChildObject(layout, "island", false);
    ASSERT_TRUE(entry);
    // The fallback of 9 on every axis matches none of the points, so a missing entry fails here
    // instead of passing by chance.
    expectNear(Ogre::Vector3(-20, 2, 5), readVector3(getChildObject(entry, "vStopPoint", false), Ogre::Vector3(9)));
    expectNear(Ogre::Vector3(150, 2, 5), readVector3(getChildObject(entry, "vTakeoffPoint", false), Ogre::Vector3(9)));
    expectNear(Ogre::Vector3(-300, 2, 5),
               readVector3(getChildObject(entry, "vLandingPoint", false), Ogre::Vector3(9)));

    TiXmlElement element("Unit");
    // A point the mission file holds already stays as it is.
    TiXmlElement kept("vStopPoint");
    // Only X is set. Read back, the point is (7, 0, 0), so a missing Y or Z counts as 0.
    kept.SetAttribute("X", "7");
    element.InsertEndChild(kept);
    island.writeStripPointsXml(&element);
    int count = 0;
    for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        ++count;
    // The stop point that was there plus the take-off and landing points; a count of 4 would mean
    // that the stop point was written a second time.
    EXPECT_EQ(3, count);

    struct Case
    {
        const char* name;
        std::function<void(TLAirstripUnit&)> read;
        Ogre::Vector3 stop, takeoff, landing;
    };
    // The reader is the only thing that varies. The second row expects the stop point of 7 and not
    // -20, which shows that the kept value is also the one that is read.
    const Case cases[] = {
        {"map entry", [&entry](TLAirstripUnit& s) { s.readRecreationRecord(entry); }, Ogre::Vector3(-20, 2, 5),
         Ogre::Vector3(150, 2, 5), Ogre::Vector3(-300, 2, 5)},
        {"mission element", [&element](TLAirstripUnit& s) { s.readStripPointsXml(&element); },
         Ogre::Vector3(7, 0, 0), Ogre::Vector3(150, 2, 5), Ogre::Vector3(-300, 2, 5)},
        {"empty map entry", [](TLAirstripUnit& s) { s.readRecreationRecord(makeObjectAttribute("blank")); },
         Ogre::Vector3::ZERO, Ogre::Vector3::ZERO, Ogre::Vector3::ZERO},
        {"empty element", [](TLAirstripUnit& s) {
             TiXmlElement blank("Unit");
             s.readStripPointsXml(&blank);
         },
         Ogre::Vector3::ZERO, Ogre::Vector3::ZERO, Ogre::Vector3::ZERO},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TLAirstripUnit& copy = airfield(std::string("copy ") + c.name, Ogre::Vector3(500, 0, 0));
        // Builds rings for the default strip, so that the reading has old ones to throw away.
        copy.update();
        ASSERT_EQ(4u, copy.LandingRings.size());
        c.read(copy);
        expectNear(c.stop, copy.StopPoint);
        expectNear(c.takeoff, copy.TakeoffPoint);
        expectNear(c.landing, copy.LandingPoint);
        // The rings follow the strip read, from the next step on.
        EXPECT_TRUE(copy.LandingRings.empty());
        copy.update();
        ASSERT_EQ(4u, copy.LandingRings.size());
        // The first ring lies 400 before the landing point: -300 gives -700, and a landing point
        // of zero gives -400.
        EXPECT_FLOAT_EQ(c.landing.x - 400.0f, copy.LandingRings[0].Centre.x);
        expectNear(c.landing, copy.LandingRings[3].Centre);
    }
}

// Ogre works out derived positions when the scene is updated, so after a ship has moved they can
// still be the old ones. toWorld and worldOrientation have to give the present place all the same.
TEST_F(TLAirstripUnitTest, aDecksWorldPointsFollowItsShipWhetherOrNotTheSceneWasBroughtUpToDate)
{
    TLShip& carrier = ship("Carrier", "Avianosec", Ogre::Vector3::ZERO);
    TLAirstripUnit& deck = mounted(carrier, "Deck", false);
    const Ogre::Vector3 landing = deck.LandingPoint;
    const Ogre::Vector3 before = deck.toWorld(landing);
    // The ship sails and turns; nothing draws the scene in between, as on a
    // machine that does not draw every step.
    carrier.getSceneNode()->setPosition(Ogre::Vector3(300, 0, -200));
    // The node is moved and turned directly, with no scene update afterwards, so that stale
    // derived values would be caught.
    carrier.getSceneNode()->setOrientation(Ogre::Quaternion(Ogre::Degree(90), Ogre::Vector3::UNIT_Y));
    // Both results are taken before the scene is updated below; afterwards even stale reading
    // would give the right answer.
    const Ogre::Vector3 moved = deck.toWorld(landing);
    const Ogre::Quaternion turned = deck.worldOrientation();
    // From here on Ogre's own derived values are up to date and serve as the yardstick.
    unitRoot->_update(true, false);
    expectNear(deck.getSceneNode()->_getDerivedOrientation() * landing + deck.getSceneNode()->_getDerivedPosition(),
               moved);
    // Compared by angle, since two quaternions of opposite sign describe the same turn.
    EXPECT_TRUE(turned.equals(deck.getSceneNode()->_getDerivedOrientation(), Ogre::Degree(0.01f)));
    // Guards against an empty success, where neither the ship nor the yardstick had moved. The
    // ship alone went about 360, from 300 along X and 200 along Z.
    EXPECT_GT(moved.distance(before), 100.0f);
}

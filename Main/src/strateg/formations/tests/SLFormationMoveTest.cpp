/*
 * Checks how a formation gets its fuel range, turns a goal into a route and falls back on a
 * refuelling trip when the goal is too far. MoveWorld supplies the map, the two players and the
 * bases; a test places a cruiser formation, gives it a goal by moveTo or by a queued order, and
 * reads back the route, the task and the queue. A goal in range gives a route and FT_MARCH, while
 * one beyond it puts orders to refuel at an own base at the head of the queue. The later tests
 * cover the route drawn from goal to goal through the queue.
 */
#include "SLFormation.h"

#include "CargoHold.h"
#include "FormationOrderTestSupport.h"
#include "GoToBaseAction.h"
#include "GoToPointAction.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLEnemyFinder.h"
#include "SLFormationMapTestSupport.h"
#include "SLFormationPlayersTestSupport.h"
#include "SLFuelManager.h"
#include "SLGridMap.h"
#include "SLPathCostModel.h"
#include "SLPlayer.h"
#include "SLScoutManager.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
// Ships of a tank of 100 that burn 2 an hour at their own speed; the
// fighter's tank is empty.
void fuelShips(SLFormationTestWorld& world)
{
    // A full tank of 100 at 2 an hour lasts 50 hours, the figure behind the expected ranges below.
    for (const char* model : {"Ships.Cruiser", "Ships.Carrier", "Ships.Tanker"})
    {
        writeChildValue<FloatAttribute>(world.node(model), "Fuel", 100.0f);
        writeChildValue<FloatAttribute>(world.node(std::string(model) + ".Prototype"), "FuelConsumption", 2.0f);
    }
    writeChildValue<FloatAttribute>(world.node("Airplanes.Fighter.Prototype"), "MaxFuel", 50.0f);
}

// A unit of the model with a full tank of 100.
std::int32_t fuelled(SLFormationTestWorld& world, const char* model)
{
    const std::int32_t id = world.unit(model);
    world.get(id)->setFuel(100.0f);
    return id;
}

// Reads the speed from a probe unit that joins no formation and is destroyed at once, so the
// expected values follow the parameters instead of repeating them.
float speedOf(SLFormationTestWorld& world, const char* model)
{
    const std::int32_t probe = world.unit(model);
    const float speed = world.get(probe)->getSpeed();
    world.units->destroyUnit(probe, "probe");
    return speed;
}

// The map world with the two players, a base manager and ships that reach
// 0.512 × 50 × the cruiser's speed.
struct MoveWorld : SLFormationMapWorld
{
    // `wall`: the cells of the fourth column down to the sixth row close
    // to ships.
    explicit MoveWorld(bool wall = false)
    {
        // The base class has already written an open pass map and loaded it, so the file is
        // replaced and the map built again. The old map is dropped first; otherwise the new one
        // would be constructed while the old one still exists.
        if (wall)
        {
            std::vector<std::uint8_t> cells(64 * 40, 0);
            // Column 3 covers x from 192 to 256 and rows 0 to 5 cover y from 0 to 384, right
            // across the straight way from x 32 to x 288 used below.
            for (int row = 0; row < 6; ++row)
                cells[std::size_t(row * 64 + 3)] = 255;
            files.writeMap("StrategPassMap.map", mapGridFile(64, 40, cells));
            map.reset();
            map = std::make_unique<SLStrategMap>(nullptr, nullptr);
        }
        fuelShips(*this);
        ai = makeFormationTestPlayers(*this);
        // The node is created before the manager is built on it; baseAt adds the single bases
        // under it later.
        getChildObject(host.params, "Bases", true);
        bases = std::make_unique<SLBaseManager>(node("Bases"));
    }
    // This body runs before the members and the base class are destroyed, so the formations go
    // while bases, players, zones and map still exist. Without it `bases` and `ai` would die
    // first, as members of the derived class, and the formations after them.
    ~MoveWorld()
    {
        formations.reset();
        bases.reset();
        ai.reset();
    }
    // A cruiser formation of usa at the point, seeking its way as ships do.
    SLFormation& cruisers(float x, float y)
    {
        // Owner, position and zone are set before the ship joins, and updateParams comes last so
        // that the formation's values include the ship.
        SLFormation& made = placed(x, y, 0);
        made.addUnit(fuelled(*this, "Ships.Cruiser"), false);
        made.updateParams();
        return made;
    }
    // A base of `owner` at about the point (the map's geography rounds it).
    SLBase& baseAt(const std::string& name, float x, float y, std::uint8_t owner)
    {
        float longitude = 0.0f;
        float latitude = 0.0f;
        // Bases are configured in longitude and latitude, so the point is converted and written
        // before createBase. A test that needs the exact spot must ask the base for its position.
        map->mapToGeo(Ogre::Vector2(x, y), longitude, latitude);
        const ObjectAttributeRef config = getChildObject(node("Bases"), name, true);
        writeChildValue<FloatAttribute>(config, "Longitude", longitude);
        writeChildValue<FloatAttribute>(config, "Latitude", latitude);
        SLBase& made = *bases->getBase(bases->createBase(name));
        made.setOwner(owner);
        return made;
    }

    std::unique_ptr<SLMainAI> ai;
    std::unique_ptr<SLBaseManager> bases;
};

// Lists the queue from the current order onward; parallel orders are counted separately and do not
// appear here.
std::vector<std::string> queuedNames(const SLFormation& formation)
{
    std::vector<std::string> names;
    for (const SLFormationAction* action : formation.getActions())
        names.push_back(action->getName());
    return names;
}
}

// The range is speed times the hours until the first tank runs dry. This world has no map, so the
// result stays in geographic units.
TEST(SLFormation, fuelRangeAtTheFormationsSpeed)
{
    struct Case
    {
        const char* what;
        // Builds the formation; gives the expected range in geographic units.
        std::function<float(SLFormationTestWorld&, SLFormation&)> build;
    };
    const Case cases[] = {
        {"the driest ship limits it",
         [](SLFormationTestWorld& w, SLFormation& f) {
             f.addUnit(fuelled(w, "Ships.Cruiser"), false);
             const std::int32_t dry = fuelled(w, "Ships.Cruiser");
             w.get(dry)->setFuel(40.0f);
             f.addUnit(dry, false);
             // The drier ship has 40 / 2 = 20 hours, against 50 for the full one.
             return speedOf(w, "Ships.Cruiser") * 40.0f / 2.0f;
         }},
        {"a slower ship makes the others burn less",
         [](SLFormationTestWorld& w, SLFormation& f) {
             f.addUnit(fuelled(w, "Ships.Cruiser"), false);
             f.addUnit(fuelled(w, "Ships.Carrier"), false);
             const float slow = speedOf(w, "Ships.Carrier");
             // Consumption falls with the cube of the speed ratio. A ship held to half its own
             // speed would burn an eighth, 0.25 instead of 2 an hour, and its 100 would last 400
             // hours. The carrier runs at its own full speed and burns its full 2.
             const float pace = std::pow(slow / speedOf(w, "Ships.Cruiser"), 3.0f);
             return std::min(slow * 100.0f / 2.0f, slow * 100.0f / (pace * 2.0f));
         }},
        {"a mixed formation ignores its airplanes' fuel",
         [](SLFormationTestWorld& w, SLFormation& f) {
             f.addUnit(fuelled(w, "Ships.Carrier"), false);
             const std::int32_t fighter = w.unit("Airplanes.Fighter");
             // The empty fighter would bring the range to 0 if its tank counted.
             w.get(fighter)->setFuel(0.0f);
             w.child(f, {fighter}, "Fighter_Group");
             return speedOf(w, "Ships.Carrier") * 100.0f / 2.0f;
         }},
        {"a tanker with oil shares it among the ships",
         [](SLFormationTestWorld& w, SLFormation& f) {
             const std::int32_t tanker = fuelled(w, "Ships.Tanker");
             w.get(tanker)->getCargoHold()->add("Resources", "Oil", 500.0);
             f.addUnit(tanker, false);
             f.addUnit(fuelled(w, "Ships.Cruiser"), false);
             // Cargo oil and both tanks form one pool: 500 + 200 = 700, burnt at 2 + 2 = 4 an
             // hour, lasts 175 hours. The tanker's speed is taken as the pace of the formation.
             return (500.0f + 200.0f) / 4.0f * speedOf(w, "Ships.Tanker");
         }},
        {"oil without consumption: no limit",
         [](SLFormationTestWorld& w, SLFormation& f) {
             // Written before the tanker is made. With a total consumption of 0 there is nothing
             // to divide by, and the fixed value 100000 stands for no limit.
             writeChildValue<FloatAttribute>(w.node("Ships.Tanker.Prototype"), "FuelConsumption", 0.0f);
             const std::int32_t tanker = fuelled(w, "Ships.Tanker");
             w.get(tanker)->getCargoHold()->add("Resources", "Oil", 500.0);
             f.addUnit(tanker, false);
             return 100000.0f;
         }},
        {"a ship that cannot move goes nowhere",
         [](SLFormationTestWorld& w, SLFormation& f) {
             writeChildValue<FloatAttribute>(w.node("Ships.Cruiser"), "Speed", 0.0f);
             f.addUnit(fuelled(w, "Ships.Cruiser"), false);
             return 0.0f;
         }},
        {"no units: no limit", [](SLFormationTestWorld&, SLFormation&) { return 100000.0f; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFormationTestWorld world;
        fuelShips(world);
        SLFormation& formation = world.formation();
        const float expected = c.build(world, formation);
        // The builders only add units; the totals are brought up to date here, before the range is
        // read.
        formation.updateParams();
        // The tolerance scales with the expected value, so for the ship that cannot move it is 0
        // and the range must be exactly 0.
        EXPECT_NEAR(expected, formation.getFuelRange(), expected * 1e-5f);
    }
}

// The map is 4096 units wide for a geographic width of 8000, which gives the factor 0.512; 50 is
// the hours in a full tank.
TEST(SLFormation, fuelRangeIsGivenInMapUnits)
{
    MoveWorld world;
    SLFormation& formation = world.cruisers(100.0f, 100.0f);
    EXPECT_NEAR(0.512f * speedOf(world, "Ships.Cruiser") * 50.0f, formation.getFuelRange(), 0.01f);
}

// The march is the same in both cases; selection decides only whether the route is also copied to
// the shown route.
TEST(SLFormation, moveToAPointInRangeMarchesThereAndShowsTheRouteWhenSelected)
{
    struct Case
    {
        const char* what;
        bool selected;
    };
    for (const Case& c : {Case{"not selected", false}, Case{"selected", true}})
    {
        SCOPED_TRACE(c.what);
        MoveWorld world;
        SLFormation& formation = world.cruisers(32.0f, 32.0f);
        formation.setSelected(c.selected);
        ASSERT_TRUE(formation.moveTo(288.0f, 40.0f, false));
        // Open water: straight from the position to the point.
        const std::vector<Ogre::Vector2> expected = {{32.0f, 32.0f}, {288.0f, 40.0f}};
        EXPECT_EQ(expected, formation.getRoute().getPoints());
        EXPECT_EQ(FT_MARCH, formation.getTask());
        // The formation turns to the route's course at once, before it has moved. The goal lies
        // slightly off the horizontal, so the course cannot be 0 by chance.
        EXPECT_NEAR(formation.getRoute().getCourse(), formation.getCourse(), 1e-6f);
        EXPECT_GT(formation.getCourse(), 0.0f);
        EXPECT_EQ(c.selected ? expected : std::vector<Ogre::Vector2>(), formation.getShownRoute().getPoints());
    }
}

// The danger grid matters only to a transporter, and only its owner's grid is set here. The search
// lays it over the path costs for its own duration.
TEST(SLFormation, aTransporterRoutesAroundItsOwnersDangerAndTheSearchLeavesNoOverlay)
{
    struct Case
    {
        const char* what;
        bool transporter;
        bool danger;
        bool straight;
    };
    const Case cases[] = {
        {"a transporter over a zero grid", true, false, true},
        {"a transporter with a danger on its way", true, true, false},
        {"another formation pays no heed to the danger", false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MoveWorld world;
        SLFormation& formation = world.cruisers(32.0f, 32.0f);
        formation.setTransporter(c.transporter);
        // The cell of map units 128 to 192 across the straight way.
        if (c.danger)
        {
            // The danger has to be there before moveTo, since the route is worked out inside that
            // call.
            ASSERT_TRUE(world.ai->getPlayer(0)->getDangerMap().setValue(2, 0, 100));
        }

        ASSERT_TRUE(formation.moveTo(288.0f, 40.0f, false));
        const std::vector<Ogre::Vector2> straight = {{32.0f, 32.0f}, {288.0f, 40.0f}};
        EXPECT_EQ(c.straight, formation.getRoute().getPoints() == straight);
        ASSERT_NE(nullptr, formation.getPathProfile());
        // An overlay left behind would also weigh on later searches with this profile, so it must
        // be gone even after the danger was used.
        EXPECT_EQ(nullptr, formation.getPathProfile()->getOverlay());
    }
}

// Start and goal keep their exact coordinates, while the turning points between them are centres
// of grid cells. The route's stored length must equal the sum of its legs.
TEST(SLFormation, moveToAroundAWallGoesFromTheStartTowardTheGoal)
{
    MoveWorld world(true);
    SLFormation& formation = world.cruisers(32.0f, 32.0f);
    ASSERT_TRUE(formation.moveTo(288.0f, 40.0f, false));
    const std::vector<Ogre::Vector2>& points = formation.getRoute().getPoints();
    ASSERT_GE(points.size(), 3u);
    EXPECT_EQ(Ogre::Vector2(32.0f, 32.0f), points.front());
    EXPECT_EQ(Ogre::Vector2(288.0f, 40.0f), points.back());
    float walked = 0.0f;
    for (std::size_t index = 1; index < points.size(); ++index)
        walked += points[index].distance(points[index - 1]);
    EXPECT_FLOAT_EQ(walked, formation.getRoute().getLength());
    for (std::size_t index = 1; index + 1 < points.size(); ++index)
    {
        SCOPED_TRACE(index);
        // Converting a point to its cell and back returns the centre, so a point that survives
        // this unchanged was a centre already.
        const Ogre::Vector2 centre = world.map->gridCellToMap(world.map->mapToGridCell(points[index]));
        EXPECT_EQ(centre, points[index]);
        // Around the wall, never through it, and each step farther on.
        EXPECT_GE(points[index].y, 6.0f * 64.0f - 64.0f);
        // With x never falling from start to goal, a path stored from goal to start would fail
        // here.
        EXPECT_GE(points[index].x, points[index - 1].x);
        EXPECT_LE(points[index].x, points[index + 1].x);
    }
    EXPECT_EQ(FT_MARCH, formation.getTask());
}

TEST(SLFormation, theShownRouteToAQueuedGoalGoesFromTheStartTowardTheGoal)
{
    MoveWorld world(true);
    SLFormation& formation = world.cruisers(32.0f, 32.0f);
    ASSERT_TRUE(formation.moveTo(288.0f, 40.0f, false));
    // Taken as a copy, because a GoToPoint that becomes current sends the formation again and
    // rebuilds the route.
    const std::vector<Ogre::Vector2> marching = formation.getRoute().getPoints();
    formation.addAction(std::make_unique<GoToPointAction>(&formation, Ogre::Vector2(288.0f, 40.0f), 1), false);
    // The shown route comes from a search of its own from the formation's position to the queued
    // goal; it has to agree with the march point for point.
    formation.showRoute();
    EXPECT_EQ(marching, formation.getShownRoute().getPoints());
}

// With the last argument true moveTo answers only whether the formation could go. A goal beyond
// the fuel range still counts as reachable when an own base lies on the way, yet no refuelling
// order is queued.
TEST(SLFormation, moveToOnlyTestingChangesNothing)
{
    StandInRefuelOrders orders;
    struct Case
    {
        const char* what;
        float x;
        bool reachable;
    };
    const Case cases[] = {{"in range", 288.0f, true}, {"beyond range with a base on the way", 3500.0f, true},
                          {"off the map", -200.0f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MoveWorld world;
        world.baseAt("Midway", 1000.0f, 100.0f, 0);
        SLFormation& formation = world.cruisers(100.0f, 100.0f);
        EXPECT_EQ(c.reachable, formation.moveTo(c.x, 100.0f, true));
        EXPECT_EQ(0u, formation.getRoute().getPointCount());
        EXPECT_EQ(FT_NONE, formation.getTask());
        EXPECT_EQ(0u, formation.getActionCount());
    }
}

// Of the two own bases, Midway is the nearer to the goal. The refuelling orders go in front of
// "Later", which stays in the queue, and the far goal itself gets no order.
TEST(SLFormation, moveToBeyondTheFuelRangeGoesToRefuelFirst)
{
    StandInRefuelOrders orders;
    MoveWorld world;
    world.baseAt("Foreign", 900.0f, 100.0f, 1);
    world.baseAt("Behind", 50.0f, 1000.0f, 0);
    const SLBase& onTheWay = world.baseAt("Midway", 1000.0f, 100.0f, 0);
    SLFormation& formation = world.cruisers(100.0f, 100.0f);
    // Guards the setup: if the parameters ever gave a range of 3400 or more, the goal would be in
    // reach and the test would check nothing.
    ASSERT_LT(formation.getFuelRange(), 3400.0f);
    formation.addAction(std::make_unique<StandInOrder>("Later"), false);
    ASSERT_TRUE(formation.moveTo(3500.0f, 100.0f, false));
    EXPECT_EQ((std::vector<std::string>{"GoToBase", "FuellingOnBase", "Later"}), queuedNames(formation));
    EXPECT_EQ(onTheWay.getId(), static_cast<const StandInOrder*>(formation.getCurrentAction())->getBaseId());
    EXPECT_EQ(0u, formation.getRoute().getPointCount());
}

TEST(SLFormation, theShippedRefuellingIsATripToTheBaseAndAWaitThere)
{
    MoveWorld world;
    const SLBase& onTheWay = world.baseAt("Midway", 1000.0f, 100.0f, 0);
    SLFormation& formation = world.cruisers(100.0f, 100.0f);
    ASSERT_TRUE(formation.moveTo(3500.0f, 100.0f, false));

    // The trip marches to the base first.
    EXPECT_EQ((std::vector<std::string>{"GoToPoint", "GoToBase", "FuellingOnBase"}), queuedNames(formation));
    const auto* trip = dynamic_cast<const GoToBaseAction*>(formation.getActions()[1]);
    ASSERT_NE(nullptr, trip);
    EXPECT_EQ(onTheWay.getId(), trip->getBaseId());
}

// A failed moveTo returns false and leaves no order, no route and no task behind, whatever the
// reason.
TEST(SLFormation, moveToFailsWhereNoWayIsLeft)
{
    struct Case
    {
        const char* what;
        bool orders;
        float baseX;
        float targetX;
        bool heldOnBase;
    };
    const Case cases[] = {
        {"beyond range, no own base within it", true, 3000.0f, 3500.0f, false},
        {"beyond range, no way to send it to the base", false, 1000.0f, 3500.0f, false},
        {"no path to the point", true, 1000.0f, -200.0f, false},
        {"held on its base by a problem", true, 1000.0f, 288.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<StandInRefuelOrders> orders = c.orders ? std::make_unique<StandInRefuelOrders>() : nullptr;
        // The refuelling hook is static and outlives the test, so the previous one is kept and put
        // back at the end of the loop. The checks use EXPECT, not ASSERT: an early return would
        // leave the hook empty for later tests.
        const SLFormation::RefuelOrders shipped = c.orders ? nullptr : SLFormation::setRefuelOrders(nullptr);
        MoveWorld world;
        const SLBase& base = world.baseAt("Midway", c.baseX, 100.0f, 0);
        SLFormation& formation = world.cruisers(100.0f, 100.0f);
        if (c.heldOnBase)
        {
            // Both are needed to hold it: the same problem at sea, or a base without a problem,
            // would leave the formation free to take orders.
            formation.setBaseId(base.getId());
            formation.setProblem(0x01, true);
        }
        EXPECT_FALSE(formation.moveTo(c.targetX, 100.0f, false));
        EXPECT_EQ(0u, formation.getActionCount());
        EXPECT_EQ(0u, formation.getRoute().getPointCount());
        EXPECT_EQ(FT_NONE, formation.getTask());
        if (!c.orders)
            SLFormation::setRefuelOrders(shipped);
    }
}

// Going to sea undoes the stay on both sides: the formation forgets the base id and the base drops
// the formation from its set. The parallel "Rest" order ends and the units' status goes back to
// none.
TEST(SLFormation, moveToFromABaseLeavesIt)
{
    MoveWorld world;
    SLBase& base = world.baseAt("Midway", 100.0f, 100.0f, 0);
    // Starts from the base's own position, because the conversion to geography may shift it from
    // 100, 100.
    SLFormation& formation = world.cruisers(base.getPosition().x, base.getPosition().y);
    formation.setBaseId(base.getId());
    // The id and the base's set are separate records, so the test has to fill both to make a
    // proper stay.
    base.getFormations().link(&formation);
    const std::int32_t unit = formation.getAllUnits().front();
    world.get(unit)->setStatus("Rest");
    formation.addParallelAction(std::make_unique<StandInOrder>("Rest"));

    ASSERT_TRUE(formation.moveTo(200.0f, 300.0f, false));
    EXPECT_EQ(-1, formation.getBaseId());
    EXPECT_FALSE(base.getFormations().contains(&formation));
    EXPECT_EQ(FT_MARCH, formation.getTask());
    EXPECT_EQ(0u, formation.getParallelActionCount());
    EXPECT_EQ("IDS_FT_None", world.get(unit)->getStatusKey());
    EXPECT_TRUE(formation.isVisible());
}

TEST(SLFormation, findRefuelBaseTakesTheOwnBaseInRangeNearestToTheGoal)
{
    struct Case
    {
        const char* what;
        float range;
        std::vector<const char*> expected;
    };
    MoveWorld world;
    SLFormation& formation = world.cruisers(100.0f, 100.0f);
    const SLBase& near = world.baseAt("Near", 300.0f, 100.0f, 0);
    const SLBase& far = world.baseAt("Far", 900.0f, 100.0f, 0);
    world.baseAt("Foreign", 950.0f, 100.0f, 1);
    SLStrategist& forces = formationTestForces(*world.ai, 0);
    const Ogre::Vector2 from(100.0f, 100.0f);
    const Ogre::Vector2 to(2000.0f, 100.0f);
    // Near is 200 away and Far 800, both within 1000, and Far is closer to the goal. Foreign would
    // be closer still and is in range at 850, but it belongs to the other player.
    EXPECT_EQ(far.getId(), forces.findRefuelBase(formation, 1000.0f, from, to));
    EXPECT_EQ(near.getId(), forces.findRefuelBase(formation, 500.0f, from, to));
    EXPECT_EQ(-1, forces.findRefuelBase(formation, 100.0f, from, to));
    // The range limit is inclusive: a formation standing on a base finds it even with no range at
    // all.
    EXPECT_EQ(near.getId(), forces.findRefuelBase(formation, 0.0f, near.getPosition(), to));
    // A goal 100000 or more from every base finds none.
    EXPECT_EQ(-1, forces.findRefuelBase(formation, 1000.0f, from, Ogre::Vector2(200000.0f, 100.0f)));
}

// The sight radius comes from the larger of the two, here the radar's 25, scaled to the map; the
// two ranges themselves stay unscaled.
TEST(SLFormation, setRangesShowsTheLargerInMapUnitsAndKeepsBoth)
{
    SLFormationMapWorld world;
    SLFormation& formation = world.formation();
    formation.setRanges(10.0f, 25.0f);
    EXPECT_FLOAT_EQ(world.map->getScale() * 25.0f, formation.getSightRadius());
    EXPECT_FLOAT_EQ(10.0f, formation.getVisualRange());
    EXPECT_FLOAT_EQ(25.0f, formation.getRadarRange());
}

TEST(SLFormation, canTakeOrdersUnlessAProblemHoldsItOnItsBase)
{
    struct Case
    {
        std::int32_t base;
        std::uint32_t problems;
        bool orders;
    };
    // Only a base and a problem together block orders. The test creates no base 3, so the id alone
    // counts.
    const Case cases[] = {{-1, 0, true}, {-1, 0x01, true}, {3, 0, true}, {3, 0x01, false}};
    for (const Case& c : cases)
    {
        SLFormationTestWorld world;
        SLFormation& formation = world.formation();
        formation.addUnit(world.unit("Ships.Cruiser"), false);
        formation.updateParams();
        formation.setBaseId(c.base);
        formation.setProblem(c.problems, true);
        EXPECT_EQ(c.orders, formation.canTakeOrders()) << c.base << " " << c.problems;
    }
}

// The scout list and the unit's scouting problem are two records of one fact, set by hand here;
// releasing has to clear both, or the fighter would still be marked as away.
TEST(SLFormation, releaseScoutsCallsTheFormationsOwnScoutsBackAtSea)
{
    SLFormationTestWorld world;
    SLFormation& formation = world.formation();
    const std::int32_t fighter = world.unit("Airplanes.Fighter");
    formation.addUnit(fighter, false);
    formation.updateParams();
    formation.getScoutManager().addScout(fighter);
    world.get(fighter)->setProblem(ProblemScouting, true);
    formation.releaseScouts();
    EXPECT_TRUE(formation.getScoutManager().getScouts().empty());
    EXPECT_EQ(0u, world.get(fighter)->getProblems() & ProblemScouting);
}

TEST(SLFormation, getEnemiesIsWhatTheFinderFound)
{
    SLFormationTestWorld world;
    SLFormation& formation = world.formation();
    SLFormation& enemy = world.formation();
    // Linked straight into the finder's set, without a search, to show that getEnemies reads that
    // same set.
    formation.getEnemyFinder().getFound().link(&enemy);
    EXPECT_TRUE(formation.getEnemies().contains(&enemy));
    EXPECT_EQ(1u, formation.getEnemies().size());
}

// The order starts as soon as it is added to an empty queue, before any execute. Off the map the
// move is refused at once: the order is done, the route has no last point and execute reports
// FAILED.
TEST(SLFormation, aGoToPointBecomingCurrentSendsTheFormationOrGivesUp)
{
    struct Case
    {
        const char* what;
        float x;
        bool refused;
        int result;
    };
    const Case cases[] = {{"open water", 288.0f, false, SLFormationAction::KEEP_GOING},
                          {"off the map", -200.0f, true, SLFormationAction::FAILED}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MoveWorld world;
        SLFormation& formation = world.cruisers(32.0f, 32.0f);
        formation.addAction(std::make_unique<GoToPointAction>(&formation, Ogre::Vector2(c.x, 40.0f), 1), false);
        SLFormationAction& action = *formation.getCurrentAction();
        EXPECT_EQ(c.refused, action.isDone());
        EXPECT_EQ(c.refused ? FT_NONE : FT_MARCH, formation.getTask());
        Ogre::Vector2 end(0.0f, 0.0f);
        EXPECT_EQ(!c.refused, formation.getRoute().getLastPoint(end));
        if (!c.refused)
        {
            EXPECT_EQ(Ogre::Vector2(c.x, 40.0f), end);
        }
        // In open water the formation has not moved yet, so the order keeps going.
        EXPECT_EQ(c.result, action.execute(10));
    }
}

namespace
{
// Adds up the legs from point `from` to point `to`, both included; equal indexes give 0. `to` must
// be a valid index.
float walkedAlong(const std::vector<Ogre::Vector2>& points, std::size_t from, std::size_t to)
{
    float walked = 0.0f;
    for (std::size_t index = from + 1; index <= to; ++index)
        walked += points[index].distance(points[index - 1]);
    return walked;
}

// An order that leads to a point, or to none.
class GoalOrder : public SLFormationAction
{
public:
    explicit GoalOrder(std::optional<Ogre::Vector2> goal) : mGoal(goal) {}
    // Never finishes and never moves the formation, so the queue and the movement route stay as
    // the test set them.
    int execute(unsigned int) override { return KEEP_GOING; }
    std::string getName() const override { return "Goal"; }
    // Without a goal it returns false and leaves `point` as it was, so a caller has to look at the
    // result before using the point.
    bool getGoalPosition(Ogre::Vector2& point) const override
    {
        if (mGoal)
            point = *mGoal;
        return mGoal.has_value();
    }

private:
    std::optional<Ogre::Vector2> mGoal;
};
}

TEST(SLFormation, theShownRouteRunsFromGoalToGoalInTheQueuesOrderAndStopsAtAnUnreachableOne)
{
    const Ogre::Vector2 start(32.0f, 32.0f);
    const Ogre::Vector2 east(288.0f, 40.0f);
    const Ogre::Vector2 south(288.0f, 300.0f);
    const Ogre::Vector2 offTheMap(-200.0f, 40.0f);
    // Differs from all the goals, so it shows whether buildRoute used the movement route or the
    // queue.
    const std::vector<Ogre::Vector2> marching = {start, {100.0f, 100.0f}};
    struct Case
    {
        const char* what;
        std::vector<std::optional<Ogre::Vector2>> goals;
        std::vector<Ogre::Vector2> passed;
    };
    const Case cases[] = {
        {"two goals", {east, south}, {start, east, south}},
        {"an order without a goal is passed over", {std::nullopt, east}, {start, east}},
        {"an unreachable goal ends the route", {east, offTheMap, south}, {start, east}},
        {"an unreachable first goal leaves the start alone", {offTheMap}, {start}},
        {"no goals at all: the movement route", {std::nullopt}, marching},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The wall forces turning points into the leg from the start to the east goal; on open
        // water a reversed leg would look the same as a right one.
        MoveWorld world(true);
        SLFormation& formation = world.cruisers(start.x, start.y);
        // The movement route is filled in all cases, so the cases with goals also show that it is
        // left out when a goal exists.
        for (const Ogre::Vector2& point : marching)
            formation.getRoute().addPoint(point);
        for (const std::optional<Ogre::Vector2>& goal : c.goals)
            formation.addAction(std::make_unique<GoalOrder>(goal), false);
        SLRoute route;
        formation.buildRoute(route);
        const std::vector<Ogre::Vector2>& points = route.getPoints();
        ASSERT_FALSE(points.empty());
        // After an unreachable goal nothing more may follow: the route ends at the last goal
        // reached, though a reachable one is still queued.
        EXPECT_EQ(c.passed.back(), points.back());
        // The goals come in their order; between two of them the path's
        // points run from the first toward the second, so read backwards
        // they would make a longer way.
        std::vector<std::size_t> reached;
        // One pass that looks for the next expected point only after the one before it was found,
        // so goals in the wrong order leave `reached` short.
        for (std::size_t index = 0; index < points.size(); ++index)
            if (reached.size() < c.passed.size() && points[index] == c.passed[reached.size()])
                reached.push_back(index);
        const std::size_t next = reached.size();
        for (std::size_t leg = 1; leg < reached.size(); ++leg)
        {
            // Copies the leg with both its ends; the + 1 is there because the end of an iterator
            // range is excluded.
            std::vector<Ogre::Vector2> backwards(points.begin() + long(reached[leg - 1]),
                                                 points.begin() + long(reached[leg]) + 1);
            // Turns round the inner points only. A leg of two points has none, and the comparison
            // then holds with equal lengths.
            std::reverse(backwards.begin() + 1, backwards.end() - 1);
            EXPECT_LE(walkedAlong(points, reached[leg - 1], reached[leg]),
                      walkedAlong(backwards, 0, backwards.size() - 1)) << leg;
        }
        // Checked after the legs, which use only the points found, so a missing goal fails here
        // without an index out of range above.
        EXPECT_EQ(c.passed.size(), next);
        if (c.passed.size() == 1)
        {
            // The start alone is left: no part of a path toward the unreachable goal is kept.
            EXPECT_EQ(1u, points.size());
        }
    }
}

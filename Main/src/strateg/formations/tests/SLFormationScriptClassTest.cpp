/*
 * Drives formations through their Lua methods and checks the orders, routes and unit state that
 * result. ScriptFormationWorld makes a formation, binds it to a global such as f0 and reads
 * answers back through the global "result". Orders live in two places that the tests look at
 * separately: a queue, whose first entry is the current action, and the parallel actions that run
 * beside it. The tests also cover calls on formations or managers that are gone, which must leave
 * the script context usable.
 */
#include "FormationOrderTestSupport.h"
#include "GoToBaseAction.h"
#include "GoToPointAction.h"
#include "SLFormationScriptClass.h"
#include "SLFuelManager.h"
#include "SLMen.h"
#include "SLPerson.h"
#include "SLPersonManager.h"
#include "ScriptError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Formations, bases and both players on the small map, with scripts that
// reach formations as "f<id>".
struct ScriptFormationWorld : OrderWorld
{
    // Capturing starts before any test code runs, so the "alerts" global is there to be read from
    // the first call on.
    ScriptFormationWorld() { captureAlerts(lua()); }
    ScriptContext& lua() { return *scripts.getCurrentContext(); }
    // 0 when the code ran without error.
    int run(const std::string& code) { return lua().doString(code); }
    // Formation 3 becomes the Lua global f3. The name goes by id, so binding a new formation with
    // a used id replaces the old global.
    void bind(const SLFormation& formation)
    {
        const std::string id = std::to_string(formation.getId());
        run("f" + id + " = get_formation(" + id + ")");
    }
    // Like its two siblings below, this ignores the error code. When the expression may fail, call
    // run() and test its return value, because a failed one leaves "result" unassigned.
    double number(const std::string& expression)
    {
        run("result = " + expression);
        return lua().getGlobal("result").getNumber();
    }
    bool truth(const std::string& expression)
    {
        run("result = " + expression);
        return lua().getGlobal("result").getBoolean();
    }
    std::string text(const std::string& expression)
    {
        run("result = " + expression);
        return lua().getGlobal("result").getString();
    }
    // A formation of `owner` at the point holding units of the models.
    SLFormation& fleet(float x, float y, std::vector<std::string> models, std::uint8_t owner = 0)
    {
        // The first formation in a new world gets id 0 and the next 1, which is why the tests can
        // write f0 without asking for the id.
        SLFormation& made = placed(x, y, owner);
        for (const std::string& model : models)
            made.addUnit(fuelledUnit(model), false);
        // The totals are worked out anew after the last unit is added and before scripts can see
        // the formation.
        made.updateParams();
        bind(made);
        return made;
    }
    // Names come out in queue order, with the current action first.
    static std::vector<std::string> actionNames(const SLFormation& formation)
    {
        std::vector<std::string> names;
        for (const SLFormationAction* action : formation.getActions())
            names.push_back(action->getName());
        return names;
    }
};

void queueMarch(SLFormation& formation, float x, float y)
{
    // The formation takes ownership of the action. With false it goes behind the orders already
    // there, so of two marches the first one queued stays the current one.
    formation.addAction(std::make_unique<GoToPointAction>(&formation, Ogre::Vector2(x, y), 1), false);
}
}

// Writing 7 into the table a must not reach b, nor the formation behind it: b still reads 100.
TEST(SLFormationScriptClass, positionIsANewTableEachCall)
{
    ScriptFormationWorld world;
    world.fleet(100.0f, 50.0f, {"Ships.Cruiser"});
    world.run("a = f0:get_position() b = f0:get_position() a.x = 7");
    EXPECT_TRUE(world.truth("a ~= b"));
    EXPECT_FLOAT_EQ(100.0f, float(world.number("b.x")));
    EXPECT_FLOAT_EQ(50.0f, float(world.number("b.y")));
    EXPECT_EQ(0.0, world.number("f0:get_id()"));
    EXPECT_EQ(0.0, world.number("f0:get_player_id()"));
}

// The route starts at the formation's own place, so a march to one point gives two route points.
TEST(SLFormationScriptClass, sendToStartsAMarchTowardsThePoint)
{
    ScriptFormationWorld world;
    SLFormation& formation = world.fleet(100.0f, 50.0f, {"Ships.Cruiser"});
    EXPECT_EQ(0, world.run("f0:send_to(180, 50)"));
    const std::vector<Ogre::Vector2> expected = {{100.0f, 50.0f}, {180.0f, 50.0f}};
    EXPECT_EQ(expected, formation.getRoute().getPoints());
}

// The distance asked for is a multiple of the formation's fuel range. At half of it the march
// starts directly; at one and a half times it the formation goes to refuel first, and the point
// waits as the last order.
TEST(SLFormationScriptClass, sendToBeyondTheFuelRangeKeepsThePointQueuedBehindTheRefuelling)
{
    struct Case
    {
        const char* what;
        float rangesAway;
        std::vector<std::string> queued;
    };
    const Case cases[] = {
        {"within range: a plain march", 0.5f, {}},
        {"beyond range: refuelled first, then on to the point", 1.5f, {"GoToBase", "FuellingOnBase", "GoToPoint"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScriptFormationWorld world;
        // Has to stay alive for the whole case, as the refuelling orders are asked for inside
        // send_to.
        const StandInRefuelOrders refuel;
        // Ten units from the formation, so the base is within reach even though the point is not.
        world.zoneBase(0, "Near", 90.0f, 1000.0f);
        SLFormation& formation = world.fleet(100.0f, 1000.0f, {"Ships.Cruiser"});
        const float range = formation.getFuelRange();
        // A range above 100 makes sure that the base is reachable and that the two distances
        // differ clearly.
        ASSERT_GT(range, 100.0f);
        const Ogre::Vector2 point(100.0f, 1000.0f + c.rangesAway * range);
        ASSERT_EQ(0, world.run("f0:send_to(" + std::to_string(point.x) + ", " + std::to_string(point.y) + ")"));
        EXPECT_EQ(c.queued, ScriptFormationWorld::actionNames(formation));
        if (c.queued.empty())
        {
            // A march that is under way shows in the route and not in the queue, so here the point
            // is looked for at the route's end.
            EXPECT_EQ(point, OrderWorld::routeEnd(formation));
            continue;
        }
        // Beyond the range no march to the point may have begun: the route is empty, and the last
        // of the three queued orders holds the point as its goal.
        EXPECT_EQ(0u, formation.getRoute().getPointCount());
        EXPECT_EQ(point, OrderWorld::goal(formation, c.queued.size() - 1));
    }
}

// A way point extends a march that exists and cannot start one. From (0, 0) to (30, 0) is 30, and
// on to (30, 40) is 40 more, which gives the length of 70; with no point or a single one nothing
// is added.
TEST(SLFormationScriptClass, wayPointsOnlyLengthenARouteOfTwoPointsOrMore)
{
    struct Case
    {
        std::vector<Ogre::Vector2> route;
        std::size_t pointsAfter;
        float lengthAfter;
    };
    const std::vector<Case> cases = {
        {{}, 0, 0.0f},
        {{Ogre::Vector2(0.0f, 0.0f)}, 1, 0.0f},
        {{Ogre::Vector2(0.0f, 0.0f), Ogre::Vector2(30.0f, 0.0f)}, 3, 70.0f},
    };
    for (const Case& c : cases)
    {
        ScriptFormationWorld world;
        SLFormation& formation = world.fleet(0.0f, 0.0f, {"Ships.Cruiser"});
        for (const Ogre::Vector2& point : c.route)
            formation.getRoute().addPoint(point);
        world.run("f0:add_way_point(30, 40)");
        EXPECT_EQ(c.pointsAfter, formation.getRoute().getPointCount()) << c.route.size();
        EXPECT_FLOAT_EQ(c.lengthAfter, formation.getRoute().getLength()) << c.route.size();
    }
}

// A refused call must leave the old orders alone, so a base is checked before the queue is
// replaced. Refusals come from no base at all, an enemy's base and an id that does not exist; an
// own base and one without an owner are accepted.
TEST(SLFormationScriptClass, goToBaseReplacesTheQueueOnlyForABaseThatIsNoEnemys)
{
    struct Case
    {
        const char* call;
        std::uint8_t baseOwner;
        bool hasBase;
        bool result;
    };
    const std::vector<Case> cases = {
        {"f0:go_to_base(-1)", 0, false, false},
        {"f0:go_to_base(0)", 1, true, false},
        {"f0:go_to_base(5)", 0, true, false},
        {"f0:go_to_base(0)", 0, true, true},
        {"f0:go_to_base(0)", SLBase::NO_PLAYER, true, true},
    };
    for (const Case& c : cases)
    {
        ScriptFormationWorld world;
        // The relationship is set by hand so that the base of player 1 counts as an enemy's.
        world.ai->setRelationship("USA", "Japan", "enemy");
        SLFormation& formation = world.fleet(100.0f, 50.0f, {"Ships.Cruiser"});
        if (c.hasBase)
            world.baseAt("B", 150.0f, 50.0f, c.baseOwner);
        // Two marches, to 120 and 130, make a kept queue easy to tell from a new one: after a
        // refusal the current goal is still 120, and after success it is the base at 150.
        queueMarch(formation, 120.0f, 50.0f);
        queueMarch(formation, 130.0f, 50.0f);
        EXPECT_EQ(c.result, world.truth(c.call)) << c.call << " owner " << int(c.baseOwner);
        // The trip marches to the base in front of itself.
        const std::vector<std::string> expected = c.result ? std::vector<std::string>{"GoToPoint", "GoToBase"}
                                                           : std::vector<std::string>{"GoToPoint", "GoToPoint"};
        EXPECT_EQ(expected, ScriptFormationWorld::actionNames(formation)) << c.call;
        Ogre::Vector2 goal;
        ASSERT_TRUE(formation.getCurrentAction()->getGoalPosition(goal));
        // The tolerance of 2 lets the march end close to the base and not exactly on it.
        EXPECT_NEAR(c.result ? 150.0f : 120.0f, goal.x, 2.0f) << c.call;
    }
}

// The id -1 stands for no particular base. From 60 the western base is 20 away and the eastern
// 140; from 180 the distances are reversed. The bases lie in different zones, so the search has to
// cover all of the owner's zones and not just the first.
TEST(SLFormationScriptClass, goToBaseWithoutIdHeadsForTheNearestBaseOfTheOwnersZones)
{
    struct Case
    {
        float formationX;
        bool westIsNearer;
    };
    const std::vector<Case> cases = {{60.0f, true}, {180.0f, false}};
    for (const Case& c : cases)
    {
        ScriptFormationWorld world;
        const SLBase& west = world.zoneBase(0, "West", 40.0f, 100.0f);
        const SLBase& east = world.zoneBase(1, "East", 200.0f, 100.0f);
        SLFormation& formation = world.fleet(c.formationX, 100.0f, {"Ships.Cruiser"});
        queueMarch(formation, 120.0f, 50.0f);
        queueMarch(formation, 130.0f, 50.0f);

        EXPECT_TRUE(world.truth("f0:go_to_base(-1)")) << c.formationX;
        ASSERT_EQ((std::vector<std::string>{"GoToPoint", "GoToBase"}), ScriptFormationWorld::actionNames(formation))
            << "the old orders are gone";
        // Looked up by name because the trip is not the current order: the march to the base
        // stands in front of it.
        const auto* trip = dynamic_cast<const GoToBaseAction*>(formation.findAction(GoToBaseAction::NAME));
        ASSERT_NE(nullptr, trip);
        EXPECT_EQ(c.westIsNearer ? west.getId() : east.getId(), trip->getBaseId()) << c.formationX;
    }
}

// Unlike go_to_base, this call gives true even for an enemy's base. It also clears the queue
// before trying, so the old march is lost although no trip takes its place.
TEST(SLFormationScriptClass, goToBaseAndReportAlwaysAnswersTrueAndMarksTheTrip)
{
    ScriptFormationWorld world;
    world.ai->setRelationship("USA", "Japan", "enemy");
    SLFormation& formation = world.fleet(100.0f, 50.0f, {"Ships.Cruiser"});
    world.baseAt("Own", 150.0f, 50.0f, 0);
    world.baseAt("Enemy", 160.0f, 50.0f, 1);

    queueMarch(formation, 120.0f, 50.0f);
    EXPECT_TRUE(world.truth("f0:go_to_base_and_report(1)"));
    EXPECT_TRUE(ScriptFormationWorld::actionNames(formation).empty());

    EXPECT_TRUE(world.truth("f0:go_to_base_and_report(0)"));
    ASSERT_EQ((std::vector<std::string>{"GoToPoint", "GoToBase"}), ScriptFormationWorld::actionNames(formation));
    EXPECT_TRUE(formation.findAction("GoToBase")->reportsArrival());

    // A trip already queued is kept and marked, whatever base is asked for.
    formation.clearActions();
    queueMarch(formation, 120.0f, 50.0f);
    // The trip queued by hand goes to base 0, while the script asks for base 1, the enemy's. The
    // queue stays as it was built and only the mark for reporting is set.
    formation.addAction(std::make_unique<GoToBaseAction>(&formation, 0), false);
    EXPECT_TRUE(world.truth("f0:go_to_base_and_report(1)"));
    EXPECT_EQ((std::vector<std::string>{"GoToPoint", "GoToBase"}), ScriptFormationWorld::actionNames(formation));
    EXPECT_TRUE(formation.findAction("GoToBase")->reportsArrival());
}

// Scripts may call these two methods with missing, surplus or wrongly typed arguments. The calls
// must raise no error, queue nothing and show no alert.
TEST(SLFormationScriptClass, foundBaseAndReconnaissanceAcceptAnythingAndChangeNothing)
{
    ScriptFormationWorld world;
    SLFormation& formation = world.fleet(100.0f, 50.0f, {"Ships.Cruiser"});
    queueMarch(formation, 120.0f, 50.0f);
    EXPECT_EQ(0, world.run("f0:found_base(3, 'x', {}) f0:found_base() f0:make_reconnaissance(nil, 1)"));
    EXPECT_EQ(std::vector<std::string>{"GoToPoint"}, ScriptFormationWorld::actionNames(formation));
    // The formation lies on no base before the call, and -1 shows that it still does not.
    EXPECT_EQ(-1, formation.getBaseId());
    EXPECT_EQ("", world.text("alerts"));
}

// With two marches queued, a method that dropped only the current order would leave one behind and
// fail here.
TEST(SLFormationScriptClass, cancelActionsAndStopEmptyTheQueue)
{
    for (const char* call : {"f0:cancel_actions()", "f0:stop()"})
    {
        ScriptFormationWorld world;
        SLFormation& formation = world.fleet(100.0f, 50.0f, {"Ships.Cruiser"});
        queueMarch(formation, 120.0f, 50.0f);
        queueMarch(formation, 140.0f, 50.0f);
        EXPECT_EQ(0, world.run(call));
        EXPECT_EQ(0u, formation.getActionCount()) << call;
    }
}

// One script is kept for each kind of action. Setting a second for the same kind replaces the
// first, so the count is 10 and not 11; an empty script removes it; and a script for GoToBase
// stays silent when a GoToPoint ends.
TEST(SLFormationScriptClass, theScriptForAnActionRunsWhenSuchAnActionFinishes)
{
    struct Case
    {
        const char* calls;
        double counted;
    };
    const std::vector<Case> cases = {
        {"f0:set_func_on_action('GoToPoint', 'count = count + 1')", 1.0},
        {"f0:set_func_on_action('GoToPoint', 'count = count + 1') "
         "f0:set_func_on_action('GoToPoint', 'count = count + 10')",
         10.0},
        {"f0:set_func_on_action('GoToPoint', 'count = count + 1') f0:set_func_on_action('GoToPoint', '')", 0.0},
        {"f0:set_func_on_action('GoToBase', 'count = count + 1')", 0.0},
    };
    for (const Case& c : cases)
    {
        ScriptFormationWorld world;
        SLFormation& formation = world.fleet(100.0f, 50.0f, {"Ships.Cruiser"});
        // The counter must be set first, because adding to a global that Lua does not know is an
        // error.
        world.run(std::string("count = 0 ") + c.calls);
        // A march to where the formation stands ends at its first turn.
        queueMarch(formation, 100.0f, 50.0f);
        formation.executeActions(10);
        EXPECT_EQ(0u, formation.getActionCount()) << c.calls;
        EXPECT_EQ(c.counted, world.number("count")) << c.calls;
    }
}

// Values are held between 0.01 and 1, so 5 becomes 1 and 0 becomes 0.01, while 0.3 passes
// unchanged. Every unit gets the same mood, which is why the formation's own answer must equal it
// too.
TEST(SLFormationScriptClass, moodIsClampedToItsRange)
{
    struct Case
    {
        const char* mood;
        float expected;
    };
    for (const Case& c : std::vector<Case>{{"5", 1.0f}, {"0", 0.01f}, {"0.3", 0.3f}})
    {
        ScriptFormationWorld world;
        SLFormation& formation = world.fleet(100.0f, 50.0f, {"Ships.Cruiser", "Ships.Tanker"});
        // Both units get men before the call, so the mood is set on and read from crews that are
        // not empty.
        for (std::int32_t id : formation.getAllUnits())
            world.get(id)->getMen().addMen(0, 0, 10, 0.5f);
        world.run(std::string("f0:set_mood(") + c.mood + ")");
        for (std::int32_t id : formation.getAllUnits())
            EXPECT_FLOAT_EQ(c.expected, world.get(id)->getMen().getMood()) << c.mood;
        EXPECT_FLOAT_EQ(c.expected, float(world.number("f0:get_mood()"))) << c.mood;
    }
}

// The templates of all units are added up and multiplied by ten: torpedoes 2 + 1 = 3 give 30, and
// 3 mines give 30. The cruiser adds to the sum but receives no supply template, while the
// transport receives one though its own template is empty.
TEST(SLFormationScriptClass, supplyUnitsCarryTenTimesTheFormationsAmmunition)
{
    ScriptFormationWorld world;
    SLFormation& formation = world.fleet(100.0f, 50.0f, {"Ships.Cruiser", "Ships.Tanker", "Ships.Transport"});
    const std::vector<std::int32_t> ids = formation.getAllUnits();
    world.get(ids[0])->getAmmoTemplate() = {{"Torpedo", 2.0f}};
    world.get(ids[1])->getAmmoTemplate() = {{"Torpedo", 1.0f}, {"Mine", 3.0f}};
    world.get(ids[2])->getAmmoTemplate().clear();

    world.run("f0:equip_supply_units()");
    const SLUnit::AmmoTemplate expected = {{"Torpedo", 30.0f}, {"Mine", 30.0f}};
    EXPECT_TRUE(world.get(ids[0])->getSupplyTemplate().empty());
    EXPECT_EQ(expected, world.get(ids[1])->getSupplyTemplate());
    EXPECT_EQ(expected, world.get(ids[2])->getSupplyTemplate());
}

// Equipping also fills the tanker's hold with oil. The fuel manager keeps a total of its own,
// which has to be counted again or it would stay at the 0 found before the call.
TEST(SLFormationScriptClass, equippingSupplyUnitsRecountsTheOilCarried)
{
    ScriptFormationWorld world;
    SLFormation& formation = world.fleet(100.0f, 50.0f, {"Ships.Cruiser", "Ships.Tanker"});
    // Counts once beforehand, so that the 0 asserted below is a real result and the later change
    // comes from the script call.
    formation.getFuelManager().updateSupplies();
    const CargoHold& hold = *world.get(formation.getAllUnits()[1])->getCargoHold();
    ASSERT_FLOAT_EQ(0.0f, formation.getFuelManager().getOilTotal());
    world.run("f0:equip_supply_units()");
    const float carried = float(hold.getAmount("Resources", "Oil"));
    EXPECT_GT(carried, 0.0f) << "the tanker was loaded";
    EXPECT_FLOAT_EQ(carried, formation.getFuelManager().getOilTotal());
}

// Without a commander the method returns an empty string and not nil, so scripts can compare or
// join the result directly.
TEST(SLFormationScriptClass, aFormationWithoutCommanderNamesNone)
{
    ScriptFormationWorld world;
    world.fleet(100.0f, 50.0f, {"Ships.Cruiser"});
    EXPECT_EQ("", world.text("f0:get_commander_id()"));
    // Asks for the type as well, since the text alone may not show the difference between nil and
    // an empty string.
    EXPECT_TRUE(world.lua().getGlobal("result").isString());
}

// A Lua object can outlive its formation. Then get_id and cancel_actions raise a script error,
// while stop does nothing and get_player_id answers 255; the code run afterwards works as usual.
TEST(SLFormationScriptClass, aMethodOnAGoneFormationIsAScriptErrorAndTheGameGoesOn)
{
    ScriptFormationWorld world;
    world.fleet(100.0f, 50.0f, {"Ships.Cruiser"});
    // A second name for the same object, held by the script after the formation has been
    // destroyed.
    world.run("old = f0");
    world.formations->destroyFormation(0, false);

    EXPECT_NE(0, world.run("old:get_id()"));
    EXPECT_NE(0, world.run("old:cancel_actions()"));
    EXPECT_EQ(0, world.run("old:stop()"));
    EXPECT_EQ(255.0, world.number("old:get_player_id()"));
    EXPECT_EQ(0, world.run("survived = true"));
    EXPECT_TRUE(world.truth("survived"));
}

// The old object must fail both while there is no manager and after a new one has been made. The
// new formation gets id 0 again, so matching ids alone must not bring the old object back to life.
TEST(SLFormationScriptClass, aNewManagerRegistersTheMethodsAnewAndOldObjectsFail)
{
    ScriptFormationWorld world;
    world.fleet(100.0f, 50.0f, {"Ships.Cruiser"});
    world.run("old = f0");
    world.formations.reset();
    EXPECT_NE(0, world.run("old:get_id()"));

    world.formations = std::make_unique<SLFormationManager>();
    // Binds f0 afresh to the new formation, while "old" goes on naming the object from the earlier
    // manager.
    world.fleet(10.0f, 20.0f, {"Ships.Cruiser"});
    EXPECT_EQ(10.0, world.number("f0:get_position().x"));
    EXPECT_NE(0, world.run("old:get_id()"));
}

namespace
{
// A formation of a cruiser with raw crews lying on an own base.
SLFormation& fleetOnBase(ScriptFormationWorld& world)
{
    // Recruits may learn theory.
    writeChildValue<IntegerAttribute>(getChildObject(getChildObject(world.host.params, "Training", true), "Recruit", true),
                                      "Theory", 10);
    // The cruiser and the tanker each get men below, so the formation has crews that can be
    // trained or rested.
    SLFormation& formation = world.fleet(100.0f, 50.0f, {"Ships.Cruiser", "Ships.Tanker"});
    for (std::int32_t id : formation.getAllUnits())
        world.get(id)->getMen().addMen(0, 0, 10, 0.5f);
    SLBase& base = world.baseAt("Home", 100.0f, 50.0f, 0);
    // The base lists the formation and the formation stores the base's id. Both sides are set
    // here, as the training and rest tests need a formation that lies on a base.
    base.addFormation(formation.getId(), false);
    formation.setBaseId(base.getId());
    return formation;
}

std::vector<std::string> scriptParallelNames(const SLFormation& formation)
{
    std::vector<std::string> names;
    // Only actions that run beside the queue are listed, so a march waiting in the queue does not
    // appear here.
    for (const SLFormationAction* action : formation.getParallelActions())
        names.push_back(action->getName());
    return names;
}
}

// Only the exact lower-case "theory" starts a training. Another spelling, an empty word or "rest"
// does nothing and is no script error either.
TEST(SLFormationScriptClass, trainingKindsAreComparedExactly)
{
    struct Case
    {
        const char* kind;
        std::vector<std::string> started;
    };
    const std::vector<Case> cases = {
        {"theory", {"TheoryTraining"}},
        {"Theory", {}},
        {"rest", {}},
        {"", {}},
    };
    for (const Case& c : cases)
    {
        ScriptFormationWorld world;
        SLFormation& formation = fleetOnBase(world);
        // If the formation were on no base, the cases that expect nothing to start would pass for
        // the wrong reason.
        ASSERT_NE(-1, formation.getBaseId());
        EXPECT_EQ(0, world.run(std::string("f0:training('") + c.kind + "')")) << c.kind;
        EXPECT_EQ(c.started, scriptParallelNames(formation)) << c.kind;
    }
}

// The second call finds a rest already running and adds no other. Resting is a parallel action, so
// the queued march stays in place behind it, and each unit carries the status "Rest".
TEST(SLFormationScriptClass, restRunsOnceBesideTheOrdersAndSetsEveryUnitResting)
{
    ScriptFormationWorld world;
    SLFormation& formation = fleetOnBase(world);
    queueMarch(formation, 120.0f, 50.0f);
    EXPECT_EQ(0, world.run("f0:rest() f0:rest()"));
    EXPECT_EQ(std::vector<std::string>{"Rest"}, scriptParallelNames(formation));
    EXPECT_EQ(std::vector<std::string>{"GoToPoint"}, ScriptFormationWorld::actionNames(formation));
    for (std::int32_t id : formation.getAllUnits())
        EXPECT_EQ("Rest", world.get(id)->getStatusKey());
}

// A patrol follows a route that exists already. Without one the call leaves the queue as long as
// it was; send_to supplies the route in the other case.
TEST(SLFormationScriptClass, patrolNeedsARoute)
{
    for (bool withRoute : {false, true})
    {
        ScriptFormationWorld world;
        SLFormation& formation = world.fleet(100.0f, 50.0f, {"Ships.Cruiser"});
        if (withRoute)
        {
            ASSERT_EQ(0, world.run("f0:send_to(180, 50)"));
        }
        const std::size_t before = formation.getActionCount();
        world.run("f0:patrol()");
        const std::vector<std::string> names = ScriptFormationWorld::actionNames(formation);
        EXPECT_EQ(withRoute, std::find(names.begin(), names.end(), "Patrol") != names.end()) << withRoute;
        if (!withRoute)
        {
            EXPECT_EQ(before, formation.getActionCount());
        }
    }
}

// The answer says whether joining is allowed, which depends on who owns the other formation. An
// order appears in the queue only when the kinds differ, so for two ship formations the answer is
// true with no JoinToFormation queued.
TEST(SLFormationScriptClass, joiningAnsweredByOwnerAndQueuedOnlyBetweenKinds)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> otherModels;
        std::uint8_t otherOwner;
        bool result;
        bool queued;
    };
    const std::vector<Case> cases = {
        {"same kind", {"Ships.Cruiser"}, 0, true, false},
        {"another kind", {"Airplanes.Fighter"}, 0, true, true},
        {"an enemy", {"Airplanes.Fighter"}, 1, false, false},
        {"a neutral", {"Ships.Cruiser"}, 1, false, false},
    };
    for (const Case& c : cases)
    {
        ScriptFormationWorld world;
        // The label itself selects this step, so changing its text would turn the enemy case into
        // a second neutral one. Without the step player 1 counts as neutral, and joining is
        // refused all the same.
        if (std::string(c.what) == "an enemy")
            world.ai->setRelationship("USA", "Japan", "enemy");
        SLFormation& formation = world.fleet(100.0f, 50.0f, {"Ships.Cruiser"});
        world.fleet(110.0f, 50.0f, c.otherModels, c.otherOwner);
        EXPECT_EQ(c.result, world.truth("f0:join_to_formation(1)")) << c.what;
        const std::vector<std::string> names = ScriptFormationWorld::actionNames(formation);
        EXPECT_EQ(c.queued, std::find(names.begin(), names.end(), "JoinToFormation") != names.end()) << c.what;
    }
    ScriptFormationWorld world;
    world.fleet(100.0f, 50.0f, {"Ships.Cruiser"});
    // No formation has the id 9, and the answer is false with no error.
    EXPECT_FALSE(world.truth("f0:join_to_formation(9)"));
}

// Both ways end with an escort order at the back of the queue. The script method clears the
// earlier orders first, while addEscortImpl, called directly, leaves the march in front.
TEST(SLFormationScriptClass, escortStopsFirstWhileTheComputersEscortKeepsItsOrders)
{
    for (bool fromScript : {true, false})
    {
        ScriptFormationWorld world;
        SLFormation& formation = world.fleet(100.0f, 50.0f, {"Ships.Cruiser"});
        world.fleet(100.5f, 50.0f, {"Ships.Cruiser"});
        queueMarch(formation, 120.0f, 50.0f);
        const bool accepted = fromScript ? world.truth("f0:escort(1)")
                                         : theSLFormationScriptClass->addEscortImpl(world.lua().getGlobal("f0"), 1);
        EXPECT_TRUE(accepted) << fromScript;
        const std::vector<std::string> names = ScriptFormationWorld::actionNames(formation);
        ASSERT_FALSE(names.empty());
        EXPECT_EQ("EscortFormation", names.back()) << fromScript;
        // Kept orders mean exactly two entries, the march and then the escort. After the script
        // call that pair must not be found, because the march has been dropped.
        EXPECT_EQ(!fromScript, names.front() == "GoToPoint" && names.size() == 2) << fromScript;
        // An escort needs a formation that exists, and 7 is the id of none.
        EXPECT_FALSE(theSLFormationScriptClass->addEscortImpl(world.lua().getGlobal("f0"), 7));
    }
}

// These calls add an order and drop none: the earlier march must still be found beside the new
// action. The target is not checked when the order is given, so an attack on formation 9, which
// does not exist, is queued like the others.
TEST(SLFormationScriptClass, attacksAndBattlesAreQueuedBehindTheOrders)
{
    struct Case
    {
        const char* call;
        const char* action;
    };
    const std::vector<Case> cases = {
        {"f0:go_to_battle(3)", "GoToBattle"},
        {"f0:attack_base(0)", "AttackBase"},
        {"f0:attack_formation(1)", "AttackFormation"},
        {"f0:attack_formation(9)", "AttackFormation"},
    };
    for (const Case& c : cases)
    {
        ScriptFormationWorld world;
        world.ai->setRelationship("USA", "Japan", "enemy");
        SLFormation& formation = world.fleet(100.0f, 50.0f, {"Ships.Cruiser"});
        world.fleet(150.0f, 50.0f, {"Ships.Cruiser"}, 1);
        world.baseAt("Enemy", 160.0f, 50.0f, 1);
        queueMarch(formation, 120.0f, 50.0f);
        EXPECT_EQ(0, world.run(c.call)) << c.call;
        const std::vector<std::string> names = ScriptFormationWorld::actionNames(formation);
        // Only presence is checked and not the position, since an order may bring further actions
        // with it.
        EXPECT_NE(names.end(), std::find(names.begin(), names.end(), c.action)) << c.call;
        EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "GoToPoint")) << c.call;
    }
}

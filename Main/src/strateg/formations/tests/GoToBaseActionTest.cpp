/*
 * Tests the order that sends a formation to a base, from the moment it is queued to the arrival.
 * Each test builds its own BaseTripWorld, places ships or fighters in it and queues the order,
 * nearly always through send. Tests of the arrival then call execute on the action itself instead
 * of running the queue, so no march has to be simulated. The outcome is read from the formation,
 * the base, the recording docks and the message lists, which share the one world.
 */
#include "GoToBaseAction.h"

#include "CargoManager.h"
#include "GoToPointAction.h"
#include "SLCargoTestSupport.h"
#include "SLFormationActionFactory.h"
#include "SLMessageManager.h"
#include "SLMessageTestSupport.h"

#include <gtest/gtest.h>

#include <OgreExt/Math.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A base at (200, 100), fighters that weigh 5 and a message log.
struct BaseTripWorld : CargoWorld
{
    // The initialisers rely on the order in which the members are declared: log comes before
    // messages, whose first list is the object log points to.
    BaseTripWorld()
        : base(baseAt("Goal", 200.0f, 100.0f)),
          log(new RecordingMessageList()),
          messages(std::unique_ptr<RecordingMessageList>(log), std::make_unique<RecordingMessageList>())
    {
        // The weight decides whether the base takes the fighters. The landing test raises the
        // base's limit to 10 so that 5 fits; the first test leaves the limit as it was made and
        // expects a refusal.
        writeChildValue<FloatAttribute>(node("Airplanes.Fighter"), "MaxWeight", 5.0f);
        // Tests compare finished texts built from these templates: %name% becomes the base,
        // %player% the formation and %par2% the number of aircraft lost.
        host.specTexts["IDS_MSG_ArrivedOnBase"] = u"%name% welcomes %player%";
        host.specTexts["IDS_MSG_OnDeadlyLandingOnBase"] = u"%par2% lost at %name%";
        base.setDocks(&docks);
    }
    // Members are destroyed before the CargoWorld part, so the base has to let go of the docks
    // first or it would keep a pointer to a dead object.
    ~BaseTripWorld() { base.setDocks(nullptr); }
    SLFormation& fighters(float x, float y, std::int32_t count = 1)
    {
        SLFormation& group = placed(x, y, 0, "Fighter_Group");
        group.setPlayerId(0);
        for (std::int32_t i = 0; i < count; ++i)
            group.addUnit(unit("Airplanes.Fighter"), false);
        // Brought up to date once, after the last unit is in, so the values cover the whole group.
        group.updateParams();
        return group;
    }
    // The action put at the back of the formation's queue.
    GoToBaseAction& send(SLFormation& formation, std::int32_t baseId, bool report = false)
    {
        auto action = std::make_unique<GoToBaseAction>(&formation, baseId);
        action->setReport(report);
        // Taken before the move, which leaves the local pointer empty. The queue owns the action
        // from then on, so the reference lasts only as long as the action stays queued.
        GoToBaseAction& made = *action;
        formation.addAction(std::move(action), false);
        return made;
    }

    SLBase& base;
    RecordingDocks docks;
    RecordingMessageList* log;
    SLMessageManager messages;
};

// Front to back, so that a comparison checks the order of the queue as well as its content.
std::vector<std::string> queuedNames(const SLFormation& formation)
{
    std::vector<std::string> names;
    for (const SLFormationAction* action : formation.getActions())
        names.push_back(action->getName());
    return names;
}
}

// Two different refusals leave the same trace: no march is added, the action's base id reads -1
// and its first turn ends it.
TEST(GoToBaseAction, aTripThatCannotStartFinishesWithoutMovingTheFormation)
{
    struct Case
    {
        const char* what;
        bool airplanes;
        bool missingBase;
    };
    const Case cases[] = {{"fighters at a base without room for them", true, false},
                          {"ships sent to a base that does not exist", false, true}};
    for (const Case& c : cases)
    {
        BaseTripWorld world;
        SLFormation& formation = c.airplanes ? world.fighters(60.0f, 300.0f) : world.transporter(60.0f, 300.0f);
        // No base has the id 99, so the lookup for the ships has to come up empty.
        GoToBaseAction& action = world.send(formation, c.missingBase ? 99 : world.base.getId());
        EXPECT_EQ(-1, action.getBaseId()) << c.what;
        EXPECT_EQ((std::vector<std::string>{"GoToBase"}), queuedNames(formation)) << c.what;
        EXPECT_EQ(SLFormationAction::FINISHED, action.execute(10)) << c.what;
        EXPECT_EQ(-1, formation.getBaseId()) << c.what;
        // The base lies at y 100, so a step towards it would show in this coordinate.
        EXPECT_FLOAT_EQ(300.0f, formation.getPosY()) << c.what;
    }
}

TEST(GoToBaseAction, aFormationOnTheBaseAlreadyFinishesAtItsFirstTurnWithoutMessage)
{
    BaseTripWorld world;
    SLFormation& ships = world.transporter(200.0f, 100.0f);
    // The ships are registered at the base before the order is queued, so the order finds nothing
    // left to travel and adds no march.
    ships.enterBase(world.base.getId(), false);
    // A report is asked for on purpose: the empty message list then shows that being there already
    // does not count as an arrival.
    GoToBaseAction& action = world.send(ships, world.base.getId(), true);
    EXPECT_EQ((std::vector<std::string>{"GoToBase"}), queuedNames(ships));
    EXPECT_EQ(SLFormationAction::FINISHED, action.execute(10));
    EXPECT_TRUE(world.messages.getImportantMessages().empty());
}

// The order queues its own march ahead of itself, so a queue worked from the front travels first
// and enters the base afterwards.
TEST(GoToBaseAction, theMarchToTheBaseGoesInFront)
{
    BaseTripWorld world;
    SLFormation& ships = world.transporter(60.0f, 300.0f);
    world.send(ships, world.base.getId());
    ASSERT_EQ((std::vector<std::string>{"GoToPoint", "GoToBase"}), queuedNames(ships));
    const auto* march = dynamic_cast<const GoToPointAction*>(ships.getActions().front());
    ASSERT_NE(nullptr, march);
    Ogre::Vector2 goal;
    ASSERT_TRUE(march->getGoalPosition(goal));
    EXPECT_EQ(world.base.getPosition(), goal);
    EXPECT_EQ(1, march->getTolerance());
}

TEST(GoToBaseAction, onArrivalTheFormationEntersIsEquippedAndReported)
{
    struct Case
    {
        const char* what;
        bool autoEquip;
        bool report;
        std::int32_t role;
    };
    const Case cases[] = {{"plain arrival", false, false, 0},
                          {"the base equips arrivals", true, false, 0},
                          {"the arrival is reported", false, true, 0},
                          {"a transporter of cargo orders is reinforced", false, false, 1}};
    for (const Case& c : cases)
    {
        BaseTripWorld world;
        world.base.setOption(SLBase::AUTO_EQUIP_OPT, c.autoEquip);
        // Its type has room for a second transport, which waits on the base.
        writeChildValue<IntegerAttribute>(
            getChildObject(getChildObject(getChildObject(world.host.params, "FormationsContents", true),
                                          "Division_usa", true),
                           "Transport", true),
            "Count", 2);
        // The spare ship has the transporter's owner and no formation, which leaves it free to
        // fill the second place.
        const std::int32_t waiting = world.fuelledUnit("Ships.Transport");
        world.get(waiting)->setPlayerId(0);
        world.base.addUnformedUnit(waiting);
        SLFormation& ships = world.transporter(60.0f, 300.0f);
        GoToBaseAction& action = world.send(ships, world.base.getId(), c.report);
        ships.setRole(c.role);
        // The ships still stand at (60, 300) with the march queued in front. Giving this action
        // its turn is what counts as arrival; it does not measure the distance again.
        EXPECT_EQ(SLFormationAction::FINISHED, action.execute(10)) << c.what;
        EXPECT_EQ(world.base.getId(), ships.getBaseId()) << c.what;
        EXPECT_TRUE(world.base.getFormations().contains(&ships)) << c.what;
        EXPECT_EQ(c.autoEquip, !world.docks.supplied.empty()) << c.what;
        // Every arrival replenishes the formations registered at the base,
        // the arriving one among them, whatever its role.
        EXPECT_TRUE(ships.hasUnit(waiting)) << c.what;
        const auto& important = world.messages.getImportantMessages();
        // Has to stop the test on a mismatch, because begin() of an empty list must not be read
        // below.
        ASSERT_EQ(c.report ? 1u : 0u, important.size()) << c.what;
        if (c.report)
        {
            EXPECT_EQ(world.base.getDisplayName() + u" welcomes " + ships.getDisplayName(true),
                      important.begin()->first);
            EXPECT_EQ(SLMessageHandler::KIND_BASE_FORMATIONS, important.begin()->second.mType);
            EXPECT_EQ(world.base.getId(), important.begin()->second.mBase);
        }
    }
}

// Dropping the order before it was carried out also ends the cargo duty: the transporter leaves
// group 7 and its role returns to 0.
TEST(GoToBaseAction, aTransporterThatGivesUpItsWayAtSeaLeavesItsGroup)
{
    BaseTripWorld world;
    SLFormation& ships = world.transporter(60.0f, 300.0f);
    world.base.getCargoManager().addTransporter(&ships, 7);
    world.send(ships, world.base.getId());
    ships.setRole(1);
    ships.clearActions();
    // The group is looked up after its only transporter has left, so the manager must still return
    // a list for 7, even an empty one.
    EXPECT_FALSE(world.base.getCargoManager().getTransporters(7)->contains(&ships));
    EXPECT_EQ(0, ships.getRole());
}

TEST(GoToBaseAction, baseAndReportSurviveSaving)
{
    BaseTripWorld world;
    SLFormation& ships = world.transporter(60.0f, 300.0f);
    GoToBaseAction saved(&ships, world.base.getId());
    saved.setReport(true);
    const ObjectAttributeRef node = makeObjectAttribute("Action");
    ASSERT_TRUE(saved.save(node));
    // Made by name alone and given no formation, so the base and the report flag can come only
    // from the saved node.
    std::unique_ptr<SLFormationAction> loaded = theSLFormationActionFactory().create("GoToBase");
    ASSERT_NE(nullptr, loaded);
    ASSERT_TRUE(loaded->load(node));
    const auto* copy = dynamic_cast<const GoToBaseAction*>(loaded.get());
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(world.base.getId(), copy->getBaseId());
    EXPECT_TRUE(copy->reportsArrival());
}

TEST(GoToBaseAction, anAirFormationLandingWithoutAnAirfieldLosesAircraftAsOnAWreckedOne)
{
    BaseTripWorld world;
    // Fighters of weight 5 fit under this limit, so the trip is accepted and the losses come from
    // the landing.
    world.base.setMaxAirplaneWeight(10.0f);
    // The same draws land a twin group on a wrecked airfield.
    SLFormation& twin = world.fighters(60.0f, 300.0f, 20);
    // The same seed is set again before the real landing. Both groups have 20 fighters, so equal
    // draws must give equal losses.
    OgreExt::Math::buildRandTable(31);
    const std::int32_t expected = twin.landingLosses(0.0f);
    // With no losses the checks below could not tell a landing that costs aircraft from one that
    // does not.
    ASSERT_GT(expected, 0);

    SLFormation& group = world.fighters(60.0f, 300.0f, 20);
    GoToBaseAction& action = world.send(group, world.base.getId());
    // Seeded after the order is queued, so nothing drawn during the setup can shift the draws of
    // the landing.
    OgreExt::Math::buildRandTable(31);
    EXPECT_EQ(SLFormationAction::FINISHED, action.execute(10));
    // If the twin lost 3, for example, 17 fighters must remain and the log must say that 3 were
    // lost at the base.
    EXPECT_EQ(20 - expected, static_cast<std::int32_t>(group.getAllUnits().size()));
    const std::vector<StringW> texts = world.log->texts();
    EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(),
                                     intToStringW(expected) + u" lost at " + world.base.getDisplayName()));
}

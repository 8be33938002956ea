/*
 * Exercises the men aboard a unit: how a crew is assigned, taken from a pool, lost through damage
 * and needed for repair, and how its state decides which actions and training the unit may start.
 * A test builds an SLCrewTestWorld, makes units from its models and reads the results from getMen,
 * the problem flags and the status key. Training and rest also need an SLFormationManager and a
 * formation holding the unit, since the orders are kept there. Boats have a crew of 10 seamen and
 * 9 passenger places, and many expected numbers follow from that.
 */
#include "SLFormation.h"
#include "SLFormationAction.h"
#include "SLFormationManager.h"
#include "SLMen.h"
#include "SLUnit.h"
#include "SLUnitCrewTestSupport.h"
#include "ScriptContext.h"
#include "ScriptManager.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
// Indices of the kinds of men as SLMen takes them; seamen crew the boat and pilots the plane.
constexpr int SEAMEN = 0;
constexpr int PILOTS = 1;
constexpr int SOLDIERS = 2;
constexpr int ENGINEERS = 3;

// The levels that hold men of the kind.
std::set<int> levelsOf(const SLMen& men, int kind)
{
    std::set<int> levels;
    for (int level = 0; level < SLMen::LEVELS; ++level)
        if (men.getMen(kind, level) > 0)
            levels.insert(level);
    return levels;
}
}

TEST(SLUnitCrew, AssignCrewChoosesTheLevel)
{
    struct Case
    {
        const char* name;
        std::uint8_t owner;
        bool byNation;
        std::int32_t level;
        int lowest;
        int highest;
    };
    // A level of -1 leaves the choice to assignCrew, which then depends on the owner, while 3 is
    // taken as it is. The last two columns bound the levels that may turn up.
    const Case cases[] = {{"usa by nation", SLCrewTestWorld::USA, true, -1, 0, 2},
                          {"japan by nation", SLCrewTestWorld::JAPAN, true, -1, 2, 4},
                          {"fixed level", SLCrewTestWorld::JAPAN, true, 3, 3, 3},
                          {"local player", SLCrewTestWorld::USA, false, -1, 0, 0},
                          {"other player", SLCrewTestWorld::JAPAN, false, -1, 0, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SLCrewTestWorld world;
        std::set<int> seen;
        // The chosen level varies from boat to boat, so one boat cannot show the range. Both ends
        // of it have to appear within the 40 boats.
        for (int i = 0; i < 40; ++i)
        {
            SLUnit& boat = world.make("Ships.Boat", c.owner);
            boat.assignCrew(c.byNation, c.level, -1.0f);
            ASSERT_EQ(boat.getMen().getKindCount(SEAMEN), 10);
            const std::set<int> levels = levelsOf(boat.getMen(), SEAMEN);
            // The whole crew shares one level. The assertion also has to come before begin() is
            // read, because an empty set has no first element.
            ASSERT_EQ(levels.size(), 1u);
            seen.insert(*levels.begin());
        }
        // A std::set is sorted, so its first and last elements are the lowest and highest levels
        // seen.
        EXPECT_EQ(*seen.begin(), c.lowest);
        EXPECT_EQ(*seen.rbegin(), c.highest);
    }
}

TEST(SLUnitCrew, AssignCrewByNationBoardsPassengersOnShipsOnly)
{
    SLCrewTestWorld world;
    SLUnit& boat = world.make("Ships.Boat", SLCrewTestWorld::USA);
    // By nation, 7 soldiers and 1 engineer come aboard at the crew's level, and the given mood is
    // used.
    boat.assignCrew(true, 1, 0.7f);
    EXPECT_EQ(boat.getMen().getMen(SOLDIERS, 1), 7);
    EXPECT_EQ(boat.getMen().getMen(ENGINEERS, 1), 1);
    EXPECT_FLOAT_EQ(boat.getMen().getMood(), 0.7f);

    SLUnit& other = world.make("Ships.Boat", SLCrewTestWorld::USA);
    other.assignCrew(false, 1, 0.7f);
    // The total of 10 is the crew alone: without the nation flag no passengers board.
    EXPECT_EQ(other.getMen().getTotal(), 10);

    SLUnit& plane = world.make("Airplanes.Plane", SLCrewTestWorld::USA);
    plane.assignCrew(true, 2, -1.0f);
    EXPECT_EQ(plane.getMen().getMen(PILOTS, 2), 2);
    // The nation flag is set here too, yet the total stays at the 2 pilots.
    EXPECT_EQ(plane.getMen().getTotal(), 2);
}

TEST(SLUnitCrew, AssignCrewInMissionModeMixesRecruitsIn)
{
    struct Case
    {
        const char* model;
        int kind;
        std::int32_t half;
    };
    // A crew of 3 would give no men at all without the floor of one.
    const Case cases[] = {{"Ships.Boat", SEAMEN, 4}, {"Airplanes.Plane", PILOTS, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.model);
        SLCrewTestWorld world;
        world.host.mission = true;
        SLUnit& unit = world.make(c.model, SLCrewTestWorld::USA);
        unit.assignCrew(true, 3, 0.9f);
        EXPECT_EQ(unit.getMen().getMen(c.kind, 0), c.half);
        EXPECT_EQ(unit.getMen().getMen(c.kind, 3), c.half);
        EXPECT_EQ(unit.getMen().getTotal(), 2 * c.half);
    }
}

TEST(SLUnitCrew, AssignCrewInMissionModeCrewOfThree)
{
    SLCrewTestWorld world;
    world.host.mission = true;
    // The model is changed before the unit is made from it. The crew of 3 then gives one recruit
    // and one man of level 2, so 2 in total.
    getChildAttribute<IntegerAttribute>(world.model("Ships.Boat"), "Crew", false)->setValue(3);
    SLUnit& boat = world.make("Ships.Boat", SLCrewTestWorld::USA);
    boat.assignCrew(true, 2, -1.0f);
    EXPECT_EQ(boat.getMen().getMen(SEAMEN, 0), 1);
    EXPECT_EQ(boat.getMen().getMen(SEAMEN, 2), 1);
    EXPECT_EQ(boat.getMen().getTotal(), 2);
}

TEST(SLUnitCrew, CrewMeasures)
{
    SLCrewTestWorld world;
    SLUnit& boat = world.make("Ships.Boat");
    boat.getMen().addMen(SEAMEN, 0, 12, 0.5f);
    boat.getMen().addMen(SOLDIERS, 0, 3, 0.5f);
    // With 12 seamen and 3 soldiers aboard, getCrew still gives 10. The other 15 - 10 = 5 men,
    // surplus seamen included, count as extra and use up passenger places, leaving 9 - 5 = 4.
    EXPECT_EQ(boat.getCrew(), 10);
    EXPECT_EQ(boat.getExtraMen(), 5);
    EXPECT_EQ(boat.getFreeMenCapacity(), 4);
}

TEST(SLUnitCrew, TakeMenFillsTheCrewThenThePassengerPlaces)
{
    struct Case
    {
        const char* name;
        std::int32_t seamenAboard;
        bool fillCrew;
        std::int32_t soldiers;
        std::int32_t seamenAfter;
        std::int32_t soldiersAfter;
    };
    // With 4 seamen aboard, filling the crew takes 6 more. Soldiers are limited by the 9 passenger
    // places, so a request for 20 yields 9 whether the crew is full or absent.
    const Case cases[] = {{"crew only", 4, true, 0, 10, 0},
                          {"crew then passengers", 4, true, 5, 10, 5},
                          {"passengers capped", 10, false, 20, 10, 9},
                          // Without the crew the soldiers may not take the crew's places.
                          {"no crew aboard", 0, false, 20, 0, 9},
                          {"nothing asked", 4, false, 0, 4, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SLCrewTestWorld world;
        SLUnit& boat = world.make("Ships.Boat");
        boat.getMen().addMen(SEAMEN, 1, c.seamenAboard, 0.5f);
        SLMen source;
        source.addMen(SEAMEN, 0, 50, 0.5f);
        // These three veterans among fifty recruits make the order of transfer visible: of the 6
        // seamen moved to fill the crew, 3 must come from level 4 and the rest from level 0.
        source.addMen(SEAMEN, 4, 3, 0.5f);
        source.addMen(SOLDIERS, 2, 50, 0.5f);
        boat.takeMen(source, c.fillCrew, SOLDIERS, c.soldiers);
        EXPECT_EQ(boat.getMen().getKindCount(SEAMEN), c.seamenAfter);
        EXPECT_EQ(boat.getMen().getKindCount(SOLDIERS), c.soldiersAfter);
        // Men are moved, not copied: the source's 53 seamen plus those already aboard must still
        // add up afterwards.
        EXPECT_EQ(source.getKindCount(SEAMEN) + boat.getMen().getKindCount(SEAMEN), 53 + c.seamenAboard);
        if (c.fillCrew && c.seamenAfter > c.seamenAboard)
        {
            EXPECT_EQ(boat.getMen().getMen(SEAMEN, 4), 3) << "the best men move first";
        }
    }
}

TEST(SLUnitCrew, CrewFlagFollowsTheMinimumCrew)
{
    struct Case
    {
        std::int32_t seamen;
        bool shortage;
    };
    // The two cases sit on either side of the limit: 5 seamen are a shortage and 6 are enough.
    for (const Case& c : {Case{5, true}, Case{6, false}})
    {
        SLCrewTestWorld world;
        SLUnit& boat = world.make("Ships.Boat");
        // Passengers do not man the ship.
        boat.getMen().addMen(SOLDIERS, 0, 9, 0.5f);
        boat.getMen().addMen(SEAMEN, 0, c.seamen, 0.5f);
        // The flag is read after this call, which works it out from the men now aboard.
        boat.updateCrewFlag();
        EXPECT_EQ((boat.getProblems() & ProblemCrewShortage) != 0, c.shortage) << c.seamen;
    }
}

TEST(SLUnitCrew, DamageLowersVitalityAndCrew)
{
    SLCrewTestWorld world;
    SLUnit& boat = world.make("Ships.Boat");
    boat.getMen().addMen(SEAMEN, 0, 10, 0.5f);
    boat.getMen().addMen(SOLDIERS, 0, 9, 0.5f);
    // The first amount lowers health and the second the anti-aircraft vitality. The loss of men
    // fits the first amount over half the whole vitality: 120 / ((1000 + 200) / 2) = 0.2.
    boat.takeDamage(120.0f, 50.0f);
    EXPECT_FLOAT_EQ(boat.getHealth(), 880.0f);
    EXPECT_FLOAT_EQ(boat.getAAVitality(), 150.0f);
    // A fifth of every group: 2 of 10 and 2 of 9 (1.8 rounded).
    EXPECT_EQ(boat.getMen().getKindCount(SEAMEN), 8);
    EXPECT_EQ(boat.getMen().getKindCount(SOLDIERS), 7);

    // The loss of 600 reaches that half, so the rest of the men go although 280 health remains.
    // The anti-aircraft value stops at 0 instead of going from 150 to -350.
    boat.takeDamage(600.0f, 500.0f);
    EXPECT_FLOAT_EQ(boat.getHealth(), 280.0f);
    EXPECT_FLOAT_EQ(boat.getAAVitality(), 0.0f);
    EXPECT_EQ(boat.getMen().getTotal(), 0);

    SLUnit& fresh = world.make("Ships.Boat");
    fresh.getMen().addMen(SEAMEN, 3, 10, 0.5f);
    // Damage above the maximum of 1000 leaves health at 0, not below it.
    fresh.takeDamage(1500.0f, 0.0f);
    EXPECT_FLOAT_EQ(fresh.getHealth(), 0.0f);
    EXPECT_EQ(fresh.getMen().getTotal(), 0);
}

TEST(SLUnitCrew, HalfOfTheWholeVitalityEmptiesTheCrew)
{
    SLCrewTestWorld world;
    SLUnit& boat = world.make("Ships.Boat");
    boat.getMen().addMen(SEAMEN, 2, 10, 0.5f);
    boat.getMen().addMen(ENGINEERS, 2, 1, 0.5f);
    // Exactly half of health plus anti-aircraft vitality, 600 of 1200, is the boundary at which
    // nobody is left, down to the single engineer.
    boat.takeDamage((1000.0f + 200.0f) / 2.0f, 0.0f);
    EXPECT_EQ(boat.getMen().getTotal(), 0);
}

TEST(SLUnitCrew, RepairFollowsVitalityCrewAndKind)
{
    struct Case
    {
        const char* name;
        const char* model;
        float damage;
        std::int32_t crewAfterDamage;
        bool forced;
        float health;
    };
    // One step of 1440 gives a fully manned ship 50 of its 1000 health, and half a crew gives 25.
    // At 60 % a ship gains nothing unless forced; at 40 % it repairs unforced, but not without a
    // crew. The hulk's type has no crew size, so it gets the full 50 with nobody aboard.
    const Case cases[] = {{"ship at 60 % unforced", "Ships.Boat", 400.0f, 10, false, 600.0f},
                          {"ship at 60 % forced", "Ships.Boat", 400.0f, 10, true, 650.0f},
                          {"ship at 40 % full crew", "Ships.Boat", 600.0f, 10, false, 450.0f},
                          {"ship at 40 % half crew", "Ships.Boat", 600.0f, 5, false, 425.0f},
                          {"ship at 40 % no crew", "Ships.Boat", 600.0f, 0, false, 400.0f},
                          {"airplane", "Airplanes.Plane", 6.0f, 2, false, 4.5f},
                          {"type without crew size", "Ships.Hulk", 600.0f, 0, false, 450.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SLCrewTestWorld world;
        SLUnit& unit = world.make(c.model);
        unit.takeDamage(c.damage, 0.0f);
        // The men are added after the damage because takeDamage kills part of the crew; this way
        // the number aboard during the repair is exactly the one in the table.
        unit.getMen().addMen(unit.getCrewKind(), 0, c.crewAfterDamage, 0.5f);
        unit.repair(1440.0f, c.forced);
        EXPECT_FLOAT_EQ(unit.getHealth(), c.health);
    }
}

TEST(SLUnitCrew, RepairStopsAtTheMaximum)
{
    SLCrewTestWorld world;
    SLUnit& boat = world.make("Ships.Boat");
    boat.takeDamage(600.0f, 180.0f);
    boat.getMen().addMen(SEAMEN, 0, 10, 0.5f);
    // A hundred times the step used above would overshoot by far, so both values must stop at
    // their maximum of 1000 and 200.
    boat.repair(1440.0f * 100.0f, false);
    EXPECT_FLOAT_EQ(boat.getHealth(), 1000.0f);
    EXPECT_FLOAT_EQ(boat.getAAVitality(), 200.0f);
}

TEST(SLUnitCrew, CanPerformByState)
{
    enum State
    {
        Idle,
        Scouting,
        ModificationChange,
        AmmoChange,
        Loading,
        Unloading,
        NoTrainableMen
    };
    struct Case
    {
        State state;
        const char* name;
        // Kinds 1 to 8.
        std::array<bool, 8> allowed;
    };
    // Scouting blocks all eight kinds. A modification change leaves just kind 6, an ammunition
    // change just kind 5, and loading or unloading just kinds 7 and 8. Kind 3 is refused even when
    // idle, since the crew is made of recruits; with veterans kinds 2 and 4 are refused as well.
    const Case cases[] = {
        {Idle, "idle", {true, true, false, true, true, true, true, true}},
        {Scouting, "scouting", {false, false, false, false, false, false, false, false}},
        {ModificationChange, "modification change", {false, false, false, false, false, true, false, false}},
        {AmmoChange, "ammunition change", {false, false, false, false, true, false, false, false}},
        {Loading, "loading", {false, false, false, false, false, false, true, true}},
        {Unloading, "unloading", {false, false, false, false, false, false, true, true}},
        {NoTrainableMen, "veterans only", {true, false, false, false, true, true, true, true}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SLCrewTestWorld world;
        SLUnit& boat = world.make("Ships.Boat");
        // Level 3 stands for men with nothing left to learn, level 0 for recruits; the number
        // aboard stays at a full crew so that manning does not affect the result.
        boat.getMen().addMen(SEAMEN, c.state == NoTrainableMen ? 3 : 0, 10, 0.5f);
        if (c.state == Scouting)
            boat.setProblem(ProblemScouting, true);
        if (c.state == ModificationChange)
            boat.setModificationChangeTime(100);
        if (c.state == AmmoChange)
            boat.setAmmoChangeTime(100);
        if (c.state == Loading)
            boat.setStatus("IDS_FT_Loading");
        if (c.state == Unloading)
            boat.setStatus("IDS_FT_Unloading");
        for (std::uint32_t kind = 1; kind <= 8; ++kind)
            EXPECT_EQ(boat.canPerform(kind), c.allowed[kind - 1]) << "kind " << kind;
        // Numbers just outside 1 to 8 are refused rather than treated as a known kind.
        EXPECT_FALSE(boat.canPerform(0));
        EXPECT_FALSE(boat.canPerform(9));
    }
}

TEST(SLUnitCrew, TrainingKindOfStatus)
{
    struct Case
    {
        const char* status;
        int kind;
    };
    // A status that is neither rest nor training gives 0, and so does an empty one.
    for (const Case& c : {Case{"Rest", 1}, Case{"IDS_TheoryTraining", 2}, Case{"IDS_ShootingTraining", 3},
                          Case{"IDS_HardTraining", 4}, Case{"IDS_FT_None", 0}, Case{"", 0}})
        EXPECT_EQ(SLUnit::getTrainingKind(c.status), c.kind) << c.status;
}

namespace
{
std::vector<std::string> orderNames(const std::vector<SLFormationAction*>& orders)
{
    std::vector<std::string> names;
    for (const SLFormationAction* order : orders)
        names.push_back(order->getName());
    return names;
}
}

TEST(SLUnitCrew, RestRunsBesideTheFormationsOrdersOnce)
{
    SLCrewTestWorld world;
    SLFormationManager formations;
    SLUnit& boat = world.make("Ships.Boat", SLCrewTestWorld::USA);
    SLUnit& loose = world.make("Ships.Boat", SLCrewTestWorld::USA);
    SLFormation& formation = *formations.createEmptyFormation(ObjectAttributeRef());
    ASSERT_TRUE(formation.addUnit(boat.getId(), false));

    // The second call must not add another order. Rest goes into the parallel actions, so it does
    // not wait in the formation's queue.
    boat.startRest();
    boat.startRest();
    loose.startRest();

    EXPECT_EQ(std::vector<std::string>{"Rest"}, orderNames(formation.getParallelActions()));
    EXPECT_EQ("Rest", boat.getStatusKey());
    // The loose boat belongs to no formation, so there is nowhere to put the order and its status
    // stays unchanged.
    EXPECT_EQ("IDS_FT_None", loose.getStatusKey());
}

TEST(SLUnitCrew, TrainingIsQueuedOnceForTheKindTheCrewCanLearn)
{
    struct Case
    {
        const char* kind;
        const char* order;
    };
    // Recruits learn theory and hard training but no shooting.
    const Case cases[] = {
        {"theory", "TheoryTraining"}, {"hard", "HardTraining"}, {"shooting", nullptr}, {"other", nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        SLCrewTestWorld world;
        SLFormationManager formations;
        SLUnit& boat = world.make("Ships.Boat", SLCrewTestWorld::USA);
        boat.getMen().addMen(SEAMEN, 0, 10, 0.5f);
        SLFormation& formation = *formations.createEmptyFormation(ObjectAttributeRef());
        ASSERT_TRUE(formation.addUnit(boat.getId(), false));

        // The repeated call shows that an order already queued is not queued again.
        boat.startTraining(c.kind);
        boat.startTraining(c.kind);

        const std::vector<std::string> expected =
            c.order != nullptr ? std::vector<std::string>{c.order} : std::vector<std::string>{};
        // Training goes into the ordinary queue, not beside it as rest does.
        EXPECT_EQ(expected, orderNames(formation.getActions()));
        EXPECT_TRUE(formation.getParallelActions().empty());
        // The status key is the order's name with "IDS_" in front, for example IDS_HardTraining,
        // and stays IDS_FT_None if nothing was queued.
        EXPECT_EQ(c.order != nullptr ? std::string("IDS_") + c.order : std::string("IDS_FT_None"), boat.getStatusKey());
    }
}

TEST(SLUnitCrew, AUnitWithoutFormationStartsNoTraining)
{
    SLCrewTestWorld world;
    SLFormationManager formations;
    SLUnit& boat = world.make("Ships.Boat", SLCrewTestWorld::USA);
    // Recruits could learn theory, so the missing formation is the one reason left for refusing.
    boat.getMen().addMen(SEAMEN, 0, 10, 0.5f);

    boat.startTraining("theory");

    EXPECT_EQ("IDS_FT_None", boat.getStatusKey());
}

TEST(SLUnitCrew, ModificationChangeTimeSetsFlagStatusAndTime)
{
    SLCrewTestWorld world;
    SLUnit& boat = world.make("Ships.Boat");
    // A single setter keeps three things in step: a time above zero sets the flag, status and
    // remaining time, and zero clears all of them.
    boat.setModificationChangeTime(3500);
    EXPECT_NE(boat.getProblems() & ProblemModificationChange, 0u);
    EXPECT_EQ(boat.getStatusKey(), "IDS_ChangeModificationStatus");
    EXPECT_EQ(boat.getUpgradeTime(), 3500);
    boat.setModificationChangeTime(0);
    EXPECT_EQ(boat.getProblems() & ProblemModificationChange, 0u);
    EXPECT_EQ(boat.getStatusKey(), "IDS_FT_None");
    EXPECT_EQ(boat.getUpgradeTime(), 0);
}

TEST(SLUnitCrew, EndOfModificationChangeCallsTheMissionHandler)
{
    struct Case
    {
        bool mission;
        const char* called;
    };
    for (const Case& c : {Case{true, "Boat"}, Case{false, ""}})
    {
        SLCrewTestWorld world;
        ScriptManager scripts;
        ScriptContext& context = *scripts.getCurrentContext();
        // The handler appends to the string instead of setting it, so a second call would show up
        // as "BoatBoat".
        context.doString("called = '' function on_mod_done (model) called = called .. model end");
        world.host.mission = c.mission;
        world.host.handlers["change_mod_done_handler"] = context.getGlobal("on_mod_done");
        SLUnit& boat = world.make("Ships.Boat");
        // The handler belongs to the end of the change, so the time must first be above zero and
        // then drop to 0 to trigger it.
        boat.setModificationChangeTime(10);
        EXPECT_EQ(context.getGlobal("called").getString(), "") << "not at the start";
        boat.setModificationChangeTime(0);
        // In mission mode the handler receives the model name "Boat"; outside it the string stays
        // empty although the handler is registered.
        EXPECT_EQ(context.getGlobal("called").getString(), c.called) << "mission " << c.mission;
    }
}

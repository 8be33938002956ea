/*
 * Checks how the computer player expands: which zone chooseZoneToCapture picks, when captureZone
 * accepts an order, how many captures planCaptures keeps going, and what the launch methods do
 * with a new formation. PlanWorld supplies a strip of twelve zones, and prioritise makes the
 * players anew, so settings and references that belong to a player must come after it. Draws come
 * from a static table, which the tests place directly before the call that depends on it. A last
 * test makes the formations from the sample data instead of the strip.
 */
#include "SLZoneCaptureTestWorld.h"

#include "SLBaseSampleWorld.h"

#include "SLEconomicResources.h"
#include "SLEconomist.h"
#include "ScriptContext.h"

#include "OgreExt/Math.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace strategist_captures_test
{
constexpr std::uint8_t USA = 0;   // the local player
constexpr std::uint8_t JAPAN = 1; // the computer
constexpr std::uint8_t FREE = 255;
// Width of one zone when a length of 4096 is split into twelve, about 341.3; the centre of zone 3
// lies at 3.5 widths, about 1194.7.
constexpr float BAND = 4096.0f / 12.0f;

// Twelve zones; those given a priority have a base site in their middle
// that Japan and the USA take in the order of the priorities (Japan's
// lowest is the easternmost zone).  Captures need no money unless the test
// asks.
struct PlanWorld : CaptureWorld
{
    PlanWorld() : CaptureWorld(12) { host.missionMode = true; }
    // The zones of the ids get base sites with priorities; the players are
    // made anew to read them.
    void prioritise(const std::vector<std::int32_t>& zoneIds)
    {
        for (std::int32_t id : zoneIds)
        {
            siteAt(id, centre(id), 100);
            const ObjectAttributeRef entry = getChildObject(node("Bases"), "Site" + std::to_string(id), false);
            // The two players get opposite orders: zone 11 has priority 89 for Japan and 11 for
            // the USA, zone 6 has 94 and 6.
            writeChildValue<IntegerAttribute>(entry, "CapturePriority_japan", 100 - id);
            writeChildValue<IntegerAttribute>(entry, "CapturePriority_usa", id);
        }
        // The old players are destroyed before the new ones are made, so the two sets never exist
        // together. References from player(), forces() or money() taken earlier are invalid from
        // here on, and war or tasks set before are lost.
        ai.reset();
        ai = makeFormationTestPlayers(*this);
    }
    static float centre(std::int32_t zoneId) { return BAND * (float(zoneId) + 0.5f); }
    SLStrategist& forces(std::uint8_t player) { return this->player(player)->getArmedForces(); }
    // Returns a reference, so a test can set the money as well as read it.
    float& money(std::uint8_t player) { return this->player(player)->getEconomist().getResources().getResource("Money"); }
    std::int32_t formationCount() const
    {
        std::int32_t count = 0;
        // Slots can be empty, so the slot count is only an upper bound and each slot has to be
        // looked at.
        for (std::size_t id = 0; id < formations->getSlotCount(); ++id)
            count += formations->getFormation(std::int32_t(id)) != nullptr ? 1 : 0;
        return count;
    }
};

// Puts the table where the next `count` draws all satisfy the test.
void seekDraws(std::size_t count, const std::function<bool(float)>& test)
{
    for (std::uint32_t position = 0; position < 65536; ++position)
    {
        // The draws of the last attempt have moved the table, so every attempt sets its own start.
        OgreExt::Math::SetRandomPos(std::uint16_t(position));
        bool all = true;
        for (std::size_t i = 0; i < count && all; ++i)
            all = test(OgreExt::Math::UnitRandom());
        if (all)
        {
            // Undoes the trial draws, so the caller's code receives the run that was just tested.
            OgreExt::Math::SetRandomPos(std::uint16_t(position));
            return;
        }
    }
    ADD_FAILURE() << "no such run of draws in the table";
}

// A draw under 0.2 passes a zone over; exactly 0.2 does not.
bool atLeastOneFifth(float draw)
{
    return draw >= 0.2f;
}

TEST(SLStrategistCaptures, theLowestPriorityZoneTheRulesAllowIsChosenWhenNoDrawPassesItOver)
{
    struct Case
    {
        const char* what;
        bool war;
        std::vector<std::pair<std::int32_t, std::uint8_t>> owners;
        std::vector<std::int32_t> underCapture;
        std::int32_t chosen;
    };
    // Japan's priorities run from zone 11 (lowest) down to zone 6.
    const Case cases[] = {
        {"in peace the lowest ownerless", false, {}, {}, 11},
        {"in peace another's zone is passed", false, {{11, USA}}, {}, 10},
        {"in war another's zone is taken", true, {{11, USA}}, {}, 11},
        {"its own zone is passed", true, {{11, JAPAN}}, {}, 10},
        {"a zone under capture is passed", false, {}, {11, 10}, 9},
        {"nothing left in peace", false, {{11, USA}, {10, USA}, {9, USA}, {8, USA}, {7, USA}, {6, USA}}, {}, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PlanWorld world;
        world.prioritise({6, 7, 8, 9, 10, 11});
        // Owners, captures and war are set after prioritise, since the war and the captures belong
        // to the players it replaces.
        for (const auto& [zone, owner] : c.owners)
            world.zone(zone).setPlayer(owner);
        for (std::int32_t zone : c.underCapture)
            world.forces(JAPAN).addZoneUnderCapture(zone);
        if (c.war)
            world.player(JAPAN)->beginWar();
        // Six zones can be considered, so six draws in a row must pass none over; the result then
        // depends on the rules alone.
        seekDraws(6, atLeastOneFifth);
        EXPECT_EQ(c.chosen, world.forces(JAPAN).chooseZoneToCapture());
    }
}

TEST(SLStrategistCaptures, aDrawBelowOneFifthPassesTheFirstZoneOver)
{
    PlanWorld world;
    world.prioritise({9, 10, 11});
    // This one draw is for zone 11, the lowest priority, and makes the strategist go on to zone
    // 10.
    seekDraws(1, [](float draw) { return draw < 0.2f; });
    const std::uint16_t start = OgreExt::Math::GetRandomPos();
    OgreExt::Math::UnitRandom();
    // Looks ahead at the draw for zone 10 and then rewinds, so that chooseZoneToCapture meets the
    // same two draws.
    const bool secondPasses = OgreExt::Math::UnitRandom() >= 0.2f;
    OgreExt::Math::SetRandomPos(start);
    const std::int32_t chosen = world.forces(JAPAN).chooseZoneToCapture();
    EXPECT_NE(11, chosen);
    // If the second draw is low as well, later draws decide, and all that can be said is that zone
    // 11 was not chosen.
    if (secondPasses)
    {
        EXPECT_EQ(10, chosen);
    }
}

TEST(SLStrategistCaptures, captureZoneRefusesNoZoneAndABaseBeyondTheMoneyButNeedsNoMoneyForABaseOrAMission)
{
    struct Case
    {
        const char* what;
        std::uint8_t player;
        std::int32_t zoneId;
        bool withBase;
        bool mission;
        float money;
        bool started;
        bool told;
    };
    // The price is 20000: exactly that is enough, 19999 is not. Only the local player is told of a
    // refusal. With a base standing or in a mission an empty purse will do.
    const Case cases[] = {
        {"no zone", JAPAN, -1, false, false, 50000, false, false},
        {"a zone id that names none", JAPAN, 42, false, false, 50000, false, false},
        {"money enough", JAPAN, 3, false, false, 20000, true, false},
        {"too little money for the computer", JAPAN, 3, false, false, 19999, false, false},
        {"too little money for the local player", USA, 3, false, false, 19999, false, true},
        {"a base already stands", USA, 3, true, false, 0, true, false},
        {"a mission", USA, 3, false, true, 0, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PlanWorld world;
        // Replaces the mission mode that PlanWorld switches on, as money would otherwise never be
        // asked for.
        world.host.missionMode = c.mission;
        world.host.setFloat("StrategLevel.SLUsaBaseCreateMoney", 20000.0);
        world.host.setFloat("StrategLevel.SLJapanBaseCreateMoney", 20000.0);
        // The base is made without an owner, so the capture raises no question of war.
        if (c.withBase)
            world.ownedBase(3, PlanWorld::centre(3), 100, FREE);
        else
            world.site(3, PlanWorld::centre(3), 100);
        world.money(c.player) = c.money;
        SLStrategist& forces = world.forces(c.player);

        EXPECT_EQ(c.started, forces.captureZone(c.zoneId, "capture", nullptr));
        // A refused order must leave nothing behind, neither a task nor a zone marked as under
        // capture.
        EXPECT_EQ(c.started ? 1u : 0u, forces.getTaskCount());
        EXPECT_EQ(c.started, forces.isZoneUnderCapture(3));
        EXPECT_EQ(c.told, world.logged(u"No money for " + world.zone(3).getName()));
        EXPECT_EQ(c.money, world.money(c.player)) << "the money is paid when the base is founded";
    }
}

TEST(SLStrategistCaptures, takingAnotherPlayersZoneMeansWarBeforeAnyTaskIsMade)
{
    // Several table positions are tried so that the result does not hang on a single draw.
    for (std::uint16_t position : {0, 1, 2, 3, 4, 5})
    {
        SCOPED_TRACE(position);
        PlanWorld world;
        world.ownedBase(3, PlanWorld::centre(3), 100, USA);
        OgreExt::Math::SetRandomPos(position);
        // Japan has nothing to capture with: whatever task is drawn, war it is.
        world.forces(JAPAN).captureZone(3, "capture", nullptr);
        EXPECT_TRUE(world.player(JAPAN)->isWar());
        // War is declared from one side: the attacked player's own state does not change.
        EXPECT_FALSE(world.player(USA)->isWar());
    }
}

TEST(SLStrategistCaptures, aFormationOrderedToCaptureMakesAPlainTaskEvenForAnEnemyZone)
{
    for (std::uint16_t position : {0, 1, 2, 3, 4, 5})
    {
        SCOPED_TRACE(position);
        PlanWorld world;
        world.ownedBase(3, PlanWorld::centre(3), 100, JAPAN);
        world.ownedBase(2, PlanWorld::centre(2), 100, USA);
        // The formation belongs to the USA and stands in the USA's own zone 2, while the target,
        // zone 3, is Japan's.
        SLFormation& ships = world.force(PlanWorld::centre(2), 200, USA, 1);
        // Set after the world is built, so that the check at the end measures captureZone and not
        // the setup.
        OgreExt::Math::SetRandomPos(position);
        ASSERT_TRUE(world.forces(USA).captureZone(3, "capture", &ships));
        ASSERT_EQ(1u, world.forces(USA).getTaskCount());
        const SLAITask& task = *world.forces(USA).getTasks().getTasks().front();
        EXPECT_EQ(SLZoneCaptureTask::TYPE_NAME, task.getTypeName());
        EXPECT_EQ(3, task.getZoneId());
        // The task must be bound to the formation that was passed in, not to one the strategist
        // found itself.
        EXPECT_EQ(&ships, task.getFormation());
        EXPECT_EQ(position, OgreExt::Math::GetRandomPos()) << "nothing is drawn for it";
    }
}

TEST(SLStrategistCaptures, theBasesScriptRunsOnceForAComputerPlayerInARealGameAndAFailureStopsNoCapture)
{
    struct Case
    {
        const char* what;
        const char* gameType;
        std::uint8_t player;
        const char* function;
        int calls;
        bool failureLogged;
    };
    const Case cases[] = {
        {"a computer player in a real game", "real", JAPAN, "sl_test_zone_script", 1, false},
        {"an arcade game", "arcade", JAPAN, "sl_test_zone_script", 0, false},
        {"the local player", "real", USA, "sl_test_zone_script", 0, false},
        {"a function that fails", "real", JAPAN, "sl_test_failing_script", 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PlanWorld world;
        world.host.gameType = c.gameType;
        world.site(3, PlanWorld::centre(3), 100);
        const std::string player = c.player == JAPAN ? "japan" : "usa";
        writeChildValue<StringAttribute>(getChildObject(world.node("Bases"), "Site3", false), "ScriptFunc_" + player,
                                         c.function);
        ScriptContext& lua = *world.scripts.getCurrentContext();
        // The counter is a Lua global that the good function raises; the failing one never touches
        // it, so its case expects 0 calls.
        ASSERT_EQ(0, lua.doString("zone_script_calls = 0\n"
                                  "function sl_test_zone_script () zone_script_calls = zone_script_calls + 1 end\n"
                                  "function sl_test_failing_script () error ('no story here') end"));
        SLStrategist& forces = world.forces(c.player);

        EXPECT_TRUE(forces.captureZone(3, "capture", nullptr));
        // The second order for the same zone succeeds and adds a second task, while the counter
        // must stay at 1. A zone under capture is passed by chooseZoneToCapture but not refused by
        // captureZone.
        EXPECT_TRUE(forces.captureZone(3, "capture", nullptr));
        EXPECT_EQ(2u, forces.getTaskCount());
        EXPECT_EQ(c.calls, int(lua.getGlobal("zone_script_calls").getNumber()));
        // A failing script shows in the log alone; both captures above must have started all the
        // same.
        EXPECT_EQ(c.failureLogged,
                  world.env.log.contains("SL_AI_ERROR: Can't execute " + std::string(c.function) + "()"));
    }
}

TEST(SLStrategistCaptures, theDailyPlanKeepsTheCapturesItsDifficultyAsksFor)
{
    struct Case
    {
        const char* what;
        bool profile;
        std::int32_t difficulty;
        std::size_t captures;
    };
    // The numbers are totals and include the capture entered beforehand, so the plan adds 2, 4 or
    // 8. Without a profile the stored difficulty 0 is ignored and normal's 5 applies.
    const Case cases[] = {
        {"easy", true, 0, 3},
        {"normal", true, 1, 5},
        {"hard", true, 2, 9},
        {"no profile", false, 0, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PlanWorld world;
        world.host.profile = c.profile;
        world.host.difficulty = c.difficulty;
        // Eleven zones are more than the nine that hard asks for, so the plan stops at its count
        // and not for want of zones.
        world.prioritise({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
        // The running capture is entered in both places, as a task and as a zone under capture,
        // because both counts are compared below.
        world.forces(JAPAN).addTask(std::make_unique<SLZoneCaptureTask>(world.player(JAPAN), 1, "capture", nullptr));
        world.forces(JAPAN).addZoneUnderCapture(1);
        OgreExt::Math::SetRandomPos(0);

        world.forces(JAPAN).planCaptures();
        // Japan owns no formation: every capture is a task without doer.
        EXPECT_EQ(c.captures, world.forces(JAPAN).getTaskCount());
        EXPECT_EQ(c.captures, world.forces(JAPAN).getZonesUnderCapture().size());
        world.forces(USA).planCaptures();
        EXPECT_EQ(0u, world.forces(USA).getTaskCount()) << "the local player plans for himself";
    }
}

TEST(SLStrategistCaptures, thePlanStopsAtTheFirstRefusedCaptureOfTheDay)
{
    PlanWorld world;
    // Outside a mission a zone without a base costs money, so zone 11 is refused as long as Japan
    // has less than the price set next.
    world.host.missionMode = false;
    world.host.setFloat("StrategLevel.SLJapanBaseCreateMoney", 20000.0);
    world.prioritise({10, 11});
    // Zone 10, next in priority, has a base and would need no money.
    world.zone(10).createBaseFromConfig();
    // Keeps zone 11 from being passed over; otherwise the plan could start with zone 10, which
    // costs nothing.
    seekDraws(1, atLeastOneFifth);
    world.forces(JAPAN).planCaptures();
    // No task at all shows that the plan did not go on to zone 10 after the refusal.
    EXPECT_EQ(0u, world.forces(JAPAN).getTaskCount());
}

TEST(SLStrategistCaptures, destroyersSailOnlyInPeaceForOwnerlessZonesAndNeverAtTheEasiestDifficulty)
{
    struct Case
    {
        const char* what;
        std::int32_t difficulty;
        std::uint8_t owner;
        bool launched;
    };
    const Case cases[] = {
        {"hard, an ownerless zone", 2, FREE, true},
        {"easy, an ownerless zone", 0, FREE, false},
        {"hard, only the enemy's zones", 2, USA, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        bool launched = false;
        // The destroyers come by chance: a tenth of the table's positions
        // gives every chance to come.
        for (std::uint16_t position = 0; position < 6000 && !launched; position += 600)
        {
            // A new world for every try, so formations or tasks of an earlier one cannot change
            // the outcome.
            PlanWorld world;
            world.host.profile = true;
            world.host.difficulty = c.difficulty;
            writeChildValue<StringAttribute>(getChildObject(world.node("Formations"), "Destroyer_Division_japan", true),
                                             "FishType", "Surface");
            world.prioritise({10, 11});
            // Gives Japan a base to make the destroyers on; the two zones to be taken lie at the
            // other end of the strip.
            world.baseAt("Home", PlanWorld::centre(0), 100, JAPAN);
            for (std::int32_t zone : {10, 11})
                world.zone(zone).setPlayer(c.owner);
            // Counted after the setup, so that a rise can come only from the plan.
            const std::int32_t before = world.formationCount();
            OgreExt::Math::SetRandomPos(position);
            world.forces(JAPAN).planCaptures();
            EXPECT_FALSE(world.player(JAPAN)->isWar());
            launched = world.formationCount() > before;
            if (launched)
            {
                // A launch in the plan makes two formations, no more and no fewer.
                EXPECT_EQ(before + 2, world.formationCount());
            }
        }
        // The cases that expect no launch must go through all ten starting positions, 0 to 5400,
        // without one.
        EXPECT_EQ(c.launched, launched);
    }
}

TEST(SLStrategistCaptures, aLaunchedFormationTakesTheChosenZoneOrWaitsOnItsBase)
{
    struct Case
    {
        const char* what;
        std::function<void(SLStrategist&)> launch;
        std::uint8_t owner;
        bool war;
    };
    // The launch methods are called directly, which leaves out the chance by which the plan
    // decides on them. The fleet case needs war because its zone belongs to the USA.
    const Case cases[] = {
        {"destroyers for an ownerless zone", [](SLStrategist& f) { f.launchDestroyerCapture(); }, FREE, false},
        {"a fleet for the enemy's zone", [](SLStrategist& f) { f.launchFleetCapture(); }, USA, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (bool zoneLeft : {true, false})
        {
            PlanWorld world;
            const ObjectAttributeRef prototypes = world.node("Formations");
            writeChildValue<StringAttribute>(getChildObject(prototypes, "Destroyer_Division_japan", true), "FishType",
                                             "Surface");
            // All these fleets are prepared, so the test does not depend on which one the launch
            // makes.
            for (const char* fleet : {"Battleship", "Expeditionary", "HeavyBomber", "MediumBomber", "Assault_Aircraft",
                                      "AircraftCarrier", "Shock_AircraftCarrier", "HeavyCruiser"})
                writeChildValue<StringAttribute>(
                    getChildObject(prototypes, std::string(fleet) + "_Fleet_japan", true), "FishType", "Surface");
            world.prioritise({11});
            SLBase& home = world.baseAt("Home", PlanWorld::centre(0), 100, JAPAN);
            world.zone(11).setPlayer(c.owner);
            if (c.war)
                world.player(JAPAN)->beginWar();
            // Zone 11 is the one candidate; marking it as under capture leaves the launch with
            // nothing to choose.
            if (!zoneLeft)
                world.forces(JAPAN).addZoneUnderCapture(11);
            seekDraws(3, atLeastOneFifth);

            c.launch(world.forces(JAPAN));
            // The formation is made in both runs, even when there is no zone for it.
            ASSERT_EQ(1, world.formationCount());
            const SLFormation& made = *world.forces(JAPAN).getFormations().getTargetsAs<SLFormation>().front();
            EXPECT_EQ(home.getId(), made.getBaseId());
            EXPECT_EQ(zoneLeft ? 1u : 0u, world.forces(JAPAN).getTaskCount());
            // With a zone the formation is bound to the new task; without one it stays on its home
            // base with no task and is free for later orders.
            EXPECT_EQ(zoneLeft ? FT_TASK : FT_NONE, made.getTask());
        }
    }
}
TEST(SLStrategistCaptures, everyFormationTheComputerSendsOutIsMadeOfTheSampleUnits)
{
    SLBaseSampleWorld world;
    // The place in the array is the player's id: 0 is the USA, 1 Japan.
    const std::pair<const char*, const char*> countries[] = {{"usa", "PearlHarbor"}, {"japan", "Yokosuka"}};
    for (std::uint8_t player = 0; player < 2; ++player)
    {
        const auto& [country, baseName] = countries[player];
        SLBase& base = world.base(baseName, player);
        for (const char* kind : {"Destroyer_Division", "Battleship_Fleet", "Expeditionary_Fleet", "HeavyBomber_Fleet",
                                 "MediumBomber_Fleet", "Assault_Aircraft_Fleet", "AircraftCarrier_Fleet",
                                 "Shock_AircraftCarrier_Fleet", "HeavyCruiser_Fleet"})
        {
            // The country completes the template name, for example "Destroyer_Division_usa".
            const std::string prototype = std::string(kind) + "_" + country;
            SCOPED_TRACE(prototype);
            const std::int32_t id = world.ai->getPlayer(player)->createFormationOnBase(prototype, &base);
            ASSERT_NE(-1, id);
            // A valid id does not show that the template's units were found, so the units are
            // checked separately.
            EXPECT_FALSE(world.made(id).getAllUnits().empty());
        }
    }
}

} // namespace strategist_captures_test

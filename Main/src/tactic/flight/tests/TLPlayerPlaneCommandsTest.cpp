/*
 * Sends the player's aircraft commands through his controller and checks the state, the notices,
 * the sounds and the random draws they cause. Most tests take one flown aircraft and run a table
 * of commands on it, so a row often begins from the state the row before left behind. Others hand
 * the controller commands as if they came from another machine, or hold back a whole network frame
 * and run it at its end. The recording host and log keep what was shown and sent, and tests clear
 * them where older entries would spoil a count. The last tests change the seat the player sits in,
 * which decides what the trigger and the reload command reach.
 */
#include "AircraftTestSupport.h"
#include "PlayerPlaneTestSupport.h"
#include "TLCannonUnit.h"
#include "TLUnitCockpit.h"
#include "TLUnitCockpitManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
using Cmd = TLPlayerPlaneCommand;

// The hand-made movable parts of the aircraft fixtures, for the sample
// aircraft that have none.
struct MovableParts : AircraftFixture
{
    using AircraftFixture::addMovablePart;
};

class TLPlayerPlaneCommandsTest : public PlayerPlaneFixture
{
protected:
    // Searches from the newest message backwards, so an older text on the same line does not
    // count. Without a message on that line the result is empty.
    std::string lastMessage(int line) const
    {
        for (auto it = pilotHost.messages.rbegin(); it != pilotHost.messages.rend(); ++it)
            if (it->second == line)
                return it->first;
        return std::string();
    }
    // Draws of the synchronised stream made by `run`.
    template <class F>
    int drawsOf(F&& run)
    {
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        run();
        return static_cast<std::uint16_t>(OgreExt::Math::GetRandomPos() - before);
    }
};
}

TEST_F(TLPlayerPlaneCommandsTest, powerKeysStepTheForceToItsLimitAndTheThrottleToItsBounds)
{
    TLAirUnit& plane = flown("Zeke");
    TLPlaneUnitData& data = *plane.getPlaneData();
    struct Case
    {
        std::int32_t type;
        float forceBefore;
        float throttleBefore;
        float forceAfter;
        float throttleAfter;
        const char* thrustLine;
    };
    // The force moves in whole steps of 100 and stays put when it has reached 40100 or when a step
    // would take it below zero, as 99 does. The throttle moves by 0.05 and is clamped instead:
    // 0.98 ends at 1 and 0.02 at 0. The two are independent, so the throttle still changes when
    // the force cannot.
    const Case cases[] = {
        {Cmd::THRUST_UP, 40000.0f, 0.5f, 40100.0f, 0.55f, "text:IDS_THRUST: 55%"},
        {Cmd::THRUST_UP, 40100.0f, 0.55f, 40100.0f, 0.6f, "text:IDS_THRUST: 60%"},
        {Cmd::THRUST_UP, 100.0f, 0.98f, 200.0f, 1.0f, "text:IDS_THRUST: 100%"},
        {Cmd::THRUST_DOWN, 100.0f, 0.5f, 0.0f, 0.45f, "text:IDS_THRUST: 45%"},
        {Cmd::THRUST_DOWN, 99.0f, 0.02f, 99.0f, 0.0f, "text:IDS_THRUST: 0%"},
    };
    for (const Case& c : cases)
    {
        data.thrustForce = c.forceBefore;
        data.rigidBody.throttle = c.throttleBefore;
        EXPECT_TRUE(send(c.type, 0.0f, &plane));
        EXPECT_FLOAT_EQ(c.forceAfter, data.thrustForce) << c.type << " from " << c.forceBefore;
        EXPECT_NEAR(c.throttleAfter, data.rigidBody.throttle, 1e-6f) << c.type << " from " << c.throttleBefore;
        EXPECT_EQ(c.thrustLine, lastMessage(0));
    }
    send(Cmd::SET_THRUST, 0.7f, &plane);
    EXPECT_FLOAT_EQ(0.7f, data.rigidBody.throttle);
}

TEST_F(TLPlayerPlaneCommandsTest, gearAndBaysDrawAsEveryMachineDoes)
{
    TLAirUnit& plane = flown("Zeke");
    MovableParts::addMovablePart(plane, "Gear", "wheels", 1.0f);
    TLPlaneUnitData& data = *plane.getPlaneData();
    data.wheels = 1.0f;
    data.bays = 0.0f;
    struct Case
    {
        std::int32_t type;
        float wheels;
        float bays;
        int draws;
        const char* shown;
    };
    // The rows build on each other: the gear goes up and then down, the bays open and then close.
    // The draws are counted because the random stream is shared by the machines of a battle. A
    // command that drew once more or once less on one of them would shift the later numbers there.
    const Case cases[] = {
        {Cmd::GEAR, 0.0f, 0.0f, 0, "IDS_CLOSE_WHEELS"}, {Cmd::GEAR, 1.0f, 0.0f, 1, "IDS_OPEN_WHEELS"},
        {Cmd::BAYS, 1.0f, 1.0f, 2, "IDS_BAYS_OPEN"},    {Cmd::BAYS, 1.0f, 0.0f, 3, "IDS_BAYS_CLOSE"},
    };
    for (const Case& c : cases)
    {
        pilotHost.shown.clear();
        EXPECT_EQ(c.draws, drawsOf([&] { send(c.type, 0.0f, &plane); })) << c.shown;
        EXPECT_FLOAT_EQ(c.wheels, data.wheels) << c.shown;
        EXPECT_FLOAT_EQ(c.bays, data.bays) << c.shown;
        EXPECT_EQ(std::vector<std::string>{c.shown}, shownKeys());
    }
    // Doors kept as they are refuse, with one draw.
    plane.BaysPermanentState = true;
    // The notices of the last row are dropped, so that the list compared below holds the refusal
    // alone.
    pilotHost.shown.clear();
    EXPECT_EQ(1, drawsOf([&] { send(Cmd::BAYS, 0.0f, &plane); }));
    EXPECT_FLOAT_EQ(0.0f, data.bays);
    EXPECT_EQ(std::vector<std::string>{"IDS_NO_OPEN_BAYS"}, shownKeys());
}

// Runs the same seeds twice, first with the player's controller and then without one. The second
// pass is the proof that the first means something: if the gear never went up for the computer,
// the player's lowered gear would show nothing.
TEST_F(TLPlayerPlaneCommandsTest, thePlayersLoweredGearStaysDownWhereAComputerPilotsWouldGoUp)
{
    TLAirUnit& plane = flown("Zeke");
    if (!plane.MovableComponents->hasComponentSet("wheels"))
        MovableParts::addMovablePart(plane, "Gear", "wheels", 0.0f);
    TLPlaneUnitData& data = *plane.getPlaneData();
    // The table of each seed holds draws below 0.005 among an aircraft's
    // first 1,500 steps; the computer's run below shows they came.
    const std::uint32_t seeds[] = {1, 5, 42, 2026, 4711};
    constexpr int STEPS = 1500;
    // The player's runs have to come first, since the other pass takes the controller off the
    // aircraft and does not put it back.
    for (const bool player : {true, false})
        for (const std::uint32_t seed : seeds)
        {
            SCOPED_TRACE(std::string(player ? "player" : "computer") + ", seed " + std::to_string(seed));
            if (!player)
                plane.setController(nullptr);
            plane.setPosition(Ogre::Vector3(0.0f, 1500.0f, 0.0f));
            // The player lowers it with his key; the computer's stands lowered.
            data.wheels = player ? 0.0f : 1.0f;
            // The key toggles the gear, so the field is set to raised beforehand and one command
            // lowers it.
            if (player)
                ASSERT_TRUE(send(Cmd::GEAR, 0.0f, &plane));
            ASSERT_FLOAT_EQ(1.0f, data.wheels);
            // The computer's pass wrote the field directly, so the movable parts are given the
            // same target by hand. The loop below watches both.
            plane.MovableComponents->setTargetState("wheels", 1.0f);
            // Built after the key press, because lowering the gear draws from the random stream
            // itself and would otherwise use up a number of the new table.
            OgreExt::Math::buildRandTable(seed);
            bool stayedDown = true;
            for (int step = 0; step < STEPS && !plane.isDead(); ++step)
            {
                ASSERT_EQ(0, plane.LandingStatus) << "step " << step;
                manager->update(0.03f);
                // Once false it stays false, so a gear that went up and came down again still
                // counts as moved.
                stayedDown = stayedDown && data.wheels == 1.0f
                             && plane.MovableComponents->getComponentSet("wheels")->mTargetState == 1.0f;
            }
            ASSERT_FALSE(plane.isDead());
            EXPECT_EQ(player, stayedDown);
        }
}

TEST_F(TLPlayerPlaneCommandsTest, flapsStepFromTheirSetsStateAndSoundOnlyWhileTheyMove)
{
    TLAirUnit& plane = flown("Zeke");
    MovableParts::addMovablePart(plane, "Flap", "flaps", 0.1f);
    setTreeText(pilotHost.config, "Loader.Media.SoundFX.USA.Plane.FlapsUp", "flaps_up.wav");
    setTreeText(pilotHost.config, "Loader.Media.SoundFX.USA.Plane.FlapsDown", "flaps_down.wav");
    TLPlaneUnitData& data = *plane.getPlaneData();

    send(Cmd::FLAPS_UP, 0.0f, &plane);
    // The step is 0.25 and is cut off at the top: 0.1 would go to -0.15 and ends at 0.
    EXPECT_FLOAT_EQ(0.0f, data.flaps);
    ASSERT_EQ(1u, pilotHost.sounds3D.size());
    EXPECT_EQ("flaps_up.wav", pilotHost.sounds3D[0].name);
    EXPECT_TRUE(pilotHost.sounds3D[0].looping);
    EXPECT_FLOAT_EQ(0.8f, pilotHost.sounds3D[0].volume);

    // Down again: the loop before stops first.
    send(Cmd::FLAPS_DOWN, 0.0f, &plane);
    // The step starts from the state the parts really have, still 0.1, and not from the 0
    // commanded before: 0.1 + 0.25 = 0.35. Counting from the command would give 0.25.
    EXPECT_FLOAT_EQ(0.35f, data.flaps);
    ASSERT_EQ(2u, pilotHost.sounds3D.size());
    EXPECT_EQ("flaps_down.wav", pilotHost.sounds3D[1].name);
    EXPECT_EQ(std::vector<std::int32_t>{7}, pilotHost.stoppedSounds);

    // At the top no sound, the notice instead.
    plane.MovableComponents->setCurrentState("flaps", 0.0f);
    send(Cmd::FLAPS_UP, 0.0f, &plane);
    EXPECT_EQ(2u, pilotHost.sounds3D.size());
    ASSERT_FALSE(pilotHost.shown.empty());
    EXPECT_EQ(std::make_pair(std::string("IDS_FLAPS_FULLY_UP"), 24), pilotHost.shown.back());
    plane.MovableComponents->setCurrentState("flaps", 1.0f);
    send(Cmd::FLAPS_DOWN, 0.0f, &plane);
    EXPECT_FLOAT_EQ(1.0f, data.flaps);
    EXPECT_EQ(std::make_pair(std::string("IDS_FLAPS_FULLY_DOWN"), 24), pilotHost.shown.back());
}

TEST_F(TLPlayerPlaneCommandsTest, sticksVolleyAndFiringFlagTakeTheCommandsValue)
{
    TLAirUnit& plane = flown("Zeke");
    TLPlaneUnitData& data = *plane.getPlaneData();
    send(Cmd::ELEVATOR, -0.5f, &plane);
    send(Cmd::AILERON, 0.25f, &plane);
    send(Cmd::RUDDER, 1.0f, &plane);
    EXPECT_FLOAT_EQ(-0.5f, data.elevators);
    EXPECT_FLOAT_EQ(0.25f, data.ailerons);
    EXPECT_FLOAT_EQ(1.0f, data.rudders);

    // The starting mode is not assumed. The expected text follows from the value after the switch,
    // and a second switch must bring the first mode back.
    const bool before = data.salvo;
    send(Cmd::SWITCH_VOLLEY, 0.0f, &plane);
    EXPECT_NE(before, data.salvo);
    EXPECT_EQ(data.salvo ? "text:IDS_RATE_OF_FIRE text:IDS_VOLLEY" : "text:IDS_RATE_OF_FIRE text:IDS_SINGLE_SHOT",
              lastMessage(1));
    send(Cmd::SWITCH_VOLLEY, 0.0f, &plane);
    EXPECT_EQ(before, data.salvo);

    send(Cmd::SET_FIRED, 100.0f, &plane);
    EXPECT_TRUE(data.isFired);
    // No command clears the firing flag here by name. Changing to the joystick must drop it along
    // with the change of mode.
    send(Cmd::TO_JOYSTICK, 0.0f, &plane);
    EXPECT_FALSE(data.isFired);
    EXPECT_EQ(1, pilot->ModeControl);
    send(Cmd::TO_KEYBOARD, 0.0f, &plane);
    EXPECT_EQ(0, pilot->ModeControl);
}

TEST_F(TLPlayerPlaneCommandsTest, anotherMachinesCommandShowsNothingHere)
{
    TLAirUnit& plane = flown("Zeke");
    const float throttle = plane.getPlaneData()->rigidBody.throttle;
    pilotHost.messages.clear();
    pilotHost.shown.clear();
    TLPlayerPlaneCommand command;
    // The command carries a foreign player's number. The input mode belongs to the machine it was
    // sent from and must not change here, while the throttle is part of the aircraft and has to
    // follow on this machine too.
    command.player = 3;
    command.type = Cmd::TO_JOYSTICK;
    command.unitName = "Zeke";
    pilot->onNetMessage(command);
    command.type = Cmd::THRUST_UP;
    pilot->onNetMessage(command);
    EXPECT_EQ(0, pilot->ModeControl);
    EXPECT_TRUE(pilotHost.shown.empty());
    EXPECT_TRUE(pilotHost.messages.empty());
    // The expected throttle is capped at 1, so the check holds whatever throttle the sample
    // aircraft starts with.
    EXPECT_NEAR(std::min(throttle + 0.05f, 1.0f), plane.getPlaneData()->rigidBody.throttle, 1e-6f);
}

TEST_F(TLPlayerPlaneCommandsTest, commandsWithoutALiveUnitAreLoggedAndSkipped)
{
    TLAirUnit& plane = flown("Zeke");
    pilotHost.playerUnits.clear();
    // A default record names no unit. It is refused with a log line, and the command sent with a
    // null unit adds the second one counted below.
    EXPECT_FALSE(pilot->receiveMessageFromNet(TLPlayerPlaneController::PostponedDataFromNet()));
    send(Cmd::ELEVATOR, 0.5f, nullptr);
    EXPECT_EQ(2, log.countContaining("TLPlayerPlaneController::executePostponedMessageif (unit == 0)"));

    plane.IsDead = true;
    const float before = plane.getPlaneData()->elevators;
    send(Cmd::ELEVATOR, 0.5f, &plane);
    // A dead unit is reported at two places, once when the record is filled from the command and
    // once when it is run. The elevator must keep its old value.
    EXPECT_EQ(1, log.countContaining("initFromData unit->isDead ()"));
    EXPECT_EQ(1, log.countContaining("TLPlayerPlaneController::executePostponedMessage unit->isDead ()"));
    EXPECT_FLOAT_EQ(before, plane.getPlaneData()->elevators);
}

TEST_F(TLPlayerPlaneCommandsTest, unknownTypesAreLoggedOncePerBattle)
{
    TLAirUnit& plane = flown("Zeke");
    TLPlayerPlaneController::PostponedDataFromNet record;
    record.type = 42;
    record.unit = &plane;
    record.unitName = "Zeke";
    // An unknown type still returns true, unlike a missing unit. Two such records give one
    // warning, and the four lines of asterisks belong to that single warning.
    EXPECT_TRUE(pilot->receiveMessageFromNet(record));
    EXPECT_TRUE(pilot->receiveMessageFromNet(record));
    EXPECT_EQ(1, log.countContaining("unknown message in TLPlayerPlaneController::receiveMessageFromNet"));
    EXPECT_EQ(4, log.countContaining(std::string(70, '*')));

    TLPlayerPlaneCommand command;
    EXPECT_EQ("", command.findFault());
    command.type = 19;
    EXPECT_NE("", command.findFault());
    command.type = -1;
    EXPECT_NE("", command.findFault());
    // The type is made valid again, so that a fault found from here on can come from the value
    // alone. Neither NaN nor infinity may pass.
    command.type = Cmd::SET_THRUST;
    command.value = std::numeric_limits<float>::quiet_NaN();
    EXPECT_NE("", command.findFault());
    command.value = std::numeric_limits<float>::infinity();
    EXPECT_NE("", command.findFault());
}

// Commands of a network frame are held back and run at its end, sorted by key, so that every
// machine runs them alike whatever order they arrived in. Two shuffled deliveries of the same five
// commands must give the same run.
TEST_F(TLPlayerPlaneCommandsTest, aNetworkFrameRunsEveryMachinesCommandsInKeyOrder)
{
    TLAirUnit& zeke = flown("Zeke");
    TLAirUnit& kate = sample("Kate", "SampleFighter", Ogre::Vector3(500, 1000, 0));
    kate.PlayerID = 1;
    pilotHost.netClient = true;
    pilotHost.networkLogging = true;

    // Player 0's machine sends three rudder commands, player 1's two.
    const float zekeValues[] = {1, 2, 3};
    // The five values all differ, so a logged rudder value tells which command was run.
    const float kateValues[] = {51, 52};
    for (float value : zekeValues)
        send(Cmd::RUDDER, value, &zeke);
    // A second controller stands for the other machine and brings its own counter. The host's
    // player number is switched while it sends, because the key is built from it.
    TLPlayerPlaneController otherMachine;
    pilotHost.myPlayer = 1;
    for (float value : kateValues)
        otherMachine.sendCommand(Cmd::RUDDER, value, &kate);
    pilotHost.myPlayer = 0;
    std::vector<TLPlayerPlaneCommand> frame = pilotHost.sentCommands;
    ASSERT_EQ(5u, frame.size());
    std::vector<std::int32_t> keys;
    for (const auto& command : frame)
        keys.push_back(command.key);
    // The counter starts at 1 for each machine and player 1's keys lie 5000 higher, so sorting
    // puts all of player 0's commands first and keeps each player's own order.
    EXPECT_EQ((std::vector<std::int32_t>{1, 2, 3, 5001, 5002}), keys);

    // Each machine gets them in its own order and runs them in one.
    const std::vector<std::vector<int>> arrivals = {{4, 0, 3, 2, 1}, {1, 3, 0, 4, 2}};
    std::vector<std::vector<std::string>> runs;
    for (const auto& arrival : arrivals)
    {
        log.lines.clear();
        for (int index : arrival)
            pilot->onNetMessage(frame[static_cast<std::size_t>(index)]);
        EXPECT_EQ(5u, pilot->getPostponedCount());
        EXPECT_FLOAT_EQ(0.0f, zeke.getPlaneData()->rudders) << "nothing runs before the frame's end";
        pilot->executePostponedMessages();
        std::vector<std::string> run;
        for (const std::string& line : log.lines)
            if (line.find("net_rudder_changed to: ") == 0)
                run.push_back(line.substr(0, line.find("  ")));
        runs.push_back(run);
        // The last command leaves 52 on the rudder. It is set back to zero so that the next round
        // can again show that nothing runs early.
        zeke.getPlaneData()->rudders = 0.0f;
    }
    const std::vector<std::string> expected = {"net_rudder_changed to: 1", "net_rudder_changed to: 2",
                                               "net_rudder_changed to: 3", "net_rudder_changed to: 51",
                                               "net_rudder_changed to: 52"};
    EXPECT_EQ(expected, runs[0]);
    EXPECT_EQ(expected, runs[1]);
    EXPECT_EQ(0u, pilot->getPostponedCount());

    // The counter starts again with the next frame.
    EXPECT_EQ(0, pilot->getCommandCounter());
    send(Cmd::RUDDER, 0.0f, &zeke);
    EXPECT_EQ(1, pilotHost.sentCommands.back().key);
}

TEST_F(TLPlayerPlaneCommandsTest, gunsReloadFromThePilotsSeatButNotFromTheBombBay)
{
    TLAirUnit& plane = flown("Zeke");
    ASSERT_TRUE(plane.hasFlagsInTree(TLUnit::UF_PRIMARY_WEAPON)) << "the sample fighter carries guns";
    const ObjectAttributeRef cockpits = makeObjectAttribute("Cockpits");
    getChildObject(cockpits, "MainSeat", true);
    getChildObject(cockpits, "BombBay", true);
    TLUnitCockpitManager& seats = *plane.getCockpitManager(true);
    // The aircraft's own places are removed first, so that the two made here are the ones found by
    // name.
    seats.destroyCockpits();
    ASSERT_TRUE(seats.createCockpits(cockpits));
    struct Case
    {
        const char* seat;
        float timeAfter;
    };
    const Case cases[] = {{"", 0.0f}, {"MainSeat", 0.0f}, {"BombBay", 5.0f}};
    for (const Case& c : cases)
    {
        // The empty name matches neither place and leaves -1, which stands for no place chosen.
        // Guns reload there as they do from the main seat.
        std::int32_t index = -1;
        for (std::int32_t i = 0; i < seats.getCockpitCount(); ++i)
            if (seats.getCockpitAt(i)->name == c.seat)
                index = i;
        seats.setCurrentCockpit(index);
        // Reloading sets this timer to zero, so a 5 left standing shows that the command was
        // refused.
        plane.TimeFiringCurrent = 5.0f;
        send(Cmd::RELOAD_GUNS, 0.0f, &plane);
        EXPECT_FLOAT_EQ(c.timeAfter, plane.TimeFiringCurrent) << c.seat;
    }
    seats.setCurrentCockpit(-1);
}

namespace
{
// A pilot's seat, a gunner's place and a bomb bay, in place of the shipped
// fighter's places: its rear gun's slot is empty, so the gunner's place
// stands for its first wing gun.
TLUnitCockpitManager& crewPlaces(TLAirUnit& plane)
{
    const ObjectAttributeRef cockpits = makeObjectAttribute("Cockpits");
    for (const char* place : {"MainSeat", "GunLeft", "BombBay"})
        getChildObject(cockpits, place, true);
    TLUnitCockpitManager& seats = *plane.getCockpitManager(true);
    seats.destroyCockpits();
    // A fatal assertion needs a function returning void, so this one reports a failure and goes
    // on.
    EXPECT_TRUE(seats.createCockpits(cockpits));
    for (std::int32_t i = 0; i < seats.getCockpitCount(); ++i)
        if (seats.getCockpitAt(i)->kind == TLUnitCockpit::GUNNER)
            for (TLUnit* sub : plane.SubUnits)
                if ((sub->Flags & TLUnit::UF_PRIMARY_WEAPON) != 0)
                {
                    seats.getCockpitAt(i)->substitutedUnit = sub;
                    // Ends the search at the first gun, so later ones do not replace it.
                    break;
                }
    return seats;
}

// Returns -1 for a name not found, the same number that setCurrentCockpit takes for no place, so
// callers check the index before they use it.
std::int32_t seatIndex(const TLUnitCockpitManager& seats, const std::string& name)
{
    for (std::int32_t i = 0; i < seats.getCockpitCount(); ++i)
        if (seats.getCockpitAt(i)->name == name)
            return i;
    return -1;
}
}

TEST_F(TLPlayerPlaneCommandsTest, theTriggerFiresFromThePilotsAndGunnersSeatsButNotFromTheBombBay)
{
    TLAirUnit& plane = flown("Zeke");
    TLUnitCockpitManager& seats = crewPlaces(plane);
    ASSERT_EQ(3, seats.getCockpitCount());
    struct Case
    {
        const char* seat;
        bool guns;
        bool fires;
    };
    const Case cases[] = {
        {"", true, true},         {"MainSeat", true, true}, {"GunLeft", true, true},
        {"BombBay", true, false}, {"", false, false},       {"MainSeat", false, false},
    };
    // The guns are collected once, before the rows. The flag that identifies them is the one the
    // rows take away, so a search after a row without guns would find none.
    std::vector<TLUnit*> guns;
    for (TLUnit* sub : plane.SubUnits)
        if ((sub->Flags & TLUnit::UF_PRIMARY_WEAPON) != 0)
            guns.push_back(sub);
    ASSERT_FALSE(guns.empty());
    for (const Case& c : cases)
    {
        for (TLUnit* gun : guns)
            c.guns ? gun->setFlags(TLUnit::UF_PRIMARY_WEAPON) : gun->resetFlags(TLUnit::UF_PRIMARY_WEAPON);
        const std::int32_t index = c.seat[0] != '\0' ? seatIndex(seats, c.seat) : -1;
        ASSERT_EQ(c.seat[0] != '\0', index >= 0) << c.seat;
        seats.setCurrentCockpit(index);
        send(Cmd::FIRE, 100.0f, &plane);
        EXPECT_EQ(c.fires, plane.IsNowFire) << c.seat << (c.guns ? " with guns" : " without guns");
        // A value of 100 pulls the trigger and -100 lets it go. Letting go in each row also keeps
        // one row's fire from passing for the next one's.
        send(Cmd::FIRE, -100.0f, &plane);
        EXPECT_FALSE(plane.IsNowFire) << c.seat << ": the trigger let go";
    }
    seats.setCurrentCockpit(-1);
}

TEST_F(TLPlayerPlaneCommandsTest, theGunnersPlaceReloadsTheLiveBarrelsOfItsGunAndNotTheAircraft)
{
    TLAirUnit& plane = flown("Zeke");
    TLUnitCockpitManager& seats = crewPlaces(plane);
    const std::int32_t gunner = seatIndex(seats, "GunLeft");
    ASSERT_GE(gunner, 0);
    TLUnit* gun = seats.getCockpitAt(gunner)->substitutedUnit;
    ASSERT_NE(nullptr, gun) << "the gunner's place stands for a gun";
    // Two barrels on the gun, the second shot away.
    std::vector<TLCannonUnit*> barrels;
    for (const char* name : {"ZekeBarrel1", "ZekeBarrel2"})
    {
        auto* barrel = new TLCannonUnit(name, makeObjectAttribute(name), gun->getSceneNode());
        manager->add(TLUnitRef(barrel));
        // Marked before it is added to the gun. The count below makes sure that the gun takes both
        // as its barrels.
        barrel->IsStvol = true;
        barrel->TimeFiringCurrent = 5.0f;
        gun->addSubUnit(barrel);
        barrels.push_back(barrel);
    }
    ASSERT_EQ(2u, dynamic_cast<TLCannonUnit&>(*gun).getGunBarrels().size());
    barrels[1]->IsDead = true;
    // The aircraft's timer starts at the same 5 as the barrels, so the checks can tell whose timer
    // the command reset: the live barrel's goes to 0, while the dead barrel's and the aircraft's
    // stay.
    plane.TimeFiringCurrent = 5.0f;
    seats.setCurrentCockpit(gunner);
    send(Cmd::RELOAD_GUNS, 0.0f, &plane);
    EXPECT_FLOAT_EQ(0.0f, barrels[0]->TimeFiringCurrent);
    EXPECT_FLOAT_EQ(5.0f, barrels[1]->TimeFiringCurrent) << "a barrel shot away";
    EXPECT_FLOAT_EQ(5.0f, plane.TimeFiringCurrent) << "the pilot's guns wait";
    seats.setCurrentCockpit(-1);
}

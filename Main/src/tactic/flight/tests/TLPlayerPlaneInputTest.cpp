/*
 * Drives the player's input code with simulated keys and joystick events and checks what comes
 * out. A step moves the test's clock by 20 ms and runs processInput once; the results are read
 * from the aircraft, the controller or the host. In network mode the host keeps commands without
 * running them, so tests that need a command's effect use single play or set the state by hand.
 * Many keys share one gate, the static LastGatedActionTime, so the time since the last action of
 * another key can decide whether a key acts.
 */
#include "OgreExt/Clock.h"
#include "OgreExt/KeyCode.h"
#include "NamedCameraTestSupport.h"
#include "PlayerPlaneTestSupport.h"
#include "TLCameraControllerManager.h"
#include "TLPlayerMissileController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

using namespace OgreExt;

namespace
{
using Cmd = TLPlayerPlaneCommand;

// The level with a script switch over the interface, a joystick that may be
// plugged in and the joystick callback the pilot leaves with it.
class InputTestHost : public PilotTestHost
{
public:
    bool isInterfaceDisabledByScript() const override { return interfaceDisabled; }
    bool isJoystickPresent() const override { return joystick; }
    void setJoystickCallback(void (*callback)(void*, int, int, bool, int), void* context) override
    {
        // Callback and context are stored exactly as given, so a null pair after a detach proves
        // that the controller withdrew both.
        joystickCallback = callback;
        joystickContext = context;
    }
    AttributeRef getConfigValue(const std::string& path) const override
    {
        // One path is answered from the test's own field; other settings still come from the
        // ordinary test host.
        return path == "TLevel.JoystickSensitivity" ? sensitivity : PilotTestHost::getConfigValue(path);
    }

    bool interfaceDisabled = false;
    bool joystick = false;
    void (*joystickCallback)(void*, int, int, bool, int) = nullptr;
    void* joystickContext = nullptr;
    AttributeRef sensitivity;
};

// The local pilot's keys held step after step of 20 ms on a clock of the
// test's own.
class TLPlayerPlaneInputTest : public PlayerPlaneFixture
{
protected:
    // The fixture has already built the level around pilotHost. This host takes over its
    // parameters and parent before it is installed, and from then on it is the one the controller
    // asks. Settings and recorded results therefore have to go through host, not pilotHost.
    TLPlayerPlaneInputTest()
    {
        host.gameParams = pilotHost.gameParams;
        host.parent = pilotHost.parent;
        TLUnitHost::install(&host);
        Clock::setSource([this] { return ticks; });
    }
    // Both steps undo references to members about to be destroyed: the clock source reads ticks
    // through this, and the installed host is a member too. The base fixture is torn down
    // afterwards and must find pilotHost in place again.
    ~TLPlayerPlaneInputTest() override
    {
        Clock::setSource(nullptr);
        TLUnitHost::install(&pilotHost);
    }

    // The gate starts afresh at the present time, as on a pilot's first step.
    void startGate() { TLPlayerPlaneController::LastGatedActionTime = ticks; }
    // Replaces the whole set of held keys, so a key not named here counts as released.
    void hold(std::vector<int> keys) { host.keysDown = std::move(keys); }
    void step(TLUnit& plane)
    {
        // Time moves before the input is read, so the first step after startGate sees a gate 20 ms
        // old. The 0.02 s handed over matches the 20 ms on the clock.
        ticks += 20;
        pilot->processInput(&plane, 0.02f);
    }
    // Steps while the keys are held, for `ms` milliseconds.
    void holdFor(TLUnit& plane, std::vector<int> keys, std::uint32_t ms)
    {
        hold(std::move(keys));
        // Runs one step per started 20 ms: 1000 ms gives 50 steps and 300 ms gives 15, the last
        // one at exactly 300 ms.
        for (std::uint32_t t = 0; t < ms; t += 20)
            step(plane);
        // Releasing the keys takes no step, so no time passes between two holds in a row.
        hold({});
    }
    std::vector<std::int32_t> sentTypes() const
    {
        std::vector<std::int32_t> types;
        for (const TLPlayerPlaneCommand& command : host.sentCommands)
            types.push_back(command.type);
        return types;
    }
    std::size_t countSent(std::int32_t type) const
    {
        const std::vector<std::int32_t> types = sentTypes();
        return static_cast<std::size_t>(std::count(types.begin(), types.end(), type));
    }
    // Network commands are kept, not run, so what the keys sent can be read.
    // A torpedo bomber high over the sea whose pilot was warned once: a
    // release request goes out as a command.
    TLAirUnit& flownInNetwork()
    {
        TLAirUnit& plane = flown("Kate", "SampleTorpedoBomber");
        plane.getPlaneData()->rigidBody.angularVelocity = Ogre::Vector3::ZERO;
        // With the warning already counted as given, a single request is enough for a DROP_BOMB
        // command.
        TLPlayerPlaneController::TorpedoWarningState = 1;
        host.netClient = true;
        // Cleared last, so that what the attach itself sent or showed is not counted by the tests.
        host.sentCommands.clear();
        host.shown.clear();
        return plane;
    }

    InputTestHost host;
    std::uint32_t ticks = 100000;
};
}

TEST_F(TLPlayerPlaneInputTest, gatedKeysActAgainOnlyAfterTheirGate)
{
    // Steps of 20 ms: a gate of 300 ms opens 320 ms after the last action.
    // Q and R are counted by the commands they send in a network battle, E
    // and G by the lines they show in single play.
    struct Case
    {
        int key;
        bool network;
        std::uint32_t heldMs;
        std::size_t expected;
    };
    // A gate must be exceeded, not just reached. Q acts at 320, 640 and 960 ms, three times within
    // 1000 ms and not at all within 300 ms. R acts at 1020 and 2040 ms, twice within 2100 ms and
    // not at all within 1000 ms. E follows the pattern of Q, and G that of R.
    const Case cases[] = {
        {KC_Q, true, 1000, 3}, {KC_Q, true, 300, 0},   {KC_R, true, 2100, 2},  {KC_R, true, 1000, 0},
        {KC_E, false, 1000, 3}, {KC_E, false, 300, 0}, {KC_G, false, 2100, 2}, {KC_G, false, 1000, 0},
    };
    TLAirUnit& plane = flown("Zeke");
    host.debugControls = true;
    for (const Case& c : cases)
    {
        host.netClient = c.network;
        host.sentCommands.clear();
        host.messages.clear();
        // Started anew for each case; otherwise the time left over from the previous hold would
        // let the next key act too early.
        startGate();
        holdFor(plane, {c.key}, c.heldMs);
        // Q and R are counted by command type. E and G are counted by message line, 2 and 5, which
        // keeps other messages out of the count.
        std::size_t actions = 0;
        if (c.key == KC_Q)
            actions = countSent(Cmd::SWITCH_VOLLEY);
        else if (c.key == KC_R)
            actions = countSent(Cmd::RELOAD_GUNS);
        else
            for (const auto& [text, line] : host.messages)
                actions += line == (c.key == KC_E ? 2 : 5) ? 1 : 0;
        EXPECT_EQ(c.expected, actions) << "key " << c.key << " held " << c.heldMs << " ms";
    }
}

TEST_F(TLPlayerPlaneInputTest, missileSteeringAndGodModeShowTheirNewState)
{
    TLAirUnit& plane = flown("Zeke");
    host.debugControls = true;
    startGate();
    // The gate is shared, so the holds follow on from each other. E acts at 320 ms. The first G
    // hold runs from 400 to 1500 ms and acts at 1340, more than 1000 ms after E. The second runs
    // to 2600 ms and acts at 2360. God mode is thus switched on once and off once.
    holdFor(plane, {KC_E}, 400);
    holdFor(plane, {KC_G}, 1100);
    holdFor(plane, {KC_G}, 1100);
    EXPECT_TRUE(pilot->ControlFiredMissiles);
    EXPECT_FALSE(plane.getPlaneData()->godMode);
    const std::vector<std::pair<std::string, int>> expected = {
        {"text:IDS_MISSILE_CONTROLLING text:IDS_ON", 2}, {"God mode On", 5}, {"God mode Off", 5}};
    std::vector<std::pair<std::string, int>> shown;
    for (const auto& message : host.messages)
        if (message.second == 2 || message.second == 5)
            shown.push_back(message);
    EXPECT_EQ(expected, shown);
}

TEST_F(TLPlayerPlaneInputTest, holdingTabWithTwoAircraftNextWeaponOnceThenSwitchesAircraft)
{
    TLAirUnit& first = flown("Zeke");
    TLAirUnit& second = flown("Oscar");
    // The weapon choice shows its line under the debug controls.
    host.debugControls = true;
    host.messages.clear();
    startGate();
    // Opens the gate in advance, so the weapon command goes out at the very first step with Tab
    // held.
    ticks += 1000;
    std::vector<TLUnit*> flownAt;
    hold({KC_TAB});
    for (int i = 0; i < 50; ++i)
    {
        // The current unit is asked for at each step, because a switch changes which aircraft the
        // input belongs to.
        step(*pilot->getCurrentUnit());
        flownAt.push_back(pilot->getCurrentUnit());
    }
    std::size_t weaponLines = 0;
    // Searching backwards from position 0 can match only at the start of the text, which makes
    // this a prefix test.
    for (const auto& message : host.messages)
        weaponLines += message.first.rfind("Current weapon:", 0) == 0 ? 1 : 0;
    EXPECT_EQ(1u, weaponLines) << "the shared gate never lets 500 ms pass while Tab is held";
    // Command 3 at the first step, then an aircraft switch every 120 ms.
    std::size_t switches = 0;
    // Neighbouring steps are compared, so a change during the first step would go unnoticed here;
    // the check that the second aircraft is still flown at index 5 covers it.
    for (std::size_t i = 1; i < flownAt.size(); ++i)
        switches += flownAt[i] != flownAt[i - 1] ? 1 : 0;
    // The weapon command at index 0 restarts the gate. The switches then fall on indices 6, 12,
    // 18, 24, 30, 36, 42 and 48, eight within the 50 steps.
    EXPECT_EQ(8u, switches);
    EXPECT_EQ(&second, flownAt[5]);
    EXPECT_EQ(&first, flownAt[6]);
}

TEST_F(TLPlayerPlaneInputTest, pageUpRaisesTheForceToJustPastItsLimitAndTheThrottleToOne)
{
    TLAirUnit& plane = flown("Zeke");
    TLPlaneUnitData& data = *plane.getPlaneData();
    // Close enough to the limits that both are reached within six steps. The force grows by 100 as
    // long as it is not above 40000, so it settles at 40100. The throttle grows by 0.05 and is
    // held at 1.
    data.thrustForce = 39800.0f;
    data.rigidBody.throttle = 0.9f;
    std::vector<float> forces;
    std::vector<float> throttles;
    hold({KC_PGUP});
    for (int i = 0; i < 6; ++i)
    {
        step(plane);
        forces.push_back(data.thrustForce);
        throttles.push_back(data.rigidBody.throttle);
    }
    EXPECT_EQ((std::vector<float>{39900, 40000, 40100, 40100, 40100, 40100}), forces);
    const float expected[] = {0.95f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    // The throttle is a sum of rounded fractions and needs a tolerance; the forces are whole
    // numbers that a float holds exactly.
    for (std::size_t i = 0; i < throttles.size(); ++i)
        EXPECT_NEAR(expected[i], throttles[i], 1e-5f) << "step " << i;
    hold({KC_PGDOWN});
    // The first step takes 100 off and leaves 50. The second finds the force already below 100 and
    // leaves it alone.
    data.thrustForce = 150.0f;
    step(plane);
    step(plane);
    EXPECT_FLOAT_EQ(50.0f, data.thrustForce) << "PgDown stops below 100";
}

TEST_F(TLPlayerPlaneInputTest, everyStepSendsTheGunsCommandAndCtrlSpaceHoldsThemWhileReleasing)
{
    struct Case
    {
        std::vector<int> keys;
        bool fired;
        float guns;
        std::size_t releases;
    };
    // The guns fire on Space or on isFired. Either Ctrl with Space stops them, even while isFired
    // is set, and asks for a release instead. Left Alt with Space also stops them but releases
    // nothing.
    const Case cases[] = {
        {{}, false, -100.0f, 0},
        {{KC_SPACE}, false, 100.0f, 0},
        {{}, true, 100.0f, 0},
        {{KC_LCONTROL, KC_SPACE}, false, -100.0f, 1},
        {{KC_RCONTROL, KC_SPACE}, true, -100.0f, 1},
        {{KC_LMENU, KC_SPACE}, false, -100.0f, 0},
    };
    TLAirUnit& plane = flownInNetwork();
    for (const Case& c : cases)
    {
        plane.getPlaneData()->isFired = c.fired;
        // The warning state is set for each case, since a release request can change it and the
        // next case has to start from the same point.
        TLPlayerPlaneController::TorpedoWarningState = 1;
        host.sentCommands.clear();
        startGate();
        // Together with the step's own 20 ms the gate is 420 ms old when the keys are read.
        ticks += 400;
        hold(c.keys);
        step(plane);
        // Exactly one FIRE per step, with or without a key: the command carries the present state
        // of the guns, so letting go of Space needs no command of its own.
        ASSERT_EQ(1u, countSent(Cmd::FIRE)) << c.keys.size() << " keys";
        for (const TLPlayerPlaneCommand& command : host.sentCommands)
        {
            if (command.type == Cmd::FIRE)
            {
                EXPECT_FLOAT_EQ(c.guns, command.value);
            }
        }
        EXPECT_EQ(c.releases, countSent(Cmd::DROP_BOMB));
    }
}

TEST_F(TLPlayerPlaneInputTest, theKeyboardStickMovesOnlyInKeyboardModeWithoutRightCtrl)
{
    struct Case
    {
        std::vector<int> keys;
        std::int32_t mode;
        std::vector<std::int32_t> sent;
        std::vector<float> values;
    };
    // Up gives elevator 1 and Down -1; Left gives aileron -1 and Right 1. With Up and Down
    // together Up wins. Right Ctrl or mode 1 silences the stick, and with no key held nothing is
    // sent, not even a zero.
    const Case cases[] = {
        {{KC_UP, KC_LEFT}, 0, {Cmd::ELEVATOR, Cmd::AILERON}, {1.0f, -1.0f}},
        {{KC_DOWN, KC_RIGHT}, 0, {Cmd::ELEVATOR, Cmd::AILERON}, {-1.0f, 1.0f}},
        {{KC_UP, KC_DOWN}, 0, {Cmd::ELEVATOR}, {1.0f}},
        {{KC_RCONTROL, KC_UP, KC_LEFT}, 0, {}, {}},
        {{KC_UP, KC_LEFT}, 1, {}, {}},
        {{}, 0, {}, {}},
    };
    TLAirUnit& plane = flownInNetwork();
    for (const Case& c : cases)
    {
        pilot->ModeControl = c.mode;
        host.sentCommands.clear();
        hold(c.keys);
        step(plane);
        std::vector<std::int32_t> sent;
        // Filled side by side with the types, so a value at one index belongs to the command at
        // the same index. The elevator is expected before the aileron.
        std::vector<float> values;
        for (const TLPlayerPlaneCommand& command : host.sentCommands)
            if (command.type == Cmd::ELEVATOR || command.type == Cmd::AILERON)
            {
                sent.push_back(command.type);
                values.push_back(command.value);
            }
        EXPECT_EQ(c.sent, sent) << c.keys.size() << " keys, mode " << c.mode;
        EXPECT_EQ(c.values, values);
    }
}

TEST_F(TLPlayerPlaneInputTest, theRudderFollowsTheYawKeysAndRestsWhereTheJoystickLeftIt)
{
    struct Case
    {
        std::set<int> virtualKeys;
        std::int32_t mode;
        float present;
        std::vector<float> sent;
    };
    // Virtual key 1000 sends -1 and 1001 sends 1; with both held 1000 wins. Without a key a rudder
    // standing at 0.5 is brought back to 0 in mode 0 but left alone in mode 1, where a key still
    // works. Mode 2 sends nothing even with a key held.
    const Case cases[] = {
        {{1000}, 0, 0.0f, {-1.0f}}, {{1001}, 0, 0.0f, {1.0f}},  {{1000, 1001}, 0, 0.0f, {-1.0f}},
        {{}, 0, 0.5f, {0.0f}},      {{}, 1, 0.5f, {}},          {{1001}, 1, 0.5f, {1.0f}},
        {{1000}, 2, 0.0f, {}},
    };
    TLAirUnit& plane = flownInNetwork();
    for (const Case& c : cases)
    {
        pilot->ModeControl = c.mode;
        // The rudder's present position is set by hand, because the recorded commands are not run
        // and so do not move it.
        plane.getPlaneData()->rudders = c.present;
        host.virtualKeys = c.virtualKeys;
        host.sentCommands.clear();
        step(plane);
        std::vector<float> sent;
        for (const TLPlayerPlaneCommand& command : host.sentCommands)
            if (command.type == Cmd::RUDDER)
                sent.push_back(command.value);
        EXPECT_EQ(c.sent, sent) << "mode " << c.mode << " rudder " << c.present;
    }
}

TEST_F(TLPlayerPlaneInputTest, jWithoutAJoystickSaysSoAndWithOneAsksForIt)
{
    TLAirUnit& plane = flownInNetwork();
    hold({KC_J});
    step(plane);
    EXPECT_EQ((std::vector<std::pair<std::string, int>>{{"IDS_ERROR_NO_HAVE_JOYSTICK", 32}}), host.shown);
    EXPECT_EQ(0u, countSent(Cmd::TO_JOYSTICK));
    host.joystick = true;
    step(plane);
    EXPECT_EQ(1u, countSent(Cmd::TO_JOYSTICK));
    // The recorded TO_JOYSTICK was not carried out, so the mode is set here to stand in for its
    // effect. J must then send no second request.
    pilot->ModeControl = 1;
    step(plane);
    EXPECT_EQ(1u, countSent(Cmd::TO_JOYSTICK)) << "already flown by joystick";
    hold({KC_K});
    step(plane);
    EXPECT_EQ(1u, countSent(Cmd::TO_KEYBOARD));
}

TEST_F(TLPlayerPlaneInputTest, aScriptDisabledInterfaceReadsNoKeyAndOrdersStopAtReload)
{
    TLAirUnit& plane = flownInNetwork();
    host.interfaceDisabled = true;
    startGate();
    // The gate is well open, so the disabled interface is the one thing that can keep these keys
    // from acting.
    ticks += 2000;
    hold({KC_R, KC_Q, KC_PGUP, KC_SPACE, KC_UP});
    step(plane);
    // Not even the guns command goes out, which otherwise leaves at each step.
    EXPECT_TRUE(host.sentCommands.empty());
    host.interfaceDisabled = false;
    // With this flag set the input is read as far as the reload and no further. Q, PgUp, Space and
    // Up are still held but send nothing, and the guns command is missing as well.
    plane.Flags |= 0x20000;
    step(plane);
    EXPECT_EQ((std::vector<std::int32_t>{Cmd::RELOAD_GUNS}), sentTypes()) << "an aircraft on its orders";
}

TEST_F(TLPlayerPlaneInputTest, methanolNeedsItsTechnologyAndAReserveAndStaysOffTheNetwork)
{
    TLAirUnit& plane = flown("Zeke");
    TLPlaneUnitData& data = *plane.getPlaneData();
    host.shown.clear();
    startGate();
    // One hold of 600 ms is meant to act once. The final list confirms it for switching off and
    // for the empty reserve, with a single line each.
    holdFor(plane, {KC_S}, 600);
    EXPECT_FALSE(data.methanolBoost) << "without CH3OH";
    // The technology is entered for the aircraft's own player, whose number is the first half of
    // the pair.
    host.technologies.insert({plane.PlayerID, "CH3OH"});
    holdFor(plane, {KC_S}, 600);
    EXPECT_TRUE(data.methanolBoost);
    EXPECT_TRUE(host.shown.empty()) << "switching on shows nothing";
    holdFor(plane, {KC_S}, 600);
    EXPECT_FALSE(data.methanolBoost);
    data.methanolReserve = 0.0f;
    holdFor(plane, {KC_S}, 600);
    EXPECT_FALSE(data.methanolBoost);
    EXPECT_EQ((std::vector<std::pair<std::string, int>>{{"IDS_METHANOL_OFF", 18}, {"IDS_METHANOL_NOWAY", 18}}),
              host.shown);
    // Reserve and technology are both in place again, which leaves the network as the reason for
    // the refusal.
    data.methanolReserve = 1.0f;
    host.netClient = true;
    holdFor(plane, {KC_S}, 600);
    EXPECT_FALSE(data.methanolBoost) << "a network battle";
}

TEST_F(TLPlayerPlaneInputTest, theJoystickSendsItsAxesButtonsAndThrottleThroughTheCallback)
{
    TLAirUnit& plane = flownInNetwork();
    host.joystick = true;
    pilot->ModeControl = 0;
    // The own command comes back from the network only when delivered; run
    // single play so that joystick mode registers the callback.
    host.netClient = false;
    // Sent in single play the command takes effect at once, and that is what registers the
    // callback used below.
    pilot->sendCommand(Cmd::TO_JOYSTICK, 0.0f, nullptr);
    ASSERT_NE(nullptr, host.joystickCallback);
    // Back to a network battle, so that the commands caused by the joystick events are kept and
    // can be read.
    host.netClient = true;
    host.sentCommands.clear();
    struct Case
    {
        int kind;
        int index;
        bool pressed;
        int value;
        std::vector<std::int32_t> types;
        std::vector<float> values;
    };
    // Axis values are thousandths. A deflection of 99 counts as none but still sends 0, while 150
    // sends 0.15. The elevator's sign is turned round, so -500 sends 0.5. Of the kind 6 buttons, 0
    // sends 100 when pressed and -100 when let go; 2 sends nothing on release, and 3 has no
    // command even when pressed.
    const Case cases[] = {
        {0, 0, false, 99, {Cmd::AILERON}, {0.0f}},
        {0, 0, false, 150, {Cmd::AILERON}, {0.15f}},
        {1, 1, false, -500, {Cmd::ELEVATOR}, {0.5f}},
        {5, 3, false, -1000, {Cmd::RUDDER}, {-1.0f}},
        {3, 3, false, 1000, {}, {}},
        {6, 0, true, 0, {Cmd::SET_FIRED}, {100.0f}},
        {6, 0, false, 0, {Cmd::SET_FIRED}, {-100.0f}},
        {6, 1, true, 0, {Cmd::DROP_BOMB}, {0.0f}},
        {6, 2, true, 0, {Cmd::NEXT_BOMB}, {0.0f}},
        {6, 4, true, 0, {Cmd::RELOAD_GUNS}, {0.0f}},
        {6, 3, true, 0, {}, {}},
        {6, 2, false, 0, {}, {}},
    };
    for (const Case& c : cases)
    {
        // Button 1 sends its release at the first press only if the warning counts as given.
        TLPlayerPlaneController::TorpedoWarningState = 1;
        host.sentCommands.clear();
        host.joystickCallback(host.joystickContext, c.kind, c.index, c.pressed, c.value);
        std::vector<float> values;
        for (const TLPlayerPlaneCommand& command : host.sentCommands)
            values.push_back(command.value);
        EXPECT_EQ(c.types, sentTypes()) << "kind " << c.kind << " index " << c.index;
        ASSERT_EQ(c.values.size(), values.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(c.values[i], values[i], 1e-6f) << "kind " << c.kind << " value " << c.value;
    }
    // The reference for the cases below. A value asks for (1000 - value) * 0.0005: -19 asks for
    // 0.5095, less than 0.01 away from 0.5, and is not sent. -22 asks for 0.511 and is sent, as is
    // -400 with 0.7. Index 1 of kind 8 sends nothing.
    plane.getPlaneData()->rigidBody.throttle = 0.5f;
    const struct
    {
        int kind;
        int index;
        int value;
        bool sent;
    } throttles[] = {{2, 0, 0, false}, {2, 3, -19, false}, {2, 3, -22, true}, {8, 1, -400, false}, {8, 0, -400, true}};
    for (const auto& t : throttles)
    {
        host.sentCommands.clear();
        host.messages.clear();
        host.joystickCallback(host.joystickContext, t.kind, t.index, false, t.value);
        EXPECT_EQ(t.sent ? 1u : 0u, countSent(Cmd::SET_THRUST)) << "kind " << t.kind << " value " << t.value;
        if (t.sent)
        {
            EXPECT_NEAR((1000 - t.value) * 0.0005f, host.sentCommands.back().value, 1e-6f);
            // The line shows the throttle the aircraft has, not the one asked for. The command is
            // only recorded, so it stays at 50% even when 0.7 was sent.
            EXPECT_EQ((std::vector<std::pair<std::string, int>>{{"text:IDS_THRUST: 50%", 0}}), host.messages);
        }
    }
    pilot->sendCommand(Cmd::TO_KEYBOARD, 0.0f, nullptr);
}

TEST_F(TLPlayerPlaneInputTest, takingAnAircraftInJoystickModeHooksTheJoystickAndLeavingItUnhooks)
{
    struct Case
    {
        const char* name;
        int mode;
        bool joystick;
        bool hooked;
    };
    // The hook needs both joystick mode and a joystick that is present; either one alone leaves
    // the host's callback null.
    const Case cases[] = {
        {"Zeke", 1, true, true},
        {"Oscar", 1, false, false},
        {"Tony", 0, true, false},
    };
    for (const Case& c : cases)
    {
        // Cleared first, so a callback found after the attach was set by this case.
        host.joystickCallback = nullptr;
        host.joystickContext = nullptr;
        // Mode and joystick have to be set before the aircraft is taken, because the attach
        // decides about the hook.
        pilot->ModeControl = c.mode;
        host.joystick = c.joystick;
        TLAirUnit& plane = flown(c.name);
        EXPECT_EQ(c.hooked, host.joystickCallback == &TLPlayerPlaneController::onJoystickEvent) << c.name;
        // The context has to be the pilot himself, as the static callback finds its controller
        // through it.
        EXPECT_EQ(c.hooked ? static_cast<void*>(pilot) : nullptr, host.joystickContext) << c.name;
        plane.setController(nullptr);
        EXPECT_EQ(nullptr, host.joystickCallback) << c.name << " left";
        EXPECT_EQ(nullptr, host.joystickContext) << c.name << " left";
    }

    // Leaving the current of two aircraft hands the stick to the other.
    pilot->ModeControl = 1;
    host.joystick = true;
    TLAirUnit& first = flown("Nate");
    TLAirUnit& second = flown("Rufe");
    // The pilot still has an aircraft, so the hook must be in place after the hand-over. It goes
    // away when the last one is left.
    second.setController(nullptr);
    ASSERT_EQ(&first, pilot->getCurrentUnit());
    EXPECT_EQ(&TLPlayerPlaneController::onJoystickEvent, host.joystickCallback);
    EXPECT_EQ(static_cast<void*>(pilot), host.joystickContext);
    first.setController(nullptr);
    EXPECT_EQ(nullptr, host.joystickCallback);
}

TEST_F(TLPlayerPlaneInputTest, theViewHatTurnsTheHeadByTheConfiguredSensitivity)
{
    TLAirUnit& plane = flown("Zeke");
    TLPlaneUnitData& data = *plane.getPlaneData();
    // The sensitivity is read once a run, so this one test owns it.
    host.sensitivity = AttributeRef(new FloatAttribute("JoystickSensitivity", 2.0));
    // The value is an angle in hundredths of a degree, and the offsets are 2 times its cosine for
    // x and -2 times its sine for y. So 9000, a quarter turn, gives 0 and -2, and 18000 gives -2
    // and 0. A value of -1 means the hat is at rest and clears both offsets.
    const struct
    {
        int value;
        float x;
        float y;
    } cases[] = {{9000, 0.0f, -2.0f}, {0, 2.0f, 0.0f}, {18000, -2.0f, 0.0f}, {27000, 0.0f, 2.0f}, {-1, 0.0f, 0.0f}};
    for (const auto& c : cases)
    {
        // The static handler is called directly with the pilot as context, so no joystick has to
        // be present or hooked.
        TLPlayerPlaneController::onJoystickEvent(pilot, 7, 0, false, c.value);
        EXPECT_NEAR(c.x, data.hatOffsetX, 1e-5f) << c.value;
        EXPECT_NEAR(c.y, data.hatOffsetY, 1e-5f) << c.value;
    }
    // An event without a controller behind it must simply be ignored; returning from the call is
    // the whole check.
    TLPlayerPlaneController::onJoystickEvent(nullptr, 7, 0, false, 9000);
}

TEST_F(TLPlayerPlaneInputTest, debugKeysActOnlyUnderTheDebugControls)
{
    TLAirUnit& plane = flown("Zeke");
    TLPlaneUnitData& data = *plane.getPlaneData();
    // Gives the aircraft a speed, a spin and a tilt, so that a reset can be told from a state that
    // was zero to begin with.
    const auto spin = [&] {
        data.rigidBody.velocity = Ogre::Vector3(100, 5, 0);
        data.rigidBody.angularVelocity = Ogre::Vector3(1, 0, 0);
        data.rigidBody.speed = 100.0f;
        plane.getSceneNode()->setOrientation(Ogre::Quaternion(Ogre::Degree(30), Ogre::Vector3::UNIT_Z));
    };
    // The pass without debug controls comes first, while the aircraft still has its arcade model
    // and its untouched settings.
    for (const bool debug : {false, true})
    {
        host.debugControls = debug;
        spin();
        plane.AutoReloadGuns = false;
        startGate();
        // Opens the gate, so in the first pass the missing debug controls are the reason why
        // nothing happens.
        ticks += 2000;
        hold({OgreExt::KC_BACK, OgreExt::KC_NUMPAD0, OgreExt::KC_NUMPADENTER});
        step(plane);
        // Comparing against the flag checks both directions at once: with debug controls the state
        // must be reset, without them it must not be.
        EXPECT_EQ(debug, data.rigidBody.velocity == Ogre::Vector3::ZERO) << debug;
        EXPECT_EQ(debug, data.rigidBody.speed == 0.0f);
        EXPECT_EQ(debug, plane.getSceneNode()->getOrientation() == Ogre::Quaternion::IDENTITY);
        EXPECT_EQ(debug, plane.AutoReloadGuns);
        hold({OgreExt::KC_RCONTROL, OgreExt::KC_M});
        step(plane);
        // Right Ctrl with M changes the model under the debug controls. In the other pass the
        // arcade model must still be there, and Right Ctrl with N brings it back or leaves it.
        EXPECT_EQ(debug, plane.getDynamicModel() == models.getModel("DMPlaneFirst").get());
        hold({OgreExt::KC_RCONTROL, OgreExt::KC_N});
        step(plane);
        EXPECT_EQ(models.getModel("DMPlaneArcade").get(), plane.getDynamicModel());
    }
}

TEST_F(TLPlayerPlaneInputTest, tabTakesTheViewToTheSteeredMissileHalfASecondAfterThePlaneCamera)
{
    TLCameraControllerManager cameras;
    for (const char* name : {"CCMissile", "CCPlane"})
        cameras.registerController(SharedRef<TLCameraController>(new NamedCamera(name)));
    // The reference handed to the manager owns the controller. The plain pointer is kept just to
    // set and read its state, and stays valid as long as the manager holds on to it.
    auto* steering = new TLPlayerMissileController();
    controllers.registerController(SharedRef<TLUnitController>(steering));
    TLAirUnit& plane = flown("Zeke");
    TLAirUnit& missile = sample("Target", "SampleFighter", Ogre::Vector3(0, 1000, 500));
    pilot->CurrentMissile = &missile;
    // Starts on the plane's side, so the switch to the missile has to clear it.
    steering->IsPlaneControlling = true;
    cameras.activate("CCPlane");
    // Noted right after the plane camera is activated, because the half second is counted from
    // that moment.
    const std::uint32_t back = ticks;
    hold({OgreExt::KC_TAB});
    // The condition looks at the time the coming step will have. The loop thus covers 20 to 500
    // ms, 25 steps in all, and at exactly 500 ms the view must still be the plane's.
    while (ticks + 20 - back <= 500)
    {
        step(plane);
        ASSERT_EQ("CCPlane", TLCameraControllerManager::activeControllerName()) << ticks - back << " ms";
    }
    // The step at 520 ms is the first one past the half second. It changes the camera, hands
    // control to the missile and restarts the shared gate.
    step(plane);
    EXPECT_EQ("CCMissile", TLCameraControllerManager::activeControllerName());
    EXPECT_TRUE(pilot->MissileControlling);
    EXPECT_FALSE(steering->IsPlaneControlling);
    EXPECT_EQ(ticks, TLPlayerPlaneController::LastGatedActionTime);
    pilot->CurrentMissile = nullptr;
}

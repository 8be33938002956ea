/*
 * Flies aircraft through the arcade flight model and checks what the steps leave behind: speed,
 * orientation, sink rate, on-screen texts, effects and death. A helper builds an aircraft and
 * attaches it to the model; a test then changes its flight data, its scene node or the shared host
 * and calls updateUnit with a time step. Expected values are worked out in the tests from the
 * model's formulas and the helper's round numbers. The host's switches and recorded lists outlive
 * a single case of a loop, so the loops set or clear those they depend on.
 */
#include "TLPlaneArcadeDynamicModel.h"

#include "OgreExt/Math.h"
#include "PlaneTestSupport.h"
#include "TLRepeatedLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
// Aircraft on the arcade model with round values: at 100 m/s, 1000 of
// power and 1000 kg the control terms are 1, so the handling on x is 1.
class TLPlaneArcadeDynamicModelTest : public PlaneFixture
{
protected:
    // Returns an aircraft at a height of 1000, ready for updateUnit. The unit is attached first,
    // because the round values and the speed are written into its plane data afterwards. Tests
    // that need several aircraft pass a different name each time.
    TLUnit& flier(const std::string& name, float linSpeed = 100.0f)
    {
        // The template is made by the first call in a test and shared by the later ones.
        if (!manager->getTemplate("Arcader"))
            planeTemplate("Arcader", {});
        TLUnit& unit = aircraft("Arcader", name);
        model.attachUnit(&unit);
        TLPlaneUnitData& data = *unit.getPlaneData();
        setRoundArcadeValues(data.staticValues);
        data.setLinSpeed(linSpeed, "test");
        unit.getSceneNode()->setPosition(0, 1000, 0);
        return unit;
    }
    static TLPlaneUnitData& dataOf(TLUnit& unit) { return *unit.getPlaneData(); }
    static Ogre::Quaternion orientation(const TLUnit& unit) { return unit.getSceneNode()->getOrientation(); }

    TLPlaneArcadeDynamicModel model;
};

bool sameTurn(const Ogre::Quaternion& a, const Ogre::Quaternion& b)
{
    // A quaternion and its negative are the same rotation, so the absolute value of the dot
    // product is compared with 1. The tolerance lets a difference of about 0.003 radians through,
    // far less than the 0.067 and 0.133 radian turns of the bank test.
    return std::fabs(std::fabs(a.Dot(b)) - 1.0f) < 1e-6f;
}
}

TEST(TLPlaneArcadeDynamicModel, airAndThrustFactorsAtTheirEdges)
{
    // Up to 2400 the factor follows 0.75 - 0.00004 × height, which gives 0.75 - 0.096 = 0.654
    // there. At 2600 the same line would give 0.646, so 30.28 shows that another rule has taken
    // over by then.
    EXPECT_NEAR(30.28f, TLPlaneArcadeDynamicModel::densityFactor(2600.0f), 1e-3f);
    EXPECT_NEAR(0.75f, TLPlaneArcadeDynamicModel::densityFactor(0.0f), 1e-6f);
    EXPECT_NEAR(0.654f, TLPlaneArcadeDynamicModel::densityFactor(2400.0f), 1e-6f);
    // The three results lie on one line, 5 + 7 × (speed - 60) / 40: 5 at 60, 8.5 at 80 and 12 at
    // 100.
    EXPECT_FLOAT_EQ(5.0f, TLPlaneArcadeDynamicModel::thrustGain(60.0f, 40.0f, 100.0f));
    EXPECT_FLOAT_EQ(12.0f, TLPlaneArcadeDynamicModel::thrustGain(100.0f, 40.0f, 100.0f));
    EXPECT_FLOAT_EQ(8.5f, TLPlaneArcadeDynamicModel::thrustGain(80.0f, 40.0f, 100.0f));
}

// Each case takes one step without thrust and compares the speed with a deceleration worked out
// here. The brake term grows with the number of engines and the square of the speed.
TEST_F(TLPlaneArcadeDynamicModelTest, levelFlightWithoutThrustBrakesWithTheEnginesAndNeverBelowOne)
{
    struct Case
    {
        const char* name;
        float speed;
        int engines;
        float dt;
        float fuel;
    };
    const Case cases[] = {
        {"one engine, throttle closed", 100, 1, 0.02f, 1},
        {"two engines, throttle closed", 100, 2, 0.02f, 1},
        {"no fuel, throttle open", 100, 1, 0.02f, 0},
        {"a crawl that would reverse", 2, 100, 10.0f, 1},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TLUnit& unit = flier("Level" + std::to_string(index++), c.speed);
        TLPlaneUnitData& data = dataOf(unit);
        data.staticValues.engineCount = c.engines;
        // The case without fuel opens the throttle fully and still expects the closed-throttle
        // result, so an empty tank must give no thrust.
        data.rigidBody.throttle = c.fuel > 0 ? 0.0f : 1.0f;
        unit.FuelPercent = c.fuel;
        model.updateUnit(&unit, c.dt);
        const double s = c.speed;
        const double r = 0.75 - 0.00004 * 1000;
        const double k = 16 * 0.02 * -r;
        // For one engine at 100 this is 20000. With r = 0.71 and k = -0.2272 the sum is -0.71 -
        // 20000 - 2272, so a is about -22.27 and the speed falls to about 99.78.
        const double braking = 2 * s * c.engines * s;
        const double a = (-r - braking + k * s * s) / 1000;
        // Half of a × dt is applied. In the crawl a is about -0.80, so 2 - 0.80 × 5 would be -2.0
        // and the floor of 1 takes over.
        EXPECT_NEAR(std::max(1.0, s + a * 0.5 * c.dt), data.getLinSpeed(), 1e-3);
        // The stored derivative is the plain a, also in the crawl where the speed itself was held
        // at 1.
        EXPECT_NEAR(a, data.rigidBody.previousSpeedDerivative, 1e-3);
    }
}

// Up to 45 degrees the bank drives only a turn about the world's vertical. Beyond that the
// vertical part shrinks again and the excess over 45 turns the aircraft about its own up axis,
// four times as strongly.
TEST_F(TLPlaneArcadeDynamicModelTest, bankTurnsAboutTheVerticalAndBeyondFortyFiveAboutTheUpAxis)
{
    struct Case
    {
        float bank;
        float vertical;
        float up;
    };
    // t = 10 × 0.5 × 0.02 with the coupling at its top rate; handling 1.
    const float t = 0.1f;
    // At 60 degrees the vertical part counts 90 - 60 = 30, the same -0.067 radians as for a bank
    // of 30. The excess of 15 adds -15 / 45 × 0.1 × 4 = -0.133 about the up axis. A negative bank
    // mirrors both signs.
    const Case cases[] = {
        {30, -30.0f / 45 * t, 0},
        {60, -30.0f / 45 * t, -15.0f / 45 * t * 4},
        {-60, 30.0f / 45 * t, 15.0f / 45 * t * 4},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bank);
        TLUnit& unit = flier("Bank" + std::to_string(index++));
        // Rolled about the nose: the wing's end rises for a positive bank.
        const Ogre::Quaternion start(Ogre::Degree(c.bank), Ogre::Vector3::UNIT_X);
        unit.getSceneNode()->setOrientation(start);
        // The rate is set by hand so that one step shows the full coupling, without the steps that
        // would build it up.
        dataOf(unit).turnCoupling.rate = 10.0f;
        model.updateUnit(&unit, 0.5f);
        // The factor on the left of the start orientation turns about the world's Y axis, the one
        // on the right about the aircraft's own. Swapping them would give another attitude once
        // the aircraft is banked.
        const Ogre::Quaternion expected = Ogre::Quaternion(Ogre::Radian(c.vertical), Ogre::Vector3::UNIT_Y) * start *
                                          Ogre::Quaternion(Ogre::Radian(c.up), Ogre::Vector3::UNIT_Y);
        EXPECT_TRUE(sameTurn(expected, orientation(unit))) << orientation(unit) << " " << expected;
    }
}

TEST_F(TLPlaneArcadeDynamicModelTest, stallDropsTheNoseAboutTheWingWhicheverWayTheAircraftPoints)
{
    struct Case
    {
        float heading;
        float speed;
    };
    int index = 0;
    // The headings lie on different sides, so a nose drop about a fixed world axis would show up
    // as roll or as a rising nose. Speed 40 is the edge at which there is no stall any more.
    for (const Case& c : {Case{60, 20}, Case{-60, 20}, Case{-60, 40}, Case{150, 30}})
    {
        SCOPED_TRACE(std::to_string(c.heading) + " at " + std::to_string(c.speed));
        TLUnit& unit = flier("Stall" + std::to_string(index++), c.speed);
        TLPlaneUnitData& data = dataOf(unit);
        // A leftover value, so that the case at speed 40 proves the sink rate is reset and not
        // merely untouched.
        data.sinkRate = 7.0f;
        unit.getSceneNode()->setOrientation(Ogre::Quaternion(Ogre::Degree(c.heading), Ogre::Vector3::UNIT_Y));
        const float dt = 0.02f;
        model.updateUnit(&unit, dt);
        const Ogre::Quaternion q = orientation(unit);
        if (c.speed >= 40)
        {
            EXPECT_EQ(0.0f, data.sinkRate);
            EXPECT_NEAR(0.0f, (q * Ogre::Vector3::UNIT_X).y, 1e-6f);
            continue;
        }
        // At speed 20 this is -0.2: the sink rate becomes 2 × -0.2 / 0.02 = -20 and the nose drops
        // by 0.2 × 0.02 = 0.004 radians. The slower the aircraft, the faster the drop.
        const float s = -0.1f * 40 / std::max(c.speed, 3.0f);
        EXPECT_FLOAT_EQ(2 * s / dt, data.sinkRate);
        EXPECT_NEAR(std::sin(s * dt), (q * Ogre::Vector3::UNIT_X).y, 1e-5f);
        // The wings stay level: no roll.
        EXPECT_NEAR(0.0f, (q * Ogre::Vector3::UNIT_Z).y, 1e-6f);
    }
}

TEST_F(TLPlaneArcadeDynamicModelTest, overspeedFuelAndStallTextsGoToTheOwnPlayerOnly)
{
    struct Case
    {
        const char* name;
        float speed;
        float fuel;
        int player;
        std::vector<std::pair<std::string, int>> messages;
        std::vector<std::pair<std::string, int>> shown;
    };
    // With a top speed of 200, 210 brings the first warning and 240 the critical one in its place,
    // not both. The last case is too fast and out of fuel at once, yet must stay silent.
    const Case cases[] = {
        {"cruising", 150, 1, 0, {}, {}},
        {"above the top speed", 210, 1, 0, {{"text:IDS_MAX_SPEED_EXCEED", 14}}, {}},
        {"far above it", 240, 1, 0, {{"text:IDS_MAX_SPEED_EXCEED_CRITICAL", 14}}, {}},
        {"out of fuel", 150, 0, 0, {}, {{"IDS_FUEL_OUT", 19}}},
        {"another player's aircraft", 240, 0, 1, {}, {}},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The host collects over the whole loop, so without clearing a case would be compared with
        // the texts of the earlier ones.
        planeHost.messages.clear();
        planeHost.colours.clear();
        planeHost.shown.clear();
        TLUnit& unit = flier("Texts" + std::to_string(index++), c.speed);
        unit.PlayerID = c.player;
        unit.FuelPercent = c.fuel;
        model.updateUnit(&unit, 0.02f);
        EXPECT_EQ(c.messages, planeHost.messages);
        for (const Ogre::ColourValue& colour : planeHost.colours)
            EXPECT_EQ(Ogre::ColourValue::Red, colour);
        EXPECT_EQ(c.shown, planeHost.shown);
        // Both warning speeds lie below 1.3 of the top speed, where the aircraft would be
        // destroyed.
        EXPECT_FALSE(unit.isDead());
    }
}

// The flicker must not draw from the shared random table: that would shift the numbers every later
// user of the table gets.
TEST_F(TLPlaneArcadeDynamicModelTest, stallWarningFlickersFromTheLocalStreamOnly)
{
    TLUnit& unit = flier("Flicker", 10.0f);
    OgreExt::Math::buildRandTable(5);
    // Read after the table is built and before the first step, so a single draw in the 200 steps
    // would change it.
    const auto position = OgreExt::Math::GetRandomPos();
    for (int step = 0; step < 200; ++step)
        model.updateUnit(&unit, 0.02f);
    EXPECT_EQ(position, OgreExt::Math::GetRandomPos());
    // Strictly between 0 and 200 means the warning was shown in some steps and left out in others.
    const auto stalls = std::count(planeHost.shown.begin(), planeHost.shown.end(), std::make_pair(std::string("IDS_STALL"), 6));
    EXPECT_GT(stalls, 0);
    EXPECT_LT(stalls, 200);
}

TEST_F(TLPlaneArcadeDynamicModelTest, fastGameSwitchesEffectsOffWhateverTheManoeuvre)
{
    struct Case
    {
        const char* name;
        float gameSpeed;
        float rollRate;
        float speed;
        bool startOn;
        bool on;
    };
    // Every case starts with the opposite of what it expects, so a step that leaves the effects
    // alone fails. The same roll or stall switches them on at game speed 1 and off at 8.
    const Case cases[] = {
        {"rolling", 1, 1.0f, 100, false, true},
        {"rolling in a fast game", 8, 1.0f, 100, true, false},
        {"stalling", 1, 0.0f, 20, false, true},
        {"stalling in a fast game", 8, 0.0f, 20, true, false},
        {"flying level", 1, 0.0f, 100, true, false},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        planeHost.gameSpeed = c.gameSpeed;
        TLUnit& unit = flier("Effects" + std::to_string(index++), c.speed);
        TLPlaneUnitData& data = dataOf(unit);
        data.setEffectsEnabled(c.startOn);
        data.rigidBody.angularVelocity.z = c.rollRate;
        model.updateUnit(&unit, 0.02f);
        EXPECT_EQ(c.on, data.areEffectsCreated());
    }
}

// The coupling builds up over many steps, so it has to be kept per aircraft. If the model held it,
// two aircraft updated in turn would disturb each other's rate.
TEST_F(TLPlaneArcadeDynamicModelTest, eachAircraftKeepsItsOwnTurnCoupling)
{
    const auto banked = [](TLUnit& unit, float bank) {
        unit.getSceneNode()->setOrientation(Ogre::Quaternion(Ogre::Degree(bank), Ogre::Vector3::UNIT_X));
    };
    TLUnit& alone = flier("Alone");
    banked(alone, 30);
    for (int step = 0; step < 100; ++step)
        model.updateUnit(&alone, 0.1f);
    TLUnit& left = flier("Left");
    TLUnit& right = flier("Right");
    banked(left, 30);
    banked(right, -30);
    // This model has not attached either aircraft, since the helper attached them to the fixture's
    // own. The state a step needs must therefore travel with the unit.
    TLPlaneArcadeDynamicModel shared;
    for (int step = 0; step < 100; ++step)
    {
        shared.updateUnit(&left, 0.1f);
        shared.updateUnit(&right, 0.1f);
    }
    // Compared exactly: the same 100 steps must give the same bits whether or not another aircraft
    // is flown in between.
    EXPECT_EQ(orientation(alone), orientation(left));
    EXPECT_FLOAT_EQ(dataOf(alone).turnCoupling.rate, dataOf(left).turnCoupling.rate);
    EXPECT_GT(dataOf(left).turnCoupling.rate, 0.0f);
    // Opposite banks build up the same positive rate, so the direction of the turn is not kept in
    // the rate's sign.
    EXPECT_FLOAT_EQ(dataOf(left).turnCoupling.rate, dataOf(right).turnCoupling.rate);
}

TEST_F(TLPlaneArcadeDynamicModelTest, tooHighOrTooFastDiesUnlessDebugControlsAreOn)
{
    struct Case
    {
        const char* name;
        float height;
        float speed;
        bool debug;
        bool dies;
    };
    // The heights lie on both sides of 5000 and the speeds on both sides of 260, which is 1.3 ×
    // 200. Each limit is crossed alone, so each must be enough to destroy the aircraft.
    const Case cases[] = {
        {"just under both limits", 4999, 259, false, false},
        {"above the ceiling", 5001, 100, false, true},
        {"beyond 1.3 of the top speed", 1000, 261, false, true},
        {"above the ceiling with debug controls", 5001, 100, true, false},
        {"too fast with debug controls", 1000, 261, true, false},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingLogSink log(1);   // a death is logged as news
        // Each case is a battle of its own: its death is the first of its kind.
        TLRepeatedLog::setClock({});
        planeHost.debugControls = c.debug;
        TLUnit& unit = flier("Limits" + std::to_string(index++), c.speed);
        unit.getSceneNode()->setPosition(0, c.height, 0);
        // Read after the height is set, so that any difference comes from the step itself.
        const Ogre::Vector3 before = unit.getSceneNode()->getPosition();
        model.updateUnit(&unit, 0.02f);
        EXPECT_EQ(c.dies, unit.isDead());
        EXPECT_EQ(c.dies ? 1 : 0, log.countContaining("TLPlaneArcadeDynamicModel::updateUnit"));
        // A destroyed aircraft is not flown on in that step.
        EXPECT_EQ(!c.dies, unit.getSceneNode()->getPosition() != before);
    }
}

// The dials of a pilot's cockpit: which part name makes which dial on which
// nation's aircraft, and where each dial's needle stands for the aircraft's state.

#include "CockpitTestSupport.h"
#include "MovablePartTestSupport.h"
#include "TLPlaneUnitData.h"
#include "UOPlaneInstruments.h"

#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
// What an instrument is, as one text: its kind and its mode (or centre).
std::string describe(const UOPlaneInstrument* instrument)
{
    // The factory returns null for a name it refuses, so null gets a word of its own and the
    // tables can expect it like any dial.
    if (instrument == nullptr)
        return "none";
    if (auto* i = dynamic_cast<const UOAltimeter*>(instrument))
        return "altimeter " + std::to_string(i->scale);
    if (auto* i = dynamic_cast<const UOClock*>(instrument))
        return "clock " + std::to_string(i->hand);
    if (auto* i = dynamic_cast<const UOSpeedometer*>(instrument))
        return "speedometer " + std::to_string(i->scale);
    if (auto* i = dynamic_cast<const UOGearIndicator*>(instrument))
        return "gear " + std::to_string(i->mode);
    if (auto* i = dynamic_cast<const UOTachometer*>(instrument))
        return "tachometer " + std::to_string(i->scale);
    if (auto* i = dynamic_cast<const UOFlapsIndicator*>(instrument))
        return "flaps " + std::to_string(i->mode);
    if (auto* i = dynamic_cast<const UOVariometer*>(instrument))
        return "variometer " + std::to_string(i->mode);
    if (auto* i = dynamic_cast<const UOTurnAndSlip*>(instrument))
        return "turn " + std::to_string(i->mode);
    if (auto* i = dynamic_cast<const UOFuelGauge*>(instrument))
        return "fuel " + std::to_string(i->mode);
    if (auto* i = dynamic_cast<const UODirectionArrow*>(instrument))
        return "arrow " + std::to_string(i->mode);
    // The centre is a float. The cast drops its fraction so that -20.0 prints as "-20" and can be
    // compared as text.
    if (auto* i = dynamic_cast<const UOEngineGauge*>(instrument))
        return "engine " + std::to_string(static_cast<int>(i->centre));
    if (dynamic_cast<const UOArtificialHorizon*>(instrument) != nullptr)
        return "horizon";
    if (dynamic_cast<const UOCompass*>(instrument) != nullptr)
        return "compass";
    // Kept apart from "none": a dial was made, but of a kind not tested above.
    return "unknown";
}

// Needles turn about the pivot's X axis, hence the default; the other axes serve the aircraft's
// attitude and the one dial that turns about Z.
Ogre::Quaternion turnBy(float degrees, const Ogre::Vector3& axis = Ogre::Vector3::UNIT_X)
{
    return Ogre::Quaternion(Ogre::Degree(degrees), axis);
}

// Holds one aircraft and one pivot, which the dials made within a test share. Each update leaves
// its result on that pivot, so a test checks it before the next dial overwrites it. Nation 1 is
// the default; a test that needs another sets cockpitHost.side before it calls make.
class PlaneInstruments : public CockpitFixture
{
protected:
    PlaneInstruments() { cockpitHost.side = 1; }

    std::unique_ptr<UOPlaneInstrument> make(const std::string& name)
    {
        return UOPlaneInsturmentFactory::create(&plane, pivot, name);
    }
    // Until this is called the aircraft has no flight data, a state that one of the tests relies
    // on. The reference returned is the object now held in plane.PlaneData, so later changes to it
    // reach the dials.
    TLPlaneUnitData& giveFlightData(float speed)
    {
        auto* data = new TLPlaneUnitData();
        data->owner = &plane;
        data->setLinSpeed(speed, "test");
        plane.PlaneData = data;
        return *data;
    }
    void addMovableSet(const std::string& set, float state) { addTestMovablePart(plane, set + "_part", set, state, "40"); }
    // Compares rotations, not quaternion components, so whole turns vanish: 410 degrees passes as
    // 50. A test that must tell them apart has to check the angle itself.
    void expectTurn(const Ogre::Quaternion& expected, const std::string& what) const
    {
        EXPECT_TRUE(expected.equals(pivot->getOrientation(), Ogre::Degree(0.05f)))
            << what << ": " << pivot->getOrientation() << " instead of " << expected;
    }

    TLUnit& plane = registered(makeOwner("plane", "dial_plane", TLUnit::UF_IS_PLANE, Ogre::Vector3(0, 250, 0)));
    // The pivot hangs from the scene root, not from the aircraft, so turning the aircraft does not
    // turn it. Its position is not zero, which lets the gear test see a shift from rest rather
    // than a fixed place.
    Ogre::SceneNode* pivot = world.scene->getRootSceneNode()->createChildSceneNode(Ogre::Vector3(1, 2, 3));
};

TEST_F(PlaneInstruments, ThePartsNameAndTheNationChooseTheDial)
{
    struct Case
    {
        const char* name;
        std::int32_t side;
        const char* dial;
    };
    // The same name can give different dials: "FUELPRESS" centres on -20 for nations 0 and 1 but
    // on 20 for nation 2. The match is exact, down to case: "FLAPSPos" is mode 1 and "FLAPSPOS"
    // mode 0.
    const Case cases[] = {
        {"Altitude10001", 1, "altimeter 2"}, {"Altitude10000", 2, "altimeter 2"},
        {"Altitude100", 1, "altimeter 0"},   {"Altitude1000Doble", 1, "altimeter 1"},
        {"SpeedMPH", 1, "speedometer 2"},    {"SpeedMPH1", 1, "engine 0"},
        {"SpeedKMH", 2, "speedometer 1"},    {"Seconds", 1, "clock 0"},
        {"Hours", 1, "clock 2"},             {"FUELPRESS", 1, "engine -20"},
        {"FUELPRESS", 2, "engine 20"},       {"FUELPRESS", 0, "engine -20"},
        {"Manifold", 1, "engine 20"},        {"Manifold", 2, "engine 0"},
        {"OILPRESS", 2, "engine -20"},       {"GEARRIGHTPOS", 1, "gear 1"},
        {"GEARRIGHTPOS", 2, "gear 2"},       {"GEARLEFTPOS", 1, "gear 0"},
        {"GEARCENTRALPOS", 2, "gear 2"},     {"RPMDoble", 1, "tachometer 0"},
        {"RPMDoble", 2, "tachometer 4"},     {"RPMTripl3", 2, "tachometer 3"},
        {"FLAPSPos", 1, "flaps 1"},          {"FLAPSPOS", 1, "flaps 0"},
        {"ClimbArrow1", 1, "variometer 1"},  {"Turn", 1, "turn 1"},
        {"MAIN", 1, "fuel 1"},               {"MAIN", 2, "fuel 0"},
        {"GoldenArrow", 1, "arrow 1"},       {"DirectArrow", 1, "arrow 0"},
        {"HORIZTriple", 1, "horizon"},       {"MagnetoCompas", 1, "compass"},
        // Names of one nation's gauges only, and a misspelt one.
        {"OILPRESS1", 2, "none"},            {"ManifoldOne1", 1, "none"},
        {"Altitude1OO", 1, "none"},
    };
    for (const Case& c : cases)
    {
        cockpitHost.side = c.side;
        // A new sink for each case starts the count at zero, so an earlier refusal cannot be
        // counted again.
        RecordingLogSink log;
        EXPECT_EQ(c.dial, describe(make(c.name).get())) << c.name << " of nation " << c.side;
        const bool none = std::string(c.dial) == "none";
        // A refused name must be reported exactly once, and an accepted one not at all.
        EXPECT_EQ(none ? 1 : 0, log.countContaining(std::string("Invalid plane instrument type: ") + c.name)) << c.name;
    }
}

TEST_F(PlaneInstruments, AFixedPartOrNoAircraftGivesNoDialAndNoWord)
{
    RecordingLogSink log;
    // "Panel" is no dial's name, yet nothing is logged: without a pivot the part counts as fixed.
    // The next call uses a valid name, so there the missing aircraft alone explains the null.
    EXPECT_EQ(nullptr, UOPlaneInsturmentFactory::create(&plane, nullptr, "Panel"));
    EXPECT_EQ(nullptr, UOPlaneInsturmentFactory::create(nullptr, pivot, "SpeedKMH"));
    EXPECT_EQ(0, log.countContaining("Invalid plane instrument type"));
}

TEST_F(PlaneInstruments, SpeedometersReadTheirScales)
{
    struct Case
    {
        std::int32_t scale;
        float speed;
        float degrees;
    };
    // Speeds are in m/s: 125 is 450 km/h. 1000 km/h expects the same 660 degrees as 800, the end
    // of that scale. The scale is not even: 100 to 300 km/h takes 200 degrees, but 450 to 800 only
    // 250.
    const Case cases[] = {
        {1, 125.0f, 410.0f},          {1, 800.0f / 3.6f, 660.0f}, {1, 1000.0f / 3.6f, 660.0f},
        {1, 100.0f / 3.6f, 40.0f},    {1, 300.0f / 3.6f, 240.0f}, {2, 900.0f / 2.236f, 350.0f},
        {2, 200.0f / 2.236f, 135.0f}, {0, 100.0f, 349.74f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.degrees, UOSpeedometer::needleDegrees(c.scale, c.speed), 0.05f) << c.scale << " " << c.speed;
    // The same speed through a whole dial. The table above has already told 410 degrees from 50,
    // which expectTurn cannot do.
    giveFlightData(125.0f);
    make("SpeedKMH")->update();
    expectTurn(turnBy(410.0f), "SpeedKMH at 125 m/s");
}

TEST_F(PlaneInstruments, AltimetersTurnOncePerTheirHeight)
{
    struct Case
    {
        const char* name;
        float height;
        float degrees;
    };
    // One turn is 1000 for "Altitude100", 10000 for "Altitude1000" and 100000 for "Altitude10001".
    // The degrees are given within one turn: 1500 on the first is one and a half turns, so 180.
    const Case cases[] = {
        {"Altitude100", 250.0f, 90.0f},      {"Altitude100", 1000.0f, 0.0f},   {"Altitude100", 1500.0f, 180.0f},
        {"Altitude1000", 2500.0f, 90.0f},    {"Altitude10001", 25000.0f, 90.0f}, {"Altitude10000", 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        plane.setPosition(Ogre::Vector3(0, c.height, 0));
        make(c.name)->update();
        expectTurn(turnBy(c.degrees), std::string(c.name) + " at " + std::to_string(c.height));
    }
}

TEST_F(PlaneInstruments, TachometersOfTheShortScalesStopAt3500)
{
    struct Case
    {
        std::int32_t scale;
        float maxRpm;
        Ogre::Quaternion turn;
    };
    // On scale 4 the factor is 1/3500: 3000 gives 0.857 of 330 degrees, about 282.9, while 3600
    // and 6000 both stop at 330. Scale 3 turns about Z and backwards. Scale 0 starts at -158, so
    // 3000 stands at about 52.7.
    const Case cases[] = {
        {4, 6000.0f, turnBy(330.0f)},
        {4, 3600.0f, turnBy(330.0f)},
        {4, 3000.0f, turnBy(3000.0f * 0.00028571428f * 330.0f)},
        {3, 6000.0f, turnBy(-60.0f, Ogre::Vector3::UNIT_Z)},
        {2, 3000.0f, turnBy(270.0f)},
        {0, 3000.0f, turnBy(3000.0f * 0.07022222f - 158.0f)},
    };
    TLPlaneUnitData& data = giveFlightData(100.0f);
    data.rigidBody.throttle = 1.0f;
    for (const Case& c : cases)
    {
        data.staticValues.maxRpm = c.maxRpm;
        UOTachometer dial(&plane, pivot, c.scale);
        // With the smoothed throttle already equal to the real one, a single update shows the full
        // reading for maxRpm.
        dial.smoothedThrottle = 1.0f;
        dial.update();
        expectTurn(c.turn, "scale " + std::to_string(c.scale) + " at " + std::to_string(c.maxRpm));
    }
    // The needle follows the throttle slowly.
    UOTachometer dial(&plane, pivot, 4);
    // The throttle still stands at 1 from above, yet one update brings a new dial only to 0.005.
    dial.update();
    EXPECT_FLOAT_EQ(0.005f, dial.smoothedThrottle);
}

TEST_F(PlaneInstruments, VariometersAndTheTurnNeedleKeepToTheirStops)
{
    giveFlightData(100.0f);
    struct Case
    {
        std::int32_t mode;
        float noseUp;
        float smoothed;
        float degrees;
    };
    // At 100 m/s a nose 45 degrees up climbs at 70.7; level at 0.
    const Case cases[] = {
        {0, 45.0f, 40.0f, 174.0f}, {0, -45.0f, -40.0f, -174.0f}, {0, 0.0f, 1.0f, 0.85f * 5.8f},
        {1, 45.0f, 40.0f, 175.0f}, {1, 0.0f, 10.0f, (9.85f - 5.0f) * 3.4f + 90.0f},
    };
    for (const Case& c : cases)
    {
        plane.getSceneNode()->setOrientation(turnBy(c.noseUp, Ogre::Vector3::UNIT_Z));
        UOVariometer dial(&plane, pivot, c.mode);
        // Starting beyond the stop lets one update show that the needle is held there.
        dial.smoothedClimb = c.smoothed;
        dial.update();
        expectTurn(turnBy(c.degrees), "variometer " + std::to_string(c.mode) + " at " + std::to_string(c.noseUp));
    }
    // Level the aircraft again, so that the roll rate is all that differs between the turn
    // needle's readings.
    plane.getSceneNode()->setOrientation(Ogre::Quaternion::IDENTITY);
    TLPlaneUnitData& data = *plane.PlaneData;
    for (const float rollRate : {-5.0f, -0.5f, 0.0f, 0.5f, 5.0f})
    {
        data.rigidBody.angularVelocity = Ogre::Vector3(rollRate, 0, 0);
        make("Turn")->update();
        // The needle goes against the roll: a rate of 0.5 gives -9 degrees, while 5 would give -90
        // and is held at -18.
        const float expected = std::max(-18.0f, std::min(18.0f, -rollRate * 18.0f));
        expectTurn(turnBy(expected), "turn needle at roll rate " + std::to_string(rollRate));
    }
}

TEST_F(PlaneInstruments, FuelGaugesShowTheTanks)
{
    giveFlightData(100.0f);
    plane.FuelPercent = 0.5f;
    const std::pair<std::int32_t, float> cases[] = {{0, -100.0f}, {1, -55.0f}, {2, 55.0f}};
    for (const auto& [mode, degrees] : cases)
    {
        // The gauge is gone after this statement, but the turn it gave the pivot remains to be
        // checked.
        UOFuelGauge(&plane, pivot, mode).update();
        expectTurn(turnBy(degrees), "fuel gauge " + std::to_string(mode));
    }
}

TEST_F(PlaneInstruments, TheGearPinMovesOnlyWhenTheGearIsFullyUpOrDown)
{
    // Nation 2's gear dial is a pin that slides; for nation 1 the same part name gives a dial that
    // turns.
    cockpitHost.side = 2;
    addMovableSet("wheels", 1.0f);
    const Ogre::Vector3 rest = pivot->getPosition();
    const Ogre::Vector3 dropped = rest + Ogre::Vector3(0, -0.0135f, 0);
    std::unique_ptr<UOPlaneInstrument> pin = make("GEARLEFTPOS");
    // The order matters, and one pin serves all steps: between the ends it keeps its last place,
    // so 0.5 leaves it at rest but 0.4, coming after 0, leaves it dropped. 0.9995 and 0.0005
    // already count as the ends.
    const std::pair<float, Ogre::Vector3> steps[] = {
        {0.5f, rest}, {0.0f, dropped}, {0.4f, dropped}, {0.9995f, rest}, {0.0005f, dropped}};
    for (const auto& [state, position] : steps)
    {
        plane.MovableComponents->setCurrentState("wheels", state);
        pin->update();
        EXPECT_TRUE(position.positionEquals(pivot->getPosition(), 1e-5f)) << "wheels at " << state;
    }
}

// Without flight data the dials that read it stay at rest; the others move.
TEST_F(PlaneInstruments, WithoutFlightDataOnlyTheDialsThatNeedNoneMove)
{
    // Gear and flaps stand part way and the aircraft is turned and pitched, so the dials that need
    // no flight data have something to show. Fuel is set too, yet "MAIN" must stay at rest.
    addMovableSet("wheels", 0.3f);
    addMovableSet("flaps", 0.5f);
    plane.FuelPercent = 0.2f;
    plane.getSceneNode()->setOrientation(turnBy(30.0f, Ogre::Vector3::UNIT_Y) * turnBy(20.0f, Ogre::Vector3::UNIT_Z));
    struct Case
    {
        const char* name;
        bool moves;
    };
    const Case cases[] = {
        {"SpeedKMH", false},    {"RPM", false},          {"ClimbArrow", false}, {"Ball", false},
        {"Turn", false},        {"MAIN", false},         {"DirectArrow", false}, {"GoldenArrow", false},
        {"Altitude100", true},  {"Seconds", true},       {"HORIZ", true},        {"MagnetoCompas", true},
        {"GEARLEFTPOS", true},  {"FLAPSPOS", true},      {"Manifold", true},     {"OILTEMP", true},
    };
    for (const Case& c : cases)
    {
        // Rest is the identity, not this angle. A dial that left the pivot alone would stay at 7
        // degrees and count as moved, so the still dials must actively return it to rest.
        pivot->setOrientation(turnBy(7.0f));
        std::unique_ptr<UOPlaneInstrument> dial = make(c.name);
        ASSERT_NE(nullptr, dial) << c.name;
        // An engine gauge takes its first step on its second update, and a
        // wandering needle may pass its rest now and then.
        bool moved = false;
        for (int update = 0; update < 4; ++update)
        {
            dial->update();
            moved = moved || !Ogre::Quaternion::IDENTITY.equals(pivot->getOrientation(), Ogre::Degree(0.01f));
        }
        EXPECT_EQ(c.moves, moved) << c.name << " stands at " << pivot->getOrientation();
    }
}

TEST(PlaneClock, TheHandsTurnOncePerMinuteHourAndTwelveHours)
{
    std::tm time{};
    time.tm_hour = 15;
    time.tm_min = 30;
    time.tm_sec = 15;
    // Half a turn is 30 seconds, 30 minutes or 6 hours. The 250 ms make 15.25 seconds, the 15
    // seconds make 30.25 minutes, and 15:30 is 3.5 on a twelve-hour face. The hour hand leaves out
    // the seconds, whose share would exceed the tolerance.
    const float half = Ogre::Math::PI;
    EXPECT_NEAR(half * (15.25f / 30.0f), UOClock::handAngle(0, time, 250), 1e-4f);
    EXPECT_NEAR(half * (30.25f / 30.0f), UOClock::handAngle(1, time, 0), 1e-4f);
    EXPECT_NEAR(half * (3.5f / 6.0f), UOClock::handAngle(2, time, 0), 1e-4f);
}

TEST_F(PlaneInstruments, AnEngineGaugeWandersAroundItsCentre)
{
    UOEngineGauge gauge(&plane, pivot, -20.0f);
    // It sets out from 0; once there it stays near its centre, never still.
    for (int i = 0; i < 200; ++i)
        gauge.update();
    // Start from the settled reading; the way in from 0 would pull the mean away from the centre.
    float lowest = gauge.reading;
    float highest = gauge.reading;
    float sum = 0.0f;
    const int updates = 2000;
    for (int i = 0; i < updates; ++i)
    {
        gauge.update();
        lowest = std::min(lowest, gauge.reading);
        highest = std::max(highest, gauge.reading);
        sum += gauge.reading;
        expectTurn(turnBy(gauge.reading), "update " + std::to_string(i));
    }
    // The bounds are the centre plus and minus 30. The mean must lie within 3 of the centre, and
    // the last check fails a needle that hardly moves.
    EXPECT_GE(lowest, -50.0f);
    EXPECT_LE(highest, 10.0f);
    EXPECT_NEAR(-20.0f, sum / float(updates), 3.0f);
    EXPECT_GT(highest - lowest, 1.0f);
}
}

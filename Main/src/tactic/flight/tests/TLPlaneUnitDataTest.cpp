/*
 * Checks the figures an aircraft's flight data take on when the arcade model attaches it, and how
 * they change afterwards. The tests fill in game parameters, templates and host settings first,
 * since attaching reads them, then compare speeds, power, weight and turn rates with values worked
 * out by hand. Later changes of speed, health, fuel or components show up in the derived values
 * once updateHandling or updateMassProperties is called. The log and the host last for a whole
 * test, so loops that count messages or set technologies clear them for each case.
 */
#include "TLPlaneUnitData.h"

#include "PlaneTestSupport.h"
#include "TLPlaneArcadeDynamicModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
class TLPlaneUnitDataTest : public PlaneFixture
{
protected:
    // Flight data as the arcade model's attach makes them.
    TLPlaneUnitData& attach(TLUnit& unit)
    {
        EXPECT_TRUE(model.attachUnit(&unit));
        return *unit.getPlaneData();
    }
    // An engine named here has to be registered with engine() beforehand, as the tests using the
    // default "motor" do. The unit is named after its type with "_1" added.
    TLPlaneUnitData& build(const std::string& type, const std::vector<std::string>& engines = {"motor"})
    {
        planeTemplate(type, engines);
        return attach(aircraft(type, type + "_1"));
    }

    TLPlaneArcadeDynamicModel model;
    RecordingLogSink log;
};

// Kilometres per hour to metres per second, 1 / 3.6.
constexpr float KMH = 0.2777778f;
// Applied to the cruising speed on top of KMH, but not to the top or minimum speed: 430 becomes
// 430 * 0.2777778 * 0.6802721, about 81.25 m/s.
constexpr float CRUISE = 0.6802721f;
}

TEST_F(TLPlaneUnitDataTest, speedsComeFromTheModificationInMetresPerSecond)
{
    struct Case
    {
        const char* type;
        float maxSpeed, minSpeed, speed;
        float expectedMax, expectedCruise;
        int warnings;
    };
    // In the second row the top speed of 200 is about 55.6 m/s, while a cruising speed of 400
    // comes to about 75.6 m/s, so the top speed is lifted to 75.6 and one warning is logged.
    const Case cases[] = {
        {"SpeedsPlain", 530, 140, 430, 530 * KMH, 430 * KMH * CRUISE, 0},
        // A top speed below the cruising speed is raised to it, once.
        {"SpeedsRaised", 200, 100, 400, 400 * KMH * CRUISE, 400 * KMH * CRUISE, 1},
    };
    engine("motor", 1, 1000, 0.5, 2500);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        log.lines.clear();
        modificationSpeeds(c.type, c.maxSpeed, c.minSpeed, c.speed);
        airframe(c.type, 2.0);
        const TLPlaneUnitData& data = build(c.type);
        EXPECT_FLOAT_EQ(c.expectedMax, data.staticValues.maxSpeed);
        EXPECT_FLOAT_EQ(c.minSpeed * KMH, data.staticValues.minSpeed);
        EXPECT_FLOAT_EQ(c.expectedCruise, data.staticValues.speed);
        // The linear speed starts at the cruising speed.
        EXPECT_FLOAT_EQ(c.expectedCruise, data.getLinSpeed());
        EXPECT_EQ(c.warnings, log.countContaining(std::string("Invalid max linear speed of plane \"") + c.type));
    }
}

TEST_F(TLPlaneUnitDataTest, pilotedMissileWithoutItsParameterFliesAtItsDefaults)
{
    // No modification speeds are set and no engine is given, so the speeds below can only be
    // defaults. With no experience set, the top speed is not reduced.
    airframe("O11", 1.0);
    const TLPlaneUnitData& data = build("O11", {});
    EXPECT_FLOAT_EQ(150.0f, data.staticValues.maxSpeed);
    EXPECT_FLOAT_EQ(150.0f, data.staticValues.maxSpeedWithExperience);
    EXPECT_FLOAT_EQ(50.0f, data.staticValues.minSpeed);
    EXPECT_FLOAT_EQ(100.0f, data.staticValues.speed);
}

TEST_F(TLPlaneUnitDataTest, missingBaseRecordFallsBackToTheCommonFighter)
{
    // These are the values to fall back on; leaving out an airframe() call for "Unlisted" is what
    // makes its base record missing.
    setTreeNumber(planeHost.gameParams, "Airplanes.A6M.CX", 0.03);
    setTreeNumber(planeHost.gameParams, "Airplanes.A6M.Weight", 1.7);
    engine("motor", 1, 1000, 0.5, 2500);
    const TLPlaneUnitData& data = build("Unlisted");
    EXPECT_FLOAT_EQ(0.03f, data.staticValues.cx);
    // The record's weight is multiplied by 1000: 1.7 gives 1700, and the engine's 0.5 adds 500 to
    // make 2200.
    EXPECT_FLOAT_EQ(1700.0f, data.staticValues.airframeWeight);
    EXPECT_FLOAT_EQ(2200.0f, data.staticValues.weight);
    EXPECT_EQ(1, log.countContaining("Base record for airplane template Unlisted not found."));
}

TEST_F(TLPlaneUnitDataTest, enginesAddPowerAndWeightAndTheBestUpgradeMultiplies)
{
    struct Case
    {
        const char* type;
        std::vector<std::string> engines;
        std::vector<const char*> technologies;
        float power;
        float maxRpm;
        float weight;
        int rpmLines;
    };
    engine("piston", 1, 1000, 0.5, 2500);
    engine("piston_b", 1, 1000, 0.25, 1800);
    engine("jet", 4, 900, 0.75, 8000);
    // Two pistons give 1000 + 1000, raised by 1.2 to 2400; they weigh 500 + 250 on top of an
    // airframe of 2000, and the higher rpm counts. The jet's 900 is raised by 1.1 to 990. Without
    // engines, power falls back to 1000 and rpm to 1500, with one log line, and only the airframe
    // is weighed.
    const Case cases[] = {
        {"EnginesTwo", {"piston", "piston_b"}, {"DVS_UP_2", "DVS_UP_1"}, 2400, 2500, 2750, 0},
        {"EnginesJet", {"jet"}, {"Jet_UP_1", "DVS_UP_3"}, 990, 8000, 2750, 0},
        {"EnginesNone", {}, {}, 1000, 1500, 2000, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        log.lines.clear();
        // Technologies stay with the host between cases, so an upgrade left over from one row
        // would change the next row's power.
        planeHost.technologies.clear();
        for (const char* technology : c.technologies)
            planeHost.technologies.insert({0, technology});
        airframe(c.type, 2.0);
        const TLPlaneUnitData& data = build(c.type, c.engines);
        EXPECT_FLOAT_EQ(c.power, data.staticValues.enginePower);
        EXPECT_EQ(static_cast<int>(c.engines.size()), data.staticValues.engineCount);
        EXPECT_FLOAT_EQ(c.maxRpm, data.staticValues.maxRpm);
        EXPECT_FLOAT_EQ(c.weight, data.staticValues.weight);
        EXPECT_FLOAT_EQ(c.weight, data.staticValues.totalMass);
        EXPECT_EQ(c.rpmLines, log.countContaining("fMaxRPM < 0.01f"));
    }
}

TEST_F(TLPlaneUnitDataTest, experienceScalesTopSpeedAndHandling)
{
    engine("motor", 1, 1000, 0.5, 2500);
    modificationSpeeds("Veteran", 400, 100, 300);
    const ObjectAttributeRef node = planeTemplate("Veteran", {"motor"});
    // The expected base fits half of |CM / CM_| on each axis: x 2 / 1 / 2 = 1, y 3 / 2 / 2 = 0.75,
    // z 4 / 0.5 / 2 = 4. Then y is combined with z to about 4.07.
    setTreeVector(node, "UnitData.CM", Ogre::Vector3(2, 3, 4));
    setTreeVector(node, "UnitData.CM_", Ogre::Vector3(-1, -2, -0.5));
    TLUnit& unit = aircraft("Veteran", "Veteran_1");
    // Set before attach, which already works out the rates and the top speed from it. An
    // experience of 3 leaves 0.9 of the top speed, 400 km/h becoming 100 m/s, and 0.8 of the turn
    // rates.
    unit.Experience = 3.0f;
    const TLPlaneUnitData& data = attach(unit);
    EXPECT_FLOAT_EQ(400 * KMH * 0.9f, data.staticValues.maxSpeedWithExperience);
    // y joins the z axis's share: √(0.75² + 4²).
    const Ogre::Vector3 base(1.0f, std::sqrt(0.75f * 0.75f + 16.0f), 4.0f);
    EXPECT_TRUE(data.staticValues.handlingBase.positionEquals(base, 1e-5f));
    EXPECT_TRUE(data.staticValues.handling.positionEquals(base * 0.8f, 1e-5f));
}

TEST_F(TLPlaneUnitDataTest, heavyDamageDividesTheControlsBeforeSpeedAndPower)
{
    engine("motor", 1, 1000, 0.5, 2500);
    airframe("Damaged", 1.5);
    const ObjectAttributeRef node = planeTemplate("Damaged", {"motor"});
    setTreeVector(node, "UnitData.CM", Ogre::Vector3(6, 1, 1));
    setTreeVector(node, "UnitData.CM_", Ogre::Vector3(-1, -1, -1));
    TLUnit& unit = aircraft("Damaged", "Damaged_1");
    TLPlaneUnitData& data = attach(unit);
    data.setLinSpeed(50.0f, "test");
    // Speed squared times power over weight, over 10000: 2500 * 1000 / 2000 / 10000 = 0.125. The
    // weight of 2000 is 1500 of airframe plus 500 of engine.
    const float terms = 50.0f * 50.0f * 1000.0f / 2000.0f / 10000.0f;
    struct Case
    {
        float health;
        float divisor;
    };
    // Down to health 50 nothing is divided; below it the divisors fit 1 + (50 - health) / 5, so 40
    // gives 3 and 0 gives 11. One aircraft runs through all four cases, so the division must start
    // from the undamaged value each time: at 0 it is 11, not 3 * 11.
    for (const Case& c : {Case{100, 1}, Case{50, 1}, Case{40, 3}, Case{0, 11}})
    {
        SCOPED_TRACE(c.health);
        unit.setHealth(c.health);
        // A change of health reaches the rates only through this call, so it follows setHealth.
        // The x coefficient goes from 0.75 when whole to 0.25 at health 40, while the ratio stays
        // at -0.5.
        data.updateHandling();
        EXPECT_FLOAT_EQ(6.0f / c.divisor * terms, data.staticValues.cm.x);
        EXPECT_FLOAT_EQ(-0.5f, data.staticValues.cmRatio.x);
    }
}

// Flight data are optional: a plane without them, or with the coefficients
// but no damping, still turns the way it is steered, at its cruising speed
// and standing, whole and damaged.
TEST_F(TLPlaneUnitDataTest, aPlaneWithoutDampingDataTurnsWithPositiveRates)
{
    struct Case
    {
        const char* type;
        bool withCoefficients;
    };
    engine("motor", 1, 1000, 0.5, 2500);
    for (const Case& c : {Case{"NoFlightData", false}, Case{"NoDamping", true}})
    {
        SCOPED_TRACE(c.type);
        const ObjectAttributeRef node = planeTemplate(c.type, {"motor"});
        if (c.withCoefficients)
            setTreeVector(node, "UnitData.CM", Ogre::Vector3(10, 5, 8));
        TLUnit& unit = aircraft(c.type, std::string(c.type) + "_1");
        TLPlaneUnitData& data = attach(unit);
        // Reads the rates afresh at each call, and strictly above zero, so a rate that drops to 0
        // fails as well as one that changes sign.
        const auto positive = [&](const char* when) {
            const Ogre::Vector3& rates = data.staticValues.handling;
            EXPECT_GT(rates.x, 0.0f) << when << " " << rates;
            EXPECT_GT(rates.y, 0.0f) << when << " " << rates;
            EXPECT_GT(rates.z, 0.0f) << when << " " << rates;
        };
        positive("as read");
        // The list copies the cruising speed before the loop changes anything. Standing still is
        // the hard case, since a term in speed squared vanishes there, yet the rates have to stay
        // positive.
        for (float speed : {data.staticValues.speed, 0.0f})
        {
            data.setLinSpeed(speed, "test");
            for (float health : {100.0f, 10.0f})
            {
                unit.setHealth(health);
                data.updateHandling();
                positive((std::to_string(speed) + " m/s, health " + std::to_string(health)).c_str());
            }
        }
    }
}

TEST_F(TLPlaneUnitDataTest, handlingStaysFiniteWithoutSpeedOrDampingOnAnAxis)
{
    engine("motor", 1, 1000, 0.5, 2500);
    const ObjectAttributeRef node = planeTemplate("Undamped", {"motor"});
    // CM_ is given here, with a zero on x alone, so dividing by it would be a division by zero.
    // The base rate on x must come out as exactly 0, and y must stay finite although the speed is
    // 0 too.
    setTreeVector(node, "UnitData.CM_", Ogre::Vector3(0, -1, -1));
    TLPlaneUnitData& data = attach(aircraft("Undamped", "Undamped_1"));
    data.setLinSpeed(0.0f, "test");
    data.updateHandling();
    EXPECT_EQ(0.0f, data.staticValues.handlingBase.x);
    EXPECT_TRUE(std::isfinite(data.staticValues.handlingBase.y));
    EXPECT_TRUE(std::isfinite(data.staticValues.cm.y));
}

TEST_F(TLPlaneUnitDataTest, hullComponentTakesUpOnlyAMissingMassAboveTheTolerance)
{
    engine("motor", 1, 1000, 0.5, 2500);
    airframe("Hull", 2.0);
    TLPlaneUnitData& data = build("Hull");
    struct Case
    {
        float missing;
        float hullMass;
    };
    // The components are measured against the airframe's 2000. With 5 missing they sum to 1995 and
    // the hull keeps 995; with 11 missing they sum to 1989 and the hull is filled up to 1000. The
    // tolerance therefore lies between the two.
    for (const Case& c : {Case{5, 995}, Case{11, 1000}})
    {
        SCOPED_TRACE(c.missing);
        // Both cases use the same flight data, so the earlier hull and wing have to go before new
        // ones are loaded.
        data.components.clear();
        const ObjectAttributeRef hull = makeObjectAttribute("Hull_Safe");
        setTreeNumber(hull, "Mass", 1000.0 - c.missing);
        data.loadComponent(hull);
        const ObjectAttributeRef wing = makeObjectAttribute("Wing");
        setTreeNumber(wing, "Mass", 1000.0);
        data.loadComponent(wing);
        data.updateMassProperties(false);
        EXPECT_FLOAT_EQ(c.hullMass, data.components.at("Hull_Safe").mass);
    }
}

TEST_F(TLPlaneUnitDataTest, withoutAerodynamicComponentsTheTemplatesInertiaStays)
{
    engine("motor", 1, 1000, 0.5, 2500);
    airframe("Arcade", 2.0);
    const ObjectAttributeRef node = planeTemplate("Arcade", {"motor"});
    setTreeVector(node, "UnitData.InertiaMoments", Ogre::Vector3(2, 4, 3));
    TLPlaneUnitData& data = attach(aircraft("Arcade", "Arcade_1"));
    // Deliberately not zero, so that the check below shows the update resetting it and not merely
    // leaving it alone.
    data.centreOfGravity = Ogre::Vector3(1, 1, 1);
    data.staticValues.fuel = 300.0f;
    // The returned total includes fuel: 2000 airframe, 500 engine and 300 fuel make 2800. The
    // rigid body's mass below stays at the airframe's 2000.
    EXPECT_FLOAT_EQ(2000.0f + 500.0f + 300.0f, data.updateMassProperties(true));
    EXPECT_EQ(Ogre::Vector3::ZERO, data.centreOfGravity);
    EXPECT_EQ(Ogre::Vector3(2, 4, 3), data.staticValues.inertiaMoments);
    EXPECT_FLOAT_EQ(2000.0f, data.rigidBody.mass);
}

TEST_F(TLPlaneUnitDataTest, linearSpeedIsScaledByTheWeatherAndLoggedOnlyWithNetworkLogging)
{
    engine("motor", 1, 1000, 0.5, 2500);
    TLPlaneUnitData& data = build("Logged");
    data.setLinSpeed(100.0f, "Tag");
    EXPECT_TRUE(planeHost.networkLog.empty());
    planeHost.speedFactor = 0.8f;
    // The weather factor is applied on reading: 100 * 0.8 gives 80 without setting the speed
    // again.
    EXPECT_FLOAT_EQ(80.0f, data.getScaledLinSpeed());
    planeHost.netClient = true;
    // Both switches go on before the second speed is set. The log must then hold that one entry,
    // made of the method's name, the caller's tag and the speed, with no trace of the earlier 100.
    planeHost.networkLogging = true;
    data.setLinSpeed(50.0f, "Tag");
    EXPECT_EQ((std::vector<std::string>{"TLPlaneUnitData::setLinSpeedTag50"}), planeHost.networkLog);
}

TEST_F(TLPlaneUnitDataTest, rotationRatesSetTheBaseAndTheRatesExperienceAllows)
{
    struct Case
    {
        bool combine;
        float experience;
        Ogre::Vector3 base;
        Ogre::Vector3 effective;
    };
    const Ogre::Vector3 given(1.0f, 3.0f, 4.0f);
    // With combine set, y becomes the root of 3² + 4² = 5, while x and z stay as given. An
    // experience of 2 scales the rates in effect to 0.7, so (1, 3, 4) gives (0.7, 2.1, 2.8); at 0
    // or below they equal the base.
    const Case cases[] = {
        {false, 0.0f, given, given},
        {true, 0.0f, Ogre::Vector3(1.0f, 5.0f, 4.0f), Ogre::Vector3(1.0f, 5.0f, 4.0f)},
        {false, 2.0f, given, given * 0.7f},
        {true, -1.0f, Ogre::Vector3(1.0f, 5.0f, 4.0f), Ogre::Vector3(1.0f, 5.0f, 4.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.combine) + " " + std::to_string(c.experience));
        TLPlaneUnitData data;
        // Starts from rates that no case expects, so a call that left them untouched or scaled the
        // old ones would be noticed.
        data.staticValues.handling = Ogre::Vector3(9.0f, 9.0f, 9.0f);
        data.setRotationRates(given, c.combine, c.experience);
        EXPECT_TRUE(data.staticValues.handlingBase.positionEquals(c.base, 1e-5f)) << data.staticValues.handlingBase;
        EXPECT_TRUE(data.staticValues.handling.positionEquals(c.effective, 1e-5f)) << data.staticValues.handling;
    }
}

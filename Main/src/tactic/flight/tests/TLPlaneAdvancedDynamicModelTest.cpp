/*
 * Drives the advanced plane model over small airframes whose masses, forces and steps can be
 * worked out by hand. The fixture writes a polar and the part templates, attached() builds an
 * aircraft from a template and lets the model read its parts, prepareUnit() sets the starting
 * state and updateUnit() advances it. That order matters: polars are read when the model is made,
 * and parts when a unit is attached. Results are read from the unit's plane data, above all its
 * rigid body state.
 */
#include "TLPlaneAdvancedDynamicModel.h"

#include "OgreExt/ParticleSystems.h"
#include "PlaneTestSupport.h"
#include "TLUnitSceneComponent.h"

#include <OgreControllerManager.h>

#include <OgreParticleSystemManager.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <tuple>

namespace
{
constexpr float GRAVITY = 9.81f;

// Airframes of parts made in code, each part carrying the aerodynamic data
// of one component; one polar of two rows, (0°, 0.02, 0) and (10°, 0.05, 1).
class TLPlaneAdvancedDynamicModelTest : public PlaneFixture
{
protected:
    // Writes the polar before any model exists; a model made earlier would not have read it.
    TLPlaneAdvancedDynamicModelTest()
    {
        UnitTestScene::makeMesh("adv_part.mesh");
        row("01", 0.0, 0.02, 0.0);
        row("02", 10.0, 0.05, 1.0);
    }

    void row(const std::string& name, double alpha, double cx, double cy)
    {
        setTreeNumber(planeHost.gameParams, "Polares.1." + name + ".Alpha", alpha);
        setTreeNumber(planeHost.gameParams, "Polares.1." + name + ".Cx", cx);
        setTreeNumber(planeHost.gameParams, "Polares.1." + name + ".Cy", cy);
    }
    // Made on first use, not in the constructor, so a test can still add polars of its own before
    // its first call.
    TLPlaneAdvancedDynamicModel& model()
    {
        if (!mModel)
            mModel = std::make_unique<TLPlaneAdvancedDynamicModel>();
        return *mModel;
    }
    // Angles are given in degrees here, as in the template, and come back from the model in
    // radians. The defaults describe a level panel of area 1.
    struct Panel
    {
        const char* name;
        // Zero means no profile; the model then leaves the part out of its components.
        std::int32_t profile;
        float mass;
        Ogre::Vector3 position;
        Ogre::Vector3 inertia;
        float incidence = 0.0f;
        float dihedral = 0.0f;
        float area = 1.0f;
    };
    // A mesh part under `parts` (a "Components" or "SubComponents" object).
    static ObjectAttributeRef addPanel(const ObjectAttributeRef& parts, const Panel& panel)
    {
        const ObjectAttributeRef part = getChildObject(parts, panel.name, true);
        setTreeText(part, "Type", "mesh");
        setTreeText(part, "Mesh", "adv_part.mesh");
        setTreeInteger(part, "DynamicData.ProfileID", panel.profile);
        setTreeNumber(part, "DynamicData.Mass", panel.mass);
        setTreeNumber(part, "DynamicData.Area", panel.area);
        setTreeNumber(part, "DynamicData.IncidenceAngle", panel.incidence);
        setTreeNumber(part, "DynamicData.DihedralAngle", panel.dihedral);
        setTreeVector(part, "DynamicData.ComponentCG", panel.position);
        setTreeVector(part, "DynamicData.ComponentInertia", panel.inertia);
        return part;
    }
    // Returns the template node so that a caller can hang further parts under it, which has to
    // happen before attached() builds a unit from it.
    ObjectAttributeRef airframeTemplate(const std::string& type, const std::vector<Panel>& panels)
    {
        airframe(type, 1.0);
        const ObjectAttributeRef node = planeTemplate(type, {});
        const ObjectAttributeRef parts = getChildObject(node, "Components", true);
        for (const Panel& panel : panels)
            addPanel(parts, panel);
        return node;
    }
    // The unit's name comes from the type, so each case of a test needs a type of its own.
    TLUnit& attached(const std::string& type)
    {
        TLUnit& unit = aircraft(type, type + "_1");
        EXPECT_TRUE(model().attachUnit(&unit));
        return unit;
    }
    // The two-panel airframe whose mass properties are worked out by hand below.
    TLUnit& twoPanels(const std::string& type)
    {
        airframeTemplate(type, {{"A", 1, 100.0f, Ogre::Vector3(1, 0, -2), Ogre::Vector3(1, 2, 3)},
                                {"B", 1, 300.0f, Ogre::Vector3(-1, 1, 2), Ogre::Vector3(4, 5, 6)}});
        return attached(type);
    }

    RecordingLogSink log;

private:
    std::unique_ptr<TLPlaneAdvancedDynamicModel> mModel;
};

void expectMatrixNear(const Ogre::Matrix3& expected, const Ogre::Matrix3& actual, float tolerance)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(expected[r][c], actual[r][c], tolerance) << r << "," << c;
}
}

TEST_F(TLPlaneAdvancedDynamicModelTest, registersUnderItsNameAndReadsThePolarsWhenMade)
{
    EXPECT_EQ("DMPlaneAdvanced", model().getName());
    EXPECT_NE(nullptr, model().getTables().getPolar(1));
}

// The search for parts goes on below a part without a profile: Wing hangs under Body, which has
// none, and Flap under Wing. With the optimisation switched on only the top level is read, and
// since Body does not count there, Tail alone remains.
TEST_F(TLPlaneAdvancedDynamicModelTest, attachReadsProfiledPartsAtEveryDepthUnlessSubPartsAreSwitchedOff)
{
    struct Case
    {
        const char* type;
        bool optimised;
        std::set<std::string> components;
    };
    const Case cases[] = {
        {"AdvDeep", false, {"Flap", "Tail", "Wing"}},
        {"AdvFlat", true, {"Tail"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        // Written for both cases, so neither depends on what the other left in the configuration.
        planeHost.config->getOrCreateByPath(AttributePath("TLevel.GlobalDebugOptim"), ATTR_BOOLEAN)
            ->fromString(c.optimised ? "true" : "false");
        // The body has no profile: it weighs in no aerodynamic sum.
        const ObjectAttributeRef node =
            airframeTemplate(c.type, {{"Body", 0, 900.0f, Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_SCALE},
                                      {"Tail", 2, 20.0f, Ogre::Vector3(-4, 0, 0), Ogre::Vector3::UNIT_SCALE}});
        const ObjectAttributeRef body = getChildObject(getChildObject(node, "Components", false), "Body", false);
        const ObjectAttributeRef wing =
            addPanel(getChildObject(body, "SubComponents", true),
                     {"Wing", 1, 150.0f, Ogre::Vector3(0, 0, 3), Ogre::Vector3(7, 8, 9), 2.0f, 5.0f, 6.0f});
        addPanel(getChildObject(wing, "SubComponents", true),
                 {"Flap", 1, 10.0f, Ogre::Vector3(-1, 0, 3), Ogre::Vector3::UNIT_SCALE});
        const TLPlaneUnitData& data = *attached(c.type).getPlaneData();
        std::set<std::string> names;
        for (const auto& entry : data.components)
            names.insert(entry.first);
        EXPECT_EQ(c.components, names);
        // With sub-parts switched off there is no Wing, and at() would throw.
        if (!c.optimised)
        {
            const TLPlaneUnitData::Component& read = data.components.at("Wing");
            EXPECT_FLOAT_EQ(150.0f, read.mass);
            EXPECT_FLOAT_EQ(6.0f, read.area);
            EXPECT_FLOAT_EQ(Ogre::Degree(2.0f).valueRadians(), read.incidenceAngle);
            EXPECT_FLOAT_EQ(Ogre::Degree(5.0f).valueRadians(), read.dihedralAngle);
            EXPECT_EQ(Ogre::Vector3(0, 0, 3), read.position);
            EXPECT_EQ(Ogre::Vector3(7, 8, 9), read.inertia);
            EXPECT_EQ(1, read.profileId);
        }
    }
}

TEST_F(TLPlaneAdvancedDynamicModelTest, vortexPortsTrailTheVortexNamedAfterTheirNode)
{
    // What the engine's start makes for attached particle systems.
    Ogre::ControllerManager controllers;
    Ogre::ParticleSystemManager::getSingleton()._initialise();
    Ogre::ParticleSystemManager::getSingleton().createTemplate(
        "Plane/Vortex", Ogre::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
    // Shared state outside the fixture, which is why the test resets it to null at the end.
    OgreExt::ParticleSystems::setSceneManager(world.scene);
    const ObjectAttributeRef node = airframeTemplate("AdvVortex", {});
    const ObjectAttributeRef tip = getChildObject(getChildObject(node, "Components", true), "Tip", true);
    setTreeText(tip, "Type", "Port");
    setTreeText(tip, "ConcreteType", "EPort");
    setTreeText(tip, "PortType", "Vortex");
    TLUnit& unit = attached("AdvVortex");
    const TLPlaneUnitData& data = *unit.getPlaneData();
    auto* part = dynamic_cast<TLUnitSceneComponent*>(unit.getComponent("Tip"));
    ASSERT_NE(nullptr, part);
    ASSERT_EQ(1u, data.vortexEffects.size());
    // The system's name is built from the node's name, so the trails of different ports do not
    // clash.
    const std::string expectedName = part->getSceneNode()->getName() + "_p_vortex";
    EXPECT_EQ(expectedName, data.vortexEffects.front()->getName());
    // The port carries no effect of its own besides the trail.
    EXPECT_EQ(1u, part->mEffects.size());
    EXPECT_EQ(0, log.countContaining("Can't load EPort's effect"));
    // No system may outlive the controllers of this test.
    EXPECT_TRUE(part->detachParticleSystem(data.vortexEffects.front(), std::string()));
    OgreExt::ParticleSystems::setSceneManager(nullptr);
}

// Checks the release state, level at 50 along +X, and the masses of the two panels. The centre of
// mass is the weighted mean of their positions, for instance x = (100 · 1 - 300 · 1) / 400 = -0.5.
TEST_F(TLPlaneAdvancedDynamicModelTest, prepareReleasesLevelWithThrustAndTheHandWorkedMassProperties)
{
    TLUnit& unit = twoPanels("AdvTwo");
    model().prepareUnit(&unit);
    const TLPlaneUnitData& data = *unit.getPlaneData();
    const TLPlaneUnitData::RigidBodyState& body = data.rigidBody;
    EXPECT_EQ(Ogre::Vector3(50, 0, 0), body.velocity);
    EXPECT_EQ(Ogre::Vector3(50, 0, 0), body.bodyVelocity);
    EXPECT_EQ(Ogre::Vector3::ZERO, body.angularVelocity);
    EXPECT_FLOAT_EQ(2000.0f, body.thrust);
    EXPECT_FLOAT_EQ(400.0f, body.mass);
    // Centre (-0.5, 0.75, 1); arms (1.5, -0.75, -3) and (-0.5, 0.25, 1).
    EXPECT_TRUE(data.components.at("A").relativePosition.positionEquals(Ogre::Vector3(1.5f, -0.75f, -3.0f), 1e-5f));
    EXPECT_TRUE(data.components.at("B").relativePosition.positionEquals(Ogre::Vector3(-0.5f, 0.25f, 1.0f), 1e-5f));
    // Each panel adds its own inertia and its mass times its squared distance from the axis. For
    // the first entry that is 1 + 100 · (0.5625 + 9) + 4 + 300 · (0.0625 + 1) = 1280. Off the
    // diagonal stand the negated products: -(100 · 1.5 · -0.75 + 300 · -0.5 · 0.25) = 150.
    const Ogre::Matrix3 tensor(1280, 150, 600, 150, 1507, -300, 600, -300, 384);
    expectMatrixNear(tensor, body.inertiaTensor, 1e-2f);
    const Ogre::Matrix3 inverse(0.0240016031f, -0.0116695742f, -0.0466193597f, -0.0116695742f, 0.0064595219f,
                                0.0232802112f, -0.0466193597f, 0.0232802112f, 0.0936345812f);
    // The tolerance is far tighter than for the tensor, because the entries of the inverse are
    // themselves only hundredths or less.
    expectMatrixNear(inverse, body.inverseInertia, 1e-6f);
    // A level component lifts straight up.
    EXPECT_TRUE(data.components.at("A").normal.positionEquals(Ogre::Vector3::UNIT_Y, 1e-6f));
}

// Five degrees lies halfway between the polar's two rows, so Cy is 0.5 and Cx is (0.02 + 0.05) / 2
// = 0.035.
TEST_F(TLPlaneAdvancedDynamicModelTest, onePanelLiftsAlongItsLiftDirectionAndDragsAgainstTheAir)
{
    TLUnit& unit = twoPanels("AdvLift");
    model().prepareUnit(&unit);
    const TLPlaneUnitData::Component& panel = unit.getPlaneData()->components.at("A");
    // The air meets the level panel 5° from below: Cy 0.5, Cx 0.035.
    const float speed = 40.0f;
    const Ogre::Radian five = Ogre::Degree(5.0f);
    const Ogre::Vector3 u(speed * Ogre::Math::Cos(five), -speed * Ogre::Math::Sin(five), 0.0f);
    const Ogre::Vector3 f = model().componentForce(panel, u, Ogre::Vector3::ZERO);
    // The air streams against the panel's own motion, so drag is positive along this vector.
    const Ogre::Vector3 air = -u.normalisedCopy();
    // The double cross product keeps the part of the normal that stands at right angles to the
    // air, which is the direction of lift.
    const Ogre::Vector3 liftDirection = air.crossProduct(panel.normal).crossProduct(air).normalisedCopy();
    // Half the air density of 1.3 times speed squared times area: 0.5 · 1.3 · 1600 · 1 = 1040,
    // which makes the lift 520.
    const float pressure = 0.5f * 1.3f * speed * speed * panel.area;
    EXPECT_NEAR(pressure * 0.5f, f.dotProduct(liftDirection), 1e-2f);
    // Drag has a second term that grows with lift, 0.05 · Cy². The sum is 1040 · (0.0125 + 0.035)
    // = 49.4.
    EXPECT_NEAR(pressure * (0.05f * 0.25f + 0.035f), f.dotProduct(air), 1e-2f);
    EXPECT_NEAR(0.0f, f.z, 1e-4f);
}

TEST_F(TLPlaneAdvancedDynamicModelTest, airAlongThePanelsNormalDragsByTheTablesRightAngleAndLiftsNowhere)
{
    // A polar of 80° to 100°: Cx 0.6 at 90°, no lift.
    for (const auto& [name, alpha, cx] : {std::make_tuple("01", 80.0, 0.5), std::make_tuple("02", 100.0, 0.7)})
    {
        // Has to be written before the first model() call further down, because the model reads
        // its polars when it is made.
        setTreeNumber(planeHost.gameParams, std::string("Polares.3.") + name + ".Alpha", alpha);
        setTreeNumber(planeHost.gameParams, std::string("Polares.3.") + name + ".Cx", cx);
        setTreeNumber(planeHost.gameParams, std::string("Polares.3.") + name + ".Cy", 0.0);
    }
    // Filled in by hand and never attached: the force depends here on the profile, the area and
    // the normal.
    TLPlaneUnitData::Component panel;
    panel.profileId = 3;
    panel.area = 2.0f;
    // Air straight onto panels of many attitudes: the product of the two unit
    // vectors lands on 1 or, rounded, just beyond it.
    for (int degrees = 1; degrees < 60; ++degrees)
    {
        SCOPED_TRACE(degrees);
        const float i = Ogre::Degree(static_cast<float>(degrees)).valueRadians();
        const float d = Ogre::Degree(static_cast<float>(degrees) * 0.7f).valueRadians();
        // Unit length by construction, then normalised again to remove what rounding has added.
        panel.normal =
            Ogre::Vector3(-std::sin(i), std::cos(d) * std::cos(i), std::sin(d) * std::cos(i)).normalisedCopy();
        // Moving against its normal, the panel meets the air along it. An arc cosine or arc sine
        // of a product just above 1 would be NaN, and the cross product that gives the lift its
        // direction vanishes.
        const Ogre::Vector3 u = -panel.normal * 30.0f;
        const Ogre::Vector3 f = model().componentForce(panel, u, Ogre::Vector3::ZERO);
        // Pure drag along the normal: 0.6 · 0.5 · 1.3 · 900 · 2 = 702. A NaN in the force would
        // fail the comparison.
        const Ogre::Vector3 expected = panel.normal * (0.6f * 0.5f * 1.3f * 900.0f * 2.0f);
        EXPECT_TRUE(f.positionEquals(expected, 0.5f)) << f << " / " << expected;
    }
}

// Runs the same airframe at 0.9 and at 30. Below 1 the result has to match thrust and gravity
// alone and leave the aircraft without any turning; above it the air must change both.
TEST_F(TLPlaneAdvancedDynamicModelTest, belowOneMetrePerSecondOnlyThrustAndGravityAct)
{
    constexpr float H = TLPlaneAdvancedDynamicModel::STEP;
    struct Case
    {
        const char* type;
        float bodySpeed;
        bool airActs;
    };
    const Case cases[] = {{"AdvSlow", 0.9f, false}, {"AdvFast", 30.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        TLUnit& unit = twoPanels(c.type);
        model().prepareUnit(&unit);
        TLPlaneUnitData::RigidBodyState& body = unit.getPlaneData()->rigidBody;
        // Climbing 5° to the panels' normal, so that the air would lift.
        body.velocity = body.bodyVelocity = Ogre::Vector3(c.bodySpeed, -c.bodySpeed * 0.0875f, 0.0f);
        const Ogre::Vector3 before = body.velocity;
        // The 0.03 passed here plays no part in the expected result, which uses the model's own
        // step.
        model().updateUnit(&unit, 0.03f);
        // Acceleration: a thrust of 2000 on a mass of 400 gives 5 forwards, with gravity
        // downwards.
        const Ogre::Vector3 pull(2000.0f / 400.0f, -GRAVITY, 0.0f);
        // The first update after the release adds only half a step's worth. With a step of 0.02
        // the forward speed rises by 0.05, from 0.9 to 0.95.
        const Ogre::Vector3 expected = before + pull * 0.5f * H;
        EXPECT_EQ(c.airActs, !body.velocity.positionEquals(expected, 1e-5f)) << body.velocity;
        EXPECT_EQ(c.airActs, body.angularVelocity != Ogre::Vector3::ZERO) << body.angularVelocity;
    }
}

// The interval given to updateUnit() does not set the step: at 0.5 the aircraft would go 25, yet
// it covers 1, or 0.01 in slow motion. The key has no effect unless debug controls are on.
TEST_F(TLPlaneAdvancedDynamicModelTest, theStepIsFixedAndOnlyTheDebugSlowMotionShortensIt)
{
    struct Case
    {
        const char* type;
        bool debugControls;
        bool enterHeld;
        float step;
    };
    const Case cases[] = {
        {"AdvPlain", false, false, 0.02f},
        {"AdvKeyOnly", false, true, 0.02f},
        {"AdvSlowMotion", true, true, 0.0002f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        planeHost.debugControls = c.debugControls;
        // The host is shared by the cases, so a key held in one would still be down in the next.
        planeHost.keysDown.clear();
        if (c.enterHeld)
            planeHost.keysDown.push_back(156);
        // No components: the aircraft only coasts, so the way it goes shows the step.
        airframeTemplate(c.type, {});
        TLUnit& unit = attached(c.type);
        model().prepareUnit(&unit);
        // Made equal to the current velocity, so a step that draws on both still covers exactly 50
        // times its length.
        unit.getPlaneData()->rigidBody.previousVelocity = Ogre::Vector3(50, 0, 0);
        const Ogre::Vector3 start = unit.getSceneNode()->getPosition();
        model().updateUnit(&unit, 0.5f);
        EXPECT_TRUE(unit.getSceneNode()->getPosition().positionEquals(start + Ogre::Vector3(50 * c.step, 0, 0), 1e-5f));
    }
}

// Without B only A counts, so the mass is 100 and the centre moves onto A itself, which makes its
// arm zero.
TEST_F(TLPlaneAdvancedDynamicModelTest, aDestroyedPanelNoLongerWeighsOrLifts)
{
    TLUnit& unit = twoPanels("AdvBroken");
    model().prepareUnit(&unit);
    unit.getComponent("B")->setHealth(0.0);
    // Called again by hand, since the figures from prepareUnit() still include the panel that has
    // just lost its health.
    model().computeMassProperties(unit);
    const TLPlaneUnitData& data = *unit.getPlaneData();
    EXPECT_FALSE(data.components.at("B").loaded);
    EXPECT_TRUE(data.components.at("A").loaded);
    EXPECT_FLOAT_EQ(100.0f, data.rigidBody.mass);
    EXPECT_EQ(Ogre::Vector3::ZERO, data.components.at("A").relativePosition);
}

// With a mass of zero, thrust divided by mass has no finite value. The aircraft therefore keeps
// its 50 and its heading, and not even gravity changes the velocity.
TEST_F(TLPlaneAdvancedDynamicModelTest, anAirframeThatWeighsNothingKeepsItsVelocity)
{
    airframeTemplate("AdvEmpty", {});
    TLUnit& unit = attached("AdvEmpty");
    model().prepareUnit(&unit);
    const TLPlaneUnitData::RigidBodyState& body = unit.getPlaneData()->rigidBody;
    // Confirms the premise, as with any mass the steps below would change the velocity.
    ASSERT_EQ(0.0f, body.mass);
    for (int step = 0; step < 10; ++step)
        model().updateUnit(&unit, 0.03f);
    EXPECT_EQ(Ogre::Vector3(50, 0, 0), body.velocity);
    EXPECT_EQ(Ogre::Vector3::ZERO, body.angularVelocity);
    EXPECT_TRUE(unit.getSceneNode()->getOrientation().equals(Ogre::Quaternion::IDENTITY, Ogre::Radian(1e-6f)));
    EXPECT_TRUE(std::isfinite(unit.getSceneNode()->getPosition().x));
}

// Starts with a strong spin about all three axes and a slanting speed, then checks the limit after
// every step and not just at the end, where a passing excess would go unseen.
TEST_F(TLPlaneAdvancedDynamicModelTest, aTumblingAirframeSpinsNoFasterThanTheLimitAndKeepsAnOrientation)
{
    TLUnit& unit = twoPanels("AdvTumble");
    model().prepareUnit(&unit);
    TLPlaneUnitData::RigidBodyState& body = unit.getPlaneData()->rigidBody;
    body.velocity = body.bodyVelocity = Ogre::Vector3(120, -40, 60);
    body.angularVelocity = Ogre::Vector3(25, -8, 14);
    for (int step = 0; step < 500; ++step)
    {
        model().updateUnit(&unit, 0.03f);
        // The factor leaves room for float rounding when the spin sits right at the limit. The
        // assertion stops at the first step that breaks it and prints its number.
        ASSERT_LE(body.angularVelocity.length(), TLPlaneAdvancedDynamicModel::MAX_TURN_RATE * 1.0001f) << step;
    }
    const Ogre::Quaternion& q = unit.getSceneNode()->getOrientation();
    EXPECT_TRUE(std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z));
    // Orientation is updated hundreds of times, and small errors in its length would add up if it
    // were not kept at 1.
    EXPECT_NEAR(1.0f, q.Norm(), 1e-4f);
    EXPECT_TRUE(std::isfinite(unit.getSceneNode()->getPosition().y));
}

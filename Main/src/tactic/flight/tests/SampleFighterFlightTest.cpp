/*
 * Flies a fighter on the arcade flight model and checks its data, its single steps and whether
 * long flights repeat exactly. The fixture builds each fighter as the AI would and gives it a
 * controller, after which a test sets the control surfaces or queues an order and steps the unit.
 * Some tests run the whole unit update, others just the part they are about, so that random draws
 * or a second run of the queue stay out. The repeat tests fly the same thing twice under different
 * names and compare the poses without tolerance.
 */
#include "AICFlyPitchTo.h"
#include "AICSpeedChange.h"
#include "AIFlightGeometry.h"
#include "AIOExecuteCommands.h"
#include "AIOrdersQueue.h"
#include "OgreExt/Math.h"
#include "OgreResourceProvider.h"
#include "PlaneTestSupport.h"
#include "QMCC.h"
#include "TLDynamicModelManager.h"
#include "TLNullUnitController.h"
#include "TLPlaneArcadeDynamicModel.h"
#include "TLUnitMovableComponentManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// The shipped sample fighter with its generated meshes, built as the AI
// builds it and flown by "Null" on the arcade model its template names.
class SampleFighterFlightTest : public PlaneFixture
{
protected:
    // The game parameters and side modifications are in place before a fighter is made, as
    // building one reads the shipped prototype. The arcade model is registered here because the
    // template asks for it by name.
    SampleFighterFlightTest()
    {
        setResourceProvider(&archives);
        OgreExt::addCommonArchiveEx(QM_DATA_DIR "/arch0000/units", "FileSystem");
        OgreExt::addCommonArchiveEx(QM_UNIT_SAMPLES, "FileSystem");
        planeHost.gameParams =
            ObjectAttributeRef(QMCC::restoreObject(QM_DATA_DIR "/arch0000/params/GameParams.xml"));
        shipped = ObjectAttributeRef(QMCC::restoreObject(QM_DATA_DIR "/arch0000/units/OEModifications.xml"));
        TLAISupervisor::setSideModifications(0, shipped);
        models.registerModel(SharedRef<TLDynamicModel>(new TLPlaneArcadeDynamicModel()));
    }
    // The provider is a member of this class, so the global pointer to it is cleared before it
    // goes.
    ~SampleFighterFlightTest() override { setResourceProvider(nullptr); }

    // Builds a fighter at the given place and returns a reference that stays valid because the
    // fixture's list holds the unit. Names must be unique within a test, as earlier fighters live
    // on.
    TLUnit& fighter(const std::string& name, const Ogre::Vector3& position)
    {
        const TLUnitRef unit = manager->instantiate(unitRoot, "SampleFighter", name, true);
        EXPECT_TRUE(unit);
        unit->Flags |= TLUnit::UF_IS_PLANE;
        unit->PlayerID = 0;
        unit->setMaxHealth(100.0f);
        unit->setPosition(position);
        kept.push_back(unit);
        AINode* node = appendNewAINode(roots)->addChild(unit.get());
        TLAISupervisor::buildUnit(shipped, "Airplanes.SampleFighter.Prototype", node, true, std::string());
        // One controller object serves all fighters of a test. It is set after the build step, so
        // it is the one in charge when the test begins.
        unit->setController(&null);
        return *unit;
    }

    OgreResourceProvider archives;
    ObjectAttributeRef shipped;
    TLDynamicModelManager models;
    TLNullUnitController null;
};

struct Pose
{
    Ogre::Vector3 position;
    Ogre::Quaternion orientation;
    // Exact on purpose: the poses decide whether two runs are the same, and a tolerance would hide
    // a slow drift.
    bool operator==(const Pose& other) const
    {
        return position == other.position && orientation == other.orientation;
    }
};
}

TEST_F(SampleFighterFlightTest, templateGivesTheArcadeModelAndTheShippedFlightData)
{
    TLUnit& unit = fighter("Zero", Ogre::Vector3(0, 1000, 0));
    ASSERT_EQ(models.getModel("DMPlaneArcade").get(), unit.getDynamicModel());
    ASSERT_NE(nullptr, unit.getPlaneData());
    const TLPlaneUnitData::__static_values& v = unit.getPlaneData()->staticValues;
    // The factor 0.2777778 is 1/3.6, so the template's 530 becomes about 147.2 and 140 about 38.9.
    // The cruising speed has a further factor: 430 gives 119.4 and then about 81.25.
    EXPECT_FLOAT_EQ(530 * 0.2777778f, v.maxSpeed);
    EXPECT_FLOAT_EQ(140 * 0.2777778f, v.minSpeed);
    EXPECT_FLOAT_EQ(430 * 0.2777778f * 0.6802721f, v.speed);
    EXPECT_EQ(1, v.engineCount);
    EXPECT_FLOAT_EQ(1000.0f, v.enginePower);
    EXPECT_FLOAT_EQ(2500.0f, v.maxRpm);
    EXPECT_FLOAT_EQ(2900.0f, v.weight);
    EXPECT_FLOAT_EQ(0.02f, v.cx);
    EXPECT_FLOAT_EQ(16.0f, v.skr);
    EXPECT_EQ(Ogre::Vector3(2, 4, 3), v.inertiaMoments);
    for (const char* set : {"ailerons", "elevators", "rudders", "flaps", "wheels"})
        EXPECT_TRUE(unit.MovableComponents->hasComponentSet(set)) << set;
}

TEST_F(SampleFighterFlightTest, eachStepMovesAlongTheNoseAfterThatStepsTurns)
{
    TLUnit& unit = fighter("Zero", Ogre::Vector3(0, 1500, 0));
    TLPlaneUnitData& data = *unit.getPlaneData();
    // All three surfaces are deflected so that the nose turns at every step. In straight flight,
    // moving before or after the turn would give the same place.
    data.ailerons = 0.3f;
    data.elevators = -0.1f;
    data.rudders = 0.2f;
    Ogre::SceneNode& node = *unit.getSceneNode();
    for (int step = 0; step < 40; ++step)
    {
        SCOPED_TRACE(step);
        const Ogre::Vector3 before = node.getPosition();
        // Speed is read before the update and orientation after it. The step moves with the speed
        // it started with, but along the nose as already turned.
        const float s = data.getScaledLinSpeed();
        ASSERT_TRUE(unit.update());
        const Ogre::Vector3 flown = node.getOrientation() * Ogre::Vector3::UNIT_X * (s * unit.UpdateInterval);
        EXPECT_TRUE(node.getPosition().positionEquals(before + flown, 1e-3f)) << node.getPosition();
    }
    // Makes sure the fighter did roll, or the loop would have proved nothing about the order of
    // turn and move.
    EXPECT_GT(std::fabs(data.rigidBody.angularVelocity.x), 0.0f);
}

TEST_F(SampleFighterFlightTest, withoutAerodynamicPartsTheMassUpdateKeepsTurnRatesFinite)
{
    TLUnit& unit = fighter("Zero", Ogre::Vector3(0, 1500, 0));
    TLPlaneUnitData& data = *unit.getPlaneData();
    // With no aerodynamic part to sum over, the template's moments must stand. Zeros here would
    // end up as divisors in the turn rates.
    data.updateMassProperties(true);
    EXPECT_EQ(Ogre::Vector3::ZERO, data.centreOfGravity);
    EXPECT_EQ(Ogre::Vector3(2, 4, 3), data.staticValues.inertiaMoments);
    data.ailerons = 0.3f;
    data.elevators = 0.1f;
    data.rudders = 0.2f;
    for (int step = 0; step < 20; ++step)
        unit.update();
    const Ogre::Vector3& omega = data.rigidBody.angularVelocity;
    for (int axis = 0; axis < 3; ++axis)
    {
        // Needed beside the next check, because a NaN also differs from zero.
        EXPECT_TRUE(std::isfinite(omega[axis])) << axis;
        EXPECT_NE(0.0f, omega[axis]) << axis;
    }
}

TEST_F(SampleFighterFlightTest, fiftyFightersFlyTheSameTwiceWithoutTouchingTheSynchronisedTable)
{
    constexpr int FIGHTERS = 50;
    constexpr int STEPS = 3000;
    // The table is built once and not reset between the runs. The second flight is therefore built
    // from a later table position, and equal poses show that the draws made while building do not
    // reach the flight.
    OgreExt::Math::buildRandTable(11);
    const auto fly = [this](const std::string& run) {
        std::vector<TLUnit*> flight;
        for (int i = 0; i < FIGHTERS; ++i)
        {
            const float f = static_cast<float>(i);
            // The run's prefix keeps the names apart, since the first fifty are still alive during
            // the second run. Start places are spread by index and are equal in both runs.
            TLUnit& unit = fighter(run + std::to_string(i), Ogre::Vector3(f * 50.0f, 2000.0f + f * 10.0f, -f * 30.0f));
            TLPlaneUnitData& data = *unit.getPlaneData();
            // A slow roll lingers on its side and drops the nose; these
            // roll briskly either way, or not at all.
            data.ailerons = i % 7 == 0 ? 0.0f : (i % 2 == 0 ? 1.0f : -1.0f) * (0.15f + 0.15f * std::fabs(std::sin(f)));
            // No lift holds the nose up: a held elevator would dive the
            // fighter past its limits, so it only trims.
            data.elevators = i % 5 == 0 ? 0.002f * std::cos(f) : 0.0f;
            data.rudders = 0.01f * std::sin(f * 0.3f);
            // Flaps go out on every third fighter, so the run covers the model with and without
            // them.
            data.flaps = i % 3 == 0 ? 0.5f : 0.0f;
            flight.push_back(&unit);
        }
        // Building units draws; flying them must not.  The moving parts and
        // the controller alone: the aircraft's own step around them draws
        // for its bays and wheels.
        const auto tablePosition = OgreExt::Math::GetRandomPos();
        for (int step = 0; step < STEPS; ++step)
            for (TLUnit* unit : flight)
            {
                // The moving parts are updated before the controller in each step, the same way
                // for both runs.
                unit->MovableComponents->update();
                unit->getController()->update(unit, unit->UpdateInterval);
            }
        EXPECT_EQ(tablePosition, OgreExt::Math::GetRandomPos());
        std::vector<Pose> poses;
        for (const TLUnit* unit : flight)
        {
            // A dead fighter might stop moving, and two wrecks in equal poses would say little
            // about flight.
            EXPECT_FALSE(unit->isDead()) << unit->getNameRef();
            poses.push_back({unit->getSceneNode()->getPosition(), unit->getSceneNode()->getOrientation()});
        }
        return poses;
    };
    const std::vector<Pose> first = fly("A");
    const std::vector<Pose> second = fly("B");
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_TRUE(first[i] == second[i]) << i << ": " << first[i].position << " / " << second[i].position;
    // The flight went somewhere: not every fighter holds its first heading.
    EXPECT_NE(first[1].orientation, first[2].orientation);
}

TEST_F(SampleFighterFlightTest, anOrderOfFixedCommandsPitchesAndSlowsTheFighterTheSameTwice)
{
    constexpr float STEP = 0.02f;
    float cruise = 0.0f;
    // Returns the fighter after a fixed number of queue steps. The cruising speed is noted before
    // the order starts, because the tolerance below depends on how much speed had to be shed.
    const auto fly = [this, &cruise](const std::string& name) {
        TLUnit& unit = fighter(name, Ogre::Vector3(0, 1500, 0));
        cruise = unit.getPlaneData()->getLinSpeed();
        const float minSpeed = unit.getPlaneData()->staticValues.minSpeed;
        auto* order = new AIOExecuteCommands();
        order->addCommand(new AICFlyPitchTo(20.0f, AICPitchTo::ABSOLUTE));
        // The change is spread over 10 seconds, which is 500 steps of 0.02. The loop's 1000 steps
        // leave ample time for it after the pitch command.
        order->addCommand(new AICSpeedChange(minSpeed, 10.0f, 0.0f, AICSpeedChange::WITHIN_SECONDS));
        unit.getOrdersQueue()->addOrder(order, false);
        // The aircraft's own step would run the queue; here the test does.
        for (int step = 0; step < 1000; ++step)
            unit.getOrdersQueue()->update();
        return &unit;
    };
    TLUnit& first = *fly("A");
    TLUnit& second = *fly("B");
    const TLPlaneUnitData& data = *first.getPlaneData();
    const float pitchRate = data.staticValues.handling.z;
    // The pitch tolerance is built from this rate; at zero it would shrink to nothing and the
    // check would lose its meaning.
    ASSERT_GT(pitchRate, 0.0f);
    EXPECT_NEAR(Ogre::Degree(20.0f).valueRadians(), AIFlightGeometry::pitchAngle(first.getSceneNode()->getOrientation()),
                2.0f * STEP * pitchRate);
    // The speed lost in one step: shedding 40 over 10 seconds gives 0.08 per step of 0.02. The
    // final speed may be off by that much, with a thousandth more for rounding.
    const float oneStep = std::fabs(data.staticValues.minSpeed - cruise) / 10.0f * STEP;
    EXPECT_LE(std::fabs(data.getLinSpeed() - data.staticValues.minSpeed), oneStep * 1.001f);
    // An empty queue shows that the order finished and was removed, not merely that the fighter
    // happened to pass the right values.
    EXPECT_EQ(0u, first.getOrdersQueue()->getSize());
    EXPECT_TRUE(first.getSceneNode()->getPosition() == second.getSceneNode()->getPosition());
    EXPECT_TRUE(first.getSceneNode()->getOrientation() == second.getSceneNode()->getOrientation());
}

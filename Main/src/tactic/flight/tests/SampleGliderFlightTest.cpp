/*
 * Flies a sample glider, built from game data, on the advanced plane model and checks its flight
 * data, one hand-worked step and the repeatability of a long flight. The fixture loads the
 * parameters and modifications and registers the model before a test asks glider() for an
 * aircraft. glider() instantiates the unit, lets the AI supervisor build it, sets the null
 * controller and has the model prepare it, in that order. The tests then call update() and read
 * the rigid body and scene node. The last test needs no aircraft and parses the plane effects in a
 * headless engine.
 */
#include "OgreExt/Math.h"
#include "OgreResourceProvider.h"
#include "PlaneTestSupport.h"
#include "QMCC.h"
#include "TLDynamicModelManager.h"
#include "TLNullUnitController.h"
#include "TLPlaneAdvancedDynamicModel.h"

#include <OgreParticleSystemManager.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

namespace
{
// The shipped test glider on the shipped polars, built as the AI builds it
// and flown by "Null" on the advanced model its template names.
class SampleGliderFlightTest : public PlaneFixture
{
protected:
    SampleGliderFlightTest()
    {
        setResourceProvider(&archives);
        OgreExt::addCommonArchiveEx(QM_DATA_DIR "/arch0000/units", "FileSystem");
        OgreExt::addCommonArchiveEx(QM_UNIT_SAMPLES, "FileSystem");
        planeHost.gameParams =
            ObjectAttributeRef(QMCC::restoreObject(QM_DATA_DIR "/arch0000/params/GameParams.xml"));
        shipped = ObjectAttributeRef(QMCC::restoreObject(QM_DATA_DIR "/arch0000/units/OEModifications.xml"));
        TLAISupervisor::setSideModifications(0, shipped);
        // The shared reference handed to the manager owns the model; the bare pointer stays behind
        // for the tests to call and compare.
        advanced = new TLPlaneAdvancedDynamicModel();
        models.registerModel(SharedRef<TLDynamicModel>(advanced));
    }
    // A destructor's body runs before the members are destroyed, so the global provider pointer is
    // cleared while the archives it points to still exist.
    ~SampleGliderFlightTest() override { setResourceProvider(nullptr); }

    // Released level at 50 m/s.
    TLUnit& glider(const std::string& name, const Ogre::Vector3& position)
    {
        const TLUnitRef unit = manager->instantiate(unitRoot, "SampleGlider", name, true);
        EXPECT_TRUE(unit);
        unit->Flags |= TLUnit::UF_IS_PLANE;
        unit->PlayerID = 0;
        unit->setMaxHealth(100.0f);
        unit->setPosition(position);
        // The fixture keeps a reference, so the unit returned below outlives the local one.
        kept.push_back(unit);
        // Each call appends a new node under the roots and hangs the unit beneath it; the
        // supervisor then builds on the node that comes back.
        AINode* node = appendNewAINode(roots)->addChild(unit.get());
        TLAISupervisor::buildUnit(shipped, "Airplanes.SampleGlider.Prototype", node, true, std::string());
        unit->setController(&null);
        // Comes after the build, and a test that wants another start overwrites velocity and
        // thrust only once this has run.
        advanced->prepareUnit(unit.get());
        return *unit;
    }

    OgreResourceProvider archives;
    ObjectAttributeRef shipped;
    TLDynamicModelManager models;
    TLPlaneAdvancedDynamicModel* advanced = nullptr;
    TLNullUnitController null;
};

// Holds copies, so the first run's end can still be compared after the second run has flown.
struct GliderPose
{
    Ogre::Vector3 position;
    Ogre::Quaternion orientation;
};
}

TEST_F(SampleGliderFlightTest, templateGivesTheAdvancedModelTwoPanelsAndATail)
{
    TLUnit& unit = glider("Kite", Ogre::Vector3(0, 1000, 0));
    // Comparing pointers shows that the template's model name led to the very instance the fixture
    // registered. It has to hold before the flight data is dereferenced.
    ASSERT_EQ(advanced, unit.getDynamicModel());
    const TLPlaneUnitData& data = *unit.getPlaneData();
    // Three entries in all, together with the three names below, leave no room for a further part.
    ASSERT_EQ(3u, data.components.size());
    for (const char* name : {"LeftPanel", "RightPanel", "Tail"})
        EXPECT_TRUE(data.components.at(name).loaded) << name;
    EXPECT_FLOAT_EQ(620.0f, data.rigidBody.mass);
    // The polar table logs this text when asked for an id it lacks, so a count of zero means no
    // lookup has missed its polar.
    EXPECT_EQ(0, world.log.countContaining("Polare ID"));
}

TEST_F(SampleGliderFlightTest, oneStepMatchesTheTrapezoidStepWorkedByHand)
{
    TLUnit& unit = glider("Kite", Ogre::Vector3(0, 1000, 0));
    unit.update();
    const TLPlaneUnitData::RigidBodyState& body = unit.getPlaneData()->rigidBody;
    // Worked out in double precision from the template and the polars:
    // panels at 0° (Cy 0.2, Cx 0.02), the tail at -0.5° (Cy -0.03, Cx 0.0154),
    // 1625 Pa of dynamic pressure, centre of gravity at x -0.4355; the first
    // step adds half of the acceleration and half of the orientation
    // derivative besides the initial (1, 0, 0, 0).
    EXPECT_NEAR(50.022020237f, body.velocity.x, 1e-4f);
    EXPECT_NEAR(-0.016513912f, body.velocity.y, 1e-4f);
    EXPECT_NEAR(0.0f, body.velocity.z, 1e-4f);
    EXPECT_NEAR(0.0f, body.angularVelocity.x, 1e-4f);
    EXPECT_NEAR(0.0f, body.angularVelocity.y, 1e-4f);
    EXPECT_NEAR(0.0219098779f, body.angularVelocity.z, 1e-4f);
    const Ogre::Quaternion& q = unit.getSceneNode()->getOrientation();
    EXPECT_NEAR(0.999999994f, q.w, 1e-4f);
    EXPECT_NEAR(0.0f, q.x, 1e-4f);
    EXPECT_NEAR(0.0f, q.y, 1e-4f);
    EXPECT_NEAR(0.000108465f, q.z, 1e-4f);
    // The speed is stored beside the velocity and has to follow it after a step.
    EXPECT_NEAR(body.velocity.length(), body.speed, 1e-4f);
}

TEST_F(SampleGliderFlightTest, twentyGlidersFlyTheSameTwiceWithoutTouchingTheSynchronisedTable)
{
    constexpr int GLIDERS = 20;
    constexpr int STEPS = 2000;
    // The table is built once for both runs, so the second run does not start from the same table
    // position as the first.
    OgreExt::Math::buildRandTable(7);
    const auto fly = [this](const std::string& run) {
        std::vector<TLUnit*> flight;
        for (int i = 0; i < GLIDERS; ++i)
        {
            const float f = static_cast<float>(i);
            // The run's letter keeps the names apart, since the gliders of run A are still kept
            // when run B is built. The positions depend on the index alone and so are the same in
            // both runs.
            TLUnit& unit = glider(run + std::to_string(i), Ogre::Vector3(f * 40.0f, 1500.0f + f * 5.0f, -f * 20.0f));
            // Each starts on another heading and thrust, some rolling.
            unit.getSceneNode()->yaw(Ogre::Degree(f * 17.0f));
            TLPlaneUnitData::RigidBodyState& body = unit.getPlaneData()->rigidBody;
            // The yaw turned only the node. Without this the glider would keep its old world
            // velocity and start in a sideslip, 17 degrees for the second one.
            body.velocity = unit.getSceneNode()->getOrientation() * body.bodyVelocity;
            body.thrust = 1500.0f + 100.0f * f;
            body.angularVelocity = Ogre::Vector3(0.01f * std::sin(f), 0.0f, 0.0f);
            flight.push_back(&unit);
        }
        // Read after the gliders are built, so that only draws made while stepping can move it.
        const auto tablePosition = OgreExt::Math::GetRandomPos();
        for (int step = 0; step < STEPS; ++step)
            for (TLUnit* unit : flight)
                unit->update();
        EXPECT_EQ(tablePosition, OgreExt::Math::GetRandomPos());
        std::vector<GliderPose> poses;
        for (const TLUnit* unit : flight)
            poses.push_back({unit->getSceneNode()->getPosition(), unit->getSceneNode()->getOrientation()});
        return poses;
    };
    const std::vector<GliderPose> first = fly("A");
    const std::vector<GliderPose> second = fly("B");
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i)
    {
        SCOPED_TRACE(i);
        // An infinity compares equal to itself and would pass the exact comparisons below, so it
        // is ruled out first. Those comparisons allow no tolerance, because the runs must agree to
        // the last bit.
        EXPECT_TRUE(std::isfinite(first[i].position.x) && std::isfinite(first[i].position.y)) << first[i].position;
        EXPECT_TRUE(first[i].position == second[i].position) << first[i].position << " / " << second[i].position;
        EXPECT_TRUE(first[i].orientation == second[i].orientation);
    }
    // They flew: 40 s at 50 m/s and more.
    EXPECT_GT(first[0].position.distance(Ogre::Vector3(0, 1500, 0)), 1000.0f);
    // These two started 17 degrees apart; equal orientations would mean that the starting heading
    // was lost.
    EXPECT_NE(first[1].orientation, first[2].orientation);
}

TEST(PlaneEffectsScript, definesTheWingTipVortex)
{
    // The engine comes first, because the particle system manager must exist before a script can
    // be parsed into it.
    HeadlessEngine engine(HeadlessEngine::withParticles());
    std::ifstream file(QM_DATA_DIR "/arch0000/tactic/plane_effects.particle");
    // Stops here if the file is missing, rather than reporting a missing template further down.
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    HeadlessEngine::parseScript(text.str());
    Ogre::ParticleSystem* vortex = Ogre::ParticleSystemManager::getSingleton().getTemplate("Plane/Vortex");
    ASSERT_NE(nullptr, vortex);
    EXPECT_GT(vortex->getNumEmitters(), 0u);
    EXPECT_LE(vortex->getParticleQuota(), 24u);
}

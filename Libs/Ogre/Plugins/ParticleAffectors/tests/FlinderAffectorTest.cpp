/*
 * Runs the Flinder affector inside live particle systems and checks how it turns each particle's
 * pair of orientation vectors. A test builds a script with flinderScript, parses and places it
 * through its own LatchfxEngine, steps it with run or _update, and compares a snapshot from
 * orientationsOf with the live values. The system pointers are good only while that engine lives.
 * No test runs for longer than the 2 second particle life, so the particle pointers used as map
 * keys still name the same particles later on.
 */
#include "FlinderAffector.h"
#include "LatchfxEngine.h"

#include <OgreExt/Math.h>
#include <OgreExt/OrientedBillboardRenderer.h>
#include <OgreExt/ParticleOrientation.h>

#include <gtest/gtest.h>

#include <map>

namespace
{
using Latchfx::FlinderAffector;
using OgreExt::ParticleOrientation;

std::string flinderScript(const std::string& name, float min, float max)
{
    // std::to_string writes six decimals, so 0.05 becomes "0.050000" in the script. The longest
    // run lasts 1.1 seconds, which at 10 particles a second stays far below the quota of 40, so
    // the quota never holds back a birth.
    return "particle_system " + name
        + "\n{\n    quota 40\n    renderer oriented_billboard\n"
          "    emitter Point\n    {\n        emission_rate 10\n        time_to_live 2\n    }\n"
          "    affector Flinder\n    {\n        min "
        + std::to_string(min) + "\n        max " + std::to_string(max) + "\n    }\n}\n";
}

FlinderAffector* flinderOf(Ogre::ParticleSystem* system)
{
    // Index 0 fits because the scripts here declare Flinder as their sole affector. An affector of
    // another class would give null.
    return dynamic_cast<FlinderAffector*>(system->getAffector(0));
}

std::map<const Ogre::Particle*, ParticleOrientation> orientationsOf(Ogre::ParticleSystem* system)
{
    std::map<const Ogre::Particle*, ParticleOrientation> result;
    // The orientations are copied into the map, so the snapshot keeps the old vectors while later
    // frames change the live ones.
    for (const Ogre::Particle* particle : system->_getActiveParticles())
        result[particle] = ParticleOrientation::of(system, particle);
    return result;
}

// The angle of a rotation matrix.
float angleOf(const Ogre::Matrix3& rotation)
{
    Ogre::Vector3 axis;
    Ogre::Radian angle;
    // The angle comes back between 0 and pi, with the direction of the turn left to the axis. The
    // input must be a true rotation, which the zero matrix held before the first frame is not.
    rotation.ToAngleAxis(axis, angle);
    return angle.valueRadians();
}

// At 10 particles a second, a frame of 0.1 seconds gives birth to one particle, so the number of
// frames run is also the number of particles expected.
constexpr float FRAME = 0.1f;
}

TEST(FlinderAffector, zeroAnglesLeaveTheOrientationsAsBorn)
{
    LatchfxEngine engine;
    engine.parseScript(flinderScript("Fx/Still", 0.0f, 0.0f));
    Ogre::ParticleSystem* system = engine.place("still", "Fx/Still");
    ASSERT_NE(nullptr, system);
    ASSERT_EQ(OgreExt::OrientedBillboardRenderer::TYPE_NAME, system->getRenderer()->getType());
    LatchfxEngine::run(system, 3, FRAME);
    const auto born = orientationsOf(system);
    ASSERT_EQ(3u, born.size());

    // These five frames add particles of their own, but the loop below visits just the three in
    // the snapshot.
    LatchfxEngine::run(system, 5, FRAME);
    for (const auto& [particle, orientation] : born)
    {
        const ParticleOrientation& now = ParticleOrientation::of(system, particle);
        EXPECT_TRUE(orientation.first.positionEquals(now.first, 1e-6f));
        EXPECT_TRUE(orientation.second.positionEquals(now.second, 1e-6f));
    }
}

TEST(FlinderAffector, newParticlesGetRandomPerpendicularUnitVectors)
{
    LatchfxEngine engine;
    engine.parseScript(flinderScript("Fx/Tumble", 0.0f, 0.1f));
    Ogre::ParticleSystem* system = engine.place("tumble", "Fx/Tumble");
    ASSERT_NE(nullptr, system);
    LatchfxEngine::run(system, 4, FRAME);
    const auto born = orientationsOf(system);
    ASSERT_EQ(4u, born.size());
    std::vector<Ogre::Vector3> firsts;
    // Turning both vectors by one rotation keeps their lengths and the angle between them, so the
    // checks hold although some particles have already been turned for several frames.
    for (const auto& [particle, orientation] : born)
    {
        EXPECT_NEAR(1.0f, orientation.first.length(), 1e-4f);
        EXPECT_NEAR(1.0f, orientation.second.length(), 1e-4f);
        EXPECT_NEAR(0.0f, orientation.first.dotProduct(orientation.second), 1e-4f);
        // Each first vector is compared with those collected before it: for four particles that
        // makes 0 + 1 + 2 + 3 = 6 comparisons.
        for (const Ogre::Vector3& other : firsts)
            EXPECT_FALSE(other.positionEquals(orientation.first, 1e-4f));
        firsts.push_back(orientation.first);
    }
}

TEST(FlinderAffector, everyParticleTurnsByTheOneRotationEachFrame)
{
    LatchfxEngine engine;
    engine.parseScript(flinderScript("Fx/Tumble", 0.05f, 0.1f));
    Ogre::ParticleSystem* system = engine.place("tumble", "Fx/Tumble");
    ASSERT_NE(nullptr, system);
    FlinderAffector* flinder = flinderOf(system);
    ASSERT_NE(nullptr, flinder);
    // No frame has run yet, so the matrix is still all zeros; the bounds on the angle can be
    // checked only after the run below.
    EXPECT_EQ(Ogre::Matrix3::ZERO, flinder->getRotation());

    LatchfxEngine::run(system, 3, FRAME);
    const Ogre::Matrix3 rotation = flinder->getRotation();
    // A determinant of 1 rules out scaling and mirroring, and also the zero matrix from before the
    // first frame.
    EXPECT_NEAR(1.0f, rotation.Determinant(), 1e-4f);
    EXPECT_GE(angleOf(rotation), 0.05f - 1e-4f);
    EXPECT_LE(angleOf(rotation), 0.1f + 1e-4f);

    for (int frame = 0; frame < 4; ++frame)
    {
        // The snapshot must be taken before the update, since it supplies the vectors that the
        // rotation is then applied to. Particles born in the update are not in it and go
        // unchecked.
        const auto before = orientationsOf(system);
        // The frame time plays no part.
        system->_update(frame % 2 == 0 ? FRAME : 3 * FRAME);
        // Exact equality is meant: the rotation stays as it was after the first run and is not
        // drawn afresh each frame.
        EXPECT_EQ(rotation, flinder->getRotation());
        for (const auto& [particle, orientation] : before)
        {
            const ParticleOrientation& now = ParticleOrientation::of(system, particle);
            EXPECT_TRUE((rotation * orientation.first).positionEquals(now.first, 1e-5f));
            EXPECT_TRUE((rotation * orientation.second).positionEquals(now.second, 1e-5f));
        }
    }
}

TEST(FlinderAffector, twoAffectorsMadeOneAfterTheOtherTurnDifferently)
{
    LatchfxEngine engine;
    engine.parseScript(flinderScript("Fx/Tumble", 0.0f, 0.1f));
    Ogre::ParticleSystem* first = engine.place("first", "Fx/Tumble");
    Ogre::ParticleSystem* second = engine.place("second", "Fx/Tumble");
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    // Both systems share one template and one range of angles, so a difference can come only from
    // the random values each affector draws.
    first->_update(FRAME);
    second->_update(FRAME);
    EXPECT_NE(flinderOf(first)->getRotation(), flinderOf(second)->getRotation());
}

TEST(FlinderAffector, drawsOnlyFromTheNonNetworkedTable)
{
    LatchfxEngine engine;
    engine.parseScript(flinderScript("Fx/Tumble", 0.0f, 0.1f));
    Ogre::ParticleSystem* system = engine.place("tumble", "Fx/Tumble");
    ASSERT_NE(nullptr, system);
    // Both positions are read before any frame runs. Afterwards the first must be unchanged and
    // the second must have moved on.
    const std::uint16_t synchronised = OgreExt::Math::GetRandomPos();
    const std::uint16_t nonNetworked = OgreExt::Math::getRandPosNoNet();
    LatchfxEngine::run(system, 5, FRAME);
    EXPECT_EQ(synchronised, OgreExt::Math::GetRandomPos());
    EXPECT_NE(nonNetworked, OgreExt::Math::getRandPosNoNet());
}

TEST(FlinderAffector, orientationsWithAnotherRendererAreKeptAside)
{
    LatchfxEngine engine;
    // The script names no renderer, so the system keeps its default one. Equal min and max leave a
    // single possible angle, 0.1, which can then be checked without a range.
    engine.parseScript("particle_system Fx/Plain\n{\n    quota 10\n"
                       "    emitter Point\n    {\n        emission_rate 10\n        time_to_live 2\n    }\n"
                       "    affector Flinder\n    {\n        min 0.1\n        max 0.1\n    }\n}\n");
    Ogre::ParticleSystem* system = engine.place("plain", "Fx/Plain");
    ASSERT_NE(nullptr, system);
    LatchfxEngine::run(system, 2, FRAME);
    const auto before = orientationsOf(system);
    system->_update(FRAME);
    const Ogre::Matrix3 rotation = flinderOf(system)->getRotation();
    EXPECT_NEAR(0.1f, angleOf(rotation), 1e-4f);
    for (const auto& [particle, orientation] : before)
    {
        const ParticleOrientation& now = ParticleOrientation::of(system, particle);
        EXPECT_TRUE((rotation * orientation.first).positionEquals(now.first, 1e-5f));
    }
}

/*
 * Drops the same 300 bodies twice from one random seed and demands exactly equal places, turns and
 * random table positions. The fixture's run() builds the bodies, steps them 1000 times in a fixed
 * order and returns a FallState; the test compares the two. Both runs share one fixture, so
 * anything the first leaves behind in the controllers and changes the motion shows up as a
 * difference.
 */
#include "FlightTestScene.h"
#include "OgreExt/Math.h"
#include "TLDeepBombUnitController.h"
#include "TLGravityUnitController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
constexpr int BODIES = 300;
constexpr int STEPS = 1000;

// What two peers compare: every body's place and turn, and the table.
struct FallState
{
    std::vector<Ogre::Vector3> positions;
    std::vector<Ogre::Quaternion> orientations;
    std::uint16_t tablePosition = 0;
    // Drawn while the bodies fell, not while they were made.
    std::uint16_t fallDraws = 0;
};

class FallingBodiesDeterminismTest : public FlightFixture
{
protected:
    FallingBodiesDeterminismTest()
    {
        // Ground heights stay between -65 and 65, so the land lies on both sides of zero under the
        // bodies.
        host.ground = [](float x, float z) { return 40.0f * std::sin(x * 0.01f) + 25.0f * std::cos(z * 0.013f); };
    }

    // Bombs, debris and depth charges by turns, from positions and speeds
    // that depend on their index only.
    FallState run(const std::string& prefix)
    {
        // Seeding again in each run gives both the same random numbers; without it the second
        // would go on where the first stopped.
        OgreExt::Math::buildRandTable(2024);
        std::vector<TLUnit*> bodies;
        for (int i = 0; i < BODIES; ++i)
        {
            const float f = static_cast<float>(i);
            // Body 10, for example, starts at (70, 220, -50), as 370 mod 300 is 70, with speed
            // (-5, 0, 20).
            const Ogre::Vector3 at(f * 7.0f, 150.0f + std::fmod(f * 37.0f, 300.0f), f * -5.0f);
            const Ogre::Vector3 speed(std::fmod(f * 13.0f, 90.0f) - 45.0f, std::fmod(f, 7.0f) - 3.0f, 20.0f);
            // The first run's bodies are still registered during the second, so the prefix keeps
            // the names apart.
            const std::string name = prefix + std::to_string(i);
            switch (i % 3)
            {
            case 0:
            {
                TLUnit& bomb = body(name, TLUnit::UF_DROPPED_ROUND, at, speed, &gravity);
                // Set from the index, with both signs, so that the bombs do not depend on a draw
                // here.
                bomb.RandomNumber = i % 2 == 0 ? 0.4f : -0.6f;
                bomb.MissVector = Ogre::Vector3(f * 0.1f, 0, -f * 0.2f);
                bomb.setTemplateParams(power(i % 9 == 0 ? 2000000.0f : 300.0f));
                bodies.push_back(&bomb);
                break;
            }
            case 1:
            {
                TLUnit& debris = body(name, 0, at, speed, &gravity);
                debris.TemplateName = "debris_unit";
                debris.setRotation(f, -2.0f * f, 30.0f);
                bodies.push_back(&debris);
                break;
            }
            default:
            {
                // Starting 140 lower puts the charges' start heights between 10 and 310.
                TLUnit& charge = body(name, TLUnit::UF_DEPTH_CHARGE, at - Ogre::Vector3(0, 140, 0), speed, &deepBomb);
                charge.setRotation(0, 0, f);
                bodies.push_back(&charge);
                break;
            }
            }
        }
        // Taken after the last body is made, which leaves out whatever their making drew.
        const std::uint16_t built = OgreExt::Math::GetRandomPos();
        for (int step = 0; step < STEPS; ++step)
            for (TLUnit* unit : bodies)
                unit->update();
        FallState state;
        for (const TLUnit* unit : bodies)
        {
            state.positions.push_back(unit->getPosition());
            state.orientations.push_back(unit->getOrientation());
        }
        state.tablePosition = OgreExt::Math::GetRandomPos();
        // The cast keeps the count right when the 16-bit position wraps: from 65530 to 94 gives
        // 100.
        state.fallDraws = static_cast<std::uint16_t>(state.tablePosition - built);
        return state;
    }

    TLGravityUnitController gravity;
    TLDeepBombUnitController deepBomb;
};
}

TEST_F(FallingBodiesDeterminismTest, twoRunsOfBombsDebrisAndDepthChargesAgree)
{
    const FallState first = run("first");
    const FallState second = run("second");
    ASSERT_EQ(first.positions.size(), second.positions.size());
    for (std::size_t i = 0; i < first.positions.size(); ++i)
    {
        SCOPED_TRACE(i);
        // Exact comparison on purpose: a tolerance would hide small differences that grow over
        // further steps.
        ASSERT_EQ(first.positions[i], second.positions[i]);
        ASSERT_EQ(first.orientations[i], second.orientations[i]);
    }
    // Catches a run that drew more or fewer numbers although its bodies ended in the same places.
    EXPECT_EQ(first.tablePosition, second.tablePosition);
    // Every depth charge entered the water and drew once.
    EXPECT_EQ(static_cast<std::uint16_t>(BODIES / 3), first.fallDraws);
}

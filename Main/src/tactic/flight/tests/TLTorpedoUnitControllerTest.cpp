#include "TorpedoTestSupport.h"

#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace
{
class TLTorpedoUnitControllerTest : public TorpedoFixture
{
protected:
    // A torpedo of `mark` released by `dropper` at `position`, under `controller`.
    TLTorpedoUnit& release(const char* mark, const Ogre::Vector3& position, const Ogre::Vector3& speed,
                           TLUnit* dropper, const char* controller = "Torpedo")
    {
        TLTorpedoUnit& torpedo = makeTorpedo(torpedoTemplate(mark), position, speed);
        torpedo.setController(controllers->getController(controller).get());
        if (dropper != nullptr)
            torpedo.setUnitWhoThrowBomb(dropper);
        return torpedo;
    }
    static float headingOf(const Ogre::Vector3& v) { return std::atan2(v.z, v.x); }
};
}

// A torpedo entering the water runs level along its fall's heading at its
// running speed towards the end of its run, with a splash where it fell in.
TEST_F(TLTorpedoUnitControllerTest, enteringTheWaterTurnsTheFallIntoARun)
{
    TLUnit& plane = makeOwner("plane", "torpedo_plane", TLUnit::UF_IS_PLANE, Ogre::Vector3(0, 40, 0));
    TLTorpedoUnit& torpedo = release("_plain", Ogre::Vector3(0, 20, 0), Ogre::Vector3(30, -2, 40), &plane);
    torpedo.UnderwaterSpeed = 25.0f;
    torpedo.UnderwaterRange = 3000.0f;
    torpedo.getSceneNode()->setOrientation(Ogre::Quaternion(Ogre::Degree(30), Ogre::Vector3(1, 1, 1).normalisedCopy()));
    const std::uint16_t table = OgreExt::Math::GetRandomPos();
    int steps = 0;
    while (torpedo.getPosition().y >= -0.3f && steps < 500)
    {
        ++steps;
        ASSERT_TRUE(step(torpedo));
    }
    ASSERT_LT(steps, 500);
    EXPECT_EQ(50.0f, torpedo.InitialHeight);
    EXPECT_EQ(table, OgreExt::Math::GetRandomPos());
    const Ogre::Vector3 heading = Ogre::Vector3(30, 0, 40).normalisedCopy();
    EXPECT_LT(torpedo.Speed.distance(heading * 25.0f), 1e-3f);
    Ogre::Vector3 end = torpedo.getPosition() + heading * 3000.0f;
    end.y = -0.3f;
    EXPECT_LT(torpedo.getTargetPosition().distance(end), 1e-2f);
    EXPECT_EQ(0.0f, torpedo.getSceneNode()->getOrientation().z);
    ASSERT_FALSE(weapons.explosions.empty());
    EXPECT_EQ("TorpedoFall", weapons.explosions.back().templateName);
    EXPECT_EQ(0.0f, weapons.explosions.back().where.y);
    // Below the surface band it rises at 5 m/s; within the band it runs level.
    torpedo.setPosition(Ogre::Vector3(0, -3.0f, 0));
    const float swum = torpedo.SwimUnderwaterRange;
    ASSERT_TRUE(step(torpedo));
    EXPECT_NEAR(-2.9f, torpedo.getPosition().y, 1e-5f);
    EXPECT_NEAR(0.5f, torpedo.SwimUnderwaterRange - swum, 1e-4f);
    for (int i = 0; i < 40; ++i)
        step(torpedo);
    const float depth = torpedo.getPosition().y;
    EXPECT_GE(depth, -0.8f - 1e-5f);
    EXPECT_LT(depth, -0.7f);
    step(torpedo);
    EXPECT_EQ(depth, torpedo.getPosition().y);
}

// Who dropped it from how high decides whether the torpedo may break up:
// an AI aircraft's always counts as dropped from 50.
TEST_F(TLTorpedoUnitControllerTest, aTorpedoDroppedFromHighUpBreaksUpByChance)
{
    struct Case
    {
        const char* label;
        std::uint32_t dropperFlags;
        float height;
        int low;
        int high;
        int drawsPerEntry;
    };
    const Case cases[] = {
        {"AI aircraft at 200", TLUnit::UF_IS_PLANE, 200.0f, 0, 0, 0},
        {"player's aircraft at 150", TLUnit::UF_IS_PLANE | TLUnit::UF_PLAYER_FLOWN, 150.0f, 255, 345, 1},
        {"ship at 150", TLUnit::UF_SHIP, 150.0f, 255, 345, 1},
        {"player's aircraft at 100", TLUnit::UF_IS_PLANE | TLUnit::UF_PLAYER_FLOWN, 100.0f, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLUnit& dropper = makeOwner("dropper", "torpedo_dropper", c.dropperFlags, Ogre::Vector3(0, c.height, 0));
        // A torpedo knows its dropper only while the battle has it.
        manager->add(owners.back());
        OgreExt::Math::buildRandTable(SEED);
        int broken = 0;
        for (int i = 0; i < 1000; ++i)
        {
            TLTorpedoUnit& torpedo = release("_plain", Ogre::Vector3(0, c.height, 0), Ogre::Vector3(50, -5, 0), &dropper);
            step(torpedo);
            ASSERT_EQ((c.dropperFlags & TLUnit::UF_PLAYER_FLOWN) != 0 || (c.dropperFlags & TLUnit::UF_SHIP) != 0
                          ? c.height
                          : 50.0f,
                      torpedo.InitialHeight);
            // Brought down to just above the water: the next step enters it.
            torpedo.setPosition(Ogre::Vector3(0, -0.25f, 0));
            const std::uint16_t before = OgreExt::Math::GetRandomPos();
            step(torpedo);
            ASSERT_LT(torpedo.getPosition().y, -0.3f);
            // The wreck of a broken torpedo draws its spin as any dying unit does.
            const int deathDraws = torpedo.isDead() ? 2 : 0;
            ASSERT_EQ(c.drawsPerEntry + deathDraws, static_cast<std::uint16_t>(OgreExt::Math::GetRandomPos() - before))
                << i;
            if (torpedo.isDead())
                ++broken;
            manager->removeActiveUnit(&torpedo);
        }
        EXPECT_GE(broken, c.low);
        EXPECT_LE(broken, c.high);
    }
}

TEST_F(TLTorpedoUnitControllerTest, aTorpedoRunningAshoreIsSpentInTheNextStep)
{
    weapons.ground = [](float x, float) { return x > 100.0f ? 2.0f : -50.0f; };
    TLTorpedoUnit& torpedo = release("_plain", Ogre::Vector3(99.5f, -0.3f - 0.1f, 0), Ogre::Vector3(30, 0, 0), nullptr);
    torpedo.InitialHeight = -0.4f;
    ASSERT_TRUE(step(torpedo));
    EXPECT_GT(torpedo.SwimUnderwaterRange, TLTorpedoUnitController::ASHORE);
    EXPECT_FALSE(torpedo.isDead());
    EXPECT_FALSE(step(torpedo));
    EXPECT_TRUE(torpedo.isDead());
    EXPECT_EQ("TorpedoMissed", weapons.explosions.back().templateName);
}

// The guided torpedo turns its run by twice its halved turning speed each
// second, towards the ship it follows or, without one, to its drawn side.
TEST_F(TLTorpedoUnitControllerTest, theGuidedTorpedoTurnsTowardsItsTarget)
{
    struct Case
    {
        const char* label;
        float targetZ; // 0: no target
        bool turnDirection;
        float sign; // of the change of heading, atan2(z, x)
    };
    const Case cases[] = {
        {"target to +z", 300.0f, false, 1.0f},
        {"target to -z", -300.0f, true, -1.0f},
        {"no target, drawn one side", 0.0f, true, -1.0f},
        {"no target, drawn the other", 0.0f, false, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLTorpedoUnit& torpedo =
            release("_A_SA", Ogre::Vector3(0, -0.4f, 0), Ogre::Vector3(20, 0, 0), nullptr, "GuidedTorpedo");
        torpedo.InitialHeight = -0.4f;
        torpedo.TurnDirection = c.turnDirection;
        if (c.targetZ != 0.0f)
            torpedo.CurrentTarget = &makeShip(Ogre::Vector3(600, 0, c.targetZ), Ogre::Vector3(0, 0, 3));
        float heading = headingOf(torpedo.Speed);
        for (int n = 0; n < 10; ++n)
        {
            ASSERT_TRUE(step(torpedo));
            const float now = headingOf(torpedo.Speed);
            ASSERT_NEAR(c.sign * 2.0f * 0.15f * 0.02f, now - heading, 1e-5f) << n;
            ASSERT_NEAR(20.0f, torpedo.Speed.length(), 1e-3f);
            heading = now;
        }
    }
}

/*
 * Flies missiles one controller step at a time and checks the straight flight along the nose, the
 * hold above the sea and the burst on land. missile() builds a unit aimed along a given nose and
 * registers it with the manager, and the tests then call the controller directly with a step of
 * 0.02. Because unit.update() is bypassed, a test that needs the height over land or a certain age
 * has to set it first.
 */
#include "IslandTestScene.h"
#include "TLMissileUnit.h"
#include "TLMissileUnitController.h"

#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
class TLMissileUnitControllerTest : public IslandTestScene
{
protected:
    TLMissileUnitControllerTest()
    {
        controllers->registerController(SharedRef<TLUnitController>(new TLMissileUnitController()));
        // Fetched back by name, so the tests run the registered object. The plain pointer is
        // borrowed from the registry, which has to keep the controller.
        missileController = controllers->getController("Missile").get();
    }

    TLMissileUnit& missile(const Ogre::Vector3& position, const Ogre::Vector3& nose, float speed)
    {
        auto* made = new TLMissileUnit("missile_" + std::to_string(units.size()), makeObjectAttribute("rocket_R"),
                                       engine.scene->getRootSceneNode());
        // The reference kept in `units` keeps the returned missile usable after this function
        // ends. It also makes units.size() grow, which gives the next missile a new name.
        const TLUnitRef ref(made);
        made->PlayerID = 1;
        made->IsIntersectionUnit = true;
        made->setPosition(position);
        // A missile's nose is its +X axis; the direction may have any length, as it is normalised
        // first.
        made->getSceneNode()->setOrientation(Ogre::Vector3::UNIT_X.getRotationTo(nose.normalisedCopy()));
        made->CurrentSpeed = speed;
        made->setController(missileController);
        manager->add(ref);
        units.push_back(ref);
        return *made;
    }

    TLUnitController* missileController = nullptr;
};

TEST_F(TLMissileUnitControllerTest, aMissileMovesAlongItsNoseAndCountsTheWay)
{
    const Ogre::Vector3 noses[] = {Ogre::Vector3::UNIT_X, Ogre::Vector3(1, 1, 0), Ogre::Vector3(-2, 0.5f, 3)};
    for (const Ogre::Vector3& nose : noses)
    {
        const Ogre::Vector3 start(-3000, 800, -3000);
        TLMissileUnit& m = missile(start, nose, 300.0f);
        // Starting at 40 shows that the way is added to the counter and does not replace it: 40 +
        // 300 · 0.02 = 46.
        m.MissileSelfFlyRange = 40.0f;
        missileController->update(&m, 0.02f);
        const Ogre::Vector3 expected = start + nose.normalisedCopy() * 300.0f * 0.02f;
        EXPECT_NEAR(m.getPosition().distance(expected), 0.0f, 1e-3f);
        EXPECT_NEAR(m.MissileSelfFlyRange, 46.0f, 1e-4f);
        EXPECT_NEAR(m.Speed.length(), 300.0f, 1e-3f);
    }
}

// The nose points down enough for a step of 6 to sink about 1.13, from 10.5 to 9.37. A missile
// that is held ends at exactly 10 instead, which takes both AAMissile and a count above 100.
TEST_F(TLMissileUnitControllerTest, anAntiAircraftMissileSkimsTheSeaOnlyAfterItsHundredthStep)
{
    const struct
    {
        bool antiAir;
        std::int32_t lived;
        bool held;
    } cases[] = {{true, 100, false}, {true, 101, true}, {false, 101, false}};
    for (const auto& c : cases)
    {
        TLMissileUnit& m = missile(Ogre::Vector3(-3000, 10.5f, -3000), Ogre::Vector3(1, -0.2f, 0.3f), 300.0f);
        m.AAMissile = c.antiAir;
        m.LifetimeFramesCount = c.lived;
        missileController->update(&m, 0.02f);
        if (c.held)
        {
            EXPECT_FLOAT_EQ(m.getPosition().y, 10.0f);
            // Holding the height also clears the z part of the quaternion, which then has to be
            // brought back to unit length to remain a rotation.
            EXPECT_FLOAT_EQ(m.getOrientation().z, 0.0f);
            EXPECT_NEAR(m.getOrientation().Norm(), 1.0f, 1e-5f);
        }
        else
            EXPECT_LT(m.getPosition().y, 10.0f) << c.antiAir << " " << c.lived;
    }
}

// At 6 per step the missile covers the 30 down to the plateau in about five steps, so the limit of
// 20 is reached only if it fails to burst.
TEST_F(TLMissileUnitControllerTest, aMissileMeetingTheIslandBurstsThereOnTheLand)
{
    TLMissileUnit& m = missile(Ogre::Vector3(PLATEAU_X, plateau() + 30.0f, PLATEAU_Z), Ogre::Vector3(0, -1, 0.1f),
                               300.0f);
    int steps = 0;
    while (!m.isDead() && steps < 20)
    {
        m.updateHeightOverLand();
        missileController->update(&m, 0.02f);
        ++steps;
    }
    ASSERT_TRUE(m.isDead());
    EXPECT_NE(m.Flags & TLUnit::UF_REMOVE, 0u);
    ASSERT_FALSE(host.explosions.empty());
    // A burst on the land is a ground explosion, on top of the ground.
    EXPECT_EQ(host.explosions.back().templateName.rfind("Ground", 0), 0u) << host.explosions.back().templateName;
    EXPECT_GE(host.explosions.back().where.y, terrain->getHeight(m.getPosition().x, m.getPosition().z));
}
}

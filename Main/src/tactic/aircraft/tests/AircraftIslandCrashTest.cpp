#include "IslandTestScene.h"
#include "TLAirUnit.h"
#include "TLUnitSceneComponent.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
class AircraftIslandCrashTest : public IslandTestScene
{
protected:
    // An aircraft whose one hull part reaches 2 around its centre, or one
    // without parts, which takes damage as a whole.
    TLAirUnit& lander(const std::string& name, float above, bool withHull = true)
    {
        const TLUnitRef made(new TLAirUnit(name, makeObjectAttribute("plain"), engine.scene->getRootSceneNode()));
        auto& plane = static_cast<TLAirUnit&>(*made);
        plane.Flags = TLUnit::UF_IS_PLANE | TLUnit::UF_UPDATEABLE;
        plane.PlayerID = 0;
        plane.setMaxHealth(100.0f);
        plane.BoundingRadius = 5.0f;
        plane.IsIntersectionUnit = true;
        if (withHull)
        {
            auto* hull = new TLUnitSceneComponent(makeObjectAttribute("Hull"));
            hull->mPortKind = TLUnitComponent::PORT_MESH;
            hull->mHitBubbles = {{2.0f, Ogre::Vector3::ZERO}};
            plane.addComponent(hull);
            hull->setUnit(&plane);
        }
        plane.setPosition(Ogre::Vector3(PLATEAU_X, plateau() + above, PLATEAU_Z));
        manager->add(made);
        units.push_back(made);
        return plane;
    }
    long groundExplosions() const
    {
        return std::count_if(host.explosions.begin(), host.explosions.end(),
                             [](const auto& explosion) { return explosion.templateName == "Ground"; });
    }
};
} // namespace

TEST_F(AircraftIslandCrashTest, anAircraftFlyingIntoTheIslandDiesOnceWithItsBlast)
{
    TLAirUnit& plane = lander("Lander", 1.0f);
    // A friend near enough to take the blast of the crash.
    TLAirUnit& near = lander("Near", 30.0f, false);
    near.IsIntersectionUnit = false;
    manager->addActiveUnit(&near);
    plane.updateHeightOverLand();
    EXPECT_FALSE(plane.update());
    EXPECT_TRUE(plane.isDead());
    EXPECT_TRUE(plane.UnitAlreadyShowGroundExplo);
    EXPECT_FALSE(plane.GlobalVisible);
    EXPECT_EQ(1, groundExplosions());
    EXPECT_LT(near.getHealth(), 100.0f);
    const float nearHealth = near.getHealth();
    plane.updateHeightOverLand();
    plane.update();
    EXPECT_EQ(1, groundExplosions());
    EXPECT_FLOAT_EQ(nearHealth, near.getHealth());
}

TEST_F(AircraftIslandCrashTest, anAircraftHighAboveTheIslandFliesOn)
{
    TLAirUnit& plane = lander("High", 20.0f);
    plane.updateHeightOverLand();
    plane.update();
    EXPECT_FALSE(plane.isDead());
    EXPECT_EQ(0, groundExplosions());
}

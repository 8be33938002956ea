/*
 * Puts aircraft at chosen heights over the plateau of a test island and checks what a crash does
 * to the plane, to a friend nearby and to a house. lander() makes and registers the plane; each
 * test then calls updateHeightOverLand() followed by update(), the step in which the crash
 * happens. Results are read from the units' health and flags and from the explosions the host
 * recorded.
 */
#include "IslandTestScene.h"
#include "TLAirUnit.h"
#include "TestHouses.h"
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
            // One bubble of radius 2 at the centre decides the cases: placed 1 above the plateau
            // it reaches 1 below the ground, placed 20 above it stays 18 clear.
            hull->mHitBubbles = {{2.0f, Ogre::Vector3::ZERO}};
            plane.addComponent(hull);
            hull->setUnit(&plane);
        }
        plane.setPosition(Ogre::Vector3(PLATEAU_X, plateau() + above, PLATEAU_Z));
        manager->add(made);
        // The second reference keeps the returned plane alive even if the manager lets go of it.
        units.push_back(made);
        return plane;
    }
    long groundExplosions() const
    {
        // Counting by template name keeps other explosions of the same step out of the result.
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
    // Near has no hull and takes no part in intersections, so the health it loses is the blast's
    // doing.
    near.IsIntersectionUnit = false;
    manager->addActiveUnit(&near);
    plane.updateHeightOverLand();
    EXPECT_FALSE(plane.update());
    EXPECT_TRUE(plane.isDead());
    EXPECT_TRUE(plane.UnitAlreadyShowGroundExplo);
    EXPECT_FALSE(plane.GlobalVisible);
    EXPECT_EQ(1, groundExplosions());
    EXPECT_LT(near.getHealth(), 100.0f);
    // Kept to show that a second step of the dead plane neither explodes nor hurts Near again.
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

TEST_F(AircraftIslandCrashTest, aCrashBesideAHouseDamagesItByTheCrashAndTheBlastButNotFromAfar)
{
    host.unitRoot = engine.scene->getRootSceneNode()->createChildSceneNode();
    TestHouses houses(*manager);
    const Ogre::Vector3 crash(PLATEAU_X, plateau(), PLATEAU_Z);
    struct Case
    {
        const char* label;
        float away;
    };
    const Case cases[] = {{"beside the house", 25.0f}, {"500 from the house", 500.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const float x = PLATEAU_X + c.away;
        TLStaticObject& house = houses.place(Ogre::Vector3(x, terrain->getHeight(x, PLATEAU_Z), PLATEAU_Z));
        // The distance goes into the name, giving Crasher25 and Crasher500, as both planes are
        // registered with the same manager.
        TLAirUnit& plane = lander(std::string("Crasher") + std::to_string(static_cast<int>(c.away)), 1.0f);
        // 4.6 per unit of explosive: a tenth of one unit of fuel at 50 a unit.
        plane.FuelPercent = 0.1f;
        plane.MaxFuel = 1.0f;
        // This comes to 23 points: 0.1 of fuel times 50 is 5 units of explosive, at 4.6 each.
        const float crashDamage = 4.6f * 0.1f * 50.0f;
        const float power = TLUnitManager::getDefaultTemplateInfo().ExploPower;
        const float radius = TLUnitManager::getDefaultTemplateInfo().DamageRadius;
        plane.updateHeightOverLand();
        plane.update();
        ASSERT_TRUE(plane.isDead());
        // The blast is measured on the ground plane, heights left out.
        const Ogre::Vector3 centre = house.getBoundingSphere().getCenter();
        const float distanceSq = Ogre::Vector2(crash.x - centre.x, crash.z - centre.z).squaredLength();
        // The share falls with the square of the distance: 1 at the crash, 0.75 at half the
        // radius, 0 at the radius and beyond.
        const float share = distanceSq <= radius * radius ? 1.0f - distanceSq / (radius * radius) : 0.0f;
        EXPECT_NEAR(100.0f - (crashDamage + power) * share, house.getHealth(), 1e-3f);
        // The radius comes from the default template, so the branch compares with it instead of
        // relying on the case's label. Out of reach the health must be exactly 100, without the
        // tolerance used above.
        if (c.away > radius)
        {
            EXPECT_EQ(100.0f, house.getHealth());
        }
        else
        {
            // A share near zero would let the damage check pass while proving little, so the near
            // house must take more than a tenth.
            EXPECT_GT(share, 0.1f) << "the house stands in the blast";
        }
    }
}

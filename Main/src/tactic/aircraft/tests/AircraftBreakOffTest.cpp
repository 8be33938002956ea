#include "AircraftTestSupport.h"
#include "OgreExt/Math.h"
#include "TLUnitController.h"

#include <OgreSceneManager.h>

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace
{
// A fighter of a body with a wing that leaves remains and shows its
// damaged mesh when it breaks off, made as the battle makes aircraft.
class AircraftBreakOffTest : public AircraftFixture
{
protected:
    AircraftBreakOffTest()
    {
        for (const char* mesh : {"ac_part.mesh", "ac_remains.mesh", "ac_damaged.mesh"})
            ensureMesh(mesh);
        const ObjectAttributeRef fighter = storeTemplate("bo_fighter", "air");
        const ObjectAttributeRef body = getChildObject(getChildObject(fighter, "Components", true), "Body", true);
        body->createChild(ATTR_STRING, "Type")->fromString("mesh");
        body->createChild(ATTR_STRING, "Mesh")->fromString("ac_part.mesh");
        const ObjectAttributeRef wing = getChildObject(getChildObject(body, "SubComponents", true), "LeftWing", true);
        wing->createChild(ATTR_STRING, "Type")->fromString("mesh");
        wing->createChild(ATTR_STRING, "Mesh")->fromString("ac_part.mesh");
        wing->createChild(ATTR_STRING, "Remains")->fromString("ac_remains.mesh");
        wing->createChild(ATTR_STRING, "Damaged")->fromString("ac_damaged.mesh");
        storeTemplate("debris_unit");
    }
    TLUnit& fighter(const std::string& name)
    {
        const TLUnitRef unit = manager->instantiate(unitRoot, "bo_fighter", name, true);
        EXPECT_TRUE(unit);
        unit->setPosition(Ogre::Vector3(100, 800, 50));
        unit->Speed = Ogre::Vector3(200, 0, 0);
        return *unit;
    }
    std::vector<TLUnit*> debrisUnits() const
    {
        std::vector<TLUnit*> found;
        for (const auto& [name, unit] : manager->getUnits())
            if (unit->TemplateName == "debris_unit")
                found.push_back(unit.get());
        return found;
    }
};
} // namespace

TEST_F(AircraftBreakOffTest, aWingBelowZeroHealthFallsAsDeadWreckage)
{
    TLUnit& plane = fighter("bo_a");
    TLUnitComponent* wing = plane.getComponent("LeftWing");
    ASSERT_NE(nullptr, wing);
    wing->mHealth = -5.0;
    const std::uint16_t before = OgreExt::Math::GetRandomPos();
    wing->destroy(false);
    // The wreck's construction, three spin rates, the direction's angle and
    // deviation, the push and the removal delay.
    EXPECT_EQ(2 + 7, drawsSince(before));
    const std::vector<TLUnit*> debris = debrisUnits();
    ASSERT_EQ(1u, debris.size());
    TLUnit& wreck = *debris[0];
    EXPECT_NE(plane.Name, wreck.Name);
    EXPECT_TRUE(wreck.isDead());
    EXPECT_EQ(controllers->getController("Gravity").get(), wreck.getController());
    EXPECT_GE(wreck.FramesToDestroy, 20);
    EXPECT_LE(wreck.FramesToDestroy, 419);
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_LE(std::fabs(wreck.Rotation[axis]), 90.0f) << axis;
    EXPECT_EQ(&wreck, wing->mUnit);
    EXPECT_EQ(wing, wreck.getComponent("LeftWing"));
    EXPECT_EQ(nullptr, plane.getComponent("LeftWing"));
    EXPECT_NE(0u, wreck.Flags & TLUnit::UF_FULL_DETAIL);
    EXPECT_NE(0u, plane.Flags & TLUnit::UF_FULL_DETAIL);
    EXPECT_TRUE(world.scene->hasEntity(plane.Name + "//LeftWing")) << "the remains stay on the fighter";
    EXPECT_TRUE(world.scene->hasEntity(wreck.Name + "//LeftWing")) << "the wreck shows the damaged mesh";
}

TEST_F(AircraftBreakOffTest, aTopLevelPartOnlyWarns)
{
    TLUnit& plane = fighter("bo_b");
    TLUnitComponent* body = plane.getComponent("Body");
    ASSERT_NE(nullptr, body);
    body->mHealth = -5.0;
    body->destroy(false);
    EXPECT_TRUE(debrisUnits().empty());
    EXPECT_EQ(1, world.log.countContaining("Trying detaching root component: Body"));
    EXPECT_EQ(body, plane.getComponent("Body"));
}

TEST_F(AircraftBreakOffTest, twoRunsBreakOffAlike)
{
    std::vector<std::string> runs;
    for (int run = 0; run < 2; ++run)
    {
        OgreExt::Math::buildRandTable(5);
        TLUnit& plane = fighter("bo_run" + std::to_string(run));
        TLUnitComponent* wing = plane.getComponent("LeftWing");
        ASSERT_NE(nullptr, wing);
        wing->mHealth = -1.0;
        wing->destroy(false);
        const TLUnit* wreck = debrisUnits().back();
        std::ostringstream state;
        state << wreck->Speed << wreck->Rotation << wreck->FramesToDestroy << OgreExt::Math::GetRandomPos();
        runs.push_back(state.str());
        manager->remove(wreck->Name);
    }
    EXPECT_EQ(runs[0], runs[1]);
}

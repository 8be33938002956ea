#include "OgreResourceProvider.h"
#include "QMCC.h"
#include "TLUnitMovableComponent.h"
#include "TLUnitMovableComponentManager.h"
#include "TLUnitTemplateInfo.h"
#include "UnitManagerTestSupport.h"

#include <OgreEntity.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
// The shipped sample units with the generated meshes, read as the game
// reads them.
class SampleUnitModelTest : public UnitManagerFixture
{
protected:
    SampleUnitModelTest()
    {
        setResourceProvider(&archives);
        OgreExt::addCommonArchiveEx(QM_DATA_DIR "/arch0000/units", "FileSystem");
        OgreExt::addCommonArchiveEx(QM_UNIT_SAMPLES, "FileSystem");
        host.gameParams = ObjectAttributeRef(QMCC::restoreObject(QM_DATA_DIR "/arch0000/params/GameParams.xml"));
        const AttributeRef config = QMCC::restoreObject(QM_CONFIG_DIR "/gamecfg.xml");
        const ObjectAttributeRef section = getAttributeByPath<ObjectAttribute>(
            ObjectAttributeRef(config), AttributePath("TLevel.UnitManager"), false);
        params = ObjectAttributeRef(section->share(nullptr, true));
        params->removeChild("Templates");
        make();
    }

    TLUnitRef build(const std::string& templateName, const std::string& name)
    {
        return manager->instantiate(world.root(), templateName, name, false);
    }

    OgreResourceProvider archives;
};
}

TEST_F(SampleUnitModelTest, sampleUnitsHaveTheirTemplatesParts)
{
    const TLUnitRef cruiser = build("SampleCruiser", "ModelCruiser");
    ASSERT_TRUE(cruiser);
    for (const char* part : {"Hull", "Funnel", "PPortTurret"})
        EXPECT_NE(nullptr, cruiser->getComponent(part)) << part;
    auto* hull = dynamic_cast<TLUnitMeshComponent*>(cruiser->getComponent("Hull"));
    ASSERT_NE(nullptr, hull);
    EXPECT_NE(nullptr, hull->mEntity);
    EXPECT_EQ(3u, hull->mHitBubbles.size());
    EXPECT_FLOAT_EQ(62.0f, cruiser->BoundingRadius) << "the bow bubble: 40 out, radius 22";

    const TLUnitRef fighter = build("SampleFighter", "ModelFighter");
    ASSERT_TRUE(fighter);
    for (const char* part : {"Body", "LeftWing", "RightWing", "Gear"})
        EXPECT_NE(nullptr, fighter->getComponent(part)) << part;
    EXPECT_EQ(fighter->getComponent("Body"), fighter->getComponent("Gear")->mParent);
    EXPECT_TRUE(fighter->MovableComponents->hasComponentSet("wheels"));
}

TEST_F(SampleUnitModelTest, theSampleProjectilesHaveAModelOfTheirOwn)
{
    for (const char* name : {"sample_bomb", "sample_shell_HE", "sample_shell_AP", "sample_charge"})
    {
        SCOPED_TRACE(name);
        const TLUnitRef projectile = build(name, std::string("Model_") + name);
        ASSERT_TRUE(projectile);
        auto* body = dynamic_cast<TLUnitMeshComponent*>(projectile->getComponent("Body"));
        ASSERT_NE(nullptr, body);
        EXPECT_NE(nullptr, body->mEntity);
        EXPECT_EQ(1u, body->mHitBubbles.size());
    }
}

TEST_F(SampleUnitModelTest, buildingAndDestroyingFiftyLeavesTheSceneAsBefore)
{
    build("SampleCruiser", "Warm1");
    build("SampleFighter", "Warm2");
    const std::size_t nodes = world.scene->nodeCount();
    const std::size_t entities = world.scene->objectCount("Entity");
    const std::size_t systems = world.scene->objectCount("ParticleSystem");
    for (int i = 0; i < 25; ++i)
    {
        build("SampleCruiser", "C" + std::to_string(i));
        build("SampleFighter", "F" + std::to_string(i));
    }
    EXPECT_EQ(nodes, world.scene->nodeCount());
    EXPECT_EQ(entities, world.scene->objectCount("Entity"));
    EXPECT_EQ(systems, world.scene->objectCount("ParticleSystem"));
    EXPECT_EQ(TLUnitComponent::mConstructorCalled, TLUnitComponent::mDestructorCalled);
}

TEST_F(SampleUnitModelTest, theSampleFrigatesSafeHullTakesNoRandomPartDamage)
{
    const TLUnitRef frigate = build("sample_frigate", "Frigate");
    ASSERT_TRUE(frigate);
    EXPECT_TRUE(frigate->isShip());
    EXPECT_EQ(2000.0f, frigate->getTemplateParams()->ExploPower);
    EXPECT_EQ(80.0f, frigate->getTemplateParams()->DamageRadius);
    std::map<std::string, double> before;
    for (const char* name : {"Hull_Safe", "Bow", "Bridge", "Mast", "Stern"})
    {
        TLUnitComponent* part = frigate->getComponent(name);
        ASSERT_NE(nullptr, part) << name;
        EXPECT_EQ(TLUnitComponent::PORT_MESH, part->mPortKind) << name;
        EXPECT_TRUE(part->mDamageable) << name;
        before[name] = part->mHealth;
    }
    frigate->debugMakeRandomDamageToComponents(1000.0f, 500.0f, nullptr, 1);
    EXPECT_EQ(before["Hull_Safe"], frigate->getComponent("Hull_Safe")->mHealth);
    for (const char* name : {"Bow", "Bridge", "Mast", "Stern"})
    {
        const double lost = before[name] - frigate->getComponent(name)->mHealth;
        EXPECT_GE(lost, 5.0) << name;
        EXPECT_LE(lost, 10.0) << name;
    }
}

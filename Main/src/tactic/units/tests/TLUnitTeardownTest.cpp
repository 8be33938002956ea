/*
 * Builds units from small templates in a test scene and checks what happens to their models,
 * effects and sub-units as they change level, hide and are destroyed. The fixture makes the meshes
 * first, then build() turns a template into a unit standing in the shared scene world. The tests
 * read the result from the scene graph, from visibility flags or from counts of scene objects
 * taken before and after. Units are held by the test itself, so it decides in which order they go.
 */
#include "ModelTestScene.h"
#include "TLUnitSceneComponent.h"

#include <OgreParticleSystem.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
using S = ModelTestScene;

// The world is a member, so it is complete before the constructor body makes the meshes, and it
// outlives the units a test holds as locals.
class TLUnitTeardownTest : public ::testing::Test
{
protected:
    TLUnitTeardownTest()
    {
        for (const char* mesh : {"td_hull.mesh", "td_far.mesh", "td_middle.mesh"})
            UnitTestScene::makeMesh(mesh);
    }

    // A hull part, a funnel's smoke and, when asked, far and middle models.
    static ObjectAttributeRef makeTemplate(const std::string& name, bool reducedModels)
    {
        ObjectAttributeRef unitTemplate = makeObjectAttribute(name);
        const ObjectAttributeRef components = getChildObject(unitTemplate, "Components", true);
        const ObjectAttributeRef hull = getChildObject(components, "Hull", true);
        S::setText(hull, "Type", "MESH");
        S::setText(hull, "Mesh", "td_hull.mesh");
        const ObjectAttributeRef funnel = getChildObject(components, "Funnel", true);
        S::setText(funnel, "Type", "port");
        S::setText(funnel, "ConcreteType", "EPort");
        S::setText(funnel, "PortType", "smoke");
        S::setText(funnel, "Handling", "1");
        if (reducedModels)
        {
            // The tests reach the LOD4 model as level 2 and the LOD3 model as level 1; level 0 is
            // the full model.
            S::setText(getChildObject(unitTemplate, "LOD4", true), "Mesh", "td_far.mesh");
            S::setNumber(getChildObject(unitTemplate, "LOD4", true), "Depth", 1000.0);
            S::setText(getChildObject(unitTemplate, "LOD3", true), "Mesh", "td_middle.mesh");
            S::setNumber(getChildObject(unitTemplate, "LOD3", true), "Depth", 300.0);
        }
        return unitTemplate;
    }
    std::unique_ptr<TLUnit> build(const std::string& name, bool reducedModels)
    {
        auto unit = world.unit(name, makeTemplate("td_" + name, reducedModels));
        unit->buildFromPrototype();
        return unit;
    }
    // A mask with any bit left counts as shown; only an all-zero mask counts as hidden.
    static bool shown(const Ogre::MovableObject* object) { return object->getVisibilityFlags() != 0; }

    ModelTestScene world;
};
}

TEST_F(TLUnitTeardownTest, reducedModelsSwapWholeModels)
{
    auto unit = build("Swapper", true);
    // With reduced models the root node stays in place and the models are swapped beneath it, so
    // the two nodes have to differ.
    ASSERT_NE(unit->mRootUnitNode, unit->mUnitNode);
    EXPECT_EQ(unit->Name + "_unit_node", unit->mUnitNode->getName());
    // The hull's mesh hangs on the full model's node and leaves with it.
    EXPECT_EQ(unit->mUnitNode, unit->getComponent("Hull")->getSceneNode());
    const struct
    {
        std::int32_t level;
        Ogre::SceneNode* current;
    } cases[] = {{2, unit->mLOD4Node}, {1, unit->mLOD3Node}, {0, unit->mUnitNode}};
    // The order starts at the farthest level and returns to the full model, so the last step
    // proves that a model taken off the root can be put back.
    for (const auto& c : cases)
    {
        unit->setLODLevel(c.level);
        EXPECT_EQ(c.current, unit->CurrentLodNode) << c.level;
        // Both sides are booleans: the current model must hang on the root and the other two must
        // not. At level 1, for example, just mLOD3Node may have the root as its parent.
        for (Ogre::SceneNode* model : {unit->mUnitNode, unit->mLOD3Node, unit->mLOD4Node})
            EXPECT_EQ(model == c.current, model->getParent() == unit->mRootUnitNode) << c.level;
    }
    // Without reduced models the parts keep the unit's own node.
    auto plain = build("Single", false);
    EXPECT_EQ(plain->mRootUnitNode, plain->mUnitNode);
}

TEST_F(TLUnitTeardownTest, effectsFollowATopLevelUnitButNotASubUnit)
{
    auto carrier = build("Carrier", false);
    struct Case
    {
        const char* name;
        bool mounted;
        bool effectHides;
    };
    // The same steps run on a free unit, whose effect goes dark with it, and on one mounted on the
    // carrier, whose effect stays visible when it alone is hidden.
    for (const Case& c : {Case{"TopLevel", false, true}, Case{"Mounted", true, false}})
    {
        SCOPED_TRACE(c.name);
        auto unit = build(c.name, false);
        if (c.mounted)
            carrier->addSubUnit(unit.get());
        Ogre::ParticleSystem* effect =
            unit->attachParticleSystem("spark", "Sparks", Ogre::Vector3::ZERO, Ogre::Quaternion::IDENTITY);
        ASSERT_NE(nullptr, effect);
        unit->hide();
        EXPECT_EQ(!c.effectHides, shown(effect));
        // updateVisibility() has to bring the effect back for the top-level unit and leave it
        // shown for the mounted one, so both cases expect the same here.
        unit->updateVisibility();
        EXPECT_TRUE(shown(effect));
        // The unit dies at the end of this round while the carrier lives on, so it is taken off
        // the carrier first.
        if (c.mounted)
            carrier->removeSubUnit(unit.get());
    }
}

TEST_F(TLUnitTeardownTest, destroyingAUnitWithPartsEffectsAndSubUnitsLeavesTheScene)
{
    world.makeManager();
    // The counts are taken after the manager is made, so that whatever the manager adds to the
    // scene belongs to the baseline and isn't mistaken for a leftover.
    const std::size_t nodes = world.scene->nodeCount();
    const std::size_t entities = world.entityCount();
    const std::size_t systems = world.particleCount();
    {
        auto carrier = build("Flagship", true);
        auto gun = build("FlagshipGun", true);
        carrier->addSubUnit(gun.get());
        ASSERT_NE(nullptr, carrier->attachParticleSystem("spark", "Sparks", Ogre::Vector3::ZERO,
                                                         Ogre::Quaternion::IDENTITY));
        // Carrier and gun are left at different reduced levels and the carrier is hidden, so
        // teardown has to cope with models that are off the root at that moment.
        carrier->setLODLevel(1);
        gun->setLODLevel(2);
        carrier->hide();
        // Guards the test itself: without a live particle system the final count would match
        // trivially.
        EXPECT_GT(world.particleCount(), systems);
        // Clearing here limits the final loop to lines logged during teardown.
        world.log.lines.clear();
        // The carrier goes while the gun is still mounted. The gun belongs to the test, so it must
        // survive with its Parent cleared; it is destroyed when this block ends, before the counts
        // are compared.
        carrier.reset();
        EXPECT_EQ(nullptr, gun->Parent);
    }
    EXPECT_EQ(nodes, world.scene->nodeCount());
    EXPECT_EQ(entities, world.entityCount());
    EXPECT_EQ(systems, world.particleCount());
    for (const std::string& line : world.log.lines)
        ADD_FAILURE() << line;
}

// Hiding strips smoke and fire from a plane that has not crashed. A crashed plane and a unit
// without the plane flag keep both, which shows that the flag and the crash state decide together.
TEST_F(TLUnitTeardownTest, hiddenAircraftDropsItsTrailButAShipKeepsItsEffects)
{
    struct Case
    {
        const char* name;
        std::uint32_t flags;
        bool crashed;
        bool trailKept;
    };
    for (const Case& c : {Case{"Flying", TLUnit::UF_IS_PLANE, false, false},
                          Case{"Crashed", TLUnit::UF_IS_PLANE, true, true}, Case{"Sailing", 0, false, true}})
    {
        SCOPED_TRACE(c.name);
        auto unit = build(c.name, false);
        unit->Flags |= c.flags;
        unit->UnitIsCrashed = c.crashed;
        auto* first = dynamic_cast<TLUnitSceneComponent*>(*unit->componentsBegin());
        ASSERT_NE(nullptr, first);
        // The effect names start with the unit's engine name, and the same full name is needed
        // again to detach them below.
        ASSERT_NE(nullptr, first->attachParticleSystem(unit->getEngineName() + "_p_smoke", "Sparks"));
        ASSERT_NE(nullptr, first->attachParticleSystem(unit->getEngineName() + "_p_fire", "Sparks"));
        unit->hide();
        // Only an effect still attached can be detached again.
        EXPECT_EQ(c.trailKept, first->detachParticleSystem(nullptr, unit->getEngineName() + "_p_smoke"));
        EXPECT_EQ(c.trailKept, first->detachParticleSystem(nullptr, unit->getEngineName() + "_p_fire"));
    }
}

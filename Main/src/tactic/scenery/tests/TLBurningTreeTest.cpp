// Trees set alight by blasts while burning is on: their fire and smoke above
// them, their end steps, their end at the first render at or after it (the
// effects themselves going between frames), and nothing left in the scene
// once the forests go.

#include "ForestTestSupport.h"
#include "TLBurningTree.h"

#include "OgreExt/Math.h"

#include <OgreParticleEmitter.h>
#include <OgreParticleSystem.h>
#include <OgreRenderOperation.h>

#include <OgreSceneManager.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// The emitter test works its expected figures out from the fire's rate of 20 and lives of 1 to 2,
// so those numbers have to change together.
const char* const FIRE_AND_SMOKE = R"(
particle_system TreesDamageSFX_Fire
{
    material BaseWhiteNoLighting
    quota 10
    emitter Point
    {
        emission_rate 20
        time_to_live_min 1
        time_to_live_max 2
    }
}
particle_system TreesDamageSFX_Smoke
{
    material BaseWhiteNoLighting
    quota 10
    emitter Point
    {
        emission_rate 10
        time_to_live_min 3
        time_to_live_max 4
    }
}
)";

// The first tree is the centre of each blast; the others stand 10 and about 12.4 units from it,
// inside the reach of 30. The third has another height, so effects placed at a fixed height would
// be noticed.
const Ogre::Vector3 TREES[] = {{1000, 5, 1000}, {1010, 5, 1000}, {1000, 8, 1012}};
// Beyond the reach of a blast of power 90 (30 units) at the first tree.
const Ogre::Vector3 APART(1040, 5, 1000);

// Time is moved by hand: blast and render both set the host's logic step before they call into the
// forest. A blast fixes the end steps, and a later render compares them with the step it was
// given.
class TLBurningTreeTest : public ForestFixture
{
protected:
    TLBurningTreeTest() : ForestFixture(HeadlessEngine::withParticles()) {}

    // Three trees close together and one apart, burning switched on.
    TLForest& grove(bool templates = true)
    {
        // Without the scripts the trees still burn and get a node, but their fire and smoke are
        // expected to be null.
        if (templates)
            HeadlessEngine::parseScript(FIRE_AND_SMOKE);
        TLForest& forest = pineForest(1.0f, 1000.0f);
        trees->fireableTrees = true;
        for (const Ogre::Vector3& p : TREES)
            forest.addTree(p);
        forest.addTree(APART);
        // A view is set up because the tests go on to render; the test that never renders plants
        // its trees without one.
        look(Ogre::Vector3(1000, 60, 1200), Ogre::Vector3(1000, 0, 1000), forest);
        return forest;
    }
    void blast(std::int32_t step)
    {
        // The step has to be set first, since end steps count from it: a blast at 40 gives ends
        // from 140 to 1039.
        host.logicSteps = step;
        trees->applyBlast(Ogre::Sphere(TREES[0], 5.0f), 90.0f);
    }
    // Renders the forest at that logic step; the vertices it draws.
    std::size_t render(TLForest& forest, std::int32_t step)
    {
        // Asking for the geometry is also what ends the trees that are due, so tests call this for
        // that effect even when they drop the count.
        host.logicSteps = step;
        Ogre::RenderOperation op;
        forest.getRenderOperation(op);
        return op.vertexData->vertexCount;
    }
    static bool stands(TLForest& forest, std::int32_t id)
    {
        // Searches just the leaf that holds the first tree. The three close trees are expected to
        // share it; a tree filed in another leaf would be reported as gone.
        TLForestCell::Trees& leaf = forest.getGrid().findLeaf(TREES[0])->getTrees();
        return std::any_of(leaf.begin(), leaf.end(), [id](const TLTreeInstance& tree) { return tree.id == id; });
    }
    std::map<std::int32_t, std::int32_t> endSteps(const TLForest& forest) const
    {
        // Keyed by tree id, so two snapshots compare equal whatever order the burning trees are
        // listed in.
        std::map<std::int32_t, std::int32_t> ends;
        for (const TLBurningTree& burning : forest.getBurningTrees())
            ends[burning.getTreeId()] = burning.getEndStep();
        return ends;
    }
    std::size_t systems() { return world.scene->objectCount("ParticleSystem"); }
};

// Where in the scenery table the next three draws make an emitter's times
// to live come out in order (or not): rate, minimum, maximum.
std::uint16_t positionWhereLivesCome(bool inOrder, float least, float most)
{
    // Each draw steps on before it reads, so from position p the rate takes entry p + 1, the
    // minimum p + 2 and the maximum p + 3. With lives of 1 and 2, entries 0.9 and 0.1 give 1.85
    // and 1.3, which is out of order; 0.1 and 0.9 give 0.65 and 3.7, in order. Equal values count
    // as out of order.
    const float* table = OgreExt::Math::getRandTableNoNet();
    for (std::uint32_t p = 0; p + 3 < 65536; ++p)
    {
        const float m = least * 0.5f + 1.5f * least * table[p + 2];
        const float big = most * 0.5f + 1.5f * most * table[p + 3];
        if ((m < big) == inOrder)
            return static_cast<std::uint16_t>(p);
    }
    // ASSERT macros need a void function, so this records the failure and still returns a
    // position.
    ADD_FAILURE() << "no such place in the table";
    return 0;
}
}

TEST_F(TLBurningTreeTest, aBlastSetsTheTreesInReachAlightAboveTheirFeetAndTheyStayDrawnUntilTheirEndStep)
{
    TLForest& forest = grove();
    // Counted after the grove is built, so the difference is what the fires add: one node per
    // burning tree, carrying two particle systems.
    const std::size_t nodesBefore = world.scene->nodeCount();
    const std::size_t perTree = forest.getTemplateVertices().size();
    blast(40);
    ASSERT_EQ(forest.getBurningTrees().size(), 3u);
    EXPECT_EQ(world.scene->nodeCount(), nodesBefore + 3);
    EXPECT_EQ(systems(), 6u);
    std::size_t index = 0;
    for (const TLBurningTree& burning : forest.getBurningTrees())
    {
        // Matching by index relies on the burning trees being listed in the order they were
        // planted.
        SCOPED_TRACE(index);
        // treeSize 12: the effects a quarter of it above the tree.
        const Ogre::Vector3 expected = TREES[index++] + Ogre::Vector3(0, 3, 0);
        Ogre::SceneNode* node = burning.getNode();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getParent(), world.root());
        EXPECT_EQ(node->getPosition(), expected);
        EXPECT_EQ(node->getOrientation(), Ogre::Quaternion::IDENTITY);
        // Only the prefix is compared; the rest of the name may differ from node to node.
        EXPECT_EQ(node->getName().rfind("DamagedTreeFX_un", 0), 0u) << node->getName();
        ASSERT_NE(burning.getFire(), nullptr);
        ASSERT_NE(burning.getSmoke(), nullptr);
        EXPECT_EQ(burning.getFire()->getParentSceneNode(), node);
        EXPECT_EQ(burning.getSmoke()->getParentSceneNode(), node);
        EXPECT_NE(burning.getFire()->getName(), burning.getSmoke()->getName());
        EXPECT_GE(burning.getEndStep(), 40 + 100);
        EXPECT_LE(burning.getEndStep(), 40 + 999);
    }
    // Four trees: three burning and the one apart. Step 41 is before the earliest possible end,
    // 140.
    EXPECT_EQ(render(forest, 41), 4 * perTree) << "burning trees are still drawn";

    // Each goes at the first render at or after its end step.
    const std::map<std::int32_t, std::int32_t> ends = endSteps(forest);
    // A set visits the steps in rising order, which matters because a tree that has gone can't
    // come back. Trees that drew the same step share one pass.
    std::set<std::int32_t> steps;
    for (const auto& entry : ends)
        steps.insert(entry.second);
    for (const std::int32_t step : steps)
    {
        SCOPED_TRACE(step);
        render(forest, step - 1);
        for (const auto& [id, end] : ends)
            EXPECT_EQ(stands(forest, id), end >= step) << "a step before";
        const std::size_t drawnVertices = render(forest, step);
        // Say the ends are 200, 350 and 350: at 200 two are left and three trees are drawn, at 350
        // none is left and just the one apart is drawn.
        std::size_t left = 0;
        for (const auto& [id, end] : ends)
        {
            EXPECT_EQ(stands(forest, id), end > step) << "at the step";
            left += end > step ? 1 : 0;
        }
        EXPECT_EQ(forest.getBurningTrees().size(), left);
        EXPECT_EQ(drawnVertices, (left + 1) * perTree);
        // The render leaves nodes and systems in the scene, so the counts below hold only after
        // this release.
        trees->releaseSpentFires();
        EXPECT_EQ(world.scene->nodeCount(), nodesBefore + left);
        EXPECT_EQ(systems(), 2 * left);
    }
    EXPECT_EQ(forest.getTreePositions(), std::vector<Ogre::Vector3>{APART});
}

TEST_F(TLBurningTreeTest, theRenderThatEndsTheFiresOnlyHidesThemAndTheyGoBetweenFrames)
{
    TLForest& forest = grove();
    const std::size_t nodesBefore = world.scene->nodeCount();
    blast(40);
    // Names are kept rather than pointers, because the burning entries are gone after the render
    // and the scene is then asked by name.
    std::vector<std::string> effects;
    for (const TLBurningTree& burning : forest.getBurningTrees())
        for (const Ogre::ParticleSystem* system : {burning.getFire(), burning.getSmoke()})
            effects.push_back(system->getName());
    ASSERT_EQ(effects.size(), 6u);

    // The engine may still hold the effects in the queue of the render
    // that asks the forest for its geometry.
    render(forest, 40 + 999);
    // 1039 is the latest end a blast at 40 can give, so one render ends all three whatever was
    // drawn.
    EXPECT_TRUE(forest.getBurningTrees().empty());
    EXPECT_EQ(forest.countSpentFires(), 3u);
    Ogre::SceneManager& scene = *world.root()->getCreator();
    for (const std::string& name : effects)
    {
        // Asserted first because asking the scene for an unknown system throws.
        ASSERT_TRUE(scene.hasParticleSystem(name)) << name;
        EXPECT_FALSE(scene.getParticleSystem(name)->isVisible()) << name;
    }

    trees->releaseSpentFires();
    EXPECT_EQ(forest.countSpentFires(), 0u);
    EXPECT_EQ(world.scene->nodeCount(), nodesBefore);
    EXPECT_EQ(systems(), 0u);
}

TEST_F(TLBurningTreeTest, aSecondBlastDrawsAgainButKeepsTheFirstEndSteps)
{
    TLForest& forest = grove();
    blast(40);
    const std::map<std::int32_t, std::int32_t> first = endSteps(forest);
    // A copy of the position, not a reference, so the next blast doesn't move it.
    const std::uint16_t before = OgreExt::Math::getRandPosNoNet();
    blast(90);
    // The cast keeps the difference right when the 16-bit position wraps: from 65534 to 1 is still
    // 3.
    EXPECT_EQ(static_cast<std::uint16_t>(OgreExt::Math::getRandPosNoNet() - before), 3) << "one draw per tree";
    EXPECT_EQ(endSteps(forest), first);
    EXPECT_EQ(systems(), 6u);
}

TEST_F(TLBurningTreeTest, switchingBurningOffEndsEveryFireAtTheNextRender)
{
    TLForest& forest = grove();
    const std::size_t nodesBefore = world.scene->nodeCount();
    blast(40);
    // The switch takes effect when the forest is next drawn, not here. The render at 41 comes
    // before any end step, so the switch alone explains the trees going.
    trees->fireableTrees = false;
    EXPECT_EQ(forest.getBurningTrees().size(), 3u) << "until the forest is drawn";
    render(forest, 41);
    EXPECT_TRUE(forest.getBurningTrees().empty());
    EXPECT_EQ(forest.getTreePositions(), std::vector<Ogre::Vector3>{APART});
    trees->releaseSpentFires();
    EXPECT_EQ(world.scene->nodeCount(), nodesBefore);
    EXPECT_EQ(systems(), 0u);

    // And with it off a blast removes the trees it reaches at once.
    forest.addTree(TREES[0]);
    // No render follows: with burning off the blast itself takes the tree away.
    blast(50);
    EXPECT_TRUE(forest.getBurningTrees().empty());
    EXPECT_EQ(forest.getTreePositions(), std::vector<Ogre::Vector3>{APART});
}

TEST_F(TLBurningTreeTest, withoutTheTemplatesTheTreesBurnUnseenAndStillVanishAtTheirEndStep)
{
    TLForest& forest = grove(false);
    // Starting from step 0 puts the ends at 100 to 999, so the render at 999 covers them all.
    blast(0);
    ASSERT_EQ(forest.getBurningTrees().size(), 3u);
    for (const TLBurningTree& burning : forest.getBurningTrees())
    {
        EXPECT_EQ(burning.getFire(), nullptr);
        EXPECT_EQ(burning.getSmoke(), nullptr);
        EXPECT_EQ(burning.getNode()->numAttachedObjects(), 0u);
    }
    render(forest, 999);
    EXPECT_TRUE(forest.getBurningTrees().empty());
    EXPECT_EQ(forest.getTreePositions(), std::vector<Ogre::Vector3>{APART});
}

TEST_F(TLBurningTreeTest, destroyingTheForestsWhileTreesBurnLeavesTheSceneAsBeforeTheBlast)
{
    HeadlessEngine::parseScript(FIRE_AND_SMOKE);
    // Counted before the forest is made, unlike in the other tests, because the forest goes too
    // and must leave nothing of its own behind.
    const std::size_t nodes = world.scene->nodeCount();
    const std::size_t before = systems();
    TLForest& forest = pineForest(1.0f, 1000.0f);
    trees->fireableTrees = true;
    for (const Ogre::Vector3& p : TREES)
        forest.addTree(p);
    blast(10);
    ASSERT_EQ(forest.getBurningTrees().size(), 3u);
    // No render or release comes first, so destruction alone has to clear fires that are still
    // burning. The forest reference must not be used after this.
    trees.reset();
    EXPECT_EQ(world.scene->nodeCount(), nodes);
    EXPECT_EQ(systems(), before);
}

TEST_F(TLBurningTreeTest, theEmitterVariesItsRateAndKeepsItsShortestLifeBelowItsLongest)
{
    HeadlessEngine::parseScript(FIRE_AND_SMOKE);
    const float* table = OgreExt::Math::getRandTableNoNet();
    for (const bool inOrder : {true, false})
    {
        SCOPED_TRACE(inOrder ? "drawn in order" : "drawn reversed");
        Ogre::ParticleSystem* fire = OgreExt::ParticleSystems::createSystem(
            inOrder ? "ordered" : "reversed", TLBurningTree::FIRE_TEMPLATE, *world.scene);
        ASSERT_NE(fire, nullptr);
        const std::uint16_t p = positionWhereLivesCome(inOrder, 1.0f, 2.0f);
        // Places the generator so that the next three draws are the ones the search looked at.
        OgreExt::Math::getRandPosNoNet() = p;
        TLBurningTree::randomizeEmitter(fire);
        // The rate runs from 0.7 to 1.3 times the template's 20, hence the bounds 14 and 26.
        const float rate = 20.0f * 0.7f + 20.0f * 0.6f * table[p + 1];
        const float least = 0.5f + 1.5f * table[p + 2];
        const float most = 1.0f + 3.0f * table[p + 3];
        const Ogre::ParticleEmitter& emitter = *fire->getEmitter(0);
        EXPECT_FLOAT_EQ(emitter.getEmissionRate(), rate);
        EXPECT_GE(emitter.getEmissionRate(), 14.0f);
        EXPECT_LE(emitter.getEmissionRate(), 26.0f);
        // Lives drawn in the wrong order are swapped, and the longer gets 0.01 more so that two
        // equal draws still differ: 1.85 and 1.3 become 1.3 and 1.86.
        EXPECT_FLOAT_EQ(emitter.getMinTimeToLive(), inOrder ? least : most);
        EXPECT_FLOAT_EQ(emitter.getMaxTimeToLive(), inOrder ? most : least + 0.01f);
        EXPECT_LT(emitter.getMinTimeToLive(), emitter.getMaxTimeToLive());
        OgreExt::ParticleSystems::destroySystem(fire);
    }
    // A system without an emitter, or none at all, is left as it is.
    TLBurningTree::randomizeEmitter(nullptr);
    // Created without a template, so it has no emitter; the unmoved position shows that no draw is
    // spent on it.
    Ogre::ParticleSystem* bare = world.scene->createParticleSystem("bare", 5);
    const std::uint16_t before = OgreExt::Math::getRandPosNoNet();
    TLBurningTree::randomizeEmitter(bare);
    EXPECT_EQ(OgreExt::Math::getRandPosNoNet(), before);
    world.scene->destroyParticleSystem(bare);
}

// The one renderable that draws the shadows of every forest's near trees:
// the lists the forests fill, the buffer that grows to hold them, and what a
// forest's rebuild leaves in it.

#include "ForestTestSupport.h"
#include "TLTreeShadows.h"

#include <OgreRenderOperation.h>

#include <cstring>
#include <functional>

namespace
{
// Works on hand-filled lists as well as on those a real forest fills. The helpers read the
// vertices back out of the hardware buffer, so a test sees what would be drawn and not merely what
// was listed.
class TLTreeShadowsTest : public ForestFixture
{
protected:
    // What the renderable draws at its next render, vertex by vertex.
    static std::vector<TLForestVertex> drawn(TLTreeShadows& shadows)
    {
        // Asking for the render operation is what brings changed lists into the buffer and leaves
        // the renderable clean. A test that wants to see isDirty() after its own steps must
        // therefore look before it calls this.
        Ogre::RenderOperation op;
        shadows.getRenderOperation(op);
        EXPECT_EQ(op.operationType, Ogre::RenderOperation::OT_TRIANGLE_LIST);
        EXPECT_FALSE(op.useIndexes);
        std::vector<TLForestVertex> vertices(op.vertexData->vertexCount);
        if (!vertices.empty())
            op.vertexData->vertexBufferBinding->getBuffer(0)->readData(
                op.vertexData->vertexStart * sizeof(TLForestVertex), vertices.size() * sizeof(TLForestVertex),
                vertices.data());
        return vertices;
    }
    // The first and third values both follow x, so vertices made from different x differ and a
    // lost or swapped one shows in a comparison.
    static TLForestVertex vertex(float x) { return TLForestVertex{x, 0.25f, -x, 0.5f, 0.75f}; }
    static std::vector<TLForestVertex> vertices(float first, int count)
    {
        std::vector<TLForestVertex> all;
        for (int i = 0; i < count; ++i)
            all.push_back(vertex(first + float(i)));
        return all;
    }
    // Compares bytes, not float values: vertex(0) holds a negative zero, which would not match a
    // plain zero. It works here because both sides copy the same source values or go through the
    // same arithmetic.
    static bool same(const std::vector<TLForestVertex>& a, const std::vector<TLForestVertex>& b)
    {
        // An empty list may have no storage at all.
        return a.size() == b.size() &&
               (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(TLForestVertex)) == 0);
    }
    // Replaces the renderable of an earlier call, so a reference from that call must not be used
    // any more. Each one gets a scene node of its own.
    TLTreeShadows& fresh()
    {
        shadows = std::make_unique<TLTreeShadows>(world.root()->createChildSceneNode());
        return *shadows;
    }

    std::unique_ptr<TLTreeShadows> shadows;
};
}

TEST_F(TLTreeShadowsTest, theManagersRenderableHangsOnTheForestsRootInItsQueueWithTheShadowMaterial)
{
    Ogre::MaterialManager::getSingleton().create(TLTreeShadows::MATERIAL, Ogre::RGN_DEFAULT);
    TLTreeShadows& made = makeTrees().getShadows();
    EXPECT_EQ(made.getParentSceneNode(), trees->getRootNode());
    EXPECT_EQ(made.getRenderQueueGroup(), 85);
    EXPECT_EQ(made.getMaterial()->getName(), "Trees_Shadows");
    EXPECT_EQ(made.getCapacity(), 1);
    EXPECT_FALSE(made.isDirty());
    EXPECT_TRUE(drawn(made).empty());
    // The manager takes its root node with it; the checks through `made` have to come before this.
    trees.reset();
    EXPECT_FALSE(world.scene->hasSceneNode(TLTreeManager::ROOT_NODE));
}

TEST_F(TLTreeShadowsTest, aListComesOnlyFromAClearAndOnlyChangesOfAListMakeItDirty)
{
    using Steps = std::function<void(TLTreeShadows&)>;
    // `hasList` tells a missing list (null) from an empty one: a forest has none until its first
    // clear, and a vertex added before that is dropped without making anything dirty.
    struct Case
    {
        const char* label;
        Steps steps;
        bool hasList;
        std::size_t listed;
        bool dirty;
    };
    const Case cases[] = {
        {"a vertex for a forest without a list", [](TLTreeShadows& s) { s.addVertex("Pine", vertex(1)); }, false, 0,
         false},
        {"the first clear", [](TLTreeShadows& s) { s.clearForest("Pine"); }, true, 0, false},
        {"the first clear while another list changed",
         [](TLTreeShadows& s) {
             s.clearForest("Palm");
             s.addVertex("Palm", vertex(1));
             // A first clear adds nothing to draw, but it must not reset the flag that the palm's
             // vertex has just set.
             s.clearForest("Pine");
         },
         true, 0, true},
        {"vertices after the first clear",
         [](TLTreeShadows& s) {
             s.clearForest("Pine");
             s.addVertex("Pine", vertex(1));
             s.addVertex("Pine", vertex(2));
         },
         true, 2, true},
        {"a second clear after a render",
         [](TLTreeShadows& s) {
             s.clearForest("Pine");
             // The render leaves the renderable clean, so the dirty flag at the end can only come
             // from the second clear.
             drawn(s);
             s.clearForest("Pine");
         },
         true, 0, true},
    };
    for (const Case& c : cases)
    {
        TLTreeShadows& s = fresh();
        c.steps(s);
        const std::vector<TLForestVertex>* list = s.getVertices("Pine");
        EXPECT_EQ(list != nullptr, c.hasList) << c.label;
        EXPECT_EQ(list != nullptr ? list->size() : 0u, c.listed) << c.label;
        EXPECT_EQ(s.isDirty(), c.dirty) << c.label;
    }
}

TEST_F(TLTreeShadowsTest, theBufferDoublesFromOneUntilTheListsFitAndNeverShrinks)
{
    struct Case
    {
        int vertices;
        std::int32_t capacity;
    };
    // One after the other on one renderable.
    const Case cases[] = {{0, 1}, {1, 1}, {2, 2}, {5, 8}, {3, 8}, {9, 16}, {0, 16}};
    TLTreeShadows& s = fresh();
    for (const Case& c : cases)
    {
        // The first clear creates the list; the later ones empty it, or the counts of the cases
        // would add up.
        s.clearForest("Pine");
        for (const TLForestVertex& v : vertices(0.0f, c.vertices))
            s.addVertex("Pine", v);
        // The draw comes before the capacity checks because the buffer grows only when it is
        // rendered.
        EXPECT_TRUE(same(drawn(s), vertices(0.0f, c.vertices))) << c.vertices;
        EXPECT_EQ(s.getCapacity(), c.capacity) << c.vertices;
        EXPECT_EQ(s.getVertexBuffer()->getNumVertices(), static_cast<std::size_t>(c.capacity)) << c.vertices;
        EXPECT_FALSE(s.isDirty()) << c.vertices;
    }
}

TEST_F(TLTreeShadowsTest, theListsAreDrawnOneAfterTheOtherAndAClearedOneDrawsNoMore)
{
    TLTreeShadows& s = fresh();
    s.clearForest("Pine");
    s.clearForest("Palm");
    for (const TLForestVertex& v : vertices(10.0f, 2))
        s.addVertex("Pine", v);
    for (const TLForestVertex& v : vertices(20.0f, 3))
        s.addVertex("Palm", v);
    const std::vector<TLForestVertex> all = drawn(s);
    ASSERT_EQ(all.size(), 5u);
    // Each list whole, in either order.
    const std::vector<TLForestVertex> pine = vertices(10.0f, 2), palm = vertices(20.0f, 3);
    std::vector<TLForestVertex> pineFirst = pine, palmFirst = palm;
    pineFirst.insert(pineFirst.end(), palm.begin(), palm.end());
    palmFirst.insert(palmFirst.end(), pine.begin(), pine.end());
    EXPECT_TRUE(same(all, pineFirst) || same(all, palmFirst));

    // The palm's three vertices go, and the pine's two must still be drawn whole although their
    // own list did not change.
    s.clearForest("Palm");
    EXPECT_TRUE(same(drawn(s), pine));
}

TEST_F(TLTreeShadowsTest, aForestRebuiltFarFromItsTreesLeavesNoShadowToDraw)
{
    TreeMeshes::make("shadowed", TreeLayout::SEPARATE, true);
    writeKinds(kind("Palm", "shadowed", "palm_unit", 1.0f, 1000.0f) +
               kind("Fir", "shadowed", "fir_unit", 1.0f, 1000.0f));
    makeTrees();
    TLForest& palms = *trees->getForest("Palm");
    TLForest& firs = *trees->getForest("Fir");
    TLTreeShadows& s = trees->getShadows();
    // The camera stands at z = 0, so the palm is about 300 away and the fir about 700. Half of the
    // range of 1000 is 500, which puts only the palm among the near trees.
    const Ogre::Vector3 palmAt(0, 5, -300);
    palms.addTree(palmAt);
    // In view, but beyond half the range.
    firs.addTree(Ogre::Vector3(0, 5, -700));
    Ogre::RenderOperation op;
    look(Ogre::Vector3(0, 50, 0), Ogre::Vector3(0, 50, -100), palms);
    // look() is given the palms alone, so the firs are told of the camera here.
    firs._notifyCurrentCamera(camera);
    // Each forest refills its shadow list while it is asked for its own render operation, so both
    // calls must come before the shadows are drawn.
    palms.getRenderOperation(op);
    firs.getRenderOperation(op);
    // The fir itself is drawn, so its empty shadow list is due to its distance and not to its
    // being out of view.
    EXPECT_EQ(firs.getTreesWritten(), 1u);
    ASSERT_NE(s.getVertices("Fir"), nullptr);
    EXPECT_TRUE(s.getVertices("Fir")->empty());
    std::vector<TLForestVertex> palmShadow = TreeMeshes::part(2);
    // The expected shadow is the mesh's shadow part moved to the tree's position, with its other
    // values unchanged.
    for (TLForestVertex& v : palmShadow)
    {
        v.x += palmAt.x;
        v.y += palmAt.y;
        v.z += palmAt.z;
    }
    EXPECT_TRUE(same(drawn(s), palmShadow)) << "the palm's shadow alone";

    // From z = 2000 the palm is about 2300 away, past its whole range. Its rebuild must still
    // clear the list, or the shadow of the last view would stay on the ground.
    look(Ogre::Vector3(0, 50, 2000), Ogre::Vector3(0, 50, -100), palms);
    palms.getRenderOperation(op);
    firs.getRenderOperation(op);
    EXPECT_TRUE(drawn(s).empty());
}

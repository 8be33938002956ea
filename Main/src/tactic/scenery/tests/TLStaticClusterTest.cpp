/*
 * Checks how a cluster of static scenery keeps its renderables, its level nodes and its objects.
 * Under fast update a cluster has four nodes, which setLod and attachDeadNode hang under unitRoot,
 * and its level renderables sit on those nodes. A normal cluster has no such nodes; its
 * renderables wait in a queue until statics->update() attaches them to unitRoot. Filling follows a
 * fixed order: openRenderable, then appendIndices, then unlockPending, which closes all that was
 * opened. Freed geometry likewise stays in place until the next update.
 */
#include "StaticGeometryTestSupport.h"

#include "TLStaticCluster.h"

#include <OgreSceneNode.h>

#include <array>

class TLStaticClusterTest : public StaticSceneryFixture
{
protected:
    // A cluster of a fast-update battle, with its four level nodes.
    TLStaticCluster& fastCluster()
    {
        // The switch is set before makeStatics, so that the manager and its clusters are made
        // under it.
        setFastUpdate(true);
        return *makeStatics().findCluster(Ogre::Vector3(500, 0, 500));
    }
    // A level counts as shown when its node hangs directly under unitRoot; no visibility flag is
    // consulted.
    std::array<bool, 4> shown(const TLStaticCluster& cluster) const
    {
        std::array<bool, 4> result{};
        for (int lod = 0; lod < 4; ++lod)
            result[lod] = cluster.getLodNode(lod)->getParent() == unitRoot;
        return result;
    }
    // Every renderable of the cluster with a box's vertices, ready to draw.
    void fillRenderables(TLStaticCluster& cluster, const std::string& meshName)
    {
        Ogre::Entity* entity = entityOf(TestMeshes::makeBox(meshName, TestLayout::INTERLEAVED));
        // The box has two sub-entities with a material each, so the cluster ends up with two
        // renderables of 12 vertices.
        for (int i : {0, 1})
        {
            TLStaticRenderable* renderable = cluster.getRenderable(entity->getSubEntity(i)->getMaterial());
            renderable->getImpl().addVertices(entity->getSubEntity(i), Ogre::Matrix4::IDENTITY,
                                              renderable->boundingBox());
            // Indices may be appended only between this call and unlockPending, which closes both
            // renderables after the loop.
            cluster.openRenderable(*renderable);
            const std::int32_t indices[] = {0, 1, 2};
            renderable->getImpl().appendIndices(indices, 3);
        }
        cluster.unlockPending();
    }
};

TEST_F(TLStaticClusterTest, fastUpdateMakesFourHiddenLevelNodes)
{
    TLStaticCluster& cluster = fastCluster();
    std::set<std::string> names;
    for (int lod = 0; lod < 4; ++lod)
    {
        Ogre::SceneNode* node = cluster.getLodNode(lod);
        ASSERT_NE(nullptr, node);
        // New nodes hang nowhere, which fits the current level of -1 checked below: nothing is
        // shown until a level is set.
        EXPECT_EQ(nullptr, node->getParent());
        // rfind with position 0 looks only at the start of the name, so a result of 0 means the
        // prefix is there.
        EXPECT_EQ(0, node->getName().rfind("TLStaticCluster_un", 0)) << node->getName();
        // The suffix is six characters long because a level has one digit, as in "_Lod_2". What
        // stands before it goes into the set, so four entries prove that the nodes differ by more
        // than their level.
        EXPECT_EQ("_Lod_" + std::to_string(lod), node->getName().substr(node->getName().size() - 6));
        names.insert(node->getName().substr(0, node->getName().size() - 6));
    }
    EXPECT_EQ(4u, names.size()) << "each node takes a name of its own";
    EXPECT_EQ(-1, cluster.getCurrentLod());

    setFastUpdate(false);
    makeStatics();
    TLStaticCluster* normal = statics->findCluster(Ogre::Vector3::ZERO);
    EXPECT_FALSE(statics->isFastUpdate());
    for (int lod = 0; lod < 4; ++lod)
        EXPECT_EQ(nullptr, normal->getLodNode(lod));
}

TEST_F(TLStaticClusterTest, setLodShowsOneOfTheFirstThreeNodes)
{
    // `from` is set first and `to` is the call under test; `shown` is the state expected of nodes
    // 0 to 3 afterwards.
    struct Case { const char* what; int from; int to; std::array<bool, 4> shown; };
    const Case cases[] = {
        {"-1 again changes nothing", -1, -1, {true, false, false, false}},
        {"3 hides the first three", 1, 3, {false, false, false, false}},
        {"1 shows node 1 alone", -1, 1, {false, true, false, false}},
        {"0 after 2", 2, 0, {true, false, false, false}},
        {"-1 hides all", 2, -1, {false, false, false, false}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TLStaticCluster& cluster = fastCluster();
        cluster.setLod(c.from);
        // Shown by someone else: setLod to the current level leaves it so.
        if (c.from == -1)
            unitRoot->addChild(cluster.getLodNode(0));
        // Node 0, hung up by hand, tells two paths apart. From -1 to -1 the call returns without
        // touching it, but from -1 to 1 it must go, so setLod has to clear nodes it did not show
        // itself. Level 3 shows nothing: node 3 appears only through attachDeadNode.
        cluster.setLod(c.to);
        EXPECT_EQ(c.shown, shown(cluster));
        EXPECT_EQ(c.to, cluster.getCurrentLod());
    }
}

TEST_F(TLStaticClusterTest, theDeadNodeStaysShownWhateverTheLevel)
{
    TLStaticCluster& cluster = fastCluster();
    cluster.attachDeadNode();
    // The second call must find the node already attached, since Ogre throws when a node that has
    // a parent is added again.
    cluster.attachDeadNode();
    for (int lod : {0, 3, -1, 2})
    {
        // The levels include 3 and -1, which hide the first three nodes; node 3 must survive those
        // as well.
        cluster.setLod(lod);
        EXPECT_TRUE(shown(cluster)[3]) << lod;
    }
}

TEST_F(TLStaticClusterTest, normalClustersHaveNoNodesToSwitch)
{
    TLStaticCluster* cluster = makeStatics().findCluster(Ogre::Vector3::ZERO);
    const std::size_t children = unitRoot->numChildren();
    cluster->setLod(-1);
    cluster->setLod(2);
    cluster->attachDeadNode();
    // The level is still recorded although there is no node to show, and the count of children
    // proves that the root was left alone.
    EXPECT_EQ(2, cluster->getCurrentLod());
    EXPECT_EQ(children, unitRoot->numChildren());
}

TEST_F(TLStaticClusterTest, aRenderableIsMadeOncePerMaterialAndQueuedForTheScene)
{
    TLStaticCluster* cluster = makeStatics().findCluster(Ogre::Vector3::ZERO);
    TLStaticRenderable* red = cluster->getRenderable(TestMeshes::material(TestMeshes::RED));
    TLStaticRenderable* blue = cluster->getRenderable(TestMeshes::material(TestMeshes::BLUE));
    // Asking again for the same material returns the renderable already made, so the three calls
    // leave two entries, and two in the attach queue.
    EXPECT_EQ(red, cluster->getRenderable(TestMeshes::material(TestMeshes::RED)));
    EXPECT_NE(red, blue);
    EXPECT_EQ(2u, cluster->getRenderables().size());
    EXPECT_EQ(2u, statics->getAttachQueueSize());
    // An empty material pointer is answered with null instead of a new renderable.
    EXPECT_EQ(nullptr, cluster->getRenderable(Ogre::MaterialPtr()));
    EXPECT_FALSE(red->isAttached()) << "only the update attaches";
    // The update empties the wait: both renderables now hang on unitRoot itself, as a normal
    // cluster has no level nodes.
    statics->update();
    EXPECT_EQ(unitRoot, red->getParentSceneNode());
    EXPECT_EQ(unitRoot, blue->getParentSceneNode());
}

TEST_F(TLStaticClusterTest, levelRenderablesHangOnTheirNodeAtOnce)
{
    TLStaticCluster& cluster = fastCluster();
    TLStaticRenderable* renderable = cluster.getLodRenderable(2, TestMeshes::material(TestMeshes::RED));
    ASSERT_NE(nullptr, renderable);
    // The renderable can go onto its node at once, without the attach queue, because the node
    // itself is still outside the scene.
    EXPECT_EQ(cluster.getLodNode(2), renderable->getParentSceneNode());
    EXPECT_EQ(renderable, cluster.getLodRenderable(2, TestMeshes::material(TestMeshes::RED)));
    EXPECT_EQ(1u, cluster.getLodRenderables(2).size());
    EXPECT_TRUE(cluster.getLodRenderables(1).empty());
    EXPECT_EQ(0u, statics->getAttachQueueSize());
    // Levels run from 0 to 3; these are the values just outside on either side.
    for (int lod : {-1, 4})
        EXPECT_EQ(nullptr, cluster.getLodRenderable(lod, TestMeshes::material(TestMeshes::RED)));
}

TEST_F(TLStaticClusterTest, aRenderableOpenedTwiceInOneVisitIsPendingOnce)
{
    TLStaticCluster* cluster = makeStatics().findCluster(Ogre::Vector3::ZERO);
    TLStaticRenderable* red = cluster->getRenderable(TestMeshes::material(TestMeshes::RED));
    TLStaticRenderable* blue = cluster->getRenderable(TestMeshes::material(TestMeshes::BLUE));
    const std::int32_t first[] = {4, 5, 6};
    const std::int32_t second[] = {7, 8, 9};
    for (const std::int32_t* list : {first, second})
    {
        // The second opening in the same visit must neither clear the indices 4, 5, 6 nor list the
        // renderable again.
        cluster->openRenderable(*red);
        red->getImpl().appendIndices(list, 3);
    }
    cluster->openRenderable(*blue);
    // Pending renderables stand in the order of their first opening.
    EXPECT_EQ((std::vector<TLStaticRenderable*>{red, blue}), cluster->getPending());
    EXPECT_TRUE(red->getImpl().isFilling());

    cluster->unlockPending();
    EXPECT_TRUE(cluster->getPending().empty());
    EXPECT_FALSE(red->getImpl().isFilling());
    EXPECT_FALSE(blue->getImpl().isFilling());
    EXPECT_EQ((std::vector<std::int32_t>{4, 5, 6, 7, 8, 9}), TestMeshes::readIndices(red->getImpl()));
    // Blue was opened but got no indices; closing it must work and leave a count of 0.
    EXPECT_EQ(0u, blue->getImpl().getIndexCount());

    // The next visit starts the list anew.
    cluster->openRenderable(*red);
    red->getImpl().appendIndices(second, 3);
    cluster->unlockPending();
    // The first opening after unlockPending drops the six old indices, so only the three new ones
    // remain.
    EXPECT_EQ((std::vector<std::int32_t>{7, 8, 9}), TestMeshes::readIndices(red->getImpl()));
}

TEST_F(TLStaticClusterTest, freeGeometryEmptiesAndDetachesEveryRenderableAtTheNextUpdate)
{
    TLStaticCluster* cluster = makeStatics().findCluster(Ogre::Vector3::ZERO);
    fillRenderables(*cluster, "freed");
    // This update attaches the renderables; without it the parent check after freeGeometry would
    // have nothing to find.
    statics->update();
    ASSERT_EQ(2u, cluster->getRenderables().size());
    cluster->freeGeometry();
    // The whole cluster takes one place in the sync queue, however many renderables it has.
    EXPECT_EQ(1u, statics->getSyncQueueSize());
    for (const auto& entry : cluster->getRenderables())
    {
        SCOPED_TRACE(entry.first);
        EXPECT_EQ(12u, entry.second->getImpl().getVertexCount()) << "the buffers change in the update";
        EXPECT_EQ(unitRoot, entry.second->getParentSceneNode()) << "the scene changes in the update";
    }
    // Now the queued work is done: vertex counts fall to 0 and the renderables leave the scene,
    // but their entries stay in the cluster's map.
    statics->update();
    EXPECT_EQ(0u, statics->getSyncQueueSize());
    for (const auto& entry : cluster->getRenderables())
    {
        EXPECT_EQ(0u, entry.second->getImpl().getVertexCount()) << entry.first;
        EXPECT_FALSE(entry.second->isAttached()) << entry.first;
    }
}

TEST_F(TLStaticClusterTest, rebuildRewritesEveryLevelAndCloses)
{
    TLStaticCluster& cluster = fastCluster();
    std::vector<TLStaticRenderable*> renderables;
    for (int lod = 0; lod < 4; ++lod)
    {
        TLStaticRenderable* renderable = cluster.getLodRenderable(lod, TestMeshes::material(TestMeshes::RED));
        cluster.openRenderable(*renderable);
        // Each level starts with three indices, so that a count of 0 after the rebuild shows the
        // old contents were dropped.
        const std::int32_t indices[] = {1, 2, 3};
        renderable->getImpl().appendIndices(indices, 3);
        renderables.push_back(renderable);
    }
    cluster.unlockPending();
    // The flag is cleared first, so that isBuilt() below can be true only through rebuild().
    cluster.setBuilt(false);
    cluster.rebuild();
    EXPECT_TRUE(cluster.isBuilt());
    EXPECT_TRUE(cluster.getPending().empty());
    for (TLStaticRenderable* renderable : renderables)
    {
        EXPECT_FALSE(renderable->getImpl().isFilling());
        EXPECT_EQ(0u, renderable->getImpl().getIndexCount()) << "no object wrote into it";
    }
}

TEST_F(TLStaticClusterTest, removeObjectForgetsOnlyThatObject)
{
    TLStaticCluster* cluster = makeStatics().findCluster(Ogre::Vector3::ZERO);
    // The cluster keeps the objects' addresses and never reads them here.
    std::array<char, 3> places{};
    auto object = [&](int i) { return reinterpret_cast<TLStaticObject*>(&places[i]); };
    for (int i : {0, 1, 2})
        cluster->addObject(object(i));
    cluster->removeObject(object(1));
    // Removing an object that is no longer listed must change nothing; the other two keep their
    // order.
    cluster->removeObject(object(1));
    EXPECT_EQ((std::vector<TLStaticObject*>{object(0), object(2)}), cluster->getObjects());
}

/*
 * Checks the manager that sorts static scenery into square leaf clusters, shares one entity per
 * mesh, and hands renderables from other threads to the scene. The tests build it through the
 * fixture's makeStatics(), which can be called again for a fresh manager, so configuration and
 * resources must be in place before that call. Positions go through findCluster, which makes
 * clusters on demand. Renderables go through the attach and detach queues and reach the unit
 * root's scene node during update(). The last tests check that destroying the manager removes its
 * registration and its scene objects.
 */
#include "StaticGeometryTestSupport.h"

#include <OgreSceneNode.h>
#include <OgreSphere.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

class TLStaticObjectManagerTest : public StaticSceneryFixture
{
protected:
    // Copies the node's list in the node's own order, so a test can compare the attach order
    // directly or sort the copy without touching the scene.
    std::vector<Ogre::MovableObject*> attachedToUnitRoot() const
    {
        std::vector<Ogre::MovableObject*> attached;
        for (Ogre::MovableObject* object : unitRoot->getAttachedObjects())
            attached.push_back(object);
        return attached;
    }
    // The returned vector owns the renderables, while the queues are given raw pointers. A test
    // must therefore keep the vector alive as long as the manager may still attach or detach its
    // elements.
    std::vector<std::unique_ptr<TLStaticRenderable>> makeRenderables(int count) const
    {
        std::vector<std::unique_ptr<TLStaticRenderable>> made;
        for (int i = 0; i < count; ++i)
            made.push_back(std::make_unique<TLStaticRenderable>(TestMeshes::material(TestMeshes::RED)));
        return made;
    }
};

TEST_F(TLStaticObjectManagerTest, leafNamesAreBase36InLowerCase)
{
    // The cases sit where a digit or the length changes: 9 to 10 moves from digits to letters, 35
    // to 36 adds a place. 4095 is 3 * 1296 + 5 * 36 + 27, and 27 is the letter r, hence "35r".
    struct Case { int id; const char* name; };
    for (const Case& c : {Case{0, "0"}, Case{9, "9"}, Case{10, "a"}, Case{35, "z"}, Case{36, "10"},
                          Case{1295, "zz"}, Case{4095, "35r"}})
        EXPECT_EQ(c.name, TLStaticObjectManager::leafName(c.id)) << c.id;
}

TEST_F(TLStaticObjectManagerTest, findClusterMakesTheLeafsClusterOnceWithItsCentreAndFile)
{
    makeStatics().setCacheStem("cache/level7");
    struct Case { Ogre::Vector3 position; const char* file; Ogre::Vector3 centre; };
    // Leaves are 2000 units wide. An x of -61500 falls between -62000 and -60000, so the centre is
    // -61000. Height plays no part: 250 and -40 both give a centre at y 0. The file name is the
    // stem, an underscore, the leaf's base-36 name and the extension.
    const Case cases[] = {
        {{-63000, 0, -63000}, "cache/level7_0.svb", {-63000, 0, -63000}},
        {{63999, 250, 62001}, "cache/level7_35r.svb", {63000, 0, 63000}},
        {{-61500, -40, -63999}, "cache/level7_1.svb", {-61000, 0, -63000}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        TLStaticCluster* cluster = statics->findCluster(c.position, "House");
        ASSERT_NE(nullptr, cluster);
        EXPECT_EQ(c.file, cluster->getFileName());
        EXPECT_EQ(c.centre, cluster->getCentre());
        // Asking again from another point of the same leaf must return the same object, otherwise
        // one leaf would have two clusters writing to one file name.
        EXPECT_EQ(cluster, statics->findCluster(c.centre));
        EXPECT_EQ(TLStaticCluster::STATE_LOADED, cluster->getState());
    }
    // Six lookups in three leaves must leave three clusters, which shows that the repeated lookups
    // added none to the tree.
    int clusters = 0;
    statics->getRoot().forEachCluster([&](TLStaticCluster&) { ++clusters; });
    EXPECT_EQ(3, clusters);
    // Positions inside the area are filed without a warning, even 63999, one unit from the edge.
    EXPECT_EQ(0, world.log.countContaining("findCluster"));
}

TEST_F(TLStaticObjectManagerTest, aPositionOutsideTheAreaIsFiledAtTheBorderWithOneWarning)
{
    makeStatics();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { const char* object; Ogre::Vector3 position; Ogre::Vector3 centre; };
    // Each axis is clamped by itself: 70000 goes to the last leaf's centre at 63000, while its z
    // of 500 still picks the leaf centred on 1000. NaN, which compares false with everything, must
    // end in the lowest leaf rather than in no leaf at all.
    const Case cases[] = {
        {"Tower", {70000, 0, 500}, {63000, 0, 1000}},
        {"Pier", {-1e9f, 0, -90000}, {-63000, 0, -63000}},
        {"Ghost", {nan, 0, 500}, {-63000, 0, 1000}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.object);
        // The log keeps growing over the loop, so the check is on the increase. Pier is outside on
        // both axes and still adds a single warning.
        const int before = world.log.countContaining("findCluster");
        TLStaticCluster* cluster = statics->findCluster(c.position, c.object);
        ASSERT_NE(nullptr, cluster);
        EXPECT_EQ(c.centre, cluster->getCentre());
        EXPECT_EQ(before + 1, world.log.countContaining("findCluster"));
        // The warning has to name the object in quotes, so that a level designer can find the
        // misplaced one.
        EXPECT_EQ(1, world.log.countContaining(std::string("'") + c.object + "'"));
    }
    // On the border of two leaves as well: the one asked first takes it.
    TLStaticCluster* border = statics->findCluster(Ogre::Vector3(70000, 0, 0), "Lighthouse");
    EXPECT_EQ(63000.0f, border->getCentre().x);
    // z 0 is the shared edge of the leaves centred on -1000 and 1000. Either is acceptable, so
    // only the distance from the axis is checked.
    EXPECT_EQ(1000.0f, std::abs(border->getCentre().z));
    // 64000 is the area's outer edge. It must lead to the cluster the clamped position made, not
    // to the neighbour across z 0.
    EXPECT_EQ(border, statics->findCluster(Ogre::Vector3(64000, 0, 0)));
    EXPECT_EQ(1, world.log.countContaining("(70000, 0, 0) of 'Lighthouse'"));
}

TEST_F(TLStaticObjectManagerTest, aWalkVisitsTheClustersOfEnteredSquaresOnly)
{
    makeStatics();
    TLStaticCluster* east = statics->findCluster(Ogre::Vector3(30000, 0, 100));
    statics->findCluster(Ogre::Vector3(-30000, 0, 100));
    TLStaticCluster* farEast = statics->findCluster(Ogre::Vector3(50000, 0, -100));
    std::vector<TLStaticCluster*> visited;
    // The sphere reaches from x 28000 to 52000, so it touches the leaves at 30000 and 50000, while
    // the one at -30000 is far outside. The two eastern leaves lie on opposite sides of z 0, so
    // the walk has to enter more than one branch.
    const Ogre::Sphere sphere(Ogre::Vector3(40000, 0, 0), 12000);
    statics->getRoot().walk([&](const Ogre::AxisAlignedBox& box) { return sphere.intersects(box); },
                            [&](TLStaticCluster& cluster) { visited.push_back(&cluster); });
    // The order of visits is not part of what is tested, so both lists are sorted by address
    // before they are compared.
    std::sort(visited.begin(), visited.end());
    std::vector<TLStaticCluster*> expected{east, farEast};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, visited);
}

TEST_F(TLStaticObjectManagerTest, settingsTakeTheirDefaultsAndTheEditorNeverUpdatesFast)
{
    struct Case
    {
        const char* what;
        bool editor;
        int switching;   // -1: key absent
        int fast;
        float bias;      // < 0: key absent
        bool disabled;
        bool fastUpdate;
        float biasSquared;
    };
    // The switching key is stored the other way round from the getter: a value of 0 means
    // disabled, and an absent key leaves switching on. The bias is kept squared, so 30 becomes 900
    // and 0.5 becomes 0.25. In the editor row the fast key is set to true and must still be
    // ignored.
    const Case cases[] = {
        {"absent", false, -1, -1, -1.0f, false, false, 0.0f},
        {"all set", false, 0, 1, 30.0f, true, true, 900.0f},
        {"switching on", false, 1, 0, 0.5f, false, false, 0.25f},
        {"editor", true, -1, 1, -1.0f, false, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new config object per case keeps the keys written for one row from leaking into the
        // next, which would make an "absent" key present.
        host.config = makeObjectAttribute("Config");
        host.editor = c.editor;
        if (c.switching >= 0)
            writeChildValue<BooleanAttribute>(levelConfig(), "SOLODSwitchingEnabled", c.switching == 1);
        if (c.fast >= 0)
            writeChildValue<BooleanAttribute>(levelConfig(), "SOFastUpdateEnabled", c.fast == 1);
        if (c.bias >= 0.0f)
            writeChildValue<FloatAttribute>(levelConfig(), "SOLODBias", c.bias);
        makeStatics();
        EXPECT_EQ(c.disabled, statics->isLodSwitchingDisabled());
        EXPECT_EQ(c.fastUpdate, statics->isFastUpdate());
        EXPECT_FLOAT_EQ(c.biasSquared, statics->getLodBiasSquared());
    }
}

TEST_F(TLStaticObjectManagerTest, readsThePrototypeLibraryOrGoesOnWithAnEmptyOne)
{
    makeStatics();
    ASSERT_TRUE(statics->getPrototypes());
    // A library that cannot be read still yields a valid, empty tree, so callers can look up
    // children without a null check.
    EXPECT_EQ(0u, statics->getPrototypes()->childCount());
    const std::string error = "ERROR: In function TLStaticObjectManager::TLStaticObjectManager: cannot read the "
                              "static-object prototypes \"res://static_objects.xml\"";
    EXPECT_EQ(1, world.log.countContaining(error));

    provider.resources["static_objects.xml"] =
        treeText("StaticObjects", "<object name=\"Bunker\"/><object name=\"Hangar\"/>");
    makeStatics();
    ASSERT_TRUE(statics->getPrototypes());
    EXPECT_TRUE(statics->getPrototypes()->getChild("Bunker"));
    EXPECT_TRUE(statics->getPrototypes()->getChild("Hangar"));
    // Still one from the first manager: the successful read has added no error.
    EXPECT_EQ(1, world.log.countContaining(error));
}

TEST_F(TLStaticObjectManagerTest, theEntityCacheKeepsOneEntityPerMeshUntilCleared)
{
    makeStatics();
    TestMeshes::makeBox("bunker_lod3", TestLayout::INTERLEAVED);
    TestMeshes::makeBox("bunker_lod4", TestLayout::SEPARATE);
    const std::size_t before = world.scene->objectCount("Entity");
    Ogre::Entity* lod3 = statics->getSharedEntity("bunker_lod3");
    ASSERT_NE(nullptr, lod3);
    EXPECT_EQ(lod3, statics->getSharedEntity("bunker_lod3"));
    Ogre::Entity* lod4 = statics->getSharedEntity("bunker_lod4");
    ASSERT_NE(nullptr, lod4);
    EXPECT_NE(lod3, lod4);
    // rfind with start 0 can only match at the beginning, so this tests for a prefix. What follows
    // the prefix is left open.
    EXPECT_EQ(0, lod3->getName().rfind("bunker_lod3un", 0)) << lod3->getName();
    EXPECT_EQ("bunker_lod3", lod3->getMesh()->getName());
    // Three calls for two meshes make two entities, since the repeated call is served from the
    // cache.
    EXPECT_EQ(before + 2, world.scene->objectCount("Entity"));
    EXPECT_EQ(nullptr, statics->getSharedEntity("no_such_mesh"));
    EXPECT_EQ(1, world.log.countContaining("'no_such_mesh'"));
    // The failed lookup is not cached: the count covers the two real meshes alone.
    EXPECT_EQ(2u, statics->getSharedEntityCount());

    statics->clearSharedEntities();
    EXPECT_EQ(before, world.scene->objectCount("Entity"));
    EXPECT_EQ(0u, statics->getSharedEntityCount());
    EXPECT_NE(lod3, statics->getSharedEntity("bunker_lod3")) << "a cleared mesh gets a new entity";
}

TEST_F(TLStaticObjectManagerTest, updateAttachesAndDetachesWhatOtherThreadsQueuedInOrder)
{
    makeStatics();
    const auto renderables = makeRenderables(5);
    // Joining the thread before the first check makes the result repeatable. This test is about
    // order and hand-over; the race itself is tested separately below.
    std::thread loader([&] {
        for (int i : {3, 0, 4, 1})
            statics->queueAttach(renderables[i].get());
    });
    loader.join();
    EXPECT_EQ(4u, statics->getAttachQueueSize());
    EXPECT_TRUE(attachedToUnitRoot().empty()) << "nothing changes before the update";
    const std::uint32_t frame = statics->getFrameCounter();

    statics->update();
    EXPECT_EQ(frame + 1, statics->getFrameCounter());
    // The objects arrive in the order 3, 0, 4, 1 in which they were queued, not in the order of
    // their creation.
    EXPECT_EQ((std::vector<Ogre::MovableObject*>{renderables[3].get(), renderables[0].get(), renderables[4].get(),
                                                 renderables[1].get()}),
              attachedToUnitRoot());
    EXPECT_EQ(0u, statics->getAttachQueueSize());

    std::thread freer([&] {
        statics->queueDetach(renderables[0].get());
        statics->queueDetach(renderables[2].get());   // never attached
        statics->queueAttach(renderables[0].get());   // still attached: the detach takes it off after
    });
    freer.join();
    // Attaches are carried out before detaches, whatever order the two queues were filled in.
    // Attaching 0 again changes nothing and the detach then removes it; the other way round, 0
    // would end up attached. Detaching 2, which was never attached, must be harmless.
    statics->update();
    // The engine keeps no order among the objects left after a detach.
    std::vector<Ogre::MovableObject*> left = attachedToUnitRoot();
    std::sort(left.begin(), left.end());
    std::vector<Ogre::MovableObject*> expected{renderables[1].get(), renderables[3].get(), renderables[4].get()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, left);
    EXPECT_EQ(0u, statics->getAttachQueueSize());
    EXPECT_EQ(0u, statics->getDetachQueueSize());
}

TEST_F(TLStaticObjectManagerTest, queuesFilledWhileTheMainThreadUpdatesLoseNothing)
{
    makeStatics();
    constexpr int COUNT = 400;
    const auto renderables = makeRenderables(COUNT);
    // While the main thread keeps updating, another thread queues.
    auto racing = [&](const std::function<void()>& queue) {
        std::atomic<bool> done{false};
        std::thread loader([&] {
            queue();
            done = true;
        });
        while (!done)
            statics->update();
        loader.join();
        // Items may be queued after the loop's last update and before the flag is seen, so one
        // more update after the join empties the queues.
        statics->update();
    };
    racing([&] {
        for (const auto& renderable : renderables)
            statics->queueAttach(renderable.get());
    });
    std::vector<Ogre::MovableObject*> all;
    for (const auto& renderable : renderables)
        all.push_back(renderable.get());
    // Compared unsorted: with a single queueing thread the order must survive however the items
    // were split over the updates.
    EXPECT_EQ(all, attachedToUnitRoot());

    // Detaches the even indices, 0 to 398, which leaves the 200 odd ones.
    racing([&] {
        for (int i = 0; i < COUNT; i += 2)
            statics->queueDetach(renderables[i].get());
    });
    std::vector<Ogre::MovableObject*> odd;
    for (int i = 1; i < COUNT; i += 2)
        odd.push_back(renderables[i].get());
    std::vector<Ogre::MovableObject*> left = attachedToUnitRoot();
    std::sort(odd.begin(), odd.end());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(odd, left);
    EXPECT_EQ(0u, statics->getAttachQueueSize());
    EXPECT_EQ(0u, statics->getDetachQueueSize());
}

TEST_F(TLStaticObjectManagerTest, registersAsAnObjectSourceThatTakesNothingYet)
{
    EXPECT_TRUE(manager->getObjectSources().empty());
    makeStatics();
    EXPECT_EQ(statics.get(), theTLStaticObjectManager);
    ASSERT_EQ(1u, manager->getObjectSources().size());
    EXPECT_EQ(statics.get(), manager->getObjectSources()[0]);
    EXPECT_TRUE(manager->offerMapObject(makeObjectAttribute("Bunker1")));
    // The destructor has to take back both the registration and the global pointer, or the unit
    // manager would go on calling a dead source.
    statics.reset();
    EXPECT_TRUE(manager->getObjectSources().empty());
    EXPECT_EQ(nullptr, theTLStaticObjectManager);
}

TEST_F(TLStaticObjectManagerTest, destructionLeavesTheSceneAsItWas)
{
    // Runs once per update mode. The mode is set before makeStatics(), and each pass has its own
    // mesh name, so the second does not create the first one's mesh again.
    for (bool fast : {false, true})
    {
        SCOPED_TRACE(fast);
        setFastUpdate(fast);
        TestMeshes::makeBox(fast ? "gone_fast" : "gone", TestLayout::INTERLEAVED);
        // These counts are taken after the mesh exists and before the manager does, so a
        // difference at the end comes from the manager.
        const std::size_t nodes = world.scene->nodeCount();
        const std::size_t entities = world.scene->objectCount("Entity");
        const std::size_t attached = unitRoot->numAttachedObjects();
        const std::size_t children = unitRoot->numChildren();
        makeStatics();
        statics->getSharedEntity(fast ? "gone_fast" : "gone");
        for (float x : {-20000.0f, 0.0f, 20000.0f})
        {
            TLStaticCluster* cluster = statics->findCluster(Ogre::Vector3(x, 0, 0));
            // Brings each cluster into a mixed state, with normal and LOD renderables, a dead node
            // and a renderable still open, so that destruction has to clean up more than a
            // finished cluster.
            cluster->getRenderable(TestMeshes::material(TestMeshes::RED));
            cluster->getLodRenderable(1, TestMeshes::material(TestMeshes::BLUE));
            cluster->setLod(1);
            cluster->attachDeadNode();
            cluster->openRenderable(*cluster->getRenderable(TestMeshes::material(TestMeshes::BLUE)));
        }
        statics->update();
        // A renderable queued but never attached is not touched again either.
        statics->findCluster(Ogre::Vector3(0, 0, 40000))->getRenderable(TestMeshes::material(TestMeshes::RED));
        // Makes sure there was something to clean up; without it the equal counts below could pass
        // on a manager that created nothing.
        EXPECT_GT(world.scene->objectCount("Entity"), entities);
        statics.reset();
        EXPECT_EQ(nodes, world.scene->nodeCount());
        EXPECT_EQ(entities, world.scene->objectCount("Entity"));
        EXPECT_EQ(attached, unitRoot->numAttachedObjects());
        EXPECT_EQ(children, unitRoot->numChildren());
    }
}

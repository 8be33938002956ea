/*
 * Drives the streaming of static clusters by hand and checks each stage apart: a pass loads or
 * frees a cluster's geometry and changes its state, and the update after it changes the buffers
 * and the attachment to the scene. The tests set the free memory, place the camera and step the
 * frame counter, so one cluster's age and need are known exactly. Requests, a pass and an update
 * therefore have to come in that order. Further tests cover the fast mode, the editor's emptying
 * of clusters left alone, and the stopping of the real threads.
 */
#include "StaticLevelTestSupport.h"

#include "GzipFile.h"
#include "TLStaticEditorThread.h"
#include "TLStaticGeometryLoader.h"
#include "ThreadCheckedBuffers.h"

#include <OgreSceneNode.h>

#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

namespace
{
constexpr std::uint64_t PLENTY = 1ull << 30;
// Short enough to free idle clusters, too short to load after a restore.
constexpr std::uint64_t SHORT = TLStaticObjectManager::MIN_FREE_MEMORY;

// A level of houses in clusters far apart, streamed by hand: the tests run
// the loader's passes themselves, on the main thread or on another one.
class TLStaticStreamingTest : public StaticLevelFixture
{
protected:
    // Cluster i's house stands at (1000 + 20,000 i, 0, 1000), alone in its
    // leaf and out of the visited area of every other.
    static Ogre::Vector3 houseAt(int i) { return Ogre::Vector3(1000.0f + 20000.0f * i, 0.0f, 1000.0f); }

    // The level of `count` houses restored with `available` bytes free;
    // the loader thread is stopped again so that the test drives it.
    void restore(int count, std::uint64_t available)
    {
        std::vector<Saved> houses;
        for (int i = 0; i < count; ++i)
            houses.push_back({"house" + std::to_string(i), "house", houseAt(i)});
        // Set before the restore, which decides from it whether the clusters come up loaded, as
        // with PLENTY, or unloaded, as with SHORT.
        memory.available = available;
        remake();
        statics->restoreFromObject(section(houses, "S"));
        // The loader object outlives its thread, so loader() still works. A thread left running
        // could take a request or free a cluster between two lines of a test.
        statics->stopThreads();
    }
    // House i must have been placed before, since the result of the lookup is dereferenced at
    // once. loader() likewise needs the normal mode: in the fast mode and in the editor
    // getLoader() is null.
    TLStaticCluster& cluster(int i) { return *statics->findCluster(houseAt(i)); }
    TLStaticGeometryLoader& loader() { return *statics->getLoader(); }
    int stateOf(int i)
    {
        // A std::mutex is not recursive, so neither this helper nor setState may be called by a
        // thread that already holds the cluster's lock.
        std::lock_guard<std::mutex> hold(cluster(i).getLock());
        return cluster(i).getState();
    }
    void setState(int i, int state)
    {
        std::lock_guard<std::mutex> hold(cluster(i).getLock());
        cluster(i).setState(state);
    }
    void advance(int steps)
    {
        // Each update raises the frame counter by one, so n steps also make the last visit n steps
        // older for a cluster the camera does not visit meanwhile.
        for (int i = 0; i < steps; ++i)
            statics->update();
    }
    // The join makes the call synchronous: when it returns, the work is over and its writes are
    // visible to the test. The two threads never run the cluster code at once; only the calling
    // thread's identity differs.
    static void onOtherThread(const std::function<void()>& work) { std::thread(work).join(); }
    // The camera 2,500 south of the house of cluster i and 300 up, looking at it.
    void watch(int i) { lookFrom(houseAt(i) + Ogre::Vector3(0, 300, -2500), houseAt(i)); }

    static std::size_t vertexCount(const TLStaticCluster& of)
    {
        // Zero has two causes, no renderables at all or renderables with empty buffers. Tests that
        // care which it is look at getRenderables() as well.
        std::size_t count = 0;
        for (const auto& entry : of.getRenderables())
            count += entry.second->getImpl().getVertexCount();
        return count;
    }
    static std::size_t indexCount(const TLStaticCluster& of)
    {
        // Indices say what is drawn, vertices what is loaded. A cluster can hold all its vertices
        // and still have no index until a visit selects its objects.
        std::size_t count = 0;
        for (const auto& entry : of.getRenderables())
            count += entry.second->getImpl().getIndexCount();
        return count;
    }
    bool allAttached(const TLStaticCluster& of) const
    {
        for (const auto& entry : of.getRenderables())
            if (entry.second->getParentSceneNode() != unitRoot)
                return false;
        // A cluster without renderables counts as not attached, so that a check cannot pass on a
        // cluster that was never built.
        return !of.getRenderables().empty();
    }
};
}

TEST_F(TLStaticStreamingTest, idleClustersAreFreedOnlyWhileMemoryIsShortAndNoRequestWaits)
{
    struct Case
    {
        std::uint64_t available;
        int stepsSinceVisit;
        bool requestWaits;
        bool freed;
    };
    // The pairs sit on both sides of each bound: LOW_MEMORY itself is not short but one byte less
    // is, and an age of 350 keeps the cluster while 351 frees it. The fifth case would be freed by
    // its age and memory, but for the waiting request.
    const Case cases[] = {
        {PLENTY, 100000, false, false},
        {TLStaticGeometryLoader::LOW_MEMORY, 2000, false, false},
        {TLStaticGeometryLoader::LOW_MEMORY - 1, 350, false, false},
        {TLStaticGeometryLoader::LOW_MEMORY - 1, 351, false, true},
        {TLStaticGeometryLoader::LOW_MEMORY - 1, 2000, true, false},
        {0, 2000, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.available) + " bytes, " + std::to_string(c.stepsSinceVisit) + " steps");
        restore(2, PLENTY);
        ASSERT_EQ(TLStaticCluster::STATE_LOADED, stateOf(0));
        const std::uint32_t visited = 7;
        advance(visited);
        cluster(0).setLastUsedFrame(visited);
        // With 350 steps the counter goes from 7 to 357: cluster 0, last used at 7, is then 350
        // steps old, and cluster 1, marked 357 in advance, has the age 0.
        cluster(1).setLastUsedFrame(visited + c.stepsSinceVisit);
        advance(c.stepsSinceVisit);
        // Cluster 1 is loaded already, so the request gives the pass nothing to load. It only
        // makes the queue non-empty when the pass begins, which is enough to hold back the
        // freeing.
        if (c.requestWaits)
            loader().requestLoad(&cluster(1));
        // Lowered only now, because a restore with so little memory might not have loaded the
        // clusters whose freeing is tested.
        memory.available = c.available;
        loader().runPass();
        EXPECT_EQ(c.freed ? TLStaticCluster::STATE_UNLOADED : TLStaticCluster::STATE_LOADED, stateOf(0));
        EXPECT_EQ(TLStaticCluster::STATE_LOADED, stateOf(1)) << "visited this very step";
        EXPECT_TRUE(loader().isQueueEmpty());
    }
}

TEST_F(TLStaticStreamingTest, aClusterAskedForManyTimesIsLoadedOnceAndOnlyWhenUnloaded)
{
    for (int state : {TLStaticCluster::STATE_LOADED, TLStaticCluster::STATE_LOADING, TLStaticCluster::STATE_UNLOADED,
                      TLStaticCluster::STATE_FREEING})
    {
        SCOPED_TRACE(state);
        restore(2, SHORT);
        ASSERT_EQ(TLStaticCluster::STATE_UNLOADED, stateOf(0));
        // LOADING and FREEING are forced here to stand for a cluster that is in the middle of
        // other work. The pass has to drop the request and leave such a state as it found it.
        setState(0, state);
        for (int i = 0; i < 5; ++i)
            loader().requestLoad(&cluster(0));
        EXPECT_FALSE(loader().isQueueEmpty());
        loader().runPass();
        EXPECT_TRUE(loader().isQueueEmpty());
        const bool loads = state == TLStaticCluster::STATE_UNLOADED;
        EXPECT_EQ(loads ? TLStaticCluster::STATE_LOADED : state, stateOf(0));
        // Each load leaves the main thread one cluster to make buffers for.
        EXPECT_EQ(loads ? 1u : 0u, statics->getSyncQueueSize());
        EXPECT_EQ(TLStaticCluster::STATE_UNLOADED, stateOf(1)) << "never asked for";
    }
}

TEST_F(TLStaticStreamingTest, afterARestoreShortOfMemoryClustersLoadOneByOneAsTheCameraVisitsThem)
{
    restore(3, SHORT);
    EXPECT_EQ((std::vector<int>(3, TLStaticCluster::STATE_UNLOADED)), clusterStates());

    // Not the order of placement, so that loading in the order of the level would be noticed:
    // after the first round cluster 1 is loaded.
    for (int i : {1, 0})
    {
        SCOPED_TRACE(i);
        watch(i);
        // No request is made by hand in this test. The visits during these updates have to ask for
        // the cluster in view, or the pass below would find nothing to do.
        advance(5);
        loader().runPass();
        EXPECT_EQ(TLStaticCluster::STATE_LOADED, stateOf(i));
        EXPECT_EQ(0u, vertexCount(cluster(i))) << "no buffer before the update";
        statics->update();
        EXPECT_LT(0u, vertexCount(cluster(i)));
        EXPECT_TRUE(allAttached(cluster(i)));
        EXPECT_EQ(TLStaticCluster::STATE_UNLOADED, stateOf(2)) << "never in view";
    }
    // The loaded houses draw once visited again.
    advance(5);
    // The camera still watches cluster 0, the last one of the loop, which is why this one is
    // checked.
    EXPECT_LT(0u, indexCount(cluster(0)));
}

TEST_F(TLStaticStreamingTest, buffersAreMadeFilledAndDroppedOnTheMainThreadAlone)
{
    restore(1, SHORT);
    // Read straight from the file as the reference for the comparison below, independently of what
    // the loader's pass does with it.
    const TLStaticCluster::GeometryFile file = TLStaticCluster::readGeometryFile(cluster(0).getFileName());
    ASSERT_TRUE(file.error.empty()) << file.error;
    ASSERT_EQ(2u, file.blocks.size());
    // Cleared after the restore, so that the count checked at the end covers just the loads and
    // frees of this test.
    ThreadCheckedBuffers::reset();

    loader().requestLoad(&cluster(0));
    onOtherThread([&] { loader().runPass(); });
    EXPECT_EQ(TLStaticCluster::STATE_LOADED, stateOf(0));
    EXPECT_TRUE(cluster(0).getRenderables().empty()) << "made by the main thread";
    EXPECT_EQ(0u, statics->getAttachQueueSize());

    statics->update();
    ASSERT_EQ(2u, cluster(0).getRenderables().size());
    EXPECT_TRUE(allAttached(cluster(0)));
    for (const TLStaticCluster::GeometryBlock& block : file.blocks)
    {
        SCOPED_TRACE(block.material);
        const auto found = cluster(0).getRenderables().find(block.material);
        ASSERT_NE(cluster(0).getRenderables().end(), found);
        const std::vector<StaticVertex> read = TestMeshes::readVertices(found->second->getImpl());
        // Asserted before the memcmp, which reads as many bytes from the copy as the file's block
        // holds and would run past a shorter one.
        ASSERT_EQ(block.vertexCount, read.size());
        EXPECT_EQ(0, std::memcmp(block.vertices.data(), read.data(), block.vertices.size()));
    }

    memory.available = TLStaticGeometryLoader::LOW_MEMORY - 1;
    // One step past the idle bound, with memory one byte under the limit: the smallest values that
    // let the pass free the cluster.
    advance(TLStaticGeometryLoader::IDLE_FRAMES + 1);
    onOtherThread([&] { loader().runPass(); });
    EXPECT_EQ(TLStaticCluster::STATE_UNLOADED, stateOf(0));
    // The state runs ahead of the buffers: the cluster is UNLOADED already, yet it keeps its
    // vertices and its place in the scene until the main thread's next update.
    EXPECT_LT(0u, vertexCount(cluster(0))) << "the buffers change in the update";
    EXPECT_TRUE(allAttached(cluster(0)));
    statics->update();
    EXPECT_EQ(0u, vertexCount(cluster(0)));
    for (const auto& entry : cluster(0).getRenderables())
        EXPECT_FALSE(entry.second->isAttached()) << entry.first;

    // Freed and loaded again before the main thread looks: drawn whole.
    loader().requestLoad(&cluster(0));
    // Memory is still at LOW_MEMORY - 1. That lets idle clusters be freed, but does not stop a
    // load that was asked for.
    onOtherThread([&] { loader().runPass(); });
    statics->update();
    EXPECT_TRUE(allAttached(cluster(0)));
    EXPECT_EQ(file.blocks[0].vertexCount + file.blocks[1].vertexCount, vertexCount(cluster(0)));
    advance(TLStaticGeometryLoader::IDLE_FRAMES + 1);
    // The first pass must run with an empty queue, because a waiting request would keep it from
    // freeing the cluster. The request therefore comes between the passes, and the next update
    // meets a free and a load of the same cluster together.
    onOtherThread([&] {
        loader().runPass();
        loader().requestLoad(&cluster(0));
        loader().runPass();
    });
    statics->update();
    EXPECT_TRUE(allAttached(cluster(0)));
    // The sum would be zero if the free were applied after the load, and twice as large if the new
    // vertices were added to the old.
    EXPECT_EQ(file.blocks[0].vertexCount + file.blocks[1].vertexCount, vertexCount(cluster(0)));

    EXPECT_EQ(0, ThreadCheckedBuffers::strayCalls());
}

TEST_F(TLStaticStreamingTest, theBufferGuardCountsWhatAnotherThreadDoes)
{
    // The direct read, as the main thread's restore runs it, would make
    // buffers on the calling thread.
    restore(1, SHORT);
    // Shows that the guard can count at all. Without this, the zero expected of the loader's
    // passes could come from a counter that never moves.
    ThreadCheckedBuffers::reset();
    onOtherThread([&] {
        std::lock_guard<std::mutex> hold(cluster(0).getLock());
        cluster(0).restoreGeometry();
    });
    EXPECT_LT(0, ThreadCheckedBuffers::strayCalls());
    // The count is shared by the tests, so the strays provoked here are cleared away.
    ThreadCheckedBuffers::reset();
}

TEST_F(TLStaticStreamingTest, anUnknownMaterialOnTheLoaderEndsItsFileWithAnErrorAndTheClusterLoaded)
{
    restore(1, SHORT);
    std::string blocks;
    // Builds one block of a geometry file: a 4-byte name length that includes the closing zero,
    // the name, a 4-byte vertex count, then the vertices as zero bytes. "Nowhere/Material" has 16
    // characters and is written with length 17.
    auto block = [&](const std::string& material, std::uint32_t vertices) {
        const auto length = static_cast<std::uint32_t>(material.size() + 1);
        blocks.append(reinterpret_cast<const char*>(&length), 4);
        blocks.append(material.c_str(), length);
        blocks.append(reinterpret_cast<const char*>(&vertices), 4);
        blocks.append(vertices * TLStaticRenderableImpl::VERTEX_SIZE, '\0');
    };
    block(TestMeshes::RED, 3);
    block("Nowhere/Material", 2);
    block(TestMeshes::BLUE, 4);
    // Four zero bytes stand where the next block's name length would be.
    blocks.append(4, '\0');
    std::string error;
    // Replaces the cluster's own file. This works because the restore was short of memory and left
    // the cluster unloaded, so its geometry is read only after the request below.
    ASSERT_TRUE(GzipFile::write(cluster(0).getFileName(), blocks, error)) << error;

    loader().requestLoad(&cluster(0));
    onOtherThread([&] { loader().runPass(); });
    EXPECT_EQ(0, world.log.countContaining("Nowhere/Material")) << "logged by the main thread";
    statics->update();
    // The cluster counts as loaded in spite of the error, and a request for a loaded cluster loads
    // nothing, so the bad file is not read over and over.
    EXPECT_EQ(TLStaticCluster::STATE_LOADED, stateOf(0));
    EXPECT_EQ(1, world.log.countContaining("Material 'Nowhere/Material' is not found! The rest of '" +
                                           cluster(0).getFileName() + "' is left out"));
    // Only the block before the unknown material is kept, with its 3 vertices. The blue one after
    // it is left out although its material exists.
    ASSERT_EQ(1u, cluster(0).getRenderables().size());
    EXPECT_EQ(3u, cluster(0).getRenderables().begin()->second->getImpl().getVertexCount());
}

TEST_F(TLStaticStreamingTest, fastModeShowsTheLevelNodeOfTheDistanceFromTheClustersCentre)
{
    setFastUpdate(true);
    remake();
    const Ogre::Vector3 centre(1000, 0, 1000);
    TLStaticObject& house = place("house", centre);
    TLStaticCluster& fast = *house.getCluster();
    // The camera is placed relative to the house. Only if the cluster's centre is the same point
    // are the distances in the table the ones the level is chosen by.
    ASSERT_EQ(centre, fast.getCentre());
    ASSERT_EQ(nullptr, statics->getLoader()) << "fast mode keeps every cluster: no loader";
    auto shown = [&] {
        std::array<bool, 4> nodes{};
        for (int lod = 0; lod < 4; ++lod)
            nodes[lod] = fast.getLodNode(lod)->getParent() == unitRoot;
        return nodes;
    };
    using Nodes = std::array<bool, 4>;
    const Nodes none{false, false, false, false};
    // `visited`: the house counts as visited when its cluster was given a
    // level, which at 6,000 and beyond it is not, whatever it still shows.
    struct Step
    {
        float distance;
        Nodes nodes;
        std::size_t visited;
    };
    // West of the centre, 40 up (heights do not count), looking east.
    const Step steps[] = {
        {2400, {true, false, false, false}, 1}, {3000, {false, true, false, false}, 1},
        {5000, {false, false, true, false}, 1}, {6000, {false, false, true, false}, 0},
        {7000, none, 0},                        {6000, none, 0},
        {2400, {true, false, false, false}, 1}, {6500, none, 0},
    };
    // One cluster goes through the steps in order, since the result at 6,000 depends on the step
    // before: after 5,000 the third node stays, after 7,000 nothing comes back. At 6,500 the node
    // shown before is taken away.
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.distance);
        lookFrom(centre + Ogre::Vector3(-step.distance, 40, 0), centre + Ogre::Vector3(0, 40, 0));
        advance(5);
        EXPECT_EQ(step.nodes, shown());
        EXPECT_EQ(step.visited, statics->getVisitedObjectCount());
    }

    // A ruin shows on the fourth node for good, once the death has been
    // seen for as long as in the other mode.
    statics->destroyAllStaticObjects();
    lookFrom(centre + Ogre::Vector3(-2400, 40, 0), centre + Ogre::Vector3(0, 40, 0));
    advance(5);
    EXPECT_EQ((Nodes{true, false, false, false}), shown()) << "the ruin before its time";
    // Together with the 5 steps above this makes DEAD_MESH_DELAY + 1 steps since the destruction,
    // so the delay has just run out.
    advance(static_cast<int>(TLStaticObject::DEAD_MESH_DELAY) - 4);
    // The ruin's node is added to the level node in view and does not replace it. Farther off,
    // below, the level node goes and the ruin stays.
    EXPECT_EQ((Nodes{true, false, false, true}), shown());
    lookFrom(centre + Ogre::Vector3(-9000, 40, 0), centre + Ogre::Vector3(0, 40, 0));
    advance(5);
    EXPECT_EQ((Nodes{false, false, false, true}), shown());
}

TEST_F(TLStaticStreamingTest, theEditorVisitsEveryFiftiethStepAndEmptiesClustersLeftForMoreThanAHundred)
{
    level.editor = true;
    remake();
    ASSERT_NE(nullptr, statics->getEditorThread());
    ASSERT_EQ(nullptr, statics->getLoader());
    // The editor thread's object remains, so its passes can be run by hand at exact steps.
    statics->stopThreads();
    TLStaticObject& near = place("house", houseAt(0));
    TLStaticObject& beyond = place("house", houseAt(0) + Ogre::Vector3(0, 0, 6000));
    TLStaticCluster& seen = *near.getCluster();
    TLStaticCluster& far = *beyond.getCluster();
    ASSERT_NE(&seen, &far);
    // 500 from the nearest house, 3,500 from the other cluster's square.
    lookFrom(houseAt(0) + Ogre::Vector3(0, 100, -500), houseAt(0) + Ogre::Vector3(0, 0, 6000));

    for (int step = 1; step <= 150; ++step)
    {
        statics->update();
        // Integer division rounds down to the last multiple of 50: steps 1 to 49 expect 0, step
        // 149 expects 100 and step 150 expects 150.
        EXPECT_EQ(static_cast<std::uint32_t>(step / 50 * 50), seen.getLastUsedFrame()) << step;
    }
    EXPECT_EQ(0u, far.getLastUsedFrame()) << "beyond 3,000";
    ASSERT_LT(0u, indexCount(seen));

    TLStaticEditorThread& editor = *statics->getEditorThread();
    // Far away and looking the other way, so that the visits at steps 200 and 250 miss the cluster
    // and its last visit stays at 150.
    lookFrom(houseAt(0) + Ogre::Vector3(0, 100, -20000), houseAt(0) + Ogre::Vector3(0, 100, -30000));
    advance(100);   // step 250: 100 after the last visit
    onOtherThread([&] { editor.runPass(); });
    statics->update();
    EXPECT_LT(0u, indexCount(seen)) << "left for 100 steps only";
    // The update just before made it step 251, which is 101 after the visit at 150. This pass
    // marks the cluster, and the emptying waits for the next update.
    onOtherThread([&] { editor.runPass(); });
    EXPECT_LT(0u, indexCount(seen)) << "emptied by the main thread";
    statics->update();
    EXPECT_EQ(0u, indexCount(seen));

    // Visited again, it draws again.
    lookFrom(houseAt(0) + Ogre::Vector3(0, 100, -500), houseAt(0) + Ogre::Vector3(0, 0, 6000));
    advance(48);   // step 300
    EXPECT_LT(0u, indexCount(seen));

    // Marked while a step's visit was under way: what the visit wrote stays.
    lookFrom(houseAt(0) + Ogre::Vector3(0, 100, -20000), houseAt(0) + Ogre::Vector3(0, 100, -30000));
    // Step 401, again 101 after the last visit at 300, so the pass marks the cluster.
    advance(101);
    onOtherThread([&] { editor.runPass(); });
    // Plays a visit that comes between the mark and the update. The update has to look at the age
    // again, now 1 step, and not empty the cluster on the strength of the mark alone.
    seen.setLastUsedFrame(statics->getFrameCounter());
    statics->update();
    EXPECT_LT(0u, indexCount(seen));
}

TEST_F(TLStaticStreamingTest, destructionCutsTheThreadsPauseShortAndLeavesNoClusterHalfDone)
{
    using Clock = std::chrono::steady_clock;
    auto elapsedMs = [](Clock::time_point since) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
    };
    // The loader, started by the restore, sleeps after its first pass.
    std::vector<Saved> houses;
    for (int i = 0; i < 6; ++i)
        houses.push_back({"house" + std::to_string(i), "house", houseAt(i)});
    memory.available = SHORT;
    remake();
    statics->restoreFromObject(section(houses, "S"));
    ASSERT_FALSE(statics->getLoader()->isFinished());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The clock starts right before the reset, so that just the manager's destruction, with the
    // stopping of its thread, is measured.
    Clock::time_point start = Clock::now();
    statics.reset();
    EXPECT_LT(elapsedMs(start), TLStaticGeometryLoader::PAUSE_MS);

    // Stopped while it loads: every cluster loaded or untouched.
    for (int round = 0; round < 6; ++round)
    {
        // Short of memory, so that the clusters start unloaded and the requests below give the
        // thread real loading to be interrupted in.
        memory.available = SHORT;
        remake();
        statics->restoreFromObject(section(houses, "S"));
        statics->stopThreads();
        for (TLStaticCluster* each : statics->getClusters())
            statics->getLoader()->requestLoad(each);
        ASSERT_TRUE(statics->getLoader()->start());
        // The rounds wait 0, 200, 400 and so on up to 1,000 microseconds, so the stop falls at
        // different points of the loading. How far it got is left to chance, hence both end states
        // are accepted.
        std::this_thread::sleep_for(std::chrono::microseconds(200 * round));
        statics->stopThreads();
        EXPECT_TRUE(statics->getLoader()->isFinished());
        // LOADING or FREEING here would mean that the thread gave up a cluster halfway.
        for (int state : clusterStates())
            EXPECT_TRUE(state == TLStaticCluster::STATE_LOADED || state == TLStaticCluster::STATE_UNLOADED) << state;
    }

    level.editor = true;
    remake();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    start = Clock::now();
    statics.reset();
    EXPECT_LT(elapsedMs(start), TLStaticEditorThread::PERIOD_MS);
}

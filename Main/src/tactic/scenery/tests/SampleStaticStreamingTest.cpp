/*
 * Streams the geometry of 2000 houses while a camera flies once around them and free memory rises
 * and falls. The manager's own threads are stopped, and a thread of the test runs the loader's
 * passes against the main thread's updates. Cluster states are sampled under their locks during
 * the flight. After the thread has joined, each cluster must be either wholly loaded or wholly
 * unloaded, and the battle's digest unchanged.
 */
#include "SampleStaticsTestSupport.h"
#include "StaticLevelTestSupport.h"
#include "TLStaticGeometryLoader.h"
#include "ThreadCheckedBuffers.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

namespace
{
// The sample island's houses many times over, streamed while the camera
// flies: the loader's passes run back to back on a thread of the test's
// own, so that they meet the main thread's steps as often as they can.
class SampleStaticStreamingTest : public StaticLevelFixture
{
protected:
    // In rows of 45 this makes 44 full rows and a last one of 20.
    static constexpr int HOUSES = 2000;
    static constexpr int ROW = 45;
    // The island's square, 8,000 across, centred on the origin.
    static constexpr float ISLAND = 8000.0f;

    SampleStaticStreamingTest()
    {
        useSampleStatics(archives, params);
        statics.reset();
        manager.reset();
        make();
        remake();
    }

    static std::vector<Saved> island()
    {
        std::vector<Saved> houses;
        // About 177.8 between houses. House 46 stands in column 1 of row 1, at x = z = -4000 +
        // 177.8 = -3822.2.
        const float spacing = ISLAND / ROW;
        for (int i = 0; i < HOUSES; ++i)
            houses.push_back({"house" + std::to_string(i), "sample_house",
                              Ogre::Vector3((i % ROW) * spacing - ISLAND / 2, 0.0f, (i / ROW) * spacing - ISLAND / 2)});
        return houses;
    }
    std::vector<int> lockedStates()
    {
        std::vector<int> states;
        for (TLStaticCluster* cluster : statics->getClusters())
        {
            // The loader may change a state meanwhile. Each lock covers one cluster, so the list
            // is not a picture of a single moment.
            std::lock_guard<std::mutex> hold(cluster->getLock());
            states.push_back(cluster->getState());
        }
        return states;
    }
    std::string digest() const
    {
        std::ostringstream out;
        statics->writeDigest(out);
        return out.str();
    }

    OgreResourceProvider archives;
};
}

TEST_F(SampleStaticStreamingTest, aFlightWhileMemoryComesAndGoesLeavesEveryClusterWholeAndTheBattleAsItWas)
{
    memory.available = TLStaticObjectManager::MIN_FREE_MEMORY;
    statics->restoreFromObject(section(island(), "FLIGHT"));
    ASSERT_EQ(static_cast<std::size_t>(HOUSES), statics->getObjects().size());
    const std::string before = digest();
    // From here on passes run only where the test calls runPass.
    statics->stopThreads();
    ThreadCheckedBuffers::reset();

    std::atomic<bool> flying{true};
    // No early return may come between here and the join: destroying a thread that can still be
    // joined ends the program.
    std::thread loader([&] {
        while (flying)
        {
            statics->getLoader()->runPass();
            std::this_thread::yield();
        }
    });
    // Speed 3: 0.09 s a step; 100 a second along a circle of 4,300 around the island.
    constexpr int STEPS = 3000;
    constexpr float RADIUS = 4300.0f;
    // 9 units a step over a radius of 4300 is about 0.0021 radians, so 3000 steps make 6.28, one
    // full circle.
    const float turn = 0.09f * 100.0f / RADIUS;
    std::set<std::pair<int, int>> changes;
    std::vector<int> last = lockedStates();
    for (int step = 0; step < STEPS; ++step)
    {
        const float angle = turn * static_cast<float>(step);
        const Ogre::Vector3 at(RADIUS * std::cos(angle), 300.0f, RADIUS * std::sin(angle));
        lookFrom(at, Ogre::Vector3(RADIUS * std::cos(angle + 0.5f), 0.0f, RADIUS * std::sin(angle + 0.5f)));
        // Changes every 150 steps, which gives ten spells of each amount in the flight.
        memory.available = (step / 150) % 2 == 0 ? 40000000 : 20000000;
        statics->update();
        // The loader gets its turns however busy the machine is: what a
        // visit asked for is taken before the flight goes on.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        // The deadline keeps a loader that never empties its queue from hanging the test.
        while (!statics->getLoader()->isQueueEmpty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        if (step % 25 != 0)
            continue;
        const std::vector<int> now = lockedStates();
        // Compares samples 25 steps apart, so a pair may leave out states passed in between.
        for (std::size_t i = 0; i < now.size(); ++i)
            if (now[i] != last[i])
                changes.insert({last[i], now[i]});
        last = now;
    }
    flying = false;
    // After the join only the main thread is left, so the checks below read states without locks.
    loader.join();
    statics->update();

    EXPECT_TRUE(changes.count({TLStaticCluster::STATE_UNLOADED, TLStaticCluster::STATE_LOADED})) << "loaded";
    EXPECT_TRUE(changes.count({TLStaticCluster::STATE_LOADED, TLStaticCluster::STATE_UNLOADED})) << "freed";
    for (TLStaticCluster* cluster : statics->getClusters())
    {
        SCOPED_TRACE(cluster->getFileName());
        const bool loaded = cluster->getState() == TLStaticCluster::STATE_LOADED;
        ASSERT_TRUE(loaded || cluster->getState() == TLStaticCluster::STATE_UNLOADED) << cluster->getState();
        // Vertices and a place in the scene must agree with the state: a loaded cluster has both,
        // an unloaded one neither.
        for (const auto& entry : cluster->getRenderables())
        {
            EXPECT_EQ(loaded, entry.second->getImpl().getVertexCount() > 0) << entry.first;
            EXPECT_EQ(loaded, entry.second->getParentSceneNode() == unitRoot) << entry.first;
        }
    }
    EXPECT_EQ(0, ThreadCheckedBuffers::strayCalls());
    EXPECT_EQ(before, digest()) << "streaming changes only what is drawn";
}

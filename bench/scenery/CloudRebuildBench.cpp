// One geometry rebuild of the clouds with every cloud in sight: the wrap
// and fade of each cloud, the back-to-front sort of all puffs and their
// quads written into the buffer.  50 clouds of 50 puffs must write at most
// 11 times the puffs and take at most 14 times the time of 5 clouds of 50;
// "puffs" counts what one rebuild wrote.

#include "TLCloudManager.h"
#include "UnitTestScene.h"

#include "OgreExt/Math.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{
struct CloudWorld
{
    static CloudWorld& get()
    {
        static CloudWorld world;
        return world;
    }
    UnitTestScene scene;
};

void BM_CloudRebuild(benchmark::State& state)
{
    CloudWorld& world = CloudWorld::get();
    OgreExt::Math::buildRandTableNoNet(7);
    TLCloudManager clouds(world.scene.scene);
    clouds.setNumberOfClouds(static_cast<std::int32_t>(state.range(0)));
    clouds.setCloudDensity(50, 50);
    clouds.setCloudSize(1500, 1500);
    clouds.createClouds();
    // Within 7500 of the camera at the origin: nothing skipped, nothing faded.
    for (std::size_t i = 0; i < clouds.getClouds().size(); ++i)
    {
        const float x = static_cast<float>(i % 8) * 800.0f - 3000.0f;
        const float z = static_cast<float>(i / 8) * 800.0f - 3000.0f;
        clouds.getCloud(i).setCentre(Ogre::Vector3(x, 1500.0f, z));
    }
    clouds.rebuildGeometry();
    for (auto _ : state)
        clouds.rebuildGeometry();
    state.counters["puffs"] = static_cast<double>(clouds.getDrawList().size());
}
}

BENCHMARK(BM_CloudRebuild)->Arg(5)->Arg(50)->Unit(benchmark::kMicrosecond);

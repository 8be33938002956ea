// Writing a level's static-object caches and reading them back: the object
// cache of every object and one geometry file per cluster are written, then
// a fresh manager reads the objects and every cluster's geometry again, as
// a level restore outside fast mode does.  2000 objects must write at most
// 11 times the bytes and take at most 14 times the time of 200; "bytes"
// counts what one round wrote before compression.

#include "StaticBenchLevel.h"
#include "UnitTestScene.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
// Objects stand 250 apart in rows of 40: a cluster holds about 64 of them.
const StaticBenchLevel::Layout LAYOUT{40, 250.0f, -5000.0f};

struct CacheWorld
{
    CacheWorld() : folder(std::filesystem::temp_directory_path() / ("qm_static_cache_bench_" + std::to_string(::getpid())))
    {
        scene.host.unitRoot = scene.root()->createChildSceneNode("UnitRoot");
        std::filesystem::create_directories(folder);
    }
    ~CacheWorld() { std::filesystem::remove_all(folder); }
    static CacheWorld& get()
    {
        static CacheWorld world;
        return world;
    }

    std::unique_ptr<TLStaticObjectManager> build(int count)
    {
        return StaticBenchLevel::build((folder / "level").string(), count, LAYOUT);
    }

    UnitTestScene scene;
    std::filesystem::path folder;
};

std::uint64_t writtenBytes(const TLStaticObjectManager& manager, const std::string& objects)
{
    std::uint64_t bytes = GzipFile::read(objects).data.size();
    manager.getRoot().forEachCluster(
        [&](TLStaticCluster& cluster) { bytes += GzipFile::read(cluster.getFileName()).data.size(); });
    return bytes;
}

void BM_StaticCacheRoundTrip(benchmark::State& state)
{
    CacheWorld& world = CacheWorld::get();
    const std::string objects = (world.folder / "level.sog").string();
    std::unique_ptr<TLStaticObjectManager> manager = world.build(static_cast<int>(state.range(0)));
    std::uint64_t bytes = 0;
    for (auto _ : state)
    {
        manager->writeObjectsToCache(objects);
        state.PauseTiming();
        bytes = writtenBytes(*manager, objects);
        manager.reset();
        state.ResumeTiming();
        manager = std::make_unique<TLStaticObjectManager>();
        manager->setCacheStem((world.folder / "level").string());
        manager->restoreObjectsFromCache(objects);
        manager->setMemoryStatusSource(nullptr);
        manager->loadAllClusters();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["objects"] = static_cast<double>(manager->getObjects().size());
}
}

BENCHMARK(BM_StaticCacheRoundTrip)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

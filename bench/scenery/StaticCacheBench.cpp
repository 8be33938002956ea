// Writing a level's static-object caches and reading them back: the object
// cache of every object and one geometry file per cluster are written, then
// a fresh manager reads the objects and every cluster's geometry again, as
// a level restore outside fast mode does.  2000 objects must write at most
// 11 times the bytes and take at most 14 times the time of 200; "bytes"
// counts what one round wrote before compression.

#include "ByteBuffer.h"
#include "GzipFile.h"
#include "TLStaticCluster.h"
#include "TLStaticObject.h"
#include "TLStaticObjectManager.h"
#include "TLStaticRenderable.h"
#include "UnitTestScene.h"

#include <OgreMaterialManager.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Objects stand 250 apart in rows of 40: a cluster holds about 64 of them.
constexpr int ROW = 40;
constexpr float SPACING = 250.0f;
// Each object's share of its cluster's geometry: a house of two materials.
constexpr int VERTICES = 24;
const char* const MATERIALS[] = {"Bench/Wall", "Bench/Roof"};

template <class T>
void put(std::ostream& out, const T& value)
{
    out.write(reinterpret_cast<const char*>(&value), sizeof value);
}

// The cache record of object `i`, its lists naming vertices of its clusters.
void writeRecord(std::ostream& out, int i)
{
    const float x = static_cast<float>(i % ROW) * SPACING - 5000.0f;
    const float z = static_cast<float>(i / ROW) * SPACING - 5000.0f;
    writeCountedString(out, "house_" + std::to_string(100000 + i));
    writeCountedString(out, "bench_house");
    for (float value : {3000.0f, x, 0.0f, z, 1.0f, 0.0f, 0.0f, 0.0f, 12.0f, x, 4.0f, z, x - 8, 0.0f, z - 6, x + 8,
                        8.0f, z + 6})
        put(out, value);
    put(out, std::uint8_t(0));
    for (float value : {1.0e6f, 4.0e6f, 100.0f, 1.0f})
        put(out, value);
    put(out, std::uint8_t(1));
    for (int list = 0; list < TLStaticObject::LIST_COUNT; ++list)
    {
        put(out, std::uint32_t(list == 0 ? 2 : 0));
        if (list != 0)
            continue;
        for (const char* material : MATERIALS)
        {
            writeCountedString(out, material);
            put(out, std::uint32_t(36));
            for (std::int32_t index = 0; index < 36; ++index)
                put(out, index % VERTICES);
        }
    }
}

struct CacheWorld
{
    CacheWorld() : folder(std::filesystem::temp_directory_path() / ("qm_static_cache_bench_" + std::to_string(::getpid())))
    {
        scene.host.unitRoot = scene.root()->createChildSceneNode("UnitRoot");
        for (const char* material : MATERIALS)
            Ogre::MaterialManager::getSingleton().create(material, Ogre::RGN_DEFAULT);
        std::filesystem::create_directories(folder);
    }
    ~CacheWorld() { std::filesystem::remove_all(folder); }
    static CacheWorld& get()
    {
        static CacheWorld world;
        return world;
    }

    // A manager holding `count` objects read from their records, each
    // cluster with the geometry of its objects.
    std::unique_ptr<TLStaticObjectManager> build(int count)
    {
        std::ostringstream records;
        put(records, std::uint32_t(count));
        for (int i = 0; i < count; ++i)
            writeRecord(records, i);
        const std::string path = (folder / "seed.sog").string();
        std::string error;
        GzipFile::write(path, records.str(), error);
        auto manager = std::make_unique<TLStaticObjectManager>();
        manager->setCacheStem((folder / "level").string());
        manager->restoreObjectsFromCache(path);
        const std::vector<char> vertices(VERTICES * TLStaticRenderableImpl::VERTEX_SIZE, 0);
        manager->getRoot().forEachCluster([&](TLStaticCluster& cluster) {
            for (const char* material : MATERIALS)
            {
                TLStaticRenderable* renderable =
                    cluster.getRenderable(Ogre::MaterialManager::getSingleton().getByName(material));
                std::vector<char> all;
                for (std::size_t i = 0; i < cluster.getObjects().size(); ++i)
                    all.insert(all.end(), vertices.begin(), vertices.end());
                renderable->getImpl().readVertices(all.data(), cluster.getObjects().size() * VERTICES,
                                                   renderable->boundingBox());
            }
            cluster.setState(TLStaticCluster::STATE_LOADED);
        });
        return manager;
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

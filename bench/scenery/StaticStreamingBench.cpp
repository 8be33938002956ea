// The static objects' share of a logic step in normal (streaming) mode:
// five updates, one of them the visit that lets the objects in view choose
// their levels of detail, on the sample island's 2,000 houses over 16,000 ×
// 16,000 and on 16 times the houses over 16 times the area, the camera at
// the same place.  The larger map must visit at most 1.1 times the objects
// ("visited") and take at most 1.4 times the time: the visit's cost follows
// what is in view, not the map.

#include "StaticBenchLevel.h"
#include "UnitTestScene.h"

#include <OgreCamera.h>
#include <OgreSceneNode.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

namespace
{
constexpr int ISLAND_ROW = 45;
constexpr float SPACING = 16000.0f / ISLAND_ROW;

struct StreamingWorld
{
    StreamingWorld()
        : folder(std::filesystem::temp_directory_path() / ("qm_static_streaming_bench_" + std::to_string(::getpid())))
    {
        scene.host.unitRoot = scene.root()->createChildSceneNode("UnitRoot");
        camera = scene.scene->createCamera("StreamingBenchCamera");
        Ogre::SceneNode* node = scene.root()->createChildSceneNode();
        node->attachObject(camera);
        camera->setNearClipDistance(1.0f);
        camera->setFarClipDistance(20000.0f);
        camera->setAspectRatio(4.0f / 3.0f);
        node->setPosition(0.0f, 300.0f, 0.0f);
        node->lookAt(Ogre::Vector3(1000.0f, 0.0f, 1000.0f), Ogre::Node::TS_WORLD);
        node->_update(true, false);
        scene.host.camera = camera;
        std::filesystem::create_directories(folder);
    }
    ~StreamingWorld() { std::filesystem::remove_all(folder); }
    static StreamingWorld& get()
    {
        static StreamingWorld world;
        return world;
    }

    UnitTestScene scene;
    Ogre::Camera* camera = nullptr;
    std::filesystem::path folder;
};

// `scale` times the island's houses over `scale` times its area; the grid
// of the larger map passes through the island's points.
void BM_StaticStreamingStep(benchmark::State& state)
{
    StreamingWorld& world = StreamingWorld::get();
    const int scale = static_cast<int>(state.range(0));
    const int side = scale == 1 ? 1 : 4;
    const int row = ISLAND_ROW * side;
    const float origin = -8000.0f - static_cast<float>((row - ISLAND_ROW) / 2) * SPACING;
    const std::string stem = (world.folder / ("map" + std::to_string(scale))).string();
    std::unique_ptr<TLStaticObjectManager> manager =
        StaticBenchLevel::build(stem, 2000 * scale, StaticBenchLevel::Layout{row, SPACING, origin});
    for (int i = 0; i < 10; ++i)
        manager->update();
    for (auto _ : state)
        for (std::uint32_t i = 0; i < TLStaticObjectManager::VISIT_PERIOD; ++i)
            manager->update();
    state.counters["visited"] = static_cast<double>(manager->getVisitedObjectCount());
    state.counters["objects"] = static_cast<double>(manager->getObjects().size());
}
}

BENCHMARK(BM_StaticStreamingStep)->Arg(1)->Arg(16)->Unit(benchmark::kMicrosecond);

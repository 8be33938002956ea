// The height-map terrain's costs that the frame budget depends on: a first
// ray query against the descent (compared with testing every drawn
// triangle), a frame update after the first (compared with the first, which
// builds the geometry), and tessellating the 256 and 512 sample maps.

#include "ROAMMesh.h"

#include <Ogre.h>
#include <OgreDefaultHardwareBufferManager.h>
#include <OgreMath.h>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <random>
#include <vector>

#ifndef QM_OGRE_PLUGIN_FOLDER
// Fallback for builds that don't set the folder. It is joined to "/Codec_STBI" as adjacent string
// literals, so a definition from the build must be a quoted literal too, without a closing slash.
#define QM_OGRE_PLUGIN_FOLDER "/usr/lib/x86_64-linux-gnu/OGRE"
#endif

namespace
{
// The engine without a window, made once for the whole run.
struct Engine
{
    Engine()
    {
        // The log manager comes before Root, which would otherwise make its own. The last argument
        // keeps this log from writing a file.
        logs = new Ogre::LogManager();
        logs->createLog("bench.log", true, false, true);
        root = new Ogre::Root("", "", "");
        // With no render system loaded, nothing else supplies hardware buffers; these live in
        // plain memory, so meshes can be filled without a GPU.
        buffers = new Ogre::DefaultHardwareBufferManager();
        Ogre::MaterialManager::getSingleton().initialise();
        // The codec has to be in place before the first image() call, since it is what decodes the
        // PNG maps.
        root->loadPlugin(QM_OGRE_PLUGIN_FOLDER "/Codec_STBI");
        Ogre::ResourceGroupManager::getSingleton().addResourceLocation(QM_TERRAIN_SAMPLES, "FileSystem", "General");
        Ogre::ResourceGroupManager::getSingleton().initialiseAllResourceGroups();
        Ogre::MaterialManager::getSingleton().create("Bench/Terrain", "General");
        scene = root->createSceneManager();
        camera = scene->createCamera("eye");
        camera->setNearClipDistance(1.0f);
        camera->setFarClipDistance(5000.0f);
        Ogre::SceneNode* eye = scene->getRootSceneNode()->createChildSceneNode(Ogre::Vector3(256, 400, 700));
        eye->attachObject(camera);
        eye->lookAt(Ogre::Vector3(256, 0, 256), Ogre::Node::TS_WORLD);
    }

    static Engine& get()
    {
        // Built on first use. Engine has no destructor, so the Ogre objects stay until the process
        // ends and outlive the mesh that the static BuiltMap releases at exit.
        static Engine engine;
        return engine;
    }

    static Ogre::Image image(const char* name)
    {
        get();
        Ogre::Image result;
        result.load(name, "General");
        return result;
    }

    // A mesh on a node of its own; the caller destroys both.
    std::unique_ptr<ROAMMesh> place(const Ogre::Image& map, Ogre::SceneNode*& node)
    {
        std::unique_ptr<ROAMMesh> mesh(
            ROAMMesh::create(int(map.getWidth()), "ground", map, 5.0f, "Bench/Terrain"));
        node = scene->getRootSceneNode()->createChildSceneNode();
        // The node keeps only a plain pointer; ownership stays with the returned unique_ptr, and
        // the node goes back through the reference parameter.
        node->attachObject(mesh.get());
        return mesh;
    }

    Ogre::LogManager* logs = nullptr;
    Ogre::Root* root = nullptr;
    Ogre::DefaultHardwareBufferManager* buffers = nullptr;
    Ogre::SceneManager* scene = nullptr;
    Ogre::Camera* camera = nullptr;
};

// Rays from above the 512 map down onto it, as picks come.
std::vector<Ogre::Ray> pickRays(int count)
{
    // A fixed seed, so repeated runs of one build time the same rays.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> across(0.0f, 512.0f);
    std::uniform_real_distribution<float> up(150.0f, 400.0f);
    std::vector<Ogre::Ray> rays;
    for (int i = 0; i < count; ++i)
    {
        const Ogre::Vector3 origin(across(random), up(random), across(random));
        // Targets lie at height 0 and origins at 150 or more, so each ray points down. From (100,
        // 200, 100) to (100, 0, 250) the offset is (0, -200, 150), its length 250 and the
        // direction (0, -0.8, 0.6); with unit length, hit distances are in world units.
        const Ogre::Vector3 target(across(random), 0.0f, across(random));
        rays.emplace_back(origin, (target - origin).normalisedCopy());
    }
    return rays;
}

struct BuiltMap
{
    // Places the 512 map, updates it once so that its geometry exists, then copies the leaf
    // triangles out of the patches. The copy is taken once and doesn't follow later updates of the
    // mesh.
    BuiltMap()
    {
        mesh = Engine::get().place(Engine::image("sample_isle512.png"), node);
        mesh->update(Engine::get().camera, false);
        Ogre::Matrix4 world;
        mesh->getWorldTransforms(&world);
        for (const auto& patch : mesh->getPatches())
            patch->visitLeaves([&](const ROAMPoint& l, const ROAMPoint& r, const ROAMPoint& a) {
                const auto point = [&](const ROAMPoint& p) {
                    // Leaf corners are map coordinates without a height. The height map supplies
                    // y, and the node's transform brings the point into world space, where the
                    // rays are.
                    return world * Ogre::Vector3(float(p.x), mesh->heightMap->at(p.x, p.z), float(p.z));
                };
                triangles.push_back({point(l), point(r), point(a)});
            });
    }
    static BuiltMap& get()
    {
        static BuiltMap map;
        return map;
    }

    std::unique_ptr<ROAMMesh> mesh;
    Ogre::SceneNode* node = nullptr;
    std::vector<std::array<Ogre::Vector3, 3>> triangles;
};

const std::vector<Ogre::Ray>& rays()
{
    // Both ray benchmarks walk this one list in the same order, so their times compare like with
    // like.
    static const std::vector<Ogre::Ray> made = pickRays(64);
    return made;
}
}

static void BM_RayQueryFirstTime(benchmark::State& state)
{
    // Fetched before the loop, so that building the map is not timed. The index wraps, so query 64
    // takes ray 0 again.
    BuiltMap& map = BuiltMap::get();
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(map.mesh->computeRayIntersect(rays()[i++ % rays().size()], false));
}
BENCHMARK(BM_RayQueryFirstTime);

static void BM_RayAgainstEveryDrawnTriangle(benchmark::State& state)
{
    BuiltMap& map = BuiltMap::get();
    state.counters["triangles"] = double(map.triangles.size());
    std::size_t i = 0;
    for (auto _ : state)
    {
        const Ogre::Ray& ray = rays()[i++ % rays().size()];
        std::pair<bool, float> best(false, 0.0f);
        for (const auto& t : map.triangles)
        {
            const auto hit = Ogre::Math::intersects(ray, t[0], t[1], t[2], true, true);
            // The first hit must be taken whatever its distance: best starts at 0, and a plain
            // comparison would turn every hit down. With hits at 310 and then 290, the first
            // enters through !best.first and the second replaces it as nearer.
            if (hit.first && (!best.first || hit.second < best.second))
                best = hit;
        }
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(BM_RayAgainstEveryDrawnTriangle);

static void BM_FirstUpdate(benchmark::State& state)
{
    const Ogre::Image map = Engine::image("sample_isle512.png");
    for (auto _ : state)
    {
        // Only a fresh mesh has a first update, so each iteration makes its own, with the making
        // and the teardown outside the timed part.
        state.PauseTiming();
        Ogre::SceneNode* node = nullptr;
        std::unique_ptr<ROAMMesh> mesh = Engine::get().place(map, node);
        state.ResumeTiming();
        mesh->update(Engine::get().camera, false);
        state.PauseTiming();
        mesh.reset();
        Engine::get().scene->destroySceneNode(node);
        // The timer must be running again when the loop comes round, because the next pass starts
        // by pausing it.
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstUpdate)->Unit(benchmark::kMillisecond);

static void BM_UpdateWithTheCameraStill(benchmark::State& state)
{
    BuiltMap& map = BuiltMap::get();
    // With the one in BuiltMap, at least four updates come before the timed ones, so the costly
    // building update is never measured here. Nothing moves the camera in between.
    for (int i = 0; i < 3; ++i)
        map.mesh->update(Engine::get().camera, false);
    for (auto _ : state)
        map.mesh->update(Engine::get().camera, false);
}
BENCHMARK(BM_UpdateWithTheCameraStill);

static void BM_Tessellate(benchmark::State& state, const char* name)
{
    const Ogre::Image map = Engine::image(name);
    Ogre::SceneNode* node = nullptr;
    std::unique_ptr<ROAMMesh> mesh = Engine::get().place(map, node);
    for (auto _ : state)
    {
        // The reset is timed along with the tessellation; without it, later passes would start
        // from patches that are already split.
        mesh->resetPatches();
        mesh->tessellatePatches();
        state.PauseTiming();
        // Hands the node pools back, as the rebuild after a tessellation does.
        mesh->rebuildBuffers();
        state.ResumeTiming();
    }
    mesh.reset();
    Engine::get().scene->destroySceneNode(node);
}
BENCHMARK_CAPTURE(BM_Tessellate, map256, "sample_isle.png")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Tessellate, map512, "sample_isle512.png")->Unit(benchmark::kMicrosecond);

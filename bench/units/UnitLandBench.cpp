// The ground contact test that every falling body asks each step, over the
// 512 sample map: 500 falling units must cost at most 12 times 50.  The
// share of the 0.03 s logic step is the time per iteration over 30 ms.

#include "TLTerrainManager.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TLUnitSceneComponent.h"

#include <Ogre.h>
#include <OgreDefaultHardwareBufferManager.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#ifndef QM_OGRE_PLUGIN_FOLDER
#define QM_OGRE_PLUGIN_FOLDER "/usr/lib/x86_64-linux-gnu/OGRE"
#endif

namespace
{
// The engine without a window, the 512 map and a unit manager, made once.
struct LandWorld
{
    LandWorld()
    {
        logs = new Ogre::LogManager();
        // The log is the default one, with debugger output off and file output suppressed, so no
        // bench-land.log is written. A LogManager made before Root is the one Root uses; otherwise
        // Root makes its own.
        logs->createLog("bench-land.log", true, false, true);
        root = new Ogre::Root("", "", "");
        // No render system is loaded to supply vertex and index buffers, so this manager keeps
        // them in system memory. It must exist before the terrain and meshes are made.
        buffers = new Ogre::DefaultHardwareBufferManager();
        Ogre::MaterialManager::getSingleton().initialise();
        // Decodes the PNG height map that the terrain is built from below.
        root->loadPlugin(QM_OGRE_PLUGIN_FOLDER "/Codec_STBI");
        Ogre::ResourceGroupManager::getSingleton().addResourceLocation(QM_TERRAIN_SAMPLES, "FileSystem", "General");
        Ogre::ResourceGroupManager::getSingleton().initialiseAllResourceGroups();
        Ogre::MaterialManager::getSingleton().create("Bench/Terrain", "General");
        scene = root->createSceneManager();
        terrain = std::make_unique<TLTerrainManager>(scene->getRootSceneNode(), nullptr);
        terrain->createTerrainFromHeightMap("isle", "sample_isle512.png", "Bench/Terrain", 64, Ogre::Vector3::ZERO,
                                            Ogre::Vector3::UNIT_SCALE, false);
        // These meshes have bounds but no geometry, and are registered before the manager and
        // units so that a lookup by either name succeeds.
        for (const char* mesh : {"GUI/Empty", "GUI/EmptyZEnabled"})
            Ogre::MeshManager::getSingleton()
                .createManual(mesh, Ogre::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME)
                ->_setBounds(Ogre::AxisAlignedBox(-1, -1, -1, 1, 1, 1));
        manager = std::make_unique<TLUnitManager>(ObjectAttributeRef(), scene,
                                                  scene->getRootSceneNode()->createChildSceneNode());
    }

    static LandWorld& get()
    {
        // Built on the first call and shared by both sizes, so loading the map stays outside the
        // timed loop.
        static LandWorld world;
        return world;
    }

    // `count` falling units over the map just above the ground, where the
    // test has to ask the terrain: bombs and bodies with a keel by turns.
    std::vector<TLUnitRef> fall(int count)
    {
        // The fixed seed restarts the same sequence on each call, so the 50 units stand where the
        // first 50 of the 500 do.
        std::mt19937 draw(7);
        std::uniform_real_distribution<float> across(0.0f, 512.0f);
        std::vector<TLUnitRef> units;
        for (int i = 0; i < count; ++i)
        {
            const float x = across(draw);
            const float z = across(draw);
            // Where the land lies below sea level the unit is placed over the water: a height of
            // -20 gives ground 0 and a unit at 5.
            const float ground = std::max(terrain->getHeight(x, z), 0.0f);
            TLUnitRef unit(new TLUnit("fall" + std::to_string(count) + "_" + std::to_string(i),
                                      makeObjectAttribute("plain"), scene->getRootSceneNode()));
            // With its centre 5 above the ground, a sphere of 10 reaches 5 below it.
            unit->BoundingRadius = 10.0f;
            unit->setPosition(Ogre::Vector3(x, ground + 5.0f, z));
            // No frame is drawn here, so the node's derived position is brought up to date by
            // hand.
            unit->getSceneNode()->_update(true, true);
            unit->HeightOverLand = 5.0f;
            if (i % 2 == 0)
                unit->Flags |= TLUnit::UF_DROPPED_ROUND;
            else
            {
                auto* keel = new TLUnitSceneComponent(makeObjectAttribute("Keel"));
                keel->mPortKind = TLUnitComponent::PORT_MESH;
                // The bubble's lowest point is 3 + 2 = 5 below the unit's centre, just the unit's
                // height above the ground.
                keel->mHitBubbles = {{2.0f, Ogre::Vector3(0, -3.0f, 0)}};
                unit->addComponent(keel);
            }
            manager->addActiveUnit(unit.get());
            units.push_back(unit);
        }
        return units;
    }

    Ogre::LogManager* logs = nullptr;
    Ogre::Root* root = nullptr;
    Ogre::DefaultHardwareBufferManager* buffers = nullptr;
    Ogre::SceneManager* scene = nullptr;
    std::unique_ptr<TLTerrainManager> terrain;
    std::unique_ptr<TLUnitManager> manager;
};

void BM_FallingUnitsMeetLand(benchmark::State& state)
{
    LandWorld& world = LandWorld::get();
    std::vector<TLUnitRef> units = world.fall(static_cast<int>(state.range(0)));
    int met = 0;
    for (auto _ : state)
        for (const TLUnitRef& unit : units)
            met += world.manager->isUnitIntersectWithLand(*unit) ? 1 : 0;
    benchmark::DoNotOptimize(met);
    // The world outlives this run, so units left active would still be listed in the next one.
    for (const TLUnitRef& unit : units)
        world.manager->removeActiveUnit(unit.get());
    state.counters["units"] = static_cast<double>(units.size());
}
}

// The two times are compared by the reader: 20 us for 50 units allows 240 us for 500, and 300 us
// would be 1% of a step.
BENCHMARK(BM_FallingUnitsMeetLand)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

// The sea noise maker's share of a frame with the GL render system in a
// window of 1024 x 768 (under a display: xvfb-run -a): one frame's noise and
// grid heights, the upload of the two noise textures, and the height and
// normal passes.  Its work is set by the grid's size alone: the passes draw a
// small scene of their own, so a battle scene full of objects (the
// "objects" argument: entities in the window's own scene, drawn every frame
// too) changes the noise maker's figures by nothing but the shared card.
// With LP_NUM_THREADS=0 Mesa renders in the measured thread, so processor
// time is the frame's whole work.  The frame reads one texel of the normal
// map back so that the card's work is counted; NormalMapReadBack is what that
// read costs alone.  BattleFrameBeside is a frame of the window's own scene
// with as many objects, for scale.

#include "GlWindowEngine.h"
#include "PGSoftwareNoisemaker.h"

#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreHardwarePixelBuffer.h>
#include <OgreMaterialManager.h>
#include <OgreMeshManager.h>
#include <OgreResourceGroupManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreViewport.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace
{
const char* const GROUP = "PGNoiseBench";

struct NoiseWorld
{
    static NoiseWorld& get()
    {
        static NoiseWorld world;
        return world;
    }
    NoiseWorld() : engine("1024 x 768 @ 32-bit colour")
    {
        if (!engine.available())
            return;
        Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
        groups.addResourceLocation(QM_DATA_DIR "/arch0000/tactic", "FileSystem", GROUP);
        Ogre::DataStreamPtr script = groups.openResource("water.material", GROUP);
        Ogre::MaterialManager::getSingleton().parseScript(script, GROUP);
        battle = engine.root().createSceneManager();
        camera = battle->createCamera("BattleCamera");
        battle->getRootSceneNode()->createChildSceneNode(Ogre::Vector3(0, 50, 300))->attachObject(camera);
        engine.window->addViewport(camera);
        Ogre::MeshManager::getSingleton().createPlane("BenchPlane", GROUP, Ogre::Plane(Ogre::Vector3::UNIT_Z, 0), 2, 2);
    }
    void fillBattle(int objects)
    {
        battle->destroyAllEntities();
        battle->getRootSceneNode()->removeAndDestroyAllChildren();
        battle->getRootSceneNode()->createChildSceneNode(Ogre::Vector3(0, 50, 300))->attachObject(camera);
        for (int i = 0; i < objects; ++i)
        {
            Ogre::Entity* entity = battle->createEntity("BenchPlane");
            const Ogre::Vector3 where(float(i % 40) * 5.0f - 100.0f, float(i / 40) * 5.0f, 0.0f);
            battle->getRootSceneNode()->createChildSceneNode(where)->attachObject(entity);
        }
    }
    GlWindowEngine engine;
    Ogre::SceneManager* battle = nullptr;
    Ogre::Camera* camera = nullptr;
};

Ogre::Matrix4 squareRange()
{
    return Ogre::Matrix4(200, 0, 0, -100, 0, 0, 1, 0, 0, 200, 0, -100, 0, 0, 0, 1);
}

// Reading one texel back waits until the card has drawn the passes.
void waitForCard(const Ogre::TexturePtr& map)
{
    float texel[4];
    map->getBuffer()->blitToMemory(Ogre::Box(0, 0, 1, 1), Ogre::PixelBox(1, 1, 1, Ogre::PF_FLOAT32_RGBA, texel));
}

// Runs `step` (world, noise maker) once per iteration, the window's scene
// holding `objects` and a noise maker on the window's card that has drawn one
// frame; skipped without a window.
template <class Step>
void onWindow(benchmark::State& state, int objects, Step step)
{
    NoiseWorld& world = NoiseWorld::get();
    if (!world.engine.available())
    {
        state.SkipWithError("needs a display (xvfb-run -a)");
        return;
    }
    world.fillBattle(objects);
    const PGParameters parameters;
    PGSoftwareNoisemaker noise(65, 33, &parameters, &world.engine.root());
    noise.prepareVertices(squareRange(), 25.0f);
    noise.generateNormalMap();
    for (auto _ : state)
        step(world, noise);
}

void BM_NoiseVertices(benchmark::State& state)
{
    const PGParameters parameters;
    PGSoftwareNoisemaker noise(65, 33, &parameters, nullptr);
    for (auto _ : state)
        noise.prepareVertices(squareRange(), 25.0f);
    state.counters["vertices"] = double(noise.getVertices().size());
}

void BM_NoiseFrame(benchmark::State& state)
{
    onWindow(state, static_cast<int>(state.range(0)), [](NoiseWorld&, PGSoftwareNoisemaker& noise) {
        noise.prepareVertices(squareRange(), 25.0f);
        noise.generateNormalMap();
        waitForCard(noise.getNormalMap());
    });
}

// The frame's processor share: the heights and the upload of the noise.
void BM_NoiseVerticesAndUpload(benchmark::State& state)
{
    onWindow(state, 0, [](NoiseWorld&, PGSoftwareNoisemaker& noise) { noise.prepareVertices(squareRange(), 25.0f); });
}

// What the frame's figure spends waiting for the card, to take off it.
void BM_NormalMapReadBack(benchmark::State& state)
{
    onWindow(state, 0, [](NoiseWorld&, PGSoftwareNoisemaker& noise) { waitForCard(noise.getNormalMap()); });
}

void BM_BattleFrameBeside(benchmark::State& state)
{
    onWindow(state, static_cast<int>(state.range(0)),
             [](NoiseWorld& world, PGSoftwareNoisemaker&) { world.engine.root().renderOneFrame(); });
}
}

BENCHMARK(BM_NoiseVertices)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NoiseFrame)->ArgName("objects")->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NoiseVerticesAndUpload)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NormalMapReadBack)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BattleFrameBeside)->ArgName("objects")->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

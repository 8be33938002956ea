// The sea surface's share of a frame with the GL render system in a window
// of 1024 x 768 (under a display: xvfb-run -a): `prepare` (the projector, the
// noise maker's frame with its two passes, the vertex upload) and `render`
// (the grid with the water program and the depth seal), against the same
// frame without the surface.  The grid has 65 x 33 vertices whatever the
// camera sees: looking down at the water near by or over the sea to the
// horizon ("view" 0 and 1) costs the same.  Each frame reads one pixel of
// the window back so that the card's work is counted; with LP_NUM_THREADS=0
// Mesa renders in the measured thread.

#include "GlWindowEngine.h"
#include "PGParameters.h"
#include "PGSurface.h"

#include <OgreCamera.h>
#include <OgreManualObject.h>
#include <OgreMaterialManager.h>
#include <OgreRenderQueueListener.h>
#include <OgreResourceGroupManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreViewport.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
const char* const GROUP = "PGSurfaceBench";
const Ogre::uint8 WATER_QUEUE = 20;

struct SeaWorld : Ogre::RenderQueueListener
{
    static SeaWorld& get()
    {
        static SeaWorld world;
        return world;
    }
    SeaWorld() : engine("1024 x 768 @ 32-bit colour")
    {
        if (!engine.available())
            return;
        engine.root().loadPlugin(QM_OGRE_PLUGIN_FOLDER "/Codec_STBI");
        Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
        groups.addResourceLocation(QM_DATA_DIR "/arch0000/tactic", "FileSystem", GROUP);
        groups.addResourceLocation(QM_TERRAIN_SAMPLES, "FileSystem", GROUP, true);
        Ogre::DataStreamPtr script = groups.openResource("water.material", GROUP);
        Ogre::MaterialManager::getSingleton().parseScript(script, GROUP);
        scene = engine.root().createSceneManager();
        camera = scene->createCamera("SeaCamera");
        eye = scene->getRootSceneNode()->createChildSceneNode();
        eye->attachObject(camera);
        camera->setNearClipDistance(1.0f);
        camera->setFarClipDistance(5000.0f);
        engine.window->addViewport(camera);
        camera->setAspectRatio(1024.0f / 768.0f);
        // The water disc's stand-in: what makes the water's queue come up.
        Ogre::ManualObject* disc = scene->createManualObject("SeaDisc");
        disc->begin("BaseWhiteNoLighting", Ogre::RenderOperation::OT_TRIANGLE_LIST);
        disc->position(0, -1000, 0);
        disc->position(1, -1000, 0);
        disc->position(0, -1000, 1);
        disc->end();
        disc->setRenderQueueGroup(WATER_QUEUE);
        scene->getRootSceneNode()->attachObject(disc);
        scene->addRenderQueueListener(this);
        surface = std::make_unique<PGSurface>(Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_Y, 64, 32, &engine.root(),
                                              &record, &parameters);
        surface->setScene(scene);
    }
    void renderQueueStarted(Ogre::uint8 queue, const Ogre::String&, bool& skip) override
    {
        if (queue != WATER_QUEUE)
            return;
        if (drawSurface)
            surface->render();
        skip = true;
    }
    void look(int view)
    {
        eye->setPosition(0.0f, view == 0 ? 40.0f : 15.0f, 0.0f);
        eye->lookAt(view == 0 ? Ogre::Vector3(0, 0, -40) : Ogre::Vector3(0, 0, -1000), Ogre::Node::TS_WORLD);
        eye->_update(true, false);
        record.setTransforms(camera->getDerivedPosition(), camera->getViewMatrix(), camera->getProjectionMatrix(),
                             camera->getFOVy().valueDegrees(), camera->getNearClipDistance(),
                             camera->getFarClipDistance());
    }
    void frame()
    {
        if (drawSurface)
            surface->prepare(record, 25.0f);
        engine.root().renderOneFrame();
        unsigned char pixel[4];
        engine.window->copyContentsToMemory(Ogre::Box(0, 0, 1, 1), Ogre::PixelBox(1, 1, 1, Ogre::PF_BYTE_RGBA, pixel));
    }

    GlWindowEngine engine;
    PGParameters parameters;
    PGCamera record;
    Ogre::SceneManager* scene = nullptr;
    Ogre::Camera* camera = nullptr;
    Ogre::SceneNode* eye = nullptr;
    std::unique_ptr<PGSurface> surface;
    bool drawSurface = true;
};

void runFrames(benchmark::State& state, bool drawSurface)
{
    SeaWorld& world = SeaWorld::get();
    if (!world.engine.available() || !world.surface->isReady())
    {
        state.SkipWithError("needs a display (xvfb-run -a) and the built samples");
        return;
    }
    world.drawSurface = drawSurface;
    world.look(static_cast<int>(state.range(0)));
    for (auto _ : state)
        world.frame();
}

void BM_FrameWithSurface(benchmark::State& state)
{
    runFrames(state, true);
}

void BM_FrameWithoutSurface(benchmark::State& state)
{
    runFrames(state, false);
}
}

BENCHMARK(BM_FrameWithSurface)->ArgName("view")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWithoutSurface)->ArgName("view")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

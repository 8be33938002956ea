// One geometry rebuild of the sample palm forest with every tree in view:
// the grid's cells in the frustum and range walked, each tree's template
// turned, scaled and moved into the buffer.  2000 trees must write at most
// 11 times the vertices and take at most 14 times the time of 200;
// "vertices" counts what one rebuild wrote.

#include "TLForest.h"
#include "TLTreeManager.h"
#include "UnitTestScene.h"

#include "OgreExt/Math.h"

#include <OgreCamera.h>
#include <OgreMaterialManager.h>
#include <OgreResourceGroupManager.h>
#include <OgreSceneNode.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
struct ForestWorld
{
    static ForestWorld& get()
    {
        static ForestWorld world;
        return world;
    }
    ForestWorld()
    {
        Ogre::ResourceGroupManager::getSingleton().addResourceLocation(QM_UNIT_SAMPLES, "FileSystem",
                                                                       Ogre::RGN_DEFAULT);
        for (const char* material : {"Trees/SamplePalm", TLForest::SHADOW_MATERIAL})
            Ogre::MaterialManager::getSingleton().create(material, Ogre::RGN_DEFAULT);
        scene.host.unitRoot = scene.root()->createChildSceneNode("UnitRoot");
        camera = scene.scene->createCamera("ForestBenchCamera");
        camera->setNearClipDistance(1.0f);
        camera->setFarClipDistance(10000.0f);
        camera->setAspectRatio(4.0f / 3.0f);
        Ogre::SceneNode* eye = scene.root()->createChildSceneNode(Ogre::Vector3(0, 150, 200));
        eye->attachObject(camera);
        eye->lookAt(Ogre::Vector3(0, 0, -1200), Ogre::Node::TS_WORLD);
    }
    UnitTestScene scene;
    Ogre::Camera* camera = nullptr;
};

// The sample palm's kind, as the shipped trees.xml gives it.
TLForestKind samplePalm()
{
    TLForestKind kind;
    kind.name = "SamplePalm";
    kind.meshName = "sample_palm.mesh";
    kind.materialName = "Trees/SamplePalm";
    kind.treeSize = 16.0f;
    kind.brushRadius = 60.0f;
    kind.brushTreeCount = 12;
    kind.minDistance = 6.0f;
    kind.visibilityRange = 3000.0f;
    return kind;
}

void BM_ForestRebuild(benchmark::State& state)
{
    ForestWorld& world = ForestWorld::get();
    OgreExt::Math::buildRandTableNoNet(11);
    TLTreeManager trees;
    const std::shared_ptr<TLForest> forest = trees.createForest(samplePalm());
    // A square patch ahead of the camera, in view and in range, rows and
    // columns closer together for more trees.
    const auto count = static_cast<int>(state.range(0));
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    const float spacing = 1000.0f / static_cast<float>(side);
    for (int i = 0; i < count; ++i)
        forest->addTree(Ogre::Vector3(-500.0f + spacing * static_cast<float>(i % side), 10.0f,
                                      -300.0f - spacing * static_cast<float>(i / side)));
    forest->_notifyCurrentCamera(world.camera);
    forest->rebuildGeometry();
    if (forest->getTreesWritten() != static_cast<std::size_t>(count))
        state.SkipWithError("not every tree is in view");
    for (auto _ : state)
        forest->rebuildGeometry();
    state.counters["vertices"] =
        static_cast<double>(forest->getTreesWritten() * forest->getTemplateVertices().size());
}
}

BENCHMARK(BM_ForestRebuild)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

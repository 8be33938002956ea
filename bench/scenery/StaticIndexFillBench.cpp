// One index fill of a level's static objects: every cluster opens its
// renderables, each of its objects writes the index lists of its two
// materials, and the cluster closes them again, as a visit of the whole map
// does.  1000 objects must write at most 11 times the indices and take at
// most 14 times the time of 100; "indices" counts what one fill wrote.

#include "TLSOIndexInfo.h"
#include "TLStaticCluster.h"
#include "TLStaticObjectManager.h"
#include "UnitTestScene.h"

#include <OgreEntity.h>
#include <OgreMaterialManager.h>
#include <OgreMeshManager.h>
#include <OgreSceneNode.h>
#include <OgreSubEntity.h>
#include <OgreSubMesh.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// Objects stand 250 apart in rows of 40: a cluster holds about 64 of them.
constexpr int ROW = 40;
constexpr float SPACING = 250.0f;

// A house of the bench: where it stands and its index lists, one per material.
struct BenchObject
{
    TLStaticCluster* cluster;
    std::vector<TLSOIndexInfo> lists;
};

struct StaticWorld
{
    StaticWorld()
    {
        scene.host.unitRoot = scene.root()->createChildSceneNode("UnitRoot");
        for (const char* part : {"Roof", "Wall"})
        {
            const std::string material = std::string("Bench/") + part;
            Ogre::MaterialManager::getSingleton().create(material,
                                                         Ogre::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
            Ogre::MeshPtr mesh = Ogre::MeshManager::getSingleton().createPlane(
                std::string("Bench") + part, Ogre::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME,
                Ogre::Plane(Ogre::Vector3::UNIT_Y, 0.0f), 20.0f, 20.0f, 2, 2, true, 1, 1.0f, 1.0f,
                Ogre::Vector3::UNIT_Z);
            mesh->getSubMesh(0)->setMaterialName(material);
            entities.push_back(scene.scene->createEntity(mesh));
        }
    }
    static StaticWorld& get()
    {
        static StaticWorld world;
        return world;
    }

    // `count` objects with their geometry copied into their clusters.
    std::vector<BenchObject> build(TLStaticObjectManager& manager, int count)
    {
        std::vector<BenchObject> objects;
        for (int i = 0; i < count; ++i)
        {
            const Ogre::Vector3 position(static_cast<float>(i % ROW) * SPACING - 5000.0f, 0.0f,
                                         static_cast<float>(i / ROW) * SPACING - 5000.0f);
            BenchObject object{manager.findCluster(position), {}};
            Ogre::Matrix4 world;
            world.makeTrans(position);
            for (Ogre::Entity* entity : entities)
            {
                Ogre::SubEntity* sub = entity->getSubEntity(0);
                TLStaticRenderable* renderable = object.cluster->getRenderable(sub->getMaterial());
                const int base = renderable->getImpl().addVertices(sub, world, renderable->boundingBox());
                object.lists.emplace_back(sub->getMaterial(), *sub->getSubMesh()->indexData, base);
            }
            objects.push_back(std::move(object));
        }
        return objects;
    }

    UnitTestScene scene;
    std::vector<Ogre::Entity*> entities;
};

// Every cluster in walk order under its lock; its objects write their lists.
std::uint64_t fillIndices(TLStaticObjectManager& manager,
                          const std::map<TLStaticCluster*, std::vector<const BenchObject*>>& byCluster)
{
    std::uint64_t written = 0;
    manager.getRoot().forEachCluster([&](TLStaticCluster& cluster) {
        const std::lock_guard<std::mutex> hold(cluster.getLock());
        for (const BenchObject* object : byCluster.at(&cluster))
            for (const TLSOIndexInfo& list : object->lists)
            {
                TLStaticRenderable* renderable = cluster.getRenderable(list.getMaterial());
                cluster.openRenderable(*renderable);
                renderable->getImpl().appendIndices(list.getIndices().data(), list.getCount());
                written += list.getCount();
            }
        cluster.unlockPending();
    });
    return written;
}

void BM_StaticIndexFill(benchmark::State& state)
{
    StaticWorld& world = StaticWorld::get();
    TLStaticObjectManager manager;
    const std::vector<BenchObject> objects = world.build(manager, static_cast<int>(state.range(0)));
    std::map<TLStaticCluster*, std::vector<const BenchObject*>> byCluster;
    for (const BenchObject& object : objects)
        byCluster[object.cluster].push_back(&object);
    manager.update();
    // The first fill grows the index buffers; the measured ones reuse them.
    std::uint64_t written = fillIndices(manager, byCluster);
    for (auto _ : state)
        written = fillIndices(manager, byCluster);
    state.counters["indices"] = static_cast<double>(written);
    state.counters["clusters"] = static_cast<double>(byCluster.size());
}
}

BENCHMARK(BM_StaticIndexFill)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

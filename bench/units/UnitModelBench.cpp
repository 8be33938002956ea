// Building a unit's model: the first unit of a template completes it, loads
// its meshes and learns which level meshes are missing; later units of it
// read the completed template and skip the missing meshes.  The later
// unit should cost at most a third of the first.
#include "ModelTestScene.h"
#include "OgreExt/ResourceLookup.h"
#include "OgreResourceProvider.h"
#include "QMCC.h"
#include "ResourceProvider.h"

#include <OgreMeshManager.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using S = ModelTestScene;

// A cruiser-like template: a hull with bubbles and two levels of detail, a
// turret port, a funnel, and a few deck parts whose level meshes are missing.
ObjectAttributeRef cruiserTemplate(const std::string& prefix, TLUnitManager& manager)
{
    for (const char* part : {"hull", "hull_lod", "hull_lod1", "turret", "deck"})
        UnitTestScene::makeMesh(prefix + part + ".mesh");
    ObjectAttributeRef unitTemplate = makeObjectAttribute(prefix + "cruiser");
    const ObjectAttributeRef components = getChildObject(unitTemplate, "Components", true);
    const ObjectAttributeRef hull = getChildObject(components, "Hull", true);
    S::setText(hull, "Type", "mesh");
    S::setText(hull, "Mesh", prefix + "hull.mesh");
    for (int i = 0; i < 3; ++i)
    {
        const Ogre::Vector3 centre(0, 0, -40.0f + 40.0f * i);
        S::addBubble(hull, "b" + std::to_string(i), &centre, 12.0f);
    }
    for (int i = 0; i < 8; ++i)
    {
        const ObjectAttributeRef deck = getChildObject(components, "Deck" + std::to_string(i), true);
        S::setText(deck, "Type", "mesh");
        S::setText(deck, "Mesh", prefix + "deck.mesh");
    }
    const ObjectAttributeRef turret = getChildObject(components, "PPortTurret", true);
    S::setText(turret, "Type", "port");
    S::setText(turret, "ConcreteType", "PPort");
    S::setText(turret, "PortType", prefix + "turret");
    const ObjectAttributeRef funnel = getChildObject(components, "Funnel", true);
    S::setText(funnel, "Type", "port");
    S::setText(funnel, "ConcreteType", "EPort");
    S::setText(funnel, "PortType", "smoke");
    S::setText(funnel, "Handling", "1");
    manager.getTemplateStore()->addChild(unitTemplate);
    return unitTemplate;
}

void firstUnit(benchmark::State& state)
{
    ModelTestScene world;
    TLUnitManager& manager = world.makeManager();
    int round = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        const std::string prefix = "first" + std::to_string(round++) + "_";
        cruiserTemplate(prefix, manager);
        state.ResumeTiming();
        TLUnitRef unit = manager.instantiate(world.scene->getRootSceneNode(), prefix + "cruiser", prefix + "u", false);
        benchmark::DoNotOptimize(unit.get());
        state.PauseTiming();
        unit = TLUnitRef();
        state.ResumeTiming();
    }
}

void hundredthUnit(benchmark::State& state)
{
    ModelTestScene world;
    TLUnitManager& manager = world.makeManager();
    cruiserTemplate("later_", manager);
    std::vector<TLUnitRef> earlier;
    for (int i = 0; i < 99; ++i)
        earlier.push_back(manager.instantiate(world.scene->getRootSceneNode(), "later_cruiser",
                                              "later" + std::to_string(i), false));
    int round = 0;
    for (auto _ : state)
    {
        TLUnitRef unit = manager.instantiate(world.scene->getRootSceneNode(), "later_cruiser",
                                             "hundredth" + std::to_string(round++), false);
        benchmark::DoNotOptimize(unit.get());
        state.PauseTiming();
        unit = TLUnitRef();
        state.ResumeTiming();
    }
}
}

namespace
{
// The shipped sample cruiser, its template read from the main archive and
// its meshes from the generated ones, as the game reads them.
class SampleWorld
{
public:
    SampleWorld()
    {
        setResourceProvider(&archives);
        OgreExt::addCommonArchiveEx(QM_DATA_DIR "/arch0000/units", "FileSystem");
        OgreExt::addCommonArchiveEx(QM_UNIT_SAMPLES, "FileSystem");
        world.host.gameParams =
            ObjectAttributeRef(QMCC::restoreObject(QM_DATA_DIR "/arch0000/params/GameParams.xml"));
        const AttributeRef config = QMCC::restoreObject(QM_CONFIG_DIR "/gamecfg.xml");
        params = ObjectAttributeRef(getAttributeByPath<ObjectAttribute>(ObjectAttributeRef(config),
                                                                         AttributePath("TLevel.UnitManager"), false)
                                        ->share(nullptr, true));
        params->removeChild("Templates");
    }
    ~SampleWorld()
    {
        manager.reset();
        setResourceProvider(nullptr);
    }
    // A new manager reads the template again, as a new battle does.
    void newBattle()
    {
        manager.reset();
        manager = std::make_unique<TLUnitManager>(params, world.scene, world.scene->getRootSceneNode());
    }
    TLUnitRef cruiser(const std::string& name)
    {
        return manager->instantiate(world.scene->getRootSceneNode(), "SampleCruiser", name, false);
    }

    ModelTestScene world;
    OgreResourceProvider archives;
    ObjectAttributeRef params;
    std::unique_ptr<TLUnitManager> manager;
};

void firstSampleCruiser(benchmark::State& state)
{
    SampleWorld sample;
    int round = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        sample.newBattle();
        // The meshes are read from their files again; the names known to be
        // missing stay known for the whole process, as in the game.
        Ogre::MeshManager::getSingleton().unloadAll();
        state.ResumeTiming();
        TLUnitRef unit = sample.cruiser("first" + std::to_string(round++));
        benchmark::DoNotOptimize(unit.get());
        state.PauseTiming();
        unit = TLUnitRef();
        state.ResumeTiming();
    }
}

void hundredthSampleCruiser(benchmark::State& state)
{
    SampleWorld sample;
    sample.newBattle();
    std::vector<TLUnitRef> earlier;
    for (int i = 0; i < 99; ++i)
        earlier.push_back(sample.cruiser("earlier" + std::to_string(i)));
    int round = 0;
    for (auto _ : state)
    {
        TLUnitRef unit = sample.cruiser("hundredth" + std::to_string(round++));
        benchmark::DoNotOptimize(unit.get());
        state.PauseTiming();
        unit = TLUnitRef();
        state.ResumeTiming();
    }
}
}

BENCHMARK(firstSampleCruiser)->Unit(benchmark::kMicrosecond);
BENCHMARK(hundredthSampleCruiser)->Unit(benchmark::kMicrosecond);
BENCHMARK(firstUnit)->Unit(benchmark::kMicrosecond);
BENCHMARK(hundredthUnit)->Unit(benchmark::kMicrosecond);

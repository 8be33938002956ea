// Building a unit's model: the first unit of a template completes it, loads
// its meshes and learns which level meshes are missing; later units of it
// read the completed template and skip the missing meshes.  The later
// unit should cost at most a third of the first.
#include "ModelTestScene.h"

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

BENCHMARK(firstUnit)->Unit(benchmark::kMicrosecond);
BENCHMARK(hundredthUnit)->Unit(benchmark::kMicrosecond);

// The manager's step over many units, graphics included, in a windowless
// scene.  The step must grow linearly with the number of units (500 units
// at most 12 times 50), and a step in which no unit's interval has passed
// should cost at most a tenth of one that updates every unit.
#include "ModelTestScene.h"
#include "TLUnitController.h"

#include <OgreCamera.h>
#include <OgreSceneNode.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
using S = ModelTestScene;

// Sails straight ahead, as the ship controllers do between orders.
class AheadController : public TLUnitController
{
public:
    void _notifyAdd(TLUnit*) override {}
    void _notifyRemove(TLUnit*) override {}
    void update(TLUnit* unit, float dt) override { unit->translate(Ogre::Vector3(0, 0, 10.0f * dt)); }
};

ObjectAttributeRef shipTemplate(TLUnitManager& manager)
{
    for (const char* part : {"step_hull", "step_deck", "step_far"})
        UnitTestScene::makeMesh(std::string(part) + ".mesh");
    ObjectAttributeRef unitTemplate = makeObjectAttribute("step_ship");
    const ObjectAttributeRef components = getChildObject(unitTemplate, "Components", true);
    const ObjectAttributeRef hull = getChildObject(components, "Hull", true);
    S::setText(hull, "Type", "mesh");
    S::setText(hull, "Mesh", "step_hull.mesh");
    for (int i = 0; i < 4; ++i)
    {
        const ObjectAttributeRef deck = getChildObject(components, "Deck" + std::to_string(i), true);
        S::setText(deck, "Type", "mesh");
        S::setText(deck, "Mesh", "step_deck.mesh");
    }
    const ObjectAttributeRef far = getChildObject(unitTemplate, "LOD4", true);
    S::setText(far, "Mesh", "step_far.mesh");
    S::setNumber(far, "Depth", 2000.0);
    manager.getTemplateStore()->addChild(unitTemplate);
    return unitTemplate;
}

// `count` ships spread over a square, half of them beyond the far depth of
// a camera at the corner, each with the given update interval.
struct Fleet
{
    Fleet(int count, float interval)
    {
        TLUnitManager& manager = world.makeManager();
        shipTemplate(manager);
        camera = world.scene->createCamera("StepBenchCamera");
        world.scene->getRootSceneNode()->createChildSceneNode()->attachObject(camera);
        world.host.camera = camera;
        for (int i = 0; i < count; ++i)
        {
            TLUnitRef unit = manager.instantiate(world.scene->getRootSceneNode(), "step_ship",
                                                 "ship" + std::to_string(i), false);
            unit->Flags |= TLUnit::UF_UPDATEABLE;
            unit->setUpdateInterval(interval);
            unit->setPosition(Ogre::Vector3(static_cast<float>(i % 25) * 200.0f, 0, static_cast<float>(i / 25) * 200.0f));
            unit->setController(&controller);
            manager.add(unit);
        }
    }

    ModelTestScene world;
    AheadController controller;
    Ogre::Camera* camera = nullptr;
};

void stepEveryUnitUpdated(benchmark::State& state)
{
    Fleet fleet(static_cast<int>(state.range(0)), 0.0f);
    for (auto _ : state)
        fleet.world.manager->update(0.03f);
    state.SetComplexityN(state.range(0));
}

void stepNoIntervalPassed(benchmark::State& state)
{
    Fleet fleet(static_cast<int>(state.range(0)), 1e9f);
    for (auto _ : state)
        fleet.world.manager->update(0.03f);
}
}

BENCHMARK(stepEveryUnitUpdated)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(stepNoIntervalPassed)->Arg(500)->Unit(benchmark::kMicrosecond);

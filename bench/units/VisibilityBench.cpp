// The visibility pass over two fleets: every ship and aircraft is tested
// against every sight sphere of the other players, so the pass grows with
// the square of the units; 500 units may cost at most 120 times 50.
#include "ModelTestScene.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
void visibilityPass(benchmark::State& state)
{
    ModelTestScene world;
    TLUnitManager& manager = world.makeManager();
    Ogre::SceneNode* root = world.scene->getRootSceneNode();
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i)
    {
        TLUnitRef unit(new TLUnit("unit" + std::to_string(i), makeObjectAttribute("plain"), root));
        const bool plane = i % 3 == 0;
        unit->IsShip = !plane;
        unit->Flags = plane ? TLUnit::UF_IS_PLANE : TLUnit::UF_SHIP;
        unit->PlayerID = i % 2;
        // Two fleets facing each other across 20 km, spread over a 20 km front.
        const float x = static_cast<float>((i / 2) % 50) * 400.0f;
        const float z = (i % 2 == 0 ? -10000.0f : 10000.0f) + static_cast<float>(i / 100) * 300.0f;
        unit->setPosition(Ogre::Vector3(x, plane ? 1500.0f : 0.0f, z));
        manager.add(unit);
        manager.addActiveUnit(unit.get());
    }
    for (auto _ : state)
    {
        manager.updateVisibility();
        benchmark::DoNotOptimize(manager.HaveVisibleEnemyUnits);
    }
    state.SetComplexityN(state.range(0));
    world.manager.reset();
}
}

BENCHMARK(visibilityPass)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

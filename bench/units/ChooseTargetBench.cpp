// A unit's automatic choice of a target over a whole battle of enemy ships:
// the full scan must grow linearly with the number of units (500 units at
// most 12 times 50).
#include "ModelTestScene.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
// Attacks every ship at a value that varies along the fleet, as the guns'
// own test of range and arc does.
class AnyShipChooser : public TLUnit
{
public:
    AnyShipChooser(const std::string& name, Ogre::SceneNode* node)
        : TLUnit(name, makeObjectAttribute("plain"), node)
    {
    }
    bool canAttackUnit(TLUnit* target, float& value, bool computeValue) override
    {
        if (computeValue)
            value = static_cast<float>(target->getNameRef().size() % 7);
        return target->isShip();
    }
};

void chooseTargetFullScan(benchmark::State& state)
{
    ModelTestScene world;
    TLUnitManager& manager = world.makeManager();
    Ogre::SceneNode* root = world.scene->getRootSceneNode();
    auto* chooser = new AnyShipChooser("chooser", root);
    chooser->PlayerID = 0;
    chooser->Flags = TLUnit::UF_UPDATEABLE;
    manager.add(TLUnitRef(chooser));
    for (int i = 1; i < state.range(0); ++i)
    {
        TLUnitRef ship(new TLUnit("ship" + std::to_string(i), makeObjectAttribute("plain"), root));
        ship->IsShip = true;
        ship->Flags = TLUnit::UF_UPDATEABLE;
        ship->PlayerID = i % 2;
        manager.add(ship);
    }
    for (auto _ : state)
    {
        chooser->chooseTarget();
        benchmark::DoNotOptimize(chooser->Target);
    }
    state.SetComplexityN(state.range(0));
    world.manager.reset();
}
}

BENCHMARK(chooseTargetFullScan)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

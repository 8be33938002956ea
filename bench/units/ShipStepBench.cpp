// One logic step of a fleet of ships under way, each keeping clear of its
// neighbours: the neighbour search must keep the cost linear in the number of
// ships at the same density (500 at most 12 times 50).
#include "ModelTestScene.h"
#include "OgreExt/Math.h"
#include "TLShip.h"
#include "TLUnitTemplateInfo.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace
{
void shipStepUnderWay(benchmark::State& state)
{
    ModelTestScene world;
    TLUnitManager& manager = world.makeManager();
    Ogre::SceneNode* root = world.scene->getRootSceneNode();
    TLUnitTemplateInfo info;
    info.Icon = "Cruiser";
    const auto count = static_cast<int>(state.range(0));
    // About one ship per 400 x 400 metres, as a crowded battle has them.
    const float side = std::sqrt(static_cast<float>(count)) * 400.0f;
    for (int i = 0; i < count; ++i)
    {
        auto* ship = new TLShip("ship" + std::to_string(i), makeObjectAttribute("BenchShip"), root);
        const TLUnitRef ref(ship);
        ship->Flags |= TLUnit::UF_UPDATEABLE;
        ship->setTemplateParams(&info);
        ship->buildFromPrototype();
        ship->loadClassParams();
        ship->BoundingRadius = 40.0f;
        ship->setBoundingBoxFromRadius();
        const Ogre::Vector3 at(OgreExt::Math::RangeRandomNoNet(0, side), 0, OgreExt::Math::RangeRandomNoNet(0, side));
        ship->setPosition(at);
        ship->BasePos = at;
        ship->IsNotMoving = false;
        ship->CurTargetPoints.assign(1, at + Ogre::Vector3(100000, 0, 100000));
        manager.add(ref);
    }
    for (auto _ : state)
        manager.update(0.03f);
    state.SetComplexityN(state.range(0));
    world.manager.reset();
}
}

BENCHMARK(shipStepUnderWay)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

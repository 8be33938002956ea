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
#include <vector>

namespace
{
// More than a core's own caches hold: what a frame's drawing, sound and
// interface touch between two steps.
constexpr std::size_t FRAME_WORKING_SET = std::size_t{4} << 20;

void stirCaches(std::vector<unsigned char>& frameWork)
{
    for (std::size_t i = 0; i < frameWork.size(); i += 64)
        ++frameWork[i];
    benchmark::DoNotOptimize(frameWork.data());
    benchmark::ClobberMemory();
}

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
    const bool asInBattle = state.range(1) != 0;
    std::vector<unsigned char> frameWork(asInBattle ? FRAME_WORKING_SET : 0);
    for (auto _ : state)
    {
        if (asInBattle)
        {
            state.PauseTiming();
            stirCaches(frameWork);
            state.ResumeTiming();
        }
        manager.update(0.03f);
    }
    state.SetComplexityN(state.range(0));
    world.manager.reset();
}
}

// The figure that counts is the first: a battle draws a frame between two
// logic steps, whose work leaves little of the fleet in the core's own
// caches, so a step finds 50 ships no warmer than 500.  The second runs the
// steps back to back, where 50 ships stay in the nearest cache and 500 do
// not: its ratio adds the cache's size to the cost of the search.
BENCHMARK(shipStepUnderWay)
    ->ArgNames({"ships", "frames"})
    ->Args({50, 1})
    ->Args({500, 1})
    ->Args({50, 0})
    ->Args({500, 0})
    ->Unit(benchmark::kMicrosecond);

// The computer pilots' combat step over a dogfight: every aircraft has an
// enemy aircraft as its target and chases it.  The step of 500 aircraft
// must cost at most 12 times that of 50; its share of the 0.03 s logic step
// is in the "share of a 30 ms step" counter.
#include "ModelTestScene.h"
#include "OgreExt/Math.h"
#include "TLAirUnit.h"
#include "TLPlaneUnitData.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// Two sides mixed over a square whose area grows with the number of
// aircraft, so that each meets as many others near it at any size.
std::vector<TLAirUnit*> makeDogfight(ModelTestScene& world, TLUnitManager& manager, int count)
{
    Ogre::SceneNode* root = world.scene->getRootSceneNode();
    const int side = static_cast<int>(std::sqrt(static_cast<float>(count))) + 1;
    std::vector<TLAirUnit*> planes;
    for (int i = 0; i < count; ++i)
    {
        auto* plane = new TLAirUnit("plane" + std::to_string(i), makeObjectAttribute("plane"), root);
        plane->PlayerID = i % 2;
        plane->IsIntersectionUnit = true;
        plane->setPosition(Ogre::Vector3(400.0f * static_cast<float>(i % side), 500.0f,
                                         400.0f * static_cast<float>(i / side)));
        plane->PlaneData = new TLPlaneUnitData();
        plane->PlaneData->owner = plane;
        plane->PlaneData->staticValues.maxSpeed = 150.0f;
        plane->PlaneData->staticValues.speed = 100.0f;
        plane->PlaneData->staticValues.handling = Ogre::Vector3(1.5f, 0.5f, 1.0f);
        plane->PlaneData->setLinSpeed(100.0f, "bench");
        manager.add(TLUnitRef(plane));
        planes.push_back(plane);
    }
    for (std::size_t i = 0; i + 1 < planes.size(); i += 2)
    {
        planes[i]->Target = planes[i + 1];
        planes[i + 1]->Target = planes[i];
    }
    return planes;
}

void combatStep(benchmark::State& state)
{
    OgreExt::Math::buildRandTable(3);
    ModelTestScene world;
    TLUnitManager& manager = world.makeManager();
    const std::vector<TLAirUnit*> planes = makeDogfight(world, manager, static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        for (TLAirUnit* plane : planes)
            plane->updateCombat();
        benchmark::ClobberMemory();
    }
    state.counters["share of a 30 ms step"] =
        benchmark::Counter(0.03, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetComplexityN(state.range(0));
    world.manager.reset();
}
} // namespace

BENCHMARK(combatStep)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

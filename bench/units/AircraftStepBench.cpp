// One logic step of the unit manager over computer-flown fighters that
// loiter, 50 against 500 spread at the same density.  Friends look for each
// other through the manager's grid, so 500 aircraft may cost at most 12
// times what 50 cost.  Run under a display (xvfb-run).
#include "CountedWork.h"
#include "ShippedSampleScene.h"
#include "TLAirUnit.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace
{
constexpr float SPACING = 300.0f;

struct LoiteringFlight
{
    explicit LoiteringFlight(int count)
    {
        TLUnitManager& manager = scene.manager();
        const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
        for (int i = 0; i < count; ++i)
        {
            const TLUnitRef unit = manager.instantiate(scene.world.scene->getRootSceneNode(), "SampleFighter",
                                                       "air" + std::to_string(i), true);
            auto* plane = dynamic_cast<TLAirUnit*>(unit.get());
            if (plane == nullptr)
                continue;
            plane->Flags |= TLUnit::UF_IS_PLANE | TLUnit::UF_UPDATEABLE;
            plane->PlayerID = 0;
            plane->setMaxHealth(100.0f);
            AINode* node = appendNewAINode(scene.roots)->addChild(plane);
            TLAISupervisor::buildUnit(scene.shipped, "Airplanes.SampleFighter.Prototype", node, true, std::string());
            plane->setController(nullptr);
            plane->setUpdateInterval(0.0f);
            const Ogre::Vector3 start(static_cast<float>(i % side) * SPACING, 600.0f,
                                      static_cast<float>(i / side) * SPACING);
            plane->setPosition(start);
            plane->Position = plane->TargetPos = plane->WaitHere = start;
            ++made;
        }
    }

    ShippedSampleScene scene;
    int made = 0;
};

void loiteringStep(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    LoiteringFlight flight(count);
    if (flight.made != count)
    {
        state.SkipWithError("the sample fighter could not be built");
        return;
    }
    // The first steps give every aircraft its first move order.
    for (int i = 0; i < 50; ++i)
        flight.scene.world.manager->update(0.03f);
    CountedWork::toggle();
    for (auto _ : state)
        flight.scene.world.manager->update(0.03f);
    CountedWork::toggle();
    CountedWork::dump("aircraft " + std::to_string(count) + " steps " + std::to_string(state.iterations()));
    state.counters["aircraft"] = static_cast<double>(count);
}
}

BENCHMARK(loiteringStep)->ArgName("aircraft")->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

// One logic step of many aircraft each flying a slow pitch inside an order
// of fixed commands: 500 aircraft must cost at most 12 times 50.  The share
// of the 0.03 s logic step is the time per iteration over 30 ms.

#include "AICFlyPitchTo.h"
#include "AIOExecuteCommands.h"
#include "AIOrdersQueue.h"
#include "ModelTestScene.h"
#include "TLPlaneUnitData.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
// The windowless engine and a scene for the aircraft, made once.
struct PitchWorld
{
    PitchWorld() { TLUnitHost::install(&host); }

    static PitchWorld& get()
    {
        static PitchWorld world;
        return world;
    }

    std::vector<TLUnitRef> launch(int count)
    {
        std::vector<TLUnitRef> planes;
        for (int i = 0; i < count; ++i)
        {
            TLUnitRef plane(new TLUnit("pitch" + std::to_string(count) + "_" + std::to_string(i),
                                       makeObjectAttribute("bench_plane"), engine.scene->getRootSceneNode()));
            const float f = static_cast<float>(i);
            plane->Flags = TLUnit::UF_IS_PLANE;
            plane->setPosition(Ogre::Vector3(f * 40.0f, 2000.0f + f, -f * 25.0f));
            auto* data = new TLPlaneUnitData();
            data->owner = plane.get();
            // So slow a pitch that no run of the benchmark finishes it.
            data->staticValues.handling = Ogre::Vector3(1.5f, 0.8f, 1e-4f);
            data->setLinSpeed(80.0f, "bench");
            plane->PlaneData = data;
            auto* order = new AIOExecuteCommands();
            order->addCommand(new AICFlyPitchTo(i % 2 == 0 ? 170.0f : -170.0f, AICPitchTo::ABSOLUTE));
            plane->getOrdersQueue()->addOrder(order, false);
            planes.push_back(plane);
        }
        return planes;
    }

    ModelTestScene engine;
    FakeUnitHost host;
};

void BM_FlyPitchStep(benchmark::State& state)
{
    PitchWorld& world = PitchWorld::get();
    std::vector<TLUnitRef> planes = world.launch(static_cast<int>(state.range(0)));
    for (auto _ : state)
        for (const TLUnitRef& plane : planes)
            plane->getOrdersQueue()->update();
    benchmark::DoNotOptimize(planes.front()->getPosition());
    state.counters["aircraft"] = static_cast<double>(planes.size());
}
}

BENCHMARK(BM_FlyPitchStep)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

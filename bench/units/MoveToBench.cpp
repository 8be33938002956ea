// One logic step of many aircraft each steering with the AI's autopilot
// towards a point of its own: 500 aircraft must cost at most 12 times 50.
// The share of the 0.03 s logic step is the time per iteration over 30 ms.

#include "AICMoveTo.h"
#include "AIOExecuteCommands.h"
#include "AIOrdersQueue.h"
#include "ModelTestScene.h"
#include "TLPlaneUnitData.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// The windowless engine and a scene for the aircraft, made once.
struct MoveToWorld
{
    MoveToWorld() { TLUnitHost::install(&host); }

    static MoveToWorld& get()
    {
        static MoveToWorld world;
        return world;
    }

    std::vector<TLUnitRef> launch(int count)
    {
        std::vector<TLUnitRef> planes;
        for (int i = 0; i < count; ++i)
        {
            TLUnitRef plane(new TLUnit("moveto" + std::to_string(count) + "_" + std::to_string(i),
                                       makeObjectAttribute("bench_plane"), engine.scene->getRootSceneNode()));
            const float f = static_cast<float>(i);
            plane->Flags = TLUnit::UF_IS_PLANE;
            plane->setMaxHealth(100.0f);
            plane->setHealth(100.0f);
            plane->setPosition(Ogre::Vector3(f * 40.0f, 1000.0f + f, -f * 25.0f));
            auto* data = new TLPlaneUnitData();
            data->owner = plane.get();
            data->staticValues.cmBase = Ogre::Vector3(10.0f, 5.0f, 8.0f);
            data->staticValues.cmRatioBase = Ogre::Vector3(-2.0f, -2.0f, -2.0f);
            data->staticValues.totalMass = 2500.0f;
            data->staticValues.enginePower = 700.0f;
            data->staticValues.minSpeed = 40.0f;
            data->setLinSpeed(90.0f, "bench");
            plane->PlaneData = data;
            // Far points all round, so that every aircraft keeps turning and climbing.
            const float angle = f * 0.7f;
            const Ogre::Vector3 point(std::cos(angle) * 20000.0f, 500.0f + 30.0f * (i % 50),
                                      std::sin(angle) * 20000.0f);
            auto* order = new AIOExecuteCommands();
            order->addCommand(new AICMoveTo(point, true));
            plane->getOrdersQueue()->addOrder(order, false);
            planes.push_back(plane);
        }
        return planes;
    }

    ModelTestScene engine;
    FakeUnitHost host;
};

void BM_MoveToStep(benchmark::State& state)
{
    MoveToWorld& world = MoveToWorld::get();
    std::vector<TLUnitRef> planes = world.launch(static_cast<int>(state.range(0)));
    for (auto _ : state)
        for (const TLUnitRef& plane : planes)
            plane->getOrdersQueue()->update();
    benchmark::DoNotOptimize(planes.front()->getPosition());
    state.counters["aircraft"] = static_cast<double>(planes.size());
}
}

BENCHMARK(BM_MoveToStep)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

// One "DMPlaneArcade" step over many aircraft rolling either way: 500
// aircraft must cost at most 12 times 50.  The share of the 0.03 s logic
// step is the time per iteration over 30 ms.

#include "ModelTestScene.h"
#include "TLAISupervisor.h"
#include "TLPlaneArcadeDynamicModel.h"
#include "TLPlaneUnitData.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// Debug controls lift the height and speed limits, so that a long run never
// ends a flight and every iteration steps the same number of aircraft.
class ArcadeBenchHost : public FakeUnitHost
{
public:
    bool getDebugControlUnits() const override { return true; }
};

// The windowless engine and a scene for the aircraft, made once.
struct ArcadeWorld
{
    ArcadeWorld()
    {
        ModelTestScene::setNumber(getChildObject(getChildObject(host.gameParams, "Airplanes", true), "bench_plane", true),
                                  "CX", 0.02);
        TLUnitHost::install(&host);
        // Player 0's own modifications, empty: the speeds take their defaults
        // without a search of the archives.
        TLAISupervisor::setSideModifications(0, makeObjectAttribute("Modifications"));
    }

    static ArcadeWorld& get()
    {
        static ArcadeWorld world;
        return world;
    }

    std::vector<TLUnitRef> launch(int count)
    {
        std::vector<TLUnitRef> planes;
        for (int i = 0; i < count; ++i)
        {
            TLUnitRef plane(new TLUnit("arcade" + std::to_string(count) + "_" + std::to_string(i),
                                       makeObjectAttribute("bench_plane"), engine.scene->getRootSceneNode()));
            const float f = static_cast<float>(i);
            plane->Flags = TLUnit::UF_IS_PLANE;
            plane->PlayerID = 0;
            plane->setMaxHealth(100.0f);
            plane->setPosition(Ogre::Vector3(f * 40.0f, 2000.0f + f, -f * 25.0f));
            model.attachUnit(plane.get());
            TLPlaneUnitData& data = *plane->getPlaneData();
            TLPlaneUnitData::__static_values& v = data.staticValues;
            v.maxSpeed = 150.0f;
            v.minSpeed = 40.0f;
            v.speed = 80.0f;
            v.cmBase = Ogre::Vector3(10, 5, 8);
            v.cmRatioBase = Ogre::Vector3(-2, -2, -2);
            v.inertiaMoments = Ogre::Vector3(2, 4, 3);
            data.setLinSpeed(80.0f, "bench");
            data.ailerons = (i % 2 == 0 ? 0.2f : -0.2f) * (1.0f + std::fabs(std::sin(f)));
            data.rigidBody.angularVelocity = Ogre::Vector3(0.3f * std::sin(f), 0.0f, 0.1f);
            planes.push_back(plane);
        }
        return planes;
    }

    ModelTestScene engine;
    ArcadeBenchHost host;
    TLPlaneArcadeDynamicModel model;
};

void BM_ArcadeStep(benchmark::State& state)
{
    ArcadeWorld& world = ArcadeWorld::get();
    std::vector<TLUnitRef> planes = world.launch(static_cast<int>(state.range(0)));
    for (auto _ : state)
        for (const TLUnitRef& plane : planes)
            world.model.updateUnit(plane.get(), 0.02f);
    benchmark::DoNotOptimize(planes.front()->getPosition());
    state.counters["aircraft"] = static_cast<double>(planes.size());
}
}

BENCHMARK(BM_ArcadeStep)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

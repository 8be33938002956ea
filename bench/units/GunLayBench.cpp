// One laying step (aimAt) over many guns of a fleet, all turning between
// two enemy ships on opposite sides so that most steps traverse: 500 guns must cost at most
// 12 times 50.  The share of the 0.03 s logic step is the time per
// iteration over 30 ms.

#include "ModelTestScene.h"
#include "TLCannonUnit.h"
#include "TLUnitTemplateInfo.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// The windowless engine and a scene for the guns, made once.
struct GunLayWorld
{
    static GunLayWorld& get()
    {
        static GunLayWorld world;
        return world;
    }

    ModelTestScene engine;
    TLUnitTemplateInfo gunInfo;
};

struct GunBattery
{
    std::vector<TLUnitRef> units;
    std::vector<TLCannonUnit*> guns;
    TLUnitRef east;
    TLUnitRef west;
};

TLUnitRef makeBenchUnit(GunLayWorld& world, const std::string& name, bool gun, const Ogre::Vector3& position)
{
    Ogre::SceneNode* root = world.engine.scene->getRootSceneNode();
    TLUnitRef unit(gun ? new TLCannonUnit(name, makeObjectAttribute("bench_gun"), root)
                       : new TLUnit(name, makeObjectAttribute("plain"), root));
    unit->setTemplateParams(&world.gunInfo);
    unit->setPosition(position);
    return unit;
}

GunBattery makeBattery(GunLayWorld& world, int count)
{
    GunBattery battery;
    const std::string fleet = std::to_string(count);
    battery.east = makeBenchUnit(world, "lay_east" + fleet, false, Ogre::Vector3(20000, 300, 500));
    battery.west = makeBenchUnit(world, "lay_west" + fleet, false, Ogre::Vector3(-20000, 50, -500));
    for (int i = 0; i < count; ++i)
    {
        const std::string tag = std::to_string(count) + "_" + std::to_string(i);
        const Ogre::Vector3 place(static_cast<float>(i % 25) * 40.0f, 10.0f, static_cast<float>(i / 25) * 40.0f);
        TLUnitRef gun = makeBenchUnit(world, "lay_gun" + tag, true, place);
        auto* cannon = static_cast<TLCannonUnit*>(gun.get());
        cannon->mMyYChangeSpeed = 0.05f;
        cannon->mYChangeSpeed = 0.02f;
        cannon->Target = battery.east.get();
        battery.guns.push_back(cannon);
        battery.units.push_back(gun);
    }
    return battery;
}

void BM_GunLayStep(benchmark::State& state)
{
    GunLayWorld& world = GunLayWorld::get();
    GunBattery battery = makeBattery(world, static_cast<int>(state.range(0)));
    int step = 0;
    for (auto _ : state)
    {
        // Half a turn takes about 63 steps; the targets swap sides every 80.
        TLUnit* target = (step++ / 80) % 2 == 1 ? battery.west.get() : battery.east.get();
        for (TLCannonUnit* gun : battery.guns)
        {
            gun->Target = target;
            gun->aimAt(Ogre::Vector3::ZERO);
        }
    }
    benchmark::DoNotOptimize(battery.guns.front()->mMyYAngle);
    state.counters["guns"] = static_cast<double>(battery.guns.size());
}
}

BENCHMARK(BM_GunLayStep)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

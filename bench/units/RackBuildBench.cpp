// Building the weapon racks of many sample dive bombers: two pylons and
// four bombs each, ammunition and weights included.  Building those of 500
// must cost at most 12 times building those of 50.  The share of the 0.03 s
// logic step is the time per iteration over 30 ms.
#include "ModelTestScene.h"
#include "OgreExt/ResourceLookup.h"
#include "OgreResourceProvider.h"
#include "QMCC.h"
#include "ResourceProvider.h"
#include "TLAISupervisor.h"
#include "TLPlaneArcadeDynamicModel.h"
#include "TLPlaneUnitData.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
// The shipped data, a unit manager and the arcade model for the flight data.
struct Airfield
{
    Airfield()
    {
        setResourceProvider(&archives);
        OgreExt::addCommonArchiveEx(QM_DATA_DIR "/arch0000/units", "FileSystem");
        OgreExt::addCommonArchiveEx(QM_UNIT_SAMPLES, "FileSystem");
        world.host.gameParams =
            ObjectAttributeRef(QMCC::restoreObject(QM_DATA_DIR "/arch0000/params/GameParams.xml"));
        TLAISupervisor::setSideModifications(0, makeObjectAttribute("Modifications"));
        world.makeManager();
    }
    ~Airfield()
    {
        world.manager.reset();
        setResourceProvider(nullptr);
    }
    std::vector<TLUnitRef> park(int count, int round)
    {
        std::vector<TLUnitRef> bombers;
        for (int i = 0; i < count; ++i)
        {
            const std::string name = "bomber" + std::to_string(round) + "_" + std::to_string(i);
            const TLUnitRef unit = world.manager->instantiate(world.scene->getRootSceneNode(), "SampleDivebomber", name, true);
            if (!unit)
                break;
            unit->Flags |= TLUnit::UF_IS_PLANE;
            arcade.attachUnit(unit.get());
            bombers.push_back(unit);
        }
        return bombers;
    }
    void clear(std::vector<TLUnitRef>& bombers)
    {
        for (const TLUnitRef& unit : bombers)
            world.manager->remove(unit->getNameRef());
        bombers.clear();
        world.manager->onlyGraphUpdate();
    }

    ModelTestScene world;
    OgreResourceProvider archives;
    TLPlaneArcadeDynamicModel arcade;
};

void buildRacks(benchmark::State& state)
{
    Airfield airfield;
    const auto count = static_cast<int>(state.range(0));
    int round = 0;
    // The rack file and the bomb's model are read once per battle, not per aircraft.
    std::vector<TLUnitRef> bombers = airfield.park(1, round++);
    if (bombers.empty() || !bombers.front()->getPlaneData()->createWeaponRack(1, ObjectAttributeRef()))
        state.SkipWithError("the sample dive bomber's racks could not be built");
    airfield.clear(bombers);
    for (auto _ : state)
    {
        state.PauseTiming();
        bombers = airfield.park(count, round++);
        state.ResumeTiming();
        for (const TLUnitRef& unit : bombers)
            benchmark::DoNotOptimize(unit->getPlaneData()->createWeaponRack(1, ObjectAttributeRef()));
        state.PauseTiming();
        airfield.clear(bombers);
        state.ResumeTiming();
    }
    state.counters["aircraft"] = static_cast<double>(count);
}
}

BENCHMARK(buildRacks)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

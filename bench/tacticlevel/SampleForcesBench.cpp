// One logic step of the unit manager over copies of the sample battle's two
// forces, far apart on open sea: the ships with their turrets and guns,
// fighters, bombers and dive bombers choosing their targets by themselves.
// The copies are one battle, not several: the computer side's attack orders
// weigh every enemy on the sea and may send units of one copy to another, so
// the larger battles fight somewhat more in the measured steps than the first
// copy does alone.  A copy makes about 50 units with their sub-units
// (guns and barrels), so ten copies make about 500: that step may cost at
// most 12 times one of the first copy alone.  Five copies give the
// 250-unit point, 25 copies the whole sea.  The counters give the units by
// kind, what the measured steps did (rounds in the air, health lost,
// units gone) and the step's share of the 0.03 s a logic step may take on
// one core.  Run under a display (xvfb-run).
#include "OgreExt/Math.h"
#include "SampleForces.h"

#include <benchmark/benchmark.h>

#include <iterator>
#include <string>

namespace
{
using SampleForces::FORCES;
using SampleForces::unitName;

// The battle runs this long before it is measured: targets are chosen,
// the first rounds are in the air.
constexpr int WARM_UP_STEPS = 1500;
constexpr int MEASURED_STEPS = 300;

// The units of the update list by kind.
void countKinds(const TLUnitManager& manager, benchmark::State& state)
{
    double aircraft = 0;
    double ships = 0;
    double guns = 0;
    double parts = 0;
    double rest = 0;
    for (const TLUnitRef& unit : manager.getUpdateList())
    {
        if (unit->isCannon())
            ++guns;
        else if (unit->Parent != nullptr)
            ++parts;
        else if (unit->isShip())
            ++ships;
        else if ((unit->Flags & TLUnit::UF_IS_PLANE) != 0)
            ++aircraft;
        else
            ++rest;
    }
    state.counters["units"] = static_cast<double>(manager.getUpdateList().size());
    state.counters["aircraft"] = aircraft;
    state.counters["ships"] = ships;
    state.counters["guns"] = guns;
    state.counters["other parts"] = parts;
    state.counters["rounds etc."] = rest;
}

// What the fighting has done so far to the ships and aircraft placed.
struct Toll
{
    double healthLost = 0;
    double gone = 0;
    double withTarget = 0;
};
Toll tollOf(const TLUnitManager& manager, int copies)
{
    Toll toll;
    for (int copy = 0; copy < copies; ++copy)
        for (std::size_t i = 0; i < std::size(FORCES); ++i)
        {
            const TLUnit* unit = manager.getUnit(unitName(copy, i)).get();
            if (unit == nullptr || unit->isDead())
            {
                ++toll.gone;
                toll.healthLost += 1.0;
                continue;
            }
            toll.healthLost += 1.0 - static_cast<double>(unit->getHealthFraction());
            toll.withTarget += unit->Target != nullptr ? 1.0 : 0.0;
        }
    return toll;
}

void battleStep(benchmark::State& state)
{
    OgreExt::Math::buildRandTable(21);
    ShippedSampleScene scene;
    const int copies = static_cast<int>(state.range(0));
    const std::string missing = SampleForces::place(scene, copies);
    if (!missing.empty())
    {
        state.SkipWithError(("no unit of the shipped type " + missing).c_str());
        return;
    }
    TLUnitManager& manager = scene.manager();
    for (int i = 0; i < WARM_UP_STEPS; ++i)
        manager.update(0.03f);
    countKinds(manager, state);
    const Toll before = tollOf(manager, copies);
    for (auto _ : state)
        manager.update(0.03f);
    const Toll after = tollOf(manager, copies);
    const double placed = static_cast<double>(copies) * static_cast<double>(std::size(FORCES));
    state.counters["with a target (of placed)"] = after.withTarget / placed;
    state.counters["health lost in the steps (of placed)"] = (after.healthLost - before.healthLost) / placed;
    state.counters["gone in the steps"] = after.gone - before.gone;
    state.counters["share of a 30 ms step"] =
        benchmark::Counter(0.03, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK(battleStep)
    ->ArgName("copies")
    ->Arg(1)
    ->Arg(2)
    ->Arg(5)
    ->Arg(10)
    ->Arg(25)
    ->Iterations(MEASURED_STEPS)
    ->Unit(benchmark::kMicrosecond);

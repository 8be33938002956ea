// Removing whole forces as a mission removes the waves it placed: the same
// copies of the sample battle's forces are placed, each unit in an AI root of
// its own as missions place theirs, and removed by name, ten times over in
// one battle.  Each cycle's removal is one frame: the names go, and the frame
// that follows lets the units leave.  A battle must not pay for the waves it
// removed before: the last cycle's removal may cost at most 1.1 times the
// first's, and removing ten times the units at most 11 times the counted work
// (14 times the time).
//
// The counters give the first and last cycles' removal times and the AI
// nodes still alive after the last removal.  Counted work: under callgrind
// each cycle's removal is a dump of its own and nothing else is counted
// (CountedWork.h).
//
// Two more cases tell the code's growth from the machine's caches.  One
// removes a single copy while the others merely stand by, waiting out the
// frames: whatever the removal does per unit present shows as growth there.  The other removes
// the waves after a sweep of memory larger than the caches, so that the
// small battle, too, meets its units where the large one does: in memory,
// not in a cache that still holds them from their placing.
#include "CountedWork.h"
#include "SampleForces.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <iterator>
#include <string>
#include <vector>

namespace
{
constexpr int CYCLES = 10;

std::size_t liveNodes() { return AINode::mConstructorCalled - AINode::mDestructorCalled; }

// More than the caches of the machines the benchmarks run on hold.
constexpr std::size_t SWEEP_BYTES = 256u << 20;

// The names of copies [first, end) go, then the frame in which their units leave.
void removeForces(ShippedSampleScene& scene, int first, int end)
{
    TLUnitManager& manager = scene.manager();
    for (int copy = first; copy < end; ++copy)
        for (std::size_t i = 0; i < std::size(SampleForces::FORCES); ++i)
            manager.remove(SampleForces::unitName(copy, i));
    manager.update(0.03f);
}

// Every cache line of `sweep` written, so that what the caches held before is gone.
void sweepCaches(std::vector<char>& sweep)
{
    for (std::size_t i = 0; i < sweep.size(); i += 64)
        ++sweep[i];
    benchmark::DoNotOptimize(sweep.data());
    benchmark::ClobberMemory();
}

void removeWaves(benchmark::State& state, bool coldCaches)
{
    std::vector<char> sweep(coldCaches ? SWEEP_BYTES : 0);
    ShippedSampleScene scene;
    const int copies = static_cast<int>(state.range(0));
    const std::size_t nodesBefore = liveNodes();
    double first = 0.0;
    double last = 0.0;
    int cycle = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        const std::string missing = SampleForces::place(scene, copies);
        if (!missing.empty())
        {
            state.SkipWithError(("no unit of the shipped type " + missing).c_str());
            break;
        }
        sweepCaches(sweep);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        CountedWork::toggle();
        removeForces(scene, 0, copies);
        CountedWork::toggle();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        CountedWork::dump("copies " + std::to_string(copies) + " cycle " + std::to_string(++cycle));
        (cycle == 1 ? first : last) = seconds;
        state.ResumeTiming();
    }
    if (!scene.manager().getUnits().empty())
        state.SkipWithError("units of the removed forces are still registered");
    state.counters["first removal (ms)"] = first * 1000.0;
    state.counters["last removal (ms)"] = last * 1000.0;
    state.counters["AI nodes left"] = static_cast<double>(liveNodes() - nodesBefore);
    state.SetComplexityN(state.range(0));
}
void removeOneWaveAmong(benchmark::State& state)
{
    ShippedSampleScene scene;
    const int copies = static_cast<int>(state.range(0));
    const int side = SampleForces::squareSide(copies);
    for (int copy = 1; copy < copies; ++copy)
        if (!SampleForces::placeCopy(scene, copy, side).empty())
            state.SkipWithError("the standing copies could not be made");
    // The standing copies wait out the frames: the frame's own step of every
    // unit is the step's benchmark, not the removal's.
    for (const auto& entry : scene.manager().getUnits())
        entry.second->setUpdateInterval(1e9f);
    for (auto _ : state)
    {
        state.PauseTiming();
        const std::string missing = SampleForces::placeCopy(scene, 0, side);
        if (!missing.empty())
        {
            state.SkipWithError(("no unit of the shipped type " + missing).c_str());
            break;
        }
        state.ResumeTiming();
        removeForces(scene, 0, 1);
    }
    for (std::size_t i = 0; i < std::size(SampleForces::FORCES); ++i)
        if (scene.manager().getUnit(SampleForces::unitName(0, i)))
            state.SkipWithError("a unit of the removed copy is still registered");
    if (copies > 1 && !scene.manager().getUnit(SampleForces::unitName(copies - 1, 0)))
        state.SkipWithError("the removal took a unit of a standing copy with it");
}
} // namespace

BENCHMARK_CAPTURE(removeWaves, warm, false)
    ->Name("removeWaves")
    ->ArgName("copies")
    ->Arg(1)
    ->Arg(10)
    ->Iterations(CYCLES)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(removeWaves, coldCaches, true)
    ->Name("removeWavesFromColdCaches")
    ->ArgName("copies")
    ->Arg(1)
    ->Arg(10)
    ->Iterations(CYCLES)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(removeOneWaveAmong)
    ->ArgName("copies")
    ->Arg(1)
    ->Arg(10)
    ->Iterations(CYCLES)
    ->Unit(benchmark::kMicrosecond);

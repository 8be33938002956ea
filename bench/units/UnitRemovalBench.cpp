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
#include "CountedWork.h"
#include "SampleForces.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <iterator>
#include <string>

namespace
{
constexpr int CYCLES = 10;

std::size_t liveNodes() { return AINode::mConstructorCalled - AINode::mDestructorCalled; }

// The names go, then the frame in which their units leave.
void removeForces(ShippedSampleScene& scene, int copies)
{
    TLUnitManager& manager = scene.manager();
    for (int copy = 0; copy < copies; ++copy)
        for (std::size_t i = 0; i < std::size(SampleForces::FORCES); ++i)
            manager.remove(SampleForces::unitName(copy, i));
    manager.update(0.03f);
}

void removeWaves(benchmark::State& state)
{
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
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        CountedWork::toggle();
        removeForces(scene, copies);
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
} // namespace

BENCHMARK(removeWaves)
    ->ArgName("copies")
    ->Arg(1)
    ->Arg(10)
    ->Iterations(CYCLES)
    ->Unit(benchmark::kMicrosecond);

// One rendered frame of a single-play battle with 500 sample units, at game
// speed 1 and 3.  Speed 3 runs three logic steps per frame, so its frame may
// cost at most 3.5 times the speed-1 frame: the loop itself (pacing, message
// lines, hints, markers, the extra particle frames) must add little beyond
// its steps.  Run under a display (xvfb-run).
#include "TLSampleBattle.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int UNITS = 500;
// Above the 30 ms pacing of single play, so every frame updates the units.
constexpr std::uint32_t FRAME_MS = 40;

void battleFrame(benchmark::State& state)
{
    SampleBattle battle;
    if (!battle.available())
    {
        state.SkipWithError("needs a display (run under xvfb-run)");
        return;
    }
    battle.module->activate();
    battle.addSampleUnits(UNITS);
    battle.module->setGameSpeed(static_cast<float>(state.range(0)));
    // The first frames load what the units show; they are not the loop's cost.
    for (int i = 0; i < 10; ++i)
        battle.frame(FRAME_MS);
    const std::int32_t stepsBefore = battle.module->getOnFrameStartedCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(battle.frame(FRAME_MS));
    state.counters["steps/frame"] = static_cast<double>(battle.module->getOnFrameStartedCount() - stepsBefore) /
                                    static_cast<double>(state.iterations());
    const std::size_t listed = battle.module->getUnitManager()->getUpdateList().size();
    state.counters["units"] = static_cast<double>(listed);
    if (listed < static_cast<std::size_t>(UNITS))
        state.SkipWithError("sample units were lost during the frames: the time is not a frame of 500 units");
}
}

BENCHMARK(battleFrame)->ArgName("speed")->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

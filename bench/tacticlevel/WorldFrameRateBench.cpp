// Frames per second of the running sample battle in the staged game's
// 1024 × 768 window over 600 frames, with every part of the world on
// ("off:0") and with one part switched off in turn: the clouds, the coast,
// the forests, the buildings, the moving sea (the reflecting sea instead)
// and the explosions.  What a run gains with a part off is that part's
// share of the frame.  Figures to read, not limits: each case is one run of
// its own game, seen from off the island's eastern shore, over the fleet
// towards the island.  Run under a display, e.g.
//   xvfb-run -a -s "-screen 0 1280x1024x24" taskset -c 2-7 build/bench/tacticlevel/bench_world_frame_rate
// With QM_FRAME_PICTURES=<folder> each case keeps its last frame there.

#include "WorldBenchGame.h"

#include "TLExplosionManager.h"
#include "TLStaticObjectManager.h"
#include "TLWeather.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace
{
constexpr std::uint32_t SEED = 20;
constexpr int FRAMES = 600;
// The first frames load what the view shows; they are not a frame's cost.
constexpr int WARM_UP_FRAMES = 30;
const Ogre::Vector3 EYE(4200.0f, 250.0f, 1200.0f);
const Ogre::Vector3 TARGET(0.0f, 100.0f, 0.0f);

// A part of the world: its "TLevel" option, on and off.
struct Part
{
    const char* name;
    const char* option;
    int on;
    int off;
};

// The sample configuration's world with the coast and the moving sea.
const Part PARTS[] = {
    {"clouds", "ShowClouds", 1, 0},          {"coast", "ShowCoast", 1, 0},
    {"forests", "ShowTrees", 1, 0},          {"buildings", "HaveHouses", 1, 0},
    {"moving sea", "WaterTechnique", 2, 1},  {"explosions", "ExplosionsEnabled", 1, 0},
};
constexpr int PART_COUNT = int(sizeof PARTS / sizeof PARTS[0]);

// Every part as it is on, but part `off` (1 … PART_COUNT; 0 for none).
void setParts(StagedGame& game, int off)
{
    for (int i = 0; i < PART_COUNT; ++i)
    {
        const Part& part = PARTS[i];
        const int value = i + 1 == off ? part.off : part.on;
        if (std::string(part.option) == "WaterTechnique")
            world_views::setLevelOption<IntegerAttribute>(game, part.option, value);
        else
            world_views::setLevelOption<BooleanAttribute>(game, part.option, value != 0);
    }
    // Switches the game reads once per run of the program.
    TLExplosionManager::resetRunSettings();
    TLStaticObjectManager::resetRunSettings();
    TLWeather::resetRunSettings();
}

void worldFrameRate(benchmark::State& state)
{
    const int off = static_cast<int>(state.range(0));
    state.SetLabel(off == 0 ? "everything on" : std::string(PARTS[off - 1].name) + " off");
    StagedGame game;
    if (!world_bench::canRun(state, game))
        return;
    setParts(game, off);
    world_bench::startBattle(game, world_bench::SAMPLE_MAP, SEED);
    world_views::showTheWorldAlone(game);
    look(*game.level->getCamera(), EYE, TARGET);
    for (int i = 0; i < WARM_UP_FRAMES; ++i)
        game.frame();
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < FRAMES; ++i)
            if (!game.frame())
            {
                state.SkipWithError("the battle ended before its frames were drawn");
                break;
            }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["fps"] = double(FRAMES) * double(state.iterations()) / seconds;
    state.counters["frame ms"] = 1000.0 * seconds / (double(FRAMES) * double(state.iterations()));
    world_bench::keepPicture(game, "worldFrameRate_off" + std::to_string(off));
    game.deactivate();
}
}

BENCHMARK(worldFrameRate)
    ->ArgName("off")
    ->DenseRange(0, PART_COUNT)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

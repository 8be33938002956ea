// One rendered frame of the sample campaign beside one of the sample battle,
// each the staged game in a window of the configured size (1024 × 768) and
// each as the game's loop renders it: input, the active module's frame, the
// overlays and the scene.  The campaign's frame may cost at most the
// battle's.  Run under a display (xvfb-run); compare the two with
// scripts/bench-ratio.sh.  With QM_FRAME_PICTURES=<folder> each keeps its
// last frame there (campaignFrame.png, battleFrame.png), so that a change
// made for speed can be seen to leave the picture as it was.
#include "StagedGame.h"
#include "StrategStagedGame.h"

#include "OgreExt/RenderStatistics.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace
{
// The first frames load what the screen shows; they are not a frame's cost.
constexpr int WARM_UP_FRAMES = 30;

void countDrawCalls(benchmark::State& state, const Ogre::RenderTarget* window)
{
    const OgreExt::RenderStatistics figures = OgreExt::RenderStatistics::of(window);
    state.counters["draw calls"] = static_cast<double>(figures.renderCount);
    state.counters["triangles"] = static_cast<double>(figures.triangleCount);
}

void keepPicture(const char* name, Ogre::RenderTarget* window)
{
    const char* folder = std::getenv("QM_FRAME_PICTURES");
    if (folder == nullptr || *folder == '\0')
        return;
    std::filesystem::create_directories(folder);
    window->writeContentsToFile((std::filesystem::path(folder) / (std::string(name) + ".png")).string());
}

void renderFrames(benchmark::State& state, const char* name, const std::function<bool()>& frame,
                  Ogre::RenderTarget* window)
{
    for (int i = 0; i < WARM_UP_FRAMES; ++i)
        frame();
    for (auto _ : state)
        benchmark::DoNotOptimize(frame());
    countDrawCalls(state, window);
    keepPicture(name, window);
}

// One of the staged games, activated as the game's entry activates it.
template <class Game, class Frame, class Window>
void stagedFrames(benchmark::State& state, const char* name, Frame frame, Window window)
{
    if (!TestInstallation::hasDisplay())
    {
        state.SkipWithError("needs a display (run under xvfb-run)");
        return;
    }
    Game game;
    if (!game.ready())
    {
        state.SkipWithError("the staged game did not set up");
        return;
    }
    game.activate();
    renderFrames(state, name, [&game, &frame] { return frame(game); }, window(game));
    game.deactivate();
}

void campaignFrame(benchmark::State& state)
{
    stagedFrames<StrategStagedGame>(
        state, "campaignFrame", [](StrategStagedGame&) { return Ogre::Root::getSingleton().renderOneFrame(); },
        [](StrategStagedGame& game) { return game.campaign->getRenderWindow(); });
}

void battleFrame(benchmark::State& state)
{
    stagedFrames<StagedGame>(
        state, "battleFrame", [](StagedGame& game) { return game.frame(); }, [](StagedGame& game) { return &game.window(); });
}
}

BENCHMARK(campaignFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(battleFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

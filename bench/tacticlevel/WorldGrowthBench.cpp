// One rendered frame of the sample battle's world, the battle held still,
// on the sample island ("tiles:1") and on a map of 16 times its area
// ("tiles:4": the island repeated on 4 × 4 tiles, the sample's own in the
// north-western one, so 16 times its buildings, trees, river length and
// shore), the camera on the same view off the island's southern shore:
// looking north-west over the palms to the houses, turning to and fro
// between two bearings so that the forests rebuild their geometry every
// frame.  Nothing of the other tiles lies in that view.  The scenery's own
// counters of the larger map may grow at most 1.1 times and its time at
// most 1.4 times; run the two side by side with
//   scripts/bench-ratio.sh build/bench/tacticlevel/bench_world_growth
//       worldFrame/tiles:1/iterations:100/real_time worldFrame/tiles:4/iterations:100/real_time
// (one line).
// Mesa's software renderer draws on several threads, whose wall time a
// loaded machine stretches unevenly; LP_NUM_THREADS=0 draws in the measured
// thread, whose time is then steadier.
// Counted per frame: "wave tries" (the coasts' random draws for waves) and
// "tree vertices" (written by the forests' rebuilds); per visit of the
// buildings "visited" (the objects that chose their level of detail).
// "buildings", "trees", "river length" and "coast points" give the whole
// map's.  With QM_FRAME_PICTURES=<folder> each case keeps its last frame
// there (worldFrame_tiles<n>.png).  Run under a display (xvfb-run).

#include "WorldBenchGame.h"

#include "CWaterCoastManager.h"
#include "TLForest.h"
#include "TLRiver.h"
#include "TLRiverManager.h"
#include "TLStaticObjectManager.h"
#include "TLTerrainManager.h"
#include "TLTreeManager.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>

namespace
{
constexpr std::uint32_t SEED = 20;
constexpr int FRAMES = 100;
// The first frames load what the view shows; they are not a frame's cost.
constexpr int WARM_UP_FRAMES = 30;
// Off the southern beach, 320 over the sea.
const Ogre::Vector3 EYE(200.0f, 320.0f, 2700.0f);
// Degrees from west towards north, 30 apart: more than the turn after which
// a forest rebuilds, and with the view's width all within the north-west.
constexpr float BEARINGS[] = {30.0f, 60.0f};

Ogre::Vector3 targetAt(float bearing)
{
    const Ogre::Radian angle = Ogre::Degree(bearing);
    return EYE + Ogre::Vector3(-Ogre::Math::Cos(angle), 0.0f, -Ogre::Math::Sin(angle)) * 1000.0f +
           Ogre::Vector3(0.0f, -200.0f, 0.0f);
}

// What the scenery has counted so far.
struct SceneryCounts
{
    std::uint64_t waveTries = 0;
    std::uint64_t treeVertices = 0;
    std::uint64_t visited = 0;
    std::uint64_t visits = 0;
};

class SceneryCounter
{
public:
    explicit SceneryCounter(TacticLevelModule& level) : mLevel(level) {}

    // After each frame: what it added.
    void count()
    {
        std::uint64_t tries = 0;
        for (const auto& entry : mLevel.getTerrainManager()->getEntries())
            if (entry->coast != nullptr)
                tries += entry->coast->getWaveTries();
        counts.waveTries += tries - mTries;
        mTries = tries;
        for (const auto& [name, forest] : mLevel.getTreeManager()->getForests())
        {
            std::size_t& rebuilds = mRebuilds[name];
            if (forest->getRebuildCount() != rebuilds)
                counts.treeVertices += forest->getTreesWritten() * forest->getTemplateVertices().size();
            rebuilds = forest->getRebuildCount();
        }
        const TLStaticObjectManager& statics = *mLevel.getStaticObjectManager();
        const std::uint32_t visit = statics.getFrameCounter() / TLStaticObjectManager::VISIT_PERIOD;
        if (visit != mVisit)
        {
            counts.visited += statics.getVisitedObjectCount();
            ++counts.visits;
        }
        mVisit = visit;
    }
    void restart()
    {
        count();
        counts = SceneryCounts();
    }

    SceneryCounts counts;

private:
    TacticLevelModule& mLevel;
    std::uint64_t mTries = 0;
    std::map<std::string, std::size_t> mRebuilds;
    std::uint32_t mVisit = 0;
};

void countTheMap(benchmark::State& state, TacticLevelModule& level)
{
    state.counters["buildings"] = double(level.getStaticObjectManager()->getObjects().size());
    double trees = 0.0;
    for (const auto& entry : level.getTreeManager()->getForests())
        trees += double(entry.second->getTreeCounter());
    state.counters["trees"] = trees;
    double length = 0.0;
    for (const auto& entry : level.getRiverManager()->getRivers())
        for (std::size_t i = 1; i < entry.second->getNumPoints(); ++i)
            length += double(entry.second->getPoint(i).distance(entry.second->getPoint(i - 1)));
    state.counters["river length"] = length;
    double points = 0.0;
    for (const auto& entry : level.getTerrainManager()->getEntries())
        if (entry->coast != nullptr)
            points += double(entry->coast->getSeawardPoints().size());
    state.counters["coast points"] = points;
}

bool setUp(benchmark::State& state, StagedGame& game, int tiles)
{
    if (!world_bench::canRun(state, game))
        return false;
    std::string map = world_bench::SAMPLE_MAP;
    if (tiles > 1)
    {
        map += "_tiled";
        if (!world_bench::addTiledMap(game.installation.path("tiled"), map, tiles, 8000.0))
        {
            state.SkipWithError("the sample layout cannot be read for the tiled map");
            return false;
        }
    }
    // As the sample configuration has the world, with the coast as well; the
    // clouds, whose places the process's random numbers choose, stay off as
    // in the staged game, so that both frames show the same picture.
    world_views::setLevelOption<BooleanAttribute>(game, "ShowCoast", true);
    world_bench::startBattle(game, map, SEED);
    if (!game.frame() || game.level->getTreeManager() == nullptr || game.level->getStaticObjectManager() == nullptr)
    {
        state.SkipWithError("the battle did not start with its forests and buildings");
        return false;
    }
    game.level->sendSetPause(true);
    world_views::showTheWorldAlone(game);
    return true;
}

void worldFrame(benchmark::State& state)
{
    const int tiles = static_cast<int>(state.range(0));
    StagedGame game;
    if (!setUp(state, game, tiles))
        return;
    SceneryCounter counter(*game.level);
    int turn = 0;
    const auto frame = [&] {
        look(*game.level->getCamera(), EYE, targetAt(BEARINGS[turn]));
        turn = 1 - turn;
        const bool going = game.frame();
        counter.count();
        return going;
    };
    for (int i = 0; i < WARM_UP_FRAMES; ++i)
        frame();
    counter.restart();
    for (auto _ : state)
        benchmark::DoNotOptimize(frame());
    const SceneryCounts counts = counter.counts;
    const double frames = double(state.iterations());
    state.counters["wave tries"] = double(counts.waveTries) / frames;
    state.counters["tree vertices"] = double(counts.treeVertices) / frames;
    state.counters["visited"] = counts.visits > 0 ? double(counts.visited) / double(counts.visits) : 0.0;
    countTheMap(state, *game.level);
    world_bench::keepPicture(game, "worldFrame_tiles" + std::to_string(tiles));
    game.deactivate();
    if (counts.waveTries == 0 || counts.treeVertices == 0 || counts.visited == 0)
        state.SkipWithError(("the view shows no shore, forest or building: the frame is not the world's (wave tries " +
                             std::to_string(counts.waveTries) + ", tree vertices " +
                             std::to_string(counts.treeVertices) + ", visited " + std::to_string(counts.visited) +
                             ")")
                                .c_str());
}
}

BENCHMARK(worldFrame)
    ->ArgName("tiles")
    ->Arg(1)
    ->Arg(4)
    ->Iterations(FRAMES)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

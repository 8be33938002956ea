// The path grid over the sample island.  Rebuilding the grid may cost at
// most 1.5 times the terrain height queries it makes (the 256 map cut into
// 128 x 128 cells), the stage report it logs aside; the detour searches of 500 registered ships may cost at
// most 12 times those of 50.  A search's share of the 0.03 s logic step is
// its time over 30 ms.
#include "PathGridTestGround.h"
#include "UnitTestScene.h"

#include "MemoryStats.h"
#include "ObjectAttribute.h"
#include "TLUnit.h"
#include "TLUnitManager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int GRID_CELLS = 128;

// Notes every point the grid asks the terrain about.
class RecordingGround : public TLAIPathGround
{
public:
    float getHeight(float x, float z) const override
    {
        asked.emplace_back(x, z);
        return theTLTerrainManager->getHeight(x, z);
    }
    mutable std::vector<std::pair<float, float>> asked;
};

struct IslandBench
{
    IslandBench() : island(scene.scene, GRID_CELLS) {}
    UnitTestScene scene;
    SampleIslandPaths island;
};

IslandBench& bench()
{
    // Never deleted: the engine's own statics may be gone at exit.
    static IslandBench* instance = new IslandBench();
    return *instance;
}

void BM_PathGridRecalculate(benchmark::State& state)
{
    TLAIPathManager& paths = bench().island.paths;
    for (auto _ : state)
        paths.recalculate(GRID_CELLS, GRID_CELLS, -0.2f);
    benchmark::DoNotOptimize(paths.getBlockValue({10, 10}));
}
BENCHMARK(BM_PathGridRecalculate)->Unit(benchmark::kMillisecond);

// The stage report every rebuild ends with (the memory status read twice
// and seven log lines): a fixed cost beside the grid's own work.
void BM_PathGridStageReport(benchmark::State& state)
{
    bench();
    for (auto _ : state)
    {
        MemoryStats stats;
        stats.report("TLAIPathManager::recalculate");
    }
}
BENCHMARK(BM_PathGridStageReport)->Unit(benchmark::kMillisecond);

// The terrain's answers to the very questions one rebuild asks.
void BM_PathGridHeightQueries(benchmark::State& state)
{
    TLAIPathManager& paths = bench().island.paths;
    RecordingGround ground;
    paths.setGround(&ground);
    paths.recalculate(GRID_CELLS, GRID_CELLS, -0.2f);
    paths.setGround(nullptr);
    const std::vector<std::pair<float, float>> points = ground.asked;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const auto& point : points)
            sum += theTLTerrainManager->getHeight(point.first, point.second);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["queries"] = double(points.size());
}
BENCHMARK(BM_PathGridHeightQueries)->Unit(benchmark::kMillisecond);

// `count` ships registered on the grid, spread along the island's west
// shore, each asking for a route to the east shore around the island.
void BM_PathGridDetours(benchmark::State& state)
{
    IslandBench& world = bench();
    TLAIPathManager& paths = world.island.paths;
    paths.recalculate(64, 64, -0.2f);
    const int count = int(state.range(0));
    std::vector<TLUnitRef> ships;
    for (int i = 0; i < count; ++i)
    {
        TLUnitRef ship(new TLUnit("ship" + std::to_string(i), makeObjectAttribute("plain"), world.scene.root()));
        ship->setPosition(Ogre::Vector3(-3700.0f + float(i % 10) * 20.0f, 0.0f, -2500.0f + float(i) * 5000.0f /
                                                                                          float(count)));
        paths.registerUnit(ship.get());
        ships.push_back(ship);
    }
    paths.update();
    std::size_t points = 0;
    for (auto _ : state)
        for (const TLUnitRef& ship : ships)
        {
            const Ogre::Vector3& at = ship->getPosition();
            TLAIPathManager::Route route;
            paths.getPath(ship.get(), {at.x, at.z}, {3700.0, -double(at.z)}, route);
            points += route.size();
        }
    benchmark::DoNotOptimize(points);
    for (const TLUnitRef& ship : ships)
        paths.unregisterUnit(ship.get());
    paths.update();
    state.counters["searches"] = double(count);
    state.counters["per search, share of a 30 ms step"] =
        benchmark::Counter(double(count) * 0.03, benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}
BENCHMARK(BM_PathGridDetours)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);
}

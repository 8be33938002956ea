// The formation tree filled with a base's formations and refreshed, as the
// base window does whenever it opens or its formations change: 100 against
// 1,000 root formations of five cruisers each, in the list box the game
// shows them in (without a window: nothing is drawn).  Ten times the
// formations may cost at most 11 times the counted work and 14 times the
// time of a fill and a refresh.
//
// Counted work: under callgrind each iteration's fill and refresh is a dump
// of its own and nothing else is counted (bench/units/CountedWork.h).
#include "CountedWork.h"
#include "GuiHeadless.h"
#include "SLFormationTestSupport.h"
#include "SLFormationTree.h"
#include "SLFormationTreeScreen.h"
#include "TreeGuiElement.h"

#include <benchmark/benchmark.h>

#include <set>
#include <string>

namespace
{
struct BaseWorld
{
    explicit BaseWorld(int formations)
    {
        for (int i = 0; i < formations; ++i)
        {
            SLFormation& made = world.formation();
            for (int k = 0; k < 5; ++k)
                made.addUnit(world.unit("Ships.Cruiser"), false);
            ids.insert(made.getId());
        }
    }
    SLFormationTestWorld world;
    std::set<std::int32_t> ids;
};

void fillAndRefresh(benchmark::State& state)
{
    const auto formations = int(state.range(0));
    GuiHeadless gui;
    // The base window's list box, 18 rows high.
    makeFormationTreeScreen(404.0f, 544.0f);
    BaseWorld base(formations);
    SLFormationTree* tree = base.world.formations->getFormationTree();
    if (tree == nullptr)
    {
        state.SkipWithError("the formation manager made no tree");
        return;
    }
    int cycle = 0;
    for (auto _ : state)
    {
        CountedWork::toggle();
        tree->showFormations(base.ids);
        tree->refreshRows();
        CountedWork::toggle();
        state.PauseTiming();
        CountedWork::dump("formations " + std::to_string(formations) + " cycle " + std::to_string(++cycle));
        state.ResumeTiming();
    }
    state.counters["rows"] = double(tree->getTreeElement().getRows().size());
    state.SetComplexityN(formations);
}
} // namespace

BENCHMARK(fillAndRefresh)->ArgName("formations")->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

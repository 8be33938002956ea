// One redraw of the minimap's unit layer: the layer cleared and every unit
// of the manager's list placed and coloured.  500 units must visit at most
// 11 times the units and take at most 14 times the time of 50; "units"
// counts what one redraw looked at, "drawn" the pixels it wrote.

#include "TLMinimapUnitLayer.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "UnitTestScene.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
struct LayerWorld
{
    static LayerWorld& get()
    {
        static LayerWorld world;
        return world;
    }
    UnitTestScene scene;
};

void BM_MinimapUnitLayerRedraw(benchmark::State& state)
{
    LayerWorld& world = LayerWorld::get();
    std::vector<TLUnitRef> fleet;
    std::vector<TLUnit*> units;
    // Ships and aircraft of two players spread over the whole view, each
    // on a pixel of its own.
    for (int i = 0; i < state.range(0); ++i)
    {
        TLUnitRef unit(new TLUnit("Unit" + std::to_string(i), makeObjectAttribute("BenchUnit"), world.scene.root()));
        unit->IsShip = i % 3 != 0;
        unit->Flags |= i % 3 == 0 ? TLUnit::UF_IS_PLANE : TLUnit::UF_SHIP;
        unit->PlayerID = i % 2;
        unit->setPosition(Ogre::Vector3(float(i % 25) * 900.0f - 11000.0f, 0.0f, float(i / 25) * 900.0f - 11000.0f));
        units.push_back(unit.get());
        fleet.push_back(unit);
    }
    TLMinimapUnitLayer layer;
    const TLMinimapUnitLayer::View view;
    std::size_t visited = layer.redraw(units, view);
    for (auto _ : state)
    {
        visited = layer.redraw(units, view);
        benchmark::DoNotOptimize(layer.data());
    }
    int drawn = 0;
    for (int row = 0; row < TLMinimapUnitLayer::SIZE; ++row)
        for (int column = 0; column < TLMinimapUnitLayer::SIZE; ++column)
            drawn += layer.pixel(row, column) != 0 ? 1 : 0;
    state.counters["units"] = double(visited);
    state.counters["drawn"] = double(drawn);
}
}

BENCHMARK(BM_MinimapUnitLayerRedraw)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

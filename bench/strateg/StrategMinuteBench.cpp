// One strategic minute of the two players' forces: the time loop's minute
// (each player's step with its formations' steps) and every base's step, with
// 20 formations and 2 bases against 200 formations and 20 bases, the board
// cut into one zone per base.  The larger world must cost at most 12 times the
// smaller one (linear growth); the formations patrol between two points for
// ever on tanks that never run dry, so the run is a run of minutes under way.
// The highest game speed runs 28.8 minutes a frame.
#include "GoToPointAction.h"
#include "PatrolAction.h"
#include "SLCargoTestSupport.h"
#include "SLEconomist.h"
#include "SLMinuteLoop.h"
#include "SLPlayer.h"
#include "SLStrategist.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// One game minute each step, as the loop grants at speed 1.
struct BenchMinuteClock : SLGameClock
{
    std::int32_t getScale() const override { return 1; }
    double getGameDuration() const override { return 1.0; }
};

struct StrategMinuteWorld : CargoWorld
{
    // One zone per base, in bands across the board; the formations spread
    // over the zones as a larger force spreads over a larger board, the two
    // sides apart (USA north, Japan south) as in the logistics run: no war.
    StrategMinuteWorld(int formationCount, int baseCount) : CargoWorld(baseCount)
    {
        writeChildValue<FloatAttribute>(node("Ships.Cruiser"), "Fuel", 1.0e9f);
        const float band = 4096.0f / float(baseCount);
        for (int i = 0; i < baseCount; ++i)
            bases.push_back(&baseAt("Base" + std::to_string(i), band * (float(i) + 0.5f), 1280.0f, std::uint8_t(i % 2)));
        for (int i = 0; i < formationCount; ++i)
        {
            const auto owner = std::uint8_t(i % 2);
            const int zone = (i / 2) % baseCount;
            const int row = (i / 2) / baseCount;
            patrolling(owner, band * float(zone) + 20.0f + 4.0f * float(row), owner == 0 ? 100.0f : 2100.0f);
        }
    }

    // A formation of three cruisers patrolling 200 map units south and back.
    void patrolling(std::uint8_t owner, float x, float y)
    {
        SLFormation& made = placed(x, y, owner);
        ai->getPlayer(owner)->getArmedForces().registerFormation(&made, true);
        for (int i = 0; i < 3; ++i)
        {
            const std::int32_t id = unit("Ships.Cruiser");
            get(id)->setFuel(get(id)->getMaxFuel());
            made.addUnit(id, false);
        }
        made.updateParams();
        made.addAction(std::make_unique<GoToPointAction>(&made, Ogre::Vector2(x, y + 200.0f), 1), false);
        made.addAction(std::make_unique<PatrolAction>(&made), false);
    }

    void minute()
    {
        ai->update(clock);
        for (SLBase* base : bases)
            base->update(ai->getPlayer(base->getPlayerId())->getEconomist());
    }

    BenchMinuteClock clock;
    std::vector<SLBase*> bases;
};

void strategicMinute(benchmark::State& state)
{
    const auto formations = int(state.range(0));
    StrategMinuteWorld world(formations, formations / 10);
    // The first minutes start the marches; they are not the steady cost.
    for (int i = 0; i < 60; ++i)
        world.minute();
    for (auto _ : state)
        world.minute();
    // Formations still on patrol (a snapshot of the task would miss those
    // that turn at a patrol point this minute).
    std::size_t patrolling = 0;
    for (std::size_t id = 0; id < world.formations->getSlotCount(); ++id)
        if (const SLFormation* formation = world.formations->getFormation(std::int32_t(id)))
            patrolling += formation->getActions().empty() ? 0 : 1;
    state.counters["formations"] = double(formations);
    state.counters["patrolling"] = double(patrolling);
    state.counters["bases"] = double(world.bases.size());
}
}

BENCHMARK(strategicMinute)->ArgName("formations")->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);

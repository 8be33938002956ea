// The step's hit tests: 100 falling bombs among fleets of 40 and of 400
// units with mesh parts, by turns in one run, so that the cost of a larger
// battle is read under one load of the machine.  The bombs pass near their
// neighbours' spheres without touching a part, so every round tests the
// same positions.  The larger fleet should cost at most twelve times the
// smaller one; the share of the 0.03 s step is reported beside it.
#include "ModelTestScene.h"
#include "TLUnitSceneComponent.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int BOMBS = 100;
constexpr std::size_t SMALL_FLEET = 40;
constexpr std::size_t LARGE_FLEET = 400;
constexpr float SPACING = 30.0f;
constexpr double STEP_SECONDS = 0.03;

struct BombingField
{
    explicit BombingField(int ships)
    {
        TLUnitManager& manager = world.makeManager();
        for (int i = 0; i < ships; ++i)
            place("ship" + std::to_string(i), i, 0.0f, 0, 10.0f, 1);
        for (int i = 0; i < BOMBS; ++i)
            bombs.push_back(place("bomb" + std::to_string(i), i, SPACING * 0.5f, TLUnit::UF_DROPPED_ROUND, 12.0f, 0));
        (void)manager;
    }
    ~BombingField()
    {
        units.clear();
        world.manager.reset();
    }
    BombingField(const BombingField&) = delete;
    BombingField& operator=(const BombingField&) = delete;
    TLUnit* place(const std::string& name, int index, float offset, std::uint32_t flags, float radius,
                  std::int32_t player)
    {
        TLUnitRef unit(new TLUnit(name, makeObjectAttribute("plain"), world.scene->getRootSceneNode()));
        unit->Flags = flags;
        unit->PlayerID = player;
        unit->BoundingRadius = radius;
        unit->HeightOverLand = 5.0f;
        auto* part = new TLUnitSceneComponent(makeObjectAttribute("Hull"));
        part->mPortKind = TLUnitComponent::PORT_MESH;
        part->mHitBubbles = {{1.0f, Ogre::Vector3::ZERO}};
        unit->addComponent(part);
        unit->setPosition(Ogre::Vector3(static_cast<float>(index % 20) * SPACING + offset, 5.0f,
                                        static_cast<float>(index / 20) * SPACING + offset));
        world.manager->addActiveUnit(unit.get());
        units.push_back(unit);
        return unit.get();
    }
    void testBombs()
    {
        for (TLUnit* bomb : bombs)
            world.manager->checkUnitIntersection(*bomb);
    }

    ModelTestScene world;
    std::vector<TLUnitRef> units;
    std::vector<TLUnit*> bombs;
};

// The larger fleet's extra ships leave the active list for the smaller
// fleet's round and come back for the larger one's.
void setExtraShips(BombingField& field, bool active)
{
    for (std::size_t i = SMALL_FLEET; i < LARGE_FLEET; ++i)
    {
        if (active)
            field.world.manager->addActiveUnit(field.units[i].get());
        else
            field.world.manager->removeActiveUnit(field.units[i].get());
    }
}

void intersectionStage(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    BombingField field(static_cast<int>(LARGE_FLEET));
    Clock::duration smallTime{};
    Clock::duration largeTime{};
    for (auto _ : state)
    {
        state.PauseTiming();
        setExtraShips(field, false);
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        field.testBombs();
        smallTime += Clock::now() - start;
        state.PauseTiming();
        setExtraShips(field, true);
        state.ResumeTiming();
        const Clock::time_point between = Clock::now();
        field.testBombs();
        largeTime += Clock::now() - between;
    }
    const double smallSeconds = std::chrono::duration<double>(smallTime).count();
    const double largeSeconds = std::chrono::duration<double>(largeTime).count();
    const double rounds = static_cast<double>(state.iterations());
    state.counters["large_over_small"] = smallSeconds > 0.0 ? largeSeconds / smallSeconds : 0.0;
    state.counters["large_step_share"] = largeSeconds / rounds / STEP_SECONDS;
    state.counters["small_step_share"] = smallSeconds / rounds / STEP_SECONDS;
    if (largeSeconds > 12.0 * smallSeconds)
        state.SkipWithError("400 units cost more than 12 times 40");
}
BENCHMARK(intersectionStage)->Unit(benchmark::kMicrosecond);
}

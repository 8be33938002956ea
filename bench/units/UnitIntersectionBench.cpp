// The step's hit tests: 100 falling bombs among fleets of 40 and of 400
// units with mesh parts, by turns in one run, so that the cost of a larger
// battle is read under one load of the machine.  200 houses stand among
// them, each bomb within reach of a few but inside none.  The bombs pass near
// their neighbours' spheres without touching a part or a house, so every
// round tests the same positions.  The larger fleet should cost at most
// fourteen times the smaller one; the share of the 0.03 s step and the
// houses' share of the stage are reported beside it.  Under callgrind each
// size's counted work is dumped under its own label (CountedWork.h).
#include "CountedWork.h"
#include "ModelTestScene.h"
#include "TLUnitSceneComponent.h"
#include "TestHouses.h"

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
constexpr int HOUSES = 200;
constexpr double MOST_GROWTH = 14.0;

struct BombingField
{
    explicit BombingField(int ships)
    {
        TLUnitManager& manager = world.makeManager();
        for (int i = 0; i < ships; ++i)
            place("ship" + std::to_string(i), i, 0.0f, 0, 10.0f, 1);
        for (int i = 0; i < BOMBS; ++i)
            bombs.push_back(place("bomb" + std::to_string(i), i, SPACING * 0.5f, TLUnit::UF_DROPPED_ROUND, 12.0f, 0));
        world.host.unitRoot = world.scene->getRootSceneNode();
        houses = std::make_unique<TestHouses>(manager);
        // On the corners of the bombs' squares: 21 from the nearest bombs,
        // beyond a house's sphere, well within the search's reach.
        for (int i = 0; i < HOUSES; ++i)
            houses->place(Ogre::Vector3(static_cast<float>(i % 20 + 1) * SPACING, 5.0f,
                                        static_cast<float>(i / 20 + 1) * SPACING));
    }
    ~BombingField()
    {
        houses.reset();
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
    // The houses' share alone: the search each bomb's test makes.
    std::size_t searchHouses()
    {
        std::size_t found = 0;
        for (TLUnit* bomb : bombs)
            found += houses->statics->findObjectsHitAt(bomb->getPosition(), bomb->BoundingRadius).size();
        return found;
    }

    ModelTestScene world;
    std::vector<TLUnitRef> units;
    std::vector<TLUnit*> bombs;
    std::unique_ptr<TestHouses> houses;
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
    Clock::duration housesTime{};
    std::size_t housesHit = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        setExtraShips(field, false);
        state.ResumeTiming();
        CountedWork::toggle();
        const Clock::time_point start = Clock::now();
        field.testBombs();
        smallTime += Clock::now() - start;
        CountedWork::toggle();
        CountedWork::dump("40 units");
        state.PauseTiming();
        setExtraShips(field, true);
        state.ResumeTiming();
        CountedWork::toggle();
        const Clock::time_point between = Clock::now();
        field.testBombs();
        largeTime += Clock::now() - between;
        CountedWork::toggle();
        CountedWork::dump("400 units");
        const Clock::time_point search = Clock::now();
        housesHit += field.searchHouses();
        housesTime += Clock::now() - search;
    }
    const double smallSeconds = std::chrono::duration<double>(smallTime).count();
    const double largeSeconds = std::chrono::duration<double>(largeTime).count();
    const double rounds = static_cast<double>(state.iterations());
    state.counters["large_over_small"] = smallSeconds > 0.0 ? largeSeconds / smallSeconds : 0.0;
    state.counters["large_step_share"] = largeSeconds / rounds / STEP_SECONDS;
    state.counters["small_step_share"] = smallSeconds / rounds / STEP_SECONDS;
    state.counters["houses_share_of_large"] =
        largeSeconds > 0.0 ? std::chrono::duration<double>(housesTime).count() / largeSeconds : 0.0;
    if (housesHit != 0)
        state.SkipWithError("a bomb hit a house: the rounds no longer test the same positions");
    if (largeSeconds > MOST_GROWTH * smallSeconds)
        state.SkipWithError("400 units cost more than 14 times 40");
}
BENCHMARK(intersectionStage)->Unit(benchmark::kMicrosecond);
}

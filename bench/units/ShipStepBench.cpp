// One logic step of a fleet of ships under way, each keeping clear of its
// neighbours: the neighbour search must keep the cost linear in the number of
// ships at the same density (500 at most 12 times 50).  Every ship must have
// the same neighbours at both sizes, so the ships sail in fleets of 50 laid
// out alike and far apart: drawn over one square as large as the battle, the
// 50 would have a fifth fewer ships within an idle ship's enemy search
// (1.2 km) than the 500, the square's edges cutting off more of it, and the
// ratio would count that work as the search's growth.
#include "ModelTestScene.h"
#include "OgreExt/Math.h"
#include "TLShip.h"
#include "TLUnitTemplateInfo.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// More than a core's own caches hold: what a frame's drawing, sound and
// interface touch between two steps.
constexpr std::size_t FRAME_WORKING_SET = std::size_t{4} << 20;

void stirCaches(std::vector<unsigned char>& frameWork)
{
    for (std::size_t i = 0; i < frameWork.size(); i += 64)
        ++frameWork[i];
    benchmark::DoNotOptimize(frameWork.data());
    benchmark::ClobberMemory();
}

constexpr int FLEET_SIZE = 50;
// About one ship per 400 x 400 metres, as a crowded battle has them.
const float FLEET_SIDE = std::sqrt(static_cast<float>(FLEET_SIZE)) * 400.0f;
// Between two fleets: more than any search of a ship reaches.
constexpr float FLEET_GAP = 5000.0f;
// Warm-up steps: a ship's first step heals it and starts its engine sound.
constexpr int WARM_UP_STEPS = 3;

// The places of one fleet, drawn once so that every fleet of both sizes
// sails the same layout.
const std::vector<Ogre::Vector3>& fleetLayout()
{
    static const std::vector<Ogre::Vector3> layout = [] {
        std::vector<Ogre::Vector3> places;
        for (int i = 0; i < FLEET_SIZE; ++i)
            places.emplace_back(OgreExt::Math::RangeRandomNoNet(0, FLEET_SIDE), 0.0f,
                                OgreExt::Math::RangeRandomNoNet(0, FLEET_SIDE));
        return places;
    }();
    return layout;
}

void shipStepUnderWay(benchmark::State& state)
{
    ModelTestScene world;
    TLUnitManager& manager = world.makeManager();
    Ogre::SceneNode* root = world.scene->getRootSceneNode();
    TLUnitTemplateInfo info;
    info.Icon = "Cruiser";
    const auto count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i)
    {
        auto* ship = new TLShip("ship" + std::to_string(i), makeObjectAttribute("BenchShip"), root);
        const TLUnitRef ref(ship);
        ship->Flags |= TLUnit::UF_UPDATEABLE;
        ship->setTemplateParams(&info);
        ship->buildFromPrototype();
        ship->loadClassParams();
        ship->BoundingRadius = 40.0f;
        ship->setBoundingBoxFromRadius();
        // All sail the same course, so the fleets keep their distance.
        const float fleetX = static_cast<float>(i / FLEET_SIZE) * (FLEET_SIDE + FLEET_GAP);
        const Ogre::Vector3 at = fleetLayout()[static_cast<std::size_t>(i % FLEET_SIZE)] + Ogre::Vector3(fleetX, 0, 0);
        ship->setPosition(at);
        ship->BasePos = at;
        ship->IsNotMoving = false;
        ship->CurTargetPoints.assign(1, at + Ogre::Vector3(100000, 0, 100000));
        manager.add(ref);
    }
    const bool asInBattle = state.range(1) != 0;
    std::vector<unsigned char> frameWork(asInBattle ? FRAME_WORKING_SET : 0);
    for (int i = 0; i < WARM_UP_STEPS; ++i)
        manager.update(0.03f);
    for (auto _ : state)
    {
        if (asInBattle)
            stirCaches(frameWork);
        // Timed by hand: pausing the benchmark's clock reads the process's
        // processor time, a system call that here costs microseconds, partly
        // inside the timed step and as much for 50 ships as for 500.
        const auto start = std::chrono::steady_clock::now();
        manager.update(0.03f);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetComplexityN(state.range(0));
    world.manager.reset();
}
}

// The figure that counts is the first: a battle draws a frame between two
// logic steps, whose work leaves little of the fleet in the core's own
// caches, so a step finds 50 ships no warmer than 500.  The second runs the
// steps back to back, where 50 ships stay in the nearest cache and 500 do
// not: its ratio adds the cache's size to the cost of the search.
BENCHMARK(shipStepUnderWay)
    ->ArgNames({"ships", "frames"})
    ->Args({50, 1})
    ->Args({500, 1})
    ->Args({50, 0})
    ->Args({500, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

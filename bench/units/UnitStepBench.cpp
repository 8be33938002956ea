// The manager's step over many units, graphics included, in a windowless
// scene.  The step must grow linearly with the number of units (500 units
// at most 11 times 50 in instructions, 14 times in time; the allocations per
// step no faster than the units, which the counter shows), and a step in
// which no unit's interval has passed should cost at most a tenth of one
// that updates every unit.
#include "AllocationCounter.h"
#include "CountedWork.h"
#include "ModelTestScene.h"
#include "OgreExt/ResourceLookup.h"
#include "OgreResourceProvider.h"
#include "QMCC.h"
#include "ResourceProvider.h"
#include "TLUnitController.h"

#include <OgreCamera.h>
#include <OgreSceneNode.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
using S = ModelTestScene;

constexpr float FIGHTER_HEIGHT = 600.0f;
// Health, levels of detail and fire ports settle in a fleet's first steps;
// what is measured is the steady step after them.
constexpr int WARM_UP_STEPS = 100;
// A fleet is laid out in squadrons of 50, each two rows of 25 units 200 m
// apart along a spoke from the camera, the spokes 36 degrees apart and
// starting this far out: from there on neighbouring spokes lie further
// apart than a ship's widest search (1.2 km) and a cell of the unit grid
// (600 m) together.  Every unit of a large fleet thus has the neighbours,
// and the distance to the camera, that it has in a fleet of one squadron.
// One block of many rows gave a ship of the large fleet more neighbours
// than one of the small, and so more work per unit, which is no growth of
// the step.
constexpr int SQUADRON = 50;
constexpr int COLUMNS = 25;
constexpr float SPACING = 200.0f;
constexpr float SPOKE_START = 3200.0f;
constexpr float SPOKE_ANGLE = 36.0f;

// The place of unit `index` on the water.
Ogre::Vector3 fleetPlace(int index)
{
    const int inSquadron = index % SQUADRON;
    const Ogre::Vector3 local(static_cast<float>(inSquadron / COLUMNS) * SPACING, 0.0f,
                              SPOKE_START + static_cast<float>(inSquadron % COLUMNS) * SPACING);
    const Ogre::Quaternion spoke(Ogre::Degree(SPOKE_ANGLE * static_cast<float>(index / SQUADRON)),
                                 Ogre::Vector3::UNIT_Y);
    return spoke * local;
}

// Sails straight ahead, as the ship controllers do between orders.
class AheadController : public TLUnitController
{
public:
    AheadController() : TLUnitController("Ahead") {}
    void _notifyAdd(TLUnit*) override {}
    void _notifyRemove(TLUnit*) override {}
    void update(TLUnit* unit, float dt) override { unit->translate(Ogre::Vector3(0, 0, 10.0f * dt)); }
};

// `count` of the shipped sample units, cruisers and fighters by turns, their
// templates read from the main archive and their meshes from the generated
// ones as the game reads them, on the spokes around the camera above, each
// with the given update interval.
// The fighters fly: placed on the water they would crash into it, and the
// steps measured would be their deaths, not the fleet's steady step.  The
// fleet is one side's, as every fleet of a battle is: units of no side are
// read by every search for enemies, which a battle never has by the hundred.
struct Fleet
{
    Fleet(int count, float interval)
    {
        setResourceProvider(&archives);
        OgreExt::addCommonArchiveEx(QM_DATA_DIR "/arch0000/units", "FileSystem");
        OgreExt::addCommonArchiveEx(QM_UNIT_SAMPLES, "FileSystem");
        world.host.gameParams =
            ObjectAttributeRef(QMCC::restoreObject(QM_DATA_DIR "/arch0000/params/GameParams.xml"));
        TLUnitManager& manager = world.makeManager();
        camera = world.scene->createCamera("StepBenchCamera");
        world.scene->getRootSceneNode()->createChildSceneNode()->attachObject(camera);
        world.host.camera = camera;
        for (int i = 0; i < count; ++i)
        {
            const char* kind = i % 2 == 0 ? "SampleCruiser" : "SampleFighter";
            TLUnitRef unit =
                manager.instantiate(world.scene->getRootSceneNode(), kind, "unit" + std::to_string(i), false);
            if (!unit)
                continue;
            unit->Flags |= TLUnit::UF_UPDATEABLE;
            unit->setUpdateInterval(interval);
            unit->setPlayerId(0, false);
            const float height = (unit->Flags & TLUnit::UF_IS_PLANE) != 0 ? FIGHTER_HEIGHT : 0.0f;
            unit->setPosition(fleetPlace(i) + Ogre::Vector3(0.0f, height, 0.0f));
            unit->setController(&controller);
            manager.add(unit);
            ++made;
        }
    }
    // Units made that are gone or dead by now.
    int countLost() const
    {
        int lost = 0;
        for (int i = 0; i < made; ++i)
        {
            const TLUnitRef unit = world.manager->getUnit("unit" + std::to_string(i));
            lost += !unit || unit->isDead() ? 1 : 0;
        }
        return lost;
    }
    ~Fleet()
    {
        world.manager.reset();
        setResourceProvider(nullptr);
    }

    ModelTestScene world;
    OgreResourceProvider archives;
    AheadController controller;
    Ogre::Camera* camera = nullptr;
    int made = 0;
};

void stepEveryUnitUpdated(benchmark::State& state)
{
    Fleet fleet(static_cast<int>(state.range(0)), 0.0f);
    if (fleet.made != state.range(0))
        state.SkipWithError("the sample units could not be made");
    for (int i = 0; i < WARM_UP_STEPS; ++i)
        fleet.world.manager->update(0.03f);
    const std::uint64_t allocationsBefore = AllocationCounter::count();
    CountedWork::toggle();
    for (auto _ : state)
        fleet.world.manager->update(0.03f);
    CountedWork::toggle();
    CountedWork::dump("units " + std::to_string(state.range(0)) + " steps " + std::to_string(state.iterations()));
    const auto allocations = static_cast<double>(AllocationCounter::count() - allocationsBefore);
    state.counters["allocations/step"] = allocations / static_cast<double>(state.iterations());
    if (fleet.countLost() != 0)
        state.SkipWithError("sample units were lost during the steps: the time is not the fleet's steady step");
    state.SetComplexityN(state.range(0));
}

void stepNoIntervalPassed(benchmark::State& state)
{
    Fleet fleet(static_cast<int>(state.range(0)), 1e9f);
    for (auto _ : state)
        fleet.world.manager->update(0.03f);
}
}

BENCHMARK(stepEveryUnitUpdated)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(stepNoIntervalPassed)->Arg(500)->Unit(benchmark::kMicrosecond);

// The manager's step over many units, graphics included, in a windowless
// scene.  The step must grow linearly with the number of units (500 units
// at most 12 times 50), and a step in which no unit's interval has passed
// should cost at most a tenth of one that updates every unit.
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
// ones as the game reads them, spread over a square, half of them beyond the
// far depth of a camera at the corner, each with the given update interval.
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
            unit->setPosition(
                Ogre::Vector3(static_cast<float>(i % 25) * 200.0f, height, static_cast<float>(i / 25) * 200.0f));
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
    for (auto _ : state)
        fleet.world.manager->update(0.03f);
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

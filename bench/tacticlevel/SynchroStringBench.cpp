// The synchronisation string over a fleet, against one step of the unit
// manager over the same fleet.  With the network log on the string is built
// after every command and once more per cycle, so it must stay cheap beside
// the step it follows: over 500 units at most a quarter of one step.
#include "ModelTestScene.h"
#include "OgreExt/ResourceLookup.h"
#include "OgreResourceProvider.h"
#include "QMCC.h"
#include "ResourceProvider.h"
#include "TLSynchroString.h"
#include "TLUnitController.h"

#include <OgreCamera.h>
#include <OgreSceneNode.h>

#include <benchmark/benchmark.h>

#include <string>

namespace
{
// Sails straight ahead, as the ship controllers do between orders.
class CruiseController : public TLUnitController
{
public:
    CruiseController() : TLUnitController("Cruise") {}
    void _notifyAdd(TLUnit*) override {}
    void _notifyRemove(TLUnit*) override {}
    void update(TLUnit* unit, float dt) override { unit->translate(Ogre::Vector3(0, 0, 10.0f * dt)); }
};

// The step benchmark's fleet: the shipped sample cruisers and fighters by
// turns, every unit updated in every step.
struct SynchroFleet
{
    explicit SynchroFleet(int count)
    {
        setResourceProvider(&archives);
        OgreExt::addCommonArchiveEx(QM_DATA_DIR "/arch0000/units", "FileSystem");
        OgreExt::addCommonArchiveEx(QM_UNIT_SAMPLES, "FileSystem");
        world.host.gameParams =
            ObjectAttributeRef(QMCC::restoreObject(QM_DATA_DIR "/arch0000/params/GameParams.xml"));
        TLUnitManager& manager = world.makeManager();
        camera = world.scene->createCamera("SynchroBenchCamera");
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
            unit->setUpdateInterval(0.0f);
            unit->setPosition(
                Ogre::Vector3(static_cast<float>(i % 25) * 200.0f, 0, static_cast<float>(i / 25) * 200.0f));
            unit->setController(&controller);
            manager.add(unit);
            ++made;
        }
    }
    ~SynchroFleet()
    {
        world.manager.reset();
        setResourceProvider(nullptr);
    }

    ModelTestScene world;
    OgreResourceProvider archives;
    CruiseController controller;
    Ogre::Camera* camera = nullptr;
    int made = 0;
};

void synchroString(benchmark::State& state)
{
    SynchroFleet fleet(static_cast<int>(state.range(0)));
    if (fleet.made != state.range(0))
        state.SkipWithError("the sample units could not be made");
    TLSynchroState battle;
    battle.units = &fleet.world.manager->getUnits();
    battle.updateListSize = fleet.world.manager->getUpdateList().size();
    for (auto _ : state)
        benchmark::DoNotOptimize(TLSynchroString::build("TacticLevelModule::frameStarted", battle));
}

void unitManagerStep(benchmark::State& state)
{
    SynchroFleet fleet(static_cast<int>(state.range(0)));
    if (fleet.made != state.range(0))
        state.SkipWithError("the sample units could not be made");
    for (auto _ : state)
        fleet.world.manager->update(0.03f);
}
}

BENCHMARK(synchroString)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(unitManagerStep)->Arg(500)->Unit(benchmark::kMicrosecond);

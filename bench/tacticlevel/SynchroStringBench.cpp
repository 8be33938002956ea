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

#include <chrono>
#include <memory>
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
            // A fighter on the water would soon crash into it.
            const float height = (unit->Flags & TLUnit::UF_IS_PLANE) != 0 ? 600.0f : 0.0f;
            unit->setPosition(
                Ogre::Vector3(static_cast<float>(i % 25) * 200.0f, height, static_cast<float>(i / 25) * 200.0f));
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

constexpr int FLEET_SIZE = 500;

// One fleet for every benchmark here, so that the string and the step walk
// the very same units in the same memory; made on first use, gone before
// the engine's singletons.
std::unique_ptr<SynchroFleet> sharedFleet;

SynchroFleet* fleetFor(benchmark::State& state)
{
    if (!sharedFleet)
        sharedFleet = std::make_unique<SynchroFleet>(FLEET_SIZE);
    if (sharedFleet->made != FLEET_SIZE)
    {
        state.SkipWithError("the sample units could not be made");
        return nullptr;
    }
    if (sharedFleet->world.manager->getUpdateList().size() < static_cast<std::size_t>(FLEET_SIZE))
    {
        state.SkipWithError("sample units were lost in the steps: the fleet is no longer the one measured");
        return nullptr;
    }
    return sharedFleet.get();
}

TLSynchroState battleOf(SynchroFleet& fleet)
{
    TLSynchroState battle;
    battle.units = &fleet.world.manager->getUnitsInNameOrder();
    battle.updateListSize = fleet.world.manager->getUpdateList().size();
    return battle;
}

void synchroString(benchmark::State& state)
{
    SynchroFleet* fleet = fleetFor(state);
    if (fleet == nullptr)
        return;
    const TLSynchroState battle = battleOf(*fleet);
    for (auto _ : state)
        benchmark::DoNotOptimize(TLSynchroString::build("TacticLevelModule::frameStarted", battle));
}

void unitManagerStep(benchmark::State& state)
{
    SynchroFleet* fleet = fleetFor(state);
    if (fleet == nullptr)
        return;
    for (auto _ : state)
        fleet->world.manager->update(0.03f);
}

// Both by turns, as the battle runs them: the string right after the step
// it follows, each timed on its own, so that the ratio is taken under one
// and the same load of the machine.
void synchroStringAfterStep(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    SynchroFleet* fleet = fleetFor(state);
    if (fleet == nullptr)
        return;
    const TLSynchroState battle = battleOf(*fleet);
    Clock::duration stepTime{};
    Clock::duration stringTime{};
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        fleet->world.manager->update(0.03f);
        const Clock::time_point stepped = Clock::now();
        benchmark::DoNotOptimize(TLSynchroString::build("TacticLevelModule::frameStarted", battle));
        stringTime += Clock::now() - stepped;
        stepTime += stepped - start;
    }
    const double stepUs = std::chrono::duration<double, std::micro>(stepTime).count();
    const double stringUs = std::chrono::duration<double, std::micro>(stringTime).count();
    state.counters["step_us"] = benchmark::Counter(stepUs, benchmark::Counter::kAvgIterations);
    state.counters["string_us"] = benchmark::Counter(stringUs, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = stepUs > 0.0 ? stringUs / stepUs : 0.0;
}
}

BENCHMARK(synchroString)->Arg(FLEET_SIZE)->Unit(benchmark::kMicrosecond);
BENCHMARK(unitManagerStep)->Arg(FLEET_SIZE)->Unit(benchmark::kMicrosecond);
BENCHMARK(synchroStringAfterStep)->Arg(FLEET_SIZE)->Unit(benchmark::kMicrosecond);

// Its own main, so that the shared fleet goes while the engine still stands.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    sharedFleet.reset();
    benchmark::Shutdown();
    return 0;
}

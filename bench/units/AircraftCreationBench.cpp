// Making armed sample dive bombers (model, rack, guns) the way missions add
// aircraft.  A battle's aircraft arrive in waves of hundreds, so making 500
// may cost at most 12 times making 50: nothing in the making may grow with
// the number of aircraft already in the battle beyond a little.
#include "AINode.h"
#include "OgreExt/ResourceLookup.h"
#include "OgreResourceProvider.h"
#include "QMCC.h"
#include "ResourceProvider.h"
#include "ShippedSampleScene.h"
#include "TLAISupervisor.h"
#include "TLDynamicModelManager.h"
#include "TLGravityUnitController.h"
#include "TLPlaneArcadeDynamicModel.h"
#include "TLPlaneUnitData.h"
#include "TLUnit.h"
#include "TLUnitControllerManager.h"
#include "TLUnitManager.h"
#include "UnitTestScene.h"

#include <OgreSceneNode.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

namespace
{
// One battle's worth of everything an aircraft needs to be made.
struct CreationBattle
{
    CreationBattle()
    {
        setResourceProvider(&archives);
        OgreExt::addCommonArchiveEx(QM_DATA_DIR "/arch0000/units", "FileSystem");
        OgreExt::addCommonArchiveEx(QM_UNIT_SAMPLES, "FileSystem");
        host.gameParams = ObjectAttributeRef(QMCC::restoreObject(QM_DATA_DIR "/arch0000/params/GameParams.xml"));
        TLUnitHost::install(&host);
        TLAISupervisor::setSideModifications(
            0, ObjectAttributeRef(QMCC::restoreObject(QM_DATA_DIR "/arch0000/units/OEModifications.xml")));
        models.registerModel(SharedRef<TLDynamicModel>(new TLPlaneArcadeDynamicModel()));
        controllers.registerController(SharedRef<TLUnitController>(new TLGravityUnitController()));
        host.parent = world.root()->createChildSceneNode("CreationRoot");
        manager = std::make_unique<TLUnitManager>(makeObjectAttribute("UnitManager"), world.scene, host.parent);
        TLPlaneUnitData::restartRackRotation();
        TLAISupervisor::clearPlaneChoices();
    }
    ~CreationBattle()
    {
        roots.clear();
        manager.reset();
        TLAISupervisor::clearSideModifications();
        TLAISupervisor::clearPlaneChoices();
        TLUnitHost::install(nullptr);
        setResourceProvider(nullptr);
    }
    // Seconds to make `count` armed dive bombers in a row.
    double makeBombers(int count)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i)
        {
            const Ogre::Vector3 at(static_cast<float>(i % 25) * 300.0f, 1200.0f, static_cast<float>(i / 25) * 300.0f);
            const TLUnit* bomber = TLAISupervisor::createDefaultUnitModification(
                "b" + std::to_string(made++), "SampleDivebomber", 0, appendNewAINode(roots), at, false, "", "");
            if (bomber != nullptr && bomber->getPlaneData() != nullptr && bomber->getRackAirplane() > 0)
                ++armed;
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    UnitTestScene world;
    UnitMakingHost host;
    OgreResourceProvider archives;
    TLDynamicModelManager models;
    TLUnitControllerManager controllers;
    std::unique_ptr<TLUnitManager> manager;
    AINodeList roots;
    int made = 0;
    int armed = 0;
};

void makeArmedBombers(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        state.PauseTiming();
        auto battle = std::make_unique<CreationBattle>();
        state.ResumeTiming();
        benchmark::DoNotOptimize(battle->makeBombers(count));
        state.PauseTiming();
        if (battle->armed != count)
            state.SkipWithError("some sample dive bombers were not made armed");
        battle.reset();
        state.ResumeTiming();
    }
    state.counters["aircraft"] = count;
}
BENCHMARK(makeArmedBombers)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1);

// Both sizes in one run, so that the machine's load weighs on them alike;
// "ratio" must stay at 12 or below, and "share_of_step" is one creation's
// part of the 0.03 s logic step.
void creationGrowth(benchmark::State& state)
{
    double small = 0.0;
    double large = 0.0;
    for (auto _ : state)
    {
        {
            CreationBattle battle;
            small = battle.makeBombers(50);
        }
        CreationBattle battle;
        large = battle.makeBombers(500);
    }
    state.counters["ratio"] = small > 0.0 ? large / small : 0.0;
    state.counters["share_of_step"] = large / 500.0 / 0.03;
}
BENCHMARK(creationGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

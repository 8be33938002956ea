// One logic step of the unit manager over computer-flown fighters that
// loiter, 50 against 500 spread at the same density.  Friends look for each
// other through the manager's grid, so 500 aircraft may cost at most 12
// times what 50 cost.  Run under a display (xvfb-run).
#include "AIFlightGeometry.h"
#include "AINode.h"
#include "AIOrdersFactory.h"
#include "ModelTestScene.h"
#include "OgreExt/ResourceLookup.h"
#include "OgreResourceProvider.h"
#include "QMCC.h"
#include "ResourceProvider.h"
#include "TLAISupervisor.h"
#include "TLAirUnit.h"
#include "TLDynamicModelManager.h"
#include "TLPlaneArcadeDynamicModel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{
constexpr float SPACING = 300.0f;

struct LoiteringFlight
{
    explicit LoiteringFlight(int count)
    {
        setResourceProvider(&archives);
        OgreExt::addCommonArchiveEx(QM_DATA_DIR "/arch0000/units", "FileSystem");
        OgreExt::addCommonArchiveEx(QM_UNIT_SAMPLES, "FileSystem");
        world.host.gameParams =
            ObjectAttributeRef(QMCC::restoreObject(QM_DATA_DIR "/arch0000/params/GameParams.xml"));
        shipped = ObjectAttributeRef(QMCC::restoreObject(QM_DATA_DIR "/arch0000/units/OEModifications.xml"));
        TLAISupervisor::setSideModifications(0, shipped);
        models.registerModel(SharedRef<TLDynamicModel>(new TLPlaneArcadeDynamicModel()));
        orderKinds.registerAll();
        AIFlightGeometry::setCommandStep(0.03f);
        TLUnitManager& manager = world.makeManager();
        const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
        for (int i = 0; i < count; ++i)
        {
            const TLUnitRef unit =
                manager.instantiate(world.scene->getRootSceneNode(), "SampleFighter", "air" + std::to_string(i), true);
            auto* plane = dynamic_cast<TLAirUnit*>(unit.get());
            if (plane == nullptr)
                continue;
            plane->Flags |= TLUnit::UF_IS_PLANE | TLUnit::UF_UPDATEABLE;
            plane->PlayerID = 0;
            plane->setMaxHealth(100.0f);
            AINode* node = appendNewAINode(roots)->addChild(plane);
            TLAISupervisor::buildUnit(shipped, "Airplanes.SampleFighter.Prototype", node, true, std::string());
            plane->setController(nullptr);
            plane->setUpdateInterval(0.0f);
            const Ogre::Vector3 start(static_cast<float>(i % side) * SPACING, 600.0f,
                                      static_cast<float>(i / side) * SPACING);
            plane->setPosition(start);
            plane->Position = plane->TargetPos = plane->WaitHere = start;
            ++made;
        }
    }
    ~LoiteringFlight()
    {
        roots.clear();
        world.manager.reset();
        TLAISupervisor::clearSideModifications();
        setResourceProvider(nullptr);
    }

    ModelTestScene world;
    OgreResourceProvider archives;
    ObjectAttributeRef shipped;
    TLDynamicModelManager models;
    AIOrdersFactory orderKinds;
    AINodeList roots;
    int made = 0;
};

void loiteringStep(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    LoiteringFlight flight(count);
    if (flight.made != count)
    {
        state.SkipWithError("the sample fighter could not be built");
        return;
    }
    // The first steps give every aircraft its first move order.
    for (int i = 0; i < 50; ++i)
        flight.world.manager->update(0.03f);
    for (auto _ : state)
        flight.world.manager->update(0.03f);
    state.counters["aircraft"] = static_cast<double>(count);
}
}

BENCHMARK(loiteringStep)->ArgName("aircraft")->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

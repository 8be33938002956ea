// Throwing shells: each throw makes a new round of the shipped sample shell
// (template, model and registration included), puts it at the gun's muzzle
// and aims it with the crew's error.  500 throws must cost at most 12 times
// 50 throws.
#include "ModelTestScene.h"
#include "OgreExt/Math.h"
#include "OgreExt/ResourceLookup.h"
#include "OgreResourceProvider.h"
#include "QMCC.h"
#include "ResourceProvider.h"
#include "TLCannonUnit.h"
#include "TLUnitAmmo.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Units are made by the unit manager at the place asked for.
class ThrowHost : public FakeUnitHost
{
public:
    void createUnit(const std::string& templateName, const std::string& name, const Ogre::Vector3& position,
                    const std::string& extra) override
    {
        (void)extra;
        if (const TLUnitRef unit = theTLUnitManager->instantiate(parent, templateName, name, true))
            unit->setPosition(position);
        made.push_back(name);
    }
    Ogre::SceneNode* parent = nullptr;
    std::vector<std::string> made;
};

// A 127 mm gun of the shipped rifle on a standing mount, with a target
// 4000 away on the sea.
struct Battery
{
    Battery()
    {
        setResourceProvider(&archives);
        OgreExt::addCommonArchiveEx(QM_DATA_DIR "/arch0000/units", "FileSystem");
        OgreExt::addCommonArchiveEx(QM_UNIT_SAMPLES, "FileSystem");
        host.gameParams = ObjectAttributeRef(QMCC::restoreObject(QM_DATA_DIR "/arch0000/params/GameParams.xml"));
        host.parent = world.scene->getRootSceneNode();
        TLUnitHost::install(&host);
        world.makeManager();
        gun = std::make_unique<TLCannonUnit>("gun", makeObjectAttribute("sample_dp"), world.scene->getRootSceneNode());
        gun->TemplateName = "sample_dp";
        gun->IsStvol = true;
        gun->setPosition(Ogre::Vector3(0, 20, 0));
        gun->loadClassParams();
        target = world.unit("target");
        target->setPosition(Ogre::Vector3(4000, 0, 0));
        target->DistanceToFirstEnemy = 4000.0f;
        gun->Target = target.get();
    }
    ~Battery()
    {
        gun.reset();
        target.reset();
        world.manager.reset();
        TLUnitHost::install(&world.host);
        setResourceProvider(nullptr);
    }
    // The rounds leave the battle between two measured rounds.
    void clear()
    {
        for (const std::string& name : host.made)
            world.manager->remove(name);
        world.manager->onlyGraphUpdate();
        host.made.clear();
    }
    TLUnit* throwOne()
    {
        TLUnit* round = gun->getAmmo()->dropUnit("sample_dp_shell_HE");
        if (round != nullptr)
            gun->letsCannonThrowThisBomb(round, Ogre::Vector3::ZERO);
        return round;
    }

    ModelTestScene world;
    OgreResourceProvider archives;
    ThrowHost host;
    std::unique_ptr<TLCannonUnit> gun;
    std::unique_ptr<TLUnit> target;
};

void throwShells(benchmark::State& state)
{
    Battery battery;
    const auto count = static_cast<int>(state.range(0));
    OgreExt::Math::buildRandTable(1);
    // The template is read once per battle, not per throw.
    if (battery.throwOne() == nullptr)
        state.SkipWithError("the sample shell could not be made");
    battery.clear();
    for (auto _ : state)
    {
        for (int i = 0; i < count; ++i)
            benchmark::DoNotOptimize(battery.throwOne());
        state.PauseTiming();
        battery.clear();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
}

BENCHMARK(throwShells)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

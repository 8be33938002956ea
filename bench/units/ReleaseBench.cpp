// Releasing projectiles: each release makes a new unit of the sample bomb
// (template, model and registration included) and launches it.  Releasing
// 500 must cost at most 12 times releasing 50.
#include "ModelTestScene.h"
#include "OgreExt/ResourceLookup.h"
#include "OgreResourceProvider.h"
#include "QMCC.h"
#include "ResourceProvider.h"
#include "TLUnitAmmo.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
// Units are made by the unit manager at the place asked for.
class ReleaseHost : public FakeUnitHost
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

// A cruiser-sized owner over the sea with the shipped sample bomb.
struct Range
{
    Range()
    {
        setResourceProvider(&archives);
        OgreExt::addCommonArchiveEx(QM_DATA_DIR "/arch0000/units", "FileSystem");
        OgreExt::addCommonArchiveEx(QM_UNIT_SAMPLES, "FileSystem");
        host.gameParams = ObjectAttributeRef(QMCC::restoreObject(QM_DATA_DIR "/arch0000/params/GameParams.xml"));
        host.parent = world.scene->getRootSceneNode();
        TLUnitHost::install(&host);
        world.makeManager();
        owner = world.unit("owner");
        owner->setPosition(Ogre::Vector3(0, 30, 0));
        owner->Speed = Ogre::Vector3(0, 0, 150);
    }
    ~Range()
    {
        owner.reset();
        world.manager.reset();
        TLUnitHost::install(&world.host);
        setResourceProvider(nullptr);
    }
    // The projectiles leave the battle between two measured rounds.
    void clear()
    {
        for (const std::string& name : host.made)
            world.manager->remove(name);
        world.manager->onlyGraphUpdate();
        host.made.clear();
    }

    ModelTestScene world;
    OgreResourceProvider archives;
    ReleaseHost host;
    std::unique_ptr<TLUnit> owner;
};

void releaseProjectiles(benchmark::State& state)
{
    Range range;
    const auto count = static_cast<int>(state.range(0));
    TLUnitAmmo& ammo = *range.owner->getAmmo();
    // The template is read once per battle, not per release.
    if (ammo.dropUnit("sample_bomb") == nullptr)
        state.SkipWithError("the sample bomb could not be made");
    range.clear();
    for (auto _ : state)
    {
        for (int i = 0; i < count; ++i)
            benchmark::DoNotOptimize(ammo.dropUnit("sample_bomb"));
        state.PauseTiming();
        range.clear();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
}

BENCHMARK(releaseProjectiles)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

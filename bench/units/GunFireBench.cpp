// One logic step of a field of guns with aircraft in range: each gun's
// update with its AI pass, laying and fire step, whose burst searches the
// unit grid round the gun.  500 guns must cost at most 12 times 50.  The
// share of the 0.03 s logic step is the time per iteration over 30 ms.

#include "ModelTestScene.h"
#include "OgreExt/Math.h"
#include "TLCannonUnit.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
constexpr float GUN_SPACING = 150.0f;
constexpr int GUNS_PER_ROW = 25;
constexpr int GUNS_PER_AIRCRAFT = 10;

struct GunFireWorld
{
    static GunFireWorld& get()
    {
        static GunFireWorld world;
        return world;
    }
    ModelTestScene engine;
    TLUnitTemplateInfo gunInfo;
};

struct GunField
{
    std::vector<TLCannonUnit*> guns;
    std::vector<TLCannonUnit*> barrels;
};

Ogre::Vector3 fieldPlace(int index, float height)
{
    return Ogre::Vector3(static_cast<float>(index % GUNS_PER_ROW) * GUN_SPACING, height,
                         static_cast<float>(index / GUNS_PER_ROW) * GUN_SPACING);
}

// Aircraft circle over the field, one for each ten guns, each near the
// guns that fire at it; guns of player 0, aircraft of player 1.
GunField makeField(GunFireWorld& world, TLUnitManager& manager, int count)
{
    Ogre::SceneNode* root = world.engine.scene->getRootSceneNode();
    const std::string fleet = std::to_string(count);
    std::vector<TLUnit*> aircraft;
    for (int i = 0; i < count / GUNS_PER_AIRCRAFT; ++i)
    {
        TLUnitRef plane(new TLUnit("fire_plane" + fleet + "_" + std::to_string(i), makeObjectAttribute("plain"), root));
        const Ogre::Vector3 place = fieldPlace(i * GUNS_PER_AIRCRAFT + GUNS_PER_AIRCRAFT / 2, 200.0f);
        plane->setPosition(place);
        plane->Flags = TLUnit::UF_IS_PLANE | TLUnit::UF_UPDATEABLE;
        plane->PlayerID = 1;
        plane->IsIntersectionUnit = true;
        plane->setMaxHealth(1.0e9f);
        plane->setHealth(1.0e9f);
        plane->EPR = 12.0f;
        manager.add(plane);
        manager.getUnitGrid().enrol(plane.get(), place);
        aircraft.push_back(plane.get());
    }
    GunField field;
    for (int i = 0; i < count; ++i)
    {
        auto* gun = new TLCannonUnit("fire_gun" + fleet + "_" + std::to_string(i), makeObjectAttribute("bench_gun"),
                                     root);
        TLUnitRef ref(gun);
        gun->setTemplateParams(&world.gunInfo);
        gun->setPosition(fieldPlace(i, 10.0f));
        gun->PlayerID = 0;
        gun->Flags = TLUnit::UF_UPDATEABLE;
        gun->mNeedInitParams = false;
        gun->mYawMin = -7.0f;
        gun->mYawMax = 7.0f;
        gun->mFireRange = 1500.0f;
        gun->mMyYChangeSpeed = 0.05f;
        gun->mYChangeSpeed = 0.02f;
        gun->setTargetUnit(aircraft[static_cast<std::size_t>(i / GUNS_PER_AIRCRAFT)]);
        manager.add(ref);
        manager.getUnitGrid().enrol(gun, gun->getPosition());
        // A barrel elevates the line of fire; the gun lays and fires it.
        auto* barrel = new TLCannonUnit(gun->getNameRef() + "_barrel", makeObjectAttribute("bench_gun"),
                                        gun->getSceneNode());
        TLUnitRef barrelRef(barrel);
        barrel->setTemplateParams(&world.gunInfo);
        barrel->IsStvol = true;
        barrel->mNeedInitParams = false;
        manager.add(barrelRef);
        gun->addSubUnit(barrel);
        field.guns.push_back(gun);
        field.barrels.push_back(barrel);
    }
    return field;
}

void BM_GunFireStep(benchmark::State& state)
{
    GunFireWorld& world = GunFireWorld::get();
    TLUnitManager& manager = world.engine.makeManager();
    OgreExt::Math::buildRandTable(1);
    GunField field = makeField(world, manager, static_cast<int>(state.range(0)));
    for (auto _ : state)
        for (TLCannonUnit* gun : field.guns)
            benchmark::DoNotOptimize(gun->update());
    state.counters["guns"] = static_cast<double>(field.guns.size());
    // Guns that resolved a burst: the run measured firing, not idling.
    int bursting = 0;
    for (const TLCannonUnit* barrel : field.barrels)
        bursting += barrel->TimeLastFire > 0 ? 1 : 0;
    state.counters["bursting"] = static_cast<double>(bursting);
    world.engine.manager.reset();
}
}

BENCHMARK(BM_GunFireStep)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

// The unit under the mouse cursor, which the manager looks for in every
// logic step while something is selected: the ray test runs over the whole
// active list, so it must grow linearly with the number of units (500 units
// at most 12 times 50).  Its share of the 0.03 s step is the time divided by
// 30 ms.
#include "ModelTestScene.h"
#include "OgreExt/CursorOverlay.h"
#include "TLUnitSceneComponent.h"
#include "TLWorldPick.h"

#include <OgreCamera.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlaySystem.h>
#include <OgreSceneNode.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace
{
// The level's world pick: where the camera's ray meets the sea.
class PickBenchHost : public FakeUnitHost
{
public:
    bool pickWorldPointUnder(const Ogre::Vector3& screen, Ogre::Vector3& out) const override
    {
        if (camera == nullptr)
            return false;
        out = ::pickWorldPoint(makeScreenRay(*camera, screen), nullptr, true);
        return true;
    }
};

// Ships of two players on a square grid 200 apart, each with a hull of
// three hit bubbles, seen from a camera high over the grid's corner; the
// cursor points into the fleet, so some spheres are met and their parts
// tried.
void unitUnderCursor(benchmark::State& state)
{
    ModelTestScene world;
    PickBenchHost host;
    TLUnitHost::install(&host);
    Ogre::OverlaySystem overlays;
    auto cursor = std::make_unique<OgreExt::CursorOverlay>();
    cursor->getCursorGui()->setPosition(0.5f, 0.5f);
    TLUnitManager& manager = world.makeManager();
    Ogre::SceneNode* root = world.scene->getRootSceneNode();
    Ogre::Camera* camera = world.scene->createCamera("PickBenchCamera");
    Ogre::SceneNode* eye = root->createChildSceneNode(Ogre::Vector3(-500, 1500, -500));
    eye->attachObject(camera);
    eye->lookAt(Ogre::Vector3(1000, 0, 400), Ogre::Node::TS_WORLD);
    host.camera = camera;
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i)
    {
        TLUnitRef ship(new TLUnit("ship" + std::to_string(i), makeObjectAttribute("plain"), root));
        ship->Flags = TLUnit::UF_SHIP | TLUnit::UF_SELECTABLE;
        ship->PlayerID = i % 2;
        ship->BoundingRadius = 60.0f;
        ship->setPosition(Ogre::Vector3(static_cast<float>(i % 10) * 200.0f, 0, static_cast<float>(i / 10) * 200.0f));
        auto* hull = new TLUnitSceneComponent(makeObjectAttribute("Hull"));
        hull->mPortKind = TLUnitComponent::PORT_MESH;
        hull->mDamageable = true;
        hull->mHitBubbles = {{10.0f, Ogre::Vector3(-40, 0, 0)}, {10.0f, Ogre::Vector3::ZERO},
                             {10.0f, Ogre::Vector3(40, 0, 0)}};
        ship->addComponent(hull);
        manager.add(ship);
        manager.addActiveUnit(ship.get());
    }
    if (manager.getUnitUnderCursor(0, nullptr, 0.0f, true) == nullptr)
        state.SkipWithError("the cursor points at no ship");
    for (auto _ : state)
        benchmark::DoNotOptimize(manager.getUnitUnderCursor(0, nullptr, 0.0f, true));
    state.SetComplexityN(state.range(0));
    world.manager.reset();
    cursor.reset();
    TLUnitHost::install(&world.host);
}
}

BENCHMARK(unitUnderCursor)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

// One update of the unit icons over a fleet in view, every panel already
// made: captions, places and opacities set again for each ship.  500 ships
// must visit at most 11 times the units and take at most 14 times the time
// of 50; "units" counts the units one update looked at, "panels" the panels
// it showed.

#include "IconTestSupport.h"
#include "TLIconManager.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "UnitTestScene.h"

#include "OgreExt/GuiSystem.h"

#include <OgreCamera.h>
#include <OgreOverlaySystem.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace
{
struct IconWorld
{
    static IconWorld& get()
    {
        static IconWorld world;
        return world;
    }
    IconWorld()
    {
        loadIconOverlay();
        makeIconMaterials();
        getChildObject(scene.host.config, "TLevel", true)
            ->getChildOrCreate("IconManagerEnabled", ATTR_BOOLEAN)
            ->fromString("true");
        camera = scene.scene->createCamera("BenchEye");
        camera->setAspectRatio(1.0f);
        camera->setFOVy(Ogre::Degree(90));
        camera->setNearClipDistance(1.0f);
        scene.root()->createChildSceneNode()->attachObject(camera);
        ui.window = &window;
        TLUIHost::install(&ui);
    }

    UnitTestScene scene;
    std::unique_ptr<Ogre::OverlaySystem> overlays = std::make_unique<Ogre::OverlaySystem>();
    std::unique_ptr<OgreExt::GuiSystem> gui = std::make_unique<OgreExt::GuiSystem>();
    FixedSizeWindow window{1024, 768};
    IconTestUIHost ui;
    Ogre::Camera* camera = nullptr;
};

void BM_IconManagerUpdate(benchmark::State& state)
{
    IconWorld& world = IconWorld::get();
    Ogre::SceneNode* unitRoot = world.scene.root()->createChildSceneNode();
    auto units = std::make_unique<TLUnitManager>(makeObjectAttribute("UnitManager"), world.scene.scene, unitRoot);
    // Ships of two players ahead of the camera, all on the screen and
    // nearer than the panels' far depth.
    for (int i = 0; i < state.range(0); ++i)
    {
        TLUnitRef ship(new TLUnit("Ship" + std::to_string(i), makeObjectAttribute("BenchShip"), unitRoot));
        ship->IsShip = true;
        ship->Flags |= TLUnit::UF_SHIP;
        ship->PlayerID = i % 2;
        const float depth = 100.0f + float(i % 40) * 100.0f;
        ship->setPosition(Ogre::Vector3(float(i % 13 - 6) * depth / 8.0f, 0.0f, -depth));
        units->add(ship);
    }
    auto icons = std::make_unique<TLIconManager>();
    icons->setMode(TLIconManager::IM_SHOW_VISIBLES);
    icons->update(world.camera);
    for (auto _ : state)
        icons->update(world.camera);
    int panels = 0;
    for (const auto& entry : units->getUnits())
        panels += icons->getIconPanel(entry.first) != nullptr ? 1 : 0;
    state.counters["units"] = double(icons->getUnitsVisited());
    state.counters["panels"] = double(panels);
    icons.reset();
    units.reset();
    world.scene.root()->removeAndDestroyChild(unitRoot);
}
}

BENCHMARK(BM_IconManagerUpdate)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

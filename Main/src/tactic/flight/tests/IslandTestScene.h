#pragma once

#include "DeathTestSupport.h"
#include "TLTerrainManager.h"
#include "TerrainTestEngine.h"

#include <memory>
#include <string>
#include <vector>

// The terrain's sample island with a unit manager over it, the recording
// host asking the island for heights, and "Gravity" registered: bodies fall
// onto it as the battle's step moves them.
class IslandTestScene : public ::testing::Test
{
protected:
    IslandTestScene()
    {
        terrain = std::make_unique<TLTerrainManager>(engine.scene->getRootSceneNode(), nullptr);
        terrain->createTerrainFromHeightMap("isle", "sample_isle.png", "Test/Terrain", 64, Ogre::Vector3::ZERO,
                                            Ogre::Vector3::UNIT_SCALE, false);
        host.ground = [this](float x, float z) { return terrain->getHeight(x, z); };
        TLUnitHost::install(&host);
        for (const char* mesh : {"GUI/Empty", "GUI/EmptyZEnabled"})
            UnitTestScene::makeMesh(mesh);
        manager = std::make_unique<TLUnitManager>(makeObjectAttribute("UnitManager"), engine.scene,
                                                  engine.scene->getRootSceneNode());
        controllers = std::make_unique<TLUnitControllerManager>();
        controllers->registerController(SharedRef<TLUnitController>(new TLGravityUnitController()));
        gravity = controllers->getController("Gravity").get();
    }
    ~IslandTestScene() override
    {
        units.clear();
        manager.reset();
        controllers.reset();
        TLUnitHost::install(nullptr);
    }

    // A body in the battle's contact checks, `above` over the plateau.
    TLUnit& body(const std::string& name, std::uint32_t flags, float above, TLUnitController* controller)
    {
        const TLUnitRef made(new TLUnit(name, makeObjectAttribute("plain"), engine.scene->getRootSceneNode()));
        made->Flags = flags | TLUnit::UF_UPDATEABLE;
        made->IsIntersectionUnit = true;
        made->setPosition(Ogre::Vector3(PLATEAU_X, plateau() + above, PLATEAU_Z));
        made->setController(controller);
        manager->add(made);
        units.push_back(made);
        return *made;
    }
    float plateau() const { return terrain->getHeight(PLATEAU_X, PLATEAU_Z); }
    // One battle step of the body: its height over the land, then its move.
    static void step(TLUnit& unit)
    {
        unit.updateHeightOverLand();
        unit.update();
    }

    static constexpr float PLATEAU_X = 90.3f;
    static constexpr float PLATEAU_Z = 128.4f;
    TerrainTestEngine engine;
    std::unique_ptr<TLTerrainManager> terrain;
    DeathTestHost host;
    std::unique_ptr<TLUnitManager> manager;
    std::unique_ptr<TLUnitControllerManager> controllers;
    TLUnitController* gravity = nullptr;
    std::vector<TLUnitRef> units;
};

#pragma once

// Markers and routes on a small board without a module: a headless engine
// whose scene holds the map root, a lines manager with the routes' batch and
// the players' link batches, the sample marker meshes, a map of 640 × 640
// units whose last column of cells lies in no zone, the players "usa" (0)
// and "japan" (1), the marker manager and a lookup of formations.

#include "AbstractFormation.h"
#include "HeadlessEngine.h"
#include "LinesManager.h"
#include "SLFishManager.h"
#include "SLFormationFish.h"
#include "SLFormationLookup.h"
#include "SLMainAI.h"
#include "SLMapTestSupport.h"
#include "SLStrategMap.h"
#include "ScriptManager.h"
#include "ScriptTestSupport.h"
#include "TreeValues.h"

#include <OgreMaterialManager.h>
#include <OgreMeshManager.h>
#include <OgrePass.h>
#include <OgreResourceGroupManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreTechnique.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// What the module lends markers: its scene and map root, a camera-free
// projection (the world's x and z as pixels) and a popup that records.
class MarkerHost : public MapConfigHost
{
public:
    AttributeRef getConfigValue(const std::string& path) const override
    {
        if (path == "StrategLevel.PlayersConfig")
            return AttributeRef(new StringAttribute("PlayersConfig", "res://SLPlayers.xml"));
        return MapConfigHost::getConfigValue(path);
    }
    ObjectAttributeRef getGameParams() const override { return params; }
    bool isAllSeeing() const override { return allSeeing; }
    Ogre::SceneManager* getSceneManager() const override { return scene; }
    Ogre::SceneNode* getMapRootNode() const override { return mapRoot; }
    float getMapObjectScale() const override { return objectScale; }
    Ogre::Vector3 projectToScreen(const Ogre::Vector3& point) const override
    {
        return Ogre::Vector3(point.x, point.z, 0.0f);
    }
    bool openPopupMenu(const std::string& filler, const std::string& argument) override
    {
        popups.push_back(filler + " " + argument);
        return true;
    }

    // Null unless a test gives game parameters.
    ObjectAttributeRef params;
    Ogre::SceneManager* scene = nullptr;
    Ogre::SceneNode* mapRoot = nullptr;
    float objectScale = 1.0f;
    bool allSeeing = false;
    std::vector<std::string> popups;
};

// The first formation layer alone, with an owner.
class MarkerFormation : public AbstractFormation
{
public:
    MarkerFormation(std::int32_t id, std::uint8_t player)
        : AbstractFormation(makeType())
    {
        setId(id);
        mPlayerId = player;
    }
    bool canPerform(std::uint32_t) const override { return false; }

private:
    static ObjectAttributeRef makeType()
    {
        const ObjectAttributeRef type = makeObjectAttribute("Cruiser_Group");
        writeChildValue<StringAttribute>(type, "FishType", "Surface");
        return type;
    }
};

class MarkerLookup : public SLFormationLookup
{
public:
    MarkerLookup() { install(this); }
    ~MarkerLookup() override { install(nullptr); }
    TrackingTarget* findFormation(int id) const override
    {
        const auto found = formations.find(id);
        return found == formations.end() ? nullptr : found->second;
    }
    std::map<int, AbstractFormation*> formations;
};

struct MarkerBoard
{
    static constexpr float SIZE = 640.0f;
    // Markers of the sample meshes are 60 across.
    static constexpr float RADIUS = 30.0f;

    MarkerBoard()
    {
        host.setNumber("Width", 640);
        host.setNumber("Height", 640);
        host.setNumber("PassMapWidth", 10);
        host.setNumber("PassMapHeight", 10);
        std::vector<std::uint8_t> zones(100, 1);
        for (int row = 0; row < 10; ++row)
            zones[std::size_t(row * 10 + 9)] = 255;
        files.writeMap("StrategPassMap.map", mapGridFile(10, 10, std::vector<std::uint8_t>(100, 0)));
        files.writeMap("ZonesMap.map", mapGridFile(10, 10, zones));
        env.provider.resources["SLPlayers.xml"] =
            "<root><object name=\"Players\"><object name=\"usa\"/><object name=\"japan\"/></object></root>";
        scene = engine.root()->createSceneManager();
        host.scene = scene;
        host.mapRoot = scene->getRootSceneNode()->createChildSceneNode("nStrategMapRoot");
        loadSampleMeshes();
        lines = std::make_unique<LinesManager>();
        for (const char* batch : {"Routes", "FormLinks0", "FormLinks1"})
            host.mapRoot->createChildSceneNode()->attachObject(lines->createBatch(batch, "", 1));
        map = std::make_unique<SLStrategMap>(nullptr, nullptr);
        ai = std::make_unique<SLMainAI>();
        ai->createPlayer("USA");
        ai->createPlayer("Japan");
        ai->setMyPlayer("USA");
        fishes = std::make_unique<SLFishManager>(fishTable());
    }
    ~MarkerBoard()
    {
        formations.clear();
        fishes.reset();
        ai.reset();
        map.reset();
        lines.reset();
        scene->clearScene();
    }

    static ObjectAttributeRef fishTable()
    {
        const ObjectAttributeRef table = makeObjectAttribute("Fishes");
        for (const auto& [key, mesh] : std::map<std::string, std::string>{{"usaSurface", "usaSurface.mesh"},
                                                                          {"japanSurface", "japanSurface.mesh"},
                                                                          {"Battle", "Battle.mesh"},
                                                                          {"Plain", "Battle.mesh"}})
            writeChildValue<StringAttribute>(getChildObject(table, key, true), "Mesh", mesh);
        return table;
    }

    // The generator's meshes, with their materials as the game's script
    // makes them (a flat colour in texture unit 0).
    static void loadSampleMeshes()
    {
        Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
        for (const char* name : {"u_Surface", "u_Stand", "u_Cone", "j_Surface", "j_Stand", "j_Cone", "x_War_Fish",
                                 "SL/VisibleRange", "SL/UnitSelection", "SL/RouteCycle"})
            if (!materials.resourceExists(name, Ogre::RGN_DEFAULT))
                materials.create(name, Ogre::RGN_DEFAULT)->getTechnique(0)->getPass(0)->createTextureUnitState();
        Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
        if (!groups.resourceLocationExists(QM_STRATEG_SCENE_DIR, Ogre::RGN_DEFAULT))
        {
            groups.addResourceLocation(QM_STRATEG_SCENE_DIR, "FileSystem", Ogre::RGN_DEFAULT);
            groups.initialiseResourceGroup(Ogre::RGN_DEFAULT);
        }
    }

    // A formation of the player at the point, shown (so it has its marker).
    MarkerFormation& addFormation(std::uint8_t player, float x, float y)
    {
        const std::int32_t id = std::int32_t(formations.size());
        formations.push_back(std::make_unique<MarkerFormation>(id, player));
        MarkerFormation& formation = *formations.back();
        lookup.formations[id] = &formation;
        formation.setPosition(x, y);
        formation.show();
        return formation;
    }
    SLFormationFish& fishOf(const AbstractFormation& formation) const
    {
        return *dynamic_cast<SLFormationFish*>(fishes->getFish(formation.getFishId()));
    }
    // A marker of another kind placed at the point.
    SLFish& addMarker(const std::string& kind, const std::string& key, float x, float y)
    {
        SLFish* fish = fishes->getFish(fishes->createFish(kind, key));
        fish->setPosition(Ogre::Vector2(x, y));
        return *fish;
    }
    LineBatch* links(int player) const { return lines->getBatch("FormLinks" + std::to_string(player), 1); }

    ScriptTestEnvironment env;
    MarkerHost host;
    MapFilesFolder files;
    ScriptManager scripts;
    HeadlessEngine engine;
    Ogre::SceneManager* scene = nullptr;
    std::unique_ptr<LinesManager> lines;
    std::unique_ptr<SLStrategMap> map;
    std::unique_ptr<SLMainAI> ai;
    MarkerLookup lookup;
    std::unique_ptr<SLFishManager> fishes;
    std::vector<std::unique_ptr<MarkerFormation>> formations;
};

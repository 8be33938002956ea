/*
 * Builds a board on which tests add formations and then look up their panels through the
 * formation's fish id. PanelBoard opens the window, loads and shows the panels' overlay, points a
 * PanelTestHost at the window's scene and then creates the marker manager. Without a window that
 * setup is skipped and host and fishes stay null, so a test has to ask available() before using
 * anything else.
 */
#pragma once

// The markers' panels on a real window: the sample screens and materials,
// the shipped formations of both players with their markers, and a
// projection that takes a world point's x and z as its pixel.

#include "GuiTestWindow.h"
#include "SLFishIcons.h"
#include "SLFishInfo.h"
#include "SLFishInfoManager.h"
#include "SLFishManager.h"
#include "SLFormationFish.h"
#include "SLFormationSampleWorld.h"
#include "SLMarkerTestSupport.h"
#include "SLStrategist.h"
#include "SampleGuiData.h"

#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>
#include <OgreSceneNode.h>

#include <memory>
#include <string>

// The scene and map root are plain pointers that the host does not own; they are null until
// PanelBoard fills them in from its window.
class PanelTestHost : public SLFormationTestHost
{
public:
    PanelTestHost(const ObjectAttributeRef& gameParams, const ObjectAttributeRef& configuration)
    {
        params = gameParams;
        config = configuration;
    }
    Ogre::SceneManager* getSceneManager() const override { return scene; }
    Ogre::SceneNode* getMapRootNode() const override { return mapRoot; }
    // The height is dropped: a world point (200, 5, 300) lands on pixel (200, 300), so a test can
    // work out a panel's place from map coordinates.
    Ogre::Vector3 projectToScreen(const Ogre::Vector3& point) const override
    {
        return Ogre::Vector3(point.x, point.z, 0.0f);
    }
    bool isDebugMode() const override { return debugMode; }

    Ogre::SceneManager* scene = nullptr;
    Ogre::SceneNode* mapRoot = nullptr;
    bool debugMode = false;
};

struct PanelBoard
{
    PanelBoard()
    {
        if (!window.available())
            return;
        // The overlays must be loaded before the next line, which looks one up by name and uses
        // the result unchecked.
        samplegui::load(window, {"Dialogs.overlay", "StrategLevel.overlay"});
        Ogre::OverlayManager::getSingleton().getByName(SLFishPanel::OVERLAY)->show();
        // The host shares the sample world's parameters and configuration; the members are already
        // built when this body runs.
        host = std::make_unique<PanelTestHost>(world.host.params, world.host.config);
        host->scene = window.sceneManager();
        host->mapRoot = window.sceneManager()->getRootSceneNode()->createChildSceneNode("nStrategMapRoot");
        MarkerBoard::loadSampleMeshes();
        fishes = std::make_unique<SLFishManager>(fishTable());
    }
    ~PanelBoard()
    {
        // The formations go while the marker manager still exists, and the manager goes while the
        // window's scene still exists.
        world.formations.reset();
        fishes.reset();
    }
    PanelBoard(const PanelBoard&) = delete;
    PanelBoard& operator=(const PanelBoard&) = delete;

    bool available() const { return window.available(); }

    // Every marker type of the shipped formations draws the sample mesh of
    // its owner.
    static ObjectAttributeRef fishTable()
    {
        // Keys are owner plus type, so "usa" and "Tanker" give the entry "usaTanker" with the mesh
        // "usaSurface.mesh".
        const ObjectAttributeRef table = makeObjectAttribute("Fishes");
        for (const char* owner : {"usa", "japan"})
            for (const char* type : {"Surface", "Air", "AirTransport", "CruiserGroup", "Tanker"})
                writeChildValue<StringAttribute>(getChildObject(table, std::string(owner) + type, true), "Mesh",
                                                 std::string(owner) + "Surface.mesh");
        writeChildValue<StringAttribute>(getChildObject(table, "Battle", true), "Mesh", "Battle.mesh");
        return table;
    }

    // A shipped formation of the player (0 the local one) at the point.
    SLFormation& add(std::uint8_t player, const char* prototype, float x, float y)
    {
        SLFormation* formation = world.ai->getPlayer(player)->getArmedForces().createFormation(prototype, x, y);
        formation->show();
        return *formation;
    }
    // This and icons() dereference the lookup unchecked, so the formation must already have a
    // marker with panels.
    SLFishInfo& info(const SLFormation& formation) const
    {
        return *fishes->getInfoManager().getInfo(formation.getFishId());
    }
    SLFishIcons& icons(const SLFormation& formation) const
    {
        return *fishes->getInfoManager().getIcons(formation.getFishId());
    }
    SLFishInfoManager& panels() const { return fishes->getInfoManager(); }
    static bool isDrawn(const SLFishPanel& panel) { return panel.getElement()->isVisible(); }
    // The path is appended to the panel's name as it is, so it must bring its own separator.
    static Ogre::OverlayElement* child(const SLFishPanel& panel, const std::string& path)
    {
        return Ogre::OverlayManager::getSingleton().getOverlayElement(panel.getName() + path);
    }

    // Declared first so that it is destroyed last, after the world, host and manager that use its
    // scene.
    GuiTestWindow window{GuiTestWindow::Options{1024, 768}};
    SLFormationSampleWorld world;
    std::unique_ptr<PanelTestHost> host;
    std::unique_ptr<SLFishManager> fishes;
};

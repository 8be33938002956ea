/*
 * Checks what the campaign has built once it is activated: the map and its scene node, the base
 * manager, the zones with their owners, the route finder over the map's grid, and the interface
 * around the map. Most tests stage a game, activate it, read the global pointers the activation
 * filled in, and deactivate it at the end. Those pointers are asserted before use because a failed
 * activation would leave them null. Some checks go through the campaign's script context or read
 * the game's log, which shows the order in which things were made.
 */
#include "StrategStagedGame.h"

#include "SLBaseManager.h"
#include "SLGridPathFinder.h"
#include "SLMainAI.h"
#include "SLMapStateMachine.h"
#include "SLPlayer.h"
#include "SLStrategMap.h"
#include "SLZone.h"
#include "SLZoneManager.h"
#include "ScriptContext.h"
#include "ScriptManager.h"

#include "OgreExt/CursorOverlay.h"
#include "OgreExt/Exception.h"

#include <OgreCamera.h>
#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>
#include <OgreRenderWindow.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

// Further arguments go on to the staged game's constructor, such as a function that changes the
// installation before the game is made; without them the game is built with its defaults. It is a
// macro so that a failed assertion or a skip ends the test itself.
#define STAGED_MAP_GAME(name, ...)          \
    SKIP_WITHOUT_DISPLAY();                 \
    StrategStagedGame name{__VA_ARGS__};    \
    ASSERT_TRUE(name.ready())

namespace
{
// Evaluates a Lua expression by way of the global "result", since doString returns a status and
// not the value. Each call overwrites that global.
double scriptNumber(const std::string& expression)
{
    ScriptContext& context = *ScriptManager::getSingleton().getCurrentContext();
    context.doString("result = " + expression);
    return context.getGlobal("result").getNumber();
}
}

TEST(StrategLevelModuleMap, theEnvironmentBuildsTheMapOverTheSampleBoardUnderItsRootNode)
{
    STAGED_MAP_GAME(game);
    // The state machine and its states are there before the activation; the map itself is asked
    // for only after it.
    ASSERT_NE(nullptr, theSLMapStateMachine);
    EXPECT_EQ((std::vector<std::string>{"FormationAttack", "FormationEscort", "Starting", "ZoneCapture"}),
              theSLMapStateMachine->getStateNames());
    game.activate();
    SLStrategMap* map = game.campaign->getMap();
    ASSERT_NE(nullptr, map);
    EXPECT_EQ(map, theSLStrategMap);
    ASSERT_NE(nullptr, map->getMapRootNode());
    EXPECT_EQ(game.campaign->getMapRootNode(), map->getMapRootNode()->getParent());
    EXPECT_EQ(Ogre::Vector3(2048, 1, 1280), map->getMapRootNode()->getPosition());
    EXPECT_EQ("Starting", map->getMapMode());
    // Japan's home waters lie in the west, the ownerless ones in the middle.
    EXPECT_EQ(1, scriptNumber("sl_get_zone_id ({x = 800, z = 500})"));
    EXPECT_EQ(2, scriptNumber("sl_get_zone_id ({x = 1800, z = 500})"));
    const std::string log = game.log();
    // A message that is not found gives npos, the largest value, so a missing "creating" line
    // fails this comparison too.
    EXPECT_LT(log.find("SLStrategMap creating..."), log.find("SLStrategMap is created"));
    EXPECT_EQ(std::string::npos, log.find("is refused"));
    game.deactivate();
}

TEST(StrategLevelModuleMap, theEnvironmentMakesTheBaseManagerBeforeTheZonesAndTheMap)
{
    STAGED_MAP_GAME(game);
    game.activate();
    ASSERT_NE(nullptr, theSLBaseManager);
    EXPECT_EQ(theSLBaseManager, game.campaign->getBaseManager());
    const std::string log = game.log();
    const std::size_t creating = log.find("SLBaseManager creating...");
    ASSERT_NE(std::string::npos, creating);
    EXPECT_LT(creating, log.find("SLBaseManager is created"));
    // The end of the one construction comes before the start of the other, so the base manager is
    // complete when the map begins to be built.
    EXPECT_LT(log.find("SLBaseManager is created"), log.find("SLStrategMap creating..."));
    EXPECT_TRUE(theSLBaseManager->getBaseConfig("PearlHarbor"));
    game.deactivate();
}

TEST(StrategLevelModuleMap, centringOnAMapPointMovesTheModulesCamera)
{
    STAGED_MAP_GAME(game);
    game.activate();
    ASSERT_NE(nullptr, theSLStrategMap);
    theSLStrategMap->centerCameraOnMapPoint(Ogre::Vector2(1000, 800));
    const Ogre::Camera* camera = game.campaign->getCamera();
    // The middle of the screen is traced back to the map, which tests the camera's place and its
    // direction together: it must hit x 1000 and z 800 to within 0.05.
    const Ogre::Vector3 centre = theSLStrategMap->screenToMap(0, 0);
    EXPECT_NEAR(1000, centre.x, 0.05);
    EXPECT_NEAR(800, centre.z, 0.05);
    EXPECT_GT(camera->getDerivedPosition().y, 0);
    game.deactivate();
}

TEST(StrategLevelModuleMap, aConfigurationWithoutTheMapsGeographicWidthStopsTheActivation)
{
    // The setting is taken out before the game is made, yet the game still becomes ready: the
    // width is missed only on activation.
    STAGED_MAP_GAME(game, [](TestInstallation& installation) {
        installation.editConfig("gamecfg.xml", "<integer name=\"GeoWidth\" value=\"8000\" />", "");
    });
    OgreExt::ScopedSilentMode silent;
    try
    {
        game.activate();
        // Reached only when nothing was thrown; without it the test would pass on an activation
        // that went through.
        ADD_FAILURE() << "the campaign was activated";
    }
    catch (const OgreExt::Exception& error)
    {
        EXPECT_EQ(8, error.getNumber());
        // The message has to give the full path of the missing setting, so that whoever edits the
        // configuration can find it.
        EXPECT_NE(std::string::npos, error.getDescription().find("StrategLevel.StrategMap.GeoWidth"));
    }
    // The failed activation must leave no map behind, neither in the global pointer nor in the
    // campaign. No deactivation follows, as the campaign never became active.
    EXPECT_EQ(nullptr, theSLStrategMap);
    EXPECT_EQ(nullptr, game.campaign->getMap());
}

TEST(StrategLevelModuleMap, aMarkersInfoPanelCountsAsMapButTheEmptyLayerAroundItDoesNot)
{
    STAGED_MAP_GAME(game);
    game.activate();
    ASSERT_NE(nullptr, theSLStrategMap);
    Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
    auto* layer = static_cast<Ogre::OverlayContainer*>(overlays.getOverlayElement("SL/FishInfo/Layer"));
    Ogre::OverlayElement* panel = overlays.createOverlayElement("Panel", "FishFlag_12");
    panel->setMetricsMode(Ogre::GMM_RELATIVE);
    // In relative metrics the panel covers 0.4 to 0.6 of the screen both ways. The point 0.5, 0.5
    // therefore lies on it, while 0.1, 0.9 meets only the layer around it.
    panel->setPosition(0.4f, 0.4f);
    panel->setDimensions(0.2f, 0.2f);
    layer->addChild(panel);
    // Elements learn where they lie when the window is drawn.
    game.campaign->getRenderWindow()->update();
    EXPECT_TRUE(theSLStrategMap->isOverMapPanel(0.5f, 0.5f));
    EXPECT_FALSE(theSLStrategMap->isOverMapPanel(0.1f, 0.9f));
    OgreExt::CursorOverlay* cursor = OgreExt::CursorOverlay::getSingletonPtr();
    ASSERT_NE(nullptr, cursor);
    cursor->getCursorGui()->setPosition(0.5f, 0.5f);
    EXPECT_FALSE(game.campaign->isCursorOverInterface());   // the marker's panel is map
    cursor->getCursorGui()->setPosition(0.05f, 0.01f);
    EXPECT_TRUE(game.campaign->isCursorOverInterface());    // the main panel is not
    // Hiding the overlay is enough: the panel is still a child of the layer, but what is not shown
    // no longer counts.
    overlays.getByName("SL/FishInfoOverlay")->hide();
    EXPECT_FALSE(theSLStrategMap->isOverMapPanel(0.5f, 0.5f));
    game.deactivate();
}

TEST(StrategLevelModuleMap, theCampaignsRouteRulesReadTheMapsPassGrid)
{
    STAGED_MAP_GAME(game);
    game.activate();
    ASSERT_NE(nullptr, theSLMainAI);
    ASSERT_NE(nullptr, theSLGridPathFinder);
    EXPECT_EQ(theSLMainAI->getPathFinder(), theSLGridPathFinder);
    SLPathCostModel* ships = theSLGridPathFinder->getCostModel(1);
    ASSERT_NE(nullptr, ships);
    // Compares addresses, not contents: the cost model reads the map's own grid, so it needs no
    // copy that would have to be kept in step.
    EXPECT_EQ(&theSLStrategMap->getPassGrid(), ships->getPassMap());
    const SLGridCell sea = theSLStrategMap->mapToGridCell(Ogre::Vector2(300, 300));
    const SLGridCell island = theSLStrategMap->mapToGridCell(Ogre::Vector2(2150, 850));
    EXPECT_TRUE(ships->isPassable(sea.x, sea.y));
    EXPECT_FALSE(ships->isPassable(island.x, island.y));
    std::vector<SLGridCell> cells;
    // The straight line from 1700 to 2700 at 850 runs through the island point checked above,
    // which ships cannot enter, so a route exists only by going round.
    EXPECT_TRUE(theSLStrategMap->findPath(Ogre::Vector2(1700, 850), Ogre::Vector2(2700, 850), cells, *ships));
    game.deactivate();
}

TEST(StrategLevelModuleMap, theMapIsTheModulesMapInputAndAStateThatStaysKeepsItsPlaceOverAFrame)
{
    STAGED_MAP_GAME(game);
    game.activate();
    ASSERT_NE(nullptr, theSLStrategMap);
    EXPECT_EQ(theSLStrategMap, game.campaign->getMapInput());
    ScriptContext& context = *ScriptManager::getSingleton().getCurrentContext();
    // The escort order needs the formation that escorts.
    context.doString("sl_select_formation (sl_create_formation (\"USA\", \"Division_usa\", 2048, 1280)) "
                     "set_map_state (\"FormationEscort\")");
    EXPECT_EQ("FormationEscort", theSLStrategMap->getMapMode());
    // The frame gives the state its chance to hand over to another; a state that wants to stay
    // must still be the current one afterwards.
    game.frame();
    EXPECT_EQ("FormationEscort", theSLStrategMap->getMapMode());
    game.deactivate();
}

TEST(StrategLevelModuleMap, theCampaignsZonesTakeTheirFirstOwnersAndLoseThemWhenTheModuleIsLeft)
{
    STAGED_MAP_GAME(game);
    game.activate();
    ASSERT_NE(nullptr, theSLZoneManager);
    EXPECT_EQ(game.campaign->getZoneManager(), theSLZoneManager);
    EXPECT_EQ("Zones_arcade", theSLZoneManager->getConfigName());
    // Ids start at 0, so a last id of 2 means three zones.
    ASSERT_EQ(2, theSLZoneManager->getLastId());
    ASSERT_NE(nullptr, theSLMainAI);
    EXPECT_TRUE(theSLMainAI->isInit());
    EXPECT_EQ(theSLMainAI->getPlayerId("usa"), theSLZoneManager->getZone(0)->getPlayerId());
    EXPECT_EQ(theSLMainAI->getPlayerId("japan"), theSLZoneManager->getZone(1)->getPlayerId());
    EXPECT_EQ(SLZone::NO_PLAYER, theSLZoneManager->getZone(2)->getPlayerId());
    EXPECT_EQ(0, theSLMainAI->getPlayerByName("usa")->getMainZoneId());
    EXPECT_EQ(1, theSLMainAI->getPlayerByName("japan")->getMainZoneId());
    // Neighbourhood is mutual: the two home zones each border the ownerless zone 2 and not each
    // other, and zone 2 lists both.
    EXPECT_EQ((std::vector<std::int32_t>{2}), theSLZoneManager->getZone(0)->getNeighbours());
    EXPECT_EQ((std::vector<std::int32_t>{0, 1}), theSLZoneManager->getZone(2)->getNeighbours());
    // Keeps its own pointer, so that the zones can still be read after the campaign is told to
    // leave, whatever becomes of the global one.
    SLZoneManager* zones = theSLZoneManager;
    game.campaign->deactivateOnNextFrame("MainMenu");
    // No frame has run since the request, so the owners are taken away by the request itself and
    // not by the later change of module.
    EXPECT_EQ(SLZone::NO_PLAYER, zones->getZone(0)->getPlayerId());
    EXPECT_FALSE(zones->getZone(0)->isSetUp());
    game.deactivate();
}

TEST(StrategLevelModuleMap, aPopupThatTheScriptFailsToFillStaysClosedAndIsLogged)
{
    STAGED_MAP_GAME(game);
    game.activate();
    ScriptContext& context = *ScriptManager::getSingleton().getCurrentContext();
    // Replaces the script's own function with one that fails. Level 0 makes Lua leave out the
    // position, so the message reaches the log as written.
    ASSERT_EQ(0, context.doString("function sl_make_base_popup (menu, flags) error ('no base menu today', 0) end"));
    EXPECT_FALSE(game.campaign->openPopupMenu("sl_make_base_popup", "111"));
    Ogre::Overlay* popup = Ogre::OverlayManager::getSingleton().getByName("SL/PopupMenu");
    // Both outcomes count as closed: the overlay was never made, or it was made and is not
    // visible.
    EXPECT_TRUE(popup == nullptr || !popup->isVisible());
    EXPECT_NE(std::string::npos, game.log().find("no base menu today"));
    game.deactivate();
}

// The minimap in the staged sample battle, as the player sees it: the island
// on the sea with the units' pixels, the dark reinforcement buttons under it
// while there is nothing to call, the two display buttons under the key
// left of 1, the view that follows the camera unless the left button is
// held, the camera's arrow, a selected ship's weapon ranges, the left click
// that moves the overview camera and the right click that sends the
// selection, alone and in a network game, and the deploying player's left
// click that chooses the area under it.

#include "MinimapPixels.h"
#include "StagedGame.h"
#include "StagedNetworkGame.h"
#include "StagedScript.h"
#include "TLPlayerInterface.h"
#include "TLSceneChecks.h"

#include "BattlePlacer.h"
#include "ScriptManager.h"
#include "QMIndicatorManager.h"
#include "TLAIPathManager.h"
#include "TLArea.h"
#include "TLAreaManager.h"
#include "TLCommandLayer.h"
#include "TLCameraControllerManager.h"
#include "TLMinimapMarkerRenderable.h"
#include "TLMinimapRangeCircle.h"
#include "TLShip.h"
#include "TLUIMinimap.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TLUserInterface.h"

#include "OgreExt/CursorOverlay.h"
#include "QMGuiCtrls/CListBoxGuiElementNew.h"

#include <OgreOverlay.h>
#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>
#include <OgreSceneManager.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The unit layer's own colours and the panel's two button looks.
const Ogre::ColourValue OWN_GREEN(0.0f, 1.0f, 0.0f);
const Ogre::ColourValue ENEMY_RED(1.0f, 0.0f, 0.0f);
const Ogre::ColourValue BUTTON_UP(0.15f, 0.15f, 0.35f);
const Ogre::ColourValue BUTTON_DOWN(1.0f, 0.85f, 0.1f);
// The reinforcement buttons under the panel while there is nothing to call.
const Ogre::ColourValue REINFORCEMENT_DARK(0.18f, 0.3f, 0.18f);
// The overlays' lines, blended over the panel's sea.
bool arrowYellow(const Ogre::ColourValue& seen)
{
    return seen.r > 0.8f && seen.g > 0.8f && seen.b < 0.4f;
}
bool longRangeRed(const Ogre::ColourValue& seen)
{
    return seen.r > 0.8f && seen.g < 0.2f && seen.b < 0.2f;
}
// The inside of a lit blinker: bright and yellowish, neither the sea nor
// white.
bool blinkerLit(const Ogre::ColourValue& seen)
{
    return seen.r > 0.85f && seen.g > 0.8f && seen.b < 0.8f;
}
class TacticLevelMinimapTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(game.ready()) << game.installation.log();
        ASSERT_TRUE(game.startSampleMission());
        minimap = game.level->getMinimap();
        ASSERT_NE(nullptr, minimap);
        // Nothing moves while the pictures are compared; the cursor covers nothing.
        game.level->sendSetPause(true);
        OgreExt::CursorOverlay::getSingletonPtr()->getOverlay()->hide();
    }

    int run(const std::string& code) const
    {
        return ScriptManager::getSingleton().getCurrentContext()->doString(code);
    }
    TLUnit* unit(const std::string& name) const { return game.level->getUnitManager()->getUnit(name).get(); }
    static Ogre::OverlayElement* element(const std::string& name)
    {
        return Ogre::OverlayManager::getSingleton().getOverlayElement(name);
    }
    Ogre::Vector2 onPanel(const Ogre::Vector3& point) const
    {
        return minimap_pixels::onPanel(*minimap, game.window(), point);
    }
    Ogre::ColourValue onPanel(const Frame& frame, const Ogre::Vector3& point) const
    {
        const Ogre::Vector2 at = onPanel(point);
        return frame.atScreen(at.x, at.y);
    }
    ::testing::AssertionResult showsNear(const Frame& frame, const Ogre::Vector3& point,
                                         bool (*colour)(const Ogre::ColourValue&), int reach = 2) const
    {
        return minimap_pixels::showsNear(frame, *minimap, game.window(), point, colour, reach);
    }
    Ogre::Vector2 clickPixel(const Ogre::Vector3& point) const
    {
        return minimap_pixels::clickPixel(*minimap, game.window(), point);
    }
    // A click through the window system on the minimap's pixel of the sea
    // point.
    void clickOnMinimap(const Ogre::Vector3& point, Uint8 button) const
    {
        const Ogre::Vector2 pixel = clickPixel(point);
        player_hands::WindowHands(game.window()).click(int(std::lround(pixel.x)), int(std::lround(pixel.y)), button);
    }
    float clickPrecision() const { return minimap_pixels::clickPrecision(game.window()); }
    ::testing::AssertionResult routeEndsAt(const TLShip& ship, const Ogre::Vector3& point) const
    {
        return minimap_pixels::routeEndsAt(ship, point, clickPrecision());
    }
    // The sample's own cruiser, selected by the local player, seen from the
    // sea south of the island; null when the sample has none.
    TLShip* selectCruiser() const
    {
        look(*game.level->getCamera(), Ogre::Vector3(0.0f, 1200.0f, 9000.0f), Ogre::Vector3(0.0f, 0.0f, 0.0f));
        if (run("tl_select_unit (tl_get_my_player (), 'Cruiser1')") != 0)
            return nullptr;
        return dynamic_cast<TLShip*>(unit("Cruiser1"));
    }
    static Ogre::ColourValue middleOf(const Frame& frame, const std::string& name)
    {
        Ogre::OverlayElement* shown = element(name);
        return frame.atScreen(shown->_getDerivedLeft() + shown->_getWidth() / 2,
                              shown->_getDerivedTop() + shown->_getHeight() / 2);
    }

    StagedGame game;
    TLUIMinimap* minimap = nullptr;
};
}

TEST_F(TacticLevelMinimapTest, showsTheIslandOnTheSeaWithTheOwnShipGreenAndTheEnemyShipRed)
{
    EXPECT_EQ(minimap, game.level->getUserInterface()->getElementAs<TLUIMinimap>(TLUIMinimap::ELEMENT_NAME));
    EXPECT_TRUE(minimap->isShown());
    ASSERT_EQ(0, run("tl_create_unit ('SampleCruiser', 'Enemy1', -6000, 0, -7000)"));
    ASSERT_NE(nullptr, unit("Enemy1"));
    unit("Enemy1")->PlayerID = 1;
    // From the sea south of the island towards it: sea, sky and land share
    // the window.
    look(*game.level->getCamera(), Ogre::Vector3(0.0f, 1200.0f, 9000.0f), Ogre::Vector3(0.0f, 0.0f, 0.0f));
    // The unit layer is drawn every second frame.
    ASSERT_TRUE(game.frame());
    ASSERT_TRUE(game.frame());
    const Frame shown(game.window());
    const char* wanted = std::getenv("QM_MINIMAP_PICTURE");
    game.window().writeContentsToFile(wanted != nullptr ? wanted : game.installation.path("minimap.png").string());

    // The whole zone is in view at the first zoom: the view sits on its middle.
    EXPECT_EQ(0.0f, minimap->getCentre().x);
    EXPECT_EQ(0.0f, minimap->getCentre().z);
    EXPECT_TRUE(shows(onPanel(shown, PLATEAU), PLATEAU_GREEN));
    EXPECT_TRUE(shows(onPanel(shown, Ogre::Vector3(-9000.0f, 0.0f, 9000.0f)), SEA_COLOUR));
    EXPECT_TRUE(shows(onPanel(shown, unit("Cruiser1")->getPosition()), OWN_GREEN));
    EXPECT_TRUE(shows(onPanel(shown, unit("Enemy1")->getPosition()), ENEMY_RED));
    // The sample battle keeps no reserve: the buttons under the map stay dark.
    for (const char* button : {"Reinforcement1", "Reinforcement2"})
        EXPECT_TRUE(shows(middleOf(shown, std::string("TL/Main/Minimap/") + button), REINFORCEMENT_DARK)) << button;
    EXPECT_LE(shown.largestColourShare(), 0.6);
    // The top view's own light is the scene's no longer.
    EXPECT_EQ(game.level->getAmbientLight(), game.level->getSceneManager()->getAmbientLight());
}

TEST_F(TacticLevelMinimapTest, holdingTheKeyLeftOfOnePressesBothButtonsUntilItIsLetGo)
{
    const player_hands::WindowHands hands(game.window());
    struct Step
    {
        bool held;
        Ogre::ColourValue look;
    };
    for (const Step& step : {Step{true, BUTTON_DOWN}, Step{false, BUTTON_UP}})
    {
        SCOPED_TRACE(step.held ? "held" : "let go");
        if (step.held)
            hands.hold({SDL_SCANCODE_GRAVE});
        else
            hands.letGo({SDL_SCANCODE_GRAVE});
        ASSERT_TRUE(game.frame());
        ASSERT_TRUE(game.frame());
        const Frame shown(game.window());
        for (const char* button : {"Circles1", "Circles2", "FireDirection1", "FireDirection2"})
            EXPECT_TRUE(shows(middleOf(shown, std::string("TL/Main/Minimap/") + button), step.look)) << button;
        EXPECT_EQ(step.held, game.level->getUnitManager()->ShowRangesMomentary);
        EXPECT_EQ(step.held, game.level->getUnitManager()->ShowDirectionsMomentary);
    }
}

TEST_F(TacticLevelMinimapTest, theViewFollowsTheCameraInsideTheZoneButNotWhileTheLeftButtonIsHeld)
{
    Ogre::Camera& camera = *game.level->getCamera();
    // At zoom 2 the view follows once the camera is 5000 away, and its
    // centre keeps 6250 inside the zone's 24000 square.
    minimap->setScale(2.0f);
    const auto moveCameraOver = [&](float x, float z) {
        lookDownOn(camera, Ogre::Vector3(x, 0.0f, z), 3000.0f);
        EXPECT_TRUE(game.frame());
    };
    const auto centreIs = [&](float x, float z) {
        return minimap->getCentre().x == x && minimap->getCentre().z == z
                   ? ::testing::AssertionSuccess()
                   : ::testing::AssertionFailure() << minimap->getCentre();
    };
    moveCameraOver(-5500.0f, -5500.0f);
    EXPECT_TRUE(centreIs(-5500.0f, -5500.0f));
    moveCameraOver(5000.0f, 0.0f);
    EXPECT_TRUE(centreIs(5000.0f, 0.0f));

    const player_hands::WindowHands hands(game.window());
    hands.press(int(game.window().getWidth() / 2), int(game.window().getHeight() / 2));
    ASSERT_TRUE(game.frame());
    moveCameraOver(-5000.0f, 0.0f);
    moveCameraOver(-5000.0f, 0.0f);
    EXPECT_TRUE(centreIs(5000.0f, 0.0f));
    hands.release();
    ASSERT_TRUE(game.frame());
    ASSERT_TRUE(game.frame());
    EXPECT_TRUE(centreIs(-5000.0f, 0.0f));

    moveCameraOver(20000.0f, -30000.0f);
    EXPECT_TRUE(centreIs(5750.0f, -5750.0f));
}

TEST_F(TacticLevelMinimapTest, missionScriptsHideAndShowTheMinimapAndSetItsZoom)
{
    StagedScript script;
    script.run("toggled = {} "
               "function on_toggle (args) toggled[#toggled + 1] = args.show end "
               "tl_set_on_toggle_minimap ('on_toggle') "
               "tl_show_minimap (false)");
    ASSERT_TRUE(script.passed()) << script.failures();
    EXPECT_FALSE(element(TLUIMinimap::PANEL)->isVisible());
    EXPECT_TRUE(element("TL/Main/Minimap/Hidden")->isVisible());
    EXPECT_FALSE(minimap->isShown());
    script.run("tl_show_minimap (true) "
               "check (#toggled == 2 and toggled[1] == false and toggled[2] == true, 'toggle hook') "
               "tl_set_minimap_scale (4) "
               "check (tl_get_minimap_scale () == 4, 'zoom read back') "
               "check (expect_error (tl_set_minimap_scale, 'far') ~= nil, 'scale as text') "
               "check (expect_error (tl_show_minimap) ~= nil, 'no argument') "
               "tl_set_minimap_scale (0) "
               "check (tl_get_minimap_scale () == 4, 'zero refused')");
    EXPECT_TRUE(script.passed()) << script.failures();
    EXPECT_TRUE(element(TLUIMinimap::PANEL)->isVisible());
    EXPECT_FALSE(element("TL/Main/Minimap/Hidden")->isVisible());
    EXPECT_TRUE(minimap->isShown());
    EXPECT_TRUE(minimap->isDirty());
    EXPECT_EQ(3125.0f, minimap->getRange());
    ASSERT_TRUE(game.frame());
}

TEST_F(TacticLevelMinimapTest, theCamerasArrowShowsWhereItStandsAndWhichWayItLooks)
{
    Ogre::Camera& camera = *game.level->getCamera();
    // Level, looking north: the arrow lies flat and points up the minimap.
    look(camera, Ogre::Vector3(-3000.0f, 1500.0f, 7000.0f), Ogre::Vector3(-3000.0f, 1500.0f, 0.0f));
    ASSERT_TRUE(game.frame());
    const Frame shown(game.window());
    const char* wanted = std::getenv("QM_MINIMAP_ARROW_PICTURE");
    game.window().writeContentsToFile(wanted != nullptr ? wanted : game.installation.path("minimap_arrow.png").string());
    const Ogre::Vector3 eye = camera.getDerivedPosition();
    EXPECT_TRUE(showsNear(shown, eye + Ogre::Vector3(0.0f, 0.0f, -2000.0f), arrowYellow)) << "the tip";
    EXPECT_TRUE(showsNear(shown, eye, arrowYellow)) << "the notch";
    EXPECT_TRUE(showsNear(shown, eye + Ogre::Vector3(1000.0f, 0.0f, 1000.0f), arrowYellow)) << "a wing";
    EXPECT_FALSE(showsNear(shown, eye + Ogre::Vector3(0.0f, 0.0f, 2000.0f), arrowYellow, 1)) << "behind";
    EXPECT_LE(shown.largestColourShare(), 0.6);
    // The minimap's camera looks from far above: a thick fog of the battle
    // hides the world, not the arrow.
    game.level->getSceneManager()->setFog(Ogre::FOG_LINEAR, Ogre::ColourValue(0.5f, 0.5f, 0.5f), 0.0f, 10.0f, 20.0f);
    ASSERT_TRUE(game.frame());
    EXPECT_TRUE(showsNear(Frame(game.window()), eye, arrowYellow)) << "the notch in the fog";
}

TEST_F(TacticLevelMinimapTest, aSelectedShipsRangesShowWhileTheKeyLeftOfOneIsHeld)
{
    const player_hands::WindowHands hands(game.window());
    TLShip* cruiser = selectCruiser();
    ASSERT_NE(nullptr, cruiser);
    hands.hold({SDL_SCANCODE_GRAVE});
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(game.frame());
    const TLMinimapRangeCircle* longRange = cruiser->getRangeCircle(TLShip::RC_LONG);
    ASSERT_NE(nullptr, longRange);
    EXPECT_GT(longRange->getRadius(), 0.0f);
    const Ogre::Vector3 onCircle = cruiser->getPosition() + Ogre::Vector3(longRange->getRadius(), 0.0f, 0.0f);
    const Frame held(game.window());
    const char* wanted = std::getenv("QM_MINIMAP_RANGES_PICTURE");
    game.window().writeContentsToFile(wanted != nullptr ? wanted : game.installation.path("minimap_ranges.png").string());
    EXPECT_TRUE(showsNear(held, onCircle, longRangeRed, 1));
    EXPECT_LE(held.largestColourShare(), 0.6);

    hands.letGo({SDL_SCANCODE_GRAVE});
    ASSERT_TRUE(game.frame());
    ASSERT_TRUE(game.frame());
    const Frame letGo(game.window());
    EXPECT_FALSE(showsNear(letGo, onCircle, longRangeRed, 1));
    EXPECT_FALSE(cruiser->areRangeCirclesVisible());
}

TEST_F(TacticLevelMinimapTest, aRightClickOnTheMinimapSendsTheSelectedShipToThatPointOfTheSea)
{
    TLShip* cruiser = selectCruiser();
    ASSERT_NE(nullptr, cruiser);
    game.level->sendSetPause(false);
    ASSERT_TRUE(game.frame());
    // South, away from the island's coast, where the grid keeps ships off.
    const Ogre::Vector3 target = cruiser->getPosition() + Ogre::Vector3(0.0f, 0.0f, 1500.0f);
    clickOnMinimap(target, SDL_BUTTON_RIGHT);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(game.frame());
    EXPECT_TRUE(routeEndsAt(*cruiser, target));
}

// Both selected ships take the order and keep their places around the point:
// each one's route ends where the point plus its offset from the pair's
// middle lies.
TEST_F(TacticLevelMinimapTest, aRightClickOnTheMinimapSendsTwoSelectedShipsThereSideBySide)
{
    TLShip* cruiser = selectCruiser();
    ASSERT_NE(nullptr, cruiser);
    const Ogre::Vector3 beside = cruiser->getPosition() + Ogre::Vector3(500.0f, 0.0f, 0.0f);
    ASSERT_EQ(0, run("tl_create_unit_default {template = 'SampleCruiser', name = 'Cruiser2', pid = tl_get_my_player (), "
                     "pos = {x = " + std::to_string(beside.x) + ", y = 0, z = " + std::to_string(beside.z) + "}} "
                     "tl_select_unit (tl_get_my_player (), 'Cruiser2')"));
    auto* second = dynamic_cast<TLShip*>(unit("Cruiser2"));
    ASSERT_NE(nullptr, second);
    ASSERT_EQ(cruiser->getPlayerId(), second->getPlayerId());
    ASSERT_TRUE(second->CurTargetPoints.empty());
    game.level->sendSetPause(false);
    ASSERT_TRUE(game.frame());
    const std::map<TLShip*, Ogre::Vector3> before{{cruiser, cruiser->getPosition()}, {second, second->getPosition()}};
    const Ogre::Vector3 middle = (before.at(cruiser) + before.at(second)) / 2.0f;
    // South-east, open sea for both.
    const Ogre::Vector3 target = middle + Ogre::Vector3(1000.0f, 0.0f, 1500.0f);
    clickOnMinimap(target, SDL_BUTTON_RIGHT);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(game.frame());
    for (TLShip* ship : {cruiser, second})
        EXPECT_TRUE(routeEndsAt(*ship, target + (before.at(ship) - middle)));
}

TEST_F(TacticLevelMinimapTest, aLeftClickOnTheMinimapMovesTheOverviewCameraOverThatPointAtItsHeight)
{
    // The battle's own camera, which the fixture stops for its fixed poses.
    game.level->getCameraControllerManager()->activate("CCGodView");
    ASSERT_EQ("CCGodView", TLCameraControllerManager::activeControllerName());
    Ogre::Camera& camera = *game.level->getCamera();
    look(camera, Ogre::Vector3(0.0f, 1200.0f, 9000.0f), Ogre::Vector3(0.0f, 0.0f, 0.0f));
    ASSERT_TRUE(game.frame());
    const Ogre::Vector3 before = camera.getDerivedPosition();
    // Open sea south-west of the island, well inside the battle zone.
    const Ogre::Vector3 target(-4000.0f, 0.0f, 6000.0f);
    clickOnMinimap(target, SDL_BUTTON_LEFT);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(game.frame());
    const Ogre::Vector3 after = camera.getDerivedPosition();
    EXPECT_NEAR(target.x, after.x, clickPrecision()) << after;
    EXPECT_NEAR(target.z, after.z, clickPrecision()) << after;
    EXPECT_NEAR(before.y, after.y, 0.5f) << "the camera keeps its height";
    const Frame shown(game.window());
    const char* wanted = std::getenv("QM_MINIMAP_CLICK_PICTURE");
    game.window().writeContentsToFile(wanted != nullptr ? wanted : game.installation.path("minimap_click.png").string());
    // The arrow now stands at the clicked point, and nothing is left of it
    // where the camera was.
    EXPECT_TRUE(showsNear(shown, after, arrowYellow)) << "the notch";
    EXPECT_FALSE(showsNear(shown, before, arrowYellow, 1)) << "the old place";
    EXPECT_LE(shown.largestColourShare(), 0.6);
}

TEST_F(TacticLevelMinimapTest, aLeftClickOnTheMinimapWhileDeployingChoosesTheAreaUnderItInThePlacersList)
{
    BattlePlacer* placer = game.level->getBattlePlacer();
    ASSERT_NE(nullptr, placer);
    QM::CListBoxGuiElementNew* list = placer->mAreasList;
    ASSERT_NE(nullptr, list);
    // The sample map's deployment areas, the attacker's south of the island,
    // both in the list so that the click, not the list's first row, decides.
    const auto listBothAreas = [placer, list] {
        list->removeAll();
        placer->mAreaNames.clear();
        for (const auto& [caption, name] : {std::make_pair("First defence", "Defend1"),
                                            std::make_pair("First attack", "Attack1")})
        {
            list->addItem(utf8ToUtf16(caption));
            placer->mAreaNames[utf8ToUtf16(caption)] = name;
        }
    };
    listBothAreas();
    // From the sea south of the island towards it.
    look(*game.level->getCamera(), Ogre::Vector3(0.0f, 1200.0f, 9000.0f), Ogre::Vector3(0.0f, 0.0f, 0.0f));
    ASSERT_NE(nullptr, theTLAreaManager);
    const TLArea* attack = theTLAreaManager->getArea("Attack1");
    ASSERT_NE(nullptr, attack);
    const Ogre::Vector3 inAttack = attack->getSceneNode()->_getDerivedPosition();
    const auto chosenRows = [list] {
        std::vector<int> rows;
        for (int row = 0; row < list->getItemCount(); ++row)
            if (list->isItemSelected(row))
                rows.push_back(row);
        return rows;
    };
    const auto click = [this](const Ogre::Vector3& point) {
        clickOnMinimap(point, SDL_BUTTON_LEFT);
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(game.frame());
    };

    click(inAttack);
    EXPECT_EQ(std::vector<int>(), chosenRows()) << "nobody deploys";
    // Opening the placer lists the player's own areas; the list is set again
    // once a frame has laid the opened screens out, as a player's click
    // always comes after one.
    game.level->setDeployMode(0, true, false, false);
    ASSERT_TRUE(game.frame());
    listBothAreas();
    click(inAttack);
    EXPECT_EQ(std::vector<int>{1}, chosenRows());
    // Over the open sea only the battle zone, which the list does not hold,
    // lies under the click: the choice stays.
    click(Ogre::Vector3(-4000.0f, 0.0f, 6000.0f));
    EXPECT_EQ(std::vector<int>{1}, chosenRows());
    const Frame shown(game.window());
    const char* wanted = std::getenv("QM_MINIMAP_DEPLOY_PICTURE");
    game.window().writeContentsToFile(wanted != nullptr ? wanted : game.installation.path("minimap_deploy.png").string());
    EXPECT_LE(shown.largestColourShare(), 0.6);
    game.level->setDeployMode(0, false, false, false);
}

TEST_F(TacticLevelMinimapTest, anIndicatorHasABlinkerOnTheMinimapThatFollowsIt)
{
    QMIndicatorManager* indicators = game.level->getIndicatorManager();
    ASSERT_NE(nullptr, indicators);
    auto* cruiser = dynamic_cast<TLShip*>(unit("Cruiser1"));
    ASSERT_NE(nullptr, cruiser);
    const std::string name = indicators->createUnitIndicator("Cruiser1", "", 10.0f, 0.1f, 0.0f);
    const QMIndicatorManager::Indicator* indicator = indicators->getIndicator(name);
    ASSERT_NE(nullptr, indicator);
    const int id = indicator->blinker;
    EXPECT_GE(id, 1);
    const TLMinimapMarkerRenderable* marker = minimap->getBlinker(id);
    ASSERT_NE(nullptr, marker);
    // The indicators follow their units while the battle runs.
    game.level->sendSetPause(false);
    Ogre::Vector3 before = Ogre::Vector3::ZERO;
    for (const Ogre::Vector3& place : {Ogre::Vector3(-4000.0f, 0.0f, 6000.0f), Ogre::Vector3(3000.0f, 0.0f, 7000.0f)})
    {
        SCOPED_TRACE(place);
        cruiser->setBasePosition(place);
        cruiser->setPosition(place);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(game.frame());
        const Ogre::Vector3 shown = marker->getParentSceneNode()->getPosition();
        EXPECT_NEAR(cruiser->getPosition().x, shown.x, 1.0f);
        EXPECT_NEAR(cruiser->getPosition().z, shown.z, 1.0f);
        EXPECT_EQ(0.0f, shown.y);
        EXPECT_GT(shown.distance(before), 1000.0f);
        before = shown;
    }
    // It blinks: lit in some frames, beside the unit's own pixel.
    bool lit = false;
    for (int i = 0; i < 40 && !lit; ++i)
    {
        ASSERT_TRUE(game.frame());
        lit = showsNear(Frame(game.window()), cruiser->getPosition() + Ogre::Vector3(400.0f, 0.0f, 0.0f), blinkerLit, 1);
    }
    EXPECT_TRUE(lit);
    const char* wanted = std::getenv("QM_MINIMAP_BLINKER_PICTURE");
    game.window().writeContentsToFile(wanted != nullptr ? wanted : game.installation.path("minimap_blinker.png").string());
    indicators->removeIndicator(name);
    EXPECT_EQ(nullptr, minimap->getBlinker(id));
    const int next = indicators->getIndicator(indicators->createIndicator(Ogre::Vector3::ZERO, "", 1.0f, 0.1f, 0.0f, ""))
                         ->blinker;
    EXPECT_EQ(id + 1, next);
}

namespace
{
// The minimap in a cooperative network game of the sample mission on the
// loopback address.
class TacticLevelMinimapNetworkTest : public TacticLevelMinimapTest
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(game.ready()) << game.installation.log();
        network->start(u"Minimap");
        if (HasFatalFailure())
            return;
        minimap = game.level->getMinimap();
        ASSERT_NE(nullptr, minimap);
        OgreExt::CursorOverlay::getSingletonPtr()->getOverlay()->hide();
    }
    void TearDown() override { network.reset(); }

    std::unique_ptr<StagedNetworkGame> network = std::make_unique<StagedNetworkGame>(game);
};
}

// The click's record runs in one cycle on both machines, and there sends the
// host's selection: his cruiser's route ends at the clicked sea.
TEST_F(TacticLevelMinimapNetworkTest, aRightClickOnTheMinimapRunsInOneCycleOnBothMachinesAndSendsTheSelection)
{
    const int me = game.level->getMyPlayerNum();
    look(*game.level->getCamera(), Ogre::Vector3(0.0f, 1200.0f, 9000.0f), Ogre::Vector3(0.0f, 0.0f, 0.0f));
    ASSERT_EQ(0, run("tl_select_unit (tl_get_my_player (), 'CoopCruiser1') "
                     "tl_select_unit (tl_get_my_player (), 'CoopFighter1')"));
    TLUnitManager& units = *game.level->getUnitManager();
    ASSERT_TRUE(network->runUntil([&] {
        return units.getSelection(me).find("CoopCruiser1") && units.getSelection(me).find("CoopFighter1");
    }));
    auto* cruiser = dynamic_cast<TLShip*>(unit("CoopCruiser1"));
    ASSERT_NE(nullptr, cruiser);
    ASSERT_TRUE(cruiser->CurTargetPoints.empty());
    const std::vector<std::uint16_t> sends{NMDT_SEND_UNITS_TO_POINT};
    ASSERT_TRUE(StagedNetworkGame::ranOfKinds(*network->hostRan, sends).empty());

    const Ogre::Vector3 target = cruiser->getPosition() + Ogre::Vector3(-1500.0f, 0.0f, 1500.0f);
    clickOnMinimap(target, SDL_BUTTON_RIGHT);
    ASSERT_TRUE(network->runUntil([&] {
        return !StagedNetworkGame::ranOfKinds(*network->guestRan, sends).empty()
               && !StagedNetworkGame::ranOfKinds(*network->hostRan, sends).empty();
    }));
    const std::vector<clienttest::RanCommand> onHost = StagedNetworkGame::ranOfKinds(*network->hostRan, sends);
    EXPECT_EQ(1u, onHost.size());
    EXPECT_EQ(onHost, StagedNetworkGame::ranOfKinds(*network->guestRan, sends));
    ASSERT_TRUE(network->runCycles(2));
    // The pair keeps its arrangement: the cruiser stands off the point by
    // its offset from the pair's middle, the fighter being 600 east of it.
    EXPECT_TRUE(routeEndsAt(*cruiser, target + Ogre::Vector3(-300.0f, 0.0f, 0.0f)));
}

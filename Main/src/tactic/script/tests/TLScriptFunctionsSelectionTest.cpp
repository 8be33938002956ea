/*
 * Runs snippets of Lua against the selection and minimap functions and checks what reaches the
 * engine side. Mouse calls carry a script event object to the facade's selection rectangle, which
 * the rectangle selection then uses; names, groups and lists of units go to the unit manager. A
 * minimap click is first turned into a sea point, which goes on as a send command, a camera place
 * or an area name, and a fake records it in a vector. Hosts, views and placers are lent by raw
 * pointer, so a test that lends a local one takes it back before it ends.
 */
#include "FakeBattlePlacer.h"
#include "MouseEventScriptClass.h"
#include "SelectionRectangle.h"
#include "SharedRef.h"
#include "TLArea.h"
#include "TLAreaManager.h"
#include "TLCameraController.h"
#include "TLCameraControllerManager.h"
#include "TLBattleFlowHost.h"
#include "TLMinimapView.h"
#include "TLSendToPointCommand.h"
#include "TLSelectionMarkManager.h"
#include "UnitScriptTestSupport.h"

#include <OgreCamera.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// The module as the selection functions see it: its handlers are the unit
// manager alone, for local player 0.
class SelectionBattle : public TLBattleFlowHost
{
public:
    bool isPaused() const override { return false; }
    void pauseParticles(bool) override {}
    bool hasNetClient() const override { return false; }
    bool isAnyDeployMode() const override { return false; }
    void sendSetPause(bool) override {}
    void sendSetGameSpeed(float) override {}
    float getGameSpeed() const override { return 1.0f; }
    std::string getActiveCameraControllerName() const override { return cameraController; }
    int getMyPlayerNum() const override { return 0; }
    int getPlayerCount() const override { return 1; }
    void setDebugControlUnits(bool) override {}
    bool getDebugControlUnits() const override { return false; }
    void restartBattle() override {}
    // Passes the rectangle on to the real unit manager for player 0, the number getMyPlayerNum
    // gives, so a test reads the outcome from getSelection(0).
    void selectByRect(const OgreExt::ScreenRect& rect, std::uint32_t flagMask, bool remove) override
    {
        if (remove)
            theTLUnitManager->unselectByRect(0, rect, flagMask);
        else
            theTLUnitManager->selectByRect(0, rect, flagMask);
    }
    // Records the player and leaves the manager's selection as it was: a test can see that the
    // call arrived, not that units were dropped.
    void unselectAll(int player) override { unselectedPlayers.push_back(player); }
    bool isInterfaceDisabledByScript() const override { return interfaceDisabled; }
    void setInterfaceDisabled(bool disabled) override { interfaceDisabled = disabled; }
    void sendUnitsToPoint(const TLSendToPointCommand& command) override { sent.push_back(command); }

    std::vector<TLSendToPointCommand> sent;
    std::string cameraController = "none";
    bool interfaceDisabled = false;
    std::vector<int> unselectedPlayers;
};

// A minimap whose panel takes a quarter of the screen's width and 0.3 of its
// height.
class FakeMinimapView : public TLMinimapView
{
public:
    Ogre::Vector3 getCentre() const override { return centre; }
    float getScale() const override { return scale; }
    Ogre::Vector2 getPanelSize() const override { return panel; }

    Ogre::Vector3 centre{1000.0f, 15000.0f, -2000.0f};
    float scale = 1.0f;
    // The panel sits in the screen's top right corner, so these sizes make it span 0.75 to 1
    // across and 0 to 0.3 down.
    Ogre::Vector2 panel{0.25f, 0.3f};
};

// The active camera as the left click reaches it: the places it is asked to
// take at its next frame.
class PlaceTakingCamera : public TLCameraController
{
public:
    // The base gets no camera and no node; the overrides here touch neither.
    PlaceTakingCamera() : TLCameraController(nullptr, nullptr) {}
    std::string getName() const override { return "CCGodView"; }
    void moveTo(float, float, float) override {}
    void setPosForNextFrame(const Ogre::Vector3& position) override { places.push_back(position); }

    std::vector<Ogre::Vector3> places;
};

// The placer as the minimap's left click reaches it: the areas it is asked
// to show as chosen in its list.
class AreaListPlacer : public FakePlacer
{
public:
    void selectAreaInList(const std::string& name) override { chosen.push_back(name); }

    std::vector<std::string> chosen;
};

// The battle's player that places his forces; -1 for none.
class DeployingUnitHost : public FakeUnitHost
{
public:
    // With -1 no real player number matches. The local player is 0, so 0 means that he is
    // deploying and 1 that somebody else is.
    bool isDeployMode(int player) const override { return player == deployingPlayer; }

    int deployingPlayer = -1;
};

// Sets up a camera with known geometry and lends the fake battle to the facade. The camera stands
// 100 units in front of the origin with a 90 degree view and a square aspect, so the plane z = 0
// is seen from -100 to 100 both ways: a unit at x = -30 there appears at -0.3 in the rectangle's
// -1 to 1 coordinates.
class TLScriptFunctionsSelectionTest : public UnitScriptFixture
{
protected:
    TLScriptFunctionsSelectionTest() : events(level.context)
    {
        facade->setBattleFlowHost(&battle);
        camera = scene->createCamera("Eye");
        camera->setAspectRatio(1.0f);
        camera->setFOVy(Ogre::Degree(90));
        camera->setNearClipDistance(1.0f);
        Ogre::SceneNode* node = scene->getRootSceneNode()->createChildSceneNode();
        node->attachObject(camera);
        node->setPosition(0, 0, 100);
        // No frame is rendered here, so the node's world transform is brought up to date by hand
        // after the move.
        node->_update(true, false);
        unitHost.camera = camera;
    }
    // The battle is a member of this class and is destroyed before the base fixture, so the facade
    // must let go of it first.
    ~TLScriptFunctionsSelectionTest() override { facade->setBattleFlowHost(nullptr); }

    // Calls `function` with a mouse event at (mx, my) of the screen.
    void mouse(const std::string& function, float mx, float my)
    {
        // The event and its life token both end when this function returns, while the Lua global
        // stays set. The script call therefore has to finish in here, and later script text must
        // not use the old `event`.
        OgreExt::MouseEvent event(nullptr, OgreExt::MouseEvent::MOUSE_PRESSED, 0, 0, mx, my);
        const auto life = std::make_shared<int>(0);
        level.context->setGlobal("event", events.makeEventObject(&event, life));
        run(function + " (event)");
    }
    // Adds a unit that selection can pick: it is flagged as selectable and also entered among the
    // manager's active units.
    TLUnitRef selectable(const std::string& name, std::int32_t player = 0)
    {
        TLUnitRef unit = addUnit(name, player);
        unit->Flags |= TLUnit::UF_SELECTABLE;
        manager->addActiveUnit(unit.get());
        return unit;
    }
    const SelectionRectangle& frame() const { return facade->getSelectionRect(); }

    TLSelectionMarkManager marks;
    SelectionBattle battle;
    MouseEventScriptClass events;
    Ogre::Camera* camera = nullptr;
};
}

TEST_F(TLScriptFunctionsSelectionTest, aClickLeavesASmallBoxAndADragKeepsItsEnd)
{
    struct Case
    {
        const char* label;
        float startX, startY, endX, endY;
        float x1, y1, x2, y2;
    };
    // Screen places run from 0 to 1 with y downwards, the rectangle from -1 to 1 with y upwards: x
    // becomes 2x - 1 and y becomes 1 - 2y. So 0.8 across gives 0.6 and 0.9 down gives -0.8. A side
    // shorter than 0.03 is stretched to 0.03 in the direction of the drag; the short drag's end at
    // -0.01 becomes -0.03, and a side of no length grows to the right or upwards.
    const Case cases[] = {
        {"a click: right and up", 0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 0.03f, 0.03f},
        {"right to left", 0.8f, 0.5f, 0.2f, 0.9f, 0.6f, 0, -0.6f, -0.8f},
        {"a short drag to the left and down", 0.5f, 0.5f, 0.495f, 0.505f, 0, 0, -0.03f, -0.03f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        mouse("tl_begin_selection", c.startX, c.startY);
        EXPECT_TRUE(frame().isVisible());
        mouse("tl_continue_selection", c.endX, c.endY);
        // While the drag goes on, the end is exactly where the mouse is: -0.01 for the short drag.
        // The smallest size is applied at the end of the selection.
        EXPECT_NEAR(2 * c.endX - 1, frame().getX2(), 1e-6f);
        mouse("tl_end_selection", c.endX, c.endY);
        EXPECT_FALSE(frame().isVisible());
        EXPECT_NEAR(c.x1, frame().getX1(), 1e-6f);
        EXPECT_NEAR(c.y1, frame().getY1(), 1e-6f);
        EXPECT_NEAR(c.x2, frame().getX2(), 1e-6f);
        EXPECT_NEAR(c.y2, frame().getY2(), 1e-6f);
    }
}

TEST_F(TLScriptFunctionsSelectionTest, thePlaneCameraAndADisabledInterfaceKeepTheRectangleStill)
{
    struct Case
    {
        const char* controller;
        bool disabled;
        bool follows;
    };
    // Each refusal is tried alone: the plane camera with the interface enabled, then a disabled
    // interface under another camera.
    for (const Case& c : {Case{"none", false, true}, Case{"CCPlane", false, false}, Case{"CCGodView", true, false}})
    {
        SCOPED_TRACE(c.controller);
        facade->resetSelectionRectangle();
        battle.cameraController = c.controller;
        battle.interfaceDisabled = c.disabled;
        // The corner is used because it maps to x = 1, which differs from the 0 left by the reset.
        // The middle of the screen would map to 0 and could not show whether the rectangle had
        // moved.
        mouse("tl_begin_selection", 1.0f, 1.0f);
        EXPECT_EQ(c.follows, frame().isVisible());
        EXPECT_EQ(c.follows ? 1.0f : 0.0f, frame().getX1());
        // Group selection is allowed under the same conditions as the rectangle.
        run("can = tl_can_select_groups ()");
        EXPECT_EQ(c.follows, global("can").getBoolean());
    }
}

TEST_F(TLScriptFunctionsSelectionTest, selectingByRectangleAfterAClickTakesTheUnitUnderIt)
{
    selectable("Under");
    selectable("Beside")->setPosition(Ogre::Vector3(-30, 0, 0));
    // The click leaves a box from 0 to 0.03 both ways, about 3 world units at the units' depth.
    // "Beside" appears at -0.3, well outside it.
    mouse("tl_begin_selection", 0.5f, 0.5f);
    mouse("tl_end_selection", 0.5f, 0.5f);
    run("tl_select_by_rect (1, false, false)");
    EXPECT_TRUE(manager->getSelection(0).find("Under"));
    EXPECT_FALSE(manager->getSelection(0).find("Beside"));
    // With true as second argument the same rectangle takes units out of the selection instead of
    // adding them.
    run("tl_select_by_rect (1, true, false)");
    EXPECT_TRUE(manager->getSelection(0).empty());
}

TEST_F(TLScriptFunctionsSelectionTest, selectedUnitsAreListedInNameOrder)
{
    // Selected out of order, so that a list kept in order of selection would fail. The units
    // belong to player 0 but are selected for player 2: a selection is kept per selecting player,
    // whoever owns the unit.
    for (const char* name : {"b", "c", "a"})
    {
        selectable(name);
        run(std::string("tl_select_unit (2, '") + name + "')");
    }
    run("t = tl_get_selected_units (2) names = t[1]:get_name () .. t[2]:get_name () .. t[3]:get_name ()"
        " count = #t");
    EXPECT_EQ("abc", global("names").getString());
    EXPECT_EQ(3.0, global("count").getNumber());
    run("tl_unselect_unit (2, 'b')");
    // A missing name is refused by name and changes nothing.
    for (const char* call : {"tl_select_unit (2, nil)", "tl_unselect_unit (2, nil)", "tl_unselect_unit (2)"})
        EXPECT_EQ(LUA_ERRRUN, level.context->doString(call)) << call;
    run("count = #tl_get_selected_units (2)");
    // Three were selected and "b" was taken out, so 2 also shows that the refused calls neither
    // added nor removed a unit.
    EXPECT_EQ(2.0, global("count").getNumber());
}

TEST_F(TLScriptFunctionsSelectionTest, renamingNumbersSeveralUnitsAndMovesOneAsideFromATakenName)
{
    // The unit "holder" is never selected; it is there to occupy a name later on.
    for (const char* name : {"x", "y", "z", "single", "holder"})
        marks.addObject(selectable(name).get());
    for (const char* name : {"x", "y", "z"})
        manager->selectUnitByName(0, name);
    run("tl_rename_all_selected ('N')");
    // Numbers start at 1 and follow the order x, y, z. The manager still finds a unit by its old
    // name after the renaming, and the qualified call reads the base class's name without virtual
    // dispatch.
    EXPECT_EQ("N1", manager->getUnit("x")->TLTacticalObject::getName());
    EXPECT_EQ("N2", manager->getUnit("y")->TLTacticalObject::getName());
    EXPECT_EQ("N3", manager->getUnit("z")->TLTacticalObject::getName());
    manager->unselectAll(0);
    // Now "M" is taken by a unit outside the selection, so the single selected unit gets "M_0"
    // rather than a duplicate name.
    manager->getUnit("holder")->setName("M", false);
    manager->selectUnitByName(0, "single");
    run("tl_rename_all_selected ('M')");
    EXPECT_EQ("M_0", manager->getUnit("single")->TLTacticalObject::getName());
    // A free name is given to a single unit as it stands, without a number.
    run("tl_rename_all_selected ('Solo')");
    EXPECT_EQ("Solo", manager->getUnit("single")->TLTacticalObject::getName());
}

TEST_F(TLScriptFunctionsSelectionTest, namedGroupsOfUnits)
{
    selectable("a");
    selectable("b");
    // Both units are unselected after the group is made, so the selection checked at the end can
    // only come from tl_select_group. An unknown group gives an empty table, whereas a nil name
    // raises an error.
    run("tl_select_unit (1, 'a') tl_select_unit (1, 'b') tl_group_selection (1, 'Pair') tl_unselect_unit (1, 'a')"
        " tl_unselect_unit (1, 'b') tl_select_group (1, 'Pair')"
        " members = #tl_get_group_units (1, 'Pair') unknown = #tl_get_group_units (1, 'None')");
    EXPECT_EQ(2.0, global("members").getNumber());
    EXPECT_EQ(0.0, global("unknown").getNumber());
    EXPECT_EQ(LUA_ERRRUN, level.context->doString("tl_get_group_units (1, nil)"));
    EXPECT_EQ(2u, manager->getSelection(1).size());
}

TEST_F(TLScriptFunctionsSelectionTest, unselectAllGoesToEverySelectionHandler)
{
    // Player 3 is neither the local player nor an owner of units here, so the number must have
    // been passed through unchanged.
    run("tl_unselect_all (3)");
    EXPECT_EQ((std::vector<int>{3}), battle.unselectedPlayers);
}

TEST_F(TLScriptFunctionsSelectionTest, aClickOnTheMinimapPanelIsThePointOfTheSeaItShows)
{
    struct Case
    {
        const char* what;
        float x, y, scale;
        Ogre::Vector2 panel;
        bool taken;
        float worldX, worldZ;
    };
    const Ogre::Vector2 panel(0.25f, 0.3f);
    // At zoom 1 the panel's middle shows the view's centre shifted by (940, -850), and its edges
    // lie 13000 further out; a zoom divides both. So the middle gives 1000 + 940 = 1940 at zoom 1
    // and 1000 + 470 = 1470 at zoom 2, and the right edge 1940 + 13000 = 14940. The edges
    // themselves count as on the panel. For a refused click the world values are not looked at.
    const Case cases[] = {
        {"the panel's centre", 0.875f, 0.15f, 1.0f, panel, true, 1940.0f, -2850.0f},
        {"the panel's centre at zoom 2", 0.875f, 0.15f, 2.0f, panel, true, 1470.0f, -2425.0f},
        {"the top right corner", 1.0f, 0.0f, 1.0f, panel, true, 14940.0f, -15850.0f},
        {"the left edge", 0.75f, 0.15f, 1.0f, panel, true, -11060.0f, -2850.0f},
        {"the bottom edge", 0.875f, 0.3f, 1.0f, panel, true, 1940.0f, 10150.0f},
        {"left of the panel", 0.74f, 0.15f, 1.0f, panel, false, 0.0f, 0.0f},
        {"below the panel", 0.875f, 0.31f, 1.0f, panel, false, 0.0f, 0.0f},
        {"a panel of no size", 0.875f, 0.15f, 1.0f, Ogre::Vector2::ZERO, false, 0.0f, 0.0f},
        {"a zoom that is no number", 0.875f, 0.15f, std::nanf(""), panel, false, 0.0f, 0.0f},
        {"a place across that is no number", std::nanf(""), 0.15f, 1.0f, panel, false, 0.0f, 0.0f},
        {"a place down that is no number", 0.875f, std::nanf(""), 1.0f, panel, false, 0.0f, 0.0f},
        {"an endless place across", HUGE_VALF, 0.15f, 1.0f, panel, false, 0.0f, 0.0f},
        {"an endless place up", 0.875f, -HUGE_VALF, 1.0f, panel, false, 0.0f, 0.0f},
    };
    FakeMinimapView view;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        view.scale = c.scale;
        view.panel = c.panel;
        const std::optional<Ogre::Vector3> point = minimapClickPoint(view, c.x, c.y);
        // A mismatch ends the test here, so a missing point is never read below.
        ASSERT_EQ(c.taken, point.has_value());
        if (!point)
            continue;
        EXPECT_NEAR(c.worldX, point->x, 0.05f);
        // The point lies at sea level, although the view's centre has a height of 15000.
        EXPECT_EQ(0.0f, point->y);
        EXPECT_NEAR(c.worldZ, point->z, 0.05f);
    }
}

TEST_F(TLScriptFunctionsSelectionTest, aRightClickOnTheMinimapSendsTheSelectionToThatSeaPoint)
{
    FakeMinimapView view;
    run("tl_handle_minimap_right_click (0.875, 0.15)");
    EXPECT_TRUE(battle.sent.empty()) << "no minimap, nothing sent";
    host.minimapView = &view;
    // One click is just left of the panel (0.74 against 0.75) and one just below it (0.31 against
    // 0.3).
    run("tl_handle_minimap_right_click (0.74, 0.15) tl_handle_minimap_right_click (0.875, 0.31)");
    EXPECT_TRUE(battle.sent.empty()) << "off the panel";
    run("tl_handle_minimap_right_click (0.875, 0.15)");
    ASSERT_EQ(1u, battle.sent.size());
    const TLSendToPointCommand& command = battle.sent.front();
    EXPECT_TRUE(command.worldPoint);
    EXPECT_FALSE(command.attack);
    EXPECT_FALSE(command.protect);
    EXPECT_NEAR(1940.0f, command.point.x, 0.05f);
    EXPECT_EQ(0.0f, command.point.y);
    EXPECT_NEAR(-2850.0f, command.point.z, 0.05f);
    // Wrongly typed arguments send nothing, whatever the call makes of them.
    level.context->doString("tl_handle_minimap_right_click ('a', {})");
    // The outcome of these calls is deliberately not checked, since a script error is as
    // acceptable as a silent return; what counts is that the number of commands stays at 1.
    level.context->doString("tl_handle_minimap_right_click ()");
    EXPECT_EQ(1u, battle.sent.size());
    // The view is a local while the host outlives this test's body, so the pointer is cleared
    // before the view is gone.
    host.minimapView = nullptr;
}

TEST_F(TLScriptFunctionsSelectionTest, aLeftClickOnTheMinimapRunsTheMissionsMinimapScriptOnlyOnThePanel)
{
    FakeMinimapView view;
    run("clicks = 0 tl_set_func_minimap_click ('clicks = clicks + 1')");
    run("tl_handle_minimap_click (0.875, 0.15)");
    EXPECT_EQ(0.0, global("clicks").getNumber()) << "no minimap";
    host.minimapView = &view;
    // Of the four clicks the first and the last are on the panel; 0.5 across is left of it and 0.5
    // down is below it. Hence a count of 2.
    run("tl_handle_minimap_click (0.875, 0.15) tl_handle_minimap_click (0.5, 0.15) "
        "tl_handle_minimap_click (0.9, 0.5) tl_handle_minimap_click (0.99, 0.01)");
    EXPECT_EQ(2.0, global("clicks").getNumber());
    // A left click sends no units anywhere, even on the panel.
    EXPECT_TRUE(battle.sent.empty());
    host.minimapView = nullptr;
}

TEST_F(TLScriptFunctionsSelectionTest, aLeftClickOnTheMinimapAsksTheActiveCameraToStandOverThatPoint)
{
    FakeMinimapView view;
    host.minimapView = &view;
    run("tl_handle_minimap_click (0.875, 0.15)");  // no camera manager: nothing to ask
    // Created only now, because the click above has to run while no manager exists.
    TLCameraControllerManager cameras;
    run("tl_handle_minimap_click (0.875, 0.15)");  // none active yet
    // The reference handed over in the next step owns the camera; this raw pointer is kept to read
    // the recorded places and is good only while that reference is held. It hides the fixture's
    // member of the same name.
    auto* camera = new PlaceTakingCamera();
    cameras.registerController(SharedRef<TLCameraController>(camera));
    cameras.activate("CCGodView");
    view.scale = 2.0f;
    // In Lua 0/0 is not a number and 1/0 is infinite, so the last two clicks must be dropped like
    // those off the panel.
    run("tl_handle_minimap_click (0.875, 0.15) tl_handle_minimap_click (0.5, 0.15) "
        "tl_handle_minimap_click (0.9, 0.5) tl_handle_minimap_click (0.99, 0.01) "
        "tl_handle_minimap_click (0/0, 0.15) tl_handle_minimap_click (1/0, 0.15)");
    // The panel's middle and its top right corner; a height of -1 keeps the
    // camera's own.
    ASSERT_EQ(2u, camera->places.size());
    EXPECT_TRUE(camera->places[0].positionEquals(Ogre::Vector3(1470.0f, -1.0f, -2425.0f), 0.05f)) << camera->places[0];
    // The click at 0.99 lies 0.96 of the way across the panel, so 0.92 of the half width from its
    // middle: 0.92 * 13000 + 940 = 12900, halved by the zoom to 6450, plus 1000 gives 7450.
    EXPECT_TRUE(camera->places[1].positionEquals(Ogre::Vector3(7450.0f, -1.0f, -8491.67f), 0.05f)) << camera->places[1];
    EXPECT_TRUE(battle.sent.empty());
    host.minimapView = nullptr;
}

TEST_F(TLScriptFunctionsSelectionTest, aLeftClickOnTheMinimapWhileDeployingChoosesTheFirstAreaUnderItInThePlacersList)
{
    DeployingUnitHost deploying;
    deploying.camera = camera;
    // Replaces the fixture's host, which is why the camera was copied over first.
    TLUnitHost::install(&deploying);
    TLAreaManager areas(scene);
    areas.registerStandardFactories();
    // The panel's middle is the sea point (1940, -2850), which "Beta" and
    // "Alpha" both cover; the top right corner (13900, -14983) "Gamma" alone.
    // Made out of name order: the manager's order decides.
    for (const auto& [name, x, z] : {std::make_tuple("Beta", 1940.0f, -2850.0f),
                                     std::make_tuple("Alpha", 2100.0f, -2850.0f),
                                     std::make_tuple("Gamma", 13900.0f, -14983.0f)})
    {
        TLArea* area = areas.createArea(name, "Rectangular", "Invisible");
        area->setPosition(Ogre::Vector3(x, 0.0f, z));
        area->setDimensions(400.0f, 400.0f);
        // Brings the area's world transform up to date after the move, as no frame is rendered
        // before the clicks.
        area->getSceneNode()->_update(true, false);
    }
    FakeMinimapView view;
    host.minimapView = &view;
    AreaListPlacer placer;
    manager->setBattlePlacer(&placer);
    struct Case
    {
        const char* label;
        int deployingPlayer;
        const char* click;
        std::vector<std::string> chosen;
    };
    // "Alpha" comes first although "Beta" was made earlier and is centred on the very point. The
    // open sea case is on the panel, at x = -5860, where there is no area.
    const Case cases[] = {
        {"two areas under the point: the first by name", 0, "0.875, 0.15", {"Alpha"}},
        {"one area under the point", 0, "0.99, 0.01", {"Gamma"}},
        {"open sea", 0, "0.8, 0.15", {}},
        {"left of the panel", 0, "0.5, 0.15", {}},
        {"below the panel", 0, "0.875, 0.5", {}},
        {"another player deploys", 1, "0.875, 0.15", {}},
        {"nobody deploys", -1, "0.875, 0.15", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        placer.chosen.clear();
        deploying.deployingPlayer = c.deployingPlayer;
        run(std::string("tl_handle_minimap_click (") + c.click + ")");
        EXPECT_EQ(c.chosen, placer.chosen);
    }
    // Without a placer nothing is chosen, and nothing fails.
    manager->setBattlePlacer(nullptr);
    // The local player deploys again, so the missing placer is the one thing that differs from the
    // first case.
    deploying.deployingPlayer = 0;
    run("tl_handle_minimap_click (0.875, 0.15)");
    EXPECT_TRUE(battle.sent.empty());
    host.minimapView = nullptr;
    // The local host is about to go out of scope, so the fixture's own is put back for the
    // teardown.
    TLUnitHost::install(&unitHost);
}

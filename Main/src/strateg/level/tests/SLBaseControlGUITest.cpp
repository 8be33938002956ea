/*
 * Checks the base window from both of its sides: C++ calls open, page and hide it, and Lua
 * expressions read what the scripts saw. Except for the test of a window that has ended, the tests
 * run inside a staged campaign and work through global managers, so state set in one step is still
 * there in the next. Page changes are observed by wrapping the Lua page functions with a logger,
 * whose log is read and emptied between steps. The log has to be installed after the campaign is
 * active and before the openings it is to record.
 */
#include "StrategStagedGame.h"
#include "StrategWindowDriver.h"

#include "HeadlessEngine.h"
#include "OverlayAccess.h"
#include "Profile.h"
#include "ProfileManager.h"
#include "SLBase.h"
#include "SLBaseGui.h"
#include "SLBaseManager.h"
#include "SLDateTime.h"
#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLFormationTree.h"
#include "SLMainAI.h"
#include "SLMessageHandler.h"
#include "SLStrategMap.h"
#include "ScriptContext.h"
#include "ScriptManager.h"
#include "ScriptTestSupport.h"
#include "TreeGuiElement.h"

#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The base window in the running sample campaign: opened on the player's
// bases, paged through its scripts, closed by its button and Escape.

namespace
{
// Asks the manager on each call, so no reference to a context is kept across tests. A
// ScriptManager with a current context must exist, because the pointer is dereferenced straight
// away.
ScriptContext& windowLua()
{
    return *ScriptManager::getSingleton().getCurrentContext();
}

// Passes the value through the Lua global test_result as a string, so nil reads as "nil", a
// boolean as "true" and a number as "-1". A failing expression is recorded as a test failure but
// does not stop the test, and test_result may then still hold the text of an earlier call.
std::string windowLuaText(const std::string& expression)
{
    EXPECT_EQ(0, windowLua().doString("test_result = tostring (" + expression + ")")) << expression;
    return windowLua().getGlobal("test_result").getString();
}

// Each page function notes its call, with "?" when it was not given the
// window's one script object.
void recordWindowPageCalls()
{
    // The local inside the loop gives each wrapper its own original. The name is logged before the
    // original runs, so a page function that calls another one stands ahead of it in the log. A
    // call without a window gets no "?" either. ASSERT leaves just this helper when the chunk
    // fails, not the calling test.
    ASSERT_EQ(0, windowLua().doString(R"(
        page_calls = {}
        for _, name in ipairs ({"sl_base_formations_btn", "sl_base_materials_btn", "sl_base_people_btn",
                                "sl_base_building_btn", "sl_base_info_btn", "sl_base_help_btn"}) do
            local original = _G[name]
            _G[name] = function (window)
                local mark = (window == nil or rawequal (window, sl_get_base_control_gui ())) and "" or "?"
                table.insert (page_calls, name .. mark)
                original (window)
            end
        end)"));
}

// Reading also empties the log, so the text covers the calls since the last reading. Names are
// joined by one space, and no call at all gives an empty string.
std::string takeWindowPageCalls()
{
    const std::string calls = windowLuaText("table.concat (page_calls, ' ')");
    EXPECT_EQ(0, windowLua().doString("page_calls = {}"));
    return calls;
}

// The name has to be one of the sample campaign's bases: a failed EXPECT does not return, and the
// result is dereferenced after it.
SLBase& windowBase(const char* name)
{
    SLBase* base = theSLBaseManager->getBaseByName(name);
    EXPECT_NE(nullptr, base) << name;
    return *base;
}

// The map counts as shown while its root node hangs under a parent. Detaching the node hides the
// map without destroying it, and a campaign that has no root node counts as hidden too.
bool windowMapShown(StrategStagedGame& game)
{
    Ogre::SceneNode* root = game.campaign->getMapRootNode();
    return root != nullptr && root->getParentSceneNode() != nullptr;
}

// This is a macro because the skip and the ASSERTs must return from the test body itself, and
// because the game it declares has to live until that body ends. Readiness is checked before
// activation. The last line has no semicolon, so the caller writes it.
#define BASE_WINDOW_CAMPAIGN(name)           \
    SKIP_WITHOUT_DISPLAY();                  \
    StrategStagedGame name;                  \
    ASSERT_TRUE(name.ready());               \
    name.activate();                         \
    ASSERT_NE(nullptr, theSLBaseControlGUI); \
    ASSERT_NE(nullptr, theSLBaseManager)
}

TEST(SLBaseControlGUI, opensOnlyOnTheOwnBasesOutOfBattleWithThePageAskedFor)
{
    BASE_WINDOW_CAMPAIGN(game);
    SLBaseControlGUI& window = *theSLBaseControlGUI;
    // The wrappers take the Lua functions that exist at this moment as their originals, so the
    // campaign's scripts must already be loaded.
    recordWindowPageCalls();
    struct Case
    {
        const char* base;
        bool debug;
        bool inBattle;
        bool accessOff;
        const char* page;
        bool opened;
        const char* current;   // the page after the opening
        const char* called;
    };
    // In this order: the empty page keeps the one asked for before it.
    const Case cases[] = {
        {"PearlHarbor", false, false, false, "", true, "Formations", "sl_base_formations_btn"},
        {"Yokosuka", false, false, false, "", false, "Formations", ""},
        {"Yokosuka", true, false, false, "", true, "Formations", "sl_base_formations_btn"},
        {"PearlHarbor", false, true, false, "", false, "Formations", ""},
        {"PearlHarbor", true, true, false, "", false, "Formations", ""},
        {"PearlHarbor", false, false, true, "", false, "Formations", ""},
        {"PearlHarbor", false, false, false, "Store", true, "Store", "sl_base_materials_btn"},
        {"PearlHarbor", false, false, false, "", true, "Store", "sl_base_materials_btn"},
    };
    // One window serves all rows, which makes the order matter: the refused rows leave
    // "Formations" in place, the seventh asks for "Store", and the eighth asks for nothing and
    // gets "Store" again.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.base) + " debug " + std::to_string(c.debug) + " battle "
                     + std::to_string(c.inBattle) + " access off " + std::to_string(c.accessOff) + " page '"
                     + c.page + "'");
        SLBase& base = windowBase(c.base);
        // Debug mode, base access and battle are set anew in each row, so nothing leaks in from
        // the row before. Debug mode is passed as a Lua boolean, base access as 1 or 0.
        ASSERT_EQ(0, windowLua().doString(std::string("sl_set_debug_mode (") + (c.debug ? "true" : "false") + ")"));
        ASSERT_EQ(0, windowLua().doString(std::string("sl_set_bases_access_enable (") + (c.accessOff ? "0" : "1") + ")"));
        base.setBattleId(c.inBattle ? 7 : -1);
        // Time must be running before the attempt. Otherwise a scale of 0 would not show that the
        // opening stopped it, nor a non-zero one that a refusal left it alone.
        theSLDateTime->setTimeScale(1);
        window.updateMainPanel(base.getId(), c.page);
        EXPECT_EQ(c.opened, window.isVisible());
        EXPECT_EQ(c.current, window.getCurrentPage());
        // The match is exact: an accepted opening runs one page function, given the right window
        // object, and a refused one runs none.
        EXPECT_EQ(c.called, takeWindowPageCalls());
        if (c.opened)
        {
            // An opening takes over from the map as a whole: the campaign goes to screen 1, the
            // map node is detached, the main panel gives way to the window's overlay and time
            // stands still.
            EXPECT_EQ(1, game.campaign->getScreen());
            EXPECT_EQ(base.getId(), window.getBaseId());
            EXPECT_FALSE(windowMapShown(game));
            EXPECT_FALSE(isOverlayShown("SL/MainPanel"));
            EXPECT_TRUE(isOverlayShown(SLBaseControlGUI::OVERLAY));
            EXPECT_EQ(0, theSLDateTime->getScale());
            // The scripts keep their own idea of the current page, which has to follow the window.
            EXPECT_EQ("true", windowLuaText("current_page == base_page"));
        }
        else
        {
            EXPECT_EQ(0, game.campaign->getScreen());
            EXPECT_TRUE(windowMapShown(game));
            EXPECT_NE(0, theSLDateTime->getScale());
        }
        // The next row may use another base and would reset just that one, so this base leaves its
        // battle here.
        base.setBattleId(-1);
        // This also runs after a refused opening, so hiding a window that is not open must leave
        // screen 0, the map and the main panel as they are.
        window.hide();
        EXPECT_EQ(0, game.campaign->getScreen());
        EXPECT_TRUE(windowMapShown(game));
        EXPECT_TRUE(isOverlayShown("SL/MainPanel"));
        EXPECT_FALSE(isOverlayShown(SLBaseControlGUI::OVERLAY));
        // The base's id outlives the closing, and it is checked after hide for that reason.
        if (c.opened)
            EXPECT_EQ(base.getId(), window.getLastBaseId());
    }
    // No base of that id: nothing opens.
    window.updateMainPanel(12345, "");
    EXPECT_FALSE(window.isVisible());
    game.deactivate();
}

TEST(SLBaseControlGUI, theTreeShowsTheBasesFormationsWithTheFirstSelectedAndALoneOneOpen)
{
    BASE_WINDOW_CAMPAIGN(game);
    SLBaseControlGUI& window = *theSLBaseControlGUI;
    SLBase& base = windowBase("PearlHarbor");
    // The row counts below are exact, so the base has to start without formations.
    ASSERT_EQ(0u, base.getFormations().size());
    std::vector<std::int32_t> own;
    // Ids may have gaps, hence the null check. A parent of -1 marks a formation that stands on its
    // own. Walking the ids upwards puts the lowest one in own[0], the row expected to be selected.
    for (std::int32_t id = 0; id <= theSLFormationManager->getLastId(); ++id)
        if (const SLFormation* formation = theSLFormationManager->getFormation(id))
            if (formation->getParentFormation() == -1 && formation->getPlayerId() == base.getPlayerId())
                own.push_back(id);
    ASSERT_GE(own.size(), 2u);
    SLFormationTree& tree = *theSLFormationManager->getFormationTree();
    struct Case
    {
        std::size_t formations;
        bool firstExpanded;
    };
    // The sample player has two formations: the second stands for several.
    const Case cases[] = {{0, false}, {1, true}, {2, false}};
    // Kept outside the loop so that formations pile up: the first case adds none, the second adds
    // own[0] and the third adds own[1] beside it.
    std::size_t onBase = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.formations);
        for (; onBase < c.formations; ++onBase)
            base.addFormation(own[onBase], false);
        ASSERT_EQ(c.formations, base.getFormations().size());
        window.updateMainPanel(base.getId(), "Formations");
        ASSERT_TRUE(window.isVisible());
        const std::vector<TreeGuiItem*>& rows = tree.getRoot()->getChildren();
        ASSERT_EQ(c.formations, rows.size());
        SLFormationTree::Rows selected;
        tree.getSelectedRows(selected);
        if (c.formations == 0)
            EXPECT_TRUE(selected.empty());
        else
        {
            // Must hold before selected[0] is read. With one formation its row is selected and
            // open; with two the first is still selected, but both rows are closed.
            ASSERT_EQ(1u, selected.size());
            EXPECT_EQ(own[0], selected[0]->formationId);
            EXPECT_EQ(c.firstExpanded, rows[0]->isExpanded());
            for (std::size_t row = 1; row < rows.size(); ++row)
                EXPECT_FALSE(rows[row]->isExpanded()) << row;
        }
        window.hide();
    }
    game.deactivate();
}

TEST(SLBaseControlGUI, scriptsReachTheOneWindowObjectAndItsMethodsCheckTheirArguments)
{
    BASE_WINDOW_CAMPAIGN(game);
    SLBaseControlGUI& window = *theSLBaseControlGUI;
    // rawequal skips any __eq metamethod, so both lookups must return the very same Lua object,
    // not one that merely compares equal.
    EXPECT_EQ("true", windowLuaText("rawequal (get_gui_page (base_page), sl_get_base_control_gui ())"));
    EXPECT_EQ("true", windowLuaText("rawequal (get_base_gui_interface (), sl_get_base_control_gui ())"));
    EXPECT_EQ("nil", windowLuaText("get_gui_page ('some_other_page')"));
    // The window has not been opened yet in this test, and the answer for no selection is -1, not
    // nil.
    EXPECT_EQ("-1", windowLuaText("sl_get_base_control_gui ():get_selected_formation ()"));
    // With no base selected on the map "show" opens nothing.
    theSLStrategMap->setSelectedBaseId(-1);
    // A return of 0 means the script ran without error: having no base to show is a quiet refusal,
    // unlike the bad arguments below.
    EXPECT_EQ(0, windowLua().doString("sl_get_base_control_gui ():show ('Store')"));
    EXPECT_FALSE(window.isVisible());
    // A page no panel stands for is only recorded.
    window.updateMainPanel(windowBase("PearlHarbor").getId(), "");
    EXPECT_EQ(0, windowLua().doString("sl_get_base_control_gui ():set_active_page ('NoSuchPage')"));
    EXPECT_EQ("NoSuchPage", window.getCurrentPage());
    window.hide();
    struct Refusal
    {
        const char* call;
        const char* named;
    };
    // Covers three kinds of misuse: an argument missing, as in set_active_page (), one of the
    // wrong type, as with the table, and one too many, as in hide (1).
    const Refusal refusals[] = {
        {"sl_get_base_control_gui ():set_active_page ()", "set_active_page"},
        {"sl_get_base_control_gui ():set_active_page ({})", "set_active_page"},
        {"sl_get_base_control_gui ():show ('Store', 1)", "show"},
        {"sl_get_base_control_gui ():set_func_on_action ('a')", "set_func_on_action"},
        {"sl_get_base_control_gui ():hide (1)", "hide"},
        {"sl_get_base_control_gui ():get_selected_formation (1)", "get_selected_formation"},
        {"get_gui_page ()", "get_gui_page"},
        {"sl_get_base_control_gui (1)", "sl_get_base_control_gui"},
        {"sl_set_bases_access_enable ('x')", "sl_set_bases_access_enable"},
    };
    for (const Refusal& refusal : refusals)
    {
        SCOPED_TRACE(refusal.call);
        // The call has to fail, and its error text has to name the function, so that a script's
        // author can find the mistake.
        EXPECT_NE(0, windowLua().doString(refusal.call));
        EXPECT_NE(std::string::npos, windowLua().getLastError().find(refusal.named)) << windowLua().getLastError();
    }
    // The refused call with 'x' must not have changed the setting on its way to the error.
    EXPECT_TRUE(window.isBasesAccessEnabled());
    game.deactivate();
}

// Needs no campaign: an engine, a script manager and a bare window are enough. The window is ended
// while the script manager still runs, so Lua holds an object whose C++ side is gone.
TEST(SLBaseControlGUI, aMethodCalledAfterTheWindowEndedIsAScriptErrorNotACrash)
{
    ScriptTestEnvironment env;
    HeadlessEngine engine;
    ScriptManager scripts;
    auto window = std::make_unique<SLBaseControlGUI>();
    // The global keeps the Lua object from being collected when the window goes.
    ASSERT_EQ(0, windowLua().doString("kept = get_base_gui_interface ()"));
    window.reset();
    for (const char* call : {"kept:hide ()", "kept:set_active_page ('Store')", "kept:get_selected_formation ()"})
    {
        SCOPED_TRACE(call);
        EXPECT_NE(0, windowLua().doString(call));
    }
    // Destroying the window also has to clear the global pointer, which other code tests before
    // using the window.
    EXPECT_EQ(nullptr, theSLBaseControlGUI);
}

TEST(SLBaseControlGUI, aBaseMessageOpensItsPageOnAnOwnBaseAndOnlyCentresTheCameraOtherwise)
{
    BASE_WINDOW_CAMPAIGN(game);
    SLBaseControlGUI& window = *theSLBaseControlGUI;
    recordWindowPageCalls();
    struct Case
    {
        std::int32_t kind;
        const char* base;
        bool ctrl;
        bool opened;
        const char* page;
        const char* lastCall;
    };
    const Case cases[] = {
        {SLMessageHandler::KIND_BASE_BUILDINGS, "PearlHarbor", false, true, "Building", "sl_base_building_btn"},
        {SLMessageHandler::KIND_BASE_FORMATIONS, "PearlHarbor", false, true, "Formations", "sl_base_formations_btn"},
        {SLMessageHandler::KIND_BASE_STORE, "PearlHarbor", false, true, "Store", "sl_base_materials_btn"},
        {SLMessageHandler::KIND_BASE_FORMATIONS, "PearlHarbor", true, false, "", ""},
        {SLMessageHandler::KIND_BASE_FORMATIONS, "Yokosuka", false, false, "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.base + (c.ctrl ? " with Ctrl" : ""));
        // The page is carried over from earlier rows. When the Ctrl row asks for formations it is
        // "Store", and it has to stay "Store".
        const std::string before = window.getCurrentPage();
        SLMessageHandler(c.kind, 0.0f, 0.0f, windowBase(c.base).getId(), -1).makeWork(c.ctrl);
        EXPECT_EQ(c.opened, window.isVisible());
        const std::string calls = takeWindowPageCalls();
        if (c.opened)
        {
            EXPECT_EQ(c.page, window.getCurrentPage());
            // Guards the subtraction below, which would wrap round on a shorter log. Comparing the
            // end alone allows for another page function running first: in a log of 22 + 1 + 20
            // characters, the 20 of sl_base_building_btn start at position 23.
            ASSERT_GE(calls.size(), std::string(c.lastCall).size());
            EXPECT_EQ(c.lastCall, calls.substr(calls.size() - std::string(c.lastCall).size())) << calls;
        }
        else
        {
            EXPECT_EQ(before, window.getCurrentPage());
            EXPECT_EQ("", calls);
        }
        window.hide();
    }
    // A message of a base that is gone does nothing.
    SLMessageHandler(SLMessageHandler::KIND_BASE_STORE, 0.0f, 0.0f, 12345, -1).makeWork(false);
    EXPECT_FALSE(window.isVisible());
    game.deactivate();
}

TEST(SLBaseControlGUI, aPagesHelpShowsOnItsFirstVisitInAProfileOnly)
{
    BASE_WINDOW_CAMPAIGN(game);
    SLBaseControlGUI& window = *theSLBaseControlGUI;
    ProfileManager& profiles = *game.application->getProfileManager();
    Profile* admiral = profiles.createProfile(u"Admiral", true);
    ASSERT_NE(nullptr, admiral);
    // Visits are remembered per profile, so a newly created one has to be current before the first
    // page opens.
    profiles.setCurrentProfile(admiral);
    // The window takes over ownership of both panels.
    window.addPage("Store", std::make_unique<SLGuiPage>());
    window.addPage("People", std::make_unique<SLGuiPage>());
    recordWindowPageCalls();
    const std::int32_t base = windowBase("PearlHarbor").getId();
    struct Visit
    {
        const char* page;
        const char* calls;
    };
    // The pages alternate to show that each is remembered by itself: People still gets its help
    // after Store had it, and going back to Store does not bring it up again.
    const Visit visits[] = {
        {"Store", "sl_base_materials_btn sl_base_help_btn"},
        {"People", "sl_base_people_btn sl_base_help_btn"},
        {"Store", "sl_base_materials_btn"},
        {"People", "sl_base_people_btn"},
    };
    for (const Visit& visit : visits)
    {
        SCOPED_TRACE(visit.page);
        window.updateMainPanel(base, visit.page);
        EXPECT_EQ(visit.calls, takeWindowPageCalls());
        window.hide();
    }
    // The help button's text comes as a message box.
    window.updateMainPanel(base, "Store");
    // Help asked for outright comes up even though Store's first visit is long past.
    EXPECT_EQ(0, windowLua().doString("sl_get_base_control_gui ():show_help ()"));
    EXPECT_TRUE(game.campaign->isMessageBoxOpen());
    window.hide();
    game.deactivate();
}

TEST(SLBaseControlGUI, theCampaignEndingWithTheWindowOpenClosesItBeforeItsBasesGo)
{
    BASE_WINDOW_CAMPAIGN(game);
    SLBaseControlGUI& window = *theSLBaseControlGUI;
    window.updateMainPanel(windowBase("PearlHarbor").getId(), "");
    ASSERT_TRUE(window.isVisible());
    // No frame is run between this call and the checks, so the window has to close during the call
    // itself, while the bases still exist.
    game.campaign->deactivateOnNextFrame("");
    EXPECT_FALSE(window.isVisible());
    // The window object is still there afterwards and must not keep a pointer to a base of the
    // ended campaign.
    EXPECT_EQ(nullptr, window.getCurrentBase());
    EXPECT_EQ(0, game.campaign->getScreen());
    EXPECT_FALSE(isOverlayShown(SLBaseControlGUI::OVERLAY));
    game.deactivate();
}

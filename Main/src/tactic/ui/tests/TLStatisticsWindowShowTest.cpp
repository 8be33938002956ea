/*
 * Drives a statistics window from its showing to the OK click and checks what each step leaves on
 * screen, in the captions, in the pause requests and in the script state. The fixture parses a
 * small overlay script before it builds the cursor and the window, and a test then shows the
 * window with a closing script and sends the button's action itself. A resume arrives in
 * uiHost.pauses as false, and the closing scripts count their runs in Lua globals.
 */
#include "StatisticsTestSupport.h"
#include "TLStatisticsWindow.h"

#include "ScriptManager.h"

#include "OgreExt/ActionEvent.h"
#include "OgreExt/CursorOverlay.h"
#include "OgreExt/GuiElement.h"
#include "OgreExt/GuiManager.h"
#include "OgreExt/GuiSystem.h"

#include <OgreDataStream.h>
#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>
#include <OgreOverlaySystem.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// The names have to match the constants of TLStatisticsWindow, because the tests look overlays and
// elements up by those constants. TL/MissionInfo is there so that a test can see it hidden.
const char* const WINDOW_SCRIPT =
    "TL/Statistics\n{\n container Panel(TL/Statistics/Panel)\n {\n  metrics_mode pixels\n  width 700\n"
    "  height 500\n  element TextArea(TL/Statistics/PlayerLoses) { }\n"
    "  element TextArea(TL/Statistics/EnemyLoses) { }\n  element Button(TL/Statistics/OK) { }\n }\n}\n"
    "TL/MissionInfo\n{\n container Panel(TL/MissionInfo/Panel) { }\n}\n";

// The window over its overlay, a cursor, and a script manager for the
// closing script.
class TLStatisticsWindowShowTest : public StatisticsFixture
{
protected:
    TLStatisticsWindowShowTest()
    {
        const std::string script = WINDOW_SCRIPT;
        // The stream reads the string's own buffer and does not free it, so script has to live
        // until parseScript returns.
        Ogre::DataStreamPtr stream(new Ogre::MemoryDataStream("Statistics.overlay", const_cast<char*>(script.data()),
                                                              script.size(), false, true));
        Ogre::OverlayManager::getSingleton().parseScript(stream, "General");
        cursor = std::make_unique<OgreExt::CursorOverlay>();
        window = std::make_unique<TLStatisticsWindow>();
        scripts = std::make_unique<ScriptManager>();
    }
    // This body runs before the members are destroyed, so the overlay system still exists. The
    // window and the cursor go before the elements they use, and the plain elements (false) before
    // the templates (true).
    ~TLStatisticsWindowShowTest() override
    {
        window.reset();
        cursor.reset();
        scripts.reset();
        Ogre::OverlayManager::getSingleton().destroyAll();
        Ogre::OverlayManager::getSingleton().destroyAllOverlayElements(false);
        Ogre::OverlayManager::getSingleton().destroyAllOverlayElements(true);
    }

    static OgreExt::GuiElement* element(const std::string& name)
    {
        return OgreExt::GuiManager::getSingleton().findGuiElement(name);
    }
    static bool shown(const char* overlay) { return Ogre::OverlayManager::getSingleton().getByName(overlay)->isVisible(); }
    bool cursorShown() const { return cursor->getCursorGui()->isVisible(); }
    // The OK button's action, as its click sends it.
    static void clickOk()
    {
        // The event is built by hand and given straight to the element, so no mouse position takes
        // part.
        OgreExt::GuiElement* ok = element(TLStatisticsWindow::OK_BUTTON);
        OgreExt::ActionEvent event(ok, OgreExt::ActionEvent::ACTION_PERFORMED, TLStatisticsWindow::OK_BUTTON, 0, 0);
        ok->processActionEvent(&event);
    }
    double closings() const
    {
        // A global that no script has set is not a number and counts as 0, so a test can ask
        // before the first closing.
        const LuaObject value = scripts->getGlobal("closings");
        return value.isNumber() ? value.getNumber() : 0.0;
    }

    // Declared ahead of the other members: the constructor body needs the overlay system to parse
    // the script, and members are destroyed in reverse order.
    std::unique_ptr<Ogre::OverlaySystem> overlays = std::make_unique<Ogre::OverlaySystem>();
    std::unique_ptr<OgreExt::GuiSystem> gui = std::make_unique<OgreExt::GuiSystem>();
    std::unique_ptr<OgreExt::CursorOverlay> cursor;
    std::unique_ptr<ScriptManager> scripts;
    std::unique_ptr<TLStatisticsWindow> window;
};
}

TEST_F(TLStatisticsWindowShowTest, aRunningBattleWithAHiddenCursorResumesAndHidesItAgain)
{
    window->recordUnitLoss(lostShip("s1", 1, "Yamato"), LC_TORPEDO);
    Ogre::OverlayManager::getSingleton().getByName(TLStatisticsWindow::MISSION_INFO)->show();
    // The last cursor check proves something only if the cursor was hidden before the window
    // opened.
    ASSERT_FALSE(cursorShown());

    window->showStatistics("closings = (closings or 0) + 1");
    EXPECT_TRUE(shown(TLStatisticsWindow::OVERLAY));
    EXPECT_TRUE(window->isShown());
    EXPECT_FALSE(shown(TLStatisticsWindow::MISSION_INFO));
    EXPECT_TRUE(cursorShown());
    EXPECT_EQ(window->getLossesText(true), element(TLStatisticsWindow::PLAYER_LOSSES)->getCaptionW());
    EXPECT_EQ(window->getLossesText(false), element(TLStatisticsWindow::ENEMY_LOSSES)->getCaptionW());
    EXPECT_NE(std::u16string::npos, element(TLStatisticsWindow::ENEMY_LOSSES)->getCaptionW().find(u"\"Yamato\""));
    EXPECT_TRUE(uiHost.pauses.empty()) << "showing leaves the battle's pause to the script";
    EXPECT_EQ(0.0, closings());

    clickOk();
    EXPECT_FALSE(window->isShown());
    EXPECT_FALSE(cursorShown());
    EXPECT_EQ(std::vector<bool>{false}, uiHost.pauses);
    EXPECT_EQ(1.0, closings());
}

TEST_F(TLStatisticsWindowShowTest, aPausedBattleStaysPausedAndAVisibleCursorStays)
{
    // Paused before the window opens, so closing must add no entry to uiHost.pauses, not even a
    // false.
    unitHost.paused = true;
    cursor->getCursorGui()->show();
    window->showStatistics("");
    EXPECT_TRUE(window->isShown());
    clickOk();
    EXPECT_FALSE(window->isShown());
    EXPECT_TRUE(cursorShown());
    EXPECT_TRUE(uiHost.pauses.empty());
    EXPECT_EQ(0.0, closings());
}

TEST_F(TLStatisticsWindowShowTest, eachShowingRunsItsOwnScriptOnce)
{
    window->showStatistics("first = (first or 0) + 1");
    clickOk();
    window->showStatistics("closings = (closings or 0) + 1");
    clickOk();
    EXPECT_EQ(1.0, scripts->getGlobal("first").getNumber());
    EXPECT_EQ(1.0, closings());
    // Two closings, two resumes. The count of 1 in first shows that the second click did not run
    // the earlier script again.
    EXPECT_EQ((std::vector<bool>{false, false}), uiHost.pauses);
}

TEST_F(TLStatisticsWindowShowTest, aBrokenCloseScriptStillClosesAndResumes)
{
    // Three ways to fail: text that does not compile, an error raised while running, and a call of
    // an undefined function. The pauses are cleared on each pass, so each one must bring its own
    // single resume.
    for (const char* script : {"closings = = 1", "error ('the mission failed')", "no_such_function ()"})
    {
        SCOPED_TRACE(script);
        uiHost.pauses.clear();
        window->showStatistics(script);
        EXPECT_NO_THROW(clickOk());
        EXPECT_FALSE(window->isShown());
        EXPECT_EQ(std::vector<bool>{false}, uiHost.pauses);
    }
}

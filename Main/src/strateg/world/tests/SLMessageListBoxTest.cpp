/*
 * Runs the message manager on the real GUI lists of the sample overlays, to cover font widths, GUI
 * events, the window for important messages and the modal box. SetUp loads the overlays and
 * defines the script functions before it creates the manager, which works on lists found by name
 * in those overlays. A test drives the manager or sends an event to an element, then reads the
 * outcome from the list, the host, the calendar or a script global.
 */
#include "SLMessageListBox.h"

#include "MessageBox.h"
#include "SLDateTime.h"
#include "SLMessageManager.h"
#include "SLMessageTestSupport.h"
#include "SLStrategMap.h"
#include "SampleGuiData.h"
#include "ScriptManager.h"
#include "ScriptTestSupport.h"

#include <OgreExt/ActionEvent.h>
#include <OgreExt/CursorOverlay.h>
#include <OgreExt/GuiManager.h>
#include <OgreExt/InputEvent.h>
#include <OgreExt/MouseEvent.h>
#include <OgreExt/TextAreaGuiElement.h>
#include <QMGuiCtrls/CListBoxGuiElementNew.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
// The manager on the sample screens' lists in a real window, with a
// calendar at midnight of 1 December 1940 and a pause button that stops it.
class SLMessageListBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp also keeps the test body from running. TearDown still runs, with
        // manager and cursor null.
        if (!window.available())
            GTEST_SKIP() << "no window";
        samplegui::load(window, {"Dialogs.overlay", "StrategLevel.overlay"});
        cursor = std::make_unique<OgreExt::CursorOverlay>();
        // The manager pauses by calling this script function, not by stopping the calendar itself,
        // so the function has to set the time scale to 0 as well as count.
        context().doString("pauses = 0 function sl_main_pausebtn() pauses = pauses + 1 sl_set_time_scale(0) end"
                           " ended = false function sl_close_end_message_btn() ended = true end");
        manager = std::make_unique<SLMessageManager>();
    }
    void TearDown() override
    {
        // A test that stops at a failed assertion can leave its box open; it is closed while the
        // GUI still exists.
        while (msgBoxShown())
            hideMessageBox();
        manager.reset();
        cursor.reset();
    }

    ScriptContext& context() { return *scripts.getCurrentContext(); }
    static QM::CListBoxGuiElementNew* list(const char* name)
    {
        // Gives null when the named element is not a list of this class.
        return dynamic_cast<QM::CListBoxGuiElementNew*>(
            OgreExt::GuiManager::getSingleton().getGuiElement(name)->getOverlayElement());
    }
    // Measures with a temporary element made from the header's own template, so the width is in
    // the font of the header. The element is destroyed again because the next call creates one
    // under the same name.
    float headerFontWidth(const StringW& text)
    {
        auto* area = dynamic_cast<OgreExt::TextAreaGuiElement*>(
            OgreExt::GuiManager::getSingleton()
                .createGuiElementFromTemplate(SLMessageManager::HEADER_FONT_TEMPLATE, "", "T/Measure")
                ->getOverlayElement());
        Ogre::Real width = 0;
        Ogre::Real height = 0;
        area->getApproxTextBox(text, width, height);
        OgreExt::GuiManager::getSingleton().destroyGuiElement(area);
        return width;
    }
    static void click(const std::string& name)
    {
        OgreExt::GuiElement* button = OgreExt::GuiManager::getSingleton().getGuiElement(name);
        // The events go straight to the button in the order of a real click, so neither the
        // cursor's place nor the overlay's visibility decides whether they arrive.
        for (int id : {OgreExt::MouseEvent::MOUSE_PRESSED, OgreExt::MouseEvent::MOUSE_RELEASED,
                       OgreExt::MouseEvent::MOUSE_CLICKED})
        {
            OgreExt::MouseEvent event(button, id, 0, OgreExt::InputEvent::BUTTON0_MASK, 0.5f, 0.5f,
                                      OgreExt::InputEvent::BUTTON0_MASK, 1);
            button->processEvent(&event);
        }
    }

    // Destruction runs from the bottom up: the manager goes before the calendar, host and scripts
    // it uses, and the window outlives the cursor.
    ScriptTestEnvironment env;
    GuiTestWindow window{GuiTestWindow::Options{1024, 768}};
    std::unique_ptr<OgreExt::CursorOverlay> cursor;
    ScriptManager scripts;
    MessageRecordingHost host;
    SLDateTime calendar{1, 12, 1940, 0, 0, 0};
    std::unique_ptr<SLMessageManager> manager;
};
}

TEST_F(SLMessageListBoxTest, theHeaderIsFilledWithDashesToItsWidth)
{
    manager->addLine(u"Convoy arrived", false);
    QM::CListBoxGuiElementNew* log = list(SLMessageManager::LOG_LIST);
    // One message makes two items, the header at 0 and the text at 1.
    ASSERT_EQ(2, log->getItemCount());
    const StringW header = log->getItem(0);
    const StringW prefix = u"--- [1940/12/01 - 00:00] ";
    ASSERT_EQ(0u, header.find(prefix));
    ASSERT_GT(header.size(), prefix.size() + 1);
    EXPECT_EQ(StringW::npos, header.find_first_not_of(u'-', prefix.size()));
    // The fill is as long as fits: the header stays within the width and one more dash would
    // exceed it. This holds for any font, without a fixed count of dashes.
    EXPECT_LE(headerFontWidth(header), float(SLMessageManager::HEADER_WIDTH));
    EXPECT_GT(headerFontWidth(header + u"-"), float(SLMessageManager::HEADER_WIDTH));
    EXPECT_EQ(u"Convoy arrived", log->getItem(1));
}

TEST_F(SLMessageListBoxTest, aRightClickOnTheListRunsTheSelectedLinesHandler)
{
    SLStrategMap map(nullptr, nullptr);
    manager->setHandler(SLMessageHandler(SLMessageHandler::KIND_POINT, 10.0f, 20.0f, -1, -1));
    manager->addLine(u"Enemy sighted", false);
    QM::CListBoxGuiElementNew* log = list(SLMessageManager::LOG_LIST);
    // Item 1 is the text line, which carries the handler; item 0 is its header.
    log->setSelectIndex(1);
    // The same action is sent for the left and then the right button, and just one centring may
    // come out of the two.
    for (int button : {OgreExt::InputEvent::BUTTON0_MASK, OgreExt::InputEvent::BUTTON1_MASK})
    {
        OgreExt::ActionEvent event(log, QM::CListBoxGuiElementNew::ACTION_PERFORMED, "", 0, button);
        log->processActionEvent(&event);
    }
    ASSERT_EQ(1u, host.centred.size());
    EXPECT_EQ(std::make_pair(10.0f, 20.0f), host.centred[0]);
}

TEST_F(SLMessageListBoxTest, theImportantWindowShowsOneFrameLaterAndClosesEmpty)
{
    manager->showImportantMessages(u"Base lost", SLMessageHandler());
    // The first call only marks the window as pending. It opens in showPendingImportant, which the
    // test calls in place of the next frame.
    EXPECT_FALSE(manager->isImportantShown());
    manager->showPendingImportant();
    EXPECT_TRUE(manager->isImportantShown());
    QM::CListBoxGuiElementNew* important = list(SLMessageManager::IMPORTANT_LIST);
    ASSERT_EQ(1, important->getItemCount());
    EXPECT_EQ(u"Base lost", important->getItem(0));
    EXPECT_TRUE(important->isItemSelected(0));

    manager->closeImportantMessages();
    EXPECT_FALSE(manager->isImportantShown());
    EXPECT_EQ(0, important->getItemCount());
}

TEST_F(SLMessageListBoxTest, theModalMessagePausesARunningCalendarAndShowsOneBox)
{
    manager->showModalMessage(u"The campaign begins.", "");
    EXPECT_TRUE(manager->isMessageBoxShown());
    // The calendar was running, so the pause script is called once and leaves the scale at 0.
    EXPECT_EQ(0, calendar.getScale());
    EXPECT_EQ(1, int(context().getGlobal("pauses").getNumber()));
    click("MsgBox/OK");
    EXPECT_FALSE(manager->isMessageBoxShown());
    // The OK button of a plain message only closes the box; the end script belongs to
    // showEndMessage.
    EXPECT_FALSE(context().getGlobal("ended").getBoolean());
}

TEST_F(SLMessageListBoxTest, theEndMessagesOkButtonRunsTheEndScript)
{
    manager->showEndMessage(u"The war is over.");
    EXPECT_TRUE(manager->isMessageBoxShown());
    EXPECT_EQ(0, calendar.getScale());
    click("MsgBox/OK");
    EXPECT_FALSE(manager->isMessageBoxShown());
    EXPECT_TRUE(context().getGlobal("ended").getBoolean());
}

TEST_F(SLMessageListBoxTest, aMissingListIsLoggedAndStaysEmpty)
{
    SLMessageListBox missing("No/Such/List");
    // The missing name is logged when the wrapper is built. After that, adding and selecting
    // answer -1 and the count stays 0, so a caller needs no check of its own.
    EXPECT_TRUE(env.log.contains("No/Such/List"));
    EXPECT_EQ(-1, missing.addItem(u"x"));
    EXPECT_EQ(0, missing.getItemCount());
    EXPECT_EQ(-1, missing.getSelectedIndex());
}

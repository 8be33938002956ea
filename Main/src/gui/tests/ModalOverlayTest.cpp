/*
 * Builds a small dialog from an inline overlay script in a headless GUI and checks how
 * ModalOverlay opens, centres and closes it. Button presses are simulated by handing an action
 * event to an element, which passes it to its registered listeners; the dialog then reports the
 * command to the listener given to show. Each test parses the script anew once its GUI exists,
 * because the dialog finds its overlay by name through Ogre's overlay manager.
 */
#include "ModalOverlay.h"

#include "DlgListener.h"
#include "GuiHeadless.h"
#include "ScriptTestSupport.h"

#include <OgreExt/ActionEvent.h>
#include <OgreExt/GuiElement.h>
#include <OgreExt/GuiManager.h>
#include <OgreExt/GuiSystem.h>
#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>

#include <gtest/gtest.h>

namespace
{
// The overlay is looked up at each call, so a TestDialog is of use only once DIALOG has been
// parsed.
class TestDialog : public ModalOverlay
{
public:
    TestDialog() : ModalOverlay(true) {}
    Ogre::Overlay* getOverlay() override { return Ogre::OverlayManager::getSingleton().getByName("Dlg"); }
};

struct RecordingListener : DlgListener
{
    std::vector<std::string> closedBy;
    void dialogClosed(const std::string& command) override { closedBy.push_back(command); }
};

// Dlg/Relative names no metrics_mode, so Ogre's relative default applies and 0.5 means half the
// screen width.
const char* const DIALOG =
    "Dlg\n{\n container Panel(Dlg/Frame)\n {\n  metrics_mode pixels\n  width 400\n  height 200\n"
    "  element Button(Dlg/Close) { }\n  element Button(Dlg/Apply) { }\n }\n"
    " container Panel(Dlg/Relative)\n {\n  width 0.5\n  height 0.25\n }\n}\n";

std::size_t actionListeners(OgreExt::GuiElement* element)
{
    return static_cast<OgreExt::ActionTarget*>(element)->listenersOf().size();
}

void action(OgreExt::GuiElement* source, const std::string& command)
{
    OgreExt::ActionEvent event(source, OgreExt::ActionEvent::ACTION_PERFORMED, command, 0, 0);
    source->processActionEvent(&event);
}
}

TEST(ModalOverlay, closeButtonsCloseAndNameThemselvesOtherActionsDoNot)
{
    ScriptTestEnvironment env;
    GuiHeadless gui;
    GuiHeadless::parse(DIALOG, "dlg.overlay");
    OgreExt::GuiElement* close = OgreExt::GuiManager::getSingleton().getGuiElement("Dlg/Close");
    OgreExt::GuiElement* apply = OgreExt::GuiManager::getSingleton().getGuiElement("Dlg/Apply");
    TestDialog dialog;
    RecordingListener listener;
    dialog.addCloseButton("Dlg/Close");
    // Adding the same button twice must leave one listener, and an unknown name is only logged.
    dialog.addCloseButton("Dlg/Close");
    dialog.addCloseButton("Dlg/Missing");
    EXPECT_EQ(1u, actionListeners(close));
    EXPECT_TRUE(env.log.has("ERROR: In function ModalOverlay::addCloseButton: "
                            "GUI element with name Dlg/Missing is not found!"));

    dialog.show(&listener, true);
    EXPECT_EQ(dialog.getOverlay(), OgreExt::GuiSystem::getSingleton().getCurrentKeeper());
    // Apply is fired first with the dialog not listening, then with it listening: the second time
    // the command arrives and must still be ignored, because Apply was not added as a close
    // button.
    action(apply, "Dlg/Apply");
    apply->addActionListener(&dialog);
    action(apply, "Dlg/Apply");
    EXPECT_TRUE(listener.closedBy.empty());
    action(close, "Dlg/Close");
    EXPECT_EQ(std::vector<std::string>{"Dlg/Close"}, listener.closedBy);
    EXPECT_FALSE(dialog.getOverlay()->isVisible());
    EXPECT_EQ(nullptr, OgreExt::GuiSystem::getSingleton().getCurrentKeeper());
}

TEST(ModalOverlay, showingAShownDialogOnlyReplacesItsListener)
{
    GuiHeadless gui;
    GuiHeadless::parse(DIALOG, "dlg.overlay");
    TestDialog dialog;
    RecordingListener first;
    RecordingListener second;
    dialog.show(&first, false);
    Ogre::OverlayContainer* frame = dialog.getOverlay()->getChild("Dlg/Frame");
    frame->setPosition(5, 6);
    dialog.show(&second, false);
    EXPECT_FLOAT_EQ(5, frame->getLeft());   // not centred again
    dialog.close("cmd");
    EXPECT_TRUE(first.closedBy.empty());
    EXPECT_EQ(std::vector<std::string>{"cmd"}, second.closedBy);
}

TEST(ModalOverlay, centreChildrenCentresByMetricsForTheGivenOrDefaultScreen)
{
    GuiHeadless gui;
    GuiHeadless::parse(DIALOG, "dlg.overlay");
    TestDialog dialog;
    Ogre::OverlayContainer* frame = dialog.getOverlay()->getChild("Dlg/Frame");
    Ogre::OverlayContainer* relative = dialog.getOverlay()->getChild("Dlg/Relative");
    struct Case { int width; int height; float left; float top; };
    // The frame gets half the free space: (800 - 400) / 2 = 200 and (1024 - 400) / 2 = 312. The
    // relative panel gets (1 - 0.5) / 2 = 0.25 and (1 - 0.25) / 2 = 0.375 on both screens.
    const Case cases[] = {{800, 600, 200, 200}, {0, 0, 312, 284}};   // 0 counts as 1024 x 768
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        dialog.centreChildren(c.width, c.height);
        EXPECT_FLOAT_EQ(c.left, frame->getLeft());
        EXPECT_FLOAT_EQ(c.top, frame->getTop());
        EXPECT_FLOAT_EQ(0.25f, relative->getLeft());
        EXPECT_FLOAT_EQ(0.375f, relative->getTop());
    }
}

TEST(ModalOverlay, destroyedDialogLeavesItsButtons)
{
    GuiHeadless gui;
    GuiHeadless::parse(DIALOG, "dlg.overlay");
    OgreExt::GuiElement* close = OgreExt::GuiManager::getSingleton().getGuiElement("Dlg/Close");
    {
        TestDialog dialog;
        dialog.addCloseButton("Dlg/Close");
        EXPECT_EQ(1u, actionListeners(close));
    }
    EXPECT_EQ(0u, actionListeners(close));
    // A listener left behind would make this call reach a destroyed dialog.
    action(close, "Dlg/Close");   // nobody left to reach
}

/*
 * Checks the text box as an element that receives key events: which keys it edits with and
 * consumes, when it sends its action, and how limit, caret, focus and the enabled state affect it.
 * Keys go in through press, which sends the events straight to the box, so a box can be typed into
 * without having the focus. Boxes come from the GuiManager or from a parsed overlay script.
 */
#include "GuiHeadless.h"

#include "OgreExt/ActionEvent.h"
#include "OgreExt/GuiManager.h"
#include "OgreExt/KeyCode.h"
#include "OgreExt/KeyEvent.h"
#include "OgreExt/TextBoxGuiElement.h"

#include <gtest/gtest.h>

using namespace OgreExt;

namespace
{
struct ActionLog : ActionListener
{
    void actionPerformed(ActionEvent* event) override { commands.push_back(event->getActionCommand()); }
    std::vector<std::string> commands;
};

TextBoxGuiElement* makeBox()
{
    return dynamic_cast<TextBoxGuiElement*>(GuiManager::getSingleton().createGuiElement("TextBox", "Box"));
}

// Returns whether the event was consumed.
bool press(TextBoxGuiElement* box, int key, char16_t typed = 0)
{
    // One keystroke is two events: the first carries the key alone, the second also the typed
    // character. Either may be the one the box consumes, so both count for the result.
    KeyEvent pressed(box, KeyEvent::KEY_PRESSED, 0, 0, key);
    box->processEvent(&pressed);
    KeyEvent clicked(box, KeyEvent::KEY_CLICKED, 0, 0, key, typed);
    box->processEvent(&clicked);
    return pressed.isConsumed() || clicked.isConsumed();
}
}

TEST(TextBoxGuiElement, typedKeysEditAndAreConsumedOthersPassOn)
{
    GuiHeadless gui;
    TextBoxGuiElement* box = makeBox();
    EXPECT_TRUE(press(box, KC_A, u'a'));
    EXPECT_TRUE(press(box, KC_B, u'ß'));
    // Left puts the caret between "a" and "ß", so "c" goes in at index 1 and the caret ends at 2.
    // Backspace then takes out the "c" again and leaves "ß" alone.
    EXPECT_TRUE(press(box, KC_LEFT));
    EXPECT_TRUE(press(box, KC_C, u'c'));
    EXPECT_EQ(u"acß", box->getCaptionW());
    EXPECT_EQ(2u, box->getCaretPos());
    EXPECT_TRUE(press(box, KC_BACK));
    EXPECT_EQ(u"aß", box->getCaptionW());
    EXPECT_FALSE(press(box, KC_ESCAPE));
    EXPECT_FALSE(press(box, KC_TAB));
    EXPECT_FALSE(press(box, KC_F1));
}

TEST(TextBoxGuiElement, enterSendsTheActionWithoutConsumingTheKey)
{
    GuiHeadless gui;
    TextBoxGuiElement* box = makeBox();
    ActionLog log;
    box->addActionListener(&log);
    // Enter is reported to the listener but left unconsumed, so it can still serve others. The
    // command sent is the name of the box.
    EXPECT_FALSE(press(box, KC_RETURN));
    EXPECT_FALSE(press(box, KC_NUMPADENTER));
    EXPECT_EQ((std::vector<std::string>{"Box", "Box"}), log.commands);
}

TEST(TextBoxGuiElement, symbolLimitCaptionAndCaretFromScriptAndCode)
{
    GuiHeadless gui;
    GuiHeadless::parse(R"(
Boxes
{
    container TextBox(Prompt)
    {
        max_symbols 3
        click_focus false
        caption "abcdef"
    }
}
)", "boxes.overlay");
    auto* box = dynamic_cast<TextBoxGuiElement*>(GuiManager::getSingleton().getGuiElement("Prompt"));
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(u"abc", box->getCaptionW());
    EXPECT_FALSE(box->isKeyEnabled());   // a click does not give it the focus
    // The box already holds its three symbols, so the letter is dropped.
    press(box, KC_D, u'd');
    EXPECT_EQ(u"abc", box->getCaptionW());
    // With the caret at 1, Delete removes "b" and gives "ac". That frees one place, "x" fills it
    // at index 1 and the caret moves on to 2.
    box->setCaretPos(1);
    press(box, KC_DELETE);
    press(box, KC_X, u'x');
    EXPECT_EQ(u"axc", box->getCaptionW());
    EXPECT_EQ(2u, box->getCaretPos());
    // A position past the end is cut to the text length, 3.
    box->setCaretPos(99);
    EXPECT_EQ(3u, box->getCaretPos());
}

TEST(TextBoxGuiElement, focusShowsTheCaretAndDisabledBoxesDoNotEdit)
{
    GuiHeadless gui;
    TextBoxGuiElement* box = makeBox();
    EXPECT_TRUE(box->isKeyEnabled());
    // The argument works the other way round from what one may expect: false gives the box the
    // focus and true takes it away.
    box->changeKeyFocus(false);
    EXPECT_TRUE(box->hasKeyFocus());
    box->changeKeyFocus(true);
    EXPECT_FALSE(box->hasKeyFocus());
    box->setEnabled(false);
    EXPECT_FALSE(box->isKeyEnabled());
    // A disabled box must let the key pass as well as leave the text alone.
    EXPECT_FALSE(press(box, KC_A, u'a'));
    EXPECT_TRUE(box->getCaptionW().empty());
}

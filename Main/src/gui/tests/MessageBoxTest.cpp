/*
 * Shows message boxes and answers them by click, by key or by hiding them, then checks what was
 * run and what was given back. A box carries its actions as text, pairs of a button name and Lua
 * code separated by '|', and the code leaves its mark in the global "chosen". While a box is up
 * the sound is silent, the cursor is shown and the game may be paused; closing the last box
 * restores these. Fakes of the tactical level and the sound record the effects, and a final test
 * repeats the path with real mouse input in a window.
 */
#include "MessageBox.h"

#include "GuiHeadless.h"
#include "GuiScriptWindow.h"
#include "GuiTextLocalizer.h"
#include "MsgBox.h"
#include "ScriptManager.h"
#include "SoundVolumeControl.h"
#include "TableTestSupport.h"
#include "TacticLevelAccess.h"

#include <OgreExt/CursorOverlay.h>
#include <OgreExt/EventProcessor.h>
#include <OgreExt/InputSystem.h>
#include <OgreExt/KeyCode.h>
#include <OgreExt/KeyEvent.h>
#include <OgreExt/GuiElement.h>
#include <OgreExt/GuiManager.h>
#include <OgreExt/GuiSystem.h>
#include <OgreExt/MouseEvent.h>
#include <OgreMaterialManager.h>
#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// Applies each pause command at once, so isPaused() gives the new state, and also records it. The
// record shows commands that the final state alone would hide, such as a pause followed by an
// unpause.
struct FakeTactic : TacticLevelAccess
{
    bool paused = false;
    bool network = false;
    std::vector<bool> pauseCommands;
    bool isPaused() const override { return paused; }
    void sendSetPause(bool pause) override
    {
        pauseCommands.push_back(pause);
        paused = pause;
    }
    bool isNetworkGame() const override { return network; }
    bool hasText(const std::string&) const override { return false; }
    StringW getText(const std::string&) const override { return StringW(); }
    std::string getMapToLoad() const override { return std::string(); }
};

// Starts at 50, a value that is neither silence nor full volume, so that a restored volume can be
// told from one that was merely reset.
struct FakeSound : SoundVolumeControl
{
    float volume = 50.0f;
    float getSoundVolume() const override { return volume; }
    void setSoundVolume(float v) override { volume = v; }
};

// Both boxes have the same structure and differ in the prefix of their element names, so one
// function serves for "MsgBox" and "MsgBoxBig".
std::string boxOverlay(const std::string& box)
{
    return box + "\n{\n zorder 500\n container Panel(" + box + "/Frame)\n {\n"
           "  metrics_mode pixels\n  width 400\n  height 200\n"
           "  element TextArea(" + box + "/MultiString) { }\n"
           "  element Panel(" + box + "/Picture) { }\n"
           "  container Panel(" + box + "/BackPanel)\n  {\n"
           "   element Button(" + box + "/OK) { }\n"
           "   element Button(" + box + "/Yes) { }\n"
           "   element Button(" + box + "/No) { }\n"
           "   element TextArea(" + box + "/Note) { }\n"
           "  }\n }\n}\n";
}

// Both box overlays, the cursor, the GUI texts, a script manager and the
// fakes of the tactical level and the sound, installed for one test.
class MessageBoxTest : public ::testing::Test
{
protected:
    MessageBoxTest()
    {
        // The table is in place before the localizer is built. After the header line, keys and
        // texts alternate: "OK" gives "Fine" and "S_Yes" gives "Ja".
        provider.copies["GUI.st"] = {tableBytes("h\nOK\nFine\nS_Yes\nJa\nS_No\nNein\nS_Retry\nAgain")};
        localizer = std::make_unique<GuiTextLocalizer>();
        setGuiTextLocalizer(localizer.get());
        // Only these two pictures exist as materials. The picture test relies on any other name
        // being absent.
        for (const char* picture : {"GUI/MessagePictures/Universal", "GUI/MessagePictures/Warning"})
            Ogre::MaterialManager::getSingleton().create(picture, "General");
        GuiHeadless::parse(boxOverlay("MsgBox") + boxOverlay("MsgBoxBig"), "msgbox.overlay");
        cursor = std::make_unique<OgreExt::CursorOverlay>();
        setTacticLevelAccess(&tactic);
        setSoundVolumeControl(&sound);
        scripts.getCurrentContext()->doString("chosen = ''");
    }
    ~MessageBoxTest() override
    {
        // Boxes can be stacked, so one call may not be enough. This has to happen while the fakes
        // are still installed, because closing a box gives back the pause and the sound through
        // them.
        while (msgBoxShown())
            hideMessageBox();
        // The globals point at members of this fixture and must be cleared before those are
        // destroyed.
        setTacticLevelAccess(nullptr);
        setSoundVolumeControl(nullptr);
        setGuiTextLocalizer(nullptr);
        cursor.reset();
    }

    static OgreExt::GuiElement* element(const std::string& name)
    {
        return OgreExt::GuiManager::getSingleton().getGuiElement(name);
    }
    // A click on a button as the event processor delivers it.
    static void click(const std::string& name)
    {
        OgreExt::GuiElement* button = element(name);
        // The three events come in the order of a real click: press, release, then the click
        // itself.
        for (int id : {OgreExt::MouseEvent::MOUSE_PRESSED, OgreExt::MouseEvent::MOUSE_RELEASED,
                       OgreExt::MouseEvent::MOUSE_CLICKED})
        {
            OgreExt::MouseEvent event(button, id, 0, OgreExt::InputEvent::BUTTON0_MASK, 0.5f, 0.5f,
                                      OgreExt::InputEvent::BUTTON0_MASK, 1);
            button->processEvent(&event);
        }
    }
    std::string chosen() { return scripts.getCurrentContext()->getGlobal("chosen").getString(); }
    bool visible(const std::string& name) { return findOverlayVisible(name); }
    static bool findOverlayVisible(const std::string& name)
    {
        Ogre::Overlay* overlay = Ogre::OverlayManager::getSingleton().getByName(name);
        // An overlay that doesn't exist counts as not visible, so a misspelt name would pass a
        // check for a hidden box.
        return overlay && overlay->isVisible();
    }

    // The order matters: the provider comes before the localizer that is filled from it, and the
    // GUI before the cursor overlay, so that each is destroyed after what uses it.
    FakeResourceProvider provider;
    GuiHeadless gui;
    std::unique_ptr<GuiTextLocalizer> localizer;
    std::unique_ptr<OgreExt::CursorOverlay> cursor;
    ScriptManager scripts;
    FakeTactic tactic;
    FakeSound sound;
};

// The names carry the prefix "MsgBox/" even when the long box is shown; its buttons find their
// code under the same names.
const std::string YES_NO = "MsgBox/Yes|chosen = 'yes'|MsgBox/No|chosen = 'no'";
}

TEST_F(MessageBoxTest, chosenButtonRunsItsCodeAndClosesTheBox)
{
    // 749 and 750 are the two sides of the limit: a text of 750 characters is the shortest here to
    // get the big box.
    struct Case { const char* button; std::size_t length; const char* chosen; };
    const Case cases[] = {{"MsgBox/Yes", 10, "yes"}, {"MsgBox/No", 749, "no"}, {"MsgBoxBig/Yes", 750, "yes"},
                          {"MsgBoxBig/No", 2000, "no"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.button);
        // The global outlives a case, so it is emptied to keep an earlier answer from passing for
        // this one.
        scripts.getCurrentContext()->doString("chosen = ''");
        showMessageBox(StringW(c.length, u'x'), MsgBox::TYPE_YES_NO, YES_NO);
        const std::string box = c.length >= 750 ? "MsgBoxBig" : "MsgBox";
        EXPECT_EQ(box, currentMsgBoxName());
        EXPECT_TRUE(msgBoxShown());
        EXPECT_TRUE(visible(box));
        EXPECT_EQ(StringW(c.length, u'x'), element(box + "/MultiString")->getCaptionW());
        click(c.button);
        EXPECT_EQ(c.chosen, chosen());
        EXPECT_FALSE(msgBoxShown());
        EXPECT_FALSE(visible(box));
    }
}

TEST_F(MessageBoxTest, returnAndEscapeAnswerTheBoxAsItsButtonsSay)
{
    OgreExt::InputSystem input;
    OgreExt::EventProcessor processor(&input);
    const std::string ok = "MsgBox/OK|chosen = 'ok'";
    struct Case
    {
        int type;
        std::size_t length;
        int key;
        const char* chosen;
        bool answered;
    };
    // Return and the keypad's Enter stand for Yes, Escape for No, and a box with just OK takes
    // both keys as OK. Space answers nothing. Type 7 shows no button, so Return has nothing to
    // press and the box stays up.
    const Case cases[] = {
        {MsgBox::TYPE_YES_NO, 10, OgreExt::KC_RETURN, "yes", true},
        {MsgBox::TYPE_YES_NO, 10, OgreExt::KC_NUMPADENTER, "yes", true},
        {MsgBox::TYPE_YES_NO, 10, OgreExt::KC_ESCAPE, "no", true},
        {MsgBox::TYPE_YES_NO, 800, OgreExt::KC_RETURN, "yes", true},
        {MsgBox::TYPE_YES_NO, 800, OgreExt::KC_ESCAPE, "no", true},
        {MsgBox::TYPE_OK, 10, OgreExt::KC_RETURN, "ok", true},
        {MsgBox::TYPE_OK, 10, OgreExt::KC_ESCAPE, "ok", true},
        {MsgBox::TYPE_YES_NO, 10, OgreExt::KC_SPACE, "", false},
        {7, 10, OgreExt::KC_RETURN, "", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.length) + " " + std::to_string(c.key));
        scripts.getCurrentContext()->doString("chosen = ''");
        showMessageBox(StringW(c.length, u'x'), c.type, c.type == MsgBox::TYPE_OK ? ok : YES_NO);
        // The event has no source element; it reaches the box through the event processor and not
        // through a button.
        OgreExt::KeyEvent event(nullptr, OgreExt::KeyEvent::KEY_PRESSED, 0, 0, c.key);
        processor.processKeyEvent(&event);
        EXPECT_EQ(c.chosen, chosen());
        EXPECT_EQ(c.answered, !msgBoxShown());
        // A key that answered the box is used up, so the game doesn't act on it as well; one that
        // did not answer is passed on.
        EXPECT_EQ(c.answered, event.isConsumed());
        // Closes the box of the cases without an answer, which would otherwise still be up in the
        // next round.
        hideMessageBox();
    }
    // With no box up the keys are left to the game.
    OgreExt::KeyEvent event(nullptr, OgreExt::KeyEvent::KEY_PRESSED, 0, 0, OgreExt::KC_RETURN);
    processor.processKeyEvent(&event);
    EXPECT_FALSE(event.isConsumed());
}

TEST_F(MessageBoxTest, actionsWithoutAPairForTheButtonRunNothing)
{
    // In turn: code without a button name, a pair for the other button, a button name without
    // code, and the pause marker alone. The click on Yes finds nothing to run in any of them, yet
    // still closes the box.
    const char* actions[] = {"chosen = 'yes'", "MsgBox/No|chosen = 'no'", "MsgBox/Yes", "!show_paused!"};
    for (const char* a : actions)
    {
        SCOPED_TRACE(a);
        showMessageBox(u"Sure?", MsgBox::TYPE_YES_NO, a);
        click("MsgBox/Yes");
        EXPECT_EQ("", chosen());
        EXPECT_FALSE(msgBoxShown());
    }
    // The pause marker as an item of its own does not shift the pairs after it.
    showMessageBox(u"Sure?", MsgBox::TYPE_YES_NO, "!show_paused!|" + YES_NO);
    click("MsgBox/No");
    EXPECT_EQ("no", chosen());
}

TEST_F(MessageBoxTest, buttonsOfTheTypeAreShownWithLocalisedCaptions)
{
    // yesKey replaces the caption of the box's first button, OK or Yes, while No keeps its own. A
    // key missing from the table is shown as it is, hence the caption "S_Unknown".
    struct Case { int type; const char* yesKey; std::vector<std::string> shown; std::vector<StringW> captions; };
    const Case cases[] = {
        {MsgBox::TYPE_OK, "", {"MsgBox/OK"}, {u"Fine"}},
        {MsgBox::TYPE_OK, "S_Retry", {"MsgBox/OK"}, {u"Again"}},
        {MsgBox::TYPE_YES_NO, "", {"MsgBox/Yes", "MsgBox/No"}, {u"Ja", u"Nein"}},
        {MsgBox::TYPE_YES_NO, "S_Unknown", {"MsgBox/Yes", "MsgBox/No"}, {u"S_Unknown", u"Nein"}},
        {7, "", {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        showMessageBox(u"Text", c.type, "", c.yesKey);
        for (const char* name : {"MsgBox/OK", "MsgBox/Yes", "MsgBox/No"})
        {
            const auto it = std::find(c.shown.begin(), c.shown.end(), name);
            // Checks the buttons that must be hidden as well as the shown ones, since the element
            // keeps its state from the previous case.
            EXPECT_EQ(it != c.shown.end(), element(name)->getOverlayElement()->isVisible()) << name;
            if (it != c.shown.end())
            {
                // The position in "shown" is also the position in "captions", so the two lists of
                // a case must have the same order.
                EXPECT_EQ(c.captions[std::size_t(it - c.shown.begin())], element(name)->getCaptionW()) << name;
            }
        }
        EXPECT_TRUE(element("MsgBox/Note")->getOverlayElement()->isVisible());   // not a button: left alone
        hideMessageBox();
    }
}

TEST_F(MessageBoxTest, pauseMarkerPausesOutsideNetworkPlayAndUnpausesOnlyWhatItPaused)
{
    struct Case { bool network; bool pausedBefore; std::vector<bool> commands; bool pausedAfter; };
    // Unpaused single play sends pause and then unpause. If the game was paused already, the pause
    // is still sent but closing sends nothing, so it stays paused. In a network game no command is
    // sent at all.
    const Case cases[] = {{false, false, {true, false}, false}, {false, true, {true}, true}, {true, false, {}, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.network ? "network" : "single") + (c.pausedBefore ? ", paused" : ""));
        tactic.network = c.network;
        tactic.paused = c.pausedBefore;
        // The fake lives as long as the test, so commands of the previous case have to be removed.
        tactic.pauseCommands.clear();
        // The marker comes after the pair here and before it in other tests; either place works.
        showMessageBox(u"Paused", MsgBox::TYPE_OK, "MsgBox/OK|chosen = 'ok'|!show_paused!");
        click("MsgBox/OK");
        EXPECT_EQ(c.commands, tactic.pauseCommands);
        EXPECT_EQ(c.pausedAfter, tactic.paused);
        EXPECT_EQ("ok", chosen());
    }
}

TEST_F(MessageBoxTest, stackedBoxesRestoreTheStateBeforeTheFirst)
{
    Ogre::OverlayContainer* pointer = cursor->getCursorGui();
    // Hidden before the first box, so this is the state that must come back after the last one.
    pointer->hide();
    showMessageBox(u"First", MsgBox::TYPE_OK, "MsgBox/OK|x = 1|!show_paused!");
    EXPECT_EQ(0.0f, sound.volume);
    EXPECT_TRUE(pointer->isVisible());
    // Both texts are short, so the second box takes the place of the first in the same overlay,
    // and one click below closes everything.
    showMessageBox(u"Second", MsgBox::TYPE_OK, "MsgBox/OK|chosen = 'second'");
    EXPECT_EQ(u"Second", element("MsgBox/MultiString")->getCaptionW());
    click("MsgBox/OK");
    EXPECT_EQ("second", chosen());
    // The volume was already 0 when the second box came up. Saving it again at that moment would
    // leave the game silent here.
    EXPECT_EQ(50.0f, sound.volume);
    EXPECT_FALSE(pointer->isVisible());
    EXPECT_FALSE(tactic.paused);   // the first box paused; the last close gives it back
}

TEST_F(MessageBoxTest, boxesOfTwoSizesAreAnsweredEachOnItsOwn)
{
    // Text of this length gets the big box, so it and the short text use different overlays and
    // can be up together.
    const StringW longText(MsgBox::BIG_TEXT_LENGTH, u'x');
    struct Case { const char* name; bool longFirst; const char* top; const char* below; };
    const Case cases[] = {{"long over short", false, "MsgBoxBig", "MsgBox"},
                          {"short over long", true, "MsgBox", "MsgBoxBig"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        scripts.getCurrentContext()->doString("chosen = ''");
        // Each code appends to "chosen", so the final "topbelow" proves both the order and that
        // neither ran twice.
        showMessageBox(c.longFirst ? longText : u"short", MsgBox::TYPE_OK, "MsgBox/OK|chosen = chosen .. 'below'");
        showMessageBox(c.longFirst ? u"short" : longText, MsgBox::TYPE_OK, "MsgBox/OK|chosen = chosen .. 'top'");
        EXPECT_EQ(0.0f, sound.volume);
        click(std::string(c.top) + "/OK");
        EXPECT_EQ("top", chosen());
        EXPECT_FALSE(visible(c.top));
        // The box below is still up, holds the input and its button works.
        EXPECT_TRUE(msgBoxShown());
        EXPECT_TRUE(visible(c.below));
        EXPECT_EQ(Ogre::OverlayManager::getSingleton().getByName(c.below),
                  OgreExt::GuiSystem::getSingleton().getCurrentKeeper());
        // One box is still up, so the sound stays off; it comes back after the second click.
        EXPECT_EQ(0.0f, sound.volume);
        click(std::string(c.below) + "/OK");
        EXPECT_EQ("topbelow", chosen());
        EXPECT_FALSE(msgBoxShown());
        EXPECT_EQ(nullptr, OgreExt::GuiSystem::getSingleton().getCurrentKeeper());
        EXPECT_EQ(50.0f, sound.volume);
    }
}

TEST_F(MessageBoxTest, hideMessageBoxTakesDownTheTopBoxAndGivesTheInputToTheOneBelow)
{
    showMessageBox(u"short", MsgBox::TYPE_OK, "MsgBox/OK|chosen = 'short'");
    showMessageBox(StringW(MsgBox::BIG_TEXT_LENGTH, u'x'), MsgBox::TYPE_OK, "MsgBox/OK|chosen = 'long'");
    // Takes down the box shown last and leaves the short one up, which gets the input back.
    hideMessageBox();
    EXPECT_FALSE(visible("MsgBoxBig"));
    EXPECT_TRUE(msgBoxShown());
    EXPECT_EQ(Ogre::OverlayManager::getSingleton().getByName("MsgBox"),
              OgreExt::GuiSystem::getSingleton().getCurrentKeeper());
    hideMessageBox();
    EXPECT_FALSE(msgBoxShown());
    EXPECT_FALSE(visible("MsgBox"));
    EXPECT_EQ(nullptr, OgreExt::GuiSystem::getSingleton().getCurrentKeeper());
    // Neither code ran, because hiding a box is not an answer.
    EXPECT_EQ("", chosen());
    EXPECT_EQ(50.0f, sound.volume);
}

TEST_F(MessageBoxTest, aBoxOfTheSizeBelowReplacesThatBoxOnTop)
{
    showMessageBox(u"first short", MsgBox::TYPE_OK, "MsgBox/OK|chosen = chosen .. 'first'");
    showMessageBox(StringW(MsgBox::BIG_TEXT_LENGTH, u'x'), MsgBox::TYPE_OK, "MsgBox/OK|chosen = chosen .. 'long'");
    // The third box needs the overlay that the first one still holds beneath the long box. It
    // takes over that overlay and moves to the top, and the first box is dropped together with its
    // code.
    showMessageBox(u"second short", MsgBox::TYPE_OK, "MsgBox/OK|chosen = chosen .. 'second'");
    EXPECT_EQ(Ogre::OverlayManager::getSingleton().getByName("MsgBox"),
              OgreExt::GuiSystem::getSingleton().getCurrentKeeper());
    EXPECT_EQ(u"second short", element("MsgBox/MultiString")->getCaptionW());
    click("MsgBox/OK");
    EXPECT_EQ("second", chosen());
    EXPECT_TRUE(msgBoxShown());
    click("MsgBoxBig/OK");
    // Two clicks are enough for three shown boxes, and "first" does not appear in the result.
    EXPECT_EQ("secondlong", chosen());
    EXPECT_FALSE(msgBoxShown());
}

TEST_F(MessageBoxTest, cursorTakenForDirectControlStaysShown)
{
    Ogre::OverlayContainer* pointer = cursor->getCursorGui();
    pointer->hide();
    showMessageBox(u"Text", MsgBox::TYPE_OK, "");
    // The cursor was hidden before the box, so closing would hide it again; this call, made while
    // the box is up, keeps it shown.
    keepCursorAfterMessageBox();
    click("MsgBox/OK");
    EXPECT_TRUE(pointer->isVisible());

    // The other way to end with a visible cursor: it was already shown before the box, and closing
    // restores just that, without the call.
    pointer->show();
    showMessageBox(u"Text", MsgBox::TYPE_OK, "");
    click("MsgBox/OK");
    EXPECT_TRUE(pointer->isVisible());
}

TEST_F(MessageBoxTest, hideMessageBoxRunsNothingButRestoresSoundAndPause)
{
    showMessageBox(u"Text", MsgBox::TYPE_YES_NO, "!show_paused!|" + YES_NO);
    EXPECT_TRUE(tactic.paused);
    hideMessageBox();
    EXPECT_FALSE(msgBoxShown());
    EXPECT_FALSE(visible("MsgBox"));
    EXPECT_EQ("", chosen());
    EXPECT_EQ(50.0f, sound.volume);
    EXPECT_FALSE(tactic.paused);
    // A second box after a hidden one shows whether hiding really ended the silence. If 0 had been
    // kept as the saved volume, closing this box would restore 0.
    showMessageBox(u"Again", MsgBox::TYPE_OK, "");
    click("MsgBox/OK");
    EXPECT_EQ(50.0f, sound.volume);   // the silence of the hidden box was not saved as the volume
}

TEST_F(MessageBoxTest, pictureDefaultsToUniversalOnBothBoxes)
{
    showMessageBox(u"Text", MsgBox::TYPE_OK, "");
    EXPECT_EQ("GUI/MessagePictures/Universal", element("MsgBox/Picture")->getOverlayElement()->getMaterialName());
    // The picture is set on the big box too, although the short text brings up the other one.
    EXPECT_EQ("GUI/MessagePictures/Universal", element("MsgBoxBig/Picture")->getOverlayElement()->getMaterialName());
    hideMessageBox();
    // The last argument is the picture's name without its path; the material looked up is
    // "GUI/MessagePictures/Warning".
    showMessageBox(u"Text", MsgBox::TYPE_OK, "", "", "", true, "Warning");
    EXPECT_EQ("GUI/MessagePictures/Warning", element("MsgBox/Picture")->getOverlayElement()->getMaterialName());
    hideMessageBox();
    // A task names the picture after itself; the data has none of that name.
    showMessageBox(u"Text", MsgBox::TYPE_OK, "", "", "", true, "Task_un0");
    const Ogre::OverlayElement& picture = *element("MsgBox/Picture")->getOverlayElement();
    EXPECT_EQ("GUI/MessagePictures/Universal", picture.getMaterialName());
    // Checks the material object too, since a name alone could be set without a material behind
    // it. The assertion stops the test before the next line would use a null pointer.
    ASSERT_TRUE(picture.getMaterial());
    EXPECT_EQ("GUI/MessagePictures/Universal", picture.getMaterial()->getName());
}

TEST_F(MessageBoxTest, addTextAppendsLineBreaksAndTextToBothBoxes)
{
    element("MsgBox/MultiString")->setCaptionW(u"A");
    element("MsgBoxBig/MultiString")->setCaptionW(u"B");
    // The number is the count of line breaks put before the text: "A" with 2 becomes "A", two
    // breaks and "more". No box has to be up for this.
    MsgBox::addTextToTextArea(u"more", 2);
    EXPECT_EQ(u"A\n\nmore", element("MsgBox/MultiString")->getCaptionW());
    EXPECT_EQ(u"B\n\nmore", element("MsgBoxBig/MultiString")->getCaptionW());
}

// A 600 x 300 pixel frame, which the box centres in the 800 x 600 window; the
// buttons' row 200 pixels below its top: Yes at x 200..350, No at x 450..600,
// both at y 370..420 of the window.
static std::string placedBoxOverlay(const std::string& box)
{
    // The sizes are explicit because real mouse positions are tested against them. Centring puts
    // the frame at (800 - 600) / 2 = 100 and (600 - 300) / 2 = 150. Yes therefore starts at x 100
    // + 100 = 200 and y 150 + 200 + 20 = 370.
    return box + "\n{\n zorder 500\n container Panel(" + box + "/Frame)\n {\n"
           "  metrics_mode pixels\n  width 600\n  height 300\n"
           "  element TextArea(" + box + "/MultiString) { metrics_mode pixels\n width 600\n height 20 }\n"
           "  element Panel(" + box + "/Picture) { metrics_mode pixels\n width 64\n height 64 }\n"
           "  container Panel(" + box + "/BackPanel)\n  {\n"
           "   metrics_mode pixels\n   top 200\n   width 600\n   height 100\n"
           "   element Button(" + box + "/OK) { metrics_mode pixels\n left 225\n top 20\n width 150\n height 50 }\n"
           "   element Button(" + box + "/Yes) { metrics_mode pixels\n left 100\n top 20\n width 150\n height 50 }\n"
           "   element Button(" + box + "/No) { metrics_mode pixels\n left 350\n top 20\n width 150\n height 50 }\n"
           "  }\n }\n}\n";
}

// The whole path under a display: a click pushed through SDL onto a button of
// a Yes/No box runs that button's code, and closing the box gives back the
// pause it took, the sound and the hidden cursor.
TEST(MessageBoxWindow, realClickOnAButtonRunsItsCodeAndRestoresPauseSoundAndCursor)
{
    // This test doesn't use the fixture, because it needs a real window instead of the headless
    // GUI. It therefore installs the globals itself and clears them at the end.
    GuiScriptWindow window;
    if (!window.available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    FakeResourceProvider provider;
    provider.copies["GUI.st"] = {tableBytes("h\nS_Yes\nJa\nS_No\nNein")};
    GuiTextLocalizer localizer;
    setGuiTextLocalizer(&localizer);
    GuiHeadless::parse(placedBoxOverlay("MsgBox") + placedBoxOverlay("MsgBoxBig"), "msgbox-window.overlay");
    OgreExt::CursorOverlay cursor;
    FakeTactic tactic;
    FakeSound sound;
    setTacticLevelAccess(&tactic);
    setSoundVolumeControl(&sound);
    ScriptManager scripts;
    scripts.getCurrentContext()->doString("chosen = ''");
    window.frame();   // the overlays learn the window's size

    struct Case { int x; const char* chosen; };
    // 525 is the middle of No, which spans 450 to 600, and 275 the middle of Yes, which spans 200
    // to 350.
    for (const Case& c : {Case{525, "no"}, Case{275, "yes"}})
    {
        SCOPED_TRACE(c.chosen);
        scripts.getCurrentContext()->doString("chosen = ''");
        // Showing the box makes the cursor visible, so it is hidden again to have something to
        // restore in this round.
        cursor.getCursorGui()->hide();
        tactic.pauseCommands.clear();
        showMessageBox(u"Sure?", MsgBox::TYPE_YES_NO, "!show_paused!|" + YES_NO);
        EXPECT_TRUE(tactic.paused);
        EXPECT_EQ(0.0f, sound.volume);
        EXPECT_TRUE(cursor.getCursorGui()->isVisible());
        window.frame();

        // The cursor is placed one pixel left of the target, at 524 for No, and then moved by 1,
        // so the button is reached by a real mouse movement. The position is given as a fraction
        // of the window; 395 is the middle of the button's height, 370 to 420.
        window.engine.input->setCursorPosition(float(c.x - 1) / GuiScriptWindow::WIDTH,
                                               395.0f / GuiScriptWindow::HEIGHT);
        window.moveBy(1, 0);
        window.button(true);
        window.button(false);
        // The checks wait for two more frames, so that the pushed events are handled before the
        // answer is read.
        window.frame();
        window.frame();

        EXPECT_EQ(c.chosen, scripts.getCurrentContext()->getGlobal("chosen").getString());
        EXPECT_FALSE(msgBoxShown());
        // The outer parentheses are needed: without them the preprocessor would split the macro's
        // arguments at the comma inside the braces.
        EXPECT_EQ((std::vector<bool>{true, false}), tactic.pauseCommands);
        EXPECT_FALSE(tactic.paused);
        EXPECT_EQ(50.0f, sound.volume);
        EXPECT_FALSE(cursor.getCursorGui()->isVisible());
    }
    // The fakes and the localizer are local objects, so the global pointers to them are cleared
    // before they go out of scope.
    setTacticLevelAccess(nullptr);
    setSoundVolumeControl(nullptr);
    setGuiTextLocalizer(nullptr);
}

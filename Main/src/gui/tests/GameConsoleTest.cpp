/*
 * Checks an in-game console that runs lines of script: showing and hiding, running the prompt,
 * output, history, tab completion and the clipboard. The fixture first builds the overlay elements
 * under the names the console looks up, then open() creates and shows the console, and key() feeds
 * it events. Results are read back from the prompt's caption, the message area, the history and
 * the globals of the script context that test and console share. History is also followed through
 * a compressed file from one console to the next. The closing tests stand outside the fixture,
 * with a different message element, with no elements, and with a real window.
 */
#include "GameConsole.h"

#include "Clipboard.h"
#include "GuiHeadless.h"
#include "GuiScriptWindow.h"
#include "ScriptTestSupport.h"

#include <OgreExt/GuiManager.h>
#include <OgreExt/KeyCode.h>
#include <OgreExt/KeyEvent.h>
#include <OgreExt/TextBoxGuiElement.h>

#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>
#include <OgreTextAreaOverlayElement.h>

#include <gtest/gtest.h>

#include <fstream>

using OgreExt::KeyEvent;

namespace
{
// Replaces the system clipboard, so copied text can be read from `text` and a test can put there
// what is to be pasted. An empty text counts as nothing to paste: getText() then returns false.
struct FakeClipboard : Clipboard
{
    bool setText(const std::u16string& t) override
    {
        text = t;
        return true;
    }
    bool getText(std::u16string& t) override
    {
        t = text;
        return !text.empty();
    }
    std::u16string text;
};

// The overlay "SS/GameConsole" as the overlay scripts describe it: a back
// panel holding the message area (with its text area) and the prompt.  The
// message area holds three lines of text.
class GameConsoleTest : public ::testing::Test
{
protected:
    GameConsoleTest() : context(new ScriptContext("Default"))
    {
        OgreExt::GuiManager& gui = OgreExt::GuiManager::getSingleton();
        overlay = Ogre::OverlayManager::getSingleton().create("SS/GameConsole");
        auto* back = static_cast<Ogre::OverlayContainer*>(
            gui.createGuiElement("Panel", "SS/GameConsole/BackPanel")->getOverlayElement());
        // With a height of 0.5 the panel starts just above the screen; showing the console brings
        // its top to 0.
        back->setTop(-0.5f);
        back->setHeight(0.5f);
        auto* message = static_cast<Ogre::OverlayContainer*>(
            gui.createGuiElement("Panel", "SS/GameConsole/Message")->getOverlayElement());
        message->setHeight(0.1f);
        auto* text = static_cast<Ogre::TextAreaOverlayElement*>(
            gui.createGuiElement("TextArea", "SS/GameConsole/Message/textArea")->getOverlayElement());
        // The message height of 0.1 divided by 0.03 is 3.3, of which three whole lines count.
        text->setCharHeight(0.03f);
        message->addChild(text);
        prompt = dynamic_cast<OgreExt::TextBoxGuiElement*>(
            gui.createGuiElement("TextBox", "SS/GameConsole/Prompt")->getOverlayElement());
        prompt->setHeight(0.04f);
        back->addChild(message);
        back->addChild(prompt);
        overlay->add2D(back);
        captureAlerts(*context);
    }

    // The new console is constructed before the pointer lets go of an old one. A test that opens a
    // second console therefore resets `console` first, so that the old one has finished with the
    // history file before it is read again.
    void open(const char* historyFile = nullptr)
    {
        console = std::make_unique<GameConsole>(historyFile, context);
        console->setClipboard(&clipboard);
        console->setConsoleSupport(true);
        console->show();
        // Showing sizes the message area by the viewport, which has no pixels without a window.
        setMessageHeight(0.1f);
    }
    // Decides how many lines fit: a height of 1.0 has room for 33 lines of 0.03, so tests that
    // compare the complete output lose nothing off the top.
    void setMessageHeight(float height)
    {
        OgreExt::GuiManager::getSingleton().findGuiElement("SS/GameConsole/Message")->getOverlayElement()->setHeight(height);
    }

    // A key as the event processor delivers it: pressed, clicked, released.
    void key(int code, int modifiers = 0, char16_t typed = 0)
    {
        KeyEvent pressed(nullptr, KeyEvent::KEY_PRESSED, 0, modifiers, code);
        console->keyPressed(&pressed);
        // The typed character travels with the click; the press and the release carry just the key
        // code.
        KeyEvent clicked(nullptr, KeyEvent::KEY_CLICKED, 0, modifiers, code, typed);
        console->keyClicked(&clicked);
        KeyEvent released(nullptr, KeyEvent::KEY_RELEASED, 0, modifiers, code);
        console->keyReleased(&released);
    }
    // Text is taken from the typed character and not from the key code, so one code serves for
    // every letter.
    void type(const std::u16string& text)
    {
        for (char16_t c : text)
            key(OgreExt::KC_A, 0, c);
    }
    // Puts the line into the prompt in one go, replacing what was there, and runs it with Return.
    void enter(const std::u16string& line)
    {
        prompt->setCaptionW(line);
        key(OgreExt::KC_RETURN);
    }
    StringW messageText() { return OgreExt::GuiManager::getSingleton().findGuiElement("SS/GameConsole/Message")->getCaptionW(); }
    void clearMessage() { OgreExt::GuiManager::getSingleton().findGuiElement("SS/GameConsole/Message")->setCaptionW(u""); }

    // Members are built in this order and destroyed in reverse, so the environment and the
    // headless GUI exist before the script context and the elements made in the constructor.
    ScriptTestEnvironment env;
    GuiHeadless gui;
    ScriptContextRef context;
    Ogre::Overlay* overlay = nullptr;
    OgreExt::TextBoxGuiElement* prompt = nullptr;
    FakeClipboard clipboard;
    // Declared last and so destroyed first, while the clipboard, prompt and context it works with
    // still exist.
    std::unique_ptr<GameConsole> console;
};

const int CTRL = OgreExt::InputEvent::CTRL_MASK;
}

// Console support alone decides whether show() has an effect: without it the script call succeeds
// but nothing appears, and with it even show(false) shows the console.
TEST_F(GameConsoleTest, showsOnlyWithConsoleSupportWhateverTheArgument)
{
    console = std::make_unique<GameConsole>(nullptr, context);
    for (const char* call : {"CONSOLE:show(true)", "CONSOLE:show(false)", "CONSOLE:show()"})
    {
        SCOPED_TRACE(call);
        console->setConsoleSupport(false);
        ASSERT_EQ(0, context->doString(call));
        EXPECT_FALSE(isConsoleVisible());
        console->setConsoleSupport(true);
        ASSERT_EQ(0, context->doString(call));
        EXPECT_TRUE(isConsoleVisible());
        // Hiding here lets the next call start from a hidden console, so its result cannot be left
        // over from this one.
        ASSERT_EQ(0, context->doString("CONSOLE:hide()"));
        EXPECT_FALSE(isConsoleVisible());
    }
    console->show();
    const Ogre::OverlayElement* back =
        OgreExt::GuiManager::getSingleton().findGuiElement("SS/GameConsole/BackPanel")->getOverlayElement();
    EXPECT_EQ(0.0f, back->getTop());
    const float viewport = static_cast<float>(Ogre::OverlayManager::getSingleton().getViewportHeight());
    // The message area gets what the prompt leaves of the half screen: 0.5 times the viewport
    // height, less 0.04. For a viewport of 0 pixels that is negative, hence the height set again
    // in open().
    EXPECT_FLOAT_EQ(0.5f * viewport - 0.04f,
                    OgreExt::GuiManager::getSingleton().findGuiElement("SS/GameConsole/Message")->getOverlayElement()->getHeight());
    EXPECT_TRUE(prompt->hasKeyFocus());
}

// An empty result means success. Otherwise it starts with Lua's status, 2 for an error while
// running and 3 for a line that does not compile; the number tells the two apart, as the wording
// is the same.
TEST_F(GameConsoleTest, runLineReportsLuasStatus)
{
    open();
    const struct { const char16_t* line; const char16_t* result; } cases[] = {
        {u"x = 1 + 1", u""},
        {u"error('boom')", u"2 - syntax error."},
        {u"x = = 1", u"3 - syntax error."},
        {u"", u""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(utf16ToUtf8(c.line));
        EXPECT_EQ(c.result, console->runLine(c.line));
    }
    // The first line's value is still there: "x = = 1" never compiled, so it could not touch x.
    EXPECT_EQ(2.0, context->getGlobal("x").getNumber());
}

TEST_F(GameConsoleTest, enterRunsThePromptAndShowsTheOutcome)
{
    open();
    setMessageHeight(1.0f);
    clearMessage();
    type(u"y=7");
    key(OgreExt::KC_RETURN);
    EXPECT_EQ(7.0, context->getGlobal("y").getNumber());
    EXPECT_EQ(u"", prompt->getCaptionW());
    enter(u"error('x')");
    enter(u"y = = 1");
    // Each entry is an empty line, the echoed input and, if there is one, the result. "y=7"
    // succeeded and so has no result line.
    EXPECT_EQ(u"\ny=7\n\nerror('x')\n2 - syntax error.\n\ny = = 1\n3 - syntax error.\n", messageText());
    // Lines that failed are kept as well, so they can be fetched back and corrected.
    EXPECT_EQ((std::vector<StringW>{u"y=7", u"error('x')", u"y = = 1"}), console->getHistory());
}

TEST_F(GameConsoleTest, printKeepsOnlyWholeLinesThatFit)
{
    open();
    clearMessage();
    for (const char* line : {"one", "two", "three", "four"})
        console->println(line);
    // Three lines fit, so the fourth pushes out "one".
    EXPECT_EQ(u"two\nthree\nfour\n", messageText());
    // Passing false leaves the line open, so "ve" continues "fi". The two make one line and push
    // out just one older line, "two".
    console->print(u"fi", false);
    console->print(u"ve", true);
    EXPECT_EQ(u"three\nfour\nfive\n", messageText());
    // print() without an argument writes "[null]" and does not end the line, so the "x" lands
    // right behind it.
    ASSERT_EQ(0, context->doString("CONSOLE:print() CONSOLE:println('x')"));
    EXPECT_EQ(u"four\nfive\n[null]x\n", messageText());
}

TEST_F(GameConsoleTest, historyKeepsFiftyDifferentLinesNewestLast)
{
    open();
    // The values run from 0 to 54 and then 0 to 4 again. After the first 55 the history holds 5 to
    // 54; the repeated 0 to 4 had already dropped out, so they are added as new and push out 5 to
    // 9, leaving 10 first and 4 last.
    for (int i = 0; i < 60; ++i)
        console->addHistory(utf8ToUtf16("line " + std::to_string(i % 55)));
    const std::vector<StringW>& history = console->getHistory();
    ASSERT_EQ(50u, history.size());
    EXPECT_EQ(u"line 10", history.front());
    EXPECT_EQ(u"line 4", history.back());
    // A line that is already present moves to the end instead of being added twice, so the size
    // stays at 50.
    console->addHistory(u"line 20");
    EXPECT_EQ(u"line 20", history.back());
    EXPECT_EQ(50u, history.size());
    EXPECT_EQ(1, std::count(history.begin(), history.end(), u"line 20"));
}

TEST_F(GameConsoleTest, upAndDownBrowseTheHistoryWithWrapAround)
{
    open();
    // With an empty history both keys leave the prompt alone.
    key(OgreExt::KC_UP);
    key(OgreExt::KC_DOWN);
    EXPECT_EQ(u"", prompt->getCaptionW());
    for (const char16_t* line : {u"a", u"b", u"c"})
        console->addHistory(line);
    // Up starts at the newest line and goes from the oldest back to the newest; Down wraps the
    // other way, from "c" to "a".
    const struct { int key; const char16_t* shown; } steps[] = {
        {OgreExt::KC_UP, u"c"},   {OgreExt::KC_UP, u"b"},   {OgreExt::KC_UP, u"a"},   {OgreExt::KC_UP, u"c"},
        {OgreExt::KC_DOWN, u"a"}, {OgreExt::KC_DOWN, u"b"}, {OgreExt::KC_DOWN, u"c"}, {OgreExt::KC_DOWN, u"a"},
    };
    for (const auto& step : steps)
    {
        key(step.key);
        EXPECT_EQ(step.shown, prompt->getCaptionW());
    }
    // Adding a line restarts the browsing. Going on from "a" would have shown "b", but the next
    // Down shows the new line.
    console->addHistory(u"d");
    key(OgreExt::KC_DOWN);
    EXPECT_EQ(u"d", prompt->getCaptionW());
}

TEST_F(GameConsoleTest, historyFileKeepsFiftyUniqueLinesAcrossRuns)
{
    // The folder does not exist yet, as in a fresh installation.
    const std::string path = env.path("modules/common/ConsoleHistory.xgz");
    open(path.c_str());
    // A history file that does not exist yet is normal and must not be logged as a warning.
    EXPECT_FALSE(env.log.contains("WARNING"));
    // 0 to 59 and then 0 to 9 again: 10 to 59 remain after the first round, and the second pushes
    // out 10 to 19, so the file runs from 20 to 9.
    for (int i = 0; i < 70; ++i)
        enter(utf8ToUtf16("n = " + std::to_string(i % 60)));
    console.reset();
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file.good());
    // The file is gzip data, which begins with the bytes 1f 8b.
    EXPECT_EQ(0x1f, file.get());
    EXPECT_EQ(0x8b, file.get());

    // Emptied so that the message looked for below can come only from the second console.
    env.log.lines.clear();
    open(path.c_str());
    EXPECT_TRUE(env.log.has("GameConsole::GameConsole: Reading console history from " + path));
    const std::vector<StringW>& history = console->getHistory();
    ASSERT_EQ(50u, history.size());
    EXPECT_EQ(u"n = 20", history.front());
    EXPECT_EQ(u"n = 9", history.back());
    // Entering the oldest line again moves it to the end, and the next console must read back that
    // order, with 21 now first.
    enter(u"n = 20");
    console.reset();
    open(path.c_str());
    EXPECT_EQ(50u, console->getHistory().size());
    EXPECT_EQ(u"n = 21", console->getHistory().front());
    EXPECT_EQ(u"n = 20", console->getHistory().back());
}

TEST_F(GameConsoleTest, aHistoryThatCannotBeWrittenIsReportedOnce)
{
    // A plain file stands where the history's folder should be.
    env.writeFile("blocked", "");
    const std::string path = env.path("blocked/ConsoleHistory.xgz");
    open(path.c_str());
    enter(u"n = 1");
    // Entering the line, saving explicitly and destroying the console are all occasions on which
    // the failed write could be logged. Together they may leave one error that names the path.
    console->saveHistory();
    console.reset();
    int errors = 0;
    for (const std::string& line : env.log.lines)
        errors += line.find("ERROR") != std::string::npos && line.find(path) != std::string::npos ? 1 : 0;
    EXPECT_EQ(1, errors);
}

TEST_F(GameConsoleTest, aCorruptHistoryFileStartsAnEmptyHistory)
{
    // The first two bytes are those of gzip data, but a space stands where the compression method
    // belongs, so the content cannot be unpacked.
    env.writeFile("bad.xgz", "\x1f\x8b garbage");
    const std::string path = env.path("bad.xgz");
    open(path.c_str());
    EXPECT_TRUE(console->getHistory().empty());
    EXPECT_TRUE(env.log.contains("Failed to read console history..." + path));
}

TEST_F(GameConsoleTest, tabCompletesTheWordAtTheCaret)
{
    open();
    console->addAutocomplete("tl_create_unit", "[object] tl_create_unit ([string] template)");
    console->addAutocomplete("tl_create_group", "[object] tl_create_group ()");
    // A name that is registered twice keeps its first help text, as the expected lists below show.
    console->addAutocomplete("tl_create_unit", "second help is ignored");
    setMessageHeight(1.0f);
    // The word reaches to both sides of the caret: with the caret at 4 in "tl_create_u(1)" the
    // whole name is completed, "(1)" stays and the caret moves to 14, the end of the name. Several
    // matches are listed by name and change nothing, not even up to their common beginning.
    // Members such as "CONSOLE:print" are offered once the word contains the colon, so "CONS"
    // matches "CONSOLE" alone.
    const struct { const char16_t* caption; std::size_t caret; const char16_t* completed; std::size_t newCaret;
                   std::vector<std::string> listed; } cases[] = {
        {u"", 0, u"", 0, {}},
        {u"xyz", 3, u"xyz", 3, {}},
        {u"x = tl_create_u", 15, u"x = tl_create_unit", 18, {"tl_create_unit - [object] tl_create_unit ([string] template)"}},
        {u"tl_create_u(1)", 4, u"tl_create_unit(1)", 14, {"tl_create_unit - [object] tl_create_unit ([string] template)"}},
        {u"tl_cr", 5, u"tl_cr", 5, {"tl_create_group - [object] tl_create_group ()",
                                    "tl_create_unit - [object] tl_create_unit ([string] template)"}},
        {u"CONS", 4, u"CONSOLE", 7, {"CONSOLE - Global console object"}},
        {u"CONSOLE:p", 9, u"CONSOLE:p", 9, {"CONSOLE:print - CONSOLE:print ([string] text)",
                                            "CONSOLE:println - CONSOLE:println ([string] text)"}},
        {u"CONSOLE:h", 9, u"CONSOLE:hide", 12, {"CONSOLE:hide - CONSOLE:hide ([bool] immediately)"}},
        {u"tl2", 3, u"tl2", 3, {}},
        {u"a ", 2, u"a ", 2, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(utf16ToUtf8(c.caption));
        clearMessage();
        prompt->setCaptionW(c.caption);
        // The caret is a position within the caption, so it is set after the text.
        prompt->setCaretPos(c.caret);
        key(OgreExt::KC_TAB);
        EXPECT_EQ(c.completed, prompt->getCaptionW());
        EXPECT_EQ(c.newCaret, prompt->getCaretPos());
        std::string expected;
        // Without a match nothing is printed. Otherwise an empty line and a rule of 80 characters
        // come before the matches.
        if (!c.listed.empty())
        {
            expected = "\n";
            for (int i = 0; i < 40; ++i)
                expected += "=-";
            expected += "\n";
            for (const std::string& line : c.listed)
                expected += line + "\n";
        }
        EXPECT_EQ(expected, utf16ToUtf8(messageText()));
    }
}

TEST_F(GameConsoleTest, completionListFollowsScriptsAndRegistrars)
{
    open();
    // The console registers itself as the list that other code adds its completions to.
    EXPECT_EQ(console.get(), getScriptCompletionList());
    ASSERT_EQ(0, context->doString("CONSOLE:add_autocomplete('f', 'f ()') CONSOLE:remove_autocomplete('CONSOLE:hide')"
                                   " CONSOLE:remove_autocomplete('nothing')"));
    EXPECT_EQ("f ()", console->getCompletions().at("f"));
    EXPECT_EQ(0u, console->getCompletions().count("CONSOLE:hide"));
    EXPECT_EQ(0u, console->getCompletions().count("CONSOLE:add_autocomplete"));
    // One entry was added and one removed, so the count equals that of the console's own entries;
    // removing the unknown name changed nothing.
    EXPECT_EQ(5u, console->getCompletions().size());
}

TEST_F(GameConsoleTest, copyPasteAndClear)
{
    open();
    prompt->setCaptionW(u"print(1)");
    // There is no selection to make first: copying takes the whole prompt, and pasting replaces
    // all of it, even with the caret at 2.
    key(OgreExt::KC_C, CTRL);
    EXPECT_EQ(u"print(1)", clipboard.text);
    clipboard.text = u"pasted";
    prompt->setCaptionW(u"old text");
    prompt->setCaretPos(2);
    key(OgreExt::KC_V, CTRL);
    EXPECT_EQ(u"pasted", prompt->getCaptionW());
    key(OgreExt::KC_DELETE, CTRL);
    EXPECT_EQ(u"", prompt->getCaptionW());
    // The same key without Ctrl is ordinary typing.
    key(OgreExt::KC_C, 0, u'c');
    EXPECT_EQ(u"c", prompt->getCaptionW());
}

TEST_F(GameConsoleTest, keysReachThePromptOnlyWhileTheConsoleIsShown)
{
    open();
    type(u"ab");
    key(OgreExt::KC_ESCAPE);
    EXPECT_EQ(u"ab", prompt->getCaptionW());
    KeyEvent consumed(nullptr, KeyEvent::KEY_CLICKED, 0, 0, OgreExt::KC_A, u'x');
    // An event that someone else has already consumed must not type its character.
    consumed.consume();
    console->keyClicked(&consumed);
    EXPECT_EQ(u"ab", prompt->getCaptionW());
    hideConsole();
    type(u"cd");
    key(OgreExt::KC_RETURN);
    EXPECT_EQ(u"ab", prompt->getCaptionW());
    // The empty history shows that Return did not run the line in the hidden prompt.
    EXPECT_TRUE(console->getHistory().empty());
}

// The script context outlives the console, so CONSOLE can still be called from scripts. Destroying
// the console clears the global pointers, and a late call must end in a script error.
TEST_F(GameConsoleTest, consoleObjectFailsSafelyAfterTheConsoleIsGone)
{
    open();
    EXPECT_EQ(console.get(), theGameConsole);
    console.reset();
    EXPECT_EQ(nullptr, theGameConsole);
    EXPECT_EQ(nullptr, getScriptCompletionList());
    EXPECT_NE(0, context->doString("CONSOLE:println('late')"));
}

// Here the message element is itself the text area and has no child "textArea", so the line height
// comes from the element: 0.1 / 0.05 leaves room for two lines. Printing works although the
// console was never shown.
TEST(GameConsole, aMessageAreaThatIsATextAreaMeasuresItsOwnLines)
{
    ScriptTestEnvironment env;
    GuiHeadless gui;
    OgreExt::GuiManager& elements = OgreExt::GuiManager::getSingleton();
    Ogre::OverlayManager::getSingleton().create("SS/GameConsole");
    elements.createGuiElement("Panel", "SS/GameConsole/BackPanel");
    elements.createGuiElement("TextBox", "SS/GameConsole/Prompt");
    auto* message = static_cast<Ogre::TextAreaOverlayElement*>(
        elements.createGuiElement("TextArea", "SS/GameConsole/Message")->getOverlayElement());
    message->setCharHeight(0.05f);
    message->setHeight(0.1f);
    GameConsole console(nullptr, ScriptContextRef(new ScriptContext("Default")));
    for (const char* line : {"one", "two", "three"})
        console.println(line);
    EXPECT_EQ(u"two\nthree\n", elements.findGuiElement("SS/GameConsole/Message")->getCaptionW());
}

// None of the overlay elements is created. Showing and printing must get by without them, and
// runLine() needs just the script context.
TEST(GameConsole, missingElementsAreLoggedAndTheConsoleStillRunsLines)
{
    ScriptTestEnvironment env;
    GuiHeadless gui;
    ScriptContextRef context(new ScriptContext("Default"));
    GameConsole console(nullptr, context);
    console.setConsoleSupport(true);
    console.show();
    console.print(u"nothing to show it on", true);
    EXPECT_TRUE(env.log.contains("SS/GameConsole"));
    EXPECT_EQ(u"3 - syntax error.", console.runLine(u"= ="));
}

// Under a display: keys from the window system through the event processor,
// and the window system's own clipboard.
TEST(GameConsole, windowKeysRunCompleteCopyAndPaste)
{
    ScriptTestEnvironment env;
    GuiScriptWindow window;
    if (!window.available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    OgreExt::GuiManager& gui = OgreExt::GuiManager::getSingleton();
    Ogre::Overlay* overlay = Ogre::OverlayManager::getSingleton().create("SS/GameConsole");
    auto* back = static_cast<Ogre::OverlayContainer*>(
        gui.createGuiElement("Panel", "SS/GameConsole/BackPanel")->getOverlayElement());
    back->setDimensions(1.0f, 0.5f);
    auto* message = static_cast<Ogre::OverlayContainer*>(
        gui.createGuiElement("Panel", "SS/GameConsole/Message")->getOverlayElement());
    message->addChild(static_cast<Ogre::OverlayElement*>(
        gui.createGuiElement("TextArea", "SS/GameConsole/Message/textArea")->getOverlayElement()));
    auto* prompt = dynamic_cast<OgreExt::TextBoxGuiElement*>(
        gui.createGuiElement("TextBox", "SS/GameConsole/Prompt")->getOverlayElement());
    back->addChild(message);
    back->addChild(prompt);
    overlay->add2D(back);

    ScriptContextRef context(new ScriptContext("Default"));
    GameConsole console(nullptr, context);
    // Support must be on before show(), and the keys below reach the prompt only while the console
    // is shown.
    console.setConsoleSupport(true);
    console.addAutocomplete("answer_of_everything", "[number] answer_of_everything ()");
    console.show();
    ASSERT_TRUE(isConsoleVisible());

    prompt->setCaptionW(u"answer = 42");
    window.tap(SDL_SCANCODE_RETURN);
    // The key events wait in the queue until a frame handles them, so the results are checked
    // after it.
    window.frame();
    EXPECT_EQ(42.0, context->getGlobal("answer").getNumber());
    EXPECT_EQ(u"", prompt->getCaptionW());

    prompt->setCaptionW(u"x = answer_of");
    window.tap(SDL_SCANCODE_TAB);
    window.frame();
    EXPECT_EQ(u"x = answer_of_everything", prompt->getCaptionW());

    // Ctrl is held down around the tap so that C arrives with the modifier set, then released so
    // that later keys are plain again.
    window.key(true, SDL_SCANCODE_LCTRL);
    window.tap(SDL_SCANCODE_C);
    window.key(false, SDL_SCANCODE_LCTRL);
    window.frame();
    // No clipboard was given to this console, so the copied text arrives in the one SDL reads. SDL
    // returns an allocated string that the caller must free.
    char* copied = SDL_GetClipboardText();
    EXPECT_STREQ("x = answer_of_everything", copied);
    SDL_free(copied);

    // The two bytes c3 a9 are UTF-8 for one character and must reach the prompt as the single unit
    // U+00E9.
    SDL_SetClipboardText("pasted \xc3\xa9");
    prompt->setCaretPos(3);
    window.key(true, SDL_SCANCODE_LCTRL);
    window.tap(SDL_SCANCODE_V);
    window.key(false, SDL_SCANCODE_LCTRL);
    window.frame();
    EXPECT_EQ(u"pasted \u00e9", prompt->getCaptionW());
}

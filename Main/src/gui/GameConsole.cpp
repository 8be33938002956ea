/*
 * Turns key events into prompt edits, Lua calls, history steps and completions. The three key
 * handlers share the gate acceptsKeys; ordinary keys are handed to the prompt's text box, while
 * the console's own commands are carried out in keyReleased. An entered line goes into the
 * history, is echoed through print and run by runLine, whose failure text is printed after it. The
 * screen elements are looked up once in the constructor and may be null, so code that uses them
 * tests them first. The history is read at construction and written back by the destructor or an
 * explicit saveHistory.
 */
#include "GameConsole.h"

#include "Clipboard.h"
#include "FormatText.h"
#include "Log.h"
#include "ObjectAttribute.h"
#include "QMCC.h"
#include "ScriptClass.h"
#include "ScriptManager.h"

#include <OgreExt/EventProcessor.h>
#include <OgreExt/GuiElement.h>
#include <OgreExt/GuiManager.h>
#include <OgreExt/GuiSystem.h>
#include <OgreExt/KeyCode.h>
#include <OgreExt/KeyEvent.h>
#include <OgreExt/TextBoxGuiElement.h>

#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>
#include <OgreTextAreaOverlayElement.h>

#include <lua.hpp>

#include <cwctype>
#include <filesystem>
#include <exception>

GameConsole* theGameConsole = nullptr;

namespace
{
const char* const OVERLAY_NAME = "SS/GameConsole";

// Looked up by name on every call rather than kept, so the answer is null, not a stale pointer,
// when the overlay or its manager is gone.
Ogre::Overlay* consoleOverlay()
{
    Ogre::OverlayManager* overlays = Ogre::OverlayManager::getSingletonPtr();
    return overlays ? overlays->getByName(OVERLAY_NAME) : nullptr;
}

OgreExt::GuiElement* findElement(const std::string& name)
{
    return Ogre::OverlayManager::getSingletonPtr() ? OgreExt::GuiManager::getSingleton().findGuiElement(name)
                                                   : nullptr;
}

// A colon counts as a letter, so "CONSOLE:hide" is completed as one word; blanks, digits, dots and
// brackets end a word.
bool isWordCharacter(char16_t c)
{
    return c == u'_' || c == u':' || std::iswalpha(static_cast<wint_t>(c)) != 0;
}

// Wide strings, the type saveHistory writes, are taken as they are; another type is read through
// its text form, taken as UTF-8.
StringW wideValue(const AttributeRef& attribute)
{
    if (attribute->typeCode() == ATTR_WIDESTRING)
        return static_cast<const WideStringAttribute*>(attribute.get())->readValue();
    return utf8ToUtf16(attribute->toString());
}
}

bool isConsoleVisible()
{
    const Ogre::Overlay* overlay = consoleOverlay();
    return overlay && overlay->isVisible();
}

void hideConsole()
{
    Ogre::Overlay* overlay = consoleOverlay();
    if (!overlay || !overlay->isVisible())
        return;
    // Through the GUI system, so the modal stack gives the input back.
    if (OgreExt::GuiSystem* gui = OgreExt::GuiSystem::getSingletonPtr())
        gui->hide(overlay);
    else
        overlay->hide();
}

// The script object CONSOLE.  Its methods die with the console: a script
// keeping CONSOLE past that gets a Lua error.
class GameConsole::ScriptPart : public ScriptClass<GameConsole>
{
public:
    // Runs inside the console's own constructor, so it stores the reference and calls none of the
    // console's methods yet. The registered methods ignore the object a script passes as self;
    // there is one console to act on.
    ScriptPart(const ScriptContextRef& context, GameConsole& console) : ScriptClass(context), mConsole(console)
    {
        registerMethod("hide", &ScriptPart::hideImpl);
        registerMethod("show", &ScriptPart::showImpl);
        registerMethod("print", &ScriptPart::printImpl);
        registerMethod("println", &ScriptPart::printlnImpl);
        registerMethod("add_autocomplete", &ScriptPart::addAutocompleteImpl);
        registerMethod("remove_autocomplete", &ScriptPart::removeAutocompleteImpl);
        context->setGlobal("CONSOLE", makeScriptObject(&console));
    }

private:
    void hideImpl(LuaObject, bool) { hideConsole(); }
    void showImpl(LuaObject, bool immediately) { mConsole.show(immediately); }
    void printImpl(LuaObject, const char* text) { mConsole.print(utf8ToUtf16(text ? text : "[null]"), false); }
    void printlnImpl(LuaObject, const char* text) { mConsole.println(text); }
    void addAutocompleteImpl(LuaObject, std::string name, std::string help) { mConsole.addAutocomplete(name, help); }
    void removeAutocompleteImpl(LuaObject, std::string name) { mConsole.removeAutocomplete(name); }

    GameConsole& mConsole;
};

GameConsole::GameConsole(const char* historyFile, const ScriptContextRef& context)
    : mHistoryFile(historyFile ? historyFile : ""), mHasHistoryFile(historyFile != nullptr),
      mClipboard(&getSystemClipboard())
{
    theGameConsole = this;
    mScript = std::make_unique<ScriptPart>(context, *this);
    // Must come before the prompt and output calls below, which do nothing while the element
    // pointers are null.
    findElements();
    if (mBackPanel && mBackPanel->getOverlayElement()->isContainer())
        static_cast<Ogre::OverlayContainer*>(mBackPanel->getOverlayElement())->setChildrenProcessEvents(false);
    setPromptText(StringW());
    print(StringW(), true);

    const char* const entries[][2] = {{"CONSOLE", "Global console object"},
                                      {"CONSOLE:hide", "CONSOLE:hide ([bool] immediately)"},
                                      {"CONSOLE:show", "CONSOLE:show ([bool] immediately)"},
                                      {"CONSOLE:print", "CONSOLE:print ([string] text)"},
                                      {"CONSOLE:println", "CONSOLE:println ([string] text)"}};
    for (const auto& entry : entries)
        addAutocomplete(entry[0], entry[1]);

    if (OgreExt::EventProcessor* processor = OgreExt::EventProcessor::getSingletonPtr())
        processor->addKeyListener(this);
    if (mHasHistoryFile)
        loadHistory();
    setScriptCompletionList(this);
}

GameConsole::~GameConsole()
{
    // Another list may have been installed since; that one must stay.
    if (getScriptCompletionList() == this)
        setScriptCompletionList(nullptr);
    if (OgreExt::EventProcessor* processor = OgreExt::EventProcessor::getSingletonPtr())
        processor->removeKeyListener(this);
    // The save has to precede the clearing below, or an empty history would be written.
    saveHistory();
    mCompletions.clear();
    mHistory.clear();
    mScript.reset();
    theGameConsole = nullptr;
}

void GameConsole::findElements()
{
    OgreExt::GuiElement* prompt = findElement("SS/GameConsole/Prompt");
    mPrompt = prompt ? dynamic_cast<OgreExt::TextBoxGuiElement*>(prompt->getOverlayElement()) : nullptr;
    mMessage = findElement("SS/GameConsole/Message");
    mBackPanel = findElement("SS/GameConsole/BackPanel");
    // The overlay scripts are data a mod may break: the console then stays
    // usable from scripts and simply shows nothing.
    if (!mPrompt || !mMessage || !mBackPanel)
        logError("GameConsole::GameConsole",
                 "the overlay 'SS/GameConsole' lacks its text box 'Prompt', 'Message' or 'BackPanel'");
}

void GameConsole::show(bool)
{
    // Support is off until setConsoleSupport(true). The visibility test keeps an open console from
    // being shown as modal a second time.
    Ogre::Overlay* overlay = consoleOverlay();
    if (!mConsoleSupport || !overlay || overlay->isVisible())
        return;
    if (OgreExt::GuiSystem* gui = OgreExt::GuiSystem::getSingletonPtr())
        gui->showModal(overlay);
    else
        overlay->show();
    if (!mPrompt || !mMessage || !mBackPanel)
        return;
    mBackPanel->getOverlayElement()->setTop(0);
    mPrompt->changeKeyFocus(false);
    // The panel's height is taken as a share of the viewport, the prompt's as pixels: a panel of
    // 0.5 on a viewport of 1080 with a prompt of 24 leaves 516 for the output.
    const Ogre::Real viewportHeight = static_cast<Ogre::Real>(Ogre::OverlayManager::getSingleton().getViewportHeight());
    mMessage->getOverlayElement()->setHeight(mBackPanel->getOverlayElement()->getHeight() * viewportHeight
                                             - mPrompt->getHeight());
}

void GameConsole::print(const StringW& text, bool newLine)
{
    if (!mMessage)
        return;
    StringW caption = mMessage->getCaptionW() + text;
    if (newLine)
        caption += u'\n';
    // Only the newest lines that fit stay; whole lines drop out at the top.
    // The line height is the inner text area's; a message area that is a text
    // area itself measures its own lines.
    OgreExt::GuiElement* textElement = findElement(mMessage->getOverlayElement()->getName() + "/textArea");
    if (!textElement)
        textElement = mMessage;
    auto* textArea = dynamic_cast<Ogre::TextAreaOverlayElement*>(textElement->getOverlayElement());
    if (textArea)
    {
        // Counting from the end, each line break uses up one character height. With a height of 60
        // and characters of 20, the newest three breaks bring the rest to 40, 20 and 0 and stay; a
        // fourth gives -20, so the text up to and including that break is erased.
        Ogre::Real remaining = mMessage->getOverlayElement()->getHeight();
        for (std::size_t i = caption.size(); i-- > 0;)
        {
            if (caption[i] != u'\n')
                continue;
            remaining -= textArea->getCharHeight();
            if (remaining < 0)
            {
                caption.erase(0, i + 1);
                break;
            }
        }
    }
    mMessage->setCaptionW(caption);
}

void GameConsole::println(const char* text)
{
    print(utf8ToUtf16(text ? text : "[null]"), true);
}

void GameConsole::addAutocomplete(const std::string& name, const std::string& help)
{
    // An existing entry is left alone by emplace: to change a help text, remove the name first.
    mCompletions.emplace(name, help);
}

void GameConsole::removeAutocomplete(const std::string& name)
{
    mCompletions.erase(name);
}

StringW GameConsole::runLine(const StringW& line)
{
    ScriptManager* scripts = ScriptManager::getSingletonPtr();
    const ScriptContextRef context = scripts ? scripts->getCurrentContext() : mScript->getContext();
    int status = 0;
    try
    {
        status = context->doString(utf16ToUtf8(line));
    }
    catch (const std::exception& error)
    {
        // A function the line called failed in C++; the console stays usable.
        logError("GameConsole::runLine", std::string("the line failed: '") + error.what() + "'");
        status = LUA_ERRRUN;
    }
    // Any non-zero status gets the same wording, so a C++ exception, turned into LUA_ERRRUN above,
    // reads "2 - syntax error."
    if (status == 0)
        return StringW();
    return utf8ToUtf16(formatText("{0:d} - syntax error.", status));
}

void GameConsole::addHistory(const StringW& line)
{
    // A repeated line moves to the newest place instead of appearing twice: entering "a" after a,
    // b, c leaves b, c, a.
    const auto found = std::find(mHistory.begin(), mHistory.end(), line);
    if (found != mHistory.end())
        mHistory.erase(found);
    mHistory.push_back(line);
    if (mHistory.size() > MAX_HISTORY)
        mHistory.erase(mHistory.begin());
    mHistoryCursor = 0;
}

StringW GameConsole::getHistoryEntry(bool older)
{
    // With three entries, repeated Up from a fresh prompt moves the cursor to 1, 2 and 3, which
    // are the indices 2, 1 and 0 of the list, newest to oldest. One more Up starts again at the
    // newest.
    const auto count = static_cast<std::uint32_t>(mHistory.size());
    if (count == 0)
        return StringW();
    // Unsigned on purpose: Down from a fresh prompt wraps round to the newest entry.
    mHistoryCursor = older ? mHistoryCursor + 1 : mHistoryCursor - 1;
    if (mHistoryCursor > count)
        mHistoryCursor = 1;
    // Down from the newest entry reaches 0, the value reserved for not browsing, and so becomes
    // the oldest entry; the index below then stays within the list.
    if (mHistoryCursor == 0)
        mHistoryCursor = count;
    return mHistory[count - mHistoryCursor];
}

void GameConsole::recallHistory(bool older)
{
    // An empty entry leaves the prompt as it was, although the cursor has moved.
    const StringW entry = getHistoryEntry(older);
    if (!entry.empty())
        setPromptText(entry);
}

void GameConsole::loadHistory()
{
    // A first run simply has no history yet: nothing to warn about.
    std::error_code error;
    // The file may lie there under its plain name or with ".gz" added. These overloads report a
    // failed check through the error code instead of throwing.
    if (!std::filesystem::exists(mHistoryFile, error) && !std::filesystem::exists(mHistoryFile + ".gz", error))
    {
        logInfo("GameConsole::GameConsole", "No console history yet at " + mHistoryFile);
        return;
    }
    logInfo("GameConsole::GameConsole", "Reading console history from " + mHistoryFile);
    const AttributeRef tree = QMCC::restoreObject(mHistoryFile, std::string(), false);
    if (!tree || tree->typeCode() != ATTR_OBJECT)
    {
        logWarning("GameConsole::GameConsole", "Failed to read console history..." + mHistoryFile);
        return;
    }
    const ObjectAttributeRef object(tree);
    // Stops at the first missing number, so a file with Line1, Line2 and Line4 loads two lines.
    // Going through addHistory applies the rules for repeats and the size limit to an edited file
    // too.
    for (int i = 1;; ++i)
    {
        const AttributeRef& line = object->getChild("Line" + std::to_string(i));
        if (!line)
            break;
        addHistory(wideValue(line));
    }
}

void GameConsole::saveHistory()
{
    if (!mHasHistoryFile)
        return;
    logInfo("GameConsole::saveHistory", "Writing console history to " + mHistoryFile);
    const ObjectAttributeRef tree(new ObjectAttribute("ConsoleHistory"));
    // Numbered from 1 and oldest first, so that loadHistory rebuilds the same order.
    for (std::size_t i = 0; i < mHistory.size(); ++i)
        tree->addChild(AttributeRef(new WideStringAttribute("Line" + std::to_string(i + 1), mHistory[i])));
    // A fresh installation has no folder for it yet.
    const std::filesystem::path folder = std::filesystem::path(mHistoryFile).parent_path();
    std::error_code error;
    // A bare file name has no folder part to create. A failure here is not final: saveTree
    // decides, and the folder's error is merely added to the log line.
    if (!folder.empty())
        std::filesystem::create_directories(folder, error);
    if (QMCC::saveTree(mHistoryFile, tree, true))
        return;
    // The history is a convenience: one error line is enough, whatever the
    // number of later attempts.
    if (!mSaveFailureReported)
        logError("GameConsole::saveHistory", "Cannot write console history to " + mHistoryFile +
                                                 (error ? " (" + error.message() + ")" : std::string()));
    mSaveFailureReported = true;
}

StringW GameConsole::getPromptText() const
{
    return mPrompt ? mPrompt->getCaptionW() : StringW();
}

void GameConsole::setPromptText(const StringW& text)
{
    if (mPrompt)
        mPrompt->setCaptionW(text);
}

// Common gate of the key handlers: the console hears keys globally, so without the visibility test
// typing in the game would edit a hidden prompt.
bool GameConsole::acceptsKeys(const OgreExt::KeyEvent* event) const
{
    return event && !event->isConsumed() && isConsoleVisible();
}

void GameConsole::passToPrompt(OgreExt::KeyEvent* event)
{
    if (mPrompt)
        mPrompt->processEvent(event);
}

void GameConsole::keyClicked(OgreExt::KeyEvent* event)
{
    if (!acceptsKeys(event))
        return;
    switch (event->getKey())
    {
    case OgreExt::KC_ESCAPE:
    case OgreExt::KC_RETURN:
    case OgreExt::KC_NUMPADENTER:
    case OgreExt::KC_UP:
    case OgreExt::KC_DOWN:
        return;
    default:
        passToPrompt(event);
    }
}

void GameConsole::keyPressed(OgreExt::KeyEvent* event)
{
    if (!acceptsKeys(event))
        return;
    const int key = event->getKey();
    switch (key)
    {
    case OgreExt::KC_ESCAPE:
    case OgreExt::KC_TAB:
    case OgreExt::KC_RETURN:
    case OgreExt::KC_NUMPADENTER:
    case OgreExt::KC_UP:
    case OgreExt::KC_DOWN:
        return;
    default:
        // Ctrl+C and Ctrl+V are carried out in keyReleased; passed on here, they could reach the
        // text box as typing as well.
        if (event->isControlDown() && (key == OgreExt::KC_C || key == OgreExt::KC_V))
            return;
        passToPrompt(event);
    }
}

void GameConsole::keyReleased(OgreExt::KeyEvent* event)
{
    if (!acceptsKeys(event))
        return;
    // Read from the release event: if Ctrl was let go before the letter, the release goes to the
    // prompt like that of an ordinary key.
    const bool control = event->isControlDown();
    switch (event->getKey())
    {
    case OgreExt::KC_TAB:
        complete();
        return;
    case OgreExt::KC_RETURN:
    case OgreExt::KC_NUMPADENTER:
        enterLine();
        return;
    case OgreExt::KC_UP:
        recallHistory(true);
        return;
    case OgreExt::KC_DOWN:
        recallHistory(false);
        return;
    case OgreExt::KC_C:
        if (control)
            return copyPrompt();
        break;
    case OgreExt::KC_V:
        if (control)
            return pastePrompt();
        break;
    case OgreExt::KC_DELETE:
        if (control)
            return setPromptText(StringW());
        break;
    default:
        break;
    }
    passToPrompt(event);
}

void GameConsole::enterLine()
{
    const StringW line = getPromptText();
    // Stored before it runs, so a line that fails can be recalled and corrected. The echo also
    // comes first, which puts the line's own output below it.
    addHistory(line);
    print(u"\n" + line, true);
    const StringW result = runLine(line);
    if (!result.empty())
        print(result, true);
    setPromptText(StringW());
}

void GameConsole::copyPrompt()
{
    if (mClipboard)
        mClipboard->setText(getPromptText());
}

void GameConsole::pastePrompt()
{
    StringW text;
    // Pasting replaces the whole prompt, not just the part at the caret; when the clipboard yields
    // no text the prompt stays.
    if (mClipboard && mClipboard->getText(text))
        setPromptText(text);
}

void GameConsole::complete()
{
    const StringW caption = getPromptText();
    if (caption.empty())
        return;
    // The character left of the caret picks the word: in "x = CONS" with the caret at 8, start is
    // 7 and the word spans 4 to 8. A character that is no word character is taken alone.
    const std::size_t caret = mPrompt ? std::min(mPrompt->getCaretPos(), caption.size()) : caption.size();
    const std::size_t start = caret > 0 ? caret - 1 : 0;
    std::size_t begin = start;
    std::size_t end = start + 1;
    if (isWordCharacter(caption[start]))
    {
        while (begin > 0 && isWordCharacter(caption[begin - 1]))
            --begin;
        while (end < caption.size() && isWordCharacter(caption[end]))
            ++end;
    }
    const std::string word = utf16ToUtf8(caption.substr(begin, end - begin));

    // A script object's methods ("CONSOLE:hide") are offered only once the
    // word reaches past the object's name.
    std::vector<std::string> matches;
    for (const auto& entry : mCompletions)
    {
        const std::string& name = entry.first;
        if (name.compare(0, word.size(), word) != 0)
            continue;
        const std::size_t colon = name.find(':', word.size());
        // The word "CON" matches "CONSOLE", so "CONSOLE:hide" is passed over; for "CONSOLE:" the
        // search begins behind the colon and the methods are listed. This relies on the map's
        // order, in which "CONSOLE" comes before "CONSOLE:hide".
        if (colon != std::string::npos
            && std::find(matches.begin(), matches.end(), name.substr(0, colon)) != matches.end())
            continue;
        matches.push_back(name);
    }
    if (matches.empty())
        return;
    StringW separator = u"\n";
    for (int i = 0; i < 40; ++i)
        separator += u"=-";
    print(separator, true);
    for (const std::string& name : matches)
        print(utf8ToUtf16(name + " - " + mCompletions[name]), true);
    if (matches.size() != 1)
        return;
    const StringW completed = utf8ToUtf16(matches.front());
    // Text on both sides of the word is kept. A sole match "CONSOLE" turns "x = CONS" into "x =
    // CONSOLE" and puts the caret at 4 + 7 = 11.
    setPromptText(caption.substr(0, begin) + completed + caption.substr(end));
    if (mPrompt)
        mPrompt->setCaretPos(begin + completed.size());
}

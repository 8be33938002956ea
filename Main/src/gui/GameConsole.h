#pragma once

#include "ScriptCompletionList.h"
#include "ScriptContext.h"
#include "ScriptTarget.h"
#include "TextConvert.h"

#include <OgreExt/KeyListener.h>
#include <OgreExt/MouseListener.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace OgreExt
{
class GuiElement;
class KeyEvent;
class TextBoxGuiElement;
}
class Clipboard;

// The in-game console: a prompt that runs Lua lines, an output area, a
// history of entered lines kept in a gzip data-tree file, and completion with
// Tab from the list of script functions that registrars announce with help
// texts.  Its elements come from the overlay "SS/GameConsole" of the overlay
// scripts; it only looks them up.  Scripts reach it as the global CONSOLE.
// The application makes it during set-up, right after the script manager, and
// destroys it at shutdown; one instance, theGameConsole.  It hears keys as a
// global key listener of the event processor.  Main thread only.
class GameConsole : public OgreExt::MouseListener, public OgreExt::KeyListener, public ScriptCompletionList,
                    public ScriptTarget
{
public:
    static constexpr std::size_t MAX_HISTORY = 50;

    // `historyFile` may be null: the history is then neither read nor written.
    // Sets theGameConsole first and installs itself as the completion list.
    GameConsole(const char* historyFile, const ScriptContextRef& context);
    // Saves the history; clears theGameConsole last.
    ~GameConsole() override;
    GameConsole(const GameConsole&) = delete;
    GameConsole& operator=(const GameConsole&) = delete;

    // Without console support (the command line's "console") it never shows.
    void setConsoleSupport(bool on) { mConsoleSupport = on; }
    bool hasConsoleSupport() const { return mConsoleSupport; }
    // `immediately` is kept for the callers that pass it; showing never animates.
    void show(bool immediately = false);

    void print(const StringW& text, bool newLine);
    // Null prints "[null]".
    void println(const char* text);

    void addAutocomplete(const std::string& name, const std::string& help) override;
    void removeAutocomplete(const std::string& name) override;
    const std::map<std::string, std::string>& getCompletions() const { return mCompletions; }

    // Runs the line in the script manager's current context; the empty text on
    // success, else "<status> - syntax error." with Lua's status.
    StringW runLine(const StringW& line);

    void addHistory(const StringW& line);
    const std::vector<StringW>& getHistory() const { return mHistory; }
    // The entry the history cursor moves to, older or newer; empty without history.
    StringW getHistoryEntry(bool older);
    void recallHistory(bool older);
    // Creates the file's folder when missing; a failed save is logged once.
    void saveHistory();

    // Not owned; the system clipboard unless replaced.
    void setClipboard(Clipboard* clipboard) { mClipboard = clipboard; }

    void keyClicked(OgreExt::KeyEvent* event) override;
    void keyPressed(OgreExt::KeyEvent* event) override;
    void keyReleased(OgreExt::KeyEvent* event) override;

private:
    class ScriptPart;

    void findElements();
    void loadHistory();
    void complete();
    bool acceptsKeys(const OgreExt::KeyEvent* event) const;
    void passToPrompt(OgreExt::KeyEvent* event);
    void copyPrompt();
    void pastePrompt();
    void enterLine();
    StringW getPromptText() const;
    void setPromptText(const StringW& text);

    OgreExt::TextBoxGuiElement* mPrompt = nullptr;
    OgreExt::GuiElement* mMessage = nullptr;
    OgreExt::GuiElement* mBackPanel = nullptr;
    std::vector<StringW> mHistory;       // oldest first, no two equal
    std::uint32_t mHistoryCursor = 0;    // 0: not browsing; k: the k-th newest is shown
    std::string mHistoryFile;
    bool mHasHistoryFile = false;
    bool mSaveFailureReported = false;
    std::map<std::string, std::string> mCompletions;   // byte-wise name order
    bool mConsoleSupport = false;
    Clipboard* mClipboard = nullptr;
    std::unique_ptr<ScriptPart> mScript;
};

extern GameConsole* theGameConsole;

// Whether the overlay "SS/GameConsole" is shown.
bool isConsoleVisible();
// Hides it when it is shown.
void hideConsole();

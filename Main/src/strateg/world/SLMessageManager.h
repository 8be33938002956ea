#pragma once

#include "ObjectAttribute.h"
#include "SLMessageHandler.h"
#include "SLMessageList.h"
#include "ScriptGlobalOwner.h"
#include "TextConvert.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

// The campaign's message log: every event the player should learn of lands
// in the main screen's list as a dated header and a text made from a
// template of the special string table, optionally with a click action
// (SLMessageHandler) that a right-click on the text runs.  Also keeps the
// important messages, whose window stops the clock, and shows the level's
// modal and end message boxes.  One per campaign: the module makes it with
// the game and deletes it with the game; registers the log's script
// functions for its life.  Main thread only.
class SLMessageManager : public ScriptGlobalOwner
{
public:
    static constexpr const char* LOG_LIST = "SL/Main/MessageList";
    static constexpr const char* IMPORTANT_LIST = "ImportandMessages_Messages";
    static constexpr const char* IMPORTANT_OVERLAY = "SL/ImportandMessages";
    static constexpr const char* DEADLY_LANDING_KEY = "IDS_MSG_OnDeadlyLandingOnBase";

    // On the screen's two lists.  Sets theSLMessageManager.
    SLMessageManager();
    // On the given lists (tests).
    SLMessageManager(std::unique_ptr<SLMessageList> log, std::unique_ptr<SLMessageList> important);
    // Closes the important window and empties the log; clears
    // theSLMessageManager when it is this one.
    virtual ~SLMessageManager();

    // Fills the key's template with the two parameters, adds it and plays the
    // event's sound.
    void postMessage(const std::string& key, const StringW& par1, const StringW& par2);
    // The key's template with "%name%" (else "%par1%") := par1, "%player%"
    // (else "%par2%") := par2, "%par3%" := par3, "%par4%" := par4, first
    // occurrences only; empty for a key without template.
    StringW fillText(const std::string& key, const StringW& par1, const StringW& par2, const StringW& par3,
                     const StringW& par4) const;
    // Adds a message (header and text line) without template; `red` colours
    // the text line as a danger.
    void addLine(const StringW& text, bool red);
    // The click action the next added message takes.
    void setHandler(const SLMessageHandler& handler) { mPendingHandler = handler; }
    const SLMessageHandler& getPendingHandler() const { return mPendingHandler; }

    void showImportantMessages(const StringW& text, const SLMessageHandler& handler);
    // Once a frame: shows the important window one frame after a message
    // came in.
    void showPendingImportant();
    bool isImportantPending() const { return mImportantPending; }
    bool isImportantShown() const;
    void closeImportantMessages();
    const std::map<StringW, SLMessageHandler>& getImportantMessages() const { return mImportantMessages; }

    // A box with one OK button; `picture` empty for the default one.  Both
    // pause a running calendar first; tests record the text of either.
    virtual void showModalMessage(const StringW& text, const std::string& picture);
    // Its OK button runs "sl_close_end_message_btn()"; tests record the text.
    virtual void showEndMessage(const StringW& text);
    bool isMessageBoxShown() const;

    // A click on the log with the event's modifier bits: a right-click runs
    // the selected line's handler, if any.
    void onLogClicked(int modifiers);

    // The section "MessageManager" of a campaign save.  `load` returns false
    // and leaves an empty log when the parent has no such section.
    bool save(const ObjectAttributeRef& parent) const;
    bool load(const ObjectAttributeRef& parent);

    // Line key → handler; a line's key is its index plus the offset.
    const std::map<std::int32_t, SLMessageHandler>& getHandlers() const { return mHandlers; }
    std::int32_t getHandlersOffset() const { return mHandlersOffset; }
    // The handler of the line at `index` now, or null.
    const SLMessageHandler* getHandlerOfLine(int index) const;

    static const Ogre::ColourValue HEADER_COLOUR;
    // The header's width in pixels, measured with the header's font.
    static constexpr int HEADER_WIDTH = 330;
    static constexpr const char* HEADER_FONT_TEMPLATE = "SL/Templates/ArialBold10";

private:
    void construct();
    StringW makeHeader() const;
    void trimLog();
    Ogre::ColourValue getRedColour() const;
    void pauseRunningCalendar() const;
    void playEventSound(const std::string& key) const;

    void setMsgHandlerImpl(const std::string& name, std::int32_t px, std::int32_t py, std::int32_t base,
                           std::int32_t battleId);
    void selectLastMsgImpl();
    void closeImportantMessagesImpl();
    void showImportantMessagesImpl();

    std::unique_ptr<SLMessageList> mLog;
    std::unique_ptr<SLMessageList> mImportant;
    std::int32_t mHandlersOffset = 0;
    std::map<std::int32_t, SLMessageHandler> mHandlers;
    SLMessageHandler mPendingHandler;
    std::map<StringW, SLMessageHandler> mImportantMessages;
    bool mImportantPending = false;
};

extern SLMessageManager* theSLMessageManager;

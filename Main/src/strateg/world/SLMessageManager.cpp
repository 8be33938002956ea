/*
 * Keeps the strategic log and the important-messages window, and ties messages to the actions
 * their clicks perform. A script first sets a pending handler; the next line added takes it over,
 * and a click on that line runs it. Each log message is two lines, a dated header and its text,
 * and the oldest pair is dropped once the log is too long. Handlers are keyed by line index plus
 * mHandlersOffset, so trimming need not renumber them, and the keys are saved together with that
 * offset. Important messages are found by their text and appear in two steps:
 * showImportantMessages queues them, showPendingImportant opens the window.
 */
#include "SLMessageManager.h"

#include "ConfigValues.h"
#include "Log.h"
#include "MessageBox.h"
#include "OverlayAccess.h"
#include "SLDateTime.h"
#include "SLLevelHost.h"
#include "SLMapStateMachine.h"
#include "SLMessageListBox.h"
#include "SLOptionSource.h"
#include "SLStrategMap.h"
#include "SLTextHelpers.h"
#include "ScriptContext.h"
#include "ScriptManager.h"
#include "TreeValues.h"
#include "ValueText.h"

#include <OgreExt/EventProcessor.h>
#include <OgreExt/InputEvent.h>
#include <OgreExt/KeyCode.h>

#include <OgreStringConverter.h>

#include <algorithm>
#include <cstdlib>

SLMessageManager* theSLMessageManager = nullptr;

const Ogre::ColourValue SLMessageManager::HEADER_COLOUR(1.0f, 0.74f, 0.29f, 1.0f);

namespace
{
const char* const MESSAGES_SECTION = "MessageManager";
const char* const MESSAGES_LOAD_FUNCTION = "SLMessageManager::load";
const char* const ENEMY_DETECTION_KEY = "IDS_MSG_OnEnemyDetection";
// The load knows header lines by these five characters; a change here must also change the length
// compared there, and headers in older saves would no longer be recognised.
const char* const HEADER_START = "--- [";
const char* const PAUSE_SCRIPT = "sl_main_pausebtn()";
const std::int32_t DEFAULT_MAX_MESSAGES = 200;
const char* const DEFAULT_RED = ".49 .12 .07";

// Replaces one occurrence at most; a text without the marker stays as it is.
void replaceFirstMarker(StringW& text, const char16_t* marker, const StringW& value)
{
    const StringW wanted(marker);
    const std::size_t at = text.find(wanted);
    if (at != StringW::npos)
        text.replace(at, wanted.size(), value);
}

bool messageHasMarker(const StringW& text, const char16_t* marker)
{
    return text.find(StringW(marker)) != StringW::npos;
}

bool isControlHeld()
{
    OgreExt::EventProcessor* processor = OgreExt::EventProcessor::getSingletonPtr();
    if (processor == nullptr)
        return false;
    const OgreExt::InputReader* reader = processor->getInputReader();
    return reader->isKeyDown(OgreExt::KC_LCONTROL) || reader->isKeyDown(OgreExt::KC_RCONTROL);
}

void runMessageScript(const std::string& code)
{
    if (ScriptManager* scripts = ScriptManager::getSingletonPtr())
        scripts->getCurrentContext()->doString(code);
}

// A saved line key: an integer, or a text that is one whole; false for
// anything else.
bool readLineKey(const AttributeRef& line, std::int32_t& key)
{
    if (!line)
        return false;
    const std::string text = line->toString();
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The whole text must be a number: "12" passes, "12a" stops at the 'a' and fails. Empty text
    // needs its own test, since strtol then stops at the terminator just as after a full number.
    // The range test guards the cast where long is wider than 32 bits.
    if (text.empty() || end == nullptr || *end != '\0' || value < INT32_MIN || value > INT32_MAX)
        return false;
    key = static_cast<std::int32_t>(value);
    return true;
}

// A saved line: a wide text as written, or any other leaf by its text.
StringW savedLineText(const AttributeRef& child)
{
    // The type code is checked first because the static cast below it does no check of its own.
    if (child->typeCode() == ATTR_WIDESTRING)
        return static_cast<const WideStringAttribute*>(child.get())->readValue();
    return utf8ToUtf16(child->toString());
}

// How many numbered children a count may walk: never more than the section
// holds, so a corrupt count cannot spin.
std::int32_t boundedCount(const ObjectAttributeRef& section, const char* name)
{
    const std::int32_t count = readChildValue<IntegerAttribute>(section, name, 0, false, MESSAGES_LOAD_FUNCTION);
    const auto children = static_cast<std::int64_t>(section->childCount());
    // A count of -5 becomes 0, and one of 1000000 in a section with 12 children becomes 12. The
    // clamp works in 64 bits so that the child count is not cut before the comparison.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(count, 0, children));
}
}

SLMessageManager::SLMessageManager()
{
    theSLMessageManager = this;
    // The log hides itself while empty; the important list needs no such mode, as its overlay is
    // shown and hidden as a whole.
    mLog = std::make_unique<SLMessageListBox>(LOG_LIST, SLMessageListBox::HIDDEN_WHEN_EMPTY);
    mImportant = std::make_unique<SLMessageListBox>(IMPORTANT_LIST);
    construct();
}

SLMessageManager::SLMessageManager(std::unique_ptr<SLMessageList> log, std::unique_ptr<SLMessageList> important)
    : mLog(std::move(log))
    , mImportant(std::move(important))
{
    theSLMessageManager = this;
    construct();
}

void SLMessageManager::construct()
{
    if (LogSink* sink = getLogSink())
        sink->write("SLMessageManager", 1);
    // The lambda holds this, so the destructor has to take the handler off again.
    mLog->setClickHandler([this](int modifiers) { onLogClicked(modifiers); });
    registerGlobalWithHelp("sl_set_msg_handler",
                           "sl_set_msg_handler ([string] kind, [int] x, [int] y, [int] base_id, [int] battle_id)",
                           &SLMessageManager::setMsgHandlerImpl);
    registerGlobalWithHelp("sl_select_last_msg", "sl_select_last_msg ()", &SLMessageManager::selectLastMsgImpl);
    registerGlobalWithHelp("sl_close_importand_messages", "sl_close_importand_messages ()",
                           &SLMessageManager::closeImportantMessagesImpl);
    registerGlobalWithHelp("sl_show_importand_messages", "sl_show_importand_messages ()",
                           &SLMessageManager::showImportantMessagesImpl);
}

SLMessageManager::~SLMessageManager()
{
    closeImportantMessages();
    // Taken off before the lines go, so that emptying the list cannot call back into a manager
    // being destroyed.
    mLog->setClickHandler(nullptr);
    mLog->removeAll();
    mHandlers.clear();
    mPendingHandler = SLMessageHandler();
    // Another manager may have put itself in the global since; its pointer must stay.
    if (theSLMessageManager == this)
        theSLMessageManager = nullptr;
}

void SLMessageManager::postMessage(const std::string& key, const StringW& par1, const StringW& par2)
{
    // The player's option silences this one key, both its line and its sound.
    if (key == ENEMY_DETECTION_KEY && !SLOptionSource::isOptionOn("FindEnemyMsgOpt"))
        return;
    addLine(fillText(key, par1, par2, StringW(), StringW()), key == DEADLY_LANDING_KEY);
    playEventSound(key);
}

void SLMessageManager::playEventSound(const std::string& key) const
{
    std::string event;
    // Two production keys share one sound. Keys not named here leave the event empty and play
    // nothing.
    if (key == "IDS_MSG_OnProductionDone" || key == "IDS_MSG_OnProductDone")
        event = "ProductionDone";
    else if (key == "IDS_MSG_OnResearchDone")
        event = "ResearchDone";
    else if (key == ENEMY_DETECTION_KEY)
        event = "EnemyDetection";
    if (event.empty())
        return;
    SLLevelHost* host = SLLevelHost::get();
    host->playSoundFile(host->getSoundName(event));
}

StringW SLMessageManager::fillText(const std::string& key, const StringW& par1, const StringW& par2,
                                   const StringW& par3, const StringW& par4) const
{
    StringW text = SLLevelHost::get()->getSpecText(key.c_str());
    // A template may use a named marker or a numbered one for the first two values. The named one
    // wins: in "%name% %par1%" only %name% is filled, and %par1% stays in the text.
    replaceFirstMarker(text, messageHasMarker(text, u"%name%") ? u"%name%" : u"%par1%", par1);
    replaceFirstMarker(text, messageHasMarker(text, u"%player%") ? u"%player%" : u"%par2%", par2);
    replaceFirstMarker(text, u"%par3%", par3);
    replaceFirstMarker(text, u"%par4%", par4);
    return text;
}

StringW SLMessageManager::makeHeader() const
{
    StringW header = utf8ToUtf16(HEADER_START);
    // Without a calendar the brackets stay empty, but the header keeps its start, so a load still
    // recognises it.
    if (theSLDateTime != nullptr)
        header += theSLDateTime->getDateText() + u" - " + theSLDateTime->getTimeText();
    header += u"] ";
    return fillLineToWidth(header, u"-", u"-", HEADER_WIDTH, HEADER_FONT_TEMPLATE);
}

void SLMessageManager::addLine(const StringW& text, bool red)
{
    const int header = mLog->addItem(makeHeader());
    mLog->setItemColour(header, HEADER_COLOUR);
    const int line = mLog->addItem(text);
    if (mPendingHandler.mType != SLMessageHandler::KIND_NONE)
        mHandlers[line + mHandlersOffset] = mPendingHandler;
    // The handler serves one message. Clearing the kind is enough, since a record of KIND_NONE is
    // never stored.
    mPendingHandler.mType = SLMessageHandler::KIND_NONE;
    trimLog();
    // Read anew because the trim may have moved the lines: the index taken when the text was added
    // can be two too high by now.
    const int last = mLog->getItemCount() - 1;
    mLog->showItem(last);
    if (red)
        mLog->setItemColour(last, getRedColour());
}

// Line keys stay valid across the trim: the offset grows by the lines
// removed from the top.
void SLMessageManager::trimLog()
{
    const std::int32_t maxMessages =
        getIntValue(SLLevelHost::get()->getConfigValue("StrategLevel.Misc.MaxMessages"), DEFAULT_MAX_MESSAGES);
    // Two items make one message: with a limit of 200, 402 items give 201 and lose a pair, while
    // 400 stay.
    if (mLog->getItemCount() / 2 <= maxMessages)
        return;
    mLog->removeItem(0);
    mLog->removeItem(0);
    // After a trim the line stored as 11 at offset 4 has moved from index 7 to 5, and 5 + 6 is
    // still 11.
    mHandlersOffset += 2;
    // Keys below the new offset belong to removed lines. The map is ordered by key, so they all
    // lie before the lower bound.
    mHandlers.erase(mHandlers.begin(), mHandlers.lower_bound(mHandlersOffset));
}

Ogre::ColourValue SLMessageManager::getRedColour() const
{
    const std::string text =
        getStringValue(SLLevelHost::get()->getConfigValue("StrategLevel.GUI.Colours.RedForLight"), DEFAULT_RED);
    // A configured text that does not parse falls back to the default red, just as a missing one
    // does.
    return Ogre::StringConverter::parseColourValue(text, Ogre::StringConverter::parseColourValue(DEFAULT_RED));
}

const SLMessageHandler* SLMessageManager::getHandlerOfLine(int index) const
{
    const auto found = mHandlers.find(index + mHandlersOffset);
    return found != mHandlers.end() ? &found->second : nullptr;
}

void SLMessageManager::onLogClicked(int modifiers)
{
    // Modifier bits of other buttons are ignored; only a click with button 1 acts.
    if ((modifiers & OgreExt::InputEvent::BUTTON1_MASK) == 0)
        return;
    const int selected = mLog->getSelectedIndex();
    if (selected < 0)
        return;
    if (const SLMessageHandler* handler = getHandlerOfLine(selected))
    {
        // The action may post messages that trim the log and its handlers.
        const SLMessageHandler action = *handler;
        action.makeWork(isControlHeld());
    }
}

void SLMessageManager::pauseRunningCalendar() const
{
    // A scale of 0 means the calendar already stands, and the pause script is then not run.
    if (theSLDateTime != nullptr && theSLDateTime->getScale() != 0)
        runMessageScript(PAUSE_SCRIPT);
}

// Whatever the player was doing on the map is dropped: the window takes the
// input until it is closed.
void SLMessageManager::showImportantMessages(const StringW& text, const SLMessageHandler& handler)
{
    // During a mission the message is dropped whole: no line, no pause, no window.
    if (SLLevelHost::get()->isMissionMode())
        return;
    // The newest message goes on top and is selected, so the window opens with it ready to act on.
    mImportant->insertFirst(text);
    mImportant->selectItem(0);
    if (theSLStrategMap != nullptr)
        theSLStrategMap->setState(backToStarting());
    pauseRunningCalendar();
    // Keyed by text because each insertion at the top shifts the indexes. Two messages with the
    // same text share one entry, and the later handler replaces the earlier.
    mImportantMessages[text] = handler;
    mImportantPending = true;
}

void SLMessageManager::showPendingImportant()
{
    if (!mImportantPending)
        return;
    // Cleared before showing, so several messages queued since the last call open the window once.
    mImportantPending = false;
    showOverlayByName(IMPORTANT_OVERLAY);
}

bool SLMessageManager::isImportantShown() const
{
    return isOverlayShown(IMPORTANT_OVERLAY);
}

void SLMessageManager::closeImportantMessages()
{
    hideOverlayByName(IMPORTANT_OVERLAY);
    mImportant->removeAll();
    mImportantMessages.clear();
}

void SLMessageManager::showModalMessage(const StringW& text, const std::string& picture)
{
    pauseRunningCalendar();
    showMessageBox(text, 0, "", "", "", false, picture, Ogre::ColourValue::White);
}

void SLMessageManager::showEndMessage(const StringW& text)
{
    pauseRunningCalendar();
    showMessageBox(text, 0, "MsgBox/OK|sl_close_end_message_btn()", "", "", false, "", Ogre::ColourValue::White);
}

bool SLMessageManager::isMessageBoxShown() const
{
    return msgBoxShown();
}

bool SLMessageManager::save(const ObjectAttributeRef& parent) const
{
    if (!parent)
        return false;
    // The old section goes first; otherwise numbered children of a longer earlier log would remain
    // beside the new ones.
    parent->removeChild(MESSAGES_SECTION);
    const ObjectAttributeRef section = objectChild(parent, MESSAGES_SECTION, true, "SLMessageManager::save");
    const int count = mLog->getItemCount();
    writeChildValue<IntegerAttribute>(section, "MessageCount", count);
    // Lines are stored under their bare index ("0", "1"), handlers under "Han0", "Han1" in key
    // order; the two counts tell the load how far to read.
    for (int i = 0; i < count; ++i)
        writeChildValue<WideStringAttribute>(section, formatInt(i), mLog->getItem(i));
    writeChildValue<IntegerAttribute>(section, "HandlersCount", static_cast<std::int32_t>(mHandlers.size()));
    int position = 0;
    for (const auto& [key, handler] : mHandlers)
    {
        const ObjectAttributeRef node = objectChild(section, "Han" + formatInt(position++), true,
                                                    "SLMessageManager::save");
        writeChildValue<IntegerAttribute>(node, "Line", key);
        handler.save(node);
    }
    writeChildValue<IntegerAttribute>(section, "mHandlersOffset", mHandlersOffset);
    return true;
}

bool SLMessageManager::load(const ObjectAttributeRef& parent)
{
    // Emptied before the section is looked for, so a save without one leaves no lines or handlers
    // of the previous game.
    mLog->removeAll();
    mHandlers.clear();
    const ObjectAttributeRef section = parent ? objectChild(parent, MESSAGES_SECTION, false, MESSAGES_LOAD_FUNCTION)
                                              : ObjectAttributeRef();
    if (!section)
        return false;
    const std::int32_t lines = boundedCount(section, "MessageCount");
    for (std::int32_t i = 0; i < lines; ++i)
    {
        const AttributeRef& child = section->getChild(formatInt(i));
        if (!child)
            continue;
        const StringW text = savedLineText(child);
        const int index = mLog->addItem(text);
        // The save holds only the text of a line, so the header colour is derived again from its
        // start.
        if (text.compare(0, 5, utf8ToUtf16(HEADER_START)) == 0)
            mLog->setItemColour(index, HEADER_COLOUR);
    }
    const std::int32_t handlers = boundedCount(section, "HandlersCount");
    for (std::int32_t i = 0; i < handlers; ++i)
    {
        const ObjectAttributeRef node = objectChild(section, "Han" + formatInt(i), false, MESSAGES_LOAD_FUNCTION);
        if (!node)
            continue;
        std::int32_t key = 0;
        // A handler without a usable line number cannot be tied to a line; it is skipped with a
        // warning and the others still load.
        if (!readLineKey(node->getChild("Line"), key))
        {
            logWarning(MESSAGES_LOAD_FUNCTION, "handler 'Han" + formatInt(i) + "' has no line number; skipped");
            continue;
        }
        SLMessageHandler handler;
        handler.load(node);
        mHandlers[key] = handler;
    }
    mHandlersOffset = readChildValue<IntegerAttribute>(section, "mHandlersOffset", 0, false, MESSAGES_LOAD_FUNCTION);
    if (mLog->getItemCount() > 0)
        mLog->showItem(mLog->getItemCount() - 1);
    return true;
}

void SLMessageManager::setMsgHandlerImpl(const std::string& name, std::int32_t px, std::int32_t py,
                                         std::int32_t base, std::int32_t battleId)
{
    // Replaces any handler still waiting. An unknown name gives KIND_NONE, so the next message
    // then carries no action.
    mPendingHandler = SLMessageHandler(SLMessageHandler::kindOfName(name), static_cast<float>(px),
                                       static_cast<float>(py), base, battleId);
}

void SLMessageManager::selectLastMsgImpl()
{
    const int count = mLog->getItemCount();
    if (count > 0)
        mLog->selectItem(count - 1);
}

void SLMessageManager::closeImportantMessagesImpl()
{
    closeImportantMessages();
}

void SLMessageManager::showImportantMessagesImpl()
{
    const int selected = mImportant->getSelectedIndex();
    if (selected < 0)
        return;
    // The selected line's text leads to its handler, the counterpart of how showImportantMessages
    // stored it.
    const auto found = mImportantMessages.find(mImportant->getItem(selected));
    if (found != mImportantMessages.end())
    {
        // Copied because the action can run scripts, and one that closes the important messages
        // clears the map the entry lives in.
        const SLMessageHandler action = found->second;
        action.makeWork(isControlHeld());
    }
}

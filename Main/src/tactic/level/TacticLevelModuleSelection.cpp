// The level's side of unit selection: the commands that carry selection
// changes to every machine, the rectangle handlers, and what the unit
// manager's selections ask of the level (keys, sound, the editor's panel).

#include "InputReaderKeys.h"
#include "KeyBinder.h"
#include "Log.h"
#include "MediaCenter.h"
#include "OverlayAccess.h"
#include "ScriptContext.h"
#include "TLCommandLayer.h"
#include "TLGroup.h"
#include "TLGroupManager.h"
#include "TLSelectionHandler.h"
#include "TLUnitManager.h"
#include "TacticLevelModule.h"

#include "OgreExt/InputReader.h"

#include <OgreOverlayElement.h>

#include <algorithm>

namespace
{
// The player byte travels as a byte; -1 names the selection of every
// negative player.
std::int32_t commandPlayer(const TLCommandReader& in) { return in.getSignedPlayer(); }
}

// The outer lambda reads the fields in the order sendSelectionCommand writes them, and the action
// it returns holds copies, so it can run after the reader is gone. The command layer must already
// exist here, for this method does not test it as the send methods do.
void TacticLevelModule::registerSelectionCommands()
{
    // The executors read only the command's player and name: what a peer
    // sends decides, never this machine's view.
    mCommands->registerRow(NMDT_SELECT, TLCR_PLAIN, [](TLCommandReader& in) {
        const std::int32_t player = commandPlayer(in);
        const std::string name = in.readString();
        return TLCommandAction([player, name] {
            // The unit manager is looked up when the action runs, not when the command is read.
            // Without one the selection is left alone, yet the text is still returned.
            if (theTLUnitManager != nullptr)
                theTLUnitManager->selectUnitFromNet(player, name);
            return "net: select unit: " + name;
        });
    });
    mCommands->registerRow(NMDT_UNSELECT, TLCR_PLAIN, [](TLCommandReader& in) {
        const std::int32_t player = commandPlayer(in);
        const std::string name = in.readString();
        return TLCommandAction([player, name] {
            if (theTLUnitManager != nullptr)
                theTLUnitManager->unselectUnitFromNet(player, name);
            return "net: unselect unit: " + name;
        });
    });
    // No name is read, because sendSelectionCommand writes none for UNSELECT_ALL. Reading one here
    // would ask for data the command does not carry.
    mCommands->registerRow(NMDT_UNSELECT_ALL, TLCR_PLAIN, [](TLCommandReader& in) {
        const std::int32_t player = commandPlayer(in);
        return TLCommandAction([player] {
            if (theTLUnitManager != nullptr)
                theTLUnitManager->unselectAllFromNet(player);
            return std::string("net: unselect all");
        });
    });
    registerAirstripGroupCommand();
}

void TacticLevelModule::registerAirstripGroupCommand()
{
    // Opening an airstrip group is the player's own screen: only his machine
    // opens it, but every machine checks the id alike.
    mCommands->registerRow(NMDT_SELECT_AIRSTRIP_GROUP, TLCR_PLAIN, [this](TLCommandReader& in) {
        const std::int32_t player = commandPlayer(in);
        const auto id = in.read<std::int32_t>();
        // The row and its action keep a plain pointer to this module for getMyPlayerNum, so the
        // module must outlive them both.
        return TLCommandAction([this, player, id] {
            TLGroupManager* groups =
                theTLUnitManager != nullptr ? theTLUnitManager->getPlayerGroupManager(player) : nullptr;
            TLGroup* group = groups != nullptr ? groups->getGroup(id, false) : nullptr;
            // A missing unit manager, a player without a group manager and an unknown id all
            // arrive here as null and are logged alike.
            if (group == nullptr)
                logError(TLCommandLayer::RECEIVER, "nmdtSelectAirstripGroup no group");
            else if (player == getMyPlayerNum())
                group->selectFromNetForAirstripGroup();
            return "net: nmdtSelectAirstripGroup: " + std::to_string(id);
        });
    });
}

// True says only that the command was handed to the layer; whether the group exists is found out
// when the action runs.
bool TacticLevelModule::sendAirstripGroupSelection(std::int32_t player, std::int32_t groupId)
{
    if (!mCommands)
        return false;
    // The id is written as the 32-bit integer the row reads back, so its type must change on both
    // sides or not at all. Player -1 goes out as the byte 255.
    mCommands->send(NMDT_SELECT_AIRSTRIP_GROUP, static_cast<std::uint8_t>(player),
                    [groupId](TLCommandWriter& out) { out.write(groupId); });
    return true;
}

bool TacticLevelModule::sendSelectionCommand(SelectionCommand command, std::int32_t player, const std::string& name)
{
    if (!mCommands)
        return false;
    // The enumerator's own value is the command kind, so each SelectionCommand value must equal
    // the kind its row is registered under.
    const auto kind = static_cast<std::uint16_t>(command);
    // The lambda refers to this call's arguments instead of copying them, so it is valid only
    // until this method returns.
    mCommands->send(kind, static_cast<std::uint8_t>(player), [&](TLCommandWriter& out) {
        if (command != SelectionCommand::UNSELECT_ALL)
            out.writeString(name);
    });
    return true;
}

// Null and already listed handlers are ignored; a handler listed twice would get every rectangle
// twice. The list holds plain pointers, so a handler has to be removed before it is destroyed.
void TacticLevelModule::addSelectionHandler(TLSelectionHandler* handler)
{
    if (handler != nullptr
        && std::find(mSelectionHandlers.begin(), mSelectionHandlers.end(), handler) == mSelectionHandlers.end())
        mSelectionHandlers.push_back(handler);
}

// A handler that is not in the list, or null, changes nothing. The others keep their order, which
// is the order they are called in.
void TacticLevelModule::removeSelectionHandler(TLSelectionHandler* handler)
{
    mSelectionHandlers.erase(std::remove(mSelectionHandlers.begin(), mSelectionHandlers.end(), handler),
                             mSelectionHandlers.end());
}

void TacticLevelModule::selectByRect(const OgreExt::ScreenRect& rect, std::uint32_t flagMask, bool remove)
{
    // The loop walks a copy, so a handler may add or remove handlers while it is being called
    // without upsetting the iteration. Such a change counts from the next call: one removed midway
    // is still called in this round.
    const std::vector<TLSelectionHandler*> handlers = mSelectionHandlers;
    for (TLSelectionHandler* handler : handlers)
    {
        if (remove)
            handler->unselectByRect(mMyPlayerNum, rect, flagMask);
        else
            handler->selectByRect(mMyPlayerNum, rect, flagMask);
    }
}

// Unlike selectByRect, which acts for the local player, this passes on the player the caller
// names.
void TacticLevelModule::unselectAll(int player)
{
    const std::vector<TLSelectionHandler*> handlers = mSelectionHandlers;
    for (TLSelectionHandler* handler : handlers)
        handler->unselectAll(player);
}

void TacticLevelModule::dropAllSelections()
{
    if (mUnitManager == nullptr)
        return;
    // The count starts at -1 to include the selection shared by the negative players, which makes
    // PLAYER_SLOTS + 1 calls. They go straight to the method the received command uses, so no
    // command is sent.
    for (std::int32_t player = -1; player < PLAYER_SLOTS; ++player)
        mUnitManager->unselectAllFromNet(player);
}

// Without an input reader no key counts as down.
bool TacticLevelModule::isKeyDown(int keyCode) const
{
    return mInputReader != nullptr && mInputReader->isKeyDown(keyCode);
}

bool TacticLevelModule::isJoystickPresent() const
{
    return mInputReader != nullptr && mInputReader->isJoystickPresent();
}

void TacticLevelModule::setJoystickCallback(void (*callback)(void*, int, int, bool, int), void* context)
{
    if (mInputReader != nullptr)
        mInputReader->setJoystickCallback(callback, context);
}

bool TacticLevelModule::isVirtualKeyDown(int code) const
{
    const KeyBinder* binder = KeyBinder::getSingletonPtr();
    if (binder == nullptr || mInputReader == nullptr)
        return false;
    // The binder resolves the virtual code, while the temporary InputReaderKeys lets it ask this
    // level's reader for the real keys.
    return binder->isVirtualKeyDown(code, InputReaderKeys(*mInputReader));
}

void TacticLevelModule::setDebugText(const std::string& element, const std::string& text)
{
    // A mod's overlay may leave the debug lines out.
    if (Ogre::OverlayElement* line = findOverlayElement(element))
        line->setCaption(text);
}

void TacticLevelModule::playSound2D(const std::string& name, float volume)
{
    if (MediaCenter* media = mShell->getMediaCenter())
        media->playSound(name, false, 0, volume);
}

// Both cases refresh the script's list, but in opposite order: the button is hidden before the
// refresh and shown only after it. A missing button or script context skips its own step and
// leaves the other to run.
void TacticLevelModule::onEditorSelectionChanged(bool selectionEmpty)
{
    Ogre::OverlayElement* renameAll = findOverlayElement("TL/Editor/Unit/RenameAll");
    ScriptContext* script = getScriptContext();
    const char* UPDATE_LIST = "tl_editor_update_selected_units_list ()";
    if (selectionEmpty)
    {
        if (renameAll != nullptr)
            renameAll->hide();
        if (script != nullptr)
            script->doString(UPDATE_LIST);
        return;
    }
    if (script != nullptr)
        script->doString(UPDATE_LIST);
    if (renameAll != nullptr)
        renameAll->show();
}

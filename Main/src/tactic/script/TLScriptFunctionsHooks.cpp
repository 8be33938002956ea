/*
 * Stores the pieces of script that missions and the interface attach to events, and runs or saves
 * them. Some hook texts are kept as members of the facade and pass through runHook or the save
 * section, while the others are handed straight to the host, the unit manager, the group managers
 * or the static object manager. Setters whose target does not exist do nothing, so a script may
 * call them at any time. Saving and loading share one exchange routine for the members, and the
 * action scripts travel in a child object that the host fills and reads.
 */
#include "TLScriptFunctions.h"

#include "LuaObject.h"
#include "ScriptManager.h"
#include "TLGroupManager.h"
#include "TLScriptHost.h"
#include "TLStaticObjectManager.h"
#include "TLUnitManager.h"

namespace
{
// The children of the section bound to the facade's hook texts.
const char* const FUNC_ON_MINIMAP_CLICK = "FuncOnMinimapClick";
const char* const FUNC_ON_UNPAUSED = "FuncOnUnPaused";
// These names are the keys in the saved section for both directions, so renaming one makes
// sections saved under the old name lose that text.
const char* const FINAL_MESSAGE = "FinalMessage";
const char* const SCRIPT_ON_TOGGLE_MINIMAP = "ScriptOnToggleMinimap";
const char* const SCRIPT_ON_TOGGLE_GAME_MENU = "ScriptOnToggleGameMenu";
// Unlike the names above, this one labels a whole child object holding the host's action scripts,
// not a single text.
const char* const SCRIPT_ON_ACTION = "ScriptOnAction";

// Dereferences theTLUnitManager without a test, so the caller must have checked it. A player
// without a group manager is skipped.
void setGroupSelectScript(int player, const std::string& script)
{
    if (TLGroupManager* groups = theTLUnitManager->getPlayerGroupManager(player))
        groups->setScriptOnGroupSelect(script);
}
}

bool TLScriptFunctions::bindHookFunction(const TLScriptRegistration& entry)
{
    using F = TLScriptFunctions;
    const std::string name = entry.name;
    if (name == "tl_set_func_minimap_click")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setFuncOnMinimapClick);
    else if (name == "tl_setfunc_on_unpaused")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setFuncOnUnPaused);
    else if (name == "tl_set_on_toggle_minimap")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setScriptOnToggleMinimap);
    else if (name == "tl_set_on_toggle_game_menu")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setScriptOnToggleGameMenu);
    else if (name == "tl_set_final_message")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setFinalMessage);
    else if (name == "tl_set_script_on_action")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setScriptOnAction);
    else if (name == "tl_set_script_on_action_height")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setScriptOnActionHeight);
    else if (name == "tl_set_script_on_select_by_hotkey")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setScriptOnSelectByHotKey);
    else if (name == "tl_set_script_on_group_select")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setScriptOnGroupSelect);
    else if (name == "tl_set_script_on_unit_death")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setScriptOnUnitDeath);
    else if (name == "tl_set_script_on_object_death")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setScriptOnObjectDeath);
    else if (name == "tl_set_script_on_landing")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setScriptOnLanding);
    else
        return false;
    return true;
}

// Runs the text as Lua source in the script manager's current context. An empty text means that no
// hook is set, and nothing happens when there is no script manager.
void TLScriptFunctions::runHook(const std::string& code)
{
    if (code.empty())
        return;
    if (ScriptManager* manager = ScriptManager::getSingletonPtr())
        manager->getCurrentContext()->doString(code);
}

void TLScriptFunctions::runMinimapClickHook()
{
    runHook(mFuncOnMinimapClick);
}

// Takes a text key, not the text itself. With a host, the mission's text comes first and the
// level's text is used when that is empty; without one, the key itself is widened and shown. A
// value that is not a string, such as nil, clears the message.
void TLScriptFunctions::setFinalMessage(const LuaObject& message)
{
    if (!message.isString())
    {
        mFinalMessage.clear();
        return;
    }
    const std::string key = message.getString();
    mFinalMessage = mHost != nullptr ? mHost->getMissionText(key) : StringW();
    if (mFinalMessage.empty())
        mFinalMessage = mHost != nullptr ? mHost->getLevelText(key) : utf8ToUtf16(key);
}

// An empty action name is ignored, but an empty script is still passed to the host.
void TLScriptFunctions::setScriptOnAction(const std::string& action, const std::string& script,
                                          const std::string& keys)
{
    if (mHost != nullptr && !action.empty())
        mHost->setActionScript(action, script, keys);
}

void TLScriptFunctions::setScriptOnActionHeight(const std::string& script)
{
    if (mHost != nullptr)
        mHost->setActionHeightScript(script);
}

void TLScriptFunctions::setScriptOnSelectByHotKey(const std::string& script)
{
    if (theTLUnitManager != nullptr)
        theTLUnitManager->ScriptOnSelectByHotKey = script;
}

// Players 0 and 1 each have their own script. Any other number, such as -1 or 2, sets the same
// script for both.
void TLScriptFunctions::setScriptOnGroupSelect(const std::string& script, int player)
{
    if (theTLUnitManager == nullptr)
        return;
    if (player == 0 || player == 1)
        setGroupSelectScript(player, script);
    else
        for (int each : {0, 1})
            setGroupSelectScript(each, script);
}

void TLScriptFunctions::setScriptOnUnitDeath(const std::string& script)
{
    if (theTLUnitManager != nullptr)
        theTLUnitManager->ScriptOnUnitDeath = script;
}

// The script may pass nil here, which arrives as a null pointer and is stored as an empty script.
void TLScriptFunctions::setScriptOnObjectDeath(const char* script)
{
    if (theTLStaticObjectManager != nullptr)
        theTLStaticObjectManager->setDestroyScript(script != nullptr ? script : "");
}

// One list serves saving and loading, with the flag choosing the direction, so the two cannot fall
// out of step. A new hook text kept as a member needs its line here. The final message is a wide
// string and therefore uses its own attribute type.
void TLScriptFunctions::exchangeHookTexts(const ObjectAttributeRef& section, bool loading)
{
    exchangeChildValue<StringAttribute>(section, FUNC_ON_MINIMAP_CLICK, mFuncOnMinimapClick, loading);
    exchangeChildValue<StringAttribute>(section, FUNC_ON_UNPAUSED, mFuncOnUnPaused, loading);
    exchangeChildValue<WideStringAttribute>(section, FINAL_MESSAGE, mFinalMessage, loading);
    exchangeChildValue<StringAttribute>(section, SCRIPT_ON_TOGGLE_MINIMAP, mScriptOnToggleMinimap, loading);
    exchangeChildValue<StringAttribute>(section, SCRIPT_ON_TOGGLE_GAME_MENU, mScriptOnToggleGameMenu, loading);
}

// The action scripts are gathered in a detached object first, and replace the child in the section
// only if the host reports success. The old child is removed before the new one is added, so
// saving twice into one section does not leave two of them.
bool TLScriptFunctions::saveAll(const ObjectAttributeRef& section)
{
    exchangeHookTexts(section, false);
    const ObjectAttributeRef actions = makeObjectAttribute(SCRIPT_ON_ACTION);
    if (section && mHost != nullptr && mHost->saveActionScripts(actions))
    {
        section->removeChild(SCRIPT_ON_ACTION);
        section->addChild(actions);
    }
    return true;
}

// Restores the member texts even without a host; only the action scripts need one.
bool TLScriptFunctions::loadAll(const ObjectAttributeRef& section)
{
    exchangeHookTexts(section, true);
    if (mHost != nullptr)
        mHost->loadActionScripts(getChildObject(section, SCRIPT_ON_ACTION, false));
    return true;
}

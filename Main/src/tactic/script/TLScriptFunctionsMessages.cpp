// The interface scripts' messages: the message lines and their log, the
// message boxes and the level's and the mission's texts.

#include "TLScriptFunctions.h"

#include "GuiTextLocalizer.h"
#include "Log.h"
#include "MessageBox.h"
#include "ScriptBinding.h"
#include "TLScriptHost.h"
#include "TLUnitHost.h"

namespace
{
// Without a type of its own a box would show no button to close it.
bool isMessageBoxType(const char* function, int type)
{
    // Checked by all three box functions before any text is looked up, so a wrong type shows no
    // box at all. The function name is passed in so that the log names the script call at fault.
    if (type == 0 || type == 1)
        return true;
    logError(function, "the box type must be 0 (OK) or 1 (Yes and No), not " + std::to_string(type));
    return false;
}

// Turns an argument the script left out into an empty string; building a std::string from a null
// pointer directly would be undefined.
std::string textOrEmpty(const char* text)
{
    return text != nullptr ? std::string(text) : std::string();
}
}

// Whole names are compared, case included, so "tl_i18n" and "tl_i18nMTT" do not catch each other
// whatever their order.
bool TLScriptFunctions::bindMessageFunction(const TLScriptRegistration& entry)
{
    using F = TLScriptFunctions;
    const std::string name = entry.name;
    if (name == "tl_add_message")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::addMessage);
    else if (name == "tl_set_msg_line_prefix")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setMessageLinePrefix);
    else if (name == "tl_show_message_log")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::showMessageLog);
    else if (name == "tl_message_log_is_visible")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::isMessageLogVisible);
    else if (name == "tl_show_msg_box")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::showMsgBox);
    else if (name == "tl_show_msg_box_picture")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::showMsgBoxPicture);
    else if (name == "tl_show_msg_box_center")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::showMsgBoxCenter);
    else if (name == "tl_i18n")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::translate);
    else if (name == "tl_i18nMTT")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::translateMissionText);
    else
        return false;
    return true;
}

// A message that is not a string is dropped, as is one sent while no level runs. Without a numeric
// line id, -1 is passed on as the line.
void TLScriptFunctions::addMessage(const LuaObject& message, const LuaObject& lineId)
{
    TLUnitHost* level = TLUnitHost::get();
    if (level == nullptr || !message.isString())
        return;
    const int line = lineId.isNumber() ? ScriptBinding::toInteger<int>(lineId.getNumber()) : -1;
    level->showText(message.getString(), line);
}

void TLScriptFunctions::setMessageLinePrefix(const std::string& prefix)
{
    if (mHost != nullptr)
        mHost->setMessageLinePrefix(prefix);
}

void TLScriptFunctions::showMessageLog(bool show)
{
    if (mHost != nullptr)
        mHost->setMessageLogShown(show);
}

// Without a host the log counts as hidden.
bool TLScriptFunctions::isMessageLogVisible() const
{
    return mHost != nullptr && mHost->isMessageLogShown();
}

// The mission's own text wins over the interface's text of the same key. This relies on
// translateMissionText giving an empty string for a key without text.
StringW TLScriptFunctions::messageBoxText(const std::string& key) const
{
    const StringW mission = translateMissionText(key);
    return mission.empty() ? getGuiText(key) : mission;
}

// The only box function that takes any Lua value: a message that is not a string still opens a
// box, with an empty text.
void TLScriptFunctions::showMsgBox(const LuaObject& message, int type, const std::string& handle)
{
    if (!isMessageBoxType("tl_show_msg_box", type))
        return;
    const StringW text = message.isString() ? messageBoxText(message.getString()) : StringW();
    showMessageBox(text, type, handle);
}

void TLScriptFunctions::showMsgBoxPicture(const std::string& key, int type, const std::string& handle,
                                          const char* yes, const char* no, const char* picture, bool centred)
{
    if (!isMessageBoxType("tl_show_msg_box_picture", type))
        return;
    // showMessageBox takes the centring flag before the picture, the reverse of the script's
    // argument order, so the two are swapped here.
    showMessageBox(messageBoxText(key), type, handle, textOrEmpty(yes), textOrEmpty(no), centred,
                   textOrEmpty(picture));
}

void TLScriptFunctions::showMsgBoxCenter(const std::string& key, int type, const std::string& handle)
{
    if (!isMessageBoxType("tl_show_msg_box_center", type))
        return;
    // The empty button texts are there only to reach the centring flag, which follows them in the
    // parameter list.
    showMessageBox(messageBoxText(key), type, handle, std::string(), std::string(), true);
}

// Without a host the key itself comes back in UTF-16, so there is still something to show.
StringW TLScriptFunctions::translate(const std::string& key) const
{
    return mHost != nullptr ? mHost->getLevelText(key) : utf8ToUtf16(key);
}

// Unlike translate, this gives an empty string without a host, and messageBoxText depends on that
// to move on to the interface's text.
StringW TLScriptFunctions::translateMissionText(const std::string& key) const
{
    return mHost != nullptr ? mHost->getMissionText(key) : StringW();
}

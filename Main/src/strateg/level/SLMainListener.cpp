#include "SLMainListener.h"

#include "Log.h"
#include "ScriptContext.h"
#include "ScriptManager.h"

#include <OgreExt/ActionEvent.h>
#include <OgreExt/GuiElement.h>
#include <OgreExt/GuiManager.h>
#include <OgreExt/GuiSystem.h>

#include <set>
#include <string>

namespace
{
const char* const MAIN_LISTENER_ACTION = "SLMainListener::actionPerformed";

struct MainButton
{
    const char* name;
    bool optional;   // only some screens have it
};

// The order in which the listener joins them.
const MainButton MAIN_BUTTONS[] = {
    {"sl_main_pausebtn", false},
    {"sl_main_timescalebtn1", false},
    {"sl_main_timescalebtn2", false},
    {"sl_main_timescalebtn3", false},
    {"sl_main_timescalebtn4", false},
    {"sl_main_control_btn", false},
    {"sl_main_menu_btn", false},
    {"sl_main_options_btn", false},
    // The home-country, objects editor, rack and production windows and the
    // campaign's end message bring their own buttons; a screen installed
    // without such a window has none of them.
    {"sl_metropoly_close_btn", true},
    {"sl_metropoly_help_btn", true},
    {"sl_objects_editor_close_btn", true},
    {"sl_objects_editor_help_btn", true},
    {"sl_main_messager_maximize_btn", false},
    {"sl_close_end_message_btn", true},
    {"sl_rack_assign_btn", true},
    {"sl_rack_close_btn", true},
    {"sl_options_close_btn", false},
    {"sl_options_default_optionse_btn", false},
    {"sl_production_order_dec10_count_btn", true},
    {"sl_production_order_dec1_count_btn", true},
    {"sl_production_order_inc1_count_btn", true},
    {"sl_production_order_inc10_count_btn", true},
    {"sl_close_task_info", true},
    {"sl_close_historic_message", true},
    {"sl_main_task_btn", true},
    {"sl_close_importand_messages", true},
    {"sl_show_importand_messages", true},
    {"sl_person_info_close_btn", true},
};

OgreExt::GuiElement* findMainButton(const char* name)
{
    if (OgreExt::GuiSystem::getSingletonPtr() == nullptr)
        return nullptr;
    return OgreExt::GuiManager::getSingleton().findGuiElement(name);
}
}

SLMainListener::SLMainListener()
{
    if (OgreExt::GuiSystem::getSingletonPtr() == nullptr)
        return;
    std::string missing;
    for (const MainButton& button : MAIN_BUTTONS)
    {
        if (OgreExt::GuiElement* element = findMainButton(button.name))
            element->addActionListener(this);
        else if (!button.optional)
            missing += std::string(missing.empty() ? "" : ", ") + button.name;
    }
    // The windows that own the other buttons may not be installed.
    if (!missing.empty())
        logWarning("SLMainListener::SLMainListener", "no buttons " + missing);
}

SLMainListener::~SLMainListener()
{
    for (const MainButton& button : MAIN_BUTTONS)
        if (OgreExt::GuiElement* element = findMainButton(button.name))
            element->removeActionListener(this);
}

void SLMainListener::actionPerformed(OgreExt::ActionEvent* event)
{
    if (event != nullptr)
        runCommand(event->getActionCommand());
}

void SLMainListener::runCommand(const std::string& command)
{
    if (command.substr(0, command.find('/')) == "MenuItem")
        return;
    ScriptManager* scripts = ScriptManager::getSingletonPtr();
    if (scripts == nullptr)
        return;
    ScriptContext& context = *scripts->getCurrentContext();
    const LuaObject function = context.getGlobal(command);
    if (function.isNil())
    {
        // A button whose window's script is not installed: the player may
        // click it again and again, and once is enough to know.
        static std::set<std::string> reported;
        if (reported.insert(command).second)
            logInfo(MAIN_LISTENER_ACTION, "Command not available yet: " + command);
        return;
    }
    try
    {
        if (context.callFunction(function) == 0)
            return;
    }
    catch (const std::exception& error)
    {
        logError(MAIN_LISTENER_ACTION, std::string("in the function: ") + error.what());
    }
    logError(MAIN_LISTENER_ACTION, "Error in lua function: " + command);
}

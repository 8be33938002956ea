/*
 * Binds a fixed set of global script functions to member functions that pass the work on to the
 * application, the module manager, the overlays or the script manager. The constructor does the
 * registering; the bodies look up the subsystem they need at each call, so a function may be
 * registered before that subsystem exists. Where it is absent, the module switching functions
 * throw, while shutdown and the key substitution do nothing. The object's one piece of state is
 * the reference to the application.
 */
#include "ApplicationScriptGlobals.h"

#include "GameConsole.h"
#include "GameModule.h"
#include "GameModuleManager.h"
#include "LoadingScreen.h"
#include "Log.h"
#include "ProcMemoryStatus.h"
#include "ProfileManager.h"
#include "QMCC.h"
#include "QuillmarApplication.h"
#include "ScriptContext.h"
#include "ScriptManager.h"
#include "TextConvert.h"

#include "OgreExt/ButtonElement.h"
#include "OgreExt/Exception.h"
#include "OgreExt/GuiSystem.h"
#include "OgreExt/InputReader.h"
#include "OgreExt/EventProcessor.h"
#include "OgreExt/ParticleSettings.h"
#include "OgreExt/RenderStatistics.h"

#include <OgreMaterialManager.h>
#include <OgreOverlay.h>
#include <OgreOverlayManager.h>
#include <OgreRenderWindow.h>

#include <lua.hpp>

#include <fstream>
#include <set>

// Binds the member to this object in the context that is current at the time of the call. Without
// a script manager nothing is registered and nothing is reported.
template <class Member>
void ApplicationScriptGlobals::registerPlain(const std::string& name, Member member)
{
    if (ScriptManager* manager = ScriptManager::getSingletonPtr())
        manager->getCurrentContext()->registerFunction(name, this, member);
}

ApplicationScriptGlobals::ApplicationScriptGlobals(QuillmarApplication& application) : mApplication(application)
{
    using G = ApplicationScriptGlobals;
    // The order is the game's; scripts and the console list see it.
    registerPlain("reparse_particle_manager", &G::reparseParticleManagerImpl);
    registerGlobalWithHelp("activate_game_module", "activate_game_module ([string] name)", &G::activateGameModuleImpl);
    registerGlobalWithHelp("switch_module", "switch_module ([string] name)", &G::deactivateActiveModuleOnNextFrameImpl);
    registerGlobalWithHelp("take_screenshot", "take_screenshot ([string] file_mask)", &G::takeScreenshotImpl);
    registerGlobalWithHelp("log_message", "log_message ([string] msg)", &G::logMessageImpl);
    registerPlain("mis_log_message", &G::logMissionMessageImpl);
    registerGlobalWithHelp("shutdown", "shutdown ()", &G::shutdownImpl);
    registerGlobalWithHelp("get_stats", "[table] get_stats ()", &G::getStatsImpl);
    registerGlobalWithHelp("update_progress", "update_progress ([float] progress)", &G::updateProgressImpl);
    registerPlain("subst_key", &G::substKeyImpl);
    registerPlain("show_overlay", &G::showOverlay);
    registerPlain("hide_overlay", &G::hideOverlay);
    // Registered without an object, so it cannot go through registerPlain, which binds `this`. It
    // needs the same test for the script manager, and its place here keeps the fixed order.
    if (ScriptManager* manager = ScriptManager::getSingletonPtr())
        manager->getCurrentContext()->registerFunction("add_win_mission", &ProfileManager::addWinMissionImpl);
    registerPlain("list_visible_overlays", &G::listVisibleOverlays);
    registerGlobalWithHelp("set_button_press_state", "set_button_press_state ([string] button_name, [bool] is_pressed)",
                           &G::setButtonPressState);
    registerPlain("get_unique_string", &G::getUniqueString);
    registerPlain("play_startup_video", &G::playStartupVideoImpl);
    registerPlain("load_material", &G::loadMaterial);
    registerPlain("save_scripts_to_file", &G::saveScriptNamesListToFile);
}

void ApplicationScriptGlobals::reparseParticleManagerImpl()
{
    OgreExt::ParticleSettings::reparse();
}

void ApplicationScriptGlobals::activateGameModuleImpl(const std::string& name)
{
    GameModuleManager* manager = mApplication.getModuleManager();
    if (manager == nullptr)
        QM_THROW(9, "Game module manager is not initialised!", "QuillmarApplication::activateGameModuleImpl");
    // The name goes on unchecked: an unknown module is refused by an exception, not by a logged
    // error as in switch_module.
    manager->activate(name);
}

// Only asks the active module to end on a later frame, so the script that called can finish first.
// With no active module the request is dropped without a message.
void ApplicationScriptGlobals::deactivateActiveModuleOnNextFrameImpl(const std::string& name)
{
    GameModuleManager* manager = mApplication.getModuleManager();
    if (manager == nullptr)
        QM_THROW(9, "Game module manager is not initialised!",
                 "QuillmarApplication::deactivateActiveModuleOnNextFrameImpl");
    const SharedRef<GameModule> active = manager->getModule(manager->getActiveModuleName());
    if (!active)
        return;
    // A module that is not registered would end the program at the switch,
    // frames later and far from the script that asked for it.  Cache creation
    // reloads the battle whatever the name.
    const std::string target = name.empty() ? g_DefaultModuleName : name;
    if (!mApplication.makeCacheMode && !manager->getModule(target))
    {
        logError("switch_module", "no game module '" + target + "' is registered"
                                      + (name.empty() ? " as the default" : "") + "; the current module goes on");
        return;
    }
    // Gets the name as the script gave it, not `target`, which serves only the check and the
    // message. For switch_module("") the default module is looked up above, but the empty name is
    // what is passed on.
    active->deactivateOnNextFrame(name);
}

void ApplicationScriptGlobals::takeScreenshotImpl(const std::string& mask)
{
    mApplication.takeScreenshot(mask);
}

void ApplicationScriptGlobals::updateProgressImpl(double progress)
{
    setSplashProgress(static_cast<float>(progress), false, false);
}

void ApplicationScriptGlobals::logMessageImpl(const std::string& message)
{
    mApplication.logMessage(message);
}

void ApplicationScriptGlobals::logMissionMessageImpl(const std::string& message)
{
    mApplication.logMissionMessage(message);
}

void ApplicationScriptGlobals::shutdownImpl()
{
    // Before the module manager exists this does nothing, where the activation functions throw.
    if (GameModuleManager* manager = mApplication.getModuleManager())
        manager->shutdown();
}

// Builds a new table on each call, so a script holds a snapshot that does not follow later frames.
// The keys are what scripts look up; renaming one makes them read nil.
LuaObject ApplicationScriptGlobals::getStatsImpl()
{
    const OgreExt::RenderStatistics stats = OgreExt::RenderStatistics::of(mApplication.getWindow());
    MemoryStatus memory;
    ProcMemoryStatus().query(memory);
    const LuaObject table = ScriptManager::getSingleton().newTable();
    table.setNumber("best_fps", stats.bestFPS);
    table.setNumber("worst_fps", stats.worstFPS);
    table.setNumber("average_fps", stats.avgFPS);
    table.setNumber("current_fps", stats.lastFPS);
    table.setNumber("triangle_count", static_cast<double>(stats.triangleCount));
    table.setNumber("render_count", static_cast<double>(stats.renderCount));
    table.setNumber("num_graph_updates", static_cast<double>(stats.graphUpdates));
    table.setNumber("vb_count", static_cast<double>(stats.vertexBufferCount));
    table.setNumber("ib_count", static_cast<double>(stats.indexBufferCount));
    // Converted to double before the division, so part of a kilobyte is kept: 1536 bytes give 1.5.
    table.setNumber("free_memory", static_cast<double>(memory.availablePhysical) / 1024.0);
    return table;
}

void ApplicationScriptGlobals::substKeyImpl(int first, int second)
{
    OgreExt::EventProcessor* processor = mApplication.getEventProcessor();
    if (processor != nullptr)
        processor->getInputReader()->substituteKey(first, second);
}

// Takes a C string because a nil name arrives as null, which a std::string could not express.
void ApplicationScriptGlobals::showOverlay(const char* name, bool modal)
{
    if (name == nullptr)
        return;
    Ogre::Overlay* overlay = Ogre::OverlayManager::getSingleton().getByName(name);
    // A visible overlay is left as it is, so asking again with `modal` set does not turn a plain
    // overlay into a modal one.
    if (overlay == nullptr || overlay->isVisible())
        return;
    OgreExt::GuiSystem* gui = OgreExt::GuiSystem::getSingletonPtr();
    // Without the GUI system a modal request falls back to a plain show.
    if (modal && gui != nullptr)
        gui->showModal(overlay);
    else
        overlay->show();
}

void ApplicationScriptGlobals::hideOverlay(const char* name)
{
    if (name == nullptr)
        return;
    Ogre::Overlay* overlay = Ogre::OverlayManager::getSingleton().getByName(name);
    if (overlay == nullptr || !overlay->isVisible())
        return;
    // Through the layer, so a modal overlay gives the input back at once.
    if (OgreExt::GuiSystem* gui = OgreExt::GuiSystem::getSingletonPtr())
        gui->hide(overlay);
    else
        overlay->hide();
}

void ApplicationScriptGlobals::listVisibleOverlays()
{
    // On the console where there is one, else into the log.
    for (auto& entry : Ogre::OverlayManager::getSingleton().getOverlayIterator())
    {
        if (!entry.second->isVisible())
            continue;
        // The console takes UTF-16 and so needs the name converted; the log takes it unchanged.
        if (theGameConsole != nullptr)
            theGameConsole->print(utf8ToUtf16(entry.first), true);
        else
            logInfo("list_visible_overlays", entry.first);
    }
}

void ApplicationScriptGlobals::setButtonPressState(const std::string& buttonName, bool pressed)
{
    Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
    // Asked first because Ogre throws when getOverlayElement is given an unknown name. Such a name
    // is passed over silently, while an element of another type is logged below.
    if (!overlays.hasOverlayElement(buttonName, false))
        return;
    auto* button = dynamic_cast<OgreExt::ButtonElement*>(overlays.getOverlayElement(buttonName, false));
    if (button == nullptr)
    {
        logWarning("set_button_press_state", "'" + buttonName + "' is no button");
        return;
    }
    button->setPressState(pressed);
}

LuaObject ApplicationScriptGlobals::getUniqueString()
{
    // The temporary name lives until the end of the full expression, so the pointer from c_str()
    // stays valid throughout newString.
    return ScriptManager::getSingleton().newString(QMCC::makeUniqueName(QMCC::NEXT_NAME).c_str());
}

void ApplicationScriptGlobals::playStartupVideoImpl()
{
    mApplication.playStartupVideo();
}

void ApplicationScriptGlobals::loadMaterial(const std::string& name)
{
    Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().getByName(name);
    if (!material)
    {
        logWarning("load_material", "no material '" + name + "'");
        return;
    }
    // Loads the material now instead of at its first use; one that is already loaded is not loaded
    // again.
    if (!material->isLoaded())
        material->load();
}

void ApplicationScriptGlobals::saveScriptNamesListToFile(const std::string& fileName)
{
    // Opening empties an existing file, so without a script manager an empty file is left behind.
    // Binary mode keeps each line end a single byte on every platform.
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out)
    {
        logError("QuillmarApplication::saveScriptNamesListToFile", "Cannot open file " + fileName);
        return;
    }
    ScriptManager* manager = ScriptManager::getSingletonPtr();
    if (manager == nullptr)
        return;
    lua_State* L = manager->getCurrentContext()->getState();
    // Lua walks a table in no defined order; the set sorts the names, so the same functions give
    // the same file.
    std::set<std::string> names;
    // A nil key starts the walk. The globals are reached through a pseudo-index, which does not
    // shift as values are pushed.
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0)
    {
        // lua_tostring on a number key would change the key under lua_next.
        if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TFUNCTION)
            names.insert(lua_tostring(L, -2));
        // Drops the value and keeps the key, from which lua_next finds the next entry. At the end
        // lua_next takes the key and pushes nothing, so the stack is as it was before the walk.
        lua_pop(L, 1);
    }
    for (const std::string& name : names)
        out << name << '\n';
}

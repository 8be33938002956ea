#pragma once

#include "LuaObject.h"
#include "ScriptGlobalOwner.h"

#include <string>

class QuillmarApplication;

// The application's global script functions, registered in the current
// script context in the game's fixed order when the application sets up its
// scripts; the ones with a help text also enter the console's completion
// list.  A call after the application has gone is a Lua error, never a crash.
// Main thread only.
class ApplicationScriptGlobals : public ScriptGlobalOwner
{
public:
    explicit ApplicationScriptGlobals(QuillmarApplication& application);

    void reparseParticleManagerImpl();
    // Both throw the engine exception 9 before the module manager exists;
    // activation of an unknown module throws -1.
    void activateGameModuleImpl(const std::string& name);
    void deactivateActiveModuleOnNextFrameImpl(const std::string& name);
    void takeScreenshotImpl(const std::string& mask);
    // The loading screen's bar; never the last 1.5 % of its width.
    void updateProgressImpl(double progress);
    void logMessageImpl(const std::string& message);
    void logMissionMessageImpl(const std::string& message);
    void shutdownImpl();
    // best_fps, worst_fps, average_fps, current_fps, triangle_count,
    // render_count, num_graph_updates, vb_count, ib_count, free_memory (kB).
    LuaObject getStatsImpl();
    void substKeyImpl(int first, int second);
    // A nil name does nothing.
    void showOverlay(const char* name, bool modal);
    void hideOverlay(const char* name);
    void listVisibleOverlays();
    void setButtonPressState(const std::string& buttonName, bool pressed);
    LuaObject getUniqueString();
    void playStartupVideoImpl();
    void loadMaterial(const std::string& name);
    // The names of the context's global functions, one a line, in name order.
    void saveScriptNamesListToFile(const std::string& fileName);

private:
    template <class Member>
    void registerPlain(const std::string& name, Member member);

    QuillmarApplication& mApplication;
};

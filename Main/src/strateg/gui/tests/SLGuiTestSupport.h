/*
 * Gives a test fixture its surroundings by inheritance: SLGuiWindow builds the window, cursor,
 * scripts and host, and the test fills the host's public maps and flags before calling the code
 * under test. Code that asks SLLevelHost then gets its answers from those maps. A fixture must
 * check available() first, because without a window the cursor is not created.
 */
#pragma once

// The strategic windows' surroundings for the helpers' tests: a host that
// answers texts from a map and lends a render window, and a real 1024 × 768
// window with the sample screens, the mouse cursor and a script manager.

#include "SLLevelHost.h"
#include "SampleGuiData.h"
#include "ScriptManager.h"
#include "ScriptTestSupport.h"

#include <OgreExt/CursorOverlay.h>

#include <OgreOverlayContainer.h>

#include <map>
#include <memory>
#include <string>

class SLTestHost : public SLLevelHost
{
public:
    // The host installs itself and its destructor uninstalls whatever host is current, so two must
    // not overlap.
    SLTestHost() { install(this); }
    ~SLTestHost() override { install(nullptr); }
    SLTestHost(const SLTestHost&) = delete;
    SLTestHost& operator=(const SLTestHost&) = delete;

    StringW getString(const std::string& key) const override
    {
        const auto found = strings.find(key);
        // An unknown key comes back as its own text, so a test can recognise it; the two lookUp()
        // tables answer an empty text instead.
        return found != strings.end() ? found->second : utf8ToUtf16(key);
    }
    StringW getTextString(const std::string& key) const override { return lookUp(oneLineTexts, key); }
    StringW getLongText(const std::string& key) const override { return lookUp(longTexts, key); }
    LuaObject getTutorialHandler(const std::string& name) const override
    {
        const auto found = handlers.find(name);
        return found != handlers.end() ? found->second : LuaObject();
    }
    Ogre::RenderTarget* getRenderWindow() const override { return window; }
    std::int32_t getScreen() const override { return screen; }
    bool isDebugMode() const override { return debug; }
    bool isMissionMode() const override { return mission; }

    static StringW lookUp(const std::map<std::string, StringW>& table, const std::string& key)
    {
        const auto found = table.find(key);
        return found != table.end() ? found->second : StringW();
    }

    std::map<std::string, StringW> strings;
    std::map<std::string, StringW> oneLineTexts;
    std::map<std::string, StringW> longTexts;
    std::map<std::string, LuaObject> handlers;
    bool mission = false;
    Ogre::RenderTarget* window = nullptr;
    std::int32_t screen = 0;
    bool debug = false;
};

class SLGuiWindow
{
public:
    static constexpr int WIDTH = 1024;
    static constexpr int HEIGHT = 768;

    SLGuiWindow()
    {
        if (!window.available())
            return;
        samplegui::load(window, {"Dialogs.overlay", "StrategLevel.overlay"});
        cursor = std::make_unique<OgreExt::CursorOverlay>();
        // The cursor is sized in fractions of the screen, so this makes it 32 by 32 pixels.
        cursor->getCursorGui()->setDimensions(32.0f / WIDTH, 32.0f / HEIGHT);
        host.window = window.engine.window;
    }

    bool available() const { return window.available(); }
    // The cursor element at a point of the screen (fractions).
    void setCursor(float x, float y) { cursor->getCursorGui()->setPosition(x, y); }
    ScriptContext& context() { return *scripts.getCurrentContext(); }

    // Members are destroyed in reverse order: the host is uninstalled first, and the cursor goes
    // before the window it was made in.
    ScriptTestEnvironment env;
    GuiTestWindow window{GuiTestWindow::Options{WIDTH, HEIGHT}};
    std::unique_ptr<OgreExt::CursorOverlay> cursor;
    ScriptManager scripts;
    SLTestHost host;
};

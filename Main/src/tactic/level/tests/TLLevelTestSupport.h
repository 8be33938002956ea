#pragma once

#include "ConfigValues.h"
#include "GuiTestWindow.h"
#include "HeadlessEngine.h"
#include "KeyBinder.h"
#include "ObjectAttribute.h"
#include "QuillmarApplication.h"
#include "TLModuleShell.h"
#include "TLScriptTestSupport.h"
#include "TacticLevelModule.h"
#include "TLUnitManager.h"

#include "OgreExt/SceneTypes.h"
#include "OgreExt/WideText.h"

#include <OgreLogManager.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>

#include <SDL.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

// The shell as a test sets it up: a configuration tree, a profile, the main
// menu's flag, a campaign that waits for the battle.
struct FakeShell : TLModuleShell
{
    ObjectAttributeRef config = makeObjectAttribute("Config");
    Profile* profile = nullptr;
    bool mainMenu = false;
    bool editor = false;
    AttributeRef gameParams;
    MediaCenter* media = nullptr;
    AttributeRef interModuleData;
    OgreExt::InputReader* input = nullptr;

    AttributeRef getConfigValue(const std::string& path) const override { return findConfigValue(config, path); }
    Profile* getCurrentProfile() const override { return profile; }
    bool isMainMenuActive() const override { return mainMenu; }
    bool isEditorMode() const override { return editor; }
    AttributeRef getGameParams() const override { return gameParams; }
    OgreExt::InputReader* getInputReader() const override { return input; }
    MediaCenter* getMediaCenter() const override { return media; }
    AttributeRef getInterModuleData() const override { return interModuleData; }
    void logMissionMessage(const std::string& text) override { missionLog.push_back(text); }
    bool isCampaignRunning() const override { return campaign; }
    void setNextModuleName(const std::string& name) override { nextModule = name; }
    std::vector<std::string> missionLog;
    bool campaign = false;
    std::string nextModule;
};

// The module writes its debug copies of a finished battle's hand-over tree
// to "../data/modules/tl" from the working folder, as from the installed
// game's "bin".  Run from a build folder beside the sources, that is the
// source tree's data: a test's battle works in a folder of its own instead.
class InstalledWorkingFolder
{
public:
    explicit InstalledWorkingFolder(const std::filesystem::path& root) : mPrevious(std::filesystem::current_path())
    {
        std::filesystem::create_directories(root / "bin");
        std::filesystem::create_directories(root / "data/modules/tl");
        std::filesystem::current_path(root / "bin");
    }
    ~InstalledWorkingFolder()
    {
        std::error_code ignored;
        std::filesystem::current_path(mPrevious, ignored);
    }
    InstalledWorkingFolder(const InstalledWorkingFolder&) = delete;
    InstalledWorkingFolder& operator=(const InstalledWorkingFolder&) = delete;

private:
    std::filesystem::path mPrevious;
};

// A real window for the module to find, the script manager its facade
// registers with, a key binder holding the debug controls' group, and the
// battle screen's message elements.
class LevelEnvironment
{
public:
    LevelEnvironment() : binder(level.context)
    {
        if (!window.available())
            return;
        mPreviousWindowName = g_RenderWindowName;
        g_RenderWindowName = GlWindowEngine::WINDOW_NAME;
        level.context->doString("begin_group ('" + std::string(TacticLevelModule::ADD_UNITS_KEY_GROUP) +
                                "') end_group ()");
        makeScreen();
        keepNetworkLogsInMemory();
        // The battle screen's interface needs its configuration, whatever it holds.
        level.env.provider.resources["ui.xml"] = "<?xml version=\"1.0\" ?><root><object name=\"UI\" /></root>";
        // Every battle has explosions and buildings; none of the tests' needs a template.
        level.env.provider.resources["explosions.xml"] =
            "<?xml version=\"1.0\" ?><root><object name=\"Explosions\" /></root>";
        level.env.provider.resources["static_objects.xml"] =
            "<?xml version=\"1.0\" ?><root><object name=\"StaticObjects\" /></root>";
    }
    ~LevelEnvironment()
    {
        if (window.available())
        {
            module.reset();
            g_RenderWindowName = mPreviousWindowName;
            if (Ogre::Root::getSingleton().hasSceneManager(OgreExt::SceneTypes::EXTERIOR_FAR_NAME))
                Ogre::Root::getSingleton().destroySceneManager(
                    Ogre::Root::getSingleton().getSceneManager(OgreExt::SceneTypes::EXTERIOR_FAR_NAME));
        }
    }

    bool available() const { return window.available(); }

    // A key pressed or let go, as SDL hands it to the engine's input system;
    // the module's step reads it through a test's input reader.
    void key(bool down, SDL_Scancode code) const
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = code;
        window.engine.input->handleEvent(event);
    }

    // A test may make a module of its own kind that answers what the
    // module leaves to later parts of the game.
    template <class Module = TacticLevelModule>
    Module& make()
    {
        auto made = std::make_unique<FakeShell>();
        shell = made.get();
        shell->profile = profile;
        shell->input = input;
        if (networkLogging >= 0)
            writeNetworkLogging(networkLogging != 0);
        if (prepareShell)
            prepareShell(*shell);
        auto kind = std::make_unique<Module>(SharedRef<Ogre::Root>(), std::move(made));
        Module& result = *kind;
        module = std::move(kind);
        // The module a battle follows leaves the window without viewports.
        window.engine.window->removeAllViewports();
        return result;
    }

    bool groupActive(const std::string& name) const
    {
        auto found = binder.getGroups().find(name);
        return found != binder.getGroups().end() && found->second->active;
    }
    static Ogre::OverlayElement* element(const std::string& name)
    {
        return Ogre::OverlayManager::getSingleton().getOverlayElement(name);
    }
    static StringW caption(const std::string& name)
    {
        return OgreExt::WideText::fromDisplay(element(name)->getCaption());
    }

    GuiTestWindow window;
    ScriptLevelEnvironment level;
    // Back to the folder the test ran from before the level's folder goes.
    InstalledWorkingFolder working{level.env.folder};
    KeyBinder binder;
    Profile* profile = nullptr;
    // The keys the module polls; none unless a test gives a reader.
    OgreExt::InputReader* input = nullptr;
    int networkLogging = -1;   // -1: no such key
    // What a test writes into the shell before the module is made from it.
    std::function<void(FakeShell&)> prepareShell;
    FakeShell* shell = nullptr;
    std::unique_ptr<TacticLevelModule> module;

private:
    // A network battle's checkpoints find their logs made and write no file
    // beside the tests.
    static void keepNetworkLogsInMemory()
    {
        Ogre::LogManager& logs = Ogre::LogManager::getSingleton();
        for (int player = 0; player < TacticLevelModule::PLAYER_SLOTS; ++player)
        {
            const std::string name = TacticLevelModule::getNetworkLogName(player);
            try
            {
                logs.getLog(name);
            }
            catch (const Ogre::Exception&)
            {
                logs.createLog(name, false, false, true);
            }
        }
    }
    void writeNetworkLogging(bool on)
    {
        ObjectAttributeRef tlevel = getChildObject(shell->config, "TLevel", true);
        getChildAttribute<BooleanAttribute>(tlevel, "NetworkLogging", true)->setValue(on);
    }
    void makeScreen()
    {
        Ogre::Overlay* main = window.overlay("TL/Main");
        Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
        auto* panel = static_cast<Ogre::OverlayContainer*>(overlays.createOverlayElement("Panel", "TL/Main/Panel"));
        main->add2D(panel);
        for (int i = 0; i < TLMessageLines::LINE_COUNT; ++i)
            panel->addChild(overlays.createOverlayElement("TextArea", "TL/Main/Message" + std::to_string(i)));
        panel->addChild(overlays.createOverlayElement("TextBox", "TL/Main/ChatInputArea"));
        auto* log = static_cast<Ogre::OverlayContainer*>(overlays.createOverlayElement("Panel", "TL/Main/MessageLog"));
        panel->addChild(log);
        log->addChild(overlays.createOverlayElement("TextArea", "TL/Main/MessageLog/Text"));
        log->hide();
    }

    std::string mPreviousWindowName;
};

// A battle activated for each test and ended after it; skipped without a
// display.  `releaseUnits` lets a test give up what it holds of the battle's
// units before the battle's scene goes.
class ActiveLevelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!env.available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        module = &env.make();
        module->activate();
        ASSERT_NE(nullptr, theTLUnitManager);
    }
    void TearDown() override
    {
        releaseUnits();
        if (module != nullptr)
            module->deactivate();
    }
    virtual void releaseUnits() {}

    LevelEnvironment env;
    TacticLevelModule* module = nullptr;
};

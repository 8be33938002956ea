#pragma once

#include "Attribute.h"
#include "FrameDriver.h"
#include "FrameServices.h"
#include "SharedRef.h"
#include "StringTable.h"

#include "OgreExt/ParticleDriver.h"

#include <functional>
#include <memory>
#include <string>

namespace Ogre
{
class Log;
class LogManager;
class OverlaySystem;
class RenderWindow;
class Root;
}

namespace OgreExt
{
class CursorOverlay;
class Display;
class EventProcessor;
class FrameHub;
class GuiSystem;
class InputReader;
class InputSystem;
class TextureQuality;
}

class ApplicationScriptGlobals;
class GameConsole;
class GameModuleManager;
class GUIScriptManager;
class GuiTextLocalizer;
class KeyBinder;
class PluginPins;
class Profile;
class ProfileManager;
class QMTimerManager;
class SoundVolumeControl;
class KeyStateSource;
class KeyTracker;
class MediaCenter;
class OgreLogSink;
class OgreResourceProvider;
class QMArchiveFactory;
class ScriptManager;
class TransitionList;

// The one application object: owns the engine root and everything that lives
// from start-up to shutdown (configuration, game parameters, the window, input,
// scripts, media, the module manager) and releases it in a fixed order, the
// root last.  `setup` brings the engine and the services up step by step;
// `run` runs the initialisation script, the main loop and the shutdown script.
// For the module manager it is the engine's frame driver and the per-frame
// services.  Reached through `theQMApp` from construction to destruction;
// main thread only.
class QuillmarApplication : public FrameDriver, public FrameServices
{
public:
    QuillmarApplication();
    // Copes with every member that set-up never made.
    ~QuillmarApplication() override;
    QuillmarApplication(const QuillmarApplication&) = delete;
    QuillmarApplication& operator=(const QuillmarApplication&) = delete;

    // False (the reason in the log) when a step fails; the entry then ends the
    // program.  Engine exceptions of the steps (no resources configured, no
    // rendering device) pass through.
    bool setup(bool createInputReader);
    // Configures the render system and makes the window.
    virtual bool initRenderSystem();
    void setupResources();
    void setupModsResources();
    // `moduleName` may be empty: the initialisation script then picks the
    // first module.
    void run(const std::string& moduleName);

    // Cache creation ("-m"): builds every map of the map list
    // ("TLevel.PathToMaps" + "tlmaps.xml") once in the tactical level, which
    // ends its own loop in that mode.  False, with the reason in the log,
    // when the list is missing, names no map or a map could not be built.
    bool createCache();
    // What the last cache creation of `run` gave.
    bool isCacheCreated() const { return mCacheCreated; }
    // The tactical level is made by the program entry; cache creation hands
    // it each map through this.  Without one the maps still run through the
    // module, with whatever map it already holds.
    using MapToLoadSetter = std::function<void(const std::string&)>;
    void setMapToLoadSetter(MapToLoadSetter setter) { mMapToLoadSetter = std::move(setter); }

    // Command-line flags, set by the entry before `setup`.
    bool fullScreenOption = false;
    bool windowedOption = false;
    bool makeCacheMode = false;
    // Set by the tactical level when a map of cache creation could not be
    // built; cache creation then fails.
    bool cacheMapFailed = false;
    bool consoleSupport = false;
    // The environment every battle of the run builds in place of its own
    // choice; empty for the battles' choice.
    std::string environmentOption;
    void setEditorMode(bool editor) { mEditorMode = editor; }
    bool isEditorMode() const { return mEditorMode; }

    // Configuration: the stored attribute at a dotted path, or the null
    // reference.  Never creates.
    const AttributeRef& getConfigValue(const std::string& path) const;
    const AttributeRef& getConfig() const { return mConfig; }
    // In place of the file's: for tools and tests that run without set-up.
    void setConfig(const AttributeRef& config) { mConfig = config; }
    const AttributeRef& getGameParams() const { return mGameParams; }
    // "HintDelay", 1.0 without a configuration or the key.
    float getHintDelay() const;
    AttributeRef& getInterModuleData() { return mInterModuleData; }
    // The battle pauses the particle systems and steps them between its logic steps.
    OgreExt::ParticleDriver& getParticleDriver() { return mParticleDriver; }
    // The first answer stays for the whole run.
    bool areParticleSystemsEnabled();
    // The common-messages text of a key, or the key itself when the table
    // lacks it.  Works before set-up.
    static StringW getCommonMessage(const std::string& key);

    // Video mode and display.
    bool getVideoParams(const std::string& mode, int& width, int& height, int& depth) const;
    void setVideoMode(const std::string& mode) override;
    std::string getVideoMode() const { return mVideoMode; }
    void setBrightness(float brightness);
    void setContrast(float contrast);
    float getBrightness() const { return mBrightness; }
    float getContrast() const { return mContrast; }
    void setGammaRamp();
    // A mask with one integer conversion ("../screenshots/shot%04d.png").
    void takeScreenshot(const std::string& mask);

    // Input.
    void createInput();
    void setCursorPosition(float x, float y);
    KeyTracker* getKeyTracker() const { return mKeyTracker.get(); }
    KeyBinder* getKeyBinder() const { return mKeyBinder.get(); }
    // Null before createInput.
    OgreExt::InputReader* getInputReader() const { return mInputReader; }

    // The player's profile chosen at start-up; null when there is none.
    Profile* getCurrentProfile() const;
    ProfileManager* getProfileManager() const { return mProfileManager.get(); }

    // Counts the GUI timers down; the module manager calls it once per frame
    // for whichever level module runs.
    void updateGuiTimers(float frameTime, bool paused) override;

    // The log, at level 3, and the console once there is one.
    void logMessage(const std::string& text);
    void logMissionMessage(const std::string& text);
    void logErrorImpl(const std::string& text);

    Ogre::Root* getRoot() const { return mRoot.get(); }
    const SharedRef<Ogre::Root>& getRootRef() const { return mRoot; }
    Ogre::RenderWindow* getWindow() const { return mWindow; }
    GameModuleManager* getModuleManager() const { return mModuleManager.get(); }
    // The "MainMenu" module's active flag; false while none is registered.
    bool isMainMenuActive() const;
    ScriptManager* getScriptManager() const { return mScriptManager; }
    MediaCenter* getMediaCenter() const { return mMediaCenter.get(); }
    OgreExt::EventProcessor* getEventProcessor() const { return mEventProcessor.get(); }
    TransitionList* getTransitions() const { return mTransitions.get(); }

    // The start-up videos of the configuration (a start with the main menu).
    void playStartupVideo();

    // FrameServices
    void applyUserOptions(bool apply) override;
    void removeAllTimers() override;
    void captureInput() override;
    void updateKeyTracker(float frameTime) override;
    void updateKeyBinder() override;
    void tickTransitions(float frameTime) override;
    void updateMedia(float frameTime) override;

    // FrameDriver
    void renderFrames() override;
    void hideSystemCursor() override;
    void clearVisibleParticles() override;
    bool particlesFrameStarted(const Ogre::FrameEvent& event) override;
    bool particlesFrameEnded(const Ogre::FrameEvent& event) override;
    void holdParticles() override;
    void particlesDeviceLost() override;
    void particlesDeviceRestored() override;

private:
    bool createRoot();
    void createEventProcessor();
    void registerScriptGlobals();
    void createMediaCenter();
    void loadAllMeshes();
    void applyParticleSettings();
    void applyProfileOptions(Profile& profile);
    bool createWindowWithOptions(const AttributeRef& rendererOptions);
    void runScript(const std::string& configKey, const std::string& failureText);

    // Installed first and removed last: log lines and "res://" reads reach
    // the engine for as long as it exists.
    std::unique_ptr<OgreLogSink> mLogSink;
    // Outlives the root, so that an exception a plug-in threw while the root
    // was made can still be read and destroyed.
    std::unique_ptr<PluginPins> mPluginPins;
    std::unique_ptr<OgreResourceProvider> mResourceProvider;

    std::unique_ptr<Ogre::LogManager> mLogManager;
    Ogre::Log* mMissionLog = nullptr;   // opened on first use; the log manager owns it
    SharedRef<Ogre::Root> mRoot;
    std::unique_ptr<QMArchiveFactory> mArchiveFactory;
    std::unique_ptr<Ogre::OverlaySystem> mOverlaySystem;
    std::unique_ptr<OgreExt::FrameHub> mFrameHub;
    std::unique_ptr<OgreExt::InputSystem> mInputSystem;
    std::unique_ptr<OgreExt::TextureQuality> mTextureQuality;
    std::unique_ptr<OgreExt::GuiSystem> mGuiSystem;
    std::unique_ptr<OgreExt::Display> mDisplay;
    std::unique_ptr<OgreExt::CursorOverlay> mCursorOverlay;
    OgreExt::ParticleDriver mParticleDriver;

    ScriptManager* mScriptManager = nullptr;
    SharedRef<GameConsole> mConsole;
    std::unique_ptr<ApplicationScriptGlobals> mScriptGlobals;
    std::unique_ptr<GUIScriptManager> mGuiScriptManager;
    std::unique_ptr<KeyBinder> mKeyBinder;
    std::unique_ptr<QMTimerManager> mTimerManager;
    bool mClosedBySignal = false;   // SIGTERM or SIGINT: the game ends at the next frame
    SharedRef<GuiTextLocalizer> mTextLocalizer;
    std::unique_ptr<SoundVolumeControl> mSoundVolume;
    std::unique_ptr<ProfileManager> mProfileManager;
    SharedRef<TransitionList> mTransitions;
    OgreExt::InputReader* mInputReader = nullptr;
    SharedRef<OgreExt::EventProcessor> mEventProcessor;
    SharedRef<GameModuleManager> mModuleManager;
    SharedRef<KeyTracker> mKeyTracker;
    std::unique_ptr<KeyStateSource> mKeyState;

    AttributeRef mConfig;
    AttributeRef mGameParams;
    AttributeRef mRenderSystemConfig;
    Ogre::RenderWindow* mWindow = nullptr;
    bool mEditorMode = false;
    bool mCacheCreated = false;
    SharedRef<MediaCenter> mMediaCenter;
    std::string mVideoMode;
    AttributeRef mInterModuleData;
    float mContrast = 1.0f;
    float mBrightness = 0.0f;
    std::string mRenderingDevice;
    MapToLoadSetter mMapToLoadSetter;
};

extern QuillmarApplication* theQMApp;
// The render window's name: "Corvane" until the render system starts, then
// the localised window caption.
extern std::string g_RenderWindowName;

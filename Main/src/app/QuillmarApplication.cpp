/*
 * Builds the engine, window, input, scripting and sound in a fixed order, runs the game modules or
 * the cache build, and takes everything down again. setup reads the configuration and picks the
 * profile before it opens the window, and makes the parts that need overlays or a window after
 * that. run uses the module manager without a test, so setup must have succeeded first. The small
 * per-frame methods hand time and input to parts that may be absent and test for them. Several
 * parts are also reached through process-wide pointers, which the destructor clears.
 */
#include "QuillmarApplication.h"

#include "ApplicationScriptGlobals.h"
#include "CloseRequest.h"
#include "ConfigFiles.h"
#include "ConfigValues.h"
#include "GameConsole.h"
#include "GameModuleManager.h"
#include "GUIScriptManager.h"
#include "GuiTextLocalizer.h"
#include "KeyBinder.h"
#include "LoadingScreen.h"
#include "GammaRamp.h"
#include "InputReaderKeys.h"
#include "KeyTracker.h"
#include "Log.h"
#include "MediaCenter.h"
#include "MemoryStats.h"
#include "MessageBox.h"
#include "ObjectAttribute.h"
#include "OgreLogSink.h"
#include "OgreResourceProvider.h"
#include "OverlayVideoBackend.h"
#include "PluginPins.h"
#include "Profile.h"
#include "ProfileManager.h"
#include "ProgressBar.h"
#include "QMTimerManager.h"
#include "QMArchive.h"
#include "QMCC.h"
#include "ScreenshotMask.h"
#include "ScriptContext.h"
#include "ScriptManager.h"
#include "ScriptWatch.h"
#include "SoundVolumeControl.h"
#include "TextConvert.h"
#include "TextureUnloading.h"
#include "TransitionList.h"
#include "VideoModeText.h"

#include "OgreExt/CursorOverlay.h"
#include "OgreExt/EngineLog.h"
#include "OgreExt/LockedLog.h"
#include "OgreExt/Display.h"
#include "OgreExt/EventProcessor.h"
#include "OgreExt/Exception.h"
#include "OgreExt/FrameHub.h"
#include "OgreExt/GuiSystem.h"
#include "OgreExt/InputReader.h"
#include "OgreExt/InputSystem.h"
#include "OgreExt/Math.h"
#include "OgreExt/ParticleSettings.h"
#include "OgreExt/PlatformManager.h"
#include "OgreExt/ResourceLookup.h"
#include "OgreExt/TextureQuality.h"

#include <OgreArchiveManager.h>
#include <OgreLogManager.h>
#include <OgreMeshManager.h>
#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>
#include <OgreOverlaySystem.h>
#include <OgreRenderWindow.h>
#include <OgreResourceGroupManager.h>
#include <OgreRoot.h>

#include <filesystem>

// Set by the constructor before anything else is made, and cleared by the destructor only if it
// still points to that same object.
QuillmarApplication* theQMApp = nullptr;
// Both the window's title and the key by which takeScreenshot finds the render target again.
// initRenderSystem replaces it with the localised caption before the window is made; a change
// after that would make the lookup miss the window.
std::string g_RenderWindowName = "Corvane";

namespace
{
const char* const SETUP = "QuillmarApplication::setup";
const char* const INIT_RENDER = "QuillmarApplication::initRenderSystem";
// This names only the configuration section under "Loader.Release" that holds the renderer
// settings. The render system itself is looked up by the GL name below, so some options of that
// section may not exist there; createWindowWithOptions skips those.
const char* const RENDER_SYSTEM_CONFIG = "Direct3D9";
const char* const GL_RENDER_SYSTEM = "OpenGL Rendering Subsystem";
// The script global that holds the module the command line named ("" for
// none) while the initialisation script runs.
const char* const COMMAND_LINE_MODULE = "command_line_module";
// Seconds a script may run when the configuration sets no limit.
const double DEFAULT_SCRIPT_SECONDS = 30.0;

// Every script the game runs (timers, hooks, handlers, bindings, the console)
// has the time the battle's loading scripts have, each run on its own, and
// the state a memory budget: no script can freeze the game or take its memory.
void limitScripts(ScriptWatch& watch, const AttributeRef& seconds, const AttributeRef& megabytes)
{
    watch.setRunLimit(getFloatValue(seconds, DEFAULT_SCRIPT_SECONDS));
    watch.getMemory().setBudgetMegabytes(getFloatValue(megabytes, ScriptMemory::DEFAULT_BUDGET_MB));
}

// Read once at the first set-up and kept for every later one.
bool g_mouseSensitivityRead = false;
float g_mouseSensitivity = 1.0f;
// Kept between calls, so a new screenshot goes on searching from the last number used instead of
// testing every file from 0 again.
int g_screenshotCounter = 0;
// -1 not read yet, else the first answer.
int g_particleSystemsEnabled = -1;

const ObjectAttribute* asObject(const AttributeRef& attribute)
{
    // Gives null both for a missing attribute and for one of another type, so callers need one
    // test only. The result is a plain pointer into the tree and must not outlive the attribute
    // that was passed in.
    return attribute && attribute->typeCode() == ATTR_OBJECT ? static_cast<const ObjectAttribute*>(attribute.get())
                                                             : nullptr;
}

// Dialogs and loading bars silence the sound effects of the media centre.
class MediaSoundVolume final : public SoundVolumeControl
{
public:
    explicit MediaSoundVolume(MediaCenter& media) : mMedia(media) {}
    float getSoundVolume() const override { return mMedia.getSoundVolume(); }
    void setSoundVolume(float volume) override { mMedia.setSoundVolume(volume); }

private:
    // A plain reference: the media centre must outlive this object, which is why the destructor
    // resets mSoundVolume before it releases mMediaCenter.
    MediaCenter& mMedia;
};

std::string configOptionValue(const Ogre::ConfigOptionMap& options, const std::string& name)
{
    // A missing option and an option with an empty value look the same to the caller; both give an
    // empty string.
    auto found = options.find(name);
    return found == options.end() ? std::string() : found->second.currentValue;
}
}

QuillmarApplication::QuillmarApplication()
{
    theQMApp = this;
    // The profiles are found here, before any configuration is read. They get it later, when setup
    // calls setConfig on the manager, and only then is the last used one chosen.
    mProfileManager = std::make_unique<ProfileManager>("../save");
}

QuillmarApplication::~QuillmarApplication()
{
    if (mInputReader != nullptr)
        OgreExt::PlatformManager::destroyInputReader(mInputReader);
    mInputReader = nullptr;
    // The hub holds the module manager as a plain listener pointer, so it is taken off the hub
    // before the reference is dropped; otherwise a later frame could call a dead object.
    if (mModuleManager && mFrameHub)
        mFrameHub->removeFrameListener(mModuleManager.get());
    mModuleManager = SharedRef<GameModuleManager>();
    // A box or loading screen still up holds overlay elements and the sound
    // volume; both must be back before their owners go.
    hideMessageBox();
    hideSplashScreen();
    // The binder's modal check reads the GUI system.
    mKeyBinder.reset();
    mTimerManager.reset();
    mScriptGlobals.reset();
    delete mScriptManager;
    mScriptManager = nullptr;
    mGuiScriptManager.reset();
    mConsole = SharedRef<GameConsole>();
    // The global is cleared only when it still holds this object's localiser. One that was
    // installed by someone else in the meantime stays in place. The sound volume control, resource
    // provider and log sink below follow the same rule.
    if (getGuiTextLocalizer() == mTextLocalizer.get())
        setGuiTextLocalizer(nullptr);
    mTextLocalizer = SharedRef<GuiTextLocalizer>();
    mTransitions = SharedRef<TransitionList>();
    mKeyTracker = SharedRef<KeyTracker>();
    mKeyState.reset();
    mConfig = AttributeRef();
    mGameParams = AttributeRef();
    mRenderSystemConfig = AttributeRef();
    if (getSoundVolumeControl() == mSoundVolume.get())
        setSoundVolumeControl(nullptr);
    mSoundVolume.reset();
    // Its video overlay must go while the overlay system exists.
    mMediaCenter = SharedRef<MediaCenter>();
    mInterModuleData = AttributeRef();
    mProfileManager.reset();
    mEventProcessor = SharedRef<OgreExt::EventProcessor>();
    if (mCursorOverlay && mCursorOverlay->getCursorGui() != nullptr)
        mCursorOverlay->getCursorGui()->hide();
    mCursorOverlay.reset();
    mGuiSystem.reset();
    mOverlaySystem.reset();
    // From here on the parts go roughly in the reverse order of their making: the display and the
    // frame hub were built on the root, so they must be gone before the root is released.
    mDisplay.reset();
    mFrameHub.reset();
    mInputSystem.reset();
    mTextureQuality.reset();
    mRoot = SharedRef<Ogre::Root>();
    // The engine unloads its archives while the root goes, so the factory
    // must outlive it.
    mArchiveFactory.reset();
    mLogManager.reset();
    mPluginPins.reset();
    if (mResourceProvider && getResourceProvider() == mResourceProvider.get())
        setResourceProvider(nullptr);
    if (mLogSink && getLogSink() == mLogSink.get())
        setLogSink(nullptr);
    OgreExt::Math::uninstallEngineRandomProvider();
    if (theQMApp == this)
        theQMApp = nullptr;
}

bool QuillmarApplication::createRoot()
{
    mLogSink = std::make_unique<OgreLogSink>();
    setLogSink(mLogSink.get());
    // The log goes to its file only; standard output stays the player's.
    mLogManager = std::make_unique<Ogre::LogManager>();
    // The log exists before the root is made, because the root's constructor already loads the
    // plug-ins and writes about it. With a log manager in place the root uses that one instead of
    // making its own.
    OgreExt::createLockedLog(*mLogManager, "../Quillmar.log", true)->setLogDetail(Ogre::LL_BOREME);
    mPluginPins = std::make_unique<PluginPins>("plugins.cfg");
    mRoot = SharedRef<Ogre::Root>(new Ogre::Root("plugins.cfg", "", ""));
    mResourceProvider = std::make_unique<OgreResourceProvider>();
    // The provider becomes reachable for the whole program here, after the root exists and before
    // setup loads any resource. The destructor takes it out again after the root has gone.
    setResourceProvider(mResourceProvider.get());
    OgreExt::Math::installEngineRandomProvider();
    mFrameHub = std::make_unique<OgreExt::FrameHub>(mRoot.get());
    mInputSystem = std::make_unique<OgreExt::InputSystem>();
    // The layer's element factories must replace the engine's before any
    // overlay script is parsed.
    mOverlaySystem = std::make_unique<Ogre::OverlaySystem>();
    mGuiSystem = std::make_unique<OgreExt::GuiSystem>();
    mTextureQuality = std::make_unique<OgreExt::TextureQuality>();
    return true;
}

bool QuillmarApplication::setup(bool createInputReader)
{
    MemoryStats stats;
    createRoot();
    stats.report("RootPtr");
    stats.restart();

    mArchiveFactory = std::make_unique<QMArchiveFactory>();
    // The factory has to be registered before setupResources adds the configured locations, since
    // the engine picks the archive factory by the location's type name.
    Ogre::ArchiveManager::getSingleton().addArchiveFactory(mArchiveFactory.get());

    mConfig = loadConfiguration();
    stats.report("currentcfg");
    stats.restart();
    if (!mConfig)
    {
        logError(SETUP, "Can't read config!!!");
        // A false return leaves what was made so far in place. Nothing is undone here; the
        // destructor copes with the parts that were never made.
        return false;
    }

    mProfileManager->setConfig(mConfig);
    // This must come before the video mode and the user options are read, as both ask for the
    // current profile. It is null when there are no profiles at all, and the code below allows for
    // that.
    mProfileManager->setCurrentProfile(mProfileManager->findLastUsedProfile());
    mTextureQuality->setQualityCoef(getIntValue(getConfigValue("Loader.TextureQuality"), 1));
    if (!g_mouseSensitivityRead)
    {
        g_mouseSensitivity = static_cast<float>(getFloatValue(getConfigValue("TLevel.MouseSensitivity"), 1.0));
        g_mouseSensitivityRead = true;
    }
    OgreExt::InputSystem::setMouseMoveCoef(g_mouseSensitivity);

    setupResources();
    stats.report("setupResources");
    stats.restart();
    setupModsResources();
    stats.report("setupModsResources");
    stats.restart();

    // The configuration value "GameParams" names what is restored here. This comes after the
    // resource locations and mods have been added, and without the parameters the game does not
    // start, so the window is never opened.
    mGameParams = QMCC::restoreObject(getStringValue(getConfigValue("GameParams"), ""), "", true);
    stats.report("gameparams");
    stats.restart();
    if (!mGameParams)
    {
        logError(SETUP, "Can't read game parameters!!!");
        return false;
    }

    // Before the window exists this only records the mode.
    Profile* profile = getCurrentProfile();
    setVideoMode(profile ? utf16ToUtf8(profile->getUserValue("VideoMode", StringW())) : std::string());

    bool rendering = false;
    {
        // Silent mode covers only the opening of the window and ends with this block, so later
        // errors are reported in the usual way again, whether or not the rendering could be
        // started.
        OgreExt::ScopedSilentMode silent;
        rendering = initRenderSystem();
    }
    stats.report("initRenderSystem");
    stats.restart();
    if (!rendering)
        return false;
    // Materials, fonts, overlay and particle scripts compile now: the window
    // exists and every factory and affector (the layer's and the plug-ins')
    // is registered.  The cursor and the localisation need the overlays.
    Ogre::ResourceGroupManager::getSingleton().initialiseAllResourceGroups();
    stats.report("initialiseAllResourceGroups");
    stats.restart();

    if (createInputReader)
        createInput();

    createEventProcessor();
    stats.report("eventProcessor");
    stats.restart();

    registerScriptGlobals();
    createMediaCenter();

    mModuleManager = SharedRef<GameModuleManager>(new GameModuleManager(*this, *this));
    // From this point each frame that the hub passes on reaches the module manager. The hub does
    // not own it, so the destructor has to remove it by hand.
    mFrameHub->addFrameListener(mModuleManager.get());
    stats.report("GameModuleManager");
    stats.restart();
    mTextLocalizer = SharedRef<GuiTextLocalizer>(new GuiTextLocalizer("res://GUI.st", true));
    setGuiTextLocalizer(mTextLocalizer.get());
    // The overlay scripts were parsed by initialiseAllResourceGroups above, so every overlay they
    // define exists by now and can have its texts replaced.
    mTextLocalizer->localizeAllOverlays();

    // This needs the media centre, which was made a few lines above: without one the call returns
    // at once and the player's volume, brightness and contrast would not be applied.
    applyUserOptions(true);

    mKeyTracker = SharedRef<KeyTracker>(new KeyTracker());
    // The tracker reads the same polled state as the module manager; without
    // a reader every key counts as up.
    if (mInputReader != nullptr)
        mKeyState = std::make_unique<InputReaderKeys>(*mInputReader);
    mKeyTracker->setInput(mKeyState.get());
    stats.report("QuillmarApplication::setup end: ");

    // Off unless configured. Loading every mesh here makes the start slower, but the meshes are
    // then already in memory when a module asks for them.
    if (getBoolValue(getConfigValue("LoadAllMeshesAtStartup"), false))
    {
        stats.restart();
        loadAllMeshes();
        stats.report("Loading all meshes: ");
    }
    applyParticleSettings();
    return true;
}

void QuillmarApplication::setupResources()
{
    const char* const function = "QuillmarApplication::setupResources";
    const ObjectAttribute* resources = asObject(getConfigValue("Loader.Resources"));
    // Missing locations throw instead of returning false like the other failures of setup, so the
    // caller must be ready for an exception as well. A list that exists but has no entries does
    // not throw.
    if (resources == nullptr)
        QM_THROW(-1, "There are no resources defined in config file.", function);
    for (auto entry = resources->childrenBegin(); entry != resources->childrenEnd(); ++entry)
    {
        // Entries that are not objects are passed over silently, so a stray plain value among the
        // locations does no harm.
        const ObjectAttribute* location = asObject(entry->second);
        if (location == nullptr)
            continue;
        // A refused location is skipped; the layer logs why.
        OgreExt::addCommonArchiveEx(getStringValue(location->getChild("Path"), ""),
                                    getStringValue(location->getChild("Type"), ""));
    }
}

void QuillmarApplication::setupModsResources()
{
    // The mods are added after the configured locations, in the order in which readActiveMods
    // gives them.
    for (const ModLocation& mod : readActiveMods())
        OgreExt::addCommonArchiveEx(mod.path, mod.type);
}

bool QuillmarApplication::initRenderSystem()
{
    StringTable levelTexts("res://TacticLevel.st", true);
    const StringW& caption = levelTexts.get("IDS_RENDER_WINDOW_CAPTION");
    // When the text table has no caption, its key becomes the title, so the window and the render
    // target lookup have a name in either case.
    g_RenderWindowName = caption.empty() ? std::string("IDS_RENDER_WINDOW_CAPTION") : utf16ToUtf8(caption);
    logInfo(INIT_RENDER, "Rendering system initialization starts.");
    MemoryStats stats;

    const ObjectAttribute* release = asObject(getConfigValue("Loader.Release"));
    logInfo(INIT_RENDER, std::string("Using rendering system '") + RENDER_SYSTEM_CONFIG + "'.");
    // Kept as a member because createWindowWithOptions reads the rendering device from it. The
    // null test just below is what lets that method use the object without testing it again.
    mRenderSystemConfig = release ? release->getChild(RENDER_SYSTEM_CONFIG) : AttributeRef();
    const ObjectAttribute* systemConfig = asObject(mRenderSystemConfig);
    if (systemConfig == nullptr)
    {
        logError(INIT_RENDER, std::string("Rendering system config is not found: ") + RENDER_SYSTEM_CONFIG);
        return false;
    }

    Ogre::RenderSystem* renderSystem = mRoot->getRenderSystemByName(GL_RENDER_SYSTEM);
    if (renderSystem == nullptr)
    {
        logError(INIT_RENDER, std::string("The render system '") + GL_RENDER_SYSTEM
                                  + "' is not loaded; check plugins.cfg");
        return false;
    }
    // The render system must be chosen before the display is made and the frame hub attached,
    // because both work with the system that is active in the root.
    mRoot->setRenderSystem(renderSystem);
    mDisplay = std::make_unique<OgreExt::Display>(mRoot.get());
    mFrameHub->attachRenderSystem();

    if (!createWindowWithOptions(systemConfig->getChild("RendererOptions")))
        return false;

    // Takes over the mode the window really got. The display exists now and its option already has
    // this value, so setVideoMode changes nothing on the screen and only stores the text in
    // mVideoMode.
    setVideoMode(configOptionValue(mDisplay->getConfigOptions(), "Video Mode"));
    CProgressBar::setRenderWindowName(g_RenderWindowName);
    setSplashCacheMode(makeCacheMode);
    logInfo(INIT_RENDER, "Rendering system OK.");
    removeAllTexturesFromTextureManager();
    return true;
}

bool QuillmarApplication::createWindowWithOptions(const AttributeRef& rendererOptions)
{
    // Settings are applied from weak to strong: first the configuration's options, then the
    // command line's full-screen choice, then the recorded video mode, then the device. A later
    // step overrides the same option set by an earlier one, so the order must stay.
    if (const ObjectAttribute* options = asObject(rendererOptions))
    {
        for (auto entry = options->childrenBegin(); entry != options->childrenEnd(); ++entry)
        {
            const std::string value = entry->second ? entry->second->toString() : std::string();
            try
            {
                mDisplay->setConfigOption(entry->first, value);
                logInfo(INIT_RENDER, entry->first + " = " + value);
            }
            catch (const Ogre::Exception&)
            {
                // An option that the renderer does not know is logged and skipped; the remaining
                // ones are still applied.
                logInfo(INIT_RENDER, "Option '" + entry->first + "' = '" + value
                                         + "' has no meaning for this render system; skipped");
            }
        }
    }
    // Full screen wins when both command line options are given. With neither, the configuration's
    // choice stays.
    if (fullScreenOption)
    {
        mDisplay->setConfigOption("Full Screen", "Yes");
        logInfo(INIT_RENDER, "Full screen mode was chosen by command line option.");
    }
    else if (windowedOption)
    {
        mDisplay->setConfigOption("Full Screen", "No");
        logInfo(INIT_RENDER, "Windowed mode was chosen by command line option.");
    }

    // Read after the configuration's options were applied and copied into a string, so it is the
    // mode to fall back to when the recorded one is refused.
    const std::string offeredMode = configOptionValue(mDisplay->getConfigOptions(), "Video Mode");
    // Empty means that no profile named a mode, and then the display keeps its own. A refused
    // mode, such as one saved with another monitor, is replaced by the offered mode, so the member
    // and the display agree again.
    if (!mVideoMode.empty())
    {
        try
        {
            mDisplay->setConfigOption("Video Mode", mVideoMode);
        }
        catch (const Ogre::Exception&)
        {
            mVideoMode = offeredMode;
            if (!mVideoMode.empty())
                mDisplay->setConfigOption("Video Mode", mVideoMode);
        }
        logInfo(INIT_RENDER, "Using video mode '" + mVideoMode + "'");
    }

    const Ogre::ConfigOptionMap& options = mDisplay->getConfigOptions();
    auto device = options.find("Rendering Device");
    if (device == options.end())
        QM_THROW(5, "Shit happens!", INIT_RENDER);
    // The device is picked in up to three steps. The configured name is tried first; an empty one
    // is replaced by the first device on offer; and if the choice is refused, the first device is
    // taken again. With no devices on offer the name stays empty and the option is left alone
    // after a refusal.
    mRenderingDevice = getStringValue(asObject(mRenderSystemConfig)->getChild("RenderingDevice"), "");
    if (mRenderingDevice.empty() && !device->second.possibleValues.empty())
        mRenderingDevice = device->second.possibleValues.front();
    logInfo(INIT_RENDER, "Rendering device = " + mRenderingDevice);
    try
    {
        mDisplay->setConfigOption("Rendering Device", mRenderingDevice);
    }
    catch (const Ogre::Exception&)
    {
        // A device named by another machine's configuration: the driver's own.
        mRenderingDevice = device->second.possibleValues.empty() ? std::string() : device->second.possibleValues.front();
        if (!mRenderingDevice.empty())
            mDisplay->setConfigOption("Rendering Device", mRenderingDevice);
    }
    logInfo(INIT_RENDER, "Using rendering device '" + mRenderingDevice + "'.");

    logInfo(INIT_RENDER, "Creating rendering window.");
    // The options must all be set by now, because the window is created from them. Later changes
    // of the mode go through setVideoMode, which also has to change the existing window.
    mWindow = mDisplay->createWindow(g_RenderWindowName);
    if (mWindow == nullptr)
    {
        logError(INIT_RENDER, "The rendering window '" + g_RenderWindowName + "' cannot be made");
        return false;
    }
    return true;
}

void QuillmarApplication::createInput()
{
    // Null is a valid outcome: the game then runs without a reader, and every later use of
    // mInputReader tests for it. The call must come after the window was made, as the reader is
    // bound to it.
    mInputReader = OgreExt::PlatformManager::createInputReader(true, "QuillmarApplication::createInput");
    if (mInputReader == nullptr)
        return;
    mInputReader->useBufferedInput(nullptr, false, false);
    mInputReader->initialise(mWindow, true, true, true);
    mInputReader->setJoystick(getStringValue(getConfigValue("Joystick"), "None"));
}

void QuillmarApplication::createEventProcessor()
{
    mEventProcessor = SharedRef<OgreExt::EventProcessor>(new OgreExt::EventProcessor());
    mEventProcessor->initialise(mWindow);
    // The locator is set before events are processed at the end of this method, so the first event
    // already finds the GUI elements it is meant for.
    mEventProcessor->getDispatcher().setLocator(mGuiSystem.get());
    mCursorOverlay = std::make_unique<OgreExt::CursorOverlay>();
    mEventProcessor->startProcessingEvents(true);
}

void QuillmarApplication::registerScriptGlobals()
{
    // Held by a plain pointer and deleted by hand in the destructor, after the binder, the timers
    // and the script globals that were built on its context.
    mScriptManager = new ScriptManager();
    // The console comes before the globals, so that their help texts reach
    // its completion list.
    mConsole = SharedRef<GameConsole>(
        new GameConsole("../data/modules/common/ConsoleHistory.xgz", mScriptManager->getCurrentContext()));
    mConsole->setConsoleSupport(consoleSupport);
    mTransitions = SharedRef<TransitionList>(new TransitionList());
    const ScriptContextRef context = mScriptManager->getCurrentContext();
    // The limits are in place before the globals are registered and before run starts the
    // initialisation script, so that script is bound by them too.
    limitScripts(*context->getWatch(), getConfigValue("TLevel.ScriptTimeLimit"),
                 getConfigValue("Loader.ScriptMemoryLimit"));
    context->setGlobal("CONFIG", context->newTreeNode(mConfig));
    context->setGlobal("EDITOR_MODE", context->newBoolean(mEditorMode));
    const AttributeRef& luaPath = getConfigValue("Loader.LuaPath");
    // A missing path becomes an empty string and not nil, so scripts can treat LUA_PATH as a
    // string without a test.
    context->setGlobalString("LUA_PATH", luaPath ? luaPath->toString() : std::string());
    mScriptGlobals = std::make_unique<ApplicationScriptGlobals>(*this);
    mGuiScriptManager = std::make_unique<GUIScriptManager>(context);
    mKeyBinder = std::make_unique<KeyBinder>(context);
    mTimerManager = std::make_unique<QMTimerManager>(context);
}

void QuillmarApplication::createMediaCenter()
{
    MediaServices services;
    services.config = ObjectAttributeRef(mConfig);
    // The function below captures the display's address and not this object. That is valid because
    // the destructor releases the media centre before it resets the display.
    OgreExt::Display* display = mDisplay.get();
    services.windowActive = [display]() { return display != nullptr && display->isActive(); };
    services.video = std::make_unique<OverlayVideoBackend>();
    // The services are moved because they own the video backend through a unique pointer; the
    // local object must not be used after this line.
    mMediaCenter = SharedRef<MediaCenter>(new MediaCenter(std::move(services)));
    mSoundVolume = std::make_unique<MediaSoundVolume>(*mMediaCenter);
    setSoundVolumeControl(mSoundVolume.get());
}

void QuillmarApplication::loadAllMeshes()
{
    for (const Ogre::String& name : OgreExt::getAllCommonNamesLike("", "mesh"))
    {
        try
        {
            // The buffers are static and write-only, with no shadow copies in main memory. That
            // saves memory, but code that wants to read the vertices back cannot count on a fast
            // copy. A mesh that fails is logged and the loop goes on with the next.
            Ogre::MeshManager::getSingleton().load(name, OgreExt::COMMON_RESOURCE_GROUP,
                                                   Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY,
                                                   Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY, false, false);
        }
        catch (const Ogre::Exception& error)
        {
            logWarning(SETUP, "mesh '" + name + "' cannot be loaded: " + error.getDescription());
        }
    }
}

void QuillmarApplication::applyParticleSettings()
{
    OgreExt::ParticleSettings::setSort(getBoolValue(getConfigValue("TLevel.ParticleSystemsSort"), true));
    // Emission and update delay are set only when the configuration has them, so the layer's own
    // values stay otherwise. Sorting differs: it is always set, and is on when nothing is
    // configured.
    if (const AttributeRef& emission = getConfigValue("TLevel.ParticleSystemsEmission"))
        OgreExt::ParticleSettings::setEmission(static_cast<float>(getFloatValue(emission, 1.0)));
    if (const AttributeRef& delay = getConfigValue("TLevel.ParticleSystemsUpdateDelay"))
        OgreExt::ParticleSettings::setUpdateDelay(getIntValue(delay, 0));
}

void QuillmarApplication::runScript(const std::string& configKey, const std::string& failureText)
{
    const AttributeRef& script = getConfigValue(configKey);
    // A key that is not configured is no error: the script is optional, and nothing is logged.
    if (!script || mScriptManager == nullptr)
        return;
    const std::string name = getStringValue(script, "");
    // A failing script is logged but does not stop the caller, so run still starts the modules
    // after a failed initialisation script.
    if (mScriptManager->getCurrentContext()->execScript(name) != 0)
        logErrorImpl(failureText + name);
}

void QuillmarApplication::run(const std::string& moduleName)
{
    // The initialisation script chooses the first module only when the
    // command line named none: it reads the name here.
    if (mScriptManager != nullptr)
        mScriptManager->getCurrentContext()->setGlobalString(COMMAND_LINE_MODULE, moduleName);
    runScript("Loader.InitScript", "Cannot load initialisation script ");
    if (makeCacheMode)
        mCacheCreated = createCache();
    else
    {
        // Without a name on the command line nothing is activated here, and start goes on with
        // whatever the initialisation script has chosen. The name is passed as a global before
        // that script runs, so the script can stand back when one was given.
        if (!moduleName.empty())
        {
            if (moduleName == "MainMenu")
                playStartupVideo();
            mModuleManager->activate(moduleName);
        }
        mModuleManager->start();
    }
    // Reached after the modules have ended as well as after a cache build, even a failed one,
    // since createCache reports failure by its return value.
    runScript("Loader.ShutdownScript", "Cannot load shutdown script ");
}

bool QuillmarApplication::createCache()
{
    static const char* const FUNCTION = "QuillmarApplication::createCache";
    logInfo(FUNCTION, "--------------------------start create cache for all maps--------------------------");
    const AttributeRef& pathToMaps = getConfigValue("TLevel.PathToMaps");
    if (!pathToMaps)
    {
        logError(FUNCTION, "Can't find attribute TLevel.PathToMaps");
        return false;
    }
    // The folder and file name are joined without a separator, so the configured path must end
    // with one: "maps/" gives "maps/tlmaps.xml", while "maps" would give "mapstlmaps.xml".
    const std::string listName = getStringValue(pathToMaps, "") + "tlmaps.xml";
    const AttributeRef list = loadTree(listName);
    if (!list)
    {
        logError(FUNCTION, "File is not found " + listName);
        return false;
    }
    std::vector<std::string> maps;
    if (list->typeCode() == ATTR_OBJECT)
    {
        const ObjectAttribute& entries = static_cast<const ObjectAttribute&>(*list);
        for (auto it = entries.childrenBegin(); it != entries.childrenEnd(); ++it)
        {
            // An entry that is no object gives a null file reference here, which ends as an empty
            // name and the same warning as an entry without "File".
            const AttributeRef file = it->second && it->second->typeCode() == ATTR_OBJECT
                                          ? static_cast<const ObjectAttribute&>(*it->second).getChild("File")
                                          : AttributeRef();
            const std::string name = getStringValue(file, "");
            if (name.empty())
                logWarning(FUNCTION, "Map name is empty!!!");
            else
                maps.push_back(name);
        }
    }
    // Nothing to build counts as a failure, as does a list whose root is not an object.
    if (maps.empty())
        return false;
    std::size_t failed = 0;
    for (const std::string& map : maps)
    {
        // Both tests are needed. captureInput takes the request away when it sees it and remembers
        // it in mClosedBySignal, while a signal that arrived since the last capture is still
        // waiting as a request.
        if (mClosedBySignal || isCloseRequested())
        {
            logWarning(FUNCTION, "cache creation stopped: the game was asked to close");
            return false;
        }
        logInfo(FUNCTION, "------------start load map " + map + "------------");
        // The flag is reset before each map and read after start returns, so it tells about this
        // map only. The map's name has to be handed over before the module is activated.
        cacheMapFailed = false;
        if (mMapToLoadSetter)
            mMapToLoadSetter(map);
        mModuleManager->activate("TacticLevel");
        mModuleManager->start();
        if (cacheMapFailed)
        {
            logError(FUNCTION, "the map " + map + " could not be built; its cache is not made");
            // One bad map does not end the build. With 2 failures in a list of 12 the other 10
            // maps are still built, the final message says "2 of 12", and the result is false.
            ++failed;
        }
        logInfo(FUNCTION, "------------finish load map " + map + "------------");
    }
    if (failed != 0)
    {
        logError(FUNCTION, "cache creation failed for " + std::to_string(failed) + " of "
                               + std::to_string(maps.size()) + " maps");
        return false;
    }
    logInfo(FUNCTION, "--------------------------finish create cache for all maps--------------------------");
    return true;
}

void QuillmarApplication::playStartupVideo()
{
    if (mMediaCenter)
        mMediaCenter->playStartupVideo(ObjectAttributeRef(mConfig));
}

const AttributeRef& QuillmarApplication::getConfigValue(const std::string& path) const
{
    // The path is dotted, as in "Loader.TextureQuality". Callers test the returned reference for
    // null to learn that a value is missing, or pass it on to a getter with a default.
    return findConfigValue(mConfig, path);
}

bool QuillmarApplication::isMainMenuActive() const
{
    return mModuleManager && mModuleManager->isModuleFlaggedActive("MainMenu");
}

float QuillmarApplication::getHintDelay() const
{
    // Read from the configuration at each call, unlike the particle switch below, so a changed
    // value takes effect at once.
    return static_cast<float>(getFloatValue(getConfigValue("HintDelay"), 1.0));
}

bool QuillmarApplication::areParticleSystemsEnabled()
{
    // The answer is stored at the first call and kept for the rest of the process. A later change
    // of the configuration is not seen.
    if (g_particleSystemsEnabled < 0)
        g_particleSystemsEnabled = getBoolValue(getConfigValue("TLevel.ParticleSystemsEnabled"), true) ? 1 : 0;
    return g_particleSystemsEnabled == 1;
}

StringW QuillmarApplication::getCommonMessage(const std::string& key)
{
    // One table serves the whole program and is read at the first call. While it is still empty,
    // for example because the file could not be read, each call tries again.
    static StringTable messages;
    if (messages.size() == 0)
        messages.readFile("../data/text/CommonMessages.st", false);
    const StringW& text = messages.get(key);
    // An unknown key is shown as its own text, so the player sees something and the missing entry
    // can be recognised.
    return text.empty() ? utf8ToUtf16(key) : text;
}

bool QuillmarApplication::getVideoParams(const std::string& mode, int& width, int& height, int& depth) const
{
    if (!mDisplay)
        return false;
    // Only modes that the display offers can be parsed, so this also serves setVideoMode as the
    // test whether a mode is usable.
    const Ogre::ConfigOptionMap& options = mDisplay->getConfigOptions();
    auto found = options.find("Video Mode");
    if (found == options.end())
        return false;
    return parseVideoMode(mode, found->second.possibleValues, width, height, depth);
}

void QuillmarApplication::setVideoMode(const std::string& mode)
{
    // Without a display the text is stored unchecked, for createWindowWithOptions to try later.
    // With a display, a mode that is not on offer is ignored and the earlier one stays recorded,
    // which also covers an empty string from a profile.
    if (mDisplay)
    {
        int width = 0, height = 0, depth = 0;
        if (!getVideoParams(mode, width, height, depth))
            return;
        const std::string current = configOptionValue(mDisplay->getConfigOptions(), "Video Mode");
        // The window is changed only when the mode differs, so applying the same options again
        // does not switch the screen. The option is updated afterwards, because the next call
        // compares against it.
        if (current != mode && mWindow != nullptr)
        {
            mDisplay->changeMode(static_cast<unsigned>(width), static_cast<unsigned>(height),
                                 static_cast<unsigned>(depth));
            mDisplay->setConfigOption("Video Mode", mode);
        }
    }
    mVideoMode = mode;
}

void QuillmarApplication::setBrightness(float brightness)
{
    mBrightness = brightness;
    // The value is stored even when no window exists yet. The ramp depends on brightness and
    // contrast together, so each setter computes it anew from both members.
    setGammaRamp();
}

void QuillmarApplication::setContrast(float contrast)
{
    mContrast = contrast;
    setGammaRamp();
}

void QuillmarApplication::setGammaRamp()
{
    if (!mDisplay || mWindow == nullptr)
        return;
    // One curve of 256 entries is used for red, green and blue alike, so the colour balance does
    // not shift.
    const std::array<std::uint16_t, 256> ramp = computeGammaRamp(mBrightness, mContrast);
    // Quietly nothing where the window system refuses.
    mDisplay->setGammaRamp(ramp.data(), ramp.data(), ramp.data());
}

void QuillmarApplication::takeScreenshot(const std::string& mask)
{
    const char* const function = "QuillmarApplication::takeScreenshot";
    if (!mRoot)
        return;
    mWindow = dynamic_cast<Ogre::RenderWindow*>(mRoot->getRenderTarget(g_RenderWindowName));
    // An inactive window gives no picture: the call ends quietly, without a file or a message.
    if (mWindow == nullptr || !mWindow->isActive())
        return;
    if (!ScreenshotMask::isValid(mask))
    {
        logError(function, "the file mask '" + mask + "' needs exactly one integer conversion such as %04d");
        return;
    }
    std::error_code error;
    // A failure here is not reported at once; it shows up when the file is written. The folder is
    // not joined to the name, so the mask has to carry the path itself.
    std::filesystem::create_directories(getStringValue(getConfigValue("Loader.ScreenshotDir"), "../screenshots"),
                                        error);

    std::string name = ScreenshotMask::format(mask, g_screenshotCounter);
    // The counter moves only past files that exist. With "shot%04d.png" and counter 7, if
    // shot0007.png and shot0008.png are there, the picture becomes shot0009.png. The next call
    // finds that file and goes on to 10.
    while (std::filesystem::exists(name))
    {
        // Numbers up to 10000 are tried under the given mask. When that one is taken too, the
        // counter starts again at 0 under a changed mask, which is made from the old counter
        // before it is reset.
        if (g_screenshotCounter > 9999)
        {
            const std::string overflow = ScreenshotMask::overflowMask(mask, g_screenshotCounter);
            g_screenshotCounter = 0;
            takeScreenshot(overflow);
            return;
        }
        ++g_screenshotCounter;
        name = ScreenshotMask::format(mask, g_screenshotCounter);
    }
    logMessage("Writing screenshot " + name);

    // With a shift key held the picture shows the 3-D scene alone.
    std::vector<Ogre::Overlay*> hidden;
    if (mInputSystem && (mInputSystem->isKeyDown(42) || mInputSystem->isKeyDown(54)))
    {
        for (auto& entry : Ogre::OverlayManager::getSingleton().getOverlayIterator())
        {
            // Only overlays that are visible now are hidden and remembered, so those that were
            // hidden before stay hidden when the list is shown again.
            if (entry.second->isVisible())
            {
                entry.second->hide();
                hidden.push_back(entry.second);
            }
        }
        // The window must be drawn once more, since it still holds the frame with the overlays in
        // it.
        mWindow->update();
    }
    try
    {
        mWindow->writeContentsToFile(name);
    }
    catch (const Ogre::Exception& failure)
    {
        logError(function, "cannot write '" + name + "': " + failure.getDescription());
    }
    // This runs after a failed write as well, because the handler above only logs, so the
    // interface comes back in both cases.
    for (Ogre::Overlay* overlay : hidden)
        overlay->show();
}

void QuillmarApplication::setCursorPosition(float x, float y)
{
    if (!mEventProcessor)
        return;
    // The position goes to the event processor's own reader, which moves the GUI cursor, and not
    // to mInputReader, which captureInput polls.
    OgreExt::InputReader* reader = mEventProcessor->getInputReader();
    if (reader == nullptr || reader->getInputSystem() == nullptr)
        return;
    reader->setCursorX(x);
    reader->setCursorY(y);
}

void QuillmarApplication::logMessage(const std::string& text)
{
    if (theGameConsole != nullptr)
        theGameConsole->println(text.c_str());
    // Scripts and levels log here while the network threads log too.
    try
    {
        OgreExt::writeEngineLog(text, 3);   // the error level: always written
    }
    catch (...)
    {
    }
}

void QuillmarApplication::logMissionMessage(const std::string& text)
{
    Ogre::LogManager* logs = Ogre::LogManager::getSingletonPtr();
    if (logs == nullptr)
        return;
    try
    {
        // The log is made with the first mission message and reused after that. If making it
        // throws, the pointer stays null and the next message tries again.
        if (mMissionLog == nullptr)
            mMissionLog = OgreExt::createLockedLog(*logs, "../MissionLog.log", false);
        // Critical is the level the engine writes at every detail setting, so no mission message
        // is filtered out.
        mMissionLog->logMessage(text, Ogre::LML_CRITICAL);
    }
    catch (...)
    {
        // A mission log that cannot be written must not stop the mission.
    }
}

void QuillmarApplication::logErrorImpl(const std::string& text)
{
    logError("QuillmarApplication::logErrorImpl", text);
}

void QuillmarApplication::applyUserOptions(bool apply)
{
    if (!apply || !mMediaCenter)
        return;
    Profile* profile = getCurrentProfile();
    if (profile == nullptr)
    {
        // Without a player profile: the configuration's media switches; the
        // display stays as it is.
        mMediaCenter->applyConfigOptions(ObjectAttributeRef(mConfig));
        return;
    }
    applyProfileOptions(*profile);
}

void QuillmarApplication::applyProfileOptions(Profile& profile)
{
    // What the profile does not hold keeps its present value.
    MediaUserOptions options = mMediaCenter->currentOptions();
    // Each lookup passes the present value as its default. With a music volume of 0.5 and no
    // "BgrnMusicVol" in the profile, 0.5 comes back and is applied again unchanged.
    options.musicEnabled = profile.getUserValue("BgrnMusicEnbl", options.musicEnabled);
    options.musicVolume =
        static_cast<float>(profile.getUserValue("BgrnMusicVol", static_cast<double>(options.musicVolume)));
    options.soundEnabled = profile.getUserValue("SndFXEnbl", options.soundEnabled);
    options.soundVolume =
        static_cast<float>(profile.getUserValue("SndFXVol", static_cast<double>(options.soundVolume)));
    const char* const playlist =
        profile.getNation() == 1 ? "Loader.Media.BackgroundMusic.USA" : "Loader.Media.BackgroundMusic.Japan";
    mMediaCenter->applyUserOptions(options, getConfigValue(playlist));

    // The main menu keeps the mode the window has; a game module has the
    // player's own mode.
    const std::string module = mModuleManager ? mModuleManager->getActiveModuleName() : std::string();
    // The mode is stored per module, which is why the active module's name is needed. With no
    // module active the window keeps its mode, just as in the main menu.
    if (!module.empty() && module != "MainMenu")
        setVideoMode(profile.getVideoMode(module));
    setBrightness(static_cast<float>(profile.getUserValue("DisplayBright", static_cast<double>(mBrightness))));
    setContrast(static_cast<float>(profile.getUserValue("DisplayContrast", static_cast<double>(mContrast))));
}

void QuillmarApplication::removeAllTimers()
{
    if (mTimerManager)
        mTimerManager->removeAllTimers();
}

void QuillmarApplication::updateGuiTimers(float frameTime, bool paused)
{
    if (mTimerManager)
        mTimerManager->update(frameTime, paused);
}

Profile* QuillmarApplication::getCurrentProfile() const
{
    // Null has to be expected by every caller: it is the answer when there are no profiles, and
    // also after the current one was deleted.
    return mProfileManager ? mProfileManager->getCurrentProfile() : nullptr;
}

void QuillmarApplication::captureInput()
{
    if (mInputReader != nullptr)
        mInputReader->capture();
    // Closing the window ends the game as the main menu's exit would, and so
    // do SIGTERM and SIGINT.  Taking the request lets the scripts of that
    // ordinary end run again.
    if (takeCloseRequest())
    {
        logInfo("QuillmarApplication::captureInput", "a close signal ends the game");
        // The flag is never reset here, so from now on each capture asks the module manager to
        // shut down again, and createCache starts no further map.
        mClosedBySignal = true;
    }
    const bool windowClosed = mInputSystem && mInputSystem->isQuitRequested();
    if ((windowClosed || mClosedBySignal) && mModuleManager)
        mModuleManager->shutdown();
}

void QuillmarApplication::updateKeyTracker(float frameTime)
{
    if (mKeyTracker)
        mKeyTracker->update(frameTime);
}

void QuillmarApplication::updateKeyBinder()
{
    // A short-lived key view is enough here because it is used only during this call. The tracker
    // instead keeps a pointer to its input, so setup gives it one that lives in mKeyState.
    if (mKeyBinder && mInputReader != nullptr)
        mKeyBinder->update(InputReaderKeys(*mInputReader));
}

void QuillmarApplication::tickTransitions(float frameTime)
{
    if (mTransitions)
        mTransitions->tick(frameTime);
}

void QuillmarApplication::updateMedia(float)
{
    if (mMediaCenter)
        mMediaCenter->update();
}

void QuillmarApplication::renderFrames()
{
    // This blocks: the engine draws frames until a frame listener asks it to stop or rendering is
    // ended. It needs the root, so it must not be called before setup.
    mRoot->startRendering();
}

void QuillmarApplication::hideSystemCursor()
{
    if (mDisplay)
        mDisplay->hideCursor();
}

void QuillmarApplication::clearVisibleParticles()
{
    mParticleDriver.clearVisibleParticles(true);
}

bool QuillmarApplication::particlesFrameStarted(const Ogre::FrameEvent& event)
{
    return mParticleDriver.frameStarted(event);
}

bool QuillmarApplication::particlesFrameEnded(const Ogre::FrameEvent&)
{
    // The engine ends its particle frame itself while it renders.
    return true;
}

void QuillmarApplication::holdParticles()
{
    mParticleDriver.setRunning(false);
}

void QuillmarApplication::particlesDeviceLost()
{
    // GL keeps its buffers over a lost device; nothing to rebuild.
}

void QuillmarApplication::particlesDeviceRestored()
{
}

/*
 * Builds and takes down the game module of a tactical battle, and answers what the rest of the
 * battle asks of it. The constructor publishes the global pointer and hands the work to
 * `construct`; the destructor ends a running battle first, then releases the parts while that
 * pointer still stands. The sound, terrain, crater and explosion calls forward to a manager and
 * give a neutral answer while it is missing. Notices from the network client's thread are kept as
 * flags under `mStateLock`, for others to poll. The key handlers decide whether a key opens the
 * chat, sends a line or goes on to the hot keys.
 */
#include "TacticLevelModule.h"
#include "TLMovementMenu.h"
#include "TLInterfaceCommands.h"

#include "AICommandsFactory.h"
#include "BattlePlacer.h"
#include "AIOrdersFactory.h"
#include "AIScriptFunctions.h"
#include "CWave.h"
#include "ConfigValues.h"
#include "KeyBinder.h"
#include "TLIconManager.h"
#include "LinesManager.h"
#include "Log.h"
#include "MediaCenter.h"
#include "SoundEntry.h"
#include "MemoryStats.h"
#include "MessageBox.h"
#include "NetClient.h"
#include "NetServer.h"
#include "TLCommandLayer.h"
#include "TacticLevelModuleNetworkInfo.h"
#include "OverlayAccess.h"
#include "ProgressBar.h"
#include "Profile.h"
#include "QuillmarApplication.h"
#include "ScriptManager.h"
#include "QMIndicatorManager.h"
#include "TLBattleFlowHost.h"
#include "TLMissionFileHost.h"
#include "TLCraterManager.h"
#include "TLFrameDriver.h"
#include "TacticLevelAccess.h"
#include "TLModuleServices.h"
#include "TLScriptFunctions.h"
#include "TLSimpleRenderable.h"
#include "TLExplosionManager.h"
#include "TLGroupView.h"
#include "TLStaticObjectManager.h"
#include "TLBattleOnBase.h"
#include "TLMapBuildings.h"
#include "TLTreeManager.h"
#include "TLTerrainManager.h"
#include "TLWorldPick.h"

#include "OgreExt/EventProcessor.h"
#include "OgreExt/Exception.h"
#include "OgreExt/GuiElement.h"
#include "OgreExt/GuiSystem.h"
#include "OgreExt/KeyCode.h"
#include "OgreExt/KeyEvent.h"
#include "OgreExt/RenderStatistics.h"
#include "OgreExt/SceneTypes.h"
#include "OgreExt/WideText.h"
#include "TLWeather.h"

#include <OgreCamera.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayElement.h>
#include <OgreRenderTarget.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <algorithm>

// Set before the module's parts are made, so they can reach the module while they are built. The
// plain functions at the end of the code dereference it without a check, so they may be called
// only while a module exists.
TacticLevelModule* theTacticLevelModule = nullptr;

namespace
{
// The source named in the exceptions thrown by the constructor's helpers, whichever helper found
// the fault.
const char* const CONSTRUCTOR = "TacticLevelModule::TacticLevelModule";
const float DEFAULT_ASPECT = 1.3333334f;
const Ogre::Vector3 PLAYER_CAMERA_POSITION(0.0f, 1100.0f, 0.0f);
const Ogre::Vector3 PLAYER_CAMERA_TARGET(0.0f, 1000.0f, 0.0f);

// The scene's camera of that name, made (on a node of its own under the root
// node) when missing.
Ogre::Camera* findOrCreateCamera(Ogre::SceneManager& scene, const std::string& name, bool& created)
{
    // Reported back so that the caller can give a new camera its one-time settings and leave an
    // existing one as it is.
    created = !scene.hasCamera(name);
    if (!created)
        return scene.getCamera(name);
    Ogre::Camera* camera = scene.createCamera(name);
    // The camera "PlayerCam" hangs on "PlayerCamNode". `createCameras` moves and turns the cameras
    // through this parent node, so a camera without one would break it.
    scene.getRootSceneNode()->createChildSceneNode(name + "Node")->attachObject(camera);
    return camera;
}

// Searches the whole subtree, since a sibling's child may lie higher than the sibling itself. Only
// containers have children, so the cast depends on the `isContainer` test before it.
Ogre::ushort highestZOrder(const Ogre::OverlayElement& element)
{
    Ogre::ushort highest = element.getZOrder();
    if (element.isContainer())
        for (const auto& child : static_cast<const Ogre::OverlayContainer&>(element).getChildren())
            highest = std::max(highest, highestZOrder(*child.second));
    return highest;
}

// The engine numbers a container's children in the order of their names, not
// of their addition: an element is drawn over its siblings only with a z-order
// above all of theirs and their children's.
void bringToFront(Ogre::OverlayElement& element)
{
    Ogre::OverlayContainer* parent = element.getParent();
    // An element without a parent has no siblings to be lifted over and keeps its z-order.
    if (parent == nullptr)
        return;
    // Starts from the parent's own z-order, so a lone child still ends up above its parent. With
    // the parent at 10 and a sibling at 12 that has a child at 15, `top` becomes 15 and the
    // element gets 16.
    Ogre::ushort top = parent->getZOrder();
    for (const auto& child : parent->getChildren())
        if (child.second != &element)
            top = std::max(top, highestZOrder(*child.second));
    element._notifyZOrder(static_cast<Ogre::ushort>(top + 1));
}
}

TacticLevelModule::TacticLevelModule(const SharedRef<Ogre::Root>& root, std::unique_ptr<TLModuleShell> shell)
    : GameModule(root, MODULE_NAME), mShell(shell ? std::move(shell) : std::make_unique<TLApplicationShell>())
{
    theTacticLevelModule = this;
    // A constructor that throws runs no destructor: the pointer must not
    // outlive the half-made module.
    try
    {
        construct();
    }
    catch (...)
    {
        theTacticLevelModule = nullptr;
        throw;
    }
    // Done only after `construct` has succeeded, so a failed construction leaves no switch
    // pointing at a module that is gone.
    NetDebugInfo::setSwitch(this);
}

// The render window is looked up before the parts are made, so a start without one fails early.
// The configuration is read through the shell, which the constructor's initialiser list has
// already made non-null.
void TacticLevelModule::construct()
{
    setDebugControlUnits(false);
    findRenderWindow();
    mScriptFunctions = std::make_unique<TLScriptFunctions>(this);
    createAIScriptFunctions();
    createCommandLayer();
    installBattleFlow();
    installMissionFileHost();
    mFrameDriver = std::make_unique<TLFrameDriver>();
    mPlayerUnitArr.fill(nullptr);
    mPreviousPlayerUnitName.clear();
    mInputReader = mShell->getInputReader();
    readConfiguration();
    mSceneManager = OgreExt::SceneTypes::getSceneManager(root(), OgreExt::SceneTypes::EXTERIOR_FAR);
    OgreExt::SceneTypes::setMinDist(1000.0f);
    OgreExt::SceneTypes::setKDist(500.0f);
    mBattlePlacer = std::make_unique<BattlePlacer>(*this);
    mMissionsText.readFile("res://MissionsText.tt", true);
    mChatInputArea = findOverlayElement("TL/Main/ChatInputArea");
    createAIFactories();
    Ogre::SceneManager* scene = mSceneManager;
    // The counter holds the scene manager's pointer, not the module's. The destructor puts an
    // empty counter in its place.
    MemoryStats::setSceneNodeCounter([scene](int& count) {
        count = static_cast<int>(OgreExt::RenderStatistics::countAllSceneNodes(scene));
        return true;
    });
}

void TacticLevelModule::createAIScriptFunctions()
{
    // Without a script manager the member stays null, so users of `getAIScriptFunctions` must
    // expect that.
    if (ScriptManager* manager = ScriptManager::getSingletonPtr())
        mAIScriptFunctions = std::make_unique<registerAIScriptFunctions>(manager->getCurrentContext(), this);
}

// A failed registration in either factory throws the engine exception 9, which makes the module's
// construction fail as a whole.
void TacticLevelModule::createAIFactories()
{
    mOrdersFactory = std::make_unique<AIOrdersFactory>();
    if (!mOrdersFactory->registerAll())
        QM_THROW(9, "Cannot register AIOrders", CONSTRUCTOR);
    mCommandsFactory = std::make_unique<AICommandsFactory>();
    if (!mCommandsFactory->registerAll())
        QM_THROW(9, "Cannot register AICommands", CONSTRUCTOR);
}

void TacticLevelModule::findRenderWindow()
{
    // The engine refuses the look-up outright while no render system runs.
    Ogre::Root& engine = root();
    mRenderWindow = engine.getRenderSystem() ? engine.getRenderTarget(g_RenderWindowName) : nullptr;
    // A missing render system and an unknown window name both end here, in the same exception.
    if (mRenderWindow == nullptr)
        QM_THROW(7, "Cannot find render window!!!", CONSTRUCTOR);
}

void TacticLevelModule::readConfiguration()
{
    mConfig = mShell->getConfigValue("TLevel");
    // Read once, at construction. A missing setting counts as off, and even when it is on
    // `isNetworkLogging` also wants a network client.
    mNetworkLogging = getBoolValue(findConfigValue(mConfig, "NetworkLogging"), false);
}

TacticLevelModule::~TacticLevelModule()
{
    // The network trail lets go of the module first, so it cannot question one that is half taken
    // apart.
    NetDebugInfo::setSwitch(nullptr);
    // The module lives until shutdown, so a network session still open ends
    // with it; each destructor clears its own global pointer.
    delete theNetClient;
    delete theNetServer;
    // `deactivate` runs only for a battle that is still active. Otherwise just the listeners are
    // withdrawn, which also covers a module that was never activated.
    if (mActivated && !mDeactivated)
        deactivate();
    else
        stopListening();
    // Withdrawn only if this module is still the installed host; one installed since then stays in
    // place. The same holds for the interface's host below.
    if (TLUnitHost::get() == this)
        TLUnitHost::install(nullptr);
    if (&TLUIHost::get() == this)
        TLUIHost::install(nullptr);
    // The reflection would go on calling its listener.
    destroySea();
    destroyHorizon();
    // Released by hand before the global pointer is cleared below, so that these parts can still
    // reach the module through it while they go.
    mAIScriptFunctions.reset();
    mBattlePlacer.reset();
    mScriptFunctions.reset();
    mOrdersFactory.reset();
    mCommandsFactory.reset();
    // Made here only when no other level had made one; nobody else frees it.
    if (mLinesManager != nullptr && theLinesManager == mLinesManager)
        delete mLinesManager;
    mLinesManager = nullptr;
    MemoryStats::setSceneNodeCounter(MemoryStats::SceneNodeCounter());
    if (theTacticLevelModule == this)
        theTacticLevelModule = nullptr;
}

// An activation that threw half-way (a broken battle handed over) leaves the
// module registered with the scene and the input; the application draws its
// closing frame and reads its keys after the modules are gone.
void TacticLevelModule::stopListening()
{
    if (mSceneManager != nullptr)
        mSceneManager->removeRenderQueueListener(this);
    if (OgreExt::EventProcessor* processor = OgreExt::EventProcessor::getSingletonPtr())
        processor->removeKeyListener(this);
}

bool TacticLevelModule::hasNetClient() const
{
    return theNetClient != nullptr;
}

bool TacticLevelModule::isNetworkLogging() const
{
    return hasNetClient() && mNetworkLogging;
}

ObjectAttributeRef TacticLevelModule::getGameParams() const
{
    const AttributeRef params = mShell->getGameParams();
    // Parameters of another type than an object give an empty reference, because the conversion is
    // made only after the type code has been checked.
    return params && params->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(params) : ObjectAttributeRef();
}

bool TacticLevelModule::getDifficulty(std::int32_t& value) const
{
    // Without a profile the answer is false and `value` stays untouched. A profile that lacks the
    // entry gives true and 0.
    Profile* profile = mShell->getCurrentProfile();
    if (profile == nullptr)
        return false;
    value = profile->getUserValue("Difficult", std::int32_t(0));
    return true;
}

float TacticLevelModule::getTerrainHeight(float x, float z) const
{
    // Without terrain the ground counts as lying 1000 below the sea, whose mirror plane is at
    // height 0, so heights compared with it read as open water.
    return theTLTerrainManager != nullptr ? theTLTerrainManager->getHeight(x, z) : -1000.0f;
}

std::pair<bool, Ogre::Real> TacticLevelModule::intersectGround(const Ogre::Ray& ray) const
{
    // The distance of 0 means nothing here; callers must look at the first value before they use
    // the second.
    if (theTLTerrainManager == nullptr)
        return {false, 0.0f};
    return theTLTerrainManager->rayIntersect(ray, false);
}

void TacticLevelModule::addCrater(const Ogre::Vector3& position, int sizeGroup, int timeToLive, float spread)
{
    if (mCraterManager != nullptr)
        mCraterManager->AddCrater(position, sizeGroup, timeToLive, spread);
}

void TacticLevelModule::moveSoundListener(const Ogre::Vector3& position, const Ogre::Vector3& front,
                                          const Ogre::Vector3& up)
{
    MediaCenter* media = mShell->getMediaCenter();
    if (media == nullptr)
        return;
    media->setListenerPosition(position);
    media->setListenerOrientation(front, up);
}

bool TacticLevelModule::setSoundPosition(std::int32_t buffer, float x, float y, float z)
{
    MediaCenter* media = mShell->getMediaCenter();
    // Without a media centre the answer is true, so a game without sound does not look like one
    // whose buffer was refused.
    return media == nullptr || media->setBufferPos(buffer, Ogre::Vector3(x, y, z));
}

void TacticLevelModule::stopSound(std::int32_t buffer)
{
    // The media layer throws for a buffer outside its pool; the units and the
    // weather hand over only what a play returned, but a sound that ended
    // may have left its slot since.
    MediaCenter* media = mShell->getMediaCenter();
    if (media != nullptr && media->getSoundBuffer(buffer) != nullptr)
        media->stopAndReleaseSound(buffer, true, 0);
}

std::int32_t TacticLevelModule::playSound(const std::string& name, bool looped, std::uint16_t priority, float volume)
{
    MediaCenter* media = mShell->getMediaCenter();
    // -1 stands for "no sound started". `setSoundFrequencyScale` turns negative buffers away
    // before it asks the media centre.
    return media != nullptr ? media->playSound(name, looped, priority, volume) : -1;
}

std::int32_t TacticLevelModule::playSound3D(const std::string& name, const Ogre::Vector3& position, bool looping,
                                            float volume)
{
    MediaCenter* media = mShell->getMediaCenter();
    return media != nullptr ? media->playSound3D(name, position, looping, 0, volume) : -1;
}

void TacticLevelModule::createExplosion(const std::string& templateName, const Ogre::Vector3& where, float scale,
                                        const std::string& unitName, std::int32_t player, float delay,
                                        Ogre::SceneNode* parent)
{
    if (mExplosionManager == nullptr)
        return;
    // A delayed explosion takes only the template, place and delay with it; scale, parent, unit
    // name and player reach the immediate kind alone. A delay of zero or less means at once.
    if (delay > 0.0f)
        mExplosionManager->addDelayedExplosion(templateName, where, delay);
    else
        mExplosionManager->createExplosion(templateName, where, parent, unitName, scale, true, player);
}

bool TacticLevelModule::setSoundFrequencyScale(std::int32_t buffer, float scale)
{
    MediaCenter* media = mShell->getMediaCenter();
    // A negative buffer is refused before the look-up, so the -1 of a sound that never started is
    // harmless here.
    SoundEntry* entry = media != nullptr && buffer >= 0 ? media->getSoundBuffer(buffer) : nullptr;
    if (entry == nullptr || !entry->getWave())
        return false;
    // Scaled from the wave's own sample rate, not from the current frequency, so repeated calls do
    // not add up. A wave of 22050 samples per second at scale 1.5 plays at 33075; a fraction is
    // cut off.
    entry->setFrequency(static_cast<int>(static_cast<float>(entry->getWave()->getFormat().samplesPerSec) * scale));
    return true;
}

bool TacticLevelModule::isSoundEnabled() const
{
    const MediaCenter* media = mShell->getMediaCenter();
    return media != nullptr && media->isSoundEnabled();
}

void TacticLevelModule::setSoundVolume(std::int32_t buffer, float volume)
{
    if (MediaCenter* media = mShell->getMediaCenter())
        media->setRelativeVolumeForBuf(buffer, volume);
}

ScriptContext* TacticLevelModule::getScriptContext() const
{
    ScriptManager* manager = ScriptManager::getSingletonPtr();
    // The caller gets a bare pointer without a share in the context's ownership, so it should be
    // asked for anew rather than kept.
    return manager != nullptr ? manager->getCurrentContext().get() : nullptr;
}

Ogre::Root& TacticLevelModule::root() const
{
    return mRoot ? *mRoot : Ogre::Root::getSingleton();
}

bool TacticLevelModule::skipParticles()
{
    return mPaused || mRenderWindow == nullptr || !mRenderWindow->isActive();
}

void TacticLevelModule::setMyPlayer(int player)
{
    mMyPlayerNum = player;
    logInfo("TacticLevelModule::setMyPlayer", "MyPlayer = " + std::to_string(player));
}

// The order of the tests matters. In single play and behind the main menu two different numbers
// are enemies even outside 0 to 7; the range and the network parameters count only in a network
// battle, where a bad number or missing parameters mean no enmity.
bool TacticLevelModule::areEnemies(int a, int b) const
{
    if (a == b)
        return false;
    if (!hasNetClient() || mShell->isMainMenuActive())
        return true;
    if (a < 0 || a >= PLAYER_SLOTS || b < 0 || b >= PLAYER_SLOTS || !mNetworkInfo)
        return false;
    // Comes before the lobby's count is checked, so the computer's side 1 is an enemy even when
    // the count does not reach it. Players 0 and 1 are enemies here, 0 and 2 are not.
    if (mNetworkInfo->getGameType() == NGT_COOPERATIVE)
        return a == 1 || b == 1;
    // A player the lobby never had belongs to no team.
    const auto count = static_cast<int>(mNetworkInfo->getPlayerCount());
    if (a >= count || b >= count)
        return false;
    return mNetworkInfo->getPlayerTeam(a) != mNetworkInfo->getPlayerTeam(b);
}

bool TacticLevelModule::isPlayerUnit(const TLUnit* unit) const
{
    // Empty slots hold null, so without this test a null unit would match the first of them.
    if (unit == nullptr)
        return false;
    for (const TLUnit* playerUnit : mPlayerUnitArr)
        if (playerUnit == unit)
            return true;
    return false;
}

bool TacticLevelModule::hasTechnology(int index, const std::string& name) const
{
    const int slot = clampTo8(index);
    // In a network game nobody has a technology, whatever `addTechnology` has stored.
    if (hasNetClient())
        return false;
    return mTechnologies[slot].count(name) != 0;
}

void TacticLevelModule::addTechnology(int index, const std::string& name)
{
    // A number outside 0 to 8 lands in slot 8, the same one `hasTechnology` reads for it. Adding a
    // name twice changes nothing.
    mTechnologies[clampTo8(index)].insert(name);
}

// The main menu's background battle is single play even while a client exists.
StringW TacticLevelModule::getPlayerName(int player, bool side) const
{
    NetClient* client = theNetClient;
    if (client == nullptr || mShell->isMainMenuActive())
    {
        // In single play only the local player has a name of his own, and it stays empty when no
        // profile is chosen.
        if (player == mMyPlayerNum)
        {
            const Profile* profile = mShell->getCurrentProfile();
            return profile ? profile->getName() : StringW();
        }
        return getTacticLevelText("IDS_NETWORK_AI_PLAYER");
    }
    // The answer for everyone the client cannot name; it is replaced only when the look-up at the
    // end finds the player.
    StringW name = getTacticLevelText("IDS_NETWORK_AI_PLAYER");
    int index = player;
    if (side && mCooperative)
    {
        if (player != 0)
            return name;
        // Side 0 means the local human here. If he is player 2, the index becomes 2 and the step
        // below lowers it to place 1 in the client's list; player 0 stays at 0.
        index = mMyPlayerNum;
    }
    // Player 1 of a cooperative game is the computer side, so the humans
    // above it sit one place lower in the client's list.
    if (mCooperative && index > 0)
        --index;
    // A negative number must not reach the cast, which would turn it into a huge index.
    if (index >= 0)
        if (NetPlayerInfoRef known = client->getPlayer(static_cast<std::size_t>(index)))
            name = known->name;
    return name;
}

TLUIUnitBar* TacticLevelModule::getUnitBar(int player) const
{
    // Made signed for the comparison below. Against the unsigned size a player of -1 would count
    // as huge and never get to bar 8.
    const int count = static_cast<int>(mUnitBar.size());
    if (player < count)
    {
        if (player >= 0)
            return mUnitBar[static_cast<std::size_t>(player)];
        // A negative player gets bar 8 only when at least nine bars exist; with fewer he falls
        // through to the logged error and null.
        if (count > 8)
            return mUnitBar[8];
    }
    logError("TacticLevelModule::getUnitBar", "playerId >= (int)mUnitBar.size(); playerId: " + std::to_string(player));
    return nullptr;
}

void TacticLevelModule::setDebugControlUnits(bool on)
{
    // Switching on during a network game ends as off. The key group and the log line below follow
    // this result, not the request.
    mDebugControlUnits = on && !hasNetClient();
    if (KeyBinder* binder = KeyBinder::getSingletonPtr())
        binder->setGroupActive(ADD_UNITS_KEY_GROUP, mDebugControlUnits);
    logInfo("TacticLevelModule::setDebugControlUnits",
            std::string("Debug controls: ") + (mDebugControlUnits ? "ENABLED" : "DISABLED"));
}

void TacticLevelModule::addMessage(const StringW& text, int lineId, const Ogre::ColourValue& colour)
{
    mMessages.addMessage(text, lineId, colour);
}

void TacticLevelModule::showText(const std::string& key, int lineId)
{
    addMessage(getTacticLevelText(key), lineId, Ogre::ColourValue::Red);
}

void TacticLevelModule::chat(const StringW& senderName, const StringW& text)
{
    addMessage(u"[" + senderName + u"] " + text + u"\n", -1, Ogre::ColourValue::Green);
}

void TacticLevelModule::playerRemoved(const StringW& playerName)
{
    addMessage(playerName + u" " + getTacticLevelText("IDS_PLAYER_DISCONNECTED"), -1, Ogre::ColourValue(1, 0, 1, 1));
}

// Called on the client's notification thread, so it only raises a flag under the lock and leaves
// the reaction to whoever polls it through `getPlayersChanged`.
void TacticLevelModule::playersChanged()
{
    std::lock_guard<std::mutex> lock(mStateLock);
    mPlayersChanged = true;
}

void TacticLevelModule::sessionTerminated()
{
    std::lock_guard<std::mutex> lock(mStateLock);
    mSessionTerminated = 1;
}

void TacticLevelModule::getPlayersChanged(bool& value) const
{
    // The value is copied out under the lock that the notification thread takes to write it.
    // Reading does not clear the flag.
    std::lock_guard<std::mutex> lock(mStateLock);
    value = mPlayersChanged;
}

void TacticLevelModule::getSessionTerminated(std::int32_t& value) const
{
    std::lock_guard<std::mutex> lock(mStateLock);
    value = mSessionTerminated;
}

void TacticLevelModule::notifyRegisteredObjects(int value)
{
    // An observer must not unregister itself during its notice, since erasing the current element
    // would invalidate the loop's iterator. The set is sorted by address, so the order of the
    // notices is not that of registration and may differ between runs.
    for (TLModuleObserver* object : mRegisteredObjects)
        object->onModuleNotice(value);
}

void TacticLevelModule::setForceEnvironment(const std::string& name)
{
    mForceEnvironment = true;
    mEnvName = name;
}

bool TacticLevelModule::isLoadingProgressVisible() const
{
    return mLoadingProgress != nullptr && mLoadingProgress->isVisible();
}

SelectionRectangle* TacticLevelModule::getScriptRectangle() const
{
    return mScriptFunctions ? &mScriptFunctions->getSelectionRect() : nullptr;
}

bool TacticLevelModule::pickWorldPoint(const Ogre::Vector3& screen, Ogre::Vector3& out, bool seaOnly) const
{
    if (mCamera == nullptr)
    {
        logWarning("TacticLevelModule::pickWorldPoint", "no camera yet; nothing picked");
        return false;
    }
    // The leading `::` picks the free function; without it the name would find this method itself.
    out = ::pickWorldPoint(makeScreenRay(*mCamera, screen), theTLTerrainManager, seaOnly);
    return true;
}

void TacticLevelModule::createCameras()
{
    if (mSceneManager == nullptr)
        return;
    Profile* profile = mShell->getCurrentProfile();
    // Without a chosen profile both cameras get the 4:3 shape.
    const float aspect = profile ? profile->getVideoModeAspect(MODULE_NAME) : DEFAULT_ASPECT;
    bool created = false;
    mCamera = findOrCreateCamera(*mSceneManager, "PlayerCam", created);
    mCamera->setAspectRatio(aspect);
    mReflectionCamera = findOrCreateCamera(*mSceneManager, "ReflectionCam", created);
    // `created` was overwritten by the second look-up, so it speaks of the reflection camera
    // alone. Its mirror plane at height 0 is set once, when the camera is new; one that already
    // existed keeps its settings.
    if (created)
    {
        mReflectionCamera->getParentSceneNode()->setFixedYawAxis(false, Ogre::Vector3::UNIT_Y);
        mReflectionCamera->enableReflection(Ogre::Plane(Ogre::Vector3::UNIT_Y, 0.0f));
        mReflectionCamera->setAspectRatio(aspect);
    }
    Ogre::SceneNode* node = mCamera->getParentSceneNode();
    // Done on each call, so a camera that already existed goes back to the opening position as
    // well.
    node->setPosition(PLAYER_CAMERA_POSITION);
    // The target lies 100 straight below the position, so the view starts looking down. The last
    // argument names the node's own axis to be turned there: negative Z, along which a camera
    // looks.
    node->lookAt(PLAYER_CAMERA_TARGET, Ogre::Node::TS_WORLD, Ogre::Vector3::NEGATIVE_UNIT_Z);
    mCamera->setNearClipDistance(20.0f);
    mCamera->setFarClipDistance(25000.0f);
}

void TacticLevelModule::createLinesManager()
{
    // `mLinesManager` stays null when a manager already existed. That is how the destructor knows
    // whether the manager is this module's to delete.
    if (theLinesManager == nullptr)
        mLinesManager = new LinesManager();
}

void TacticLevelModule::keyClicked(OgreExt::KeyEvent* event)
{
    // The null test has to stay first, as the later ones read the event. With the chat line
    // already open, T is just a typed letter and is left alone.
    if (event == nullptr || event->isConsumed() || mShell->isMainMenuActive() || msgBoxShown()
        || isMissionInfoVisible() || mIsInterfaceDisabledByScript || event->getKey() != OgreExt::KC_T
        || !hasNetClient() || mChatInputArea == nullptr || mChatInputArea->isVisible())
        return;
    openChatLine(event);
}

void TacticLevelModule::keyPressed(OgreExt::KeyEvent* event)
{
    if (event == nullptr || event->isConsumed() || mShell->isMainMenuActive() || msgBoxShown()
        || isMissionInfoVisible())
        return;
    // A dialog over the battle takes every key but Escape, unless debugging.
    const OgreExt::GuiSystem* gui = OgreExt::GuiSystem::getSingletonPtr();
    // With debug controls on, the battle's keys work even while a dialog is open.
    if (gui != nullptr && gui->getCurrentKeeper() != nullptr && !mDebugControlUnits
        && event->getKey() != OgreExt::KC_ESCAPE)
        return;
    // Enter has to be handled before the script switch is tested: `openChatLine` sets that same
    // switch, so in the other order a typed line could never be sent.
    if (event->getKey() == OgreExt::KC_RETURN)
    {
        sendChatLine(*event);
        return;
    }
    if (mIsInterfaceDisabledByScript)
        return;
    // Reached only with the interface enabled, so Backspace in an open chat line does not touch
    // the icons. The key still goes on to `handleHotKey` afterwards.
    if (event->getKey() == OgreExt::KC_BACK && mIconManager)
        mIconManager->setMode(mIconManager->getMode() == TLIconManager::IM_HIDE_ALL ? TLIconManager::IM_HIDE
                                                                                   : TLIconManager::IM_HIDE_ALL);
    handleHotKey(*event);
}

// The typed line goes out with Enter (the hot keys); until then the hot keys
// stay off, so the letters typed do not command the battle.
void TacticLevelModule::openChatLine(OgreExt::KeyEvent* event)
{
    // Emptied first, so that the line does not open with the text of an earlier one.
    mChatInputArea->setCaption(Ogre::DisplayString());
    mChatInputArea->show();
    bringToFront(*mChatInputArea);
    // Directs the keys to the input element from here on; without an event processor the line is
    // shown but gets no such direction.
    if (OgreExt::EventProcessor* processor = OgreExt::EventProcessor::getSingletonPtr())
        processor->getDispatcher().enforceKeyTarget(OgreExt::GuiElement::from(mChatInputArea));
    // Marks the T as used, so that handlers which skip consumed events, as the two above do, leave
    // it alone.
    event->consume();
    // Shares the scripts' switch: while it is set, `keyPressed` lets Enter through but no hot
    // keys.
    mIsInterfaceDisabledByScript = true;
}

int getMyPlayerNum()
{
    return theTacticLevelModule->getMyPlayerNum();
}

int getMySidePlayerNum()
{
    // In a cooperative game this is 0 for every human, while `getMyPlayerNum` still tells them
    // apart. Use this one for whose units are commanded and the other for who is playing.
    return theTacticLevelModule->getMySidePlayerNum();
}

bool isNetworkLogging(const TacticLevelModule& module)
{
    return module.isNetworkLogging();
}

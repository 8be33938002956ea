/*
 * Turns the running campaign into a tree of attributes and back, and keeps that tree in a plain
 * file or in the player's profile. saveAll gathers the managers' sections, and loadAll replaces
 * the current game with a new one and then lays the saved sections over it in a fixed order. A
 * section that fails is logged and the rest goes on. Quick save and quick load use the profile
 * when there is one and the plain file otherwise; from a profile, the tree is handed over for a
 * later start of the module instead of being loaded on the spot.
 */
#include "StrategLevelModule.h"

#include "ConfigValues.h"
#include "GameConsole.h"
#include "LoadingScreen.h"
#include "Log.h"
#include "MessageBox.h"
#include "OverlayAccess.h"
#include "Profile.h"
#include "QMCC.h"
#include "QuillmarApplication.h"
#include "SLBaseManager.h"
#include "SLDateTime.h"
#include "SLFishManager.h"
#include "SLFormationManager.h"
#include "SLMainAI.h"
#include "SLRandomTaskManager.h"
#include "SLMessageManager.h"
#include "SLOptionsGUI.h"
#include "SLPersonManager.h"
#include "SLRandom.h"
#include "SLStrategMap.h"
#include "SLUnitManager.h"
#include "SLWeatherManager.h"
#include "SLZoneManager.h"
#include "ScriptContext.h"
#include "ScriptManager.h"
#include "Text3DManager.h"
#include "TreeValues.h"

#include "OgreExt/EngineUtil.h"
#include "OgreExt/Math.h"

#include <OgreRenderTarget.h>
#include <OgreStringConverter.h>

#include <cmath>
#include <functional>

namespace
{
const char* const SAVE_ALL = "StrategLevelModule::saveAll";
const char* const LOAD_ALL = "StrategLevelModule::loadAll";
const char* const QUICK_SAVE_FILE = "../data/modules/sl/save.xml";
const char* const SAVE_SHADOW = "SaveGameShadow";
const char* const RAND_TABLE = "RandTable";
// The campaign's tree, also as a child of a profile save's root.
const char* const CAMPAIGN_TREE = "StrategLevelModule";

// Logs a failed section without stopping the caller, so one broken manager doesn't cost the player
// the rest of the campaign.
void noteSection(bool done, const char* function, const std::string& text)
{
    if (!done)
        logError(function, text);
}

// The synchronised table feeds crew survival and rounding: a loaded game
// must go on drawing where the saved one stopped.
void saveRandTable(const ObjectAttributeRef& root)
{
    const ObjectAttributeRef section = getChildObject(root, RAND_TABLE, true);
    // Kept as a string because the seed may use all 32 unsigned bits: 3000000000 would not fit the
    // signed 32-bit integer in which loadRandTable reads the position.
    writeChildValue<StringAttribute>(section, "Seed", std::to_string(OgreExt::Math::GetRandSeed()));
    writeChildValue<IntegerAttribute>(section, "Position", OgreExt::Math::GetRandomPos());
}

void loadRandTable(const ObjectAttributeRef& root)
{
    const ObjectAttributeRef section = objectChild(root, RAND_TABLE, false, LOAD_ALL);
    if (!section)
    {
        logWarning(LOAD_ALL, "no 'RandTable' in the save: the random table goes on as it is");
        return;
    }
    const std::string seedText = readChildValue<StringAttribute>(section, "Seed", std::string(), false, LOAD_ALL);
    // The default of -1 makes a missing position fail the range check below, just as a damaged one
    // does.
    const std::int32_t position = readChildValue<IntegerAttribute>(section, "Position", -1, false, LOAD_ALL);
    char* end = nullptr;
    const unsigned long long seed = seedText.empty() ? 0ull : std::strtoull(seedText.c_str(), &end, 10);
    // Seed and position are taken together or not at all. An empty seed is tested first, as end is
    // still null then; "12x" fails because end stops at the x. Overflow and "-1" both come out of
    // strtoull far above 0xFFFFFFFF. The position must fit 16 bits, so 65535 passes and 65536
    // doesn't.
    if (seedText.empty() || *end != '\0' || seed > 0xFFFFFFFFull || position < 0 || position > 0xFFFF)
    {
        logWarning(LOAD_ALL, "a damaged 'RandTable' in the save: the random table goes on as it is");
        return;
    }
    // The table is built before the position is set, so that the position applies to the saved
    // seed's table and not to the new game's.
    OgreExt::Math::buildRandTable(static_cast<std::uint32_t>(seed));
    OgreExt::Math::SetRandomPos(static_cast<std::uint16_t>(position));
}

// Finite parts are not enough: 0 0 0 0 is finite but describes no rotation, so a norm close to
// zero is refused as well.
bool isFiniteQuaternion(const Ogre::Quaternion& q)
{
    return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z)
           && q.Norm() > 1e-6f;
}

void showSaveShadow(Ogre::RenderTarget* window)
{
    // Draws a frame at once, because the save that follows runs within the same call and the
    // overlay would otherwise not be seen until it is over.
    if (showOverlayByName(SAVE_SHADOW) && window != nullptr)
        window->update();
}

// Quick save stores under this title and quick load searches by it, so both must take it from
// here.
StringW autosaveTitle(const StrategLevelModule& module)
{
    return module.getText("IDS_AUTOSAVE");
}

Profile* currentProfile()
{
    return theQMApp != nullptr ? theQMApp->getCurrentProfile() : nullptr;
}
}

// Returns a tree even when sections fail; the failures show only in the log. The section names are
// a contract with loadAll and loadSections. A missing weather, random or fish manager is passed
// over in silence, as loadAll can do without their data.
ObjectAttributeRef StrategLevelModule::saveAll()
{
    const ObjectAttributeRef root = makeObjectAttribute(CAMPAIGN_TREE);
    writeChildValue<StringAttribute>(root, "GameTypeForRestart", mGameTypeForRestart);
    writeChildValue<StringAttribute>(root, "PlayerNameForRestart", mNationForRestart);
    noteSection(theSLDateTime != nullptr && theSLDateTime->save(root), SAVE_ALL, "Can't save SLDateTime");
    noteSection(mMainAI && mMainAI->save(root), SAVE_ALL, "Can't save SLMainAI");
    noteSection(theSLPersonManager != nullptr && theSLPersonManager->save(root), SAVE_ALL, "Can't save SLPersonManager");
    noteSection(theSLUnitManager != nullptr && theSLUnitManager->save(root), SAVE_ALL, "Can't save SLUnitManager");
    noteSection(theSLFormationManager != nullptr && theSLFormationManager->save(root), SAVE_ALL,
                "Can't save SLFormationManager");
    noteSection(mZoneManager && mZoneManager->save(root), SAVE_ALL, "Can't save SLZoneManager");
    noteSection(mBaseManager && mBaseManager->save(root), SAVE_ALL, "Can't save SLBaseManager");
    noteSection(theSLMessageManager != nullptr && theSLMessageManager->save(root), SAVE_ALL,
                "Can't save SLMessageManager");
    writeChildValue<StringAttribute>(root, "CameraPos", Ogre::StringConverter::toString(mView.getPosition()));
    writeChildValue<StringAttribute>(root, "CameraOrient", Ogre::StringConverter::toString(mView.getOrientation()));
    SLOptionsGUI::save(root);
    if (mRandomTaskManager)
        mRandomTaskManager->save(getChildObject(root, "RandomTaskManager", true));
    else
        getChildObject(root, "RandomTaskManager", true);
    if (theSLWeatherManager != nullptr)
        theSLWeatherManager->save(root);
    if (theSLRandom != nullptr)
        theSLRandom->save(root);
    saveRandTable(root);
    if (theSLFishManager != nullptr)
        theSLFishManager->saveLastId(root);
    return root;
}

bool StrategLevelModule::saveToFile(const std::string& path)
{
    showSaveShadow(mRenderWindow);
    const bool compress = getSwitchValue(getConfigValue("Loader.CompressSave"), true);
    const bool saved = QMCC::saveTree(path, AttributeRef(saveAll()), compress, true);
    if (!saved)
        logError(SAVE_ALL, "Can't save " + path);
    // Runs after a failed save too, so the overlay doesn't stay on screen.
    hideOverlayByName(SAVE_SHADOW);
    return saved;
}

bool StrategLevelModule::loadFromFile(const std::string& path)
{
    setSplashCaption(getText("IDS_FileParsing"));
    setSplashProgress(0.0f, false, false);
    const AttributeRef read = loadTree(path);
    // A file of another game or a damaged one may hold a lone value.
    const ObjectAttributeRef tree = read && read->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(read) : ObjectAttributeRef();
    // Nothing has been destroyed yet at this point, so a file that can't be read leaves the
    // current game running.
    if (!tree)
    {
        logError(LOAD_ALL, "Can't load " + path);
        return false;
    }
    loadAll(tree);
    setSplashProgress(0.8f, false, false);
    return true;
}

// Destroys the game, creates a fresh one and fills it from the tree. The null check comes only
// after that, so a null tree still costs the old game and leaves the new one in its place. Callers
// that want to keep the current game must check first, as loadFromFile does.
void StrategLevelModule::loadAll(const ObjectAttributeRef& tree)
{
    setSplashCaption(getText("IDS_OldGameDestroing"));
    setSplashProgress(0.3f, false, false);
    logInfo(LOAD_ALL, "loadAll destroyGame");
    // Set before both calls, so that destroyGame and createGame already run with it.
    mLoadedFromSave = true;
    destroyGame();
    setSplashCaption(getText("IDS_NewGameCreating"));
    setSplashProgress(0.4f, false, false);
    logInfo(LOAD_ALL, "loadAll createGame");
    createGame();
    if (!tree)
    {
        logError(LOAD_ALL, "no campaign in the save");
        return;
    }
    mGameTypeForRestart = readChildValue<StringAttribute>(tree, "GameTypeForRestart", std::string(), false, LOAD_ALL);
    mNationForRestart = readChildValue<StringAttribute>(tree, "PlayerNameForRestart", std::string(), false, LOAD_ALL);
    loadSections(tree);
    setSplashProgress(0.79f, false, false);
    loadCameraPose(tree);
    logInfo(LOAD_ALL, "loadAll _S(SLOptionsGUI).load (obj)");
    noteSection(SLOptionsGUI::load(tree), LOAD_ALL, "Can't load SLOptionsGUI");
    if (mText3DManager)
        mText3DManager->update(mCamera);
    // After the first minutes of the new game's weather and draws, so that
    // the loaded game goes on exactly as the saved one would have.
    if (theSLWeatherManager != nullptr && tree->getChild("SLWeather"))
        noteSection(theSLWeatherManager->load(tree), LOAD_ALL, "Can't load SLWeatherManager");
    // A save without this section is still accepted: the campaign loads, but its further draws
    // come from the new game's generator.
    if (theSLRandom != nullptr && tree->getChild("SLRandom"))
        theSLRandom->load(tree);
    else
        logWarning(LOAD_ALL, "no 'SLRandom' in the save: the new game's generator goes on");
    // The random state is restored after the sections and the camera, so draws made while loading
    // them can't move it on.
    loadRandTable(tree);
    if (theSLFishManager != nullptr)
        theSLFishManager->loadLastId(tree);
    // The loaded game waits paused at the minute it was saved.
    if (theSLDateTime != nullptr)
        theSLDateTime->pauseKeepingTime();
}

// Loads the managers in a fixed order, with the progress bar moving from 0.45 to 0.72, inside the
// 0.4 and 0.79 that loadAll sets around it. A failed section doesn't stop the later ones.
void StrategLevelModule::loadSections(const ObjectAttributeRef& tree)
{
    noteSection(theSLDateTime != nullptr && theSLDateTime->load(tree), LOAD_ALL, "Can't load SLDateTime");
    setSplashCaption(getText("IDS_PersonsLoading"));
    setSplashProgress(0.45f, false, false);
    logInfo(LOAD_ALL, "loadAll mPersonManager->load");
    noteSection(theSLPersonManager != nullptr && theSLPersonManager->load(tree), LOAD_ALL, "Can't load SLPersonManager");
    setSplashCaption(getText("IDS_UnitsLoading"));
    setSplashProgress(0.46f, false, false);
    logInfo(LOAD_ALL, "loadAll mUnitManager->load");
    noteSection(theSLUnitManager != nullptr && theSLUnitManager->load(tree), LOAD_ALL, "Can't load SLUnitManager");
    logInfo(LOAD_ALL, "loadAll mFormationManager");
    const bool formations = theSLFormationManager != nullptr && theSLFormationManager->load(tree);
    noteSection(formations, LOAD_ALL, "Can't load SLFormationManager");
    // Formations load in two passes, and the second makes sense only if the first succeeded.
    if (formations)
        noteSection(theSLFormationManager->loadFormations(tree), LOAD_ALL,
                    "Error in SLFormationManager::loadFormations ()");
    logInfo(LOAD_ALL, "loadAll mZoneManager");
    setSplashCaption(getText("IDS_ZonesLoading"));
    setSplashProgress(0.55f, false, false);
    noteSection(mZoneManager && mZoneManager->load(tree), LOAD_ALL, "Can't load SLZoneManager");
    setSplashCaption(getText("IDS_BasesLoading"));
    setSplashProgress(0.57f, false, false);
    logInfo(LOAD_ALL, "loadAll mBaseManager");
    noteSection(mBaseManager && mBaseManager->load(tree), LOAD_ALL, "Can't load SLBaseManager");
    setSplashCaption(getText("IDS_AILoading"));
    setSplashProgress(0.70f, false, false);
    logInfo(LOAD_ALL, "loadAll mMainAI->load");
    noteSection(mMainAI && mMainAI->load(tree), LOAD_ALL, "Can't load SLMainAI");
    setSplashCaption(getText("IDS_MessagesLoading"));
    setSplashProgress(0.71f, false, false);
    noteSection(theSLMessageManager != nullptr && theSLMessageManager->load(tree), LOAD_ALL,
                "Can't load SLMessageManager");
    if (mRandomTaskManager)
        mRandomTaskManager->load(objectChild(tree, "RandomTaskManager", false, LOAD_ALL));
    setSplashCaption(getText("IDS_AIInit"));
    setSplashProgress(0.72f, false, false);
    logInfo(LOAD_ALL, "loadAll _S(SLMainAI).init ()");
    // Comes last, so that the AI starts from units, zones, bases and messages already loaded.
    if (mMainAI)
        mMainAI->init();
}

void StrategLevelModule::loadCameraPose(const ObjectAttributeRef& tree)
{
    const AttributeRef position = tree->getChild("CameraPos");
    const AttributeRef orientation = tree->getChild("CameraOrient");
    // With neither entry the new game's camera stays; with one, the other half keeps its current
    // value.
    if (!position && !orientation)
        return;
    Ogre::Vector3 place = mView.getPosition();
    Ogre::Quaternion turn = mView.getOrientation();
    // NAN marks a text that can't be parsed: "1 2" has too few numbers, so the place becomes NAN 0
    // 0 and fails the check below. One bad half rejects the whole pose.
    if (position)
        place = Ogre::StringConverter::parseVector3(getStringValue(position, std::string()), Ogre::Vector3(NAN, 0, 0));
    if (orientation)
        turn = Ogre::StringConverter::parseQuaternion(getStringValue(orientation, std::string()),
                                                      Ogre::Quaternion(NAN, 0, 0, 0));
    // A damaged pose would leave the camera nowhere (and the engine asserts
    // on it): the campaign keeps the camera the new game gave it.
    if (!OgreExt::isFinite(place) || !isFiniteQuaternion(turn))
    {
        logWarning(LOAD_ALL, "the saved camera is no valid position and orientation; the camera stays");
        return;
    }
    mView.setPose(place, turn);
}

bool StrategLevelModule::quickKeysAllowed() const
{
    return !isConsoleVisible() && !mMissionMode && mScreen == 0;
}

bool StrategLevelModule::quickSave()
{
    // Refused while PassMapOpt is switched on, besides the cases quickKeysAllowed rules out.
    if (!quickKeysAllowed() || (mMap != nullptr && mMap->getOption("PassMapOpt")))
        return false;
    Profile* profile = currentProfile();
    if (profile == nullptr)
        return saveToFile(QUICK_SAVE_FILE);
    showSaveShadow(mRenderWindow);
    // In a profile the campaign is a child of this root, while in the plain file it is the root
    // itself. quickLoad therefore unwraps the one and leaves the other to loadFromFile.
    const ObjectAttributeRef root = makeObjectAttribute("Quillmar");
    root->addChild(AttributeRef(saveAll()));
    // Counts as saved only if addSave returned a non-empty result and the profile itself was then
    // written.
    const bool saved = !profile->addSave(AttributeRef(root), autosaveTitle(*this)).empty() && profile->save();
    hideOverlayByName(SAVE_SHADOW);
    return saved;
}

bool StrategLevelModule::askQuickLoad()
{
    if (!quickKeysAllowed())
        return false;
    Profile* profile = currentProfile();
    // With a profile, nothing is asked unless it holds an autosave. Without one the question comes
    // up regardless, and a missing file shows only when loading.
    if (profile != nullptr && !profile->findSave(autosaveTitle(*this)))
        return false;
    ::showMessageBox(getText("IDS_LoadingWarning"), 1, "MsgBox/Yes|sl_quick_load ()", "", "", false, "",
                   Ogre::ColourValue::White);
    // True means the question was shown; the loading starts from the script behind the Yes button.
    return true;
}

void StrategLevelModule::quickLoad()
{
    showSplashScreen("Mission/Japanese", "");
    Profile* profile = currentProfile();
    // Without a profile the campaign is loaded within this call, unlike the profile's path below.
    if (profile == nullptr)
    {
        loadFromFile(QUICK_SAVE_FILE);
        return;
    }
    const StringW title = autosaveTitle(*this);
    const std::string path = profile->findSave(title) ? profile->getSavePath(title) : std::string();
    if (path.empty())
        return;
    showSplashScreen("Mission/Japanese", "");
    const AttributeRef read = loadTree(path);
    const ObjectAttributeRef root = read && read->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(read) : ObjectAttributeRef();
    if (!root)
    {
        hideSplashScreen();
        return;
    }
    const AttributeRef campaign = root->getChild(CAMPAIGN_TREE);
    if (!campaign || campaign->typeCode() != ATTR_OBJECT)
        return;
    // The tree must be in place before the module is told to stop. The current game isn't touched
    // here: the module is deactivated on the next frame, outside this call.
    setLoadTree(campaign);
    deactivateOnNextFrame(MODULE_NAME);
}

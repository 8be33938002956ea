// A battle in progress as the section "TacticLevelModule" of a save, and the
// same battle built again from it, going on as if it had never been saved.

#include "TacticLevelModule.h"

#include "AICommandValues.h"
#include "BattlePlacer.h"
#include "BoundValues.h"
#include "KeyBinder.h"
#include "Log.h"
#include "QMCC.h"
#include "QMIndicatorManager.h"
#include "QMTimerManager.h"
#include "QuillmarApplication.h"
#include "ScriptContext.h"
#include "TLAISupervisor.h"
#include "TLLuaGlobals.h"
#include "TLPlaneCameraController.h"
#include "TLPlaneUnitData.h"
#include "TLSavedBattleCheck.h"
#include "TLScriptFunctions.h"
#include "TLUnit.h"
#include "TLCameraControllerManager.h"
#include "TLUnitControllerManager.h"
#include "TLStaticObjectManager.h"
#include "TLUnitManager.h"
#include "TreeValues.h"
#include "ValueReaders.h"

#include "OgreExt/Clock.h"
#include "OgreExt/Exception.h"
#include "OgreExt/Math.h"

#include <OgreCamera.h>
#include <OgreSceneNode.h>

#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
const char* const MESSAGE_LINES = "MessageLines";
const char* const MESSAGE_LINE_COUNTDOWN = "MessageLineCountdown";
const char* const SAVE_ALL = "TacticLevelModule::saveAll";
const char* const LOAD_ALL = "TacticLevelModule::loadAll";
const char* const READ_SAVED = "TacticLevelModule::readSavedBattle";
const char* const UNIQUE_STRING = "UniqueString";
const char* const UNIQUE_STRING_PREFIX = "un";
const char* const UNIQUE_NAME = "UniqueName";
const char* const RAND_TABLE = "RandTable";
const char* const RACK_ROTATION = "RackRotation";
const char* const STEP_PACING = "StepPacing";
// Bounds both the saving and the loading loop over mPlayerUnitArr, so the two must go on using the
// same number. The array is indexed with it unchecked and needs at least this many entries.
const int PLAYER_UNIT_SLOTS = 9;
const int TECH_PLAYERS = 9;

// Takes the outcome of a step rather than an error, so a caller can pass the whole call as the
// condition. A failure is only written down: the caller goes on with its next step, and one
// manager that fails does not stop the rest of a save or a load.
void noteFailure(bool done, const std::string& text)
{
    if (done)
        return;
    // The application's log is used when there is an application object; without one the text goes
    // to the general error log instead of being lost.
    if (theQMApp != nullptr)
        theQMApp->logMessage(text);
    else
        logError("TacticLevelModule", text);
}

// Saving: made when missing, or replaced when it is no object.
ObjectAttributeRef saveSection(const ObjectAttributeRef& section, const std::string& name)
{
    return boundObjectChild(section, name, SAVE_ALL);
}

// Loading: null when missing, which the managers take as nothing to load.
ObjectAttributeRef savedSection(const ObjectAttributeRef& section, const std::string& name)
{
    return objectChild(section, name, false, LOAD_ALL);
}

// Loading a section whose manager expects one even when the save has none.
ObjectAttributeRef savedOrEmptySection(const ObjectAttributeRef& section, const std::string& name)
{
    // The empty object is not hung into the section, so a load does not add to the save it reads.
    const ObjectAttributeRef found = savedSection(section, name);
    return found ? found : makeObjectAttribute(name);
}

// Saving and loading both make their keys here, so slot 3 is written and looked up as "3" on
// either side.
std::string slotName(int slot)
{
    return std::to_string(slot);
}

// A list of message records, oldest first, as the children "0", "1", ...
void saveMessages(const ObjectAttributeRef& list, const std::vector<TLMessage>& messages)
{
    // Counts by position in the vector, so the names run without a gap, which readMessages relies
    // on.
    int index = 0;
    for (const TLMessage& line : messages)
    {
        // The record may be one that is already there, in which case its values are replaced. The
        // countdown is kept under "Brightness", and readMessages looks for it under that key.
        const ObjectAttributeRef record = saveSection(list, slotName(index++));
        writeChildValue<IntegerAttribute>(record, "Brightness", line.countdown);
        writeChildValue<IntegerAttribute>(record, "ID", line.lineId);
        writeChildValue<WideStringAttribute>(record, "Text", line.text);
        // A reused record may still hold a colour, so the old one is taken out before the new one
        // goes in.
        record->removeChild("Colour");
        record->addChild(writeColour("Colour", line.colour));
    }
}

// The number of children gives the length, and each record is then looked up by its number, so the
// order of the children in the tree does not matter. With a gap, say only "0" and "2", two lines
// come back: the first as saved and an empty white one for the missing "1"; "2" is not read. The
// section must not be null, which loadMessageLog checks first.
std::vector<TLMessage> readMessages(const ObjectAttributeRef& saved)
{
    std::vector<TLMessage> messages(saved->childCount());
    for (std::size_t index = 0; index < messages.size(); ++index)
    {
        const ObjectAttributeRef record = savedSection(saved, slotName(static_cast<int>(index)));
        TLMessage& line = messages[index];
        // A missing record and a missing value differ: no record gives a countdown of 100 and
        // white, while a record without its "Brightness" gives 0 and one without a colour falls
        // back to black.
        line.countdown = record ? readChildValue<IntegerAttribute>(record, "Brightness", 0, false, LOAD_ALL) : 100;
        line.lineId = record ? readChildValue<IntegerAttribute>(record, "ID", 0, false, LOAD_ALL) : 0;
        if (record)
            line.text = readChildValue<WideStringAttribute>(record, "Text", StringW(), false, LOAD_ALL);
        line.colour = record ? readColour(savedSection(record, "Colour"), Ogre::ColourValue::Black)
                             : Ogre::ColourValue::White;
    }
    return messages;
}

// The numbered-name generator has no query: its next name is taken and the
// counter set back, so that saving leaves it where it was.
std::int32_t peekNumberedNameCounter()
{
    // Taking this name moves the generator on by one, which the call further down undoes. Nothing
    // else may take a numbered name in between.
    const std::string next = QMCC::makeUniqueNumberedName();
    std::uint32_t counter = 0;
    // The digits start right after the prefix, so UNIQUE_STRING_PREFIX must be as long as what the
    // generator puts in front. For "un1a" the text read is "1a", in base 36 that is 1 * 36 + 10 =
    // 46, and 46 is set back as the next number.
    const char* digits = next.data() + std::string(UNIQUE_STRING_PREFIX).size();
    std::from_chars(digits, next.data() + next.size(), counter, 36);
    QMCC::makeUniqueNumberedName(static_cast<int>(counter));
    return static_cast<std::int32_t>(counter);
}

// "un" + the counter in base 36; false for any other text.
bool parseNumberedName(const std::string& text, std::int32_t& counter)
{
    // The text must be longer than the prefix, so "un" alone is refused as well as a name that
    // starts otherwise. The counter is written only on success, so a caller's value survives a
    // refused text.
    const std::string prefix = UNIQUE_STRING_PREFIX;
    if (text.size() <= prefix.size() || text.compare(0, prefix.size(), prefix) != 0)
        return false;
    const char* last = text.data() + text.size();
    std::uint32_t value = 0;
    const std::from_chars_result read = std::from_chars(text.data() + prefix.size(), last, value, 36);
    // Three things are refused: no digits or a number too large for 32 unsigned bits, text left
    // over after the digits (as in "un1_"), and a value above 0x7FFFFFFF, which would turn
    // negative in the signed counter. A minus sign fails too, since an unsigned value is read.
    if (read.ec != std::errc() || read.ptr != last || value > 0x7FFFFFFFu)
        return false;
    counter = static_cast<std::int32_t>(value);
    return true;
}

// Keeps the places reached in the sequences that the battle draws from: random numbers, both kinds
// of generated names and the rack rotation. restoreSynchronisedSequences puts them back, and must
// look for the same keys and types.
void saveSynchronisedSequences(const ObjectAttributeRef& section)
{
    const ObjectAttributeRef table = saveSection(section, RAND_TABLE);
    // The seed goes out as decimal text and is parsed back into an unsigned 32-bit value, so a
    // seed above 0x7FFFFFFF does not have to pass through a signed integer.
    writeChildValue<StringAttribute>(table, "Seed", std::to_string(OgreExt::Math::GetRandSeed()));
    writeChildValue<IntegerAttribute>(table, "Position", OgreExt::Math::GetRandomPos());
    int uniqueNames = 0;
    // The name returned is dropped; what is wanted is the counter, which comes back through the
    // last argument.
    QMCC::makeUniqueName(QMCC::NEXT_NAME, true, &uniqueNames);
    writeChildValue<IntegerAttribute>(section, UNIQUE_NAME, uniqueNames);
    // Stored in the form of a generated name, not as a plain number: counter 46 becomes "un"
    // followed by the base 36 digits for 1 and 10. parseNumberedName takes it apart again when
    // loading.
    writeChildValue<StringAttribute>(section, UNIQUE_STRING,
                                     UNIQUE_STRING_PREFIX + QMCC::toBase36(static_cast<unsigned>(peekNumberedNameCounter())));
    writeChildValue<IntegerAttribute>(section, RACK_ROTATION, TLPlaneUnitData::getRackRotation());
}

// Takes either both values or neither. Seed and position are read and checked before the table is
// touched, so a damaged section leaves the running sequence whole instead of mixing an old
// position with a new seed.
void restoreRandTable(const ObjectAttributeRef& section)
{
    const ObjectAttributeRef table = savedSection(section, RAND_TABLE);
    if (!table)
        return;
    const std::string seedText = readChildValue<StringAttribute>(table, "Seed", std::string(), false, LOAD_ALL);
    // The default of -1 lies outside the accepted range, so a missing position is treated like a
    // damaged one. A missing seed likewise shows as an empty text.
    const std::int32_t position = readChildValue<IntegerAttribute>(table, "Position", -1, false, LOAD_ALL);
    std::uint32_t seed = 0;
    const char* last = seedText.data() + seedText.size();
    const std::from_chars_result read = std::from_chars(seedText.data(), last, seed);
    // The whole text must be a number: "12x" stops the reading at the x and is refused. The
    // position has to fit the 16 bits it is cast to below, otherwise 0x10000 would silently become
    // 0.
    if (seedText.empty() || read.ec != std::errc() || read.ptr != last || position < 0 || position > 0xFFFF)
    {
        logWarning(LOAD_ALL, "a damaged 'RandTable' in the save: the random table goes on as it is");
        return;
    }
    OgreExt::Math::buildRandTable(seed);
    // Set after the table is built, so that the saved position holds whatever building the table
    // does to it.
    OgreExt::Math::SetRandomPos(static_cast<std::uint16_t>(position));
}

// Called twice in a load, so it must be harmless to repeat. The plain name counter and the rack
// rotation go to exactly the saved value, but the numbered one only moves forward: with 46 saved,
// a generator at 40 goes to 46 and one at 50 stays at 50.
void restoreNameCounters(const ObjectAttributeRef& section)
{
    // Asked for first because the read would give 0 for a missing value, and the counter would
    // then start over instead of going on from where it is.
    if (section->getChild(UNIQUE_NAME))
        QMCC::makeUniqueName(readChildValue<IntegerAttribute>(section, UNIQUE_NAME, 0, false, LOAD_ALL));
    const std::string numbered = readChildValue<StringAttribute>(section, UNIQUE_STRING, std::string(), false, LOAD_ALL);
    std::int32_t counter = 0;
    // The numbered names only name engine objects; the activation has made
    // some already (the map's buildings, the units' gun flashes) from where
    // the process's counter stood, which may be past the saved one: going
    // back would give their names out again.
    if (parseNumberedName(numbered, counter))
        QMCC::makeUniqueNumberedName(std::max(counter, peekNumberedNameCounter()));
    else if (!numbered.empty())
        logWarning(LOAD_ALL, "'UniqueString' is '" + numbered + "', no generated name: the counter goes on as it is");
    if (section->getChild(RACK_ROTATION))
        TLPlaneUnitData::setRackRotation(readChildValue<IntegerAttribute>(section, RACK_ROTATION, 0, false, LOAD_ALL));
}

// The battle camera hangs from a node of its own, which the cameras move.
Ogre::SceneNode* battleCameraNode(Ogre::Camera* camera)
{
    // Null without a camera or for a camera that hangs from no node; both callers then leave the
    // position and orientation alone.
    return camera != nullptr ? camera->getParentSceneNode() : nullptr;
}
}

// One list serves both directions, so a value is read under the key and type it was written with.
// A member added here is saved and loaded at once. The bound children stay tied to the members
// until detachTree is called, which is why saveAll and loadAll both do so before they are done.
// When loading, children missing from the section may be made, so the section passed in is not
// left untouched.
void TacticLevelModule::serializeState(const ObjectAttributeRef& section, bool load)
{
    const char* function = load ? LOAD_ALL : SAVE_ALL;
    serializeWeatherInfluence(boundObjectChild(section, "WeatherInfluence", function), load);
    bindChildValue<IntegerAttribute>(section, "GameFramesCount", mGameFramesCount, load, function);
    bindChildValue<IntegerAttribute>(section, "ActivationMode", mActivationMode, load, function);
    bindChildValue<IntegerAttribute>(section, "PlayerCount", mPlayerCount, load, function);
    bindChildValue<BooleanAttribute>(section, "OnlyDirectAction", mOnlyDirectAction, load, function);
    bindChildValue<BooleanAttribute>(section, "CampaignBattle", mCampaignBattle, load, function);
    bindChildValue<IntegerAttribute>(section, "MyPlayerNum", mMyPlayerNum, load, function);
    bindChildValue<IntegerAttribute>(section, "Mode", mMode, load, function);
    mMissionInfo.serialize(boundObjectChild(section, "InfoMission", function), load);
    bindChildValue<IntegerAttribute>(section, "MyNation", mMyNation, load, function);
    bindChildValue<WideStringAttribute>(section, "MissionDescr", mMissionDescr, load, function);
    bindChildValue<WideStringAttribute>(section, "LastMessage", mLastMessage, load, function);
    bindChildValue<IntegerAttribute>(section, "CountEntrance", mCountEntrance, load, function);
    bindChildValue<BooleanAttribute>(section, "Deactivated", mDeactivated, load, function);
    // One child for each player, named by slotName, under a section of their own so that the bare
    // numbers do not mix with the other keys.
    const ObjectAttributeRef deploy = boundObjectChild(section, "IsDeployMode", function);
    for (int player = 0; player < PLAYER_SLOTS; ++player)
        bindChildValue<BooleanAttribute>(deploy, slotName(player), mIsDeployMode[static_cast<std::size_t>(player)],
                                         load, function);
    bindChildValue<StringAttribute>(section, "PreviousPlayerUnitName", mPreviousPlayerUnitName, load, function);
    bindChildValue<StringAttribute>(section, "MapName", mMapName, load, function);
    bindChildValue<BooleanAttribute>(section, "Paused", mPaused, load, function);
    bindChildValue<StringAttribute>(section, "MapToLoad", mMapToLoad, load, function);
    bindChildValue<StringAttribute>(section, "MissionToLoad", mMissionToLoad, load, function);
    bindChildValue<StringAttribute>(section, "ActivateThis", mActivateThis, load, function);
    bindChildValue<BooleanAttribute>(section, "ContPlayAfterWinMis", mContPlayAfterWinMis, load, function);
    bindChildValue<IntegerAttribute>(section, "OnFrameStartedCount", mOnFrameStartedCount, load, function);
    bindChildValue<IntegerAttribute>(section, "FrameCounter", mFrameCounter, load, function);
    bindChildValue<BooleanAttribute>(section, "UpdateAI", mUpdateAI, load, function);
    bindChildValue<BooleanAttribute>(section, "Activated", mActivated, load, function);
    // The two directions are copied, not bound like the values around them, so reading and writing
    // need separate calls. The keys in both branches must stay the same.
    if (load)
    {
        mAttackersWithdrawingDirection = AICommandValues::getVector(section, "AttackersWithdrawingDirection", function);
        mDefendersWithdrawingDirection = AICommandValues::getVector(section, "DefendersWithdrawingDirection", function);
    }
    else
    {
        AICommandValues::putVector(section, "AttackersWithdrawingDirection", mAttackersWithdrawingDirection);
        AICommandValues::putVector(section, "DefendersWithdrawingDirection", mDefendersWithdrawingDirection);
    }
    bindChildValue<BooleanAttribute>(section, "ForceEnvironment", mForceEnvironment, load, function);
    bindChildValue<StringAttribute>(section, "EnvName", mEnvName, load, function);
    bindChildValue<BooleanAttribute>(section, "LandingWindowEnabled", mLandingWindowEnabled, load, function);
    bindChildValue<BooleanAttribute>(section, "KamikazeModeEnabled", mKamikazeModeEnabled, load, function);
    bindChildValue<BooleanAttribute>(section, "IsInterfaceDisabledByScript", mIsInterfaceDisabledByScript, load,
                                     function);
    bindChildValue<IntegerAttribute>(section, "BaseOwner", mBaseOwner, load, function);
    bindChildValue<BooleanAttribute>(section, "RetreatingDisabled", mRetreatingDisabled, load, function);
}

// Builds a fresh section on each call. The members come first, then the sequences, the script's
// globals, the camera, the managers and the player's state. Detaching has to stay last, as it cuts
// whatever has been bound up to then.
ObjectAttributeRef TacticLevelModule::saveAll()
{
    const ObjectAttributeRef section = makeObjectAttribute(SAVE_SECTION);
    serializeState(section, false);
    saveSynchronisedSequences(section);
    // Without a script context no "LuaGlobals" is written at all, and a load then passes on a null
    // section.
    if (ScriptContext* context = getScriptContext())
        saveLuaGlobals(*context, saveSection(section, "LuaGlobals"));
    // The pose is taken from the node and not from the camera, since loadAll sets it on the node
    // again.
    if (Ogre::SceneNode* node = battleCameraNode(mCamera))
    {
        AICommandValues::putVector(section, "CameraPosition", node->getPosition());
        AICommandValues::putQuaternion(section, "CameraOrientation", node->getOrientation());
    }
    // Which frames run a step, and so draw, follows the time owed to the
    // next step: a loaded battle must owe what the saved one owed.
    writeChildValue<FloatAttribute>(section, STEP_PACING, mOwedStepMs);
    saveManagers(section);
    savePlayerState(section);
    // A snapshot: the members go on changing, the section must not.
    detachTree(AttributeRef(section));
    return section;
}

// Each section is made before its manager is asked to fill it, so a manager that fails or is
// absent still leaves its key in the save. A failure is logged and the next manager follows. What
// counts as a failure differs: a battle without a placer is in order, while a missing unit manager
// is reported.
void TacticLevelModule::saveManagers(const ObjectAttributeRef& section)
{
    const char* const prefix = "TacticLevelModule::saveAll() - can't save ";
    const ObjectAttributeRef placer = saveSection(section, "BattlePlacer");
    noteFailure(!mBattlePlacer || mBattlePlacer->save(placer), std::string(prefix) + "mBattlePlacer");
    const ObjectAttributeRef indicators = saveSection(section, "IndicatorManager");
    noteFailure(mIndicatorManager != nullptr && mIndicatorManager->save(indicators),
                std::string(prefix) + "QMIndicatorManager");
    const ObjectAttributeRef units = saveSection(section, "UnitManager");
    noteFailure(mUnitManager != nullptr && mUnitManager->save(units), std::string(prefix) + "TLUnitManager");
    // The buildings come again with the map; what the battle did to them stays.
    const ObjectAttributeRef statics = saveSection(section, "StaticObjects");
    // Health saving gives no result to report, so a battle without a static object manager passes
    // in silence with an empty section.
    if (mStaticObjectManager != nullptr)
        mStaticObjectManager->saveHealth(statics);
    const ObjectAttributeRef cameras = saveSection(section, "CCM");
    noteFailure(mCCM != nullptr && mCCM->saveAll(cameras), std::string(prefix) + "TLCameraControllerManager");
    const ObjectAttributeRef controllers = saveSection(section, "UnitControllerManager");
    noteFailure(mUnitControllerManager != nullptr && mUnitControllerManager->save(controllers),
                std::string(prefix) + "mUnitControllerManager");
    const ObjectAttributeRef functions = saveSection(section, "ScriptFunctions");
    noteFailure(mScriptFunctions && mScriptFunctions->saveAll(functions), std::string(prefix) + "mScriptFunctions");
    const ObjectAttributeRef timers = saveSection(section, "QMTimerManager");
    QMTimerManager* timerManager = QMTimerManager::getSingletonPtr();
    if (timerManager != nullptr)
        timerManager->save(timers);
    // Only the absence of the manager is reported here; its save gives no outcome to this check.
    noteFailure(timerManager != nullptr, std::string(prefix) + "QMTimerManager");
    const ObjectAttributeRef keys = saveSection(section, "KeyBinder");
    KeyBinder* binder = KeyBinder::getSingletonPtr();
    noteFailure(binder != nullptr && binder->save(AttributeRef(keys)), std::string(prefix) + "KeyBinder");
}

// Units are kept by name, since a pointer means nothing in the next run; loadPlayerState looks the
// names up again. An empty slot gets no child, and a missing child is read back as an empty slot.
void TacticLevelModule::savePlayerState(const ObjectAttributeRef& section) const
{
    const ObjectAttributeRef players = saveSection(section, "PlayerUnitArr");
    for (int slot = 0; slot < PLAYER_UNIT_SLOTS; ++slot)
        if (const TLUnit* unit = mPlayerUnitArr[static_cast<std::size_t>(slot)])
            writeChildValue<StringAttribute>(players, slotName(slot), unit->getNameRef());
    saveMessages(saveSection(section, "MessagesInLog"), mMessages.getLog());
    // The lines on the screen too: a line of the same slot replaces the one
    // shown and its record, and a loaded battle without them would log anew
    // what the saved one replaced.
    section->removeChild(MESSAGE_LINES);
    saveMessages(saveSection(section, MESSAGE_LINES), mMessages.getLines());
    writeChildValue<IntegerAttribute>(section, MESSAGE_LINE_COUNTDOWN, mMessages.getLineCountdown());
    // A technology is the name of a child, and the value true is only there to give the child
    // something to hold. Loading reads the names alone.
    const ObjectAttributeRef techs = saveSection(section, "Techs");
    for (int player = 0; player < TECH_PLAYERS; ++player)
    {
        const ObjectAttributeRef owned = saveSection(techs, slotName(player));
        for (const std::string& name : mTechnologies[static_cast<std::size_t>(player)])
            writeChildValue<BooleanAttribute>(owned, name, true);
    }
}

// The order matters throughout. The members come first because the map and mission names are among
// them, the map comes before the managers that restore things on it, and units come before
// whatever refers to them by name. The message log and the sequences come at the end, because the
// steps before them can disturb both.
void TacticLevelModule::loadAll(const ObjectAttributeRef& section)
{
    // The one failure here that ends the load by itself, raised before a member is changed. The
    // failures passed to noteFailure are logged and the load goes on.
    if (!section)
        QM_THROW(4, "invalid source data", "TacticLevelModule::loadAll");
    serializeState(section, true);
    restoreStepPacing(section);
    // A first time, so that names made while the map and the units are built already count on from
    // the saved battle. The same is done again at the very end.
    restoreNameCounters(section);
    // Has to run before the placer is set up, because it replaces mBattleInfo.
    restoreHandedOverBattle();
    // The placer takes the loaded battle's set-up before its section.
    if (mBattlePlacer)
        mBattlePlacer->initFromBattleInfo(true);
    TLAISupervisor::resetDefaultModifications();
    // Works with the name that serializeState has just loaded. The map must stand before
    // loadManagers, which gives its buildings their saved health.
    loadMap(mMapName);
    // Needs both a mission to load and a mission name; with either one empty the battle goes on
    // without a script run.
    if (!mMissionToLoad.empty() && !mMissionInfo.missionName.empty())
        runMissionScript(LOAD_ALL);
    // After the mission script, so that the saved globals are laid over the values the script sets
    // when it starts. The other way round a restart of the script would undo them.
    if (ScriptContext* context = getScriptContext())
        loadLuaGlobals(*context, savedSection(section, "LuaGlobals"));
    loadManagers(section);
    // Needs the unit manager loaded, since the player's units are found there by their names.
    loadPlayerState(section);
    noteFailure(mUnitControllerManager == nullptr ||
                    mUnitControllerManager->load(savedSection(section, "UnitControllerManager")),
                "TacticLevelModule::loadAll() - can't load mUnitControllerManager");
    noteFailure(mCCM == nullptr || mCCM->loadAll(savedSection(section, "CCM")),
                "TacticLevelModule::loadAll() - can't load mCCM");
    // After the camera controllers are loaded, so that a pose they gave the node while loading
    // gives way to the saved one.
    if (Ogre::SceneNode* node = battleCameraNode(mCamera))
    {
        node->setPosition(AICommandValues::getVector(section, "CameraPosition", LOAD_ALL));
        node->setOrientation(AICommandValues::getQuaternion(section, "CameraOrientation", LOAD_ALL));
    }
    // Left until the units, the player's slots and the controllers are all loaded, so that a link
    // can be resolved whichever side of it was loaded first.
    noteFailure(mUnitManager != nullptr && mUnitManager->resolveAllLinks(),
                "TacticLevelModule::loadAll() - can't init TLUnitManager after load");
    // A plane camera that is registered need not be the one in use, so the name of the active
    // controller is compared as well.
    if (TLPlaneCameraController* plane = TLPlaneCameraController::registered();
        plane != nullptr && getActiveCameraControllerName() == TLPlaneCameraController::NAME)
        plane->restoreAfterLoad();
    restoreShipCameraAfterLoad();
    // Last: the lines the restore showed in passing (a pilot's controller
    // greets him with his throttle) are none of the saved battle's.
    loadMessageLog(section);
    // The members stay as loaded; the section is the caller's to keep.
    detachTree(AttributeRef(section));
    // Anything drawn or named during the load has moved the sequences on, so they are set once
    // more after all other steps. A step added below this one could shift them again.
    restoreSynchronisedSequences(section);
}

// A battle handed over by another module gives the saved battle its sides'
// modifications and its information again.
void TacticLevelModule::restoreHandedOverBattle()
{
    // With no data handed over, or data that is no object, the modifications and the battle
    // information stay as they are.
    const AttributeRef handedOver = mShell->getInterModuleData();
    if (!handedOver || handedOver->typeCode() != ATTR_OBJECT)
        return;
    const ObjectAttributeRef tree(handedOver);
    const ObjectAttributeRef modifications = getChildObject(tree, "Modifications", false);
    // The sides are 0 and 1, read from "Player_0" and "Player_1".
    for (int side = 0; side < 2; ++side)
    {
        const ObjectAttributeRef player = getChildObject(modifications, "Player_" + std::to_string(side), false);
        TLAISupervisor::setSideModifications(side, getChildObject(player, "AvailableModifications", false));
    }
    mBattleInfo = getChildObject(tree, "CommonInfo", false);
}

// Units come first, as in saving. Most managers are given null when their section is missing, but
// the indicators, timers and keys are given an empty one. The results are only logged, so a failed
// manager does not keep the later ones from loading.
void TacticLevelModule::loadManagers(const ObjectAttributeRef& section)
{
    const std::string prefix = "TacticLevelModule::loadAll() - can't load ";
    noteFailure(mUnitManager != nullptr && mUnitManager->load(savedSection(section, "UnitManager")),
                prefix + "TLUnitManager");
    if (mStaticObjectManager != nullptr)
        mStaticObjectManager->restoreHealth(savedSection(section, "StaticObjects"));
    noteFailure(mIndicatorManager != nullptr && mIndicatorManager->load(savedOrEmptySection(section, "IndicatorManager")),
                prefix + "QMIndicatorManager");
    noteFailure(!mBattlePlacer || mBattlePlacer->load(savedSection(section, "BattlePlacer")), prefix + "mBattlePlacer");
    noteFailure(!mScriptFunctions || mScriptFunctions->loadAll(savedSection(section, "ScriptFunctions")),
                prefix + "mScriptFunctions");
    QMTimerManager* timers = QMTimerManager::getSingletonPtr();
    noteFailure(timers != nullptr && timers->load(savedOrEmptySection(section, "QMTimerManager")),
                prefix + "QMTimerManager");
    KeyBinder* binder = KeyBinder::getSingletonPtr();
    noteFailure(binder != nullptr && binder->load(AttributeRef(savedOrEmptySection(section, "KeyBinder"))),
                prefix + "KeyBinder");
}

// Writes every slot, also those the save does not name, so no pointer from before the load is left
// in the array.
void TacticLevelModule::loadPlayerState(const ObjectAttributeRef& section)
{
    const ObjectAttributeRef players = savedSection(section, "PlayerUnitArr");
    for (int slot = 0; slot < PLAYER_UNIT_SLOTS; ++slot)
    {
        const std::string name =
            players ? readChildValue<StringAttribute>(players, slotName(slot), std::string(), false, LOAD_ALL)
                    : std::string();
        const TLUnitRef unit = name.empty() || mUnitManager == nullptr ? TLUnitRef() : mUnitManager->getUnit(name);
        // A plain pointer: the reference it comes from ends with this pass of the loop, so the
        // array does not keep the unit alive.
        mPlayerUnitArr[static_cast<std::size_t>(slot)] = unit.get();
    }
    const ObjectAttributeRef techs = savedSection(section, "Techs");
    // The null check on the section stands in the loop condition, so a save without technologies
    // skips the loop altogether.
    for (int player = 0; techs && player < TECH_PLAYERS; ++player)
        if (const ObjectAttributeRef owned = savedSection(techs, slotName(player)))
            for (auto child = owned->childrenBegin(); child != owned->childrenEnd(); ++child)
                mTechnologies[static_cast<std::size_t>(player)].insert(child->first);
}

// Replaces both the log and the lines on the screen, in every case. A section without a log gives
// an empty log, not the one that was there, and lines that are missing or unusable are cleared
// with a countdown of -1.
void TacticLevelModule::loadMessageLog(const ObjectAttributeRef& section)
{
    const ObjectAttributeRef saved = savedSection(section, "MessagesInLog");
    mMessages.setLog(saved ? readMessages(saved) : std::vector<TLMessage>());
    // Saves made before the lines were kept show none.
    const ObjectAttributeRef lines = savedSection(section, MESSAGE_LINES);
    if (!lines)
    {
        mMessages.setLines({}, -1);
        return;
    }
    // A missing countdown is read as -1, which is within the accepted range, so the lines
    // themselves are still shown.
    const std::int32_t countdown =
        readChildValue<IntegerAttribute>(section, MESSAGE_LINE_COUNTDOWN, -1, false, LOAD_ALL);
    // Both limits are inclusive: a countdown from -1 to LINE_LIFE and at most LINE_COUNT lines.
    // They are checked before readMessages, so a save with too many lines is turned down whole,
    // not cut short.
    const bool usable = countdown >= -1 && countdown <= TLMessageLines::LINE_LIFE
                        && lines->childCount() <= static_cast<std::size_t>(TLMessageLines::LINE_COUNT);
    if (!usable)
    {
        logWarning(LOAD_ALL, "the saved message lines are no lines the screen can show; none are shown");
        mMessages.setLines({}, -1);
        return;
    }
    mMessages.setLines(readMessages(lines), countdown);
}

void TacticLevelModule::restoreStepPacing(const ObjectAttributeRef& section)
{
    // Without the value nothing is changed, as reading it anyway would give 0 and pass for a
    // battle that owes no time.
    if (!section->getChild(STEP_PACING))
        return;
    const double owed = readChildValue<FloatAttribute>(section, STEP_PACING, 0.0, false, LOAD_ALL);
    // A battle paused since its first frame (a deployment) owes a whole step.
    if (!(owed >= 0.0 && owed <= static_cast<double>(SINGLE_PLAY_PACING_MS)))
    {
        logWarning(LOAD_ALL, "'StepPacing' is out of range; the battle's pace starts anew");
        return;
    }
    mOwedStepMs = owed;
    mPacingStarted = true;
    // The tick count is not in the save and is taken from the clock now, so the time between
    // saving and loading is not counted towards the next step.
    mLastTimerUpdate = OgreExt::Clock::getTickCount();
}

void TacticLevelModule::restoreSynchronisedSequences(const ObjectAttributeRef& section)
{
    if (!section)
        return;
    restoreRandTable(section);
    restoreNameCounters(section);
}

// Answers whether the battle is to be built from mSavedBattle; it loads nothing itself. In the
// editor the answer is no, but the saved battle is kept. One of the wrong type is reported and
// dropped, so a second call says no without logging again.
bool TacticLevelModule::takeSavedBattle()
{
    if (!mSavedBattle || mShell->isEditorMode())
        return false;
    if (mSavedBattle->typeCode() == ATTR_OBJECT)
        return true;
    logError("TacticLevelModule::activate", "the saved battle is no section; the battle is built without it");
    mSavedBattle = AttributeRef();
    return false;
}

// The section is assigned only on success, so after a failure the caller still holds what it had.
// The reason is filled by the check and is both logged here and left for the caller.
bool TacticLevelModule::readSavedBattle(const std::string& path, AttributeRef& section, std::string& reason) const
{
    const AttributeRef battle = savedBattleCheck().read(path, reason);
    if (!battle)
    {
        logError(READ_SAVED, reason);
        return false;
    }
    section = battle;
    return true;
}

bool TacticLevelModule::checkSavedBattle(const AttributeRef& section, std::string& reason) const
{
    return savedBattleCheck().check(section, reason);
}

// Made anew for each use and given two questions it cannot answer itself. The map question holds a
// plain pointer to this module, so the result must not outlive it; the game parameters are
// captured by value.
TLSavedBattleCheck TacticLevelModule::savedBattleCheck() const
{
    TLSavedBattleCheck check;
    check.isMap = [this](const std::string& name) { return isKnownMap(name); };
    const ObjectAttributeRef params = getGameParams();
    check.hasTemplate = [params](const std::string& name) { return TLUnitManager::hasTemplateFile(name, params); };
    return check;
}

// A map of "tlmaps.xml", by its entry's name or its file.
bool TacticLevelModule::isKnownMap(const std::string& name) const
{
    // Without the setting the list is null and no map is known. The file name is appended
    // directly, so the configured path has to end with its separator. The list is loaded again on
    // each call.
    const AttributeRef directory = mShell->getConfigValue("TLevel.PathToMaps");
    const AttributeRef list = directory ? loadTree(directory->toString() + "tlmaps.xml") : AttributeRef();
    if (!list || list->typeCode() != ATTR_OBJECT)
        return false;
    const ObjectAttribute& maps = static_cast<const ObjectAttribute&>(*list);
    for (auto map = maps.childrenBegin(); map != maps.childrenEnd(); ++map)
    {
        // The entry's name is compared before its type is looked at, so an entry that is no object
        // can still match by name. Only objects are then asked for their "File".
        if (map->first == name)
            return true;
        if (map->second->typeCode() != ATTR_OBJECT)
            continue;
        const AttributeRef& file = ObjectAttributeRef(map->second)->getChild("File");
        if (file && file->toString() == name)
            return true;
    }
    return false;
}

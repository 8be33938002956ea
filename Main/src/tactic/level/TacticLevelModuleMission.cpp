// Where a battle's content comes from: a mission file, a battle-info tree
// handed over by another module, or the default battle-info file; and the
// map that the level script builds for it.

#include "TacticLevelModule.h"

#include "BattlePlacer.h"
#include "ConfigValues.h"
#include "GuiTextLocalizer.h"
#include "LoadingScreen.h"
#include "Log.h"
#include "MediaCenter.h"
#include "OverlayAccess.h"
#include "QMCC.h"
#include "QuillmarApplication.h"
#include "ResourceProvider.h"
#include "ScriptContext.h"
#include "ScriptWatch.h"
#include "StringUtils.h"
#include "AINode.h"
#include "TLAISupervisor.h"
#include "TLBattleInfo.h"
#include "TLUnit.h"
#include "TLStaticObjectManager.h"
#include "TLGroupManager.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"
#include "TreeValues.h"
#include "XmlValues.h"

#include "OgreExt/EngineUtil.h"
#include "OgreExt/Exception.h"
#include "OgreExt/GuiElement.h"

#include <OgreSceneNode.h>
#include <OgreStringVector.h>

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
const char* const LOAD_MISSION = "TacticLevelModule::loadMission";
const char* const LOAD_MAP = "TacticLevelModule::loadMap";
const char* const LOAD_MAP_SAVE = "TacticLevelModule::loadMapSave";
const char* const OPEN_OCEAN = "OpenOcean";
const char* const HAND_OVER = "TacticLevelModule::activate";
// The unit flag of a base's own structures (bit 10).
const std::uint32_t BASE_STRUCTURE = 0x400;
const unsigned long HIGHLIGHT_PERIOD_MS = 500;
const float ORIENTATION_EPSILON = 1e-6f;
// Enough steps for the clusters the camera starts over to be asked for.
constexpr int STATIC_WARM_UP_UPDATES = 5;

ObjectAttributeRef asObject(const AttributeRef& attribute)
{
    return attribute && attribute->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(attribute) : ObjectAttributeRef();
}

// A text leaf of a tree another module wrote: any non-object value counts,
// as writers differ in the string type they use.
std::string childText(const ObjectAttributeRef& object, const std::string& name)
{
    const AttributeRef child = object ? object->getChild(name) : AttributeRef();
    return child && child->typeCode() != ATTR_OBJECT ? child->toString() : std::string();
}

bool inCacheMode()
{
    return theQMApp != nullptr && theQMApp->makeCacheMode;
}

// A file without an orientation would give the node a zero rotation, which
// the engine cannot normalise, and one with NaN or an infinity no rotation at
// all: such a unit keeps its own.  The parts are scaled by the largest first,
// as the engine's float square of a long one overflows.
Ogre::Quaternion readOrientation(TiXmlElement* element, const std::string& unitName)
{
    const double parts[4] = {readXmlChildFloat(element, "OrientationW", 0.0),
                             readXmlChildFloat(element, "OrientationX", 0.0),
                             readXmlChildFloat(element, "OrientationY", 0.0),
                             readXmlChildFloat(element, "OrientationZ", 0.0)};
    double largest = 0.0;
    double norm = 0.0;
    for (const double part : parts)
    {
        if (!std::isfinite(part))
        {
            logError(LOAD_MISSION, "unit '" + unitName + "': an orientation that is no finite number is left out");
            return Ogre::Quaternion::IDENTITY;
        }
        largest = std::max(largest, std::abs(part));
        norm += part * part;
    }
    if (norm < ORIENTATION_EPSILON)
        return Ogre::Quaternion::IDENTITY;
    return Ogre::Quaternion(static_cast<float>(parts[0] / largest), static_cast<float>(parts[1] / largest),
                            static_cast<float>(parts[2] / largest), static_cast<float>(parts[3] / largest));
}

// Units are made with ships and ground units at the sea's level; a mission
// file holds where each stands (a unit ashore, a boat below the surface), as
// the editor saved it.  A height of no number, or beyond the world, keeps
// the sea's level.
void standAtFileHeight(TLUnit& unit, float height)
{
    const Ogre::Vector3 made = unit.getPosition();
    const Ogre::Vector3 place(made.x, height, made.z);
    if (!OgreExt::isWithinWorld(place))
    {
        logError(LOAD_MISSION, "unit '" + unit.Name + "': a height that is no finite number or lies beyond the "
                                                      "world leaves it at the sea's level");
        return;
    }
    unit.setPosition(place);
    unit.Pos = place;
}

// Map and mission names come from battle-info trees, mission files and
// peers; each names the script "res://<name>.lua".  False, with an error,
// when that script would lie outside the game's data or is not there.
bool dataScriptExists(const char* function, const std::string& kind, const std::string& name)
{
    const std::string resource = name + ".lua";
    if (!isResourceNameInsideArchives(resource))
    {
        logError(function, "the " + kind + " '" + name + "' names a script outside the game's data; it is not run");
        return false;
    }
    std::string bytes;
    ResourceProvider* provider = getResourceProvider();
    if (provider == nullptr || !provider->readResource(resource, bytes))
    {
        logError(function, "the " + kind + " script res://" + resource + " is not found");
        return false;
    }
    return true;
}

// A map that cannot be built leaves its cache unmade: cache creation must
// not report success for it.
void noteMapFailed()
{
    if (inCacheMode())
        theQMApp->cacheMapFailed = true;
}

// The strategic map's two buttons pulse while the battle can return there.
void highlightStrategicButtons()
{
    for (const char* name : {"TL/Main/Minimap/Strateg1", "TL/Main/Minimap/Strateg2"})
        if (auto* button = dynamic_cast<OgreExt::GuiElement*>(findOverlayElement(name)))
            button->setLighting(true, HIGHLIGHT_PERIOD_MS);
}
} // namespace

bool TacticLevelModule::loadMission(const std::string& fileName)
{
    // The next unit reads the modification file of this mission, not the
    // cached one of the previous.
    TLAISupervisor::resetDefaultModifications();
    mAmmunitionAccounted = false;
    mMissionInfo.loadFromFile(fileName);
    if (mMissionInfo.missionName.empty())
    {
        logInfo(LOAD_MISSION, fileName + " not found in TacticLevelModule::loadMission");
        return false;
    }
    TLAISupervisor::setCurrentMission(mMissionInfo.missionName);
    mBaseOwner = mMissionInfo.basePlayer;
    setSplashCaption(getGuiText("InfoLoadMission") + u": " + mMissionsText.getString(mMissionInfo.beginKey));
    if (!mShell->isEditorMode())
    {
        runMissionScript(LOAD_MISSION);
        mMode = 0;
    }
    // A cooperative mission's nation 0 is played as 2, as the network
    // set-up already chose before the mission loaded.
    mMyNation = mCooperative && mMissionInfo.nation == 0 ? 2 : mMissionInfo.nation;
    loadMissionUnits(fileName);
    if (mUnitManager != nullptr)
    {
        // Airfields a mission map carries for the network simulator only.
        mUnitManager->remove("airstrip_water1");
        mUnitManager->remove("airstrip1");
    }
    addToMissionInfo(mMissionsText.getText(mMissionInfo.task), 0, false);
    addToMissionInfo(getGuiText("Description"), 0, false);
    addToMissionInfo(mMissionsText.getText(mMissionInfo.beginKey), 0, false);
    return true;
}

void TacticLevelModule::runMissionScript(const char* function)
{
    ScriptContext* context = getScriptContext();
    const std::string script = "res://" + mMissionInfo.missionName + ".lua";
    // A broken or missing mission script leaves the mission without its
    // scripted part; the battle itself still loads.
    if (context == nullptr || !dataScriptExists(function, "mission", mMissionInfo.missionName))
        return;
    const ScriptTimeLimit limit(context->getWatch(), loadingScriptSeconds());
    if (context->execScript(script) != 0)
        logError(function, "An error has occured while executing mission script " + script + ": " +
                               context->getLastError());
}

void TacticLevelModule::loadMissionUnits(const std::string& fileName)
{
    TiXmlDocument document;
    TiXmlElement* root = TLMissionInfo::loadDocument(fileName, document);
    setSplashProgress(0.12f, false, false);
    setSplashCaption(getGuiText("InfoLoadUnits"));
    TiXmlElement* units = root != nullptr ? findXmlChildElement(root, "Units") : nullptr;
    if (units == nullptr)
        return;
    int count = 0;
    for (TiXmlElement* unit = units->FirstChildElement(); unit != nullptr; unit = unit->NextSiblingElement())
        ++count;
    const float step = count > 0 ? (0.8f - getSplashProgress()) / static_cast<float>(count) : 0.0f;
    for (TiXmlElement* unit = units->FirstChildElement(); unit != nullptr; unit = unit->NextSiblingElement())
    {
        placeMissionUnit(unit);
        setSplashProgress(step, true, false);
    }
}

void TacticLevelModule::placeMissionUnit(TiXmlElement* element)
{
    const std::string name = readXmlChildString(element, "Name", "");
    const std::string templateName = readXmlChildString(element, "Template", "");
    std::string status = readXmlChildString(element, "Status", "Default");
    const Ogre::Vector3 position = xmlReadVector3(element, "Position", Ogre::Vector3::ZERO);
    const int player = readXmlChildInt(element, "PlayerID", 0);
    const Ogre::Quaternion orientation = readOrientation(element, name);
    if (!mShell->isEditorMode())
        updateMusic();
    const bool forAll = compareNoCase(status, "ForAllPlayers");
    std::vector<std::pair<std::string, int>> copies;
    if (forAll && hasNetClient())
        for (int i = 0; i < mPlayerCount; ++i)
            copies.emplace_back(name + std::to_string(i), i);
    else
    {
        if (forAll)
            status.clear();
        copies.emplace_back(name, player);
    }
    for (const auto& [unitName, owner] : copies)
    {
        AINode* node = appendNewAINode(getPlayerData(owner).aiRoots);
        TLUnit* unit = TLAISupervisor::createDefaultUnitModification(unitName, templateName, owner, node, position,
                                                                      false, "", "");
        // A unit whose template cannot be made is left out; the rest of the
        // mission still loads.
        if (unit == nullptr)
            continue;
        if (unit->isShip())
            standAtFileHeight(*unit, position.y);
        if (Ogre::SceneNode* sceneNode = unit->getSceneNode())
            sceneNode->setOrientation(orientation);
        unit->setStatusString(status);
        unit->readStripPointsXml(element);
    }
}

std::string TacticLevelModule::getBaseName(const AttributeRef& commonInfo)
{
    const std::string name = childText(asObject(commonInfo), "BaseName");
    return name.empty() ? OPEN_OCEAN : name;
}

std::string TacticLevelModule::getMapPathByBase(const std::string& baseName) const
{
    AttributeRef mapName = findConfigValue(getGameParams(), "Bases." + baseName + ".MapFile");
    if (!mapName)
        mapName = mShell->getConfigValue("TLevel.OpenOceanMapName");
    const AttributeRef directory = mShell->getConfigValue("TLevel.PathToMaps");
    if (!mapName || !directory)
        return std::string();
    const ObjectAttributeRef maps = asObject(loadTree(directory->toString() + "tlmaps.xml"));
    if (!maps)
        QM_THROW(8, "Cannot find tlmaps.xml!", "TacticLevelModule::getMapPathByBase");
    const AttributeRef file = findConfigValue(maps, mapName->toString() + ".File");
    return file ? file->toString() : std::string();
}

void TacticLevelModule::loadMap(const std::string& name)
{
    if (name.empty())
        return;
    ScriptContext* context = getScriptContext();
    if (context == nullptr)
    {
        logError(LOAD_MAP, "no script context to load the map '" + name + "'");
        noteMapFailed();
        return;
    }
    if (!dataScriptExists(LOAD_MAP, "map", name))
    {
        noteMapFailed();
        return;
    }
    if (inCacheMode())
        context->doString("load_static = true");
    setSplashCaption(getGuiText("InfoLoadTerrain"));
    // Map names come from mission files, battle-info trees and peers: the
    // name travels as an argument and is never made part of Lua text.
    const LuaObject function = context->getGlobal("tl_load_map");
    if (!function.isFunction())
    {
        logError(LOAD_MAP, "the level script has no function tl_load_map for the map '" + name + "'");
        noteMapFailed();
    }
    else
    {
        const ScriptTimeLimit limit(context->getWatch(), loadingScriptSeconds());
        if (context->callFunction(function, name) != 0)
        {
            logError(LOAD_MAP, "tl_load_map failed for the map '" + name + "': " + context->getLastError());
            noteMapFailed();
        }
    }
    setSplashProgress(0.1f, false, false);
    // The map script makes the zone.
    if (!mShell->isMainMenuActive())
        lookUpBattleZone();
}

bool TacticLevelModule::loadMapSave(const AttributeRef& battleInfo)
{
    const ObjectAttributeRef tree = asObject(battleInfo);
    if (!tree)
        logInfo(LOAD_MAP_SAVE, "not find file battleinfo.xml create empty level");
    NetDebugInfo scope("TacticLevelModule::loadMapSave begin");
    std::string activationMode;
    if (tree)
    {
        activationMode = childText(tree, "ActivationMode");
        setUpHandedOverBattle(tree);
        if (const ObjectAttributeRef common = asObject(mBattleInfo))
            writeChildValue<StringAttribute>(common, "ReturnStatus", "Return");
        loadStartingForces(tree);
    }
    else
        loadMap(getMapPathByBase(OPEN_OCEAN));
    applyActivationMode(activationMode);
    return true;
}

void TacticLevelModule::loadStartingForces(const ObjectAttributeRef& tree)
{
    const std::pair<const char*, const char*> sections[] = {{"Formations", "load formations"},
                                                            {"Scouts", "load scouts"}};
    for (int kind = 0; kind < 2; ++kind)
        if (const ObjectAttributeRef section = getChildObject(tree, sections[kind].first, false))
            for (auto it = section->childrenBegin(); it != section->childrenEnd(); ++it)
                if (const ObjectAttributeRef players = asObject(it->second))
                {
                    NetDebugInfo scope(sections[kind].second);
                    TLAISupervisor::parseStartingForces(players, kind);
                }
    if (const ObjectAttributeRef unformed = getChildObject(tree, "UnformedUnits", false))
    {
        NetDebugInfo scope("load unformed");
        TLAISupervisor::parseStartingForces(unformed, 2);
    }
}

void TacticLevelModule::setUpHandedOverBattle(const ObjectAttributeRef& tree)
{
    if (const ObjectAttributeRef modifications = getChildObject(tree, "Modifications", false))
        for (int side = 0; side < 2; ++side)
        {
            const ObjectAttributeRef player = getChildObject(modifications, "Player_" + std::to_string(side), false);
            TLAISupervisor::setSideModifications(side, getChildObject(player, "AvailableModifications", false));
        }
    else
        TLAISupervisor::clearSideModifications();
    const ObjectAttributeRef common = getChildObject(tree, "CommonInfo", false);
    mBattleInfo = common;
    if (mBattlePlacer)
        mBattlePlacer->initFromBattleInfo(true);
    const std::string map = childText(common, "Map");
    loadMap(!map.empty() ? map : getMapPathByBase(getBaseName(common)));
    TLBattleInfo info;
    info.readBattleInfo(common);
    // A battle about no base has no defenders: ground units hold their fire.
    if (info.basePlayerText.empty() && theTLUnitManager != nullptr)
        theTLUnitManager->setGroundUnitsFire(-1, false);
    setBaseOwner(info.getBasePlayer(), false, false);
    // In deploy mode the battle placer's side decides the nation.
    if (!isDeployMode(clampTo7(mMyPlayerNum)))
        mMyNation = info.nation != 0 ? 2 : 1;
    setMyPlayer(info.myPlayer);
    createPreviewUnit(childText(tree, "FullModName"), info.myPlayer);
}

// The objects editor shows one modification in 3-D: "Kind.Template.Mod".
void TacticLevelModule::createPreviewUnit(const std::string& fullModName, int player)
{
    if (fullModName.empty())
        return;
    const std::string name = "3D_Unit_" + QMCC::makeUniqueName(QMCC::NEXT_NAME);
    const Ogre::StringVector parts = Ogre::StringUtil::split(fullModName, ".");
    const std::string templateName = parts.size() > 2 ? parts[1] : "Benson";
    AINode* node = appendNewAINode(getPlayerData(player).aiRoots);
    TLUnit* unit = TLAISupervisor::createDefaultUnitModification(name, templateName, player, node,
                                                                  Ogre::Vector3(0.0f, 100.0f, 0.0f), true,
                                                                  fullModName, "");
    // The free camera takes the preview as its target once the camera
    // controllers exist.
    if (unit == nullptr)
        logError(LOAD_MAP_SAVE, "Failed to create a 3D view of unit " + fullModName);
}

void TacticLevelModule::applyActivationMode(const std::string& mode)
{
    mActivationMode = 0;
    if (!mBattleInfo || mode.empty())
        return;
    if (mode == "FromBase" || mode == "FromEditor")
    {
        mActivationMode = mode == "FromBase" ? 1 : 2;
        highlightStrategicButtons();
        mContPlayAfterWinMis = true;
    }
    // Any other mode lights the buttons only for a battle the strategic
    // level's mission mode started, and no strategic level runs beside
    // this one.
}

int TacticLevelModule::getPlayerNation(int player) const
{
    if (hasNetClient())
        return 1;
    if (mBattleInfo)
    {
        TLBattleInfo info;
        info.readBattleInfo(mBattleInfo);
        const int mine = info.nation == 0 ? 1 : 2;
        return player == info.myPlayer ? mine : 3 - mine;
    }
    if (player == getMySidePlayerNum())
        return mMyNation;
    return mMyNation == 2 ? 1 : 2;
}

bool TacticLevelModule::getMissionInfo(TLBattleInfo* info) const
{
    if (info == nullptr || !mBattleInfo)
        return false;
    info->readBattleInfo(mBattleInfo);
    return true;
}

void TacticLevelModule::setBaseOwner(int owner, bool removeMarkedUnits, bool writeBasePlayer)
{
    mBaseOwner = owner;
    if (mMode == 0)
    {
        if (owner == mMissionInfo.basePlayer)
            return;
        mMissionInfo.basePlayer = owner >= 0 && owner < PLAYER_SLOTS ? owner : -1;
    }
    if (writeBasePlayer)
        if (const ObjectAttributeRef common = asObject(mBattleInfo))
            writeChildValue<StringAttribute>(common, "BasePlayer", owner != 0 ? "Player_1" : "Player_0");
    moveBaseUnitsTo(owner, removeMarkedUnits);
}

// Heavy guns marked in their template do not fall to the new owner: they
// are taken out of the battle.  The units' player lists follow each change
// of hands (TLUnit::setPlayerId).
void TacticLevelModule::moveBaseUnitsTo(int owner, bool removeMarkedUnits)
{
    if (mUnitManager == nullptr)
        return;
    std::vector<std::string> removed;
    for (const auto& [name, unit] : mUnitManager->getUnits())
    {
        const bool structure = (unit->Flags & BASE_STRUCTURE) != 0;
        const TLUnit* top = unit->getTopParent();
        const bool baseStructure = structure && !compareNoCase(unit->UntiStatusString, "ForAllPlayers")
                                   && (top == nullptr || (top->Flags & TLUnit::UF_SHIP) == 0);
        if (!baseStructure && !unit->isGround())
            continue;
        const TLUnitTemplateInfo* info = unit->getTemplateInfo();
        if (removeMarkedUnits && info != nullptr && info->IsHeavyWeapon)
        {
            removed.push_back(name);
            continue;
        }
        TLGroupManager* groups = mUnitManager->getPlayerGroupManager(unit->getPlayerId());
        unit->setPlayerId(owner, true);
        unit->setFlags(TLUnit::UF_SELECTABLE);
        if (structure && groups != nullptr)
            unit->leaveGroup(groups);
        TLGroupManager::addUnitToAutoGroup(*unit);
    }
    // After the walk: removing takes the unit out of the map walked.
    for (const std::string& name : removed)
        mUnitManager->remove(name);
}

void TacticLevelModule::loadBattleContent()
{
    // A battle without a mission must not build its units from the
    // modifications of the mission played before.
    TLAISupervisor::setCurrentMission("");
    if (!mShell->isEditorMode())
    {
        const AttributeRef handedOver = mShell->getInterModuleData();
        if (mRestoringSave)
            loadAll(ObjectAttributeRef(mSavedBattle));
        else if (handedOver)
            loadHandedOverBattle(handedOver);
        else if (mMapToLoad.empty())
            loadDefaultBattle();
        else
        {
            loadMap(mMapToLoad);
            // The first clusters come into place before the mission's units.
            if (mStaticObjectManager != nullptr)
                for (int i = 0; i < STATIC_WARM_UP_UPDATES; ++i)
                    mStaticObjectManager->update();
            if (!mMissionToLoad.empty())
                loadMission(mMissionToLoad);
        }
    }
    updateMusic();
}

// The records wait for the placer only when the local player deploys: only
// that deployment creates them, so otherwise they are created at once.
void TacticLevelModule::loadHandedOverBattle(const AttributeRef& handedOver)
{
    struct Deferral
    {
        explicit Deferral(bool on) { TLAISupervisor::registerUnitsInPlacer = on; }
        ~Deferral() { TLAISupervisor::registerUnitsInPlacer = false; }
        Deferral(const Deferral&) = delete;
        Deferral& operator=(const Deferral&) = delete;
    } const deferral(isDeployMode(clampTo7(mMyPlayerNum)));
    loadMapSave(handedOver);
}

// A start without a menu still meets a battle with forces: the default file
// may name the mission to play on its map.
void TacticLevelModule::loadDefaultBattle()
{
    const AttributeRef tree = loadTree(DEFAULT_BATTLE_INFO);
    loadMapSave(tree);
    const std::string mission = childText(getChildObject(asObject(tree), "CommonInfo", false), "Mission");
    if (!mission.empty())
        loadMission("res://" + mission);
}

void TacticLevelModule::placeHandedOverBaseDefences(const TLBattleInfo& info)
{
    const AttributeRef handedOver = mShell->getInterModuleData();
    const ObjectAttributeRef base = handedOver && handedOver->typeCode() == ATTR_OBJECT
                                        ? getChildObject(ObjectAttributeRef(handedOver), "Base", false)
                                        : ObjectAttributeRef();
    if (base)
    {
        // The campaign base's buildings decide the map's defences.
        const AttributeRef record = base->childCount() != 0 ? base->childrenBegin()->second : AttributeRef();
        if (record && record->typeCode() == ATTR_OBJECT && mUnitManager != nullptr)
            mUnitManager->placeBaseDefences(getChildObject(ObjectAttributeRef(record), "Buildings", false));
    }
    else if (info.fromPlanner)
    {
        changeBaseUnitsByBaseSize(info.getBasePlayer(), info.baseSize);
        mMode = 1;
    }
}

void TacticLevelModule::applyHandedOverBattleInfo()
{
    float cycloneDist = -1.0f;
    float cloudsDist = -1.0f;
    if (!mShell->isEditorMode() && mShell->getInterModuleData())
    {
        TLBattleInfo info;
        info.readBattleInfo(mBattleInfo);
        placeHandedOverBaseDefences(info);
        mBaseOwner = info.getBasePlayer();
        const ObjectAttributeRef common =
            mBattleInfo && mBattleInfo->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(mBattleInfo) : ObjectAttributeRef();
        cycloneDist = static_cast<float>(readChildValue<FloatAttribute>(common, "CycloneDist", -1.0, false, HAND_OVER));
        cloudsDist = static_cast<float>(readChildValue<FloatAttribute>(common, "CloudsDist", -1.0, false, HAND_OVER));
    }
    fillMissionData();
    // A network battle built its weather from the host's settings before
    // the mission loaded, on every machine alike.
    if (!hasNetClient())
        setWeather(cycloneDist, cloudsDist, false, true, -1);
}

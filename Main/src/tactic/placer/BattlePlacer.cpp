/*
 * Builds and tears down the placer, resets or refills its state at the start of a battle, and
 * answers queries about waiting units and deployment areas. Construction hooks the placer to the
 * screen elements it finds by name, and destruction looks them up again to unhook it.
 * initFromBattleInfo reads the limits first, then either takes the handed-over set-up or empties
 * the per-battle members. The queries and the release of AI nodes all work from
 * mDelayedUnitsByPlayer, whose records count as waiting until mIsCreated is set.
 */
#include "BattlePlacer.h"

#include "AINode.h"
#include "ConfigValues.h"
#include "Log.h"
#include "OverlayAccess.h"
#include "QMCC.h"
#include "TLAISupervisor.h"
#include "TLArea.h"
#include "TLAreaManager.h"
#include "TLPlacerHost.h"
#include "TLUnit.h"
#include "TLUnitHost.h"

#include "OgreExt/GuiElement.h"
#include "OgreExt/GuiManager.h"
#include "QMGuiCtrls/CListBoxGuiElementNew.h"

#include <OgreOverlayManager.h>

#include <map>
#include <ostream>

BattlePlacer* BattlePlacer::msSingleton = nullptr;

namespace
{
const char* const CONSTRUCTOR = "BattlePlacer::BattlePlacer";
const char* const MODIFICATIONS_FILE = "../data/units/OEModifications.xml";
const char* const BUTTONS[] = {BattlePlacer::QUIT_BUTTON, BattlePlacer::ADD_BUTTON, BattlePlacer::DELETE_BUTTON,
                               BattlePlacer::ADD_MULTI_BUTTON};

// Null, logged with its name, when the screens lack the element.
OgreExt::GuiElement* placerElement(const char* name)
{
    // The overlay manager is tested first, so GuiManager is not asked for anything when no overlay
    // system is running.
    OgreExt::GuiElement* element = Ogre::OverlayManager::getSingletonPtr() != nullptr
                                       ? OgreExt::GuiManager::getSingleton().findGuiElement(name)
                                       : nullptr;
    if (element == nullptr)
        logError(CONSTRUCTOR, std::string("no element '") + name + "'");
    return element;
}

QM::CListBoxGuiElementNew* placerList(const char* name)
{
    OgreExt::GuiElement* element = placerElement(name);
    auto* list = dynamic_cast<QM::CListBoxGuiElementNew*>(element);
    // A missing element was already logged by placerElement; this adds a message only for one that
    // exists but has another type.
    if (element != nullptr && list == nullptr)
        logError(CONSTRUCTOR, std::string("'") + name + "' is no list box");
    return list;
}

// Quiet: the destructor only tells the elements still there.
OgreExt::GuiElement* existingElement(const char* name)
{
    return Ogre::OverlayManager::getSingletonPtr() != nullptr
               ? OgreExt::GuiManager::getSingleton().findGuiElement(name)
               : nullptr;
}

// Gives an empty reference for a missing attribute or one of another type, so calls can be nested
// with childOf without a test at each step.
ObjectAttributeRef asObject(const AttributeRef& attribute)
{
    return attribute && attribute->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(attribute) : ObjectAttributeRef();
}

AttributeRef childOf(const ObjectAttributeRef& object, const std::string& name)
{
    return object ? object->getChild(name) : AttributeRef();
}
}

BattlePlacer::BattlePlacer(TLPlacerHost& host) : ModalOverlay(false), mHost(host)
{
    msSingleton = this;
    mUnitsQuantityByPlayer.resize(PLAYERS);
    mDelayedUnitsByPlayer.resize(PLAYERS);
    mAreasList = placerList(AREAS_LIST);
    if (mAreasList != nullptr)
        mAreasList->addActionListener(this);
    // Must come before readUnitTypeNames below, which takes its texts from this table.
    mStrings.readFile("res://StrategLevel.st", true);
    mActiveZoneNames.assign(PLAYERS, std::string());
    for (const char* name : BUTTONS)
        if (OgreExt::GuiElement* button = placerElement(name))
            button->addActionListener(this);
    mUnitsList = placerList(UNITS_LIST);
    if (mUnitsList != nullptr)
        mUnitsList->addActionListener(&mUnitTypesListener);
    resetSlotGroups();
    readUnitTypeNames();
}

BattlePlacer::~BattlePlacer()
{
    // The elements hold raw pointers to this placer and to its member listener, which would dangle
    // if left registered.
    stopListening();
    // A placer constructed later has already put itself here, and its pointer must survive this
    // one's end.
    if (msSingleton == this)
        msSingleton = nullptr;
}

void BattlePlacer::stopListening()
{
    for (const char* name : BUTTONS)
        if (OgreExt::GuiElement* button = existingElement(name))
            button->removeActionListener(this);
    if (OgreExt::GuiElement* list = existingElement(UNITS_LIST))
        list->removeActionListener(&mUnitTypesListener);
    if (OgreExt::GuiElement* list = existingElement(AREAS_LIST))
        list->removeActionListener(this);
}

Ogre::Overlay* BattlePlacer::getOverlay() { return findOverlay(OVERLAY); }

void BattlePlacer::resetSlotGroups() { mSlotGroupByType = {{2, 1}, {25, 0}}; }

// Every "UnitsType" child carries its "Num"; the name is the table's text.
void BattlePlacer::readUnitTypeNames()
{
    const ObjectAttributeRef types = asObject(childOf(mHost.getUnitHost().getGameParams(), "UnitsType"));
    if (!types)
        return;
    // A child without a readable "Num" lands under 0, and of two with the same number the later
    // one wins.
    for (auto it = types->childrenBegin(); it != types->childrenEnd(); ++it)
        mUnitTypeNames[getIntValue(childOf(asObject(it->second), "Num"), 0)] = mStrings.get(it->first);
}

void BattlePlacer::initFromBattleInfo(bool afterLoad)
{
    readLimits();
    if (afterLoad)
        takeBattleInfo();
    else
        resetForNewBattle();
}

void BattlePlacer::readLimits()
{
    TLUnitHost& units = mHost.getUnitHost();
    // Network play does not read the configuration, so machines with different settings still get
    // equal limits.
    if (units.hasNetClient())
    {
        mMaxShipsCount = 10;
        mMaxPlanesCount = 50;
        return;
    }
    // A missing key allows a single unit, not the constructor's default.
    mMaxShipsCount = getIntValue(units.getConfigValue("TLevel.MaxShipsInPlacer"), 1);
    mMaxPlanesCount = getIntValue(units.getConfigValue("TLevel.MaxPlanesInPlacer"), 1);
}

void BattlePlacer::takeBattleInfo()
{
    const ObjectAttributeRef info = asObject(mHost.getBattleInfo());
    // Leaving here keeps the present modifications and game descriptor, including one set through
    // setGameDescriptor.
    if (!info || getBoolValue(info->getChild("IsFromPlanner"), false))
        return;
    // Only entries 0 and 1 are replaced; those of players 2 to 7 keep what they held.
    for (int side = 0; side < 2; ++side)
        mModificationsByPlayer[side] = TLAISupervisor::getSideModifications(side);
    const std::string myPlayer = getStringValue(info->getChild("MyPlayer"), "Player_0");
    const std::string basePlayer = getStringValue(info->getChild("BasePlayer"), "Player_1");
    // With both keys missing the defaults differ, giving 0. "Player_1" in both gives 1, which
    // makes getPlayerAreas treat the local player as the defender.
    mGameDescriptor.GameMode = myPlayer == basePlayer ? 1 : 0;
}

// The limits and the game descriptor are left alone: the limits have just been read, and the
// descriptor may have been handed over beforehand.
void BattlePlacer::resetForNewBattle()
{
    mModificationsByPlayer.fill(QMCC::restoreObject(MODIFICATIONS_FILE));
    mInitialUnitsCount.fill(UnitsCount());
    clearDeployment();
    mIsCameraFly = false;
    mAreaNames.clear();
    mFormationsInfo.clear();
    // Emptied but kept at eight entries, because countPlayerUnits checks the player's number and
    // not the vector's size.
    mDelayedUnitsByPlayer.assign(PLAYERS, {});
    mUnitsQuantityByPlayer.assign(PLAYERS, {});
    mActiveZoneNames.assign(PLAYERS, std::string());
    mIsTimeOff = false;
    mIsFirstTime = true;
    mBattlePlacerMode = 3;
    mIsVisible = false;
    mIsInitialDeploy = true;
    mIsMinimapVisible = true;
    mCurrentRootFormation = AttributeRef();
    mRootTemplates.clear();
    mAirgroups.clear();
    mInitialUnits.clear();
    mTypeHints.clear();
    mUnitsListKeys.clear();
    mSelectedTypeKeys.clear();
    mFormationParents.clear();
    mPlaneOwners.clear();
    mStartingPlanes.clear();
    mStartingAirgroupShips.clear();
    resetSlotGroups();
}

// Forgets what has been placed without deleting any unit. The waiting records and the stock stay,
// so a deployment can start again from them.
void BattlePlacer::clearDeployment()
{
    mAirgroupsLinks.clear();
    mUnits.clear();
    mUndeployedUnits.clear();
    mPlanes.clear();
    mCurrentFormationsCount.clear();
}

std::int32_t BattlePlacer::countPlayerUnits(std::int32_t player, bool planes, bool ships) const
{
    if (player < 0 || player >= PLAYERS)
        return 0;
    std::int32_t count = 0;
    for (const auto& entry : mDelayedUnitsByPlayer[static_cast<std::size_t>(player)])
    {
        DelayedUnitInfo& record = *entry.second;
        // Created records stay in the map, so they are skipped here rather than expected to be
        // gone.
        if (record.mPlayerID != player || record.mIsCreated)
            continue;
        // Type 1 is a plane and 2 a ship; other kinds are never counted. Three waiting ships and
        // one waiting plane give 4 with both flags set, 3 with ships alone.
        const std::int32_t type = record.getUnitType();
        if ((type == 1 && planes) || (type == 2 && ships))
            ++count;
    }
    return count;
}

void BattlePlacer::getPlayerAreas(std::vector<TLArea*>& out, std::uint8_t player) const
{
    if (theTLAreaManager == nullptr)
        return;
    const TLUnitHost& units = mHost.getUnitHost();
    std::string prefix;
    if (units.hasNetClient())
        prefix = "NetworkPlanerPlayer_" + std::to_string(player);
    else
    {
        const bool defending = mGameDescriptor.GameMode == 1;
        const bool local = player == units.getMyPlayerNum();
        // In mode 1 the local player gets "Defend" and everyone else "Attack"; in mode 0 both
        // comparisons turn round, so he gets "Attack" and the others "Defend".
        prefix = local == defending ? "Defend" : "Attack";
    }
    theTLAreaManager->findAreasByPrefix(prefix, out);
}

void BattlePlacer::releaseCompleteAINodes()
{
    // Nodes are released only after all records are read, since one node may serve several
    // records, even of different players, and a later one may still be waiting.
    std::map<AINode*, bool> complete;
    for (const auto& records : mDelayedUnitsByPlayer)
        for (const auto& entry : records)
        {
            // emplace leaves an existing entry as it is, so the flag stays false once one record
            // was not created: created, waiting, created ends as false and the node stays held.
            auto found = complete.emplace(entry.second->mAINode, true).first;
            found->second = found->second && entry.second->mIsCreated;
        }
    // Records without a node share the null key, which is skipped.
    for (const auto& node : complete)
        if (node.first != nullptr && node.second)
            node.first->setHold(false);
}

void BattlePlacer::writeDigest(std::ostream& out) const
{
    // The six flags run together as digits: right after a new battle's reset the text begins
    // "placer 3 010110", followed by the two limits.
    out << "placer " << mBattlePlacerMode << ' ' << mIsVisible << mIsInitialDeploy << mIsTimeOff << mIsFirstTime
        << mIsMinimapVisible << mIsCameraFly << ' ' << mMaxShipsCount << ' ' << mMaxPlanesCount;
    // Each player adds ships/planes, so "2/5" means two waiting ships and five waiting planes.
    for (std::int32_t player = 0; player < PLAYERS; ++player)
        out << ' ' << countPlayerUnits(player, false, true) << '/' << countPlayerUnits(player, true, false);
    out << '\n' << "placer state" << getStateString() << '\n';
}

#include "AINode.h"
#include "Log.h"
#include "NetServer.h"
#include "ProgressBar.h"
#include "TLCommandLayer.h"
#include "TLAISupervisor.h"
#include "TLAirUnit.h"
#include "TLCameraControllerManager.h"
#include "TLModuleServices.h"
#include "TLScriptFunctions.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TacticLevelModule.h"
#include "TacticLevelModuleNetworkInfo.h"

#include <exception>

namespace
{
// The AI record of the units a map's layout brings, apart from every
// player's.
constexpr int MAP_AI_RECORD = 255;
}

void TacticLevelModule::updatePlayerAirstrips(bool value)
{
    // Without a battle there are no airfields, and the slot is not looked at.
    if (theTLUnitManager == nullptr)
        return;
    const auto* plane = dynamic_cast<const TLAirUnit*>(getPlayerUnit(mMyPlayerNum));
    if (plane == nullptr || (plane->Basing != TLAirUnit::BK_SHIP_WATER && plane->Basing != TLAirUnit::BK_FLY_BOAT))
        return;
    theTLUnitManager->notifyReadyAirfields(plane->getPlayerId(), value ? 1 : 0,
                                           plane->Basing == TLAirUnit::BK_FLY_BOAT);
}

std::string TacticLevelModule::getActiveCameraControllerName() const
{
    return TLCameraControllerManager::activeControllerName();
}

void TacticLevelModule::releasePlayerUnit(TLUnit* unit)
{
    if (!unit)
        return;
    // No slot may outlive the unit; the local player's view goes back to
    // the overview where it stood.
    for (int slot = 0; slot <= PLAYER_SLOTS; ++slot)
    {
        if (mPlayerUnitArr[static_cast<std::size_t>(slot)] != unit)
            continue;
        if (slot == mMyPlayerNum)
            returnToOverviewWhereCameraStands();
        setPlayerUnit(slot, nullptr);
    }
    if (mBattleZoneReleasedUnit == unit)
        mBattleZoneReleasedUnit = nullptr;
    for (auto& [player, data] : mPlayerData)
        releaseAIUnit(data.aiRoots, unit);
}

void TacticLevelModule::releasePlayerData()
{
    for (auto& [player, data] : mPlayerData)
        releasePlayerAIData(data);
    mPlayerData.clear();
    // Without records the trees are still the battle's: drop them as well.
    TLAISupervisor::clearSideModifications();
    TLAISupervisor::resetDefaultModifications();
}

void TacticLevelModule::createUnit(const std::string& templateName, const std::string& name,
                                   const Ogre::Vector3& position, const std::string& extra)
{
    // One path for every unit a battle makes: the facade's also groups the
    // unit and keeps one broken template from ending what asked for it.
    if (mScriptFunctions == nullptr)
        return;
    try
    {
        mScriptFunctions->createUnit(templateName.c_str(), name.c_str(), position.x, position.y, position.z,
                                     extra.c_str());
    }
    catch (const std::exception& error)
    {
        logError("TacticLevelModule::createUnit", error.what());
    }
}

TLUnit* TacticLevelModule::createSavedUnit(const std::string& name, const std::string& templateName,
                                           std::int32_t player, bool heldByAI)
{
    // Made as the battle made it, with its turrets and guns; one the battle
    // had let go (a wreck, a shell in the air) leaves its node again, or the
    // node's end would stop its fire once more where the saved battle does not.
    AINode* node = appendNewAINode(getPlayerData(player).aiRoots);
    TLUnit* unit = TLAISupervisor::createDefaultUnitModification(name, templateName, player, node,
                                                                 Ogre::Vector3::ZERO, false, "", "");
    if (!heldByAI)
        forgetAIUnit(unit);
    return unit;
}

// Units a script made while the battle loaded lack the set-up the battle
// gives the units it makes itself.  The units of a save come with theirs:
// their racks and flight state are in their nodes, and a second set-up
// would multiply their armour again.
void TacticLevelModule::setUpUnitsThatAskForIt(bool restored)
{
    if (restored || mUnitManager == nullptr)
        return;
    TLUnitManager::UnitVector units;
    mUnitManager->getAllUnits(&units, -1);
    for (TLUnit* unit : units)
        if (unit->asksForActivationSetUp())
            unit->setUpAtActivation();
}

TLUnit* TacticLevelModule::createMapUnit(const std::string& name, const std::string& prototype)
{
    // The map's own units answer to no player until a script hands them out.
    AINode* node = appendNewAINode(getPlayerData(MAP_AI_RECORD).aiRoots);
    return TLAISupervisor::createDefaultUnitModification(name, prototype, -1, node, Ogre::Vector3::ZERO, false, "",
                                                         "");
}

void TacticLevelModule::advanceLoadingProgress(float amount)
{
    if (isLoadingProgressVisible())
        mLoadingProgress->updateProgress(amount, true, false);
}

bool TacticLevelModule::getLoadingProgress(float& value) const
{
    if (!isLoadingProgressVisible())
        return false;
    value = mLoadingProgress->getProgress();
    return true;
}

void TacticLevelModule::setLoadingProgress(float value)
{
    if (isLoadingProgressVisible())
        mLoadingProgress->updateProgress(value, false, false);
}

StringW TacticLevelModule::getTacticalText(const std::string& key) const
{
    return getTacticLevelText(key);
}

bool TacticLevelModule::hasTacticalText(const std::string& key) const { return ::hasText(key); }

bool TacticLevelModule::isNetworkHost() const { return theNetServer != nullptr; }

std::int32_t TacticLevelModule::getPlayerTeam(std::int32_t player) const
{
    // A player the lobby never had belongs to no team of its own.
    if (!mNetworkInfo || player < 0 || player >= static_cast<std::int32_t>(mNetworkInfo->getPlayerCount()))
        return 0;
    return mNetworkInfo->getPlayerTeam(player);
}

std::int32_t TacticLevelModule::getNetworkPlayerCount() const
{
    return mNetworkInfo ? static_cast<std::int32_t>(mNetworkInfo->getPlayerCount()) : 0;
}

bool TacticLevelModule::sendCounterCommand(CounterCommand command, std::uint8_t slot, std::int32_t value)
{
    if (!mCommands)
        return false;
    mCommands->send(static_cast<std::uint16_t>(command), slot, [value](TLCommandWriter& out) { out.write(value); });
    return true;
}

void TacticLevelModule::registerCounterCommands()
{
    // Every machine adds to the slot the host named; the byte is never
    // read as this machine's player.
    const auto row = [](bool frag) {
        return [frag](TLCommandReader& in) {
            const std::int32_t slot = in.getPlayer();
            const auto value = in.read<std::int32_t>();
            return TLCommandAction([frag, slot, value] {
                if (theTLUnitManager != nullptr)
                    frag ? theTLUnitManager->addFrag(slot, value) : theTLUnitManager->addDeath(slot, value);
                return std::string(frag ? "add frags to player: " : "add death to player: ") + std::to_string(slot)
                       + " = " + std::to_string(value);
            });
        };
    };
    mCommands->registerRow(NMDT_ADD_FRAGS, TLCR_PLAIN, row(true));
    mCommands->registerRow(NMDT_ADD_DEATH, TLCR_PLAIN, row(false));
}

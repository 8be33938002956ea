// A ship withdrawing from the battle: the refusals, the way out of the
// battle zone and the leaving at its border.

#include "AIOrdersQueue.h"
#include "Log.h"
#include "TLBattlePlacerView.h"
#include "TLShip.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

namespace
{
// The local player's ships take the attackers' way out when the local side
// attacks and the defenders' when it defends; every other ship the other
// way.  Without a placer nobody knows the sides: every ship takes the
// attackers' way.
Ogre::Vector3 withdrawingDirection(const TLUnitHost& host, std::int32_t player)
{
    const bool local = player == host.getMyPlayerNum();
    const Ogre::Vector3 first =
        local ? host.getAttackersWithdrawingDirection() : host.getDefendersWithdrawingDirection();
    const Ogre::Vector3 second =
        local ? host.getDefendersWithdrawingDirection() : host.getAttackersWithdrawingDirection();
    const TLBattlePlacerView* placer = theTLUnitManager != nullptr ? theTLUnitManager->getBattlePlacer() : nullptr;
    if (placer == nullptr)
    {
        logWarning("TLShip::retreat",
                   "Can't get game mode - BattlePlacer does not exist! Assuming that we are attacking side.");
        return host.getAttackersWithdrawingDirection();
    }
    switch (placer->getGameMode())
    {
    case 0:
    case 2:
        return first;
    case 1:
    case 3:
        return second;
    default:
        logWarning("TLShip::retreat", "Unknown game mode! Assuming that we are attacking side.");
        return first;
    }
}
}

void TLShip::retreat()
{
    TLUnitHost* host = TLUnitHost::get();
    if (IsGround || host == nullptr || host->isRetreatingDisabled())
        return;
    if (host->getBaseOwner() == getPlayerId())
    {
        // Only the ship's own player is told why it stays.
        if (getPlayerId() == host->getMyPlayerNum())
            host->showText("IDS_CANNOT_RETREAT_WHEN_BASE_DEFEND", 33);
        return;
    }
    const Ogre::Vector3 direction = withdrawingDirection(*host, getPlayerId());
    Ogre::Vector3 exit;
    if (!host->getBattleZoneExitPoint(direction, exit))
        return;
    stop(0, 0);
    moveTo(exit.x, 0.0, exit.z, 0, 1);
    if (OrdersQueue != nullptr)
        OrdersQueue->clear(false);
    setFlags(UF_RETREATING);
}

void TLShip::leaveTheBattle()
{
    const TLUnitHost* host = TLUnitHost::get();
    leaveBattle(host != nullptr && getPlayerId() == host->getMyPlayerNum());
    if (theTLUnitManager == nullptr)
        return;
    for (std::int32_t player = -1; player <= 7; ++player)
        theTLUnitManager->unselectUnit(player, getNameRef());
    theTLUnitManager->removeActiveUnit(this);
}

// A ship withdrawing from the battle: the refusals, the way out of the
// battle zone and the leaving at its border.

#include "AIOrdersQueue.h"
#include "Log.h"
#include "TLShip.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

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
    // The placer knows which side the ship fights for; until a battle has
    // one, every ship withdraws the attackers' way.
    logWarning("TLShip::retreat",
               "Can't get game mode - BattlePlacer does not exist! Assuming that we are attacking side.");
    const Ogre::Vector3 direction = host->getAttackersWithdrawingDirection();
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

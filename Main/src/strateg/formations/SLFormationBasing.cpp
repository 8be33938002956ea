/*
 * Takes formations into bases, sends idle ones home and passes repair and refill on to the units.
 * mBaseId tells which base a formation is in now, while mRegBaseId keeps the last one it entered,
 * which findHomeBase starts from. updateBasing picks out a formation with nothing to do and queues
 * the action made by the go-home order, a GoToBaseAction unless another order has been set.
 */
#include "SLFormation.h"

#include "GoToBaseAction.h"
#include "Log.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLFormationAction.h"
#include "SLMainAI.h"
#include "SLPlayer.h"
#include "SLStrategMap.h"
#include "SLUnit.h"
#include "StringUtils.h"
#include "ValueText.h"

#include <utility>

namespace
{
// The order is built on first use and shared by all formations, so replacing it changes the way
// home for every one of them.
SLFormation::GoHomeOrder& formationGoHomeOrder()
{
    static SLFormation::GoHomeOrder order = [](SLFormation& formation,
                                               std::int32_t baseId) -> std::unique_ptr<SLFormationAction> {
        return std::make_unique<GoToBaseAction>(&formation, baseId);
    };
    return order;
}

SLBase* findBaseById(std::int32_t baseId)
{
    return baseId != -1 && theSLBaseManager != nullptr ? theSLBaseManager->getBase(baseId) : nullptr;
}
}

// The swap leaves the former order in the argument, which is returned so that the caller can put
// it back later. An empty order turns the going home off, since updateBasing tests it before
// calling it.
SLFormation::GoHomeOrder SLFormation::setGoHomeOrder(GoHomeOrder order)
{
    std::swap(formationGoHomeOrder(), order);
    return order;
}

bool SLFormation::enterBase(std::int32_t baseId, bool changeAmmo)
{
    // Being in the base already also gives false, so false does not always mean that the entry
    // failed.
    if (mBaseId == baseId)
        return false;
    SLBase* base = findBaseById(baseId);
    if (base == nullptr)
    {
        logWarning("SLFormation::enterBase", "formation " + formatInt(mId) + " cannot enter the missing base " +
                                                 formatInt(baseId));
        return false;
    }
    if (base->getPlayerId() != getPlayerId())
    {
        // No battle takes the formation in yet: hidden on the base it would
        // be lost, so it stays where it is.
        if (!mWarnedOfEnemyBase)
            logWarning("SLFormation::enterBase", "formation " + formatInt(mId) + " cannot fight for base " +
                                                     formatInt(baseId) + " yet");
        // Keeps a formation that tries again and again from filling the log with the same warning.
        mWarnedOfEnemyBase = true;
        return false;
    }
    releaseScouts();
    mBaseId = baseId;
    deselectOnMap();
    hide();
    mTask = FT_NONE;
    setPosition(base->getPosition().x, base->getPosition().y);
    base->addFormation(mId, changeAmmo);
    // From now on this base is the home the formation is sent back to.
    mRegBaseId = baseId;
    return true;
}

// An air formation goes to its registered base, or to the nearest one if it has none. Other kinds
// without a registered base have no home and get -1; if theirs is gone or has changed hands, the
// nearest base takes its place.
std::int32_t SLFormation::findHomeBase() const
{
    const SLPlayer* owner = theSLMainAI != nullptr ? theSLMainAI->getPlayer(getPlayerId()) : nullptr;
    const std::int32_t nearest = owner != nullptr ? owner->getNearestBase(mPosX, mPosY) : -1;
    if (mKind == FK_AIR)
        return mRegBaseId != -1 ? mRegBaseId : nearest;
    if (mRegBaseId == -1)
        return -1;
    const SLBase* home = findBaseById(mRegBaseId);
    return home != nullptr && home->getPlayerId() == getPlayerId() ? mRegBaseId : nearest;
}

void SLFormation::updateBasing()
{
    // Only a formation standing by itself is sent home. One under a parent moves with it, and a
    // remote child goes back through returnToRemoteParent instead.
    if (!mActions.empty() || mBaseId != -1 || mIsRemoteChild || mParentFormation != -1 ||
        mBattleId != invalid_battle_id)
        return;
    const bool local = theSLMainAI != nullptr && getPlayerId() == theSLMainAI->getMyPlayerId();
    // The local player's formations other than air ones wait for his orders. Those of other
    // players go home by themselves.
    if (local && mKind != FK_AIR)
        return;
    const std::int32_t home = findHomeBase();
    if (home == -1)
        return;
    if (mPosX < 0.0f || mPosY < 0.0f)
    {
        if (const SLBase* base = findBaseById(home))
            setPosition(base->getPosition().x, base->getPosition().y);
        logWarning("SLFormation::updateBasing", "Invalid position corrected! Formation: " + formatInt(mId) +
                                                    ", Pos: (" + floatToString(mPosX) + ", " +
                                                    floatToString(mPosY) + ")");
    }
    if (formationGoHomeOrder())
        addAction(formationGoHomeOrder()(*this, home), false);
}

void SLFormation::repair(float minutes, bool onBase)
{
    // Airplanes out on their own are repaired only on a base, but an air group still under its
    // parent is repaired wherever that is. The children are visited in either case and judge this
    // for themselves.
    const bool flying = mKind == FK_AIR && (mParentFormation == -1 || mIsRemoteChild);
    if (!(flying && !onBase))
        for (const SharedRef<SLUnit>& unit : lookUpOwnUnits())
            unit->repair(minutes, false);
    for (SLFormation* child : getChildren())
        child->repair(minutes, onBase);
}

void SLFormation::refillUnits()
{
    for (const SharedRef<SLUnit>& unit : lookUpAllUnits())
        unit->refill(false, false, false);
}

void SLFormation::deselectOnMap()
{
    if (theSLStrategMap != nullptr)
        theSLStrategMap->deselectFormation(this);
    deselect();
}

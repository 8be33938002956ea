// The computer players' unit control.  It runs on every machine of a
// network game in the same logic steps and draws only from the synchronised
// stream; which sides it steers comes from the battle's parameters, which
// all machines hold alike, never from who is still connected.

#include "OgreExt/Math.h"
#include "TLBattlePlacerView.h"
#include "TLPlayerUnits.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"

namespace
{
constexpr float REINFORCEMENT_INTERVAL = 5.0f;
// A side with nothing waiting asks no more for the rest of the battle.
constexpr float REINFORCEMENT_ASLEEP = -1000000.0f;
// After a call that brought nothing: 20 s until the next one.
constexpr float REINFORCEMENT_RETRY = -15.0f;
// Counted in calls, not seconds: with turns a little over two seconds apart, the tenth comes
// somewhat more than 20 s after the first step.
constexpr std::int32_t WITHDRAWAL_FIRST_CALL = 10;
constexpr float FIGHTER_AMMO_RESERVE = 0.05f;
constexpr int REINFORCEMENT_LINE = 31;
constexpr std::int32_t MAX_PLAYER = 7;

bool isAircraft(const TLUnit& unit) { return (unit.Flags & TLUnit::UF_IS_PLANE) != 0; }

bool isOutOfBattle(const TLUnit& unit)
{
    return unit.isDead() || (unit.Flags & (TLUnit::UF_LEFT_BATTLE | TLUnit::UF_INACTIVE)) != 0;
}

// A unit without template parameters is treated as a fighter, which shouldWithdraw keeps in battle
// longer than other aircraft.
const std::string& iconOf(const TLUnit& unit)
{
    static const std::string FIGHTER = "Fighter";
    const TLUnitTemplateInfo* info = unit.getTemplateParams();
    return info != nullptr ? info->Icon : FIGHTER;
}
}

TLBattlePlacerView* TLPlayerUnits::placer() const
{
    return mManager != nullptr ? mManager->getBattlePlacer() : nullptr;
}

std::int32_t TLPlayerUnits::waitingUnits(std::int32_t player, bool aircraft, bool ships) const
{
    const TLBattlePlacerView* view = placer();
    return view != nullptr ? view->countPlayerUnits(player, aircraft, ships) : 0;
}

// Player 0 faces the list of player 1; every other player faces that of player 0.
const TLPlayerUnits* TLPlayerUnits::enemyList() const
{
    return mManager != nullptr ? mManager->getPlayerUnits(mPlayer == 0 ? 1 : 0) : nullptr;
}

// In a network game the host says which players are human; otherwise every side but the local
// player's is the computer's.
bool TLPlayerUnits::isComputerSide(const TLUnitHost& host) const
{
    if (host.hasNetClient())
        return !host.isHumanPlayer(mPlayer);
    return mPlayer != host.getMyPlayerNum();
}

void TLPlayerUnits::showReinforcementNotice(TLUnitHost& host) const
{
    if (mPlayer != host.getMyPlayerNum() || mManager == nullptr)
        return;
    // The count of waiting units is short; the living ones walk the battle.
    if (waitingUnits(mPlayer, true, true) != 0 && mManager->countAliveUnits(mPlayer, true) == 0)
        host.showText("IDS_YOU_HAVE_REINFORCEMENT", REINFORCEMENT_LINE);
}

void TLPlayerUnits::tick(float dt)
{
    TLUnitHost* host = TLUnitHost::get();
    if (host == nullptr)
        return;
    // Stands before the computer side test, because without a network client the local player's
    // own list always fails that test.
    showReinforcementNotice(*host);
    if (!isComputerSide(*host) || host->getComputerPlayersSwitch() == 0)
        return;
    mTickTime += dt;
    if (mTickTime <= TICK_INTERVAL)
        return;
    // The whole time gathered is handed on, so starting again from zero loses nothing. With steps
    // of 0.5 s the sum 2.0 does not pass the test above; the next step passes it and hands on 2.5.
    const float elapsed = mTickTime;
    mTickTime = 0.0f;
    update(elapsed);
}

void TLPlayerUnits::update(float elapsed)
{
    if (mPlayer > MAX_PLAYER)
        return;
    updateAttack(elapsed);
    updateReinforcements(elapsed);
    updateAircraftWithdrawal();
}

// Units that already have a target are left out, so findTarget compares enemies by how many free
// units could take them on.
void TLPlayerUnits::collectAttackers(TLUnit* target, std::vector<TLUnit*>& out) const
{
    out.clear();
    for (TLUnit* unit : mUnits)
    {
        float weight = 0.0f;
        if (!unit->isDead() && unit->Target == nullptr && unit->canAttackUnit(target, weight, false))
            out.push_back(unit);
    }
}

TLUnit* TLPlayerUnits::findTarget(std::vector<TLUnit*>& attackers, Ogre::Vector3& centre) const
{
    attackers.clear();
    centre = Ogre::Vector3::ZERO;
    const TLPlayerUnits* enemy = enemyList();
    if (enemy == nullptr)
        return nullptr;
    TLUnit* target = nullptr;
    std::int32_t taken = 0;
    std::vector<TLUnit*> candidates;
    for (TLUnit* unit : enemy->getUnits())
    {
        if (unit->isDead() || !(unit->isShip() || isAircraft(*unit)))
            continue;
        // A submarine nobody of this side has seen is no target yet.
        if (unit->isSubmarine() && !unit->isVisibleForPlayer(mPlayer))
            continue;
        // Every enemy that passes the tests above enters the centre, even one that nobody can
        // attack, since advanceOnCentre needs it just when no target is found.
        centre += unit->getPosition();
        ++taken;
        collectAttackers(unit, candidates);
        // Strictly more is required, so the first of equals stays: with 2, 3 and 3 possible
        // attackers the second enemy is chosen. An enemy with none never wins, which leaves the
        // target null. The swapped-out list needs no clearing, as collectAttackers empties it.
        if (candidates.size() > attackers.size())
        {
            target = unit;
            attackers.swap(candidates);
        }
    }
    if (taken > 0)
        centre /= static_cast<float>(taken);
    centre.y = 0.0f;
    return target;
}

void TLPlayerUnits::attackTarget(TLUnit* target, const std::vector<TLUnit*>& attackers) const
{
    const Ogre::Vector3& position = target->getPosition();
    for (TLUnit* unit : attackers)
    {
        unit->attackUnit(nullptr, false);
        unit->setSpeed(unit->getMaxSpeed());
        float weight = 0.0f;
        // Asked again, now with the last argument true. A unit that fails here heads for the
        // target's position instead, unless it is a ground unit.
        if (unit->canAttackUnit(target, weight, true))
            unit->attackUnit(target, true);
        else if (!unit->isGround())
            unit->moveTo(position.x, position.y, position.z, 0, 0);
    }
}

void TLPlayerUnits::advanceOnCentre(const Ogre::Vector3& centre) const
{
    for (TLUnit* unit : mUnits)
    {
        if (unit->isDead() || unit->Target != nullptr || unit->hasMoveOrder())
            continue;
        // The number is drawn before the ground test, so ground units use one up too; swapping the
        // two would shift all later draws from the synchronised stream. About half of the idle
        // units set out per turn, and the rest draw again next time.
        if (OgreExt::Math::UnitRandom() >= 0.5f || unit->isGround())
            continue;
        // Aircraft keep their height; the centre lies on the water.
        const float height = isAircraft(*unit) ? unit->getPosition().y : centre.y;
        unit->moveTo(centre.x, height, centre.z, 0, 0);
    }
}

void TLPlayerUnits::updateAttack(float elapsed)
{
    mAttackTime += elapsed;
    if (mAttackTime < ATTACK_INTERVAL)
        return;
    mAttackTime = 0.0f;
    std::vector<TLUnit*> attackers;
    // Not set here: findTarget zeroes it before it can return. A centre still at zero afterwards
    // is taken to mean that no enemy was counted, and then nobody moves.
    Ogre::Vector3 centre;
    if (TLUnit* target = findTarget(attackers, centre))
        attackTarget(target, attackers);
    else if (centre != Ogre::Vector3::ZERO)
        advanceOnCentre(centre);
}

std::int32_t TLPlayerUnits::countStrength() const
{
    std::int32_t strength = 0;
    for (const TLUnit* unit : mUnits)
    {
        if (unit->isDead() || unit->isGround() || (unit->Flags & TLUnit::UF_LEFT_BATTLE) != 0)
            continue;
        if ((unit->Flags & TLUnit::UF_SHIP) != 0)
            strength += 4;
        else if (isAircraft(*unit))
            strength += 1;
    }
    return strength;
}

void TLPlayerUnits::updateReinforcements(float elapsed)
{
    mReinforcementTime += elapsed;
    if (mReinforcementTime < REINFORCEMENT_INTERVAL)
        return;
    TLBattlePlacerView* view = placer();
    const std::int32_t waiting = waitingUnits(mPlayer, true, true);
    if (view == nullptr || waiting == 0)
    {
        // From here the timer would need more than eleven days of battle time to reach the
        // interval again.
        mReinforcementTime = REINFORCEMENT_ASLEEP;
        return;
    }
    mReinforcementTime = 0.0f;
    // Half the strength of a full placer load, weighted as in countStrength. With at most 8 planes
    // and 3 ships it is (8 + 12) / 2 = 10: two ships and one aircraft make 9 and call for help, a
    // second aircraft stops that.
    const std::int32_t threshold = (view->getMaxPlanesInPlacer() + 4 * view->getMaxShipsInPlacer()) / 2;
    if (countStrength() >= threshold)
        return;
    view->createReinforcementUnits(mPlayer);
    // An unchanged number of waiting units is the sign that the call brought nothing.
    if (waitingUnits(mPlayer, true, true) == waiting)
        mReinforcementTime = REINFORCEMENT_RETRY;
}

// A fighter below the ammunition reserve stays only while there are enemy ships and it has
// something left to fire; above the reserve it goes only when it is unarmed and no enemy aircraft
// remain. Other aircraft go as soon as enemy ships or their own ammunition run out.
bool TLPlayerUnits::shouldWithdraw(const TLUnit& plane, bool enemyAircraft, bool enemyShips) const
{
    const bool armed = plane.hasAnyAmmo();
    if (iconOf(plane) == "Fighter")
    {
        if (plane.getAmmoFraction() < FIGHTER_AMMO_RESERVE && (!enemyShips || !armed))
            return true;
        return !enemyAircraft && !armed;
    }
    return !enemyShips || !armed;
}

void TLPlayerUnits::updateAircraftWithdrawal()
{
    const TLUnitHost* host = TLUnitHost::get();
    if (host == nullptr || host->hasNetClient())
        return;
    // Calls that return above do not count. The counter keeps rising after the tenth call, so
    // every later one passes.
    if (++mWithdrawalCount < WITHDRAWAL_FIRST_CALL)
        return;
    if (mPlayer == host->getMyPlayerNum() || mPlayer == host->getBaseOwner())
        return;
    const std::int32_t enemy = mPlayer == 0 ? 1 : 0;
    // Forces still waiting in the enemy's placer count as present, so aircraft are not sent home
    // before those have appeared.
    bool enemyAircraft = waitingUnits(enemy, true, false) > 0;
    bool enemyShips = waitingUnits(enemy, false, true) > 0;
    if (const TLPlayerUnits* list = enemyList())
        for (const TLUnit* unit : list->getUnits())
        {
            if (isOutOfBattle(*unit))
                continue;
            enemyAircraft = enemyAircraft || isAircraft(*unit);
            enemyShips = enemyShips || unit->isShip();
        }
    for (TLUnit* unit : mUnits)
    {
        if (!isAircraft(*unit) || unit->isDead() ||
            (unit->Flags & (TLUnit::UF_RETREATING | TLUnit::UF_LEFT_BATTLE)) != 0)
            continue;
        // Planes that stay are set to full speed as well, not just those about to retreat.
        unit->setSpeed(unit->getMaxSpeed());
        if (shouldWithdraw(*unit, enemyAircraft, enemyShips))
            unit->retreat();
    }
}

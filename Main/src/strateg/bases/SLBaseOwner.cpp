/*
 * Hands a base to a new player and strips from it what must not pass along. setPlayerId sets the
 * order: while mPlayerId still names the loser, loseToNewOwner deals with the persons, formations,
 * plans and building queue, and the other players are told. Then the special goods are removed,
 * the new id is stored, and the options are reset for either the local player or a computer. The
 * helpers of the first half find the old owner through mPlayerId, so they give right results only
 * before it is overwritten.
 */
#include "SLBase.h"

#include "CargoManager.h"

#include "CargoHold.h"
#include "Log.h"
#include "SLBaseBuilder.h"
#include "SLBaseInfoManager.h"
#include "SLBaseMarker.h"
#include "SLCommander.h"
#include "SLEnemyFinder.h"
#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLMen.h"
#include "SLMessageManager.h"
#include "SLOptionSource.h"
#include "SLPerson.h"
#include "SLPersonManager.h"
#include "SLPlayer.h"
#include "SLReinforcementPlanner.h"
#include "SLScoutManager.h"
#include "SLStrategist.h"
#include "SLUnitManager.h"
#include "SLZone.h"
#include "SLZoneManager.h"

#include "OgreExt/Math.h"

#include <vector>

namespace
{
// Serves both as the log tag and as the reason handed over when units are destroyed.
const char* const BASE_OWNER_CHANGE = "SLBase::setPlayerId";
// A computer player runs everything on its bases by itself but training,
// and keeps no money back.
const std::int32_t COMPUTER_BASE_OPTIONS = 1023;
// Taken out after the bits above are put in, so both end up off even on a base that had them on.
const std::int32_t COMPUTER_BASE_CLEARED = SLBase::AUTO_TRAINING_OPT | SLBase::MONEY_LEVEL_OPT;
const std::int32_t COMPUTER_SCOUT_PERIOD = 720;
const std::int32_t COMPUTER_AIR_ATTACK_PERIOD = 1440;
const std::uint8_t COMMANDER_TOP_RANK = 4;
}

// An unchanged owner is not treated apart: a call with the current id still costs the base its
// persons and formations.
void SLBase::setPlayerId(std::uint8_t playerId)
{
    SLLevelHost::get()->setTutorialNumber("tutorial_player_id", playerId, false);
    const std::string owner = theSLMainAI != nullptr ? theSLMainAI->getPlayerName(playerId) : std::string();
    mMarker->setPicture("SL/BasePict_" + owner);
    // A base without an owner has no loser to settle with. Both calls need the old id still in
    // mPlayerId.
    if (mPlayerId != NO_PLAYER)
    {
        // Its carriers must turn back while the base is still the old owner's.
        mPlanner->onOwnerChanging();
        loseToNewOwner();
    }
    // All players but the new owner are told, not the loser alone, and the base they are handed
    // still carries the old id.
    if (theSLMainAI != nullptr)
        for (const auto& [id, player] : theSLMainAI->getPlayers())
            if (id != playerId)
                player->getArmedForces().onBaseLost(*this);
    clearSpecialGoods();
    // The finder keeps an id of its own, and what it found for the old owner may now be the new
    // owner's own side.
    mEnemyFinder->setPlayerId(playerId);
    mEnemyFinder->forgetAll();
    mPlayerId = playerId;
    // The owner's numbers are exact, anyone else's estimated: every flag
    // may read differently now.
    if (theSLBaseInfoManager != nullptr && SLOptionSource::isOptionOn("BaseFlagsOpt"))
        theSLBaseInfoManager->show(SLBaseInfoManager::FLAGS, SLBaseInfoManager::ALL_BASES);
    // Only the local player's base gets the default options; a computer's base, an unowned one, or
    // any base while there is no main AI takes the computer settings.
    if (theSLMainAI != nullptr && playerId == theSLMainAI->getMyPlayerId())
        setDefaultOptions();
    else
        setComputerOptions();
    // Taken afresh from the zone; a base whose zone cannot be found does not count as a metropoly.
    const std::shared_ptr<SLZone> zone = theSLZoneManager != nullptr ? theSLZoneManager->getZone(mZoneId) : nullptr;
    setMetropoly(zone && zone->isMetropoly());
}

void SLBase::loseToNewOwner()
{
    mCargoManager->onOwnerChanged();
    // Formations registered here are only unbound, with -1 for no base. Those held in mFormations
    // are destroyed further down.
    for (SLFormation* formation : mRegFormations.getTargetsAs<SLFormation>())
        formation->setRegBaseId(-1);
    SLPlayer* oldOwner = theSLMainAI != nullptr ? theSLMainAI->getPlayer(mPlayerId) : nullptr;
    // Read from the loser, since it is his persons whose fate is drawn below.
    const bool usa = theSLMainAI != nullptr && theSLMainAI->getPlayerName(mPlayerId) == "usa";
    for (SLPerson* person : mPersons.getTargetsAs<SLPerson>())
        losePerson(*person, oldOwner, usa);
    destroyFormationsOnBase();
    if (!mUnformedUnits.empty())
        logError(BASE_OWNER_CHANGE, "!mUnits.empty()");
    mPlanner->reset();
    mBuilder->clearQueue();
    mMen->scale(1.0f);
}

// A commander lost with his base saddens every crew; the other side's are
// rarely spared.
void SLBase::losePerson(SLPerson& person, SLPlayer* oldOwner, bool usa)
{
    // With a Charisma of 50 the weight is 0.5, so the mood change is drawn from 0.1 to 0.2 for a
    // person of rank 4 and from 0.015 to 0.05 for anyone else.
    const float weight = float(person.getRating("Charisma")) * 0.01f;
    if (oldOwner != nullptr)
        oldOwner->changeAllUnitsMood(person.getRank() == COMMANDER_TOP_RANK
                                         ? OgreExt::Math::RangeRandom(0.2f * weight, 0.4f * weight)
                                         : OgreExt::Math::RangeRandom(0.03f * weight, 0.1f * weight));
    // The base lets go of the person before the manager removes him, so mPersons is not left
    // pointing at him.
    mPersons.unlink(&person);
    // The draw decides only which message appears: dead or captive, the person is removed from the
    // game below.
    const bool dies = OgreExt::Math::UnitRandom() < (usa ? 0.2f : 0.9f);
    if (SLMessageManager* messages = theSLMessageManager)
    {
        const SLMessageHandler handler(SLMessageHandler::KIND_POINT, mPosition.x, mPosition.y, -1, -1);
        const StringW text = messages->fillText(dies ? "IDS_MSG_OnPersonDeath" : "IDS_MSG_OnPersonCaptivity",
                                                person.getRankName(), StringW(), StringW(), StringW());
        messages->setHandler(handler);
        messages->addLine(text, false);
        if (!SLLevelHost::get()->isMissionMode())
            messages->showImportantMessages(text, handler);
    }
    // Comes last because the message above still reads his rank.
    if (theSLPersonManager != nullptr)
        theSLPersonManager->removePerson(person.getName());
}

void SLBase::destroyFormationsOnBase()
{
    if (theSLFormationManager == nullptr)
        return;
    // The ids are gathered first, so no formation is destroyed while mFormations is being walked.
    std::vector<std::int32_t> empty;
    std::vector<std::int32_t> manned;
    for (const SLFormation* formation : mFormations.getTargetsAs<SLFormation>())
        (formation->getAllUnits().empty() ? empty : manned).push_back(formation->getId());
    for (const std::int32_t id : empty)
    {
        logInfo("SLDestroyFormation", BASE_OWNER_CHANGE);
        theSLFormationManager->destroyFormation(id, false);
    }
    for (const std::int32_t id : manned)
    {
        logInfo("SLDestroyFormation", " !!!! have formations with units in SLBase::setPlayerId");
        destroyWithUnits(id);
    }
}

// Units left without formation and base would stay in the game unseen.
void SLBase::destroyWithUnits(std::int32_t formationId)
{
    // The unit ids must be read before the formation is destroyed, for afterwards there is no tree
    // left to ask. The tree starts with the formation itself and gains its descendants, and the
    // units listed by its members are joined together.
    std::vector<std::int32_t> unitIds;
    if (const SLFormation* formation = SLFormation::find(formationId))
    {
        // The list holds mutable pointers while find gives a const one; the cast only lets the
        // root join the list.
        std::vector<SLFormation*> tree{const_cast<SLFormation*>(formation)};
        formation->collectDescendants(tree);
        for (const SLFormation* member : tree)
            unitIds.insert(unitIds.end(), member->getUnitsId().begin(), member->getUnitsId().end());
    }
    theSLFormationManager->destroyFormation(formationId, false);
    if (theSLUnitManager != nullptr)
        for (const std::int32_t unitId : unitIds)
            theSLUnitManager->destroyUnit(unitId, BASE_OWNER_CHANGE);
}

// Ordinary ammunition and the resources stay for whoever holds the base.
void SLBase::clearSpecialGoods()
{
    // Only the dry store is gone through; the liquid store stays as it is.
    for (const std::string& kind : mDryStore->getKinds())
    {
        if (kind == "Resources")
            continue;
        for (const std::string& id : mDryStore->getCargoIds(kind))
        {
            // An id of "Ammo" is treated like a missing record and so is left in place, whatever
            // its kind.
            const CargoRecord* record = id != "Ammo" ? mDryStore->find(kind, id) : nullptr;
            if (record == nullptr)
                continue;
            // Goods counted in pieces and goods kept by weight need different calls; both take the
            // full amount.
            if (record->mIsInt)
                mDryStore->takeCount(kind, id, record->mAmount);
            else
                mDryStore->take(kind, id, record->mWeight);
        }
    }
}

void SLBase::setComputerOptions()
{
    // Bits outside the two masks keep their former value.
    mOptions = (mOptions | COMPUTER_BASE_OPTIONS) & ~COMPUTER_BASE_CLEARED;
    mScoutManager->setEnable(true);
    mScoutManager->setPeriod(COMPUTER_SCOUT_PERIOD);
    mCommander->setAirAttackEnable(true);
    mCommander->setBaseAirAttackEnable(true);
    mCommander->setBaseAirAttackPeriod(COMPUTER_AIR_ATTACK_PERIOD);
}

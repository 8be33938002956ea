/*
 * Keeps a unit's men, health and activity consistent with each other. The men sit in mCrew by
 * kind, and the numbers of crew, extra men and free places are worked out from it on each call
 * instead of being stored. Damage reduces health and is passed on to the men, and a short crew in
 * turn slows repair. Orders to rest or train must pass canPerform before they become actions of
 * the unit's formation, and only then does the status text change.
 */
#include "SLUnit.h"

#include "HardTrainingAction.h"
#include "RestAction.h"
#include "SLFormation.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLMen.h"
#include "SLRandom.h"
#include "ScriptManager.h"
#include "ShootingTrainingAction.h"
#include "TheoryTrainingAction.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
constexpr int SEAMEN = 0;
constexpr int PILOTS = 1;
constexpr int SOLDIERS = 2;
constexpr int ENGINEERS = 3;
constexpr int RECRUIT = 0;

std::string crewOwnerName(std::uint8_t playerId)
{
    return theSLMainAI != nullptr ? theSLMainAI->getPlayerName(playerId) : std::string();
}

const char* trainingOfActivity(std::uint32_t activity)
{
    switch (activity)
    {
    case ActivityTheoryTraining:
        return "Theory";
    case ActivityShootingTraining:
        return "Shooting";
    default:
        return "Hard";
    }
}

// The order of a training a script names; null for any other text.
std::unique_ptr<SLFormationAction> makeUnitTraining(const std::string& kind, SLFormation& formation,
                                                    std::uint32_t& activity)
{
    // activity is written only on a match, so for an unknown text the caller keeps the value it
    // came with.
    if (kind == "theory")
    {
        activity = ActivityTheoryTraining;
        return std::make_unique<TheoryTrainingAction>(&formation);
    }
    if (kind == "shooting")
    {
        activity = ActivityShootingTraining;
        return std::make_unique<ShootingTrainingAction>(&formation);
    }
    if (kind == "hard")
    {
        activity = ActivityHardTraining;
        return std::make_unique<HardTrainingAction>(&formation);
    }
    return nullptr;
}

void callModificationDoneHandler(const std::string& modelName)
{
    const LuaObject handler = SLLevelHost::get()->getTutorialHandler("change_mod_done_handler");
    ScriptManager* scripts = ScriptManager::getSingletonPtr();
    if (!handler.isFunction() || scripts == nullptr || !scripts->getCurrentContext())
        return;
    scripts->getCurrentContext()->callFunction(handler, modelName);
}
}

int SLUnit::getCrewKind() const
{
    return mKind == KIND_SHIP ? SEAMEN : PILOTS;
}

std::int32_t SLUnit::getCrew() const
{
    // Men of the crew kind beyond mCrewSize count as extra men: with a crew size of 100 and 120
    // seamen, this gives 100 and getExtraMen reports the other 20 plus all other kinds.
    return std::min(mCrewSize, mCrew->getKindCount(getCrewKind()));
}

std::int32_t SLUnit::getExtraMen() const
{
    return mCrew->getTotal() - getCrew();
}

std::int32_t SLUnit::getFreeMenCapacity() const
{
    // Goes below zero when more men are aboard than there are places, which is why takeMen tests
    // for more than zero before it moves anybody.
    return mCrewSize + mPassengers - mCrew->getTotal();
}

void SLUnit::updateCrewFlag()
{
    setProblem(ProblemCrewShortage, getCrew() < mMinCrew);
}

// A negative level asks for a draw and a negative mood keeps the mood the men already have. Only a
// ship manned by nation gets passengers as well, and mission mode uses neither the given mood nor
// passengers.
void SLUnit::assignCrew(bool byNation, std::int32_t level, float mood)
{
    std::int32_t chosen = level;
    if (chosen < 0 && byNation)
        chosen = (crewOwnerName(mPlayerId) == "usa" ? 0 : 2) + slRandom() % 3;
    else if (chosen < 0)
    {
        const bool local = theSLMainAI != nullptr && theSLMainAI->getMyPlayerId() == mPlayerId;
        chosen = local ? 0 : slRandom() % 3;
    }
    const int kind = getCrewKind();
    if (SLLevelHost::get()->isMissionMode())
    {
        // Missions start their crews half green whatever the nation.
        const std::int32_t half = std::max(mCrewSize / 2 - 1, 1);
        // A crew size of 50 gives 50 / 2 - 1 = 24 recruits and 24 men of the chosen level; the
        // lower bound of 1 still puts one of each on the smallest units.
        mCrew->addMen(kind, RECRUIT, half, mCrew->getMood());
        mCrew->addMen(kind, chosen, half, mCrew->getMood());
        return;
    }
    const float men = mood < 0.0f ? mCrew->getMood() : mood;
    mCrew->addMen(kind, chosen, mCrewSize, men);
    if (!byNation || mKind != KIND_SHIP)
        return;
    const float passengers = float(mPassengers);
    // Both shares are rounded down, so a place may stay empty: 14 passengers become 11 soldiers
    // and 2 engineers.
    mCrew->addMen(SOLDIERS, chosen, static_cast<std::int32_t>(std::floor(passengers * 0.8f)), men);
    mCrew->addMen(ENGINEERS, chosen, static_cast<std::int32_t>(std::floor(passengers * 0.2f)), men);
}

// Works in two steps, the crew's gaps first and the requested men second, so the second step sees
// the places the first has used. A count of 0 only fills the crew.
void SLUnit::takeMen(SLMen& source, bool fillCrew, int kind, std::int32_t count)
{
    const int crewKind = getCrewKind();
    if (fillCrew)
    {
        const std::int32_t missing = mCrewSize - mCrew->getKindCount(crewKind);
        const std::int32_t fits = std::min(missing, getFreeMenCapacity());
        if (missing > 0 && fits > 0)
            mCrew->transfer(source, crewKind, fits);
    }
    if (count == 0)
        return;
    // The crew kind may fill the crew's places; any other kind only the
    // passengers' places.
    const std::int32_t passengerRoom = mCrew->getKindCount(crewKind) + mPassengers - mCrew->getTotal();
    // With mCrewSize 100, mPassengers 50, 60 seamen and 20 soldiers aboard, the passenger room is
    // 60 + 50 - 80 = 30 and the free room 70, so a request for 40 soldiers moves 30.
    const std::int32_t moved = std::min({count, passengerRoom, getFreeMenCapacity()});
    if (moved > 0)
        mCrew->transfer(source, kind, moved);
}

void SLUnit::takeDamage(float damage, float aaDamage)
{
    mHealth = std::max(mHealth - damage, 0.0f);
    mAAVitality = std::max(mAAVitality - aaDamage, 0.0f);
    const float vitality = mMaxHealth + mMaxAAVitality;
    // Only damage reaches the men, not aaDamage, though the divisor includes both maxima: damage
    // 10 on a unit with 150 + 50 passes 0.1.
    if (vitality > 0.0f)
        mCrew->scale(2.0f * damage / vitality);
}

void SLUnit::repair(float minutes, bool forced)
{
    // Unless forced, repair only works below half health; at exactly half it already stops.
    if (mHealth >= mMaxHealth || (mHealth >= mMaxHealth * 0.5f && !forced))
        return;
    float rate = minutes * mUnitRepairRate / 1440.0f;
    if (mKind == KIND_SHIP)
        rate *= 100.0f;
    // A type without a crew size has nobody to miss.
    const float crewShare = mCrewSize > 0 ? float(mCrew->getKindCount(getCrewKind())) / float(mCrewSize) : 1.0f;
    // A unit with half its crew gains half as much. With mUnitRepairRate 24, 600 minutes give an
    // airplane 10 points at full crew and 5 at half, added to health and AA vitality alike.
    const float gain = crewShare * rate;
    mHealth = std::min(mHealth + gain, mMaxHealth);
    mAAVitality = std::min(mAAVitality + gain, mMaxAAVitality);
}

bool SLUnit::canPerform(std::uint32_t activity) const
{
    if ((mProblems & ProblemScouting) != 0 || activity < ActivityRest || activity > ActivityCargoUnloading)
        return false;
    const bool modification = (mProblems & ProblemModificationChange) != 0;
    const bool ammo = (mProblems & ProblemAmmoChange) != 0;
    const bool loading = isLoadingCargo();
    // A running change of ammo or modification blocks the other activities but not itself, so the
    // order can be given again while its own flag is set.
    switch (activity)
    {
    case ActivityRest:
        return !modification && !ammo && !loading;
    case ActivityTheoryTraining:
    case ActivityShootingTraining:
    case ActivityHardTraining:
        return !modification && !ammo && !loading && mCrew->canTrain(trainingOfActivity(activity));
    case ActivityAmmoChange:
        return !modification && !loading;
    case ActivityModificationChange:
        return !ammo && !loading;
    default:
        return !modification && !ammo;
    }
}

// Reads the activity back from a status text. startTraining builds its status from "IDS_" and the
// action's name, so these strings have to agree with those names.
int SLUnit::getTrainingKind(const std::string& status)
{
    if (status == "Rest")
        return ActivityRest;
    if (status == "IDS_TheoryTraining")
        return ActivityTheoryTraining;
    if (status == "IDS_ShootingTraining")
        return ActivityShootingTraining;
    if (status == "IDS_HardTraining")
        return ActivityHardTraining;
    return NO_TRAINING;
}

void SLUnit::startRest()
{
    SLFormation* formation = getFormation();
    if (formation == nullptr || !canPerform(ActivityRest))
        return;
    if (formation->findParallelAction(RestAction::NAME) == nullptr)
        formation->addParallelAction(std::make_unique<RestAction>(formation));
    setStatus(RestAction::REST_STATUS);
}

void SLUnit::startTraining(const std::string& kind)
{
    SLFormation* formation = getFormation();
    std::uint32_t activity = NO_TRAINING;
    std::unique_ptr<SLFormationAction> training =
        formation != nullptr ? makeUnitTraining(kind, *formation, activity) : nullptr;
    if (!training || !canPerform(activity))
        return;
    // Taken before the move below, after which training no longer points to the action.
    const std::string name = training->getName();
    // Queued behind the other orders, a training waits there as long as
    // they run: a second start must not queue a second one.
    if (formation->findParallelAction(name) == nullptr && formation->findAction(name) == nullptr)
        formation->addAction(std::move(training), false);
    setStatus("IDS_" + name);
}

void SLUnit::setModificationChangeTime(std::int32_t minutes)
{
    // The flag is cleared before the script handler runs, so a script that asks the unit already
    // finds the change finished.
    setProblem(ProblemModificationChange, minutes > 0);
    mUpgradeTime = minutes;
    if (minutes > 0)
    {
        setStatus("IDS_ChangeModificationStatus");
        return;
    }
    setStatus("IDS_FT_None");
    if (SLLevelHost::get()->isMissionMode())
        callModificationDoneHandler(getModelName());
}

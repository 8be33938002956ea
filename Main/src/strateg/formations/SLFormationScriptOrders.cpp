/*
 * Sends formations to bases and starts their training and rest on a script's word. The helpers
 * settle the relationship, the nearest own base and the kind of training, and the methods then
 * change the formation's actions or status. goToBaseAndReportImpl builds on goToBaseImpl and marks
 * the resulting trip for a report.
 */
#include "SLFormationScriptClass.h"

#include "GoToBaseAction.h"
#include "RestAction.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLFishInfoManager.h"
#include "SLMainAI.h"
#include "SLObject.h"
#include "SLPlayer.h"

namespace
{
// Asked with the other side's owner first, as the computer player does.
std::uint8_t scriptRelationship(std::uint8_t other, const SLFormation& formation)
{
    // This is not ENEMY, so without the main AI goToBaseImpl does not refuse a base for its owner.
    if (theSLMainAI == nullptr)
        return SLMainAI::NO_RELATIONSHIP;
    return theSLMainAI->getRelationship(other, formation.getPlayerId());
}

std::int32_t scriptNearestOwnBase(const SLFormation& formation)
{
    const SLPlayer* owner = theSLMainAI != nullptr ? theSLMainAI->getPlayer(formation.getPlayerId()) : nullptr;
    return owner != nullptr ? owner->getNearestBase(formation.getPosX(), formation.getPosY()) : -1;
}

std::uint32_t scriptTrainingActivity(const std::string& kind)
{
    if (kind == "theory")
        return ActivityTheoryTraining;
    if (kind == "shooting")
        return ActivityShootingTraining;
    if (kind == "hard")
        return ActivityHardTraining;
    // Zero stands for an unknown word; trainingImpl tests for it and starts nothing.
    return 0;
}
}

bool SLFormationScriptClass::goToBaseImpl(LuaObject self, std::int32_t baseId)
{
    SLFormation& formation = getFormation(self);
    // From a script, -1 asks for the nearest own base, while an id such as 7 is taken as it is.
    const std::int32_t target = baseId == -1 ? scriptNearestOwnBase(formation) : baseId;
    const SLBase* base = theSLBaseManager != nullptr ? theSLBaseManager->getBase(target) : nullptr;
    // Refused before the actions are cleared, so an unknown or enemy base costs the formation none
    // of its orders.
    if (base == nullptr || scriptRelationship(base->getPlayerId(), formation) == SLMainAI::ENEMY)
        return false;
    formation.clearActions();
    formation.addAction(std::make_unique<GoToBaseAction>(&formation, target), false);
    return true;
}

bool SLFormationScriptClass::goToBaseAndReportImpl(LuaObject self, std::int32_t baseId)
{
    SLFormation& formation = getFormation(self);
    // A trip already ordered keeps its own target; baseId is used only when there is none.
    SLFormationAction* trip = formation.findAction(GoToBaseAction::NAME);
    if (trip == nullptr)
    {
        formation.clearActions();
        goToBaseImpl(self, baseId);
        trip = formation.findAction(GoToBaseAction::NAME);
    }
    // The cast of a null trip gives null, so no report is set where no trip came about.
    if (GoToBaseAction* goToBase = dynamic_cast<GoToBaseAction*>(trip))
        goToBase->setReport(true);
    if (theSLFishInfoManager != nullptr)
        theSLFishInfoManager->updateInfos(true);
    return true;
}

void SLFormationScriptClass::trainingImpl(LuaObject self, std::string kind)
{
    SLFormation& formation = getFormation(self);
    if (const std::uint32_t activity = scriptTrainingActivity(kind))
        formation.startTraining(activity);
}

void SLFormationScriptClass::restImpl(LuaObject self)
{
    SLFormation& formation = getFormation(self);
    // A rest already running is not added again; a repeated call only sets the units' status once
    // more.
    if (formation.findParallelAction(RestAction::NAME) == nullptr)
        formation.addParallelAction(std::make_unique<RestAction>(&formation));
    formation.setUnitsStatus(RestAction::REST_STATUS, false);
}

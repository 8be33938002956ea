/*
 * Turns script calls for battles, attacks, joining, escorts and patrols into actions handed to the
 * formation. Joining and escorting accept only an ally's formation, found through
 * findAlliedFormation, and answer false otherwise; battle and base ids go into their actions as
 * given. escortImpl stops the formation and leaves the rest to addEscortImpl, which can also be
 * called by itself when the present orders should stay.
 */
#include "SLFormationScriptClass.h"

#include "AttackBaseAction.h"
#include "AttackFormationAction.h"
#include "EscortFormationAction.h"
#include "GoToBattleAction.h"
#include "JoinToFormationAction.h"
#include "PatrolAction.h"
#include "SLFormationManager.h"
#include "SLMainAI.h"

namespace
{
SLFormation* findScriptTarget(std::int32_t formationId)
{
    return theSLFormationManager != nullptr ? theSLFormationManager->getFormation(formationId) : nullptr;
}

// A formation of an ally by id, asked with its owner first; null for none
// or anyone else's.
SLFormation* findAlliedFormation(const SLFormation& formation, std::int32_t formationId)
{
    SLFormation* other = findScriptTarget(formationId);
    // Without the main AI no relationship can be asked, so no formation counts as allied and
    // joining and escorting are refused.
    if (other == nullptr || theSLMainAI == nullptr
        || theSLMainAI->getRelationship(other->getPlayerId(), formation.getPlayerId()) != SLMainAI::ALLY)
        return nullptr;
    return other;
}
}

void SLFormationScriptClass::goToBattleImpl(LuaObject self, std::int32_t battleId)
{
    SLFormation& formation = getFormation(self);
    formation.addAction(std::make_unique<GoToBattleAction>(&formation, battleId), false);
}

bool SLFormationScriptClass::joinToFormationImpl(LuaObject self, std::int32_t formationId)
{
    SLFormation& formation = getFormation(self);
    SLFormation* other = findAlliedFormation(formation, formationId);
    if (other == nullptr)
        return false;
    // Formations of one kind do not march to join; only the answer is given.
    if (other->getKind() != formation.getKind())
        formation.addAction(std::make_unique<JoinToFormationAction>(&formation, other), false);
    return true;
}

void SLFormationScriptClass::attackFormationImpl(LuaObject self, std::int32_t formationId)
{
    SLFormation& formation = getFormation(self);
    formation.addAction(std::make_unique<AttackFormationAction>(&formation, findScriptTarget(formationId)), false);
}

void SLFormationScriptClass::attackBaseImpl(LuaObject self, std::int32_t baseId)
{
    SLFormation& formation = getFormation(self);
    formation.addAction(std::make_unique<AttackBaseAction>(&formation, baseId), false);
}

bool SLFormationScriptClass::escortImpl(LuaObject self, std::int32_t formationId)
{
    SLFormation& formation = getFormation(self);
    // Checked before stop, so that a refused escort leaves the present orders running.
    // addEscortImpl looks the target up again because it also has to stand alone.
    if (findAlliedFormation(formation, formationId) == nullptr)
        return false;
    formation.stop();
    return addEscortImpl(self, formationId);
}

bool SLFormationScriptClass::addEscortImpl(LuaObject self, std::int32_t formationId)
{
    SLFormation& formation = getFormation(self);
    SLFormation* other = findAlliedFormation(formation, formationId);
    if (other == nullptr)
        return false;
    formation.addAction(std::make_unique<EscortFormationAction>(&formation, other), false);
    return true;
}

void SLFormationScriptClass::patrolImpl(LuaObject self)
{
    SLFormation& formation = getFormation(self);
    // A patrol is only given to a formation whose route has points; with an empty route the call
    // does nothing.
    if (formation.getRoute().getPointCount() > 0)
        formation.addAction(std::make_unique<PatrolAction>(&formation), false);
}

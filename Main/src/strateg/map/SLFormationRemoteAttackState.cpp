/*
 * Carries one attack order from cursor to formation: the constructor sets the attack cursor, a
 * right release gives the order, and the destructor undoes cursor and selection however the state
 * ends. The formation is looked up by id each time, since it may be gone by then.
 */
#include "SLFormationRemoteAttackState.h"

#include "GoToPointAction.h"
#include "SLFormation.h"
#include "SLMapSelect.h"
#include "SLMapStateMachine.h"
#include "SLStrategMap.h"

#include <memory>

SLFormationRemoteAttackState::SLFormationRemoteAttackState(std::int32_t formationId) : mFormationId(formationId)
{
    SLMapSelect::setCursor(SLMapSelect::CURSOR_ATTACK);
}

SLFormationRemoteAttackState::~SLFormationRemoteAttackState()
{
    SLMapSelect::setCursor(SLMapSelect::CURSOR_DEFAULT);
    if (theSLStrategMap != nullptr)
        theSLStrategMap->dropFromSelection(SLMapSelect::findFormation(mFormationId));
}

SLMapState* SLFormationRemoteAttackState::onEnter()
{
    return SLMapSelect::findFormation(mFormationId) == nullptr ? backToStarting() : nullptr;
}

SLMapState* SLFormationRemoteAttackState::onRightRelease(float cx, float cy)
{
    SLFormation* attacker = SLMapSelect::findFormation(mFormationId);
    if (attacker == nullptr)
        return backToStarting();
    attacker->leaveParent(false);
    // Only when no attack could be ordered at the cursor does the formation get a plain move to
    // that ground point.
    if (!SLMapSelect::orderAttackAtCursor(*attacker, cx, cy, false))
        attacker->addAction(std::make_unique<GoToPointAction>(attacker, SLMapSelect::groundPointAt(cx, cy), 1), true);
    return backToStarting();
}

SLMapState* SLFormationRemoteAttackState::onLeftPress(float cx, float cy)
{
    (void)cx;
    (void)cy;
    return backToStarting();
}

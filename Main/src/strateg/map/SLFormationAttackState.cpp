/*
 * Waits for one click that names the target of an attack. The constructor notes the selected
 * formation's id, which is looked up again when the state is entered, clicked and left, so a
 * formation that is gone meanwhile reads as null.
 */
#include "SLFormationAttackState.h"

#include "SLFormation.h"
#include "SLMapSelect.h"
#include "SLMapStateMachine.h"
#include "SLStrategMap.h"

SLFormationAttackState::SLFormationAttackState()
{
    const SLFormation* formation = theSLStrategMap != nullptr ? theSLStrategMap->getSelectedFormation() : nullptr;
    if (formation != nullptr)
        mFormationId = formation->getId();
    SLMapSelect::setCursor(SLMapSelect::CURSOR_ATTACK);
}

SLFormationAttackState::~SLFormationAttackState()
{
    SLMapSelect::setCursor(SLMapSelect::CURSOR_DEFAULT);
    if (theSLStrategMap != nullptr)
        theSLStrategMap->dropFromSelection(SLMapSelect::findFormation(mFormationId));
}

// The constructor cannot refuse to start, so a missing formation is dealt with here.
SLMapState* SLFormationAttackState::onEnter()
{
    return SLMapSelect::findFormation(mFormationId) == nullptr ? backToStarting() : nullptr;
}

SLMapState* SLFormationAttackState::onRightRelease(float cx, float cy)
{
    SLFormation* attacker = SLMapSelect::findFormation(mFormationId);
    if (attacker != nullptr)
        SLMapSelect::orderAttackAtCursor(*attacker, cx, cy, true);
    // The state ends after one right click, whether or not an order was given.
    return backToStarting();
}

SLMapState* SLFormationAttackState::onLeftPress(float cx, float cy)
{
    (void)cx;
    (void)cy;
    return backToStarting();
}

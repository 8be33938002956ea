/*
 * Waits for one click that names the formation to escort. The id noted in the constructor is
 * looked up again at the click: a missing escort leads back to the start, otherwise the script
 * order "escort" runs and the escort is selected anew.
 */
#include "SLFormationEscortState.h"

#include "SLFishSelectedState.h"
#include "SLFormation.h"
#include "SLMapOrders.h"
#include "SLMapSelect.h"
#include "SLMapStateMachine.h"
#include "SLStrategMap.h"

SLFormationEscortState::SLFormationEscortState()
{
    const SLFormation* formation = theSLStrategMap != nullptr ? theSLStrategMap->getSelectedFormation() : nullptr;
    if (formation != nullptr)
        mFormationId = formation->getId();
    SLMapSelect::setCursor(SLMapSelect::CURSOR_RETREAT);
}

SLFormationEscortState::~SLFormationEscortState()
{
    SLMapSelect::setCursor(SLMapSelect::CURSOR_DEFAULT);
}

SLMapState* SLFormationEscortState::onEnter()
{
    return SLMapSelect::findFormation(mFormationId) == nullptr ? backToStarting() : nullptr;
}

SLMapState* SLFormationEscortState::onRightRelease(float cx, float cy)
{
    SLFormation* escort = SLMapSelect::findFormation(mFormationId);
    if (escort == nullptr)
        return backToStarting();
    const std::int32_t targetId = SLMapSelect::formationIdAtCursor(cx, cy);
    // A click beside any formation gives no order, yet still ends the state.
    if (targetId != -1)
        SLMapOrders::get()->runScriptOrder(*escort, "escort", targetId);
    // Selects the escort alone, so the player can go on commanding it at once.
    return new SLFishSelectedState(escort->getFishId(), SLFishSelectedState::PLAIN, true);
}

SLMapState* SLFormationEscortState::onLeftPress(float cx, float cy)
{
    (void)cx;
    (void)cy;
    return backToStarting();
}

/*
 * Gives every input handler a default answer of null, which keeps the current state, so a derived
 * state overrides just the events it reacts to.
 */
#include "SLMapState.h"

SLMapState::~SLMapState() = default;

SLMapState* SLMapState::onEnter()
{
    return nullptr;
}

SLMapState* SLMapState::update()
{
    return nullptr;
}

SLMapState* SLMapState::onLeftRelease(float, float)
{
    return nullptr;
}

SLMapState* SLMapState::onRightRelease(float, float)
{
    return nullptr;
}

SLMapState* SLMapState::onLeftPress(float, float)
{
    return nullptr;
}

SLMapState* SLMapState::onRightPress(float, float)
{
    return nullptr;
}

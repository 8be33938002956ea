#include "MovableFormation.h"

#include "SLMainAI.h"
#include "SLPlayer.h"
#include "SLStrategist.h"

void MovableFormation::hide()
{
    AbstractFormation::hide();
    hideRoutes();
}

void MovableFormation::stop()
{
    clearActions();
    mRoute.clear();
    mRoute.removeDrawing();
    hideRoutes();
    // A task of the owner that counted on the formation cannot go on.
    if (SLPlayer* owner = theSLMainAI != nullptr ? theSLMainAI->getPlayer(getPlayerId()) : nullptr)
        owner->getArmedForces().onFormationStopped(*this);
    mTask = FT_NONE;
    // The order icons go with the orders.
    refreshOrderIcons();
}

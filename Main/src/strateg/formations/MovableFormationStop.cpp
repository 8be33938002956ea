#include "MovableFormation.h"

#include "SLFishInfoManager.h"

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
    mTask = FT_NONE;
    // The order icons go with the orders.
    if (theSLFishInfoManager != nullptr)
        theSLFishInfoManager->updateIcons(true);
}

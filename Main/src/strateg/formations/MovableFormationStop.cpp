#include "MovableFormation.h"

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
}

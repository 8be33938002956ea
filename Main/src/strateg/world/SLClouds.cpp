/*
 * Drifts a cloud field with the wind; a fast update moves it even while paused, and false reports
 * a failed move or ended life.
 */
#include "SLClouds.h"

bool SLClouds::update(std::int32_t minutes, bool fast, const SLWindField& field, const SLWeatherTime& time)
{
    if (!fast && time.paused)
        return true;
    if (!move(minutes, field))
        return false;
    if (SLWeatherView* view = getView())
    {
        if (getLifePercentage() < 10.0f)
            view->stopSystems();
        if (fast)
            view->fastForward();
    }
    return isAlive();
}

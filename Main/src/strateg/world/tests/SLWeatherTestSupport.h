#pragma once

// Weather without a scene: starts of objects and the calendar states an
// update can see.

#include "SLWeatherObject.h"

inline SLWeatherObject::Start weatherStart(float x, float y, const Ogre::Vector3& direction, float speed,
                                           std::int32_t life, std::int32_t id = 0)
{
    SLWeatherObject::Start start;
    start.id = id;
    start.x = x;
    start.y = y;
    start.direction = direction;
    start.speed = speed;
    start.life = life;
    return start;
}

inline SLWeatherTime weatherTime(bool paused, std::int32_t factor)
{
    SLWeatherTime time;
    time.paused = paused;
    time.speedFactor = factor;
    return time;
}

// Speed 1 of the calendar.
inline SLWeatherTime runningWeatherTime()
{
    return weatherTime(false, 1);
}

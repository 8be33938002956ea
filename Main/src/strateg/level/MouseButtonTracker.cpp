/*
 * Compares each button's state with that of the previous update: a change from 0 to 1 raises
 * pressed, from 1 to 0 released, and no change neither.
 */
#include "MouseButtonTracker.h"

void MouseButtonTracker::update()
{
    track(0, mLastLeft, leftPressed, leftReleased);
    track(1, mLastRight, rightPressed, rightReleased);
    track(2, mLastMiddle, middlePressed, middleReleased);
}

void MouseButtonTracker::track(int button, std::int32_t& last, bool& pressed, bool& released)
{
    const std::int32_t now = mSource && mSource(button) ? 1 : 0;
    if (last == 0 && now == 1)
        pressed = true;
    else if (last == 1 && now == 0)
        released = true;
    last = now;
}

/*
 * Polls a fixed set of keys each tick, compares them with those held at the previous tick, and
 * reports presses at once but releases through a countdown.
 */
#include "KeyTracker.h"

#include "KeyStateSource.h"

namespace
{
// LCtrl, RCtrl, LAlt, RAlt, LShift, RShift, Esc, A, B, C.
const int WATCHED_KEYS[] = {29, 157, 56, 184, 42, 54, 1, 30, 48, 46};
}

const int* KeyTracker::watchedKeys(int& count)
{
    count = static_cast<int>(sizeof(WATCHED_KEYS) / sizeof(WATCHED_KEYS[0]));
    return WATCHED_KEYS;
}

void KeyTracker::update(float dt)
{
    bool pressed = false;
    bool released = false;
    for (int code : WATCHED_KEYS)
    {
        const bool down = mInput && mInput->isKeyDown(code);
        if (down && mDown.insert(code).second)
            pressed = true;
        else if (!down && mDown.erase(code) != 0)
            released = true;
    }
    // A later release restarts the wait. This tick's dt already counts: at 0.05 s, 0.2 becomes
    // 0.15.
    if (released && !pressed)
        mDelay = RELEASE_DELAY;

    float next = mDelay - dt;
    if ((mDelay > 0.0f && next <= 0.0f) || pressed)
    {
        if (mListener)
            mListener->onKeysChanged();
        // A press also drops a pending release notice.
        next = -1.0f;
    }
    mDelay = next < 0.0f ? -1.0f : next;
}

/*
 * Steps a timed transition and finishes it when time runs out.
 */
#include "Transition.h"

void Transition::advance(float dt)
{
    if (!isRunning())
        return;
    mElapsed += dt;
    update(mElapsed / mDuration);
    if (!isRunning())
        finish();
}

#pragma once

#include "SharedRef.h"
#include "Transition.h"

#include <vector>

// The running transitions, advanced by the game-module manager once per frame
// with the frame time.  Owned by the application.  Main thread.
class TransitionList
{
public:
    void add(const SharedRef<Transition>& transition);
    // Advances every running transition, then drops the finished ones, keeping
    // the order of the rest.  A transition added during the tick is first
    // advanced on the next one.
    void tick(float dt);

    std::size_t size() const { return mTransitions.size(); }
    void clear() { mTransitions.clear(); }

private:
    std::vector<SharedRef<Transition>> mTransitions;
};

/*
 * Keeps shared references to transitions and steps them once per tick.
 */
#include "TransitionList.h"

#include <algorithm>

void TransitionList::add(const SharedRef<Transition>& transition)
{
    // Null references are dropped here because tick dereferences every entry.
    if (transition)
        mTransitions.push_back(transition);
}

void TransitionList::tick(float dt)
{
    // A transition's update or finish may add to the list: walk a copy.
    const std::vector<SharedRef<Transition>> current = mTransitions;
    for (const SharedRef<Transition>& transition : current)
        transition->advance(dt);
    // Runs on the live list, so transitions added meanwhile stay if they have time left.
    mTransitions.erase(std::remove_if(mTransitions.begin(), mTransitions.end(),
                                      [](const SharedRef<Transition>& transition) {
                                          return !transition->isRunning();
                                      }),
                       mTransitions.end());
}

#include "AICommandBlockAND.h"

int AICommandBlockAND::onEvent(int event)
{
    if (event != EVENT_STARTED)
        return AICommandBlockParallel::onEvent(event);
    // A child that its queue would skip (a roll whose wings are level
    // already) has nothing to do beside the others: updated all the same,
    // it would step away from its target and, never counting a bank just
    // short of a full turn as level, roll a whole turn round to it.
    for (std::size_t i = 0; i < mChildren.size();)
    {
        if (mChildren[i]->onEvent(EVENT_STARTED) != ANSWER_SKIP)
        {
            ++i;
            continue;
        }
        mChildren[i]->onEvent(EVENT_REMOVED);
        mChildren.erase(mChildren.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return ANSWER_CONTINUE;
}

int AICommandBlockAND::update()
{
    for (std::size_t i = 0; i < mChildren.size();)
    {
        if (mChildren[i]->update() != FINISHED)
        {
            ++i;
            continue;
        }
        mChildren[i]->onEvent(EVENT_REMOVED);
        mChildren.erase(mChildren.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return mChildren.empty() ? FINISHED : RUNNING;
}

const std::string& AICommandBlockAND::getName() const
{
    static const std::string NAME = "AICommandBlockAND";
    return NAME;
}

#include "AICommandBlockAND.h"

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

/*
 * Asks the children in order and ends at the first that finishes; none is removed before the block
 * is destroyed.
 */
#include "AICommandBlockOR.h"

int AICommandBlockOR::update()
{
    for (const std::unique_ptr<AICommand>& child : mChildren)
        if (child->update() == FINISHED)
            return FINISHED;
    return RUNNING;
}

const std::string& AICommandBlockOR::getName() const
{
    static const std::string NAME = "AICommandBlockOR";
    return NAME;
}

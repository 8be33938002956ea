/*
 * Steps through the children with one index, mCurrent, which EVENT_STARTED puts on the first child
 * and update moves on. EVENT_ADDED has to come before the start, since it gives the children their
 * owner.
 */
#include "AICommandBlockSerial.h"

#include "TreeValues.h"

#include <algorithm>

int AICommandBlockSerial::onEvent(int event)
{
    // front() below needs a child. An empty block keeps mCurrent at NONE and finishes at its first
    // update.
    if (mChildren.empty())
        return ANSWER_CONTINUE;
    if (event == EVENT_ADDED)
    {
        for (const std::unique_ptr<AICommand>& child : mChildren)
        {
            child->setOwner(getOwner());
            child->onEvent(EVENT_ADDED);
        }
    }
    else if (event == EVENT_STARTED)
    {
        mCurrent = 0;
        // A child of a block cannot be skipped: its answer does not count.
        mChildren.front()->onEvent(EVENT_STARTED);
    }
    // EVENT_REMOVED is not passed on here; the children hear of it from the base destructor.
    return ANSWER_CONTINUE;
}

int AICommandBlockSerial::update()
{
    // NONE is the largest std::size_t, so this test also fails when no child runs. With two
    // children, if the first finishes now, the second is started and updated in the same call; if
    // that finishes too, mCurrent becomes NONE and the block is done.
    while (mCurrent < mChildren.size())
    {
        if (mChildren[mCurrent]->update() != FINISHED)
            return RUNNING;
        ++mCurrent;
        if (mCurrent < mChildren.size())
            mChildren[mCurrent]->onEvent(EVENT_STARTED);
        else
            mCurrent = NONE;
    }
    return FINISHED;
}

const std::string& AICommandBlockSerial::getName() const
{
    static const std::string NAME = "AICommandBlockSerial";
    return NAME;
}

std::size_t AICommandBlockSerial::getCurrentIndex() const
{
    // NONE becomes the child count: with three children an idle block saves 3, which load turns
    // back into NONE.
    return mCurrent < mChildren.size() ? mCurrent : mChildren.size();
}

bool AICommandBlockSerial::save(const ObjectAttributeRef& node) const
{
    if (!node)
        return false;
    writeChildValue<IntegerAttribute>(node, "CurrentCommandIterator", static_cast<std::int32_t>(getCurrentIndex()));
    return saveAll(getChildObject(node, "AICommandBlock", true));
}

bool AICommandBlockSerial::load(const ObjectAttributeRef& node)
{
    if (!node || !loadAll(getChildObject(node, "AICommandBlock", false)))
        return false;
    const std::int32_t steps = readChildValue<IntegerAttribute>(node, "CurrentCommandIterator", 0, false,
                                                                "AICommandBlockSerial::load");
    // A saved index past the children (or below the first) means no child runs.
    mCurrent = steps >= 0 && static_cast<std::size_t>(steps) < mChildren.size() ? static_cast<std::size_t>(steps)
                                                                                 : NONE;
    return true;
}

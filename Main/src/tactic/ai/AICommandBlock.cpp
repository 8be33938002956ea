/*
 * Gives blocks their shared ownership, teardown and saving of child commands. saveAll writes each
 * child under its index with its kind, and loadAll makes the children anew through the commands
 * factory in the same order. No event is sent while loading, so a loaded child has only its owner
 * and what its own load restores.
 */
#include "AICommandBlock.h"

#include "AICommandsFactory.h"
#include "Log.h"
#include "StringUtils.h"
#include "TreeValues.h"

namespace
{
const char* const BLOCK_LOAD_ALL = "AICommandBlock::loadAll";
}

AICommandBlock::~AICommandBlock()
{
    // Told and deleted one by one from the first: while a child handles its removal, those before
    // it are already null entries in mChildren.
    for (std::unique_ptr<AICommand>& child : mChildren)
    {
        child->onEvent(EVENT_REMOVED);
        child.reset();
    }
}

AICommandBlock& AICommandBlock::addCommand(AICommand* command)
{
    mChildren.emplace_back(command);
    return *this;
}

bool AICommandBlock::postLoad()
{
    for (const std::unique_ptr<AICommand>& child : mChildren)
        if (!child->postLoad())
            return false;
    return true;
}

bool AICommandBlock::saveAll(const ObjectAttributeRef& node) const
{
    const ObjectAttributeRef commands = getChildObject(node, "Commands", true);
    if (!commands)
        return false;
    for (std::size_t i = 0; i < mChildren.size(); ++i)
    {
        const ObjectAttributeRef entry = getChildObject(commands, intToString(static_cast<std::int32_t>(i)), true);
        if (!entry)
            return false;
        writeChildValue<StringAttribute>(entry, "Type", mChildren[i]->getName());
        if (!mChildren[i]->save(entry))
            return false;
    }
    return true;
}

bool AICommandBlock::loadAll(const ObjectAttributeRef& node)
{
    const ObjectAttributeRef commands = getChildObject(node, "Commands", false);
    // A missing "Commands" node loads as an empty block. Children are looked up by number, so
    // three entries named 0, 1 and 3 fail at index 2.
    const std::size_t count = commands ? commands->childCount() : 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::string index = intToString(static_cast<std::int32_t>(i));
        const ObjectAttributeRef entry = getChildObject(commands, index, false);
        if (!entry)
        {
            logError(BLOCK_LOAD_ALL, "the saved block has no command '" + index + "'");
            return false;
        }
        const std::string kind = readChildValue<StringAttribute>(entry, "Type", std::string(), false, BLOCK_LOAD_ALL);
        AICommand* child = AICommandsFactory::createForLoad(kind, BLOCK_LOAD_ALL);
        // The owner comes before load, because a nested block passes getOwner() on to its own
        // children while it loads.
        child->setOwner(getOwner());
        // Held before it loads, so a child whose load fails is still deleted with the block.
        mChildren.emplace_back(child);
        if (!child->load(entry))
            return false;
    }
    return true;
}

int AICommandBlockParallel::onEvent(int event)
{
    for (const std::unique_ptr<AICommand>& child : mChildren)
    {
        if (event == EVENT_ADDED)
            child->setOwner(getOwner());
        child->onEvent(event);
    }
    return ANSWER_CONTINUE;
}

#pragma once

#include "AICommand.h"

#include <cstddef>
#include <memory>
#include <vector>

// A command that runs child commands instead of a manoeuvre of its own.  The
// block owns its children; who builds a block appends them directly, and
// they learn their owner and that they are added when the block itself is
// added to a queue.  Destroying the block tells every child it is removed
// and deletes it.  Main thread only.
class AICommandBlock : public virtual AICommand
{
public:
    AICommandBlock() = default;
    ~AICommandBlock() override;

    // Takes ownership, without owner or event; returns the block for chains.
    AICommandBlock& addCommand(AICommand* command);
    std::size_t getSize() const { return mChildren.size(); }
    AICommand* getChild(std::size_t index) const { return mChildren[index].get(); }

    bool save(const ObjectAttributeRef& node) const override { return saveAll(node); }
    bool load(const ObjectAttributeRef& node) override { return loadAll(node); }
    bool postLoad() override;

    // The children under "Commands", each named by its index and keyed
    // "Type"; false when a child fails or an index is missing, and the
    // engine exception 7 for a kind that is not registered.
    bool saveAll(const ObjectAttributeRef& node) const;
    bool loadAll(const ObjectAttributeRef& node);

protected:
    std::vector<std::unique_ptr<AICommand>> mChildren;
};

// Children that run side by side: every event of the block reaches every
// child, so they start together, and the block's own removal reaches them
// too (before its destructor tells them once more).
class AICommandBlockParallel : public AICommandBlock
{
public:
    int onEvent(int event) override;
};

#pragma once

#include "AICommandBlock.h"

#include <cstddef>

// Runs its children one after another inside one command: the next child
// starts and runs in the step in which the one before finishes.  Finished
// children stay in the block until it is destroyed.  Main thread only.
class AICommandBlockSerial : public AICommandBlock
{
public:
    int onEvent(int event) override;
    int update() override;
    const std::string& getName() const override;
    // The block's children under "AICommandBlock" and the running child's
    // index as "CurrentCommandIterator", so a loaded block resumes there
    // without starting that child again.
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;

    // The running child's index; the number of children when none runs.
    std::size_t getCurrentIndex() const;

private:
    // No child runs: before the start and after the last child.
    static constexpr std::size_t NONE = static_cast<std::size_t>(-1);
    std::size_t mCurrent = NONE;
};

#pragma once

#include "AICPassToOrder.h"

#include <memory>

// Asks its order's function once, when it starts, and then runs one of two
// commands: the one for true, or the one for false (which may be missing;
// the IF then finishes at once).  The choice is not saved: an IF loaded
// while running has no branch and finishes at its next update.
class AICommandIF : public virtual AICPassToOrder
{
public:
    AICommandIF() = default;
    // Takes ownership of both branches; `onTrue` is required.
    AICommandIF(AIOrderFunction function, AICommand* onTrue, AICommand* onFalse = nullptr);
    // Deletes the true branch, then the false one; neither is told.
    ~AICommandIF() override;

    // The chosen branch's answer to its start, so that a branch that asks to
    // be skipped makes the queue skip the IF.
    int onEvent(int event) override;
    int update() override;
    const std::string& getName() const override;
    // "AICPassToOrder" with the function, "CommandOnTrue" and (when there is
    // one) "CommandOnFalse", each keyed "Type".
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;
    bool postLoad() override;

    AICommand* getChosen() const { return mChosen; }

private:
    std::unique_ptr<AICommand> mCommandOnTrue;
    std::unique_ptr<AICommand> mCommandOnFalse;
    AICommand* mChosen = nullptr;
};

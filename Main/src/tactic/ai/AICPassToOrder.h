#pragma once

#include "AICommand.h"
#include "AIOrderFunctionRegistry.h"

// Hands the step to its order: runs one of the order's registered functions
// every step until it answers true.  A function that acts and answers true
// ends the command after one call.  Saved by the function's registered name.
class AICPassToOrder : public virtual AICommand
{
public:
    // A null function (the factory's default) finishes at the first update.
    explicit AICPassToOrder(AIOrderFunction function = nullptr) : mFunc(function) {}

    int update() override;
    const std::string& getName() const override;
    // "Func": false when the function has no registered name, or when the
    // registry knows no function of the saved name.
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;

    AIOrderFunction getFunction() const { return mFunc; }

protected:
    // The function's answer for the command's order; false without one.
    bool callFunction() const;

    AIOrderFunction mFunc;
};

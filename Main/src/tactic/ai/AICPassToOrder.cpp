/*
 * Lets a plan wait on its order: each update puts the question to a function of the order, and the
 * command ends when the answer is true. A function pointer cannot be stored, so saving and loading
 * go through the registry's names.
 */
#include "AICPassToOrder.h"

#include "Log.h"
#include "TreeValues.h"

int AICPassToOrder::update()
{
    // Nothing to wait for without a function: the plan goes on.
    if (mFunc == nullptr)
        return FINISHED;
    return mFunc(getOrder()) ? FINISHED : RUNNING;
}

bool AICPassToOrder::callFunction() const
{
    return mFunc != nullptr && mFunc(getOrder());
}

const std::string& AICPassToOrder::getName() const
{
    static const std::string NAME = "AICPassToOrder";
    return NAME;
}

// Fails for a function that was never registered, since its name is the only thing written.
bool AICPassToOrder::save(const ObjectAttributeRef& node) const
{
    const std::string* name = AIOrderFunctionRegistry::instance().getOrderFunctionName(mFunc);
    if (name == nullptr || !node)
    {
        logError("AICPassToOrder::save", "the order function has no registered name");
        return false;
    }
    writeChildValue<StringAttribute>(node, "Func", *name);
    return true;
}

bool AICPassToOrder::load(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    const std::string name =
        readChildValue<StringAttribute>(node, "Func", std::string(), false, "AICPassToOrder::load");
    // A failed lookup leaves the function null, and an update after that would finish at once.
    mFunc = AIOrderFunctionRegistry::instance().getOrderFunction(name);
    if (mFunc == nullptr)
    {
        logError("AICPassToOrder::load", "no order function is registered as '" + name + "'");
        return false;
    }
    return true;
}

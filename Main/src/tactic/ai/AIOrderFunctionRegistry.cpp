/*
 * Keeps function pointers and names paired one to one in two maps, testing both sides before
 * either insert so that a refusal leaves them in step.
 */
#include "AIOrderFunctionRegistry.h"

AIOrderFunctionRegistry& AIOrderFunctionRegistry::instance()
{
    static AIOrderFunctionRegistry registry;
    return registry;
}

bool AIOrderFunctionRegistry::registerOrderFunction(const std::string& name, AIOrderFunction function)
{
    if (function == nullptr)
        return false;
    // The same pair again changes nothing: every tactical level module made
    // in the program's life registers its order kinds anew.
    const auto known = mNamesByFunction.find(function);
    // A function stored as "A" answers true for "A" again and false for "B".
    if (known != mNamesByFunction.end())
        return known->second == name;
    if (mFunctionsByName.count(name) != 0)
        return false;
    mFunctionsByName.emplace(name, function);
    mNamesByFunction.emplace(function, name);
    return true;
}

AIOrderFunction AIOrderFunctionRegistry::getOrderFunction(const std::string& name) const
{
    const auto found = mFunctionsByName.find(name);
    return found != mFunctionsByName.end() ? found->second : nullptr;
}

const std::string* AIOrderFunctionRegistry::getOrderFunctionName(AIOrderFunction function) const
{
    const auto found = mNamesByFunction.find(function);
    // The pointer leads into the map's own entry, which stays in place when later pairs are added.
    return found != mNamesByFunction.end() ? &found->second : nullptr;
}

#pragma once

#include <map>
#include <string>

class AIOrder;

// A decision or action of an order that its command plan calls back: it
// takes the order and answers whether it is done (or which branch to take).
using AIOrderFunction = bool (*)(AIOrder* order);

// The order functions by name and the names by function, so that a plan
// saved in the middle of a manoeuvre can name them.  One pair per function
// and per name, in both maps alike.  Filled by the order kinds when the
// factory registers them and kept for the program's life, so every later
// battle finds them.  Main thread only.
class AIOrderFunctionRegistry
{
public:
    static AIOrderFunctionRegistry& instance();

    // False (nothing changes) for a null function, a function registered
    // under another name, or a name taken by another function; the same
    // pair again is accepted and changes nothing.
    bool registerOrderFunction(const std::string& name, AIOrderFunction function);
    // Null when no function has that name.
    AIOrderFunction getOrderFunction(const std::string& name) const;
    // Null when the function is not registered (a null one included).
    const std::string* getOrderFunctionName(AIOrderFunction function) const;

private:
    AIOrderFunctionRegistry() = default;

    std::map<std::string, AIOrderFunction> mFunctionsByName;
    std::map<AIOrderFunction, std::string> mNamesByFunction;
};

#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

class SLFormationAction;

// Makes a formation action from its type name, for loading saved queues.
// One object for the program, filled at its first use by the registration
// of every action type built so far.  Main thread only.
class SLFormationActionFactory
{
public:
    // A new action with the type's defaults and no actor.
    using Creator = std::function<std::unique_ptr<SLFormationAction>()>;

    SLFormationActionFactory() = default;
    SLFormationActionFactory(const SLFormationActionFactory&) = delete;
    SLFormationActionFactory& operator=(const SLFormationActionFactory&) = delete;

    // False, keeping the first creator, for a name already registered.
    bool registerType(const std::string& name, Creator creator);
    // Null for a name not registered.
    std::unique_ptr<SLFormationAction> create(const std::string& name) const;

private:
    std::map<std::string, Creator> mCreators;
};

// The program's factory, with every action type registered.
SLFormationActionFactory& theSLFormationActionFactory();

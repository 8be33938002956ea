/*
 * Makes map input states by name from a table of creators and publishes the living machine through
 * a global pointer. The two register functions fill the table, createGameMapStateMachine runs both
 * on a new machine, and backToStarting uses the global to give handlers a fresh starting state
 * even when no machine exists.
 */
#include "SLMapStateMachine.h"

#include "SLFormationAttackState.h"
#include "SLFormationEscortState.h"
#include "SLStartingState.h"
#include "SLZoneCaptureState.h"

SLMapStateMachine* theSLMapStateMachine = nullptr;

SLMapStateMachine::SLMapStateMachine()
{
    theSLMapStateMachine = this;
}

SLMapStateMachine::~SLMapStateMachine()
{
    // A newer machine may have taken over the pointer; destroying the older one must not clear it.
    if (theSLMapStateMachine == this)
        theSLMapStateMachine = nullptr;
}

void SLMapStateMachine::registerState(const std::string& name, Creator creator)
{
    mCreators[name] = std::move(creator);
}

std::unique_ptr<SLMapState> SLMapStateMachine::createState(const std::string& name, const LuaObject& argument) const
{
    const auto found = mCreators.find(name);
    // An empty creator counts as unregistered, because calling an empty std::function would throw.
    if (found == mCreators.end() || !found->second)
        return nullptr;
    return found->second(argument);
}

std::vector<std::string> SLMapStateMachine::getStateNames() const
{
    std::vector<std::string> names;
    for (const auto& entry : mCreators)
        names.push_back(entry.first);
    return names;
}

void registerStartingState(SLMapStateMachine& machine)
{
    machine.registerState(SLStartingState::NAME,
                          [](const LuaObject&) -> std::unique_ptr<SLMapState> { return std::make_unique<SLStartingState>(); });
}

void registerOrderStates(SLMapStateMachine& machine)
{
    machine.registerState(SLFormationAttackState::NAME, [](const LuaObject&) -> std::unique_ptr<SLMapState> {
        return std::make_unique<SLFormationAttackState>();
    });
    machine.registerState(SLFormationEscortState::NAME, [](const LuaObject&) -> std::unique_ptr<SLMapState> {
        return std::make_unique<SLFormationEscortState>();
    });
    machine.registerState(SLZoneCaptureState::NAME, [](const LuaObject&) -> std::unique_ptr<SLMapState> {
        return std::make_unique<SLZoneCaptureState>();
    });
}

std::unique_ptr<SLMapStateMachine> createGameMapStateMachine()
{
    // The constructor already publishes the machine, but the global does not own it: the caller
    // has to keep the returned pointer alive.
    auto machine = std::make_unique<SLMapStateMachine>();
    registerOrderStates(*machine);
    registerStartingState(*machine);
    return machine;
}

SLMapState* backToStarting()
{
    std::unique_ptr<SLMapState> state;
    if (theSLMapStateMachine != nullptr)
        state = theSLMapStateMachine->createState(SLStartingState::NAME, LuaObject());
    if (!state)
        state = std::make_unique<SLStartingState>();
    // Ownership leaves the smart pointer here, since handlers pass states on as raw pointers.
    return state.release();
}

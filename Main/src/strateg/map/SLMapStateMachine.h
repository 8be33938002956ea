#pragma once

#include "LuaObject.h"
#include "SLMapState.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The map's input states made by name ("set_map_state"): a creator per name,
// registered once when the program starts, before the game modules exist.
// One machine, reached through `theSLMapStateMachine` while it lives.  Main
// thread only.
class SLMapStateMachine
{
public:
    // Takes the script's argument (nil when none) and makes a new state.
    using Creator = std::function<std::unique_ptr<SLMapState>(const LuaObject& argument)>;

    SLMapStateMachine();
    ~SLMapStateMachine();
    SLMapStateMachine(const SLMapStateMachine&) = delete;
    SLMapStateMachine& operator=(const SLMapStateMachine&) = delete;

    // A second creator of a name replaces the first.
    void registerState(const std::string& name, Creator creator);
    // Null for a name nobody registered.
    std::unique_ptr<SLMapState> createState(const std::string& name, const LuaObject& argument) const;
    std::vector<std::string> getStateNames() const;

private:
    std::map<std::string, Creator> mCreators;
};

extern SLMapStateMachine* theSLMapStateMachine;

// The program's registrations: "Starting", and the states the formation menu
// enters by name ("FormationAttack", "FormationEscort", "ZoneCapture").
void registerStartingState(SLMapStateMachine& machine);
void registerOrderStates(SLMapStateMachine& machine);
// The machine the game starts with, both registrations made.
std::unique_ptr<SLMapStateMachine> createGameMapStateMachine();

// A new "Starting" through the machine, owned by the caller as every state a
// handler answers with; made directly when there is no machine or it lacks
// the name, so a state that falls back always has one.
SLMapState* backToStarting();

#include "SLMapStateMachine.h"

#include "SLStartingState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class ArgumentState : public SLMapState
{
public:
    explicit ArgumentState(double argument) : argument(argument) {}
    std::string getName() const override { return "Argument"; }
    double argument;
};
}

TEST(SLMapStateMachine, statesAreMadeByTheirNamesWithTheScriptsArgument)
{
    SLMapStateMachine machine;
    EXPECT_EQ(&machine, theSLMapStateMachine);
    machine.registerState("Argument", [](const LuaObject& argument) {
        return std::make_unique<ArgumentState>(argument.isNil() ? -1.0 : 1.0);
    });
    const std::unique_ptr<SLMapState> state = machine.createState("Argument", LuaObject());
    ASSERT_NE(nullptr, state);
    EXPECT_EQ("Argument", state->getName());
    EXPECT_EQ(-1.0, static_cast<ArgumentState&>(*state).argument);
    EXPECT_EQ(nullptr, machine.createState("Unknown", LuaObject()));
}

TEST(SLMapStateMachine, theGamesMachineHoldsTheStartingAndTheOrderStates)
{
    const std::unique_ptr<SLMapStateMachine> machine = createGameMapStateMachine();
    EXPECT_EQ((std::vector<std::string>{"FormationAttack", "FormationEscort", "Starting", "ZoneCapture"}),
              machine->getStateNames());
    for (const std::string& name : machine->getStateNames())
    {
        SCOPED_TRACE(name);
        const std::unique_ptr<SLMapState> state = machine->createState(name, LuaObject());
        ASSERT_NE(nullptr, state);
        EXPECT_EQ(name, state->getName());
        // Nothing is selected: an order state has no formation to give the
        // order to and gives up as soon as it is entered.
        const std::unique_ptr<SLMapState> next(state->onEnter());
        EXPECT_EQ(name == "Starting" ? "" : "Starting", next ? next->getName() : std::string());
        EXPECT_EQ(nullptr, state->update());
    }
}

TEST(SLMapStateMachine, backToStartingMakesAStartingStateWithOrWithoutTheMachine)
{
    EXPECT_EQ(nullptr, theSLMapStateMachine);
    EXPECT_EQ("Starting", std::unique_ptr<SLMapState>(backToStarting())->getName());
    SLMapStateMachine machine;
    machine.registerState("Starting", [](const LuaObject&) { return std::make_unique<ArgumentState>(2.0); });
    EXPECT_EQ("Argument", std::unique_ptr<SLMapState>(backToStarting())->getName());
}

TEST(SLMapStateMachine, theMachinesEndClearsItsPointer)
{
    {
        SLMapStateMachine machine;
    }
    EXPECT_EQ(nullptr, theSLMapStateMachine);
}

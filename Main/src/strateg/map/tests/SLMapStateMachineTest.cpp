/*
 * Tests the machine that moves map input from one state to another, first as a registry of named
 * factories and then through whole boards. The early tests register factories, make states by name
 * and follow the global pointer theSLMapStateMachine, which is set while a machine lives and null
 * after its end. The last test is driven by a table: each row gets a new board, a setup function
 * brings it into the state to leave, one click is sent and the name of the resulting state is
 * compared.
 */
#include "SLMapStateMachine.h"

#include "SLBattleFish.h"
#include "SLFormationRemoteAttackState.h"
#include "SLMapInputTestSupport.h"
#include "SLMen.h"
#include "SLStartingState.h"
#include "SLZoneManager.h"

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

namespace
{
// Reports "Argument" whatever name its factory was registered under, which lets a test tell it
// from a real starting state.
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
    // The factory maps a nil argument to -1 and anything else to 1, so the -1 expected below shows
    // that the default LuaObject reached it as nil.
    machine.registerState("Argument", [](const LuaObject& argument) {
        return std::make_unique<ArgumentState>(argument.isNil() ? -1.0 : 1.0);
    });
    const std::unique_ptr<SLMapState> state = machine.createState("Argument", LuaObject());
    ASSERT_NE(nullptr, state);
    EXPECT_EQ("Argument", state->getName());
    EXPECT_EQ(-1.0, static_cast<ArgumentState&>(*state).argument);
    // An unregistered name yields null rather than an exception, so callers have to check the
    // result.
    EXPECT_EQ(nullptr, machine.createState("Unknown", LuaObject()));
}

TEST(SLMapStateMachine, theGamesMachineHoldsTheStartingAndTheOrderStates)
{
    const std::unique_ptr<SLMapStateMachine> machine = createGameMapStateMachine();
    // Compared as a vector, so the alphabetical order counts as well as the contents.
    // FormationRemoteAttack is not among the names; the transition test constructs that state
    // directly with a formation's id.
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
        // A null next state means "stay" and reads as an empty string here. Starting must stay,
        // while the order states each hand back a new Starting state, which the unique_ptr above
        // then owns.
        EXPECT_EQ(name == "Starting" ? "" : "Starting", next ? next->getName() : std::string());
        EXPECT_EQ(nullptr, state->update());
    }
}

TEST(SLMapStateMachine, backToStartingMakesAStartingStateWithOrWithoutTheMachine)
{
    // Holds only if no earlier test left a machine alive. Without one, backToStarting() still has
    // to deliver a starting state.
    EXPECT_EQ(nullptr, theSLMapStateMachine);
    EXPECT_EQ("Starting", std::unique_ptr<SLMapState>(backToStarting())->getName());
    SLMapStateMachine machine;
    machine.registerState("Starting", [](const LuaObject&) { return std::make_unique<ArgumentState>(2.0); });
    // With a machine the state comes from the factory registered as "Starting". That factory makes
    // an ArgumentState, so the name "Argument" proves the registry was asked.
    EXPECT_EQ("Argument", std::unique_ptr<SLMapState>(backToStarting())->getName());
}

TEST(SLMapStateMachine, theMachinesEndClearsItsPointer)
{
    {
        // The inner block ends the machine's life before the pointer is checked.
        SLMapStateMachine machine;
    }
    EXPECT_EQ(nullptr, theSLMapStateMachine);
}

namespace
{
using Click = MapInputWorld::Click;

// Own cruisers at (40, 40) with ten engineers, an own air formation at
// (40, 240), battle 9 at (200, 40), an own base near (200, 600); zone 0
// has a base site; open sea east of x = 256.  A mission runs.
struct TransitionBoard : MapInputWorld
{
    TransitionBoard() : ships(shown(40, 40)), planes(shown(40, 240, 0, "Airplanes.Fighter"))
    {
        static_cast<SLBattleFish&>(battleMarker(200, 40)).setBattleId(9);
        base = &baseAt("Midway", 200, 600, 0);
        float longitude = 0.0f;
        float latitude = 0.0f;
        // Base sites are stored as longitude and latitude, so the wanted map point (60, 300) is
        // converted first.
        map->mapToGeo(Ogre::Vector2(60, 300), longitude, latitude);
        const ObjectAttributeRef site = getChildObject(node("Bases"), "Wake", true);
        writeChildValue<FloatAttribute>(site, "Longitude", longitude);
        writeChildValue<FloatAttribute>(site, "Latitude", latitude);
        // Only Zone1 names a base; Zone2 exists without one. The configuration and the site are
        // filled in before the zone manager is built from them.
        const ObjectAttributeRef config = makeObjectAttribute("Zones_test");
        writeChildValue<StringAttribute>(getChildObject(config, "Zone1", true), "Base", "Wake");
        getChildObject(config, "Zone2", true);
        zones = std::make_unique<SLZoneManager>(config, ObjectAttributeRef());
        get(ships.getAllUnits().front())->getMen().addMen(3, 0, 10, 0.5f);
        input.missionMode = true;
    }
    // Selects with the same left release that the table checks from Starting, then drops whatever
    // orders that click recorded.
    void selectShips()
    {
        click(Click::LEFT_RELEASE, 40, 40);
        orders.orders.clear();
    }

    SLFormation& ships;
    SLFormation& planes;
    SLBase* base = nullptr;
};
}

TEST(SLMapStateMachine, theTransitionsOfTheInputStates)
{
    using Setup = std::function<void(TransitionBoard&)>;
    const Setup starting = [](TransitionBoard&) {};
    const Setup fishSelected = [](TransitionBoard& b) { b.selectShips(); };
    // The ships are selected before the state is entered, because an order state with nothing
    // selected falls straight back to Starting. The state's name is captured as a pointer, which
    // is enough for the string literals passed in the table.
    const auto named = [](const char* state) {
        return [state](TransitionBoard& b) {
            b.selectShips();
            b.map->setMapState(state, LuaObject());
        };
    };
    // The press on empty map enters GroupSelect and one frame runs before the row's release. Press
    // at (900, 900) and release at (0, 0) are opposite corners, with the ships at (40, 40) between
    // them.
    const Setup groupSelect = [](TransitionBoard& b) {
        b.click(Click::LEFT_PRESS, 900, 900);
        b.frame(0, 0);
    };
    // This state gets its formation by id through the constructor, so no selection is made
    // beforehand.
    const Setup remoteAttack = [](TransitionBoard& b) {
        b.map->setState(new SLFormationRemoteAttackState(b.planes.getId()));
    };
    // Click positions are functions of the board because the base's position is known only once a
    // board exists.
    const auto atBase = [](TransitionBoard& b) { return b.base->getPosition(); };
    const auto at = [](float x, float y) { return [x, y](TransitionBoard&) { return Ogre::Vector2(x, y); }; };
    struct Row
    {
        const char* from;
        Setup setup;
        Click event;
        std::function<Ogre::Vector2(TransitionBoard&)> where;
        const char* to;
    };
    // The same click can lead elsewhere depending on what lies under it. In ZoneCapture a right
    // release at (60, 900) hits a zone and goes on to FishSelected, while (900, 900) is east of x
    // = 256, thus open sea, and the state stays.
    const Row rows[] = {
        {"Starting, left press on empty map", starting, Click::LEFT_PRESS, at(900, 900), "GroupSelect"},
        {"Starting, left press on a marker", starting, Click::LEFT_PRESS, at(40, 40), "Starting"},
        {"Starting, left release on an own marker", starting, Click::LEFT_RELEASE, at(40, 40), "FishSelected"},
        {"Starting, left release on a battle", starting, Click::LEFT_RELEASE, at(200, 40), "Starting"},
        {"Starting, left release on a base", starting, Click::LEFT_RELEASE, atBase, "Starting"},
        {"Starting, right press in a zone", starting, Click::RIGHT_PRESS, at(60, 900), "ZoneSelected"},
        {"Starting, right press on a marker", starting, Click::RIGHT_PRESS, at(40, 40), "Starting"},
        {"Starting, right release on an own marker", starting, Click::RIGHT_RELEASE, at(40, 40), "FishSelected"},
        {"Starting, right release on a battle", starting, Click::RIGHT_RELEASE, at(200, 40), "Starting"},
        {"GroupSelect, left release", groupSelect, Click::LEFT_RELEASE, at(0, 0), "FishSelected"},
        {"FishSelected, right release on its own marker", fishSelected, Click::RIGHT_RELEASE, at(40, 40),
         "FishSelected"},
        {"FishSelected, right release on open sea", fishSelected, Click::RIGHT_RELEASE, at(300, 40), "FishSelected"},
        {"FishSelected, left press on a marker", fishSelected, Click::LEFT_PRESS, at(40, 240), "FishSelected"},
        {"FishSelected, left press on a base", fishSelected, Click::LEFT_PRESS, atBase, "Starting"},
        {"FishSelected, left press on a battle", fishSelected, Click::LEFT_PRESS, at(200, 40), "Starting"},
        {"FishSelected, left press on empty map", fishSelected, Click::LEFT_PRESS, at(900, 900), "GroupSelect"},
        {"FormationAttack, right release", named("FormationAttack"), Click::RIGHT_RELEASE, at(300, 40), "Starting"},
        {"FormationAttack, left press", named("FormationAttack"), Click::LEFT_PRESS, at(300, 40), "Starting"},
        {"FormationRemoteAttack, right release", remoteAttack, Click::RIGHT_RELEASE, at(300, 240), "Starting"},
        {"FormationRemoteAttack, left press", remoteAttack, Click::LEFT_PRESS, at(300, 240), "Starting"},
        {"FormationEscort, right release", named("FormationEscort"), Click::RIGHT_RELEASE, at(300, 40),
         "FishSelected"},
        {"FormationEscort, left press", named("FormationEscort"), Click::LEFT_PRESS, at(300, 40), "Starting"},
        {"ZoneCapture, right release on a free zone", named("ZoneCapture"), Click::RIGHT_RELEASE, at(60, 900),
         "FishSelected"},
        {"ZoneCapture, right release on open sea", named("ZoneCapture"), Click::RIGHT_RELEASE, at(900, 900),
         "ZoneCapture"},
        {"ZoneCapture, left press", named("ZoneCapture"), Click::LEFT_PRESS, at(60, 900), "Starting"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.from);
        // A new board for each row keeps a selection or state of one row from reaching the next.
        TransitionBoard board;
        row.setup(board);
        const Ogre::Vector2 where = row.where(board);
        board.click(row.event, where.x, where.y);
        EXPECT_EQ(row.to, board.stateName());
    }
}

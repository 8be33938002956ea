/*
 * Builds a self-contained world for tests of fuel rules, from an XML parameter text held in a
 * macro to ready fleets with chosen amounts of fuel. The text goes to the base world's
 * constructor, and the two players are then made over that world. A test makes its units first,
 * groups them into a formation, may load oil into a hold, and reads the tanks back afterwards.
 * Units are passed between these helpers by id, and the helpers that change a formation's units or
 * cargo end up refreshing its derived values.
 */
#pragma once

// Ships and airplanes that carry fuel, for the fuel rules: a cruiser with a
// hold for gun ammunition, a destroyer with a small tank, a battleship with
// a large one, a carrier of fighters, a tanker, a freighter and a fighter,
// all at one cruising speed per kind so that a formation of them burns
// exactly its units' consumption.

#include "CargoHold.h"
#include "SLFormationPlayersTestSupport.h"
#include "SLFuelManager.h"

#include <memory>

// Unit types: Cruiser 0, Fighter 1, Tanker 2, Transport 3.  Consumptions per
// hour: ships 6, the fighter 60.  Tanks: destroyer 10, battleship
// 500, the rest 100.
#define SL_FUEL_TEST_PARAMS                                                                                        \
    "<root><object name=\"GameParams\">"                                                                          \
    "<object name=\"UnitsType\">"                                                                                 \
    "<object name=\"Cruiser\"><integer name=\"Num\" value=\"0\"/></object>"                                       \
    "<object name=\"Fighter\"><integer name=\"Num\" value=\"1\"/></object>"                                       \
    "<object name=\"Tanker\"><integer name=\"Num\" value=\"2\"/></object>"                                        \
    "<object name=\"Transport\"><integer name=\"Num\" value=\"3\"/></object>"                                     \
    "</object>"                                                                                                   \
    "<object name=\"UnitsByType\">"                                                                               \
    "<object name=\"0\"><object name=\"Cruiser\"><string name=\"ChildTable\" value=\"Ships\"/></object>"          \
    "<object name=\"Destroyer\"><string name=\"ChildTable\" value=\"Ships\"/></object>"                          \
    "<object name=\"Battleship\"><string name=\"ChildTable\" value=\"Ships\"/></object>"                         \
    "<object name=\"Carrier\"><string name=\"ChildTable\" value=\"Ships\"/></object></object>"                    \
    "<object name=\"1\"><object name=\"Fighter\"><string name=\"ChildTable\" value=\"Airplanes\"/></object></object>" \
    "<object name=\"2\"><object name=\"Tanker\"><string name=\"ChildTable\" value=\"Ships\"/></object></object>"  \
    "<object name=\"3\"><object name=\"Freighter\"><string name=\"ChildTable\" value=\"Ships\"/></object></object>" \
    "</object>"                                                                                                   \
    "<object name=\"Ships\">"                                                                                     \
    "<object name=\"Cruiser\"><integer name=\"Type\" value=\"0\"/><float name=\"Speed\" value=\"30\"/>"           \
    "<float name=\"Fuel\" value=\"100\"/><float name=\"StoreCapacity\" value=\"1000\"/>"                          \
    "<string name=\"AmmoLoadingTemplate\" value=\"Ammo 500\"/>"                                                   \
    "<object name=\"Prototype\"><float name=\"FuelConsumption\" value=\"6\"/></object></object>"                  \
    "<object name=\"Destroyer\"><integer name=\"Type\" value=\"0\"/><float name=\"Speed\" value=\"30\"/>"         \
    "<float name=\"Fuel\" value=\"10\"/>"                                                                         \
    "<object name=\"Prototype\"><float name=\"FuelConsumption\" value=\"6\"/></object></object>"                  \
    "<object name=\"Battleship\"><integer name=\"Type\" value=\"0\"/><float name=\"Speed\" value=\"30\"/>"        \
    "<float name=\"Fuel\" value=\"500\"/>"                                                                        \
    "<object name=\"Prototype\"><float name=\"FuelConsumption\" value=\"6\"/></object></object>"                  \
    "<object name=\"Carrier\"><integer name=\"Type\" value=\"0\"/><float name=\"Speed\" value=\"30\"/>"           \
    "<float name=\"Fuel\" value=\"100\"/><string name=\"Airgroup\" value=\"Fighter_Group\"/>"                       \
    "<integer name=\"AirplanesCount\" value=\"4\"/>"                                                                \
    "<object name=\"Prototype\"><float name=\"FuelConsumption\" value=\"6\"/></object></object>"                  \
    "<object name=\"Tanker\"><integer name=\"Type\" value=\"2\"/><float name=\"Speed\" value=\"30\"/>"            \
    "<float name=\"Fuel\" value=\"100\"/><float name=\"StoreCapacity\" value=\"1000\"/>"                          \
    "<object name=\"Prototype\"><float name=\"FuelConsumption\" value=\"6\"/></object></object>"                  \
    "<object name=\"Freighter\"><integer name=\"Type\" value=\"3\"/><float name=\"Speed\" value=\"30\"/>"         \
    "<float name=\"Fuel\" value=\"100\"/><float name=\"StoreCapacity\" value=\"1000\"/>"                          \
    "<object name=\"Prototype\"><float name=\"FuelConsumption\" value=\"6\"/></object></object>"                  \
    "</object>"                                                                                                   \
    "<object name=\"Airplanes\">"                                                                                 \
    "<object name=\"Fighter\"><integer name=\"Type\" value=\"1\"/><float name=\"Speed\" value=\"300\"/>"          \
    "<object name=\"Prototype\"><float name=\"MaxFuel\" value=\"100\"/>"                                            \
    "<float name=\"FuelConsumption\" value=\"60\"/></object></object>"                                            \
    "</object>"                                                                                                   \
    "<object name=\"Ammos\">"                                                                                     \
    "<object name=\"Ammo\"><float name=\"Weight\" value=\"1\"/></object>"                                         \
    "<object name=\"Shell\"><float name=\"Weight\" value=\"1\"/></object>"                                        \
    "</object>"                                                                                                   \
    "<object name=\"Resources\"><object name=\"Oil\"><float name=\"Weight\" value=\"1\"/></object></object>"      \
    "<object name=\"Formations\">"                                                                                \
    "<object name=\"Division_usa\"><string name=\"FishType\" value=\"Surface\"/></object>"                        \
    "<object name=\"Fighter_Group\"><string name=\"Kind\" value=\"Avia\"/></object>"                              \
    "</object>"                                                                                                   \
    "</object></root>"

// Both players over the fuel units; formations are made at sea at (10, 10)
// for the computer player (1) unless told otherwise.
struct SLFuelTestWorld : SLFormationTestWorld
{
    // The players are made in the body because makeFormationTestPlayers takes the whole world,
    // whose base part has by then been built from the parameters.
    SLFuelTestWorld() : SLFormationTestWorld(SL_FUEL_TEST_PARAMS) { ai = makeFormationTestPlayers(*this); }
    // The order of teardown matters and is spelled out here. Left to the language, ai would go
    // first, as a member of the derived struct, and the base's formations would outlive the
    // players they belong to.
    ~SLFuelTestWorld()
    {
        // Formations go while the players still exist, and the players go while the rest of the
        // base world still exists.
        formations.reset();
        ai.reset();
    }
    // The players were made for this very world, so a copy would have none of its own. Tests build
    // a fresh world instead.
    SLFuelTestWorld(const SLFuelTestWorld&) = delete;
    SLFuelTestWorld& operator=(const SLFuelTestWorld&) = delete;

    // A unit of the model with `fuel` in its tank.
    std::int32_t fuelled(const std::string& path, float fuel)
    {
        // The path names a table and a model, such as Ships.Destroyer. The amount is handed to the
        // unit as given, with no comparison here with the tank in the parameters. By those
        // parameters a ship given 12 has two hours' worth at 6 an hour, and a fighter given 60 has
        // one.
        const std::int32_t id = unit(path);
        get(id)->setFuel(fuel);
        // The id is returned rather than the unit because fleet and loadOil take ids, so the calls
        // can be nested.
        return id;
    }
    // Owner and type are independent: a fleet for player 0 is still a Division_usa unless the type
    // is given too. The parameters above declare two formation types, so type has to be
    // Division_usa or Fighter_Group. An empty list gives a formation without units.
    SLFormation& fleet(std::initializer_list<std::int32_t> unitIds, std::uint8_t owner = 1,
                       const std::string& type = "Division_usa")
    {
        SLFormation& made = formation(type);
        made.setOwner(owner);
        for (std::int32_t id : unitIds)
            made.addUnit(id, false);
        // Called once, after the last unit has joined, so that what the formation derives from its
        // units covers the whole list.
        made.updateParams();
        // Each fleet gets the same place, so two fleets of one test start together until the test
        // moves one of them.
        made.setPosition(10.0f, 10.0f);
        return made;
    }
    // The unit has to be one with a hold: the cruiser, the tanker and the freighter have a
    // StoreCapacity of 1000, while the other ships list none. Oil weighs 1, so 1000 of it matches
    // that capacity. The formation must be the one the unit belongs to, as the code does not look
    // it up.
    void loadOil(std::int32_t unitId, float oil, SLFormation& formation)
    {
        get(unitId)->getCargoHold()->add("Resources", "Oil", oil);
        // The cargo changed after fleet had already refreshed the formation, so the refresh is
        // repeated here; without it the formation could still answer from before the loading.
        formation.updateParams();
    }
    // Reads the unit's own tank and not the formation's total, so a test can tell which ship
    // burned or received fuel.
    float fuel(std::int32_t unitId) const { return get(unitId)->getFuel(); }

    // Owned here and released by the destructor, after the formations.
    std::unique_ptr<SLMainAI> ai;
};

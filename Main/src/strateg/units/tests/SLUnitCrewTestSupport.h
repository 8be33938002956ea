/*
 * Builds the game parameters as one XML string out of macros and hands it to the base test world,
 * then adds two players on top. The macros must agree with each other: a model's Type number, the
 * group it stands in by type and the table it lives in all describe the same model. Tests derive
 * from the world or use it directly, call make() for units and then change them through the
 * returned references. The manager behind those references belongs to the base world, so they must
 * not outlive it.
 */
#pragma once

// Small crews, a carrier and the training rates, for the crew, damage, name
// and person rules; two players ("usa" plays at this computer).

#include "SLMainAI.h"
#include "SLUnit.h"
#include "SLUnitTestSupport.h"

// Groups the models by type number and names the table each one lives in. The group has to match
// the Type value in SL_CREW_TEST_MODELS: Plane has Type 1, so it stands under "1" with the table
// Airplanes.
#define SL_CREW_TEST_BY_TYPE                                                                                  \
    "<object name=\"UnitsByType\"><object name=\"0\">"                                                       \
    "<object name=\"Boat\"><string name=\"ChildTable\" value=\"Ships\"/></object>"                           \
    "<object name=\"Carrier\"><string name=\"ChildTable\" value=\"Ships\"/></object>"                        \
    "<object name=\"Hulk\"><string name=\"ChildTable\" value=\"Ships\"/></object></object>"                  \
    "<object name=\"1\"><object name=\"Plane\"><string name=\"ChildTable\" value=\"Airplanes\"/></object>"   \
    "</object></object>"

// The models differ on purpose in what they leave out: Hulk has no Crew, and Boat has no
// AirplanesCount, so it offers no places for airplanes. Tests rely on the numbers, such as the 20
// airplane places of Carrier, so changing one here changes expected results elsewhere.
#define SL_CREW_TEST_MODELS                                                                                   \
    "<object name=\"Ships\">"                                                                                 \
    "<object name=\"Boat\"><integer name=\"Type\" value=\"0\"/><integer name=\"Crew\" value=\"10\"/>"         \
    "<integer name=\"MinCrew\" value=\"6\"/><integer name=\"Passengers\" value=\"9\"/>"                       \
    "<float name=\"Vitality\" value=\"1000\"/><float name=\"VitalityAA\" value=\"200\"/>"                     \
    "<object name=\"Prototype\"/>"                                                                            \
    "<object name=\"Mod43\"><string name=\"Name\" value=\"Sample_ai43\"/></object>"                           \
    "<object name=\"Mod45\"><string name=\"Name\" value=\"Sample_ai45\"/></object>"                           \
    "<object name=\"ModOld\"><string name=\"Name\" value=\"Sample_ai41\"/></object>"                          \
    "<object name=\"Mine\"><widestring name=\"Name\" value=\"RABhAHMAaAA=\"/></object></object>"             \
    "<object name=\"Carrier\"><integer name=\"Type\" value=\"0\"/><integer name=\"Crew\" value=\"10\"/>"      \
    "<integer name=\"AirplanesCount\" value=\"20\"/><string name=\"Airgroup\" value=\"SampleAirGroup\"/>"    \
    "<object name=\"Prototype\"/></object>"                                                                   \
    "<object name=\"Hulk\"><integer name=\"Type\" value=\"0\"/><float name=\"Vitality\" value=\"1000\"/>"     \
    "<object name=\"Prototype\"/></object></object>"                                                          \
    "<object name=\"Airplanes\">"                                                                             \
    "<object name=\"Plane\"><integer name=\"Type\" value=\"1\"/><integer name=\"Crew\" value=\"2\"/>"         \
    "<integer name=\"MinCrew\" value=\"1\"/><float name=\"Vitality\" value=\"10\"/>"                          \
    "<float name=\"VitalityAA\" value=\"0\"/><object name=\"Prototype\"/></object></object>"

// Theory and Hard raise recruits, Hard also prepared men; Shooting raises
// nobody.
#define SL_CREW_TEST_TRAINING                                                                                 \
    "<object name=\"Training\">"                                                                              \
    "<object name=\"Recruit\"><integer name=\"Theory\" value=\"10\"/><integer name=\"Shooting\" value=\"0\"/>" \
    "<integer name=\"Hard\" value=\"5\"/></object>"                                                           \
    "<object name=\"Prepared\"><integer name=\"Theory\" value=\"0\"/><integer name=\"Shooting\" value=\"0\"/>" \
    "<integer name=\"Hard\" value=\"4\"/></object></object>"

// Adjacent string literals are joined by the compiler, so the pieces must nest correctly as plain
// text; the object tags of GameParams open here and close in the last line.
#define SL_CREW_TEST_PARAMS                                                                                   \
    "<root><object name=\"GameParams\">" SL_UNIT_TEST_TYPES SL_CREW_TEST_BY_TYPE SL_CREW_TEST_MODELS          \
    SL_CREW_TEST_TRAINING "<object name=\"Countrys\"><integer name=\"USA\" value=\"1\"/>"                     \
    "<integer name=\"Japan\" value=\"2\"/></object></object></root>"

// Adds players to the unit world, so that units can have an owner.
struct SLCrewTestWorld : SLUnitTestWorld
{
    // The two ids follow the order in which the constructor creates the players, first "usa" and
    // then "japan"; swapping those calls would make the names wrong.
    static constexpr std::uint8_t USA = 0;
    static constexpr std::uint8_t JAPAN = 1;

    SLCrewTestWorld() : SLUnitTestWorld(SL_CREW_TEST_PARAMS)
    {
        ai.createPlayer("usa");
        ai.createPlayer("japan");
        ai.setMyPlayer("usa");
    }
    // A unit of the model's modification ("Prototype" unless named).
    SLUnit& make(const std::string& path, std::uint8_t owner = NO_OWNER, const std::string& modification = "Prototype")
    {
        // The path must name a model of the parameters and the modification one of its child
        // objects, because the unit found by the new id is dereferenced without a check.
        const std::int32_t id = manager->createUnit(path, model(path + "." + modification));
        SLUnit& unit = *manager->getUnit(id);
        if (owner != NO_OWNER)
            unit.setOwner(owner);
        return unit;
    }

    // Marks that no owner was asked for: make() then skips setOwner() and the unit keeps the owner
    // it was created with.
    static constexpr std::uint8_t NO_OWNER = 255;
    // As a member of the derived world it is constructed after the base has taken the parameters,
    // and destroyed before the base goes.
    SLMainAI ai;
};

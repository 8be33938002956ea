/*
 * Supplies the parameters and the builders that the join and landing tests share. The macros put
 * together one XML text of unit types, models and formation types, and SLJoinTestWorld hands it to
 * its base world. On top of that, holding() makes a formation with units, airGroupOf() hangs one
 * under a carrier, and givePilots() mans the airplanes. Many expected answers rest on the numbers
 * in this text, so a change here moves results in several tests.
 */
#pragma once

// A world for joins and landings: formation types with their "Type" and
// hierarchy level, a carrier that carries "Carrier_Fighter_Group" of two
// airplanes, and airplanes that stand on carriers, on land or on water.

#include "SLFormationTestSupport.h"
#include "SLMen.h"

#include <initializer_list>
#include <string>

// Unit types: Cruiser 0, Fighter 1, Tanker 2, Transport 3, Submarine 4,
// FlyingBoat 5, Bomber 6.  Airplane models: Fighter (carrier), LandFighter
// (land), FlyBoat (water), Bomber (carrier, a type the carrier group's
// contents leave out).  A carrier group's contents hold two fighters.
#define SL_JOIN_TEST_FORMATION(name, type, level, extra)                                                       \
    "<object name=\"" name "\"><string name=\"Type\" value=\"" type "\"/>"                                       \
    "<integer name=\"HierarchyLevel\" value=\"" level "\"/>" extra "</object>"
// Leaves the object of the unit type open, so that a caller can add further models before closing
// it. Each use therefore needs its own closing "</object>": type 0 adds the Carrier first and then
// closes twice, once for the Carrier and once for the type.
#define SL_JOIN_TEST_UNIT_TYPE(name, table, model)                                                              \
    "<object name=\"" name "\"><object name=\"" model "\"><string name=\"ChildTable\" value=\"" table "\"/></object>"
// The airplanes share one speed and differ by unit type and basing. The empty "Prototype" is there
// for each model, as it is for the ships.
#define SL_JOIN_TEST_AIRPLANE(name, type, basing)                                                               \
    "<object name=\"" name "\"><integer name=\"Type\" value=\"" type "\"/><float name=\"Speed\" value=\"400\"/>" \
    "<string name=\"Basing\" value=\"" basing "\"/><object name=\"Prototype\"/></object>"
// Some entries differ on purpose. Carrier has unit type 0 like Cruiser and stands out by its
// "Airgroup" and "AirplanesCount". Carrier_Group_usa has the "Type" and level of a division, so it
// ranks with Division_usa and below Fleet_usa. Reserve_Squadron is a squadron without "Kind", and
// TransUnitFormation has neither "Type" nor level. Two limits of 2 exist side by side: the
// carrier's "AirplanesCount" and the fighters in the contents of Carrier_Group_usa.
#define SL_JOIN_TEST_PARAMS                                                                                    \
    "<root><object name=\"GameParams\">"                                                                       \
    "<object name=\"UnitsType\">"                                                                              \
    "<object name=\"Cruiser\"><integer name=\"Num\" value=\"0\"/></object>"                                    \
    "<object name=\"Fighter\"><integer name=\"Num\" value=\"1\"/></object>"                                    \
    "<object name=\"Tanker\"><integer name=\"Num\" value=\"2\"/></object>"                                     \
    "<object name=\"Transport\"><integer name=\"Num\" value=\"3\"/></object>"                                  \
    "<object name=\"Submarine\"><integer name=\"Num\" value=\"4\"/></object>"                                  \
    "<object name=\"FlyingBoat\"><integer name=\"Num\" value=\"5\"/></object>"                                 \
    "<object name=\"Bomber\"><integer name=\"Num\" value=\"6\"/></object>"                                     \
    "</object>"                                                                                                \
    "<object name=\"UnitsByType\">"                                                                            \
    SL_JOIN_TEST_UNIT_TYPE("0", "Ships", "Cruiser")                                                            \
    "<object name=\"Carrier\"><string name=\"ChildTable\" value=\"Ships\"/></object></object>"                 \
    SL_JOIN_TEST_UNIT_TYPE("1", "Airplanes", "Fighter")                                                        \
    "<object name=\"LandFighter\"><string name=\"ChildTable\" value=\"Airplanes\"/></object></object>"         \
    SL_JOIN_TEST_UNIT_TYPE("5", "Airplanes", "FlyBoat") "</object>"                                            \
    SL_JOIN_TEST_UNIT_TYPE("6", "Airplanes", "Bomber") "</object>"                                             \
    "</object>"                                                                                                \
    "<object name=\"Ships\">"                                                                                  \
    "<object name=\"Cruiser\"><integer name=\"Type\" value=\"0\"/><float name=\"Speed\" value=\"30\"/>"        \
    "<integer name=\"Passengers\" value=\"40\"/><object name=\"Prototype\"/></object>"                         \
    "<object name=\"Carrier\"><integer name=\"Type\" value=\"0\"/><float name=\"Speed\" value=\"20\"/>"        \
    "<string name=\"Airgroup\" value=\"Carrier_Fighter_Group\"/><integer name=\"AirplanesCount\" value=\"2\"/>" \
    "<object name=\"Prototype\"/></object>"                                                                    \
    "</object>"                                                                                                \
    "<object name=\"Airplanes\">"                                                                              \
    SL_JOIN_TEST_AIRPLANE("Fighter", "1", "Carrier")                                                           \
    SL_JOIN_TEST_AIRPLANE("LandFighter", "1", "Land")                                                          \
    SL_JOIN_TEST_AIRPLANE("FlyBoat", "5", "FlyBoat")                                                           \
    SL_JOIN_TEST_AIRPLANE("Bomber", "6", "Carrier")                                                            \
    "</object>"                                                                                                \
    "<object name=\"Formations\">"                                                                             \
    SL_JOIN_TEST_FORMATION("Division_usa", "Division", "1", "")                                                \
    SL_JOIN_TEST_FORMATION("Division_japan", "Division", "1", "")                                              \
    SL_JOIN_TEST_FORMATION("Fleet_usa", "Fleet", "2", "")                                                      \
    SL_JOIN_TEST_FORMATION("Carrier_Group_usa", "Division", "1", "")                                           \
    SL_JOIN_TEST_FORMATION("Reserve_Squadron", "Squadron", "0", "")                                            \
    SL_JOIN_TEST_FORMATION("Carrier_Fighter_Group", "Squadron", "0", "<string name=\"Kind\" value=\"Avia\"/>") \
    SL_JOIN_TEST_FORMATION("Fighter_Squadron", "Squadron", "0", "<string name=\"Kind\" value=\"Avia\"/>")      \
    SL_JOIN_TEST_FORMATION("Bomber_Squadron", "Squadron", "0", "<string name=\"Kind\" value=\"Avia\"/>")       \
    SL_JOIN_TEST_FORMATION("ShipWater_Group", "Squadron", "0", "<string name=\"Kind\" value=\"Avia\"/>")       \
    "<object name=\"TransUnitFormation\"/>"                                                                    \
    "</object>"                                                                                                \
    "<object name=\"FormationsContents\"><object name=\"Carrier_Group_usa\">"                                  \
    "<object name=\"Fighter\"><integer name=\"Count\" value=\"2\"/></object>"                                  \
    "</object></object>"                                                                                       \
    "</object></root>"

// Adds no state of its own, so that tests can use the formations, units, host and log of the base
// world directly beside the two builders.
struct SLJoinTestWorld : SLFormationTestWorld
{
    SLJoinTestWorld() : SLFormationTestWorld(SL_JOIN_TEST_PARAMS) {}

    // A formation of the type holding new units of the models
    // ("Ships.Cruiser", "Airplanes.Fighter").
    SLFormation& holding(const std::string& type, std::initializer_list<const char*> models)
    {
        // An empty list of models is allowed and gives a formation of the type without units; an
        // air group with free room is made that way.
        SLFormation& made = formation(type);
        for (const char* model : models)
            made.addUnit(unit(model), false);
        // Once after the last unit, so that the params cover the whole formation and not a part of
        // it.
        made.updateParams();
        return made;
    }

    // The carrier's air group, bound to it both ways, as a child of the
    // carrier's formation.
    SLFormation& airGroupOf(std::int32_t carrierId, std::initializer_list<const char*> models)
    {
        // Made as a formation of its own first; until the steps below it has neither parent nor
        // carrier.
        SLFormation& group = holding("Carrier_Fighter_Group", models);
        // The carrier must already be in a formation, because the pointer is used without a check.
        // Units made through holding() meet this.
        SLFormation* carrierFormation = get(carrierId)->getFormation();
        // The tree and the binding to the carrier are separate links. Without this one the
        // airplanes would be missing from getAllUnits() of the carrier's formation.
        carrierFormation->attachChild(&group);
        get(carrierId)->setAirgroupId(group.getId());
        // The other half of the binding: the carrier names the group and the group names the
        // carrier. A merge test checks that both ids survive a move to another formation.
        group.setCarrierId(carrierId);
        // Comes last, when the child is attached and bound, so the params of the tree take the new
        // airplanes into account.
        carrierFormation->updateRootParams();
        return group;
    }
};

// Pilots of one level (mood 0.5, so a level's experience is the level + 1)
// aboard every airplane of the formation.
inline void givePilots(SLFormationTestWorld& world, const SLFormation& formation, int level)
{
    // Goes through getAllUnits(), so airplanes in child formations get pilots too. Units added
    // later get none, which is why the squadron is filled before this is called.
    for (std::int32_t id : formation.getAllUnits())
    {
        SLMen& men = world.get(id)->getMen();
        men.addMen(1, level, 1, 0.5f);
        // The mood has to stand at 0.5 before the experience is worked out, or the rule of level +
        // 1 would not hold: level 3 is to give 4.
        men.setMood(0.5f);
        // Last, as it works from the men and the mood set just above.
        men.updateExperience();
    }
}

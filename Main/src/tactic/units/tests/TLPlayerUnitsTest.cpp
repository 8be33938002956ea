/*
 * Counts a player's units by kind against one mixed fleet. The fixture's add() builds a unit,
 * files it in the list under test and returns a reference, so a test can put the unit out of the
 * fight after the list has accepted it. A table of filter combinations is then run over that same
 * fleet.
 */
#include "TLPlayerUnits.h"

#include "TLUnitTemplateInfo.h"
#include "UnitManagerTestSupport.h"

#include <gtest/gtest.h>

namespace
{
class TLPlayerUnitsTest : public UnitManagerFixture
{
protected:
    enum Kind { PLANE, SHIP, GROUND, SUBMARINE };

    // A unit of player 2 of that kind, listed, left as the caller then sets it.
    TLUnit& add(const std::string& name, Kind kind)
    {
        const std::uint32_t plane = kind == PLANE ? TLUnit::UF_IS_PLANE : 0u;
        units.push_back(unit(name, TLUnit::UF_UPDATEABLE | plane));
        TLUnit& added = *units.back();
        added.PlayerID = 2;
        added.IsShip = kind != PLANE;
        added.IsGround = kind == GROUND;
        // A submarine differs from a ship only by its template, whose Icon the test sets; IsShip
        // is true for both.
        if (kind == SUBMARINE)
            added.setTemplateParams(&submarineInfo);
        EXPECT_TRUE(list.addUnit(&added));
        return added;
    }

    TLPlayerUnits list{2, nullptr};
    TLUnitTemplateInfo submarineInfo;
    // Holds a reference to each unit, while the list is handed only the raw address.
    std::vector<TLUnitRef> units;
};
}

TEST_F(TLPlayerUnitsTest, countsTheFightingUnitsOfTheAskedKinds)
{
    submarineInfo.Icon = "Submarine";
    add("Plane1", PLANE);
    add("Plane2", PLANE);
    add("Ship1", SHIP);
    add("Sub1", SUBMARINE);
    add("Sub2", SUBMARINE);
    add("Gun1", GROUND);
    // Those out of the fight count nowhere.
    add("DeadPlane", PLANE).IsDead = true;
    add("GoneShip", SHIP).Flags |= TLUnit::UF_LEFT_BATTLE;
    add("IdleSub", SUBMARINE).Flags |= TLUnit::UF_INACTIVE;
    add("DeadGun", GROUND).IsDead = true;
    // All ten are filed, the four out of the fight included, so the lower counts below come from
    // filtering and not from refused units.
    ASSERT_EQ(10u, list.getUnits().size());

    // Guns carry IsShip as well as IsGround, yet the ships row expects 3: Ship1, Sub1 and Sub2.
    // With aircraft, ships and ground together that is 2 + 3 + 1 = 6.
    struct Case { bool aircraft, ships, ground, submarines; std::int32_t count; };
    const Case cases[] = {
        {true, false, false, false, 2},
        {false, true, false, false, 3},   // submarines are ships too
        {false, false, true, false, 1},
        {true, true, true, false, 6},
        {false, false, false, false, 0},
        {false, false, false, true, 2},
        {true, true, true, true, 2},      // submarines alone
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.aircraft) + std::to_string(c.ships) + std::to_string(c.ground)
                     + std::to_string(c.submarines));
        EXPECT_EQ(c.count, list.countUnits(c.aircraft, c.ships, c.ground, false, c.submarines));
    }
}

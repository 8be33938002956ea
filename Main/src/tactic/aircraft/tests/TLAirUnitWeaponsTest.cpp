#include "AircraftTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
class TLAirUnitWeaponsTest : public AircraftFixture
{
protected:
    // Bombs "wn_bomb_a" and "wn_bomb_b", torpedo "wn_torpedo", depth
    // charge "wn_deep", defined once for the whole program.
    void defineLoad()
    {
        defineProjectile("wn_bomb_a");
        defineProjectile("wn_bomb_b");
        TLUnitTemplateInfo& torpedo = defineProjectile("wn_torpedo");
        torpedo.IsBomb = false;
        torpedo.IsTorpedo = true;
        TLUnitTemplateInfo& deep = defineProjectile("wn_deep");
        deep.IsBomb = false;
        deep.IsDeepBomb = true;
        defineAircraft("wn_plane", "TorpedoBomber");
    }
};
} // namespace

TEST_F(TLAirUnitWeaponsTest, weaponDroppedNextIsTheCurrentTypeWhenOfTheAskedKind)
{
    defineLoad();
    struct Case
    {
        const char* current;
        std::map<std::string, std::int32_t> load;
        const char* bomb;
        const char* torpedo;
        const char* deep;
    };
    const Case cases[] = {
        // The current type wins over the first of its kind in name order.
        {"wn_bomb_b", {{"wn_bomb_a", 1}, {"wn_bomb_b", 1}, {"wn_torpedo", 1}}, "wn_bomb_b", "wn_torpedo", ""},
        {"wn_torpedo", {{"wn_bomb_a", 1}, {"wn_bomb_b", 1}, {"wn_torpedo", 1}}, "wn_bomb_a", "wn_torpedo", ""},
        {"wn_deep", {{"wn_bomb_b", 2}, {"wn_deep", 1}}, "wn_bomb_b", "", "wn_deep"},
        // Spent types are never found, and nothing at all gives empty names.
        {"wn_torpedo", {{"wn_bomb_a", 0}, {"wn_torpedo", 3}}, "", "wn_torpedo", ""},
        {"", {}, "", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.current);
        TLAirUnit& plane = addAircraft("p", "wn_plane");
        plane.getAmmo()->availableBombs = c.load;
        plane.getAmmo()->CurrentAvailableBomb = c.current;
        EXPECT_EQ(c.bomb, plane.getCurrentBombName(true));
        EXPECT_EQ(c.torpedo, plane.getCurrentBombName(false));
        EXPECT_EQ(c.deep, plane.getCurrentDeepBombName());
    }
}

TEST_F(TLAirUnitWeaponsTest, aircraftWithoutAmmunitionDropsNothing)
{
    defineLoad();
    const TLAirUnit& plane = addAircraft("p", "wn_plane");
    EXPECT_EQ("", plane.getCurrentBombName(true));
    EXPECT_EQ("", plane.getCurrentBombName(false));
    EXPECT_FALSE(plane.hasAnyAmmo());
}

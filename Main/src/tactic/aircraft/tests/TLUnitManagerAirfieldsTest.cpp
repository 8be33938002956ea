/*
 * Checks what the unit manager answers about a player's airfields: how many aircraft he has, which
 * airfield is his first, and which ones are ready. The fixture places airfields and aircraft by
 * hand and sets owner, flags and held planes directly, so each expected list or count follows from
 * that setup. The last test also follows the catapult areas, which are shown and hidden for the
 * ready airfields and need a living area manager.
 */
#include "AirfieldParkingTestSupport.h"
#include "TLArea.h"
#include "TLAreaManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class TLUnitManagerAirfieldsTest : public AirfieldParkingFixture
{
protected:
    // Keeps the order of the list, so comparing names also checks the sorting.
    std::vector<std::string> namesOf(const std::vector<TLAirstripUnit*>& airfields) const
    {
        std::vector<std::string> names;
        for (const TLAirstripUnit* airfield : airfields)
            names.push_back(airfield->Name);
        return names;
    }
    TLAirstripUnit& typedAirfield(const std::string& name, std::int32_t type, std::int32_t player)
    {
        // The unit count goes into z, so each new airfield stands 1000 further out than one made
        // with one unit fewer.
        TLAirstripUnit& strip = airfield(name, Ogre::Vector3(0, 0, 1000.0f * manager->getUnits().size()),
                                         type == TLAirstripUnit::AS_CATAPULT, ObjectAttributeRef(), nullptr, player);
        // The call above is only told whether this is a catapult; land and water are told apart by
        // the type set here.
        strip.AirStripType = type;
        return strip;
    }
};
} // namespace

TEST_F(TLUnitManagerAirfieldsTest, thePlayersAircraftCountTheFlyingOnesAndThoseHisAirfieldsLaunch)
{
    TLAirstripUnit& strip = typedAirfield("Strip", TLAirstripUnit::AS_LAND, 0);
    TLAirstripUnit& enemyStrip = typedAirfield("EnemyStrip", TLAirstripUnit::AS_LAND, 1);
    typed("Flying1", "F1M", Ogre::Vector3(0, 300, 0));
    typed("Flying2", "F1M", Ogre::Vector3(0, 300, 0));
    TLAirUnit& parkedPlane = typed("Parked", "F1M", Ogre::Vector3::ZERO);
    parkedPlane.setFlags(TLUnit::UF_INACTIVE);
    hold(strip, parkedPlane, 3);
    // Neither a plane that has left the battle nor a dead one may count, though both still belong
    // to player 0.
    typed("Gone", "F1M", Ogre::Vector3::ZERO).setFlags(TLUnit::UF_LEFT_BATTLE);
    typed("Dead", "F1M", Ogre::Vector3::ZERO).setDead(true);
    for (const char* name : {"Launching1", "Launching2"})
    {
        TLAirUnit& launching = typed(name, "F1M", Ogre::Vector3::ZERO);
        launching.setFlags(TLUnit::UF_INACTIVE);
        hold(strip, launching, 4);
    }
    TLAirUnit& enemy = typed("Enemy", "F1M", Ogre::Vector3(0, 300, 0));
    enemy.PlayerID = 1;
    TLAirUnit& enemyLaunching = typed("EnemyLaunching", "F1M", Ogre::Vector3::ZERO);
    enemyLaunching.PlayerID = 1;
    enemyLaunching.setFlags(TLUnit::UF_INACTIVE);
    hold(enemyStrip, enemyLaunching, 4);

    // Player 0 has two flying planes and two held with 4, which makes 4; the parked one, held with
    // 3, stays out. Player 1 has one flying and one held with 4, which makes 2.
    EXPECT_EQ(4, manager->countPlayerPlanes(0));
    EXPECT_EQ(2, manager->countPlayerPlanes(1));
    EXPECT_EQ(0, manager->countPlayerPlanes(2));
}

TEST_F(TLUnitManagerAirfieldsTest, theFirstAirfieldIsThePlayersFirstByName)
{
    // B_field is added before A_field, so an answer in order of creation would fail. 0_enemy sorts
    // before both, so ignoring the owner would fail as well.
    typedAirfield("B_field", TLAirstripUnit::AS_LAND, 0);
    TLAirstripUnit& first = typedAirfield("A_field", TLAirstripUnit::AS_WATER, 0);
    typedAirfield("0_enemy", TLAirstripUnit::AS_LAND, 1);

    EXPECT_EQ(&first, manager->getFirstAirfield(0));
    EXPECT_EQ("0_enemy", manager->getFirstAirfield(1)->Name);
    EXPECT_EQ(nullptr, manager->getFirstAirfield(3));
}

TEST_F(TLUnitManagerAirfieldsTest, readyAirfieldsAreTheWaterOnesAndTheFreeCatapultsAndTheirAreasShowForThem)
{
    // Must exist, with its factories registered, before the airfields create their catapult areas.
    TLAreaManager areas(world.scene);
    areas.registerStandardFactories();
    TLAirstripUnit& water = typedAirfield("Water", TLAirstripUnit::AS_WATER, 0);
    TLAirstripUnit& free = typedAirfield("Free", TLAirstripUnit::AS_CATAPULT, 0);
    TLAirstripUnit& busy = typedAirfield("Busy", TLAirstripUnit::AS_CATAPULT, 0);
    hold(busy, typed("Aboard", "OS2U", Ogre::Vector3::ZERO), 3);
    TLAirstripUnit& land = typedAirfield("Land", TLAirstripUnit::AS_LAND, 0);
    TLAirstripUnit& enemyWater = typedAirfield("EnemyWater", TLAirstripUnit::AS_WATER, 1);
    // Called for the land airfield too, which is expected to end up without an area.
    for (TLAirstripUnit* strip : {&water, &free, &busy, &land, &enemyWater})
        strip->createCatapultArea();

    struct Case
    {
        std::int32_t player;
        bool onlyWater;
        std::vector<std::string> ready;
    };
    // Player -1 stands for all players. Busy is missing from each list because it holds a plane,
    // and Land because it is neither water nor catapult. The names come sorted, so Free precedes
    // Water although it was made later.
    const Case cases[] = {
        {0, true, {"Water"}},
        {0, false, {"Free", "Water"}},
        {-1, true, {"EnemyWater", "Water"}},
        {1, false, {"EnemyWater"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.player);
        // Starts with an entry that is never ready, so the test fails if the call appends to the
        // list instead of replacing it.
        std::vector<TLAirstripUnit*> out{&land};
        EXPECT_EQ(static_cast<std::int32_t>(c.ready.size()), manager->getReadyAirfields(c.player, out, c.onlyWater));
        EXPECT_EQ(c.ready, namesOf(out));
    }

    manager->notifyReadyAirfields(0, 1, false);
    EXPECT_TRUE(water.CatapultArea->isVisible());
    EXPECT_TRUE(free.CatapultArea->isVisible());
    EXPECT_FALSE(busy.CatapultArea->isVisible());
    EXPECT_FALSE(enemyWater.CatapultArea->isVisible());
    EXPECT_EQ(nullptr, land.CatapultArea);
    // Hiding is limited to water airfields here, so Free keeps the visibility it got from the call
    // before.
    manager->notifyReadyAirfields(0, 0, true);
    EXPECT_FALSE(water.CatapultArea->isVisible());
    EXPECT_TRUE(free.CatapultArea->isVisible());

    // The area manager is local to this test while the unit manager belongs to the fixture. The
    // airfields hold pointers to their areas, so they are removed, and the manager updated, while
    // the area manager still lives.
    for (const char* name : {"Water", "Free", "Busy", "Land", "EnemyWater"})
        manager->remove(name);
    manager->update(0.03f);
}

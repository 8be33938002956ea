// What the local pilot of a seaplane or a flying boat is shown in the sample
// battle: the areas on the water where his airfields take him in.

#include "TLSampleFightSupport.h"

#include "AINode.h"
#include "TLAISupervisor.h"
#include "TLAirUnit.h"
#include "TLArea.h"
#include "TLAirstripUnit.h"

#include <string>

// Named apart: the test programs compile their sources in batches.
namespace water_landing_areas
{
using namespace sample_fight;

constexpr std::uint32_t SEED = 42;

TLUnit* made(StagedGame& game, const std::string& name, const std::string& type, const Ogre::Vector3& at)
{
    return TLAISupervisor::createDefaultUnitModification(
        name, type, 0, appendNewAINode(game.level->getPlayerData(0).aiRoots), at, false, "", "");
}

TEST(TacticLevelWaterLandingAreas, theLocalPilotsSeaplaneShowsHisFreeCatapultsAndWaterAirfieldsAFlyingBoatOnlyTheLatter)
{
    SKIP_WITHOUT_DISPLAY();
    SampleBattleRun battle(SEED);
    ASSERT_TRUE(battle.started());
    StagedGame& game = battle.game;
    ASSERT_TRUE(game.frame());
    TacticLevelModule& level = *game.level;
    TLUnitManager& units = *level.getUnitManager();
    // A water airfield and a cruiser's catapult at sea, east of the island.
    auto* water = dynamic_cast<TLAirstripUnit*>(
        units.instantiate(level.getUnitRoot(), "Airstrip", "SeaField", true, "Airstrips").get());
    ASSERT_NE(nullptr, water);
    water->PlayerID = level.getMyPlayerNum();
    water->setPosition(Ogre::Vector3(6000, 0, -3000));
    ASSERT_NE(nullptr, made(game, "HomeCruiser", "SampleCruiser", Ogre::Vector3(6000, 0, 3000)));
    auto* catapult = dynamic_cast<TLAirstripUnit*>(
        units.instantiateSubUnit(units.getUnit("HomeCruiser"), "sample_catapult", "HomeCatapult", true).get());
    ASSERT_NE(nullptr, catapult);
    water->update();
    catapult->update();
    ASSERT_EQ(TLAirstripUnit::AS_WATER, water->AirStripType);
    ASSERT_NE(nullptr, water->CatapultArea);
    ASSERT_NE(nullptr, catapult->CatapultArea);
    TLUnit* seaplane = made(game, "Floater", "SampleSeaplane", Ogre::Vector3(0, 600, -6000));
    // The sample flying boat has no model of its own: a seaplane based as one.
    auto* boat = dynamic_cast<TLAirUnit*>(made(game, "Boat", "SampleSeaplane", Ogre::Vector3(0, 600, -6500)));
    TLUnit* fighter = made(game, "Fighter", "SampleFighter", Ogre::Vector3(0, 600, -7000));
    ASSERT_NE(nullptr, seaplane);
    ASSERT_NE(nullptr, boat);
    ASSERT_NE(nullptr, fighter);
    boat->Basing = TLAirUnit::BK_FLY_BOAT;
    const int me = level.getMyPlayerNum();

    level.setPlayerUnit(me, seaplane);
    level.showWaterLandingAreas();
    EXPECT_TRUE(water->CatapultArea->isVisible());
    EXPECT_TRUE(catapult->CatapultArea->isVisible());
    level.updatePlayerAirstrips(false);
    EXPECT_FALSE(water->CatapultArea->isVisible());
    EXPECT_FALSE(catapult->CatapultArea->isVisible());

    level.setPlayerUnit(me, boat);
    level.updatePlayerAirstrips(true);
    EXPECT_TRUE(water->CatapultArea->isVisible());
    EXPECT_FALSE(catapult->CatapultArea->isVisible());

    // Leaving the boat takes its marks away; a pilot of anything else
    // changes nothing.
    level.setPlayerUnit(me, fighter);
    EXPECT_FALSE(water->CatapultArea->isVisible());
    level.updatePlayerAirstrips(true);
    EXPECT_FALSE(water->CatapultArea->isVisible());

    // A seaplane launched off the catapult shows them to the seaplane's
    // pilot as it leaves.
    level.setPlayerUnit(me, seaplane);
    level.updatePlayerAirstrips(false);
    TLUnit* slung = made(game, "Slung", "SampleSeaplane", Ogre::Vector3(6000, 0, 3000));
    ASSERT_NE(nullptr, slung);
    catapult->addAirplane(slung);
    catapult->launchPlane(slung);
    ASSERT_EQ(1u, catapult->ControlledUnits.count("Slung"));
    for (int step = 0; step < 1000 && !catapult->ControlledUnits.empty(); ++step)
    {
        EXPECT_FALSE(catapult->CatapultArea->isVisible());
        catapult->update();
    }
    EXPECT_TRUE(catapult->ControlledUnits.empty());
    EXPECT_TRUE(water->CatapultArea->isVisible());
    EXPECT_TRUE(catapult->CatapultArea->isVisible());

    level.setPlayerUnit(me, nullptr);
    expectCleanEnd(battle.end());
}
}

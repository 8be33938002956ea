/*
 * Follows the map marker of a battle in theSLFishManager: createMarker() stores the marker's id in
 * FishId, which is -1 before that call and again after releaseParticipants(). Releasing the
 * participants removes the marker, while destroying the SLBattle alone leaves it in place.
 */
#include "SLBattle.h"

#include "SLBattleFish.h"
#include "SLMarkerTestSupport.h"

#include <gtest/gtest.h>

TEST(SLBattleMarker, isABattleMarkerAtTheBattleThatNamesIt)
{
    MarkerBoard board;
    SLBattle battle(6);
    EXPECT_EQ(battle.FishId, -1);
    // Set before createMarker(), because the new marker is expected at exactly this position.
    battle.PosX = 200.0f;
    battle.PosY = 300.0f;
    battle.createMarker();
    ASSERT_NE(battle.FishId, -1);
    auto* marker = dynamic_cast<SLBattleFish*>(theSLFishManager->getFish(battle.FishId));
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->getKind(), "battle");
    EXPECT_EQ(marker->getBattleId(), 6);
    EXPECT_EQ(marker->getMapPosition(), Ogre::Vector2(200.0f, 300.0f));
}

TEST(SLBattleMarker, staysWhenTheBattleIsDestroyed)
{
    MarkerBoard board;
    std::int32_t fish = -1;
    {
        SLBattle battle(2);
        battle.createMarker();
        fish = battle.FishId;
    }
    ASSERT_NE(fish, -1);
    EXPECT_NE(theSLFishManager->getFish(fish), nullptr);
}

TEST(SLBattleMarker, goesWhenTheBattleReleasesItsParticipants)
{
    MarkerBoard board;
    SLBattle battle(4);
    battle.createMarker();
    // Copied first, because releaseParticipants() puts FishId back to -1.
    const std::int32_t fish = battle.FishId;
    ASSERT_NE(theSLFishManager->getFish(fish), nullptr);
    battle.releaseParticipants();
    EXPECT_EQ(battle.FishId, -1);
    EXPECT_EQ(theSLFishManager->getFish(fish), nullptr);
}

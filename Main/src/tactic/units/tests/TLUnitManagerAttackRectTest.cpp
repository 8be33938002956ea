/*
 * The tests drive the attack order that a player gives by a screen rectangle. A query made from
 * the fixture's manager is handed in as if it had come from the net, and the selected units'
 * EnemiesNames show which targets were caught. The synchronised random position is read before and
 * after the order, since machines that draw a different number of times fall out of step. The last
 * test takes a query through its byte form and back.
 */
#include "NetDataChunk.h"
#include "OgreExt/Math.h"
#include "SelectionTestSupport.h"
#include "TLRectQuery.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
// The selection of player 0 attacks what the screen's quarter right of and
// above its centre catches: the world square (0..50, 0..50) at z = 0.
class TLUnitManagerAttackRectTest : public SelectionFixture
{
protected:
    const OgreExt::ScreenRect quarter = OgreExt::ScreenRect::fromCorners(0.5f, 0.5f, 0.0f, 0.0f);

    // A failed expectation here is reported but does not stop the test: the ASSERT macros need a
    // void function, and this one returns the query.
    TLRectQuery query()
    {
        TLRectQuery made;
        EXPECT_TRUE(manager->makeRectQuery(quarter, TLUnit::UF_SELECTABLE, made));
        return made;
    }
    // Runs the command of `player` and answers the synchronised draws.
    int attack(std::int32_t player)
    {
        TLRectQuery made = query();
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        manager->sendInAttackByRectFromNet(player, made);
        // The difference is cut back to 16 bits, so a position that wraps still counts right: from
        // 65534 to 2 gives 4.
        return static_cast<std::uint16_t>(OgreExt::Math::GetRandomPos() - before);
    }
    // The unit stands at (-500, -500), outside the quarter, so it is no target itself.
    // IsUserTarget starts true so that a test can see the order clear it.
    TLUnitRef own(const std::string& name)
    {
        TLUnitRef unit = place(name, 0, {-500, -500, 0});
        unit->IsUserTarget = true;
        manager->selectUnitFromNet(0, name);
        return unit;
    }
    using Names = std::vector<std::string>;
};
}

TEST_F(TLUnitManagerAttackRectTest, TargetsAreTheCaughtUnitsOfOtherSides)
{
    const TLUnitRef a = own("A");
    const TLUnitRef b = own("B");
    place("Enemy1", 1, {10, 10, 0});
    place("Friend", 0, {15, 15, 0});
    place("Enemy2", 2, {20, 20, 0});
    // Torpedo and missile belong to an enemy and stand inside the square, so their flag alone must
    // keep them out.
    place("Torpedo", 1, {25, 25, 0})->Flags |= TLUnit::UF_TORPEDO;
    place("Missile", 1, {25, 30, 0})->Flags |= TLUnit::UF_MISSILE;
    place("Outside", 1, {90, 20, 0});
    place("Hidden", 1, {30, 30, 0})->setVisibleForPlayer(0, false);
    // One draw per target, one per own selected unit.
    EXPECT_EQ(4, attack(0));
    for (const TLUnitRef& unit : {a, b})
    {
        EXPECT_EQ((Names{"Enemy1", "Enemy2"}), unit->EnemiesNames);
        EXPECT_FALSE(unit->IsUserTarget);
    }
}

TEST_F(TLUnitManagerAttackRectTest, HiddenUnitsAreTargetsInNetworkPlayOnly)
{
    const TLUnitRef a = own("A");
    place("Hidden", 1, {30, 30, 0})->setVisibleForPlayer(0, false);
    EXPECT_EQ(0, attack(0));
    EXPECT_TRUE(a->EnemiesNames.empty());
    host.networkPlay = true;
    // One target and one selected unit make two draws.
    EXPECT_EQ(2, attack(0));
    EXPECT_EQ((Names{"Hidden"}), a->EnemiesNames);
}

TEST_F(TLUnitManagerAttackRectTest, NothingCaughtOrNothingSelectedDrawsNothing)
{
    const TLUnitRef a = own("A");
    place("Far", 1, {90, 90, 0});
    // With no target the order draws nothing, not even for the selected unit, and leaves its user
    // target standing.
    EXPECT_EQ(0, attack(0));
    EXPECT_TRUE(a->EnemiesNames.empty());
    EXPECT_TRUE(a->IsUserTarget);

    place("Near", 1, {10, 10, 0});
    manager->unselectAllFromNet(0);
    EXPECT_EQ(0, attack(0));
}

TEST_F(TLUnitManagerAttackRectTest, OtherPlayersSelectedUnitsAreLeftAlone)
{
    own("A");
    const TLUnitRef ally = place("Ally", 1, {-400, -400, 0});
    // Player 0 selects a unit that belongs to player 1; ownership, not selection alone, decides
    // who attacks.
    manager->selectUnitFromNet(0, "Ally");
    place("Enemy", 2, {10, 10, 0});
    attack(0);
    EXPECT_TRUE(ally->EnemiesNames.empty());
}

// The receiver's own player decides nothing: deploy mode and side are the
// commander's, so every machine catches the same units.
TEST_F(TLUnitManagerAttackRectTest, SameTargetsWhateverTheLocalPlayer)
{
    const TLUnitRef a = own("A");
    place("Enemy1", 1, {10, 10, 0});
    place("Enemy2", 2, {20, 20, 0});
    // Player 1 deploys: a test by his eyes would catch his units only.
    host.deployingPlayer = 1;
    for (int local : {0, 1})
    {
        host.myPlayer = local;
        host.mySide = local;
        // Cleared so that the second pass cannot succeed on the names left by the first.
        a->EnemiesNames.clear();
        EXPECT_EQ(3, attack(0)) << local;
        EXPECT_EQ((Names{"Enemy1", "Enemy2"}), a->EnemiesNames) << local;
    }
}

TEST_F(TLUnitManagerAttackRectTest, QueryRoundTripsThroughItsWireForm)
{
    TLRectQuery sent = query();
    sent.flagMask = 0xA5A5F00Fu;
    sent.cameraRight = Ogre::Vector3(0.25f, -0.5f, 0.75f);
    auto chunk = std::make_unique<NetDataChunk>();
    appendRectQuery(*chunk, sent);
    // Two matrices of 64 bytes, four edges of 4, the mask of 4 and a vector of 12 make 160, which
    // puts the left edge at byte 128.
    ASSERT_EQ(160u, chunk->size);
    // The layout: projection, view, four edges, the mask, the right vector.
    float left = 0.0f;
    std::memcpy(&left, chunk->data + 128, sizeof(left));
    EXPECT_EQ(sent.rect.left, left);
    TLRectQuery read;
    // A stale entry, to show that reading empties the result.
    read.result.push_back(nullptr);
    ASSERT_TRUE(readRectQuery(*chunk, read));
    EXPECT_EQ(sent.projection, read.projection);
    EXPECT_EQ(sent.view, read.view);
    EXPECT_EQ((std::vector<float>{sent.rect.left, sent.rect.right, sent.rect.bottom, sent.rect.top}),
              (std::vector<float>{read.rect.left, read.rect.right, read.rect.bottom, read.rect.top}));
    EXPECT_EQ(sent.flagMask, read.flagMask);
    EXPECT_EQ(sent.cameraRight, read.cameraRight);
    EXPECT_TRUE(read.result.empty());

    // One byte short is refused, and so is a size beyond what the chunk can hold.
    chunk->size = 159;
    EXPECT_FALSE(readRectQuery(*chunk, read));
    chunk->size = NetDataChunk::MAX_DATA + 1;
    EXPECT_FALSE(readRectQuery(*chunk, read));
}

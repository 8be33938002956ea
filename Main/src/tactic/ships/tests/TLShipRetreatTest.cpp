/*
 * Checks when a ship may retreat, which way it sails and how it drops out of the battle. A call to
 * retreat() either refuses, or picks the attackers' or defenders' way from the ship's owner and
 * the placer's game mode, then sets UF_RETREATING and a final point 5000 off. Later updates
 * compare the distance to that point and, once the ship is near, take it out of play together with
 * its guns. The fixture's `ships` supplies the battle zone, base owner and local player and
 * records the texts shown, while the log collects the warnings.
 */
#include "AIOExecuteCommands.h"
#include "AIOrdersQueue.h"
#include "ShipTestSupport.h"
#include "FakePlacerView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
// Adds ships with an owner and a known speed, and a look into the manager's list of active units.
class TLShipRetreatTest : public ShipFixture
{
protected:
    TLShip& shipOf(const std::string& name, int player, const Ogre::Vector3& at = Ogre::Vector3::ZERO)
    {
        TLShip& ship = addShip(name, at);
        ship.MaxSpeed = ship.CurSpeed = 0.3f;
        ship.OrientationAngle = 0.0f;
        ship.SpeedMultiplierByHealthAndProf = 1.0f;
        ship.PlayerID = player;
        return ship;
    }
    static bool isActive(const TLUnitManager& units, const TLUnit& unit)
    {
        // Compares addresses, so another unit with the same name would not be mistaken for this
        // one.
        const std::vector<TLUnit*>& active = units.getActiveUnits();
        return std::find(active.begin(), active.end(), &unit) != active.end();
    }

    // Logged when the game mode is needed but no placer is set. It is kept here because two tests
    // look for it.
    const std::string placerWarning =
        "Can't get game mode - BattlePlacer does not exist! Assuming that we are attacking side.";
};
}

// The refusals are made before the side is worked out, so they log nothing. The last case passes
// them, which is why it warns about the missing placer, but with no battle zone to leave the ship
// still stays put.
TEST_F(TLShipRetreatTest, retreatIsRefusedOrStopsWithoutABattleZone)
{
    struct Case
    {
        const char* name;
        bool ground;
        bool disabled;
        int baseOwner;
        int localPlayer;
        int shownTexts;
        int warnings;
    };
    // The ship is player 1's.
    const Case cases[] = {
        {"ground unit", true, false, -1, 1, 0, 0},
        {"retreating disabled", false, true, -1, 1, 0, 0},
        {"defending its base, the local player's", false, false, 1, 1, 1, 0},
        {"defending its base, another player's", false, false, 1, 0, 0, 0},
        {"free to go, no battle zone", false, false, 0, 1, 0, 1},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ships.retreatDisabled = c.disabled;
        // The ship may not go when this equals its own player, 1. The player is told only if the
        // local player is that same one, which is what the third and fourth cases differ in.
        ships.baseOwner = c.baseOwner;
        ships.myPlayer = c.localPlayer;
        // Texts and log lines pile up over the cases, so both are emptied to count those of one
        // call only.
        ships.shownTexts.clear();
        world.log.lines.clear();
        TLShip& ship = c.ground ? addShip("g" + std::to_string(n), Ogre::Vector3::ZERO, 10.0f, "TestShip", nullptr, true)
                                : shipOf("s" + std::to_string(n), 1);
        // Needed for the ground unit, which does not come from shipOf and so has no owner yet.
        ship.PlayerID = 1;
        ++n;
        ship.retreat();
        EXPECT_EQ(0u, ship.Flags & TLUnit::UF_RETREATING);
        EXPECT_TRUE(ship.CurTargetPoints.empty());
        EXPECT_EQ(0u, ship.getOrdersQueue()->getSize());
        // An assertion that ends the test, because element 0 is read just below.
        ASSERT_EQ(static_cast<std::size_t>(c.shownTexts), ships.shownTexts.size());
        if (c.shownTexts != 0)
        {
            EXPECT_EQ("IDS_CANNOT_RETREAT_WHEN_BASE_DEFEND", ships.shownTexts[0].first);
            EXPECT_EQ(33, ships.shownTexts[0].second);
        }
        EXPECT_EQ(c.warnings, world.log.countContaining(placerWarning));
    }
}

// The final point is the way's direction times 5000 from a ship at the origin, so +Z gives (0, 0,
// 5000).
TEST_F(TLShipRetreatTest, retreatSailsOutOfTheBattleZoneTheAttackersWay)
{
    ships.hasBattleZone = true;
    ships.attackersWay = Ogre::Vector3::UNIT_Z;
    TLShip& ship = shipOf("s", 1);
    ship.retreat();
    EXPECT_NE(0u, ship.Flags & TLUnit::UF_RETREATING);
    EXPECT_EQ(Ogre::Vector3(0, 0, 5000), ship.getFinalTargetPoint());
    EXPECT_TRUE(ship.IsUserTarget) << "the AI does not send it elsewhere";
    // The route is set directly on the ship, without going through an order.
    EXPECT_EQ(0u, ship.getOrdersQueue()->getSize());
}

namespace
{
// A placer that can only tell the game mode. The counts are 0 and nothing is created, since
// retreating looks only at the descriptor.
class ModePlacer : public FakePlacerView
{
public:
    std::int32_t countPlayerUnits(std::int32_t, bool, bool) const override { return 0; }
    void createReinforcementUnits(std::int32_t) override {}
    std::int32_t getMaxPlanesInPlacer() const override { return 0; }
    std::int32_t getMaxShipsInPlacer() const override { return 0; }
    const GameDescriptor& getGameDescriptor() const override { return descriptor; }
    // Public and handed out by reference, so a test can change the mode between cases without a
    // new placer.
    GameDescriptor descriptor;
};
}

// The local player's ships leave by their own side's way, every other ship
// by the other side's; the placer's game mode says which side attacks.
TEST_F(TLShipRetreatTest, retreatTakesItsSidesWayByThePlacersGameMode)
{
    // Modes 0 and 2 make the local side the attacker, 1 and 3 the defender. An enemy ship takes
    // the opposite way: in mode 0 it leaves by the defenders' way, to z = -5000. An unknown mode
    // such as 7 counts as attacking, with a warning.
    struct Case
    {
        const char* name;
        bool withPlacer;
        int mode;
        int player;
        bool attackersWay;
        const char* warning;
    };
    const char* const unknownMode = "Unknown game mode! Assuming that we are attacking side.";
    // The local player is 0.
    const Case cases[] = {
        {"local ship, attacking", true, 0, 0, true, nullptr},
        {"local ship, defending", true, 1, 0, false, nullptr},
        {"local ship, mode 2 attacks", true, 2, 0, true, nullptr},
        {"local ship, mode 3 defends", true, 3, 0, false, nullptr},
        {"enemy ship, local side attacking", true, 0, 1, false, nullptr},
        {"enemy ship, local side defending", true, 1, 1, true, nullptr},
        {"enemy ship, unknown mode", true, 7, 1, false, unknownMode},
        {"enemy ship, no placer", false, 1, 1, true, placerWarning.c_str()},
    };
    ships.hasBattleZone = true;
    ships.attackersWay = Ogre::Vector3::UNIT_Z;
    // The two ways point in opposite directions, so the sign of z alone shows which one was taken.
    ships.defendersWay = Ogre::Vector3::NEGATIVE_UNIT_Z;
    ModePlacer placer;
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        world.log.lines.clear();
        placer.descriptor.GameMode = c.mode;
        manager->setBattlePlacer(c.withPlacer ? &placer : nullptr);
        TLShip& ship = shipOf("w" + std::to_string(n++), c.player);
        ship.retreat();
        EXPECT_EQ(Ogre::Vector3(0, 0, c.attackersWay ? 5000.0f : -5000.0f), ship.getFinalTargetPoint());
        // Both warnings contain these words, so this counts the total and makes sure the known
        // modes log nothing.
        EXPECT_EQ(c.warning != nullptr ? 1 : 0, world.log.countContaining("game mode"));
        if (c.warning != nullptr)
        {
            EXPECT_EQ(1, world.log.countContaining(c.warning));
        }
    }
    // The placer is a local of this test, so the manager is made to forget it before it goes.
    manager->setBattlePlacer(nullptr);
}

// At 90 from the final point the ship leaves, at 150 it does not, so the limit lies in between.
// Any player's ship leaves, but the message goes out for the local player's own ship alone.
TEST_F(TLShipRetreatTest, retreatingShipLeavesTheBattleNearItsFinalPoint)
{
    struct Case
    {
        const char* name;
        int player;
        float finalDistance;
        bool leaves;
        bool message;
    };
    // The local player is 0.
    const Case cases[] = {
        {"own ship at 90", 0, 90.0f, true, true},
        {"enemy ship at 90", 1, 90.0f, true, false},
        {"own ship at 150", 0, 150.0f, false, false},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ships.messages.clear();
        // Each case gets its own stretch of sea, 5000 from the last, so that ships of earlier
        // cases do not interfere.
        const Ogre::Vector3 base(0, 0, 5000.0f * static_cast<float>(n));
        TLShip& ship = shipOf("s" + std::to_string(n), c.player, base);
        const TLUnitRef gun = unit("s" + std::to_string(n) + "_gun");
        // A mounted gun is a unit of its own, so it has to be hidden along with its ship.
        ship.addSubUnit(gun.get());
        ship.setVisibleName(L"Swift");
        ++n;
        manager->addActiveUnit(&ship);
        // Active, selectable and selected are set up first, so that the checks can see each of
        // them being taken away.
        ship.Flags |= TLUnit::UF_SELECTABLE;
        // The ship is put into several selections, -1 among them, to show that leaving clears it
        // from each and not just from its owner's.
        for (int player : {-1, 0, 3, 7})
            manager->getSelection(player).add(manager->getUnit(ship.getNameRef()));
        ship.CurTargetPoints = {base + Ogre::Vector3(c.finalDistance, 0, 0)};
        ship.WaitCount = 5;  // it does not sail there on this step
        ship.setFlags(TLUnit::UF_RETREATING);
        ship.update();
        EXPECT_EQ(c.leaves, (ship.Flags & TLUnit::UF_LEFT_BATTLE) != 0);
        EXPECT_EQ(c.leaves, (ship.Flags & TLUnit::UF_INACTIVE) != 0);
        // Written the other way round from the two flags above: a ship that leaves loses this one.
        EXPECT_EQ(c.leaves, (ship.Flags & TLUnit::UF_SELECTABLE) == 0);
        EXPECT_EQ(!c.leaves, ship.IsVisible);
        EXPECT_EQ(!c.leaves, gun->IsVisible) << "its guns go with it";
        EXPECT_EQ(!c.leaves, isActive(*manager, ship));
        for (int player : {-1, 0, 3, 7})
            EXPECT_EQ(!c.leaves, manager->getSelection(player).find(ship.getNameRef()).get() == &ship) << player;
        ASSERT_EQ(c.message ? 1u : 0u, ships.messages.size());
        if (c.message)
        {
            EXPECT_EQ(-1, ships.messages[0].lineId);
            EXPECT_EQ(Ogre::ColourValue::Red, ships.messages[0].colour);
            const std::string text = utf16ToUtf8(ships.messages[0].text);
            // The text identifiers come back untranslated here, so the check sees how the message
            // is put together around the visible name.
            EXPECT_EQ("IDS_HINT_UNIT_BEGIN Swift IDS_UNIT_RETREATING", text);
        }
        // Ships that stayed are still selected, so the selections are emptied before the next
        // case.
        for (int player : {-1, 0, 3, 7})
            manager->getSelection(player).clear();
        // The gun is held by this pass of the loop, so it is unmounted before that reference ends.
        ship.removeSubUnit(gun.get());
    }
}

// Leaving is final: the ship keeps its place and stays known to the manager, but a new route no
// longer moves it.
TEST_F(TLShipRetreatTest, shipThatLeftIsOnlyDrawnFromThenOn)
{
    TLShip& ship = shipOf("s", 1);
    ship.CurTargetPoints = {Ogre::Vector3(50, 0, 0)};
    ship.setFlags(TLUnit::UF_RETREATING);
    // The final point is 50 away, within the limit, so a single update is enough to make it leave.
    manager->update(0.03f);
    ASSERT_NE(0u, ship.Flags & TLUnit::UF_LEFT_BATTLE);
    // Sent somewhere again, it stays where it left.
    ship.CurTargetPoints = {Ogre::Vector3(3000, 0, 0)};
    ship.IsNotMoving = false;
    // Copied after it left, to compare with the place after fifty more updates.
    const Ogre::Vector3 left = ship.BasePos;
    for (int i = 0; i < 50; ++i)
        manager->update(0.03f);
    EXPECT_EQ(left, ship.BasePos);
    EXPECT_TRUE(manager->getUnit("s"));

    // Without the retreat flag the same ship would have sailed on.
    TLShip& other = shipOf("o", 1, Ogre::Vector3(0, 0, 2000));
    other.CurTargetPoints = {Ogre::Vector3(3000, 0, 2000)};
    other.IsNotMoving = false;
    for (int i = 0; i < 50; ++i)
        manager->update(0.03f);
    // The counterpart to the ship above: fifty steps of up to 0.3 could carry it 15, so standing
    // still there cannot be put down to too few updates.
    EXPECT_GT(other.BasePos.x, 1.0f);
}

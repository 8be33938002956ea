/*
 * Covers the bookkeeping the manager does for a battle: links between units by name, losses per
 * side, and frags and deaths per player slot. Links and losses are kept in maps, frags and deaths
 * in arrays of nine slots. The send methods either add to the counters at once or hand a command
 * to the host, depending on the network state the test sets in the host double. Since the counters
 * add up, tests that loop over cases clear them first.
 */
#include "UnitManagerTestSupport.h"

#include <gtest/gtest.h>

namespace
{
class TLUnitManagerCountersTest : public UnitManagerFixture
{
protected:
    TLUnitManagerCountersTest() { make(); }

    using Losses = std::map<std::string, std::int32_t>;
    using Command = TLUnitHost::CounterCommand;
};
}

TEST_F(TLUnitManagerCountersTest, linksKeepOneEntryPerPairAndDropEmptiedLists)
{
    manager->addLink("a", "b");
    manager->addLink("a", "b");
    manager->addLink("a", "c");
    manager->addLink("z", "b");
    manager->addLink("m", "b");
    // The old content shows that the getters replace what the vector held instead of appending to
    // it.
    std::vector<std::string> names{"junk"};
    manager->getLinkedUnits("a", names);
    EXPECT_EQ((std::vector<std::string>{"b", "c"}), names);
    EXPECT_TRUE(manager->isLinked("a", "c"));
    // A link has a direction: a to c says nothing about c to a.
    EXPECT_FALSE(manager->isLinked("c", "a"));
    manager->getUnitsLinkingTo("b", names);
    // The names come back sorted, although z was linked before m.
    EXPECT_EQ((std::vector<std::string>{"a", "m", "z"}), names);

    manager->removeLink("a", "b");
    manager->removeLink("a", "c");
    // Taking away the last target removes the key itself, so no empty list stays in the map.
    EXPECT_EQ(0u, manager->LinkBetweenUnits.count("a"));
    manager->removeAllLinksFrom("z");
    EXPECT_EQ(0u, manager->LinkBetweenUnits.count("z"));
    EXPECT_TRUE(manager->isLinked("m", "b"));
    manager->getLinkedUnits("unknown", names);
    EXPECT_TRUE(names.empty());
}

TEST_F(TLUnitManagerCountersTest, lossesCountPerTemplateAndKindOnTheirSide)
{
    host.mySide = 1;
    struct Case
    {
        const char* label;
        std::int32_t player;
        bool ship;
        bool ground;
        bool plane;
        Losses mine;
        Losses enemy;
    };
    // A counted loss writes both kind entries, the one that does not apply as 0, and one entry for
    // the template. The ground unit is also flagged as a ship, yet adds to neither kind; a unit
    // that is none of these leaves both maps untouched.
    const Case cases[] = {
        {"a local ship", 1, true, false, false, {{"Air", 0}, {"Ship", 1}, {"Kongo", 1}}, {}},
        {"an enemy aircraft", 0, false, false, true, {}, {{"Air", 1}, {"Ship", 0}, {"Kongo", 1}}},
        {"a local ground unit", 1, true, true, false, {{"Air", 0}, {"Ship", 0}, {"Kongo", 1}}, {}},
        {"neither ship nor aircraft", 1, false, false, false, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        manager->PlayerLosses.clear();
        manager->EnemyLosses.clear();
        TLUnitRef dead = unit("dead");
        dead->PlayerID = c.player;
        dead->IsShip = c.ship;
        dead->IsGround = c.ground;
        if (c.plane)
            dead->Flags |= TLUnit::UF_IS_PLANE;
        dead->TemplateName = "Kongo";
        manager->addLoss(*dead);
        EXPECT_EQ(c.mine, manager->PlayerLosses);
        EXPECT_EQ(c.enemy, manager->EnemyLosses);
    }
    TLUnitRef plane = unit("plane");
    plane->Flags |= TLUnit::UF_IS_PLANE;
    manager->addLoss(*plane);
    // The last case left both maps empty, so the aircraft's Air entry is 1. Starting from -1 shows
    // that a failed lookup still writes 0 to count.
    std::int32_t count = -1;
    EXPECT_FALSE(manager->getPlayerLosses("Kongo", count));
    EXPECT_EQ(0, count);
    EXPECT_TRUE(manager->getEnemyLosses("Air", count));
    EXPECT_EQ(1, count);
}

TEST_F(TLUnitManagerCountersTest, cooperativeFragsGoToEveryHumanPlayerAndOnlyFromSlotZero)
{
    host.cooperative = true;
    host.networkPlayers = 2;
    // In a cooperative game counts for slots 3 and 1 are dropped. Slot 0's count is the one taken,
    // and with two network players it lands in slots 0 and 2, while slot 1 stays at 0.
    manager->addFrag(3, 5);
    manager->addDeath(1, 5);
    EXPECT_EQ((std::array<std::int32_t, 9>{}), manager->Frags);
    EXPECT_EQ((std::array<std::int32_t, 9>{}), manager->Deaths);
    manager->addFrag(0, 2);
    manager->addDeath(0, 1);
    EXPECT_EQ((std::array<std::int32_t, 9>{2, 0, 2, 0, 0, 0, 0, 0, 0}), manager->Frags);
    EXPECT_EQ((std::array<std::int32_t, 9>{1, 0, 1, 0, 0, 0, 0, 0, 0}), manager->Deaths);
}

TEST_F(TLUnitManagerCountersTest, playersOutsideTheSlotsShareTheLastCounter)
{
    manager->addFrag(3, 4);
    manager->addFrag(8, 7);
    manager->addDeath(8, 6);
    // Adding and reading treat a bad slot differently: this 100 is dropped, yet reading slot 9 or
    // -1 gives slot 8's value, 7 and not 107.
    manager->addFrag(9, 100);
    EXPECT_EQ(4, manager->getFrags(3));
    EXPECT_EQ(7, manager->getFrags(9));
    EXPECT_EQ(7, manager->getFrags(-1));
    EXPECT_EQ(6, manager->getDeaths(-1));
    EXPECT_EQ(0, manager->getDeaths(0));
}

TEST_F(TLUnitManagerCountersTest, onlyTheNetworkHostSendsAndSinglePlayAddsAtOnce)
{
    struct Case
    {
        const char* label;
        bool client;
        bool serverHere;
        bool mainMenu;
        std::int32_t player;
        std::size_t sent;
        std::int32_t added;
    };
    // The host sends both commands and does not add by itself; a client does neither. The main
    // menu's battle counts like single play, even with both network flags set.
    const Case cases[] = {
        {"single play", false, false, false, 2, 0, 1},
        {"main menu's battle", true, true, true, 2, 0, 1},
        {"the host", true, true, false, 2, 2, 0},
        {"a client", true, false, false, 2, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        manager->Frags = {};
        manager->Deaths = {};
        host.sentCounters.clear();
        host.netClient = c.client;
        host.netHost = c.serverHere;
        host.mainMenu = c.mainMenu;
        manager->sendFrag(c.player, 1);
        manager->sendDeath(c.player, 1);
        ASSERT_EQ(c.sent, host.sentCounters.size());
        EXPECT_EQ(c.added, manager->getFrags(c.player));
        EXPECT_EQ(c.added, manager->getDeaths(c.player));
        if (c.sent == 2)
        {
            EXPECT_EQ(Command::ADD_FRAGS, host.sentCounters[0].command);
            EXPECT_EQ(Command::ADD_DEATH, host.sentCounters[1].command);
            EXPECT_EQ(2, host.sentCounters[0].slot);
        }
    }
    // The last case left the client flag on and the main menu off, so switching on the host flag
    // is enough to make this machine the sender.
    host.sentCounters.clear();
    host.netHost = true;
    manager->sendFrag(12, 3);
    ASSERT_EQ(1u, host.sentCounters.size());
    // The slot is folded into range before sending: 12 leaves as 8.
    EXPECT_EQ(8, host.sentCounters[0].slot);
    EXPECT_EQ(3, host.sentCounters[0].value);
}

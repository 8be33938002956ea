/*
 * Clicks one aircraft and checks which planes of its flight end up selected, in a local game, in a
 * network game and for a player number past the selection slots. The fixture registers the planes
 * with the manager and keeps them in byName under short keys, while the manager knows them by
 * unique names. A click therefore goes in through registered() and selectUnitFromNet(), and
 * selected() turns the planes' selection state back into short keys.
 */
#include "AircraftTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// Two flights of player 0: leader "L" with wingmen "W1" and "W2", and
// leader "M" with wingman "N"; "Solo" flies alone.
class AircraftFlightSelectionTest : public AircraftFixture
{
protected:
    AircraftFlightSelectionTest()
    {
        defineAircraft("fs_plane");
        // A leader must stand in the list before its wingmen: byName.at() throws for a leader not
        // made yet.
        for (const auto& [name, leader] : std::vector<std::pair<std::string, std::string>>{
                 {"L", ""}, {"W1", "L"}, {"W2", "L"}, {"M", ""}, {"N", "M"}, {"Solo", ""}})
        {
            TLAirUnit& plane = makeOwner<TLAirUnit>(name, "fs_plane", TLUnit::UF_IS_PLANE | TLUnit::UF_SELECTABLE);
            plane.PlayerID = 0;
            // The link to the leader is its unique name, not the short key; it stays empty for a
            // leader and for Solo.
            plane.GroupLeaderName = leader.empty() ? std::string() : byName.at(leader)->Name;
            plane.setMaxHealth(100.0f);
            byName[name] = &plane;
            manager->add(owners.back());
        }
    }
    std::set<std::string> selected(std::int32_t player)
    {
        std::set<std::string> names;
        for (const auto& [key, unit] : byName)
            if (unit->isSelected(player))
                names.insert(key);
        return names;
    }
    // The registry's names are the unique names the fixture gave.
    std::string registered(const std::string& name) const { return byName.at(name)->Name; }

    std::map<std::string, TLAirUnit*> byName;
};
} // namespace

TEST_F(AircraftFlightSelectionTest, selectingOneAircraftSelectsItsWholeFlightOnly)
{
    struct Case
    {
        const char* clicked;
        const char* changed;
        std::set<std::string> result;
    };
    const Case cases[] = {
        {"L", "", {"L", "W1", "W2"}},
        {"W2", "", {"L", "W1", "W2"}},
        {"Solo", "", {"Solo"}},
        {"W2", "W1 dead", {"L", "W2"}},
        {"L", "W1 unseen", {"L", "W2"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.clicked) + " " + c.changed);
        // The cases share the same planes, so the selection, death and visibility left by the case
        // before are undone first.
        manager->unselectAllFromNet(0);
        for (auto& [name, plane] : byName)
        {
            plane->IsDead = false;
            plane->setVisibleForPlayer(0, true);
        }
        if (std::string(c.changed) == "W1 dead")
            byName["W1"]->IsDead = true;
        if (std::string(c.changed) == "W1 unseen")
            byName["W1"]->setVisibleForPlayer(0, false);
        manager->selectUnitFromNet(0, registered(c.clicked));
        EXPECT_EQ(c.result, selected(0));
    }
}

TEST_F(AircraftFlightSelectionTest, inANetworkGameTheRestOfTheFlightFollowsByCommands)
{
    // With the network on, the click selects W2 alone; L and W1 are sent as commands and join when
    // these come back through selectUnitFromNet().
    weapons.network = true;
    manager->selectUnitFromNet(0, registered("W2"));
    EXPECT_EQ(std::set<std::string>{"W2"}, selected(0));
    std::vector<std::string> sent;
    for (const ManagerTestHost::SentCommand& command : weapons.sent)
        sent.push_back(command.name);
    // In the registry's name order.
    std::vector<std::string> expected{registered("L"), registered("W1")};
    // Unique names need not sort like the short keys, so the expected list is sorted by the names
    // themselves.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, sent);
    // The commands come back in a later cycle; repeated ones change nothing.
    for (const std::string& name : expected)
        manager->selectUnitFromNet(0, name);
    EXPECT_EQ((std::set<std::string>{"L", "W1", "W2"}), selected(0));
    // Emptied so that the last check sees just what the repeated commands send: nothing, as the
    // flight is already selected.
    weapons.sent.clear();
    for (const std::string& name : expected)
        manager->selectUnitFromNet(0, name);
    EXPECT_EQ((std::set<std::string>{"L", "W1", "W2"}), selected(0));
    EXPECT_TRUE(weapons.sent.empty());
}

TEST_F(AircraftFlightSelectionTest, aPlayerPastTheSlotsSelectsAFlightOnceInTheSelectionItShares)
{
    // Player 9 shares player 0's selection but marks units as the last slot:
    // the flight must be taken once, not again for every member.
    for (auto& [name, plane] : byName)
        plane->setVisibleForPlayer(9, true);
    manager->selectUnitFromNet(9, registered("W2"));
    std::set<std::string> names;
    for (const auto& [key, unit] : manager->getSelection(9).getMembers())
        names.insert(key);
    // The selection's members are keyed by unique names, hence registered() on the expected side.
    EXPECT_EQ((std::set<std::string>{registered("L"), registered("W1"), registered("W2")}), names);
}

// Airfields on the action panel: the carrier buttons, the hangar, the
// take-off command, automatic take-off, landing and the airstrip groups.

#include "TLUIActionPanel.h"

#include "PanelCommandFixture.h"
#include "TLGroup.h"
#include "TLGroupManager.h"
#include "TLUnitManager.h"

#include "OgreExt/ButtonGuiElement.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
using Shown = std::map<int, std::string>;
// DirectInput codes of the left Shift and Control keys.
const int SHIFT = 0x2A;
const int CONTROL = 0x1D;

// Builds on the command fixture, which supplies the panel, the unit manager, the fake host and the
// click helpers; this class adds the airfield side.
class TLUIActionPanelHangarTest : public TLUIActionPanelCommandTest
{
protected:
    // A carrier of player 0 with its deck; two fighters of one template and
    // a torpedo bomber parked on the deck.
    TLUIActionPanelHangarTest()
        : carrier(ship("Carrier", 0, "Avianosec")), deck(airfield("CarrierDeck", 0, &carrier))
    {
        parked(deck, "Zero1", "fighter_a", "Pikir").VisibleName = L"Zero one";
        parked(deck, "Zero2", "fighter_a", "Pikir");
        parked(deck, "Kate1", "bomber_t", "TorpedoBomber");
    }

    // What the player sees after the refresh, and the captions of the shown
    // buttons.
    std::map<int, std::string> captions()
    {
        // Reads the captions of just the slots that shown() reports, so a caption left on a hidden
        // button does not appear in the result.
        std::map<int, std::string> out;
        for (const auto& [slot, action] : shown())
            out[slot] = utf16ToUtf8(panel->getGUIElement(slot)->getCaptionW());
        return out;
    }
    void openHangar()
    {
        // The button that opens the hangar belongs to the normal grid, so a hangar left open by an
        // earlier case is closed first.
        if (panel->isHangarMode())
            panel->actionPerformedFromNet(actionRecord(0, "Back"));
        select({"Carrier"});
        const std::string element = gridElementOf("Takeoffhangar");
        // A failed assertion here returns from this helper only; the calling test runs on, and its
        // own checks then fail too.
        ASSERT_FALSE(element.empty());
        clickWith(element, {});
        refresh();
        ASSERT_TRUE(panel->isHangarMode());
    }

    // The order of these two members matters: deck's initialiser takes the address of carrier, so
    // carrier must be declared, and thereby bound, first.
    TorpedoTestShip& carrier;
    TLAirstripUnit& deck;
};
}

// Slots 3 and 4 follow the first owned unit in name order. Carrier sorts before Destroyer, so that
// pair keeps the hangar buttons; Barge sorts before Carrier, so the same carrier loses them.
TEST_F(TLUIActionPanelHangarTest, aCarrierSetShowsTheCarrierButtonsAndOnlyItsFirstOwnedUnitDecides)
{
    // Selections list their units by name.
    ship("Barge", 0);
    ship("Destroyer", 0);
    struct Case
    {
        const char* label;
        std::vector<std::string> selected;
        bool autotakeoff;
        Shown expected;
    };
    const Shown common = {{0, "Stop"}, {1, "Dontfire"}, {2, "CanfireLight"}, {6, "AttackPoint"}};
    // The extra buttons go in first, and insert() leaves existing keys alone, so an extra entry
    // would win over a common one in the same slot.
    const auto with = [&common](Shown extra) {
        extra.insert(common.begin(), common.end());
        return extra;
    };
    const Case cases[] = {
        {"the carrier", {"Carrier"}, false,
         with({{3, "Autotakeoff"}, {4, "Takeoffhangar"}, {8, "RotateToPoint"}})},
        {"the carrier launching by itself", {"Carrier"}, true,
         with({{3, "AutotakeoffLight"}, {4, "Takeoffhangar"}, {8, "RotateToPoint"}})},
        {"the carrier first", {"Carrier", "Destroyer"}, false,
         with({{3, "Autotakeoff"}, {4, "Takeoffhangar"}, {8, "RotateToPoint"}})},
        {"a barge first", {"Barge", "Carrier"}, false, with({{8, "RotateToPoint"}})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Set before the selection, because the lit or unlit form of the button is chosen when the
        // grid is rebuilt.
        deck.AutotakeoffEnabled = c.autotakeoff;
        select(c.selected);
        refresh();
        EXPECT_EQ(shown(), c.expected);
    }
}

// Types are grouped by template name: bomber_t comes before fighter_a and takes slot 0. The
// captions count the parked planes, 1 and 2, while slot 8 is kept for the way back and has no
// caption.
TEST_F(TLUIActionPanelHangarTest, theHangarListsTheParkedTypesInNameOrderWithTheirCountsAndBack)
{
    openHangar();
    EXPECT_EQ(shown(), (Shown{{0, "bomber_t"}, {1, "fighter_a"}, {8, "Back"}}));
    EXPECT_EQ(captions(), (std::map<int, std::string>{{0, "1"}, {1, "2"}, {8, ""}}));
    // Torpedo bombers show the bomber's picture, dive bombers the fighter's.
    EXPECT_EQ(panel->getGUIElement(0)->getUpMaterialName(), "TL/GUI/Main/UnitIconBomberUP");
    EXPECT_EQ(panel->getGUIElement(1)->getUpMaterialName(), "TL/GUI/Main/UnitIconFighterUP");
    // The hint names the type by the visible name of one of its planes, here Zero1, the first by
    // name; Zero2 was given no name of its own.
    EXPECT_EQ(utf16ToUtf8(panel->getGUIElement(1)->getToolTip()), "<IDS_HINT_TAKEOFF_UNIT_FROM_HANGAR> Zero one");
    EXPECT_TRUE(containerShown());
    // "Back" leaves the hangar through one command, run once.
    CapturingPanelSender network;
    // With the capturing sender in place a click just sends. The hangar must still be open after
    // it and close when runCycle() carries the command out.
    clickWith(panel->getGUIElement(8)->getName(), {});
    ASSERT_EQ(network.kinds(), std::vector<std::uint16_t>({TLUIActionPanel::ACTION_KIND}));
    EXPECT_TRUE(panel->isHangarMode());
    network.runCycle();
    EXPECT_FALSE(panel->isHangarMode());
    refresh();
    // Indexing a missing slot yields an empty string, so an absent button fails the comparison
    // instead of throwing.
    EXPECT_EQ(shown()[4], "Takeoffhangar");
}

// Slots 0 to 7 can hold types and slot 8 holds Back, so type_i, the ninth, finds no place. In
// single play an airfield group also gives slot 7 to automatic take-off, which pushes out type_h;
// in a network game type_h keeps it.
TEST_F(TLUIActionPanelHangarTest, nineTypesShowTheFirstEightAndAnAirfieldKeepsItsAutotakeoffInSinglePlay)
{
    TLAirstripUnit& field = airfield("Field", 0);
    for (char type = 'a'; type <= 'i'; ++type)
        parked(field, std::string("Plane_") + type, std::string("type_") + type);
    struct Case
    {
        const char* label;
        bool network;
        std::string slot7;
    };
    const Case cases[] = {
        {"single play", false, "Autotakeoff"},
        {"network game", true, "type_h"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        panelHost.netClient = c.network;
        // The group lives for one case. It is unselected at the end of the loop body so that the
        // panel lets go of it before it is destroyed.
        TLGroup group(1);
        group.setAirstripGroup(true);
        group.addUnit(&field);
        group.selectFromNetForAirstripGroup();
        ASSERT_TRUE(panel->hasAirstripGroup());
        refresh();
        const Shown actions = shown();
        EXPECT_EQ(actions.size(), 9u);
        EXPECT_EQ(actions.at(0), "type_a");
        EXPECT_EQ(actions.at(6), "type_g");
        EXPECT_EQ(actions.at(7), c.slot7);
        EXPECT_EQ(actions.at(8), "Back");
        group.unselect(0);
        EXPECT_FALSE(panel->hasAirstripGroup());
    }
}

// The count comes from the keys held: 1, 5 with Shift, 10 with Control, and Control wins when both
// are down. The two decks hold 2 + 12 = 14 fighters, so even the largest request can be met in
// full but has to draw on both.
TEST_F(TLUIActionPanelHangarTest, aHangarClickLaunchesOneFiveOrTenOfTheType)
{
    TorpedoTestShip& second = ship("Carrier2", 0, "Avianosec");
    TLAirstripUnit& secondDeck = airfield("Carrier2Deck", 0, &second);
    // Numbering from 10 to 21 keeps two digits in each name, so name order and number order agree.
    for (int i = 0; i < 12; ++i)
        parked(secondDeck, "Later" + std::to_string(10 + i), "fighter_a");
    struct Case
    {
        const char* label;
        std::vector<int> keys;
        std::size_t launched;
    };
    const Case cases[] = {
        {"a plain click", {}, 1},
        {"with Shift", {SHIFT}, 5},
        {"with Control", {CONTROL}, 10},
        {"with both", {SHIFT, CONTROL}, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Puts the planes back to state 3, parked, and empties the queues; otherwise launches of
        // the previous case would be counted again.
        for (TLAirstripUnit* strip : {&deck, &secondDeck})
        {
            for (auto& [name, record] : strip->ControlledUnits)
                record->UnitState = 3;
            strip->TakeOffQueue.clear();
        }
        openHangar();
        // The second carrier joins after the hangar was opened for the first. The grid is not
        // refreshed in between, yet the launch must draw on the whole current selection.
        manager->selectUnitByName(0, "Carrier2");
        clickWith(gridElementOf("fighter_a"), c.keys);
        std::vector<std::string> gone;
        // The names are gathered deck by deck and by name within a deck, not by time of launch.
        // For a count of 5 the list is Zero1, Zero2, Later10, Later11, Later12, so index 2 is the
        // first plane of the second carrier.
        for (TLAirstripUnit* strip : {&deck, &secondDeck})
            for (const auto& [name, state] : planeStates(*strip))
                if (state == 4)
                    gone.push_back(name);
        // Must be a fatal check, since the lines below index into the list.
        ASSERT_EQ(gone.size(), c.launched);
        // The first carrier's fighters leave first, then the second's in name
        // order; the bomber stays.
        EXPECT_EQ(gone.front(), "Zero1");
        if (c.launched > 2)
        {
            EXPECT_EQ(gone[2], "Later10");
        }
        EXPECT_EQ(planeStates(deck).at("Kate1"), 3);
    }
}

// Follows one launch from click to record to execution, and checks at both ends that the side
// giving the order moves its own planes and no others.
TEST_F(TLUIActionPanelHangarTest, inANetworkGameTheTakeOffTravelsAndRunsOnEveryMachine)
{
    // Another side's carrier in the selection keeps its fighters.
    TorpedoTestShip& enemy = ship("EnemyCarrier", 1, "Avianosec");
    TLAirstripUnit& enemyDeck = airfield("EnemyDeck", 1, &enemy);
    parked(enemyDeck, "Enemy1", "fighter_a");
    openHangar();
    manager->selectUnitByName(0, "EnemyCarrier");
    panelHost.netClient = true;
    // Created after the hangar is open, so the clicks that opened it are not among the captured
    // records.
    CapturingPanelSender network;
    clickWith(gridElementOf("fighter_a"), {SHIFT});
    ASSERT_EQ(network.kinds(), std::vector<std::uint16_t>({TLUIActionPanel::TAKEOFF_KIND}));
    TLUITakeoffRecord record;
    std::string error;
    ASSERT_TRUE(TLUIPanelRecords::read(*network.sent.front().chunk, record, error)) << error;
    // The record holds the player, the template, an empty group name and the number asked for. It
    // says 5 although the deck has two such fighters: the number is not cut down when sending, and
    // the launch takes what is there.
    EXPECT_EQ(record, (TLUITakeoffRecord{0, "fighter_a", "", 5}));
    // Nothing leaves before the command runs.
    EXPECT_EQ(planeStates(deck), (std::map<std::string, std::int32_t>{{"Kate1", 3}, {"Zero1", 3}, {"Zero2", 3}}));
    network.runCycle();
    EXPECT_EQ(planeStates(deck), (std::map<std::string, std::int32_t>{{"Kate1", 3}, {"Zero1", 4}, {"Zero2", 4}}));
    EXPECT_EQ(planeStates(enemyDeck).at("Enemy1"), 3);
    // A peer's command naming the enemy's carrier as its group launches
    // nothing there either.
    EXPECT_FALSE(panel->tryToAirplaneTakeoffFromNet(0, "fighter_a", 1, "EnemyCarrier"));
    EXPECT_EQ(planeStates(enemyDeck).at("Enemy1"), 3);
}

// A record must survive writing and reading unchanged, and a count of 10, the most a click asks
// for, must still be accepted.
TEST(TLUIPanelRecordsTest, aTakeOffRecordComesBackAndCountsNoSenderGivesAreRefused)
{
    const TLUITakeoffRecord sent{2, "fighter_a", "Island", 10};
    NetDataChunk chunk;
    TLUIPanelRecords::write(chunk, sent);
    TLUITakeoffRecord back;
    std::string error;
    ASSERT_TRUE(TLUIPanelRecords::read(chunk, back, error)) << error;
    EXPECT_EQ(back, sent);
    // 0 and 11 lie just outside the range of 1 to 10. 4000000000 does not fit a signed 32-bit
    // number and would turn negative there, so a range check made after such a conversion could
    // let it through.
    for (const std::uint32_t count : {0u, 11u, 4000000000u})
    {
        TLUITakeoffRecord hostile = sent;
        hostile.count = count;
        NetDataChunk bad;
        TLUIPanelRecords::write(bad, hostile);
        EXPECT_FALSE(TLUIPanelRecords::read(bad, back, error)) << count;
        // The general command reader must refuse the record as well, not just the typed one, and
        // the error has to quote the count.
        EXPECT_FALSE(TLUIActionPanel::readCommand(TLUIActionPanel::TAKEOFF_KIND, bad, error)) << count;
        EXPECT_NE(error.find(std::to_string(count)), std::string::npos) << error;
    }
    // Every cut of the record is refused.
    for (std::uint16_t size = 0; size < chunk.size; ++size)
    {
        NetDataChunk cut = chunk;
        cut.size = size;
        EXPECT_FALSE(TLUIPanelRecords::read(cut, back, error)) << size;
    }
}

// The new state is the opposite of the one the pressed button stands for and is applied to the
// selected airstrips alike, with one message for the whole set.
TEST_F(TLUIActionPanelHangarTest, autotakeoffSwitchesEveryAirstripOfTheSetAndSaysSoOnLineEight)
{
    TorpedoTestShip& enemy = ship("EnemyCarrier", 1, "Avianosec");
    TLAirstripUnit& enemyDeck = airfield("EnemyDeck", 1, &enemy);
    struct Case
    {
        const char* action;
        std::vector<std::string> selected;
        bool before;
        bool after;
        const char* message;
    };
    const Case cases[] = {
        {"Autotakeoff", {"Carrier"}, false, true, "8: IDS_AUTOTAKEOFF_ENABLED"},
        {"AutotakeoffLight", {"Carrier"}, true, false, "8: IDS_AUTOTAKEOFF_DISABLED"},
        // The owned deck decides; the enemy's is switched with it.
        {"Autotakeoff", {"Carrier", "EnemyCarrier"}, false, true, "8: IDS_AUTOTAKEOFF_ENABLED"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.action) + " on " + std::to_string(c.selected.size()));
        deck.AutotakeoffEnabled = c.before;
        // The enemy's deck starts at the opposite of the expected result. If it is in the
        // selection it must change, and if it is not it must stay as it was; both outcomes can be
        // told apart.
        enemyDeck.AutotakeoffEnabled = !c.after;
        select(c.selected);
        panelHost.messages.clear();
        panel->actionPerformedFromNet(actionRecord(0, c.action));
        EXPECT_EQ(deck.AutotakeoffEnabled, c.after);
        EXPECT_EQ(enemyDeck.AutotakeoffEnabled, c.selected.size() > 1 ? c.after : !c.after);
        EXPECT_EQ(panelHost.messages, std::vector<std::string>({c.message}));
    }
}

TEST_F(TLUIActionPanelHangarTest, landingSendsTheOwnedAircraftOfTheSelectionHome)
{
    deck.createStandardRings();
    TLAirUnit& first = aircraft("Fighter1", 0);
    TLAirUnit& second = aircraft("Fighter2", 0);
    TLAirUnit& enemy = aircraft("EnemyFighter", 1);
    // The enemy's plane gets the same basing as the others, so ownership is what keeps it from
    // landing.
    for (TLAirUnit* plane : {&first, &second, &enemy})
        plane->Basing = TLAirUnit::BK_CARRIER;
    select({"Fighter1", "EnemyFighter", "Fighter2"});
    panelHost.messages.clear();
    panel->actionPerformedFromNet(actionRecord(0, "Landing"));
    // One message covers the whole command, although two planes were sent home.
    EXPECT_EQ(panelHost.messages, std::vector<std::string>({"-1: IDS_AUTOLANDING_IMMEDIATELY"}));
    for (TLAirUnit* plane : {&first, &second})
    {
        EXPECT_EQ(plane->LandingStatus, 1) << plane->getName();
        EXPECT_EQ(plane->AirstripName, "CarrierDeck") << plane->getName();
    }
    EXPECT_EQ(enemy.LandingStatus, 0);
}

TEST_F(TLUIActionPanelHangarTest, anAirfieldJoinsItsAutomaticGroupAndDecksAndCatapultsDoNot)
{
    TLAirstripUnit& field = airfield("Island", 0);
    TLAirstripUnit& catapult = airfield("Catapult", 0);
    catapult.AirStripType = TLAirstripUnit::AS_CATAPULT;
    TLGroupManager* groups = manager->getPlayerGroupManager(0);
    ASSERT_NE(groups, nullptr);
    // The casts give the list one element type; the pointers have different classes and the loop
    // could not deduce one otherwise.
    for (TLUnit* unit : {static_cast<TLUnit*>(&field), static_cast<TLUnit*>(&deck), static_cast<TLUnit*>(&catapult),
                         static_cast<TLUnit*>(&carrier)})
        TLGroupManager::addUnitToAutoGroup(*unit);
    const std::int32_t id = TLGroupManager::autoGroupId(0, "Island");
    // The id is a base plus the sum of the name's character codes: 11111 + 73 + 115 + 108 + 97 +
    // 110 + 100 = 11714.
    EXPECT_EQ(id, 11111 + 'I' + 's' + 'l' + 'a' + 'n' + 'd');
    TLGroup* group = groups->getGroup(id, false);
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->isAirstripGroup());
    EXPECT_EQ(group->getUnits(), std::vector<AIUnit*>({&field}));
    // With false as the second argument a lookup gives null for a group that does not exist, which
    // shows that the deck, the catapult and the carrier made none.
    EXPECT_EQ(groups->getGroup(TLGroupManager::autoGroupId(0, "CarrierDeck"), false), nullptr);
    EXPECT_EQ(groups->getGroup(TLGroupManager::autoGroupId(0, "Catapult"), false), nullptr);
    EXPECT_EQ(groups->getGroup(TLGroupManager::autoGroupId(0, "Carrier"), false), nullptr);
    // Names of the same letters share a group; bytes above 127 count
    // negative, and large players wrap.
    EXPECT_EQ(TLGroupManager::autoGroupId(0, "AB"), 11242);
    EXPECT_EQ(TLGroupManager::autoGroupId(0, "BA"), 11242);
    // The player number adds 98765 per step: 98765 + 11111 + 65 + 49 = 109990.
    EXPECT_EQ(TLGroupManager::autoGroupId(1, "A1"), 98765 + 11111 + 65 + 49);
    EXPECT_EQ(TLGroupManager::autoGroupId(0, "\xC3\xA9"), 11111 - 61 - 87);
    // The sum is 2962961111, above the signed 32-bit maximum, so it wraps to -1332006185. Unsigned
    // arithmetic keeps the overflow well defined.
    EXPECT_EQ(TLGroupManager::autoGroupId(30000, ""), static_cast<std::int32_t>(30000u * 98765u + 11111u));
}

// Takes a group through its whole life on the panel: made by the unit's name, opened, used for a
// launch, and closed again.
TEST_F(TLUIActionPanelHangarTest, anOpenAirstripGroupShowsItsHangarUntilClosed)
{
    TLAirstripUnit& field = airfield("Island", 0);
    parked(field, "Island1", "fighter_a");
    TLGroupManager::addUnitToAutoGroup(field);
    TLGroup* group = manager->getPlayerGroupManager(0)->getGroup(TLGroupManager::autoGroupId(0, "Island"), false);
    ASSERT_NE(group, nullptr);
    EXPECT_FALSE(group->isSelected());
    EXPECT_EQ(group->getUnitsCount(), 1);
    // Without a level the group opens at once.
    select({});
    // With an empty unit selection the grid comes from the group alone, so the page below cannot
    // owe its buttons to a selected unit.
    group->select();
    EXPECT_TRUE(group->isSelected());
    EXPECT_TRUE(panel->hasAirstripGroup());
    refresh();
    EXPECT_EQ(shown(), (Shown{{0, "fighter_a"}, {7, "Autotakeoff"}, {8, "Back"}}));
    // A launch from the group's page takes the group's airfield.
    clickWith(gridElementOf("fighter_a"), {});
    EXPECT_EQ(planeStates(field).at("Island1"), 4);
    group->unselect(0);
    EXPECT_FALSE(group->isSelected());
    EXPECT_FALSE(panel->hasAirstripGroup());
    // Closing drops the group from the panel immediately, but the container is hidden by the
    // refresh.
    refresh();
    EXPECT_FALSE(containerShown());
    // A group of units is no airstrip group.
    TLGroup plain(5);
    plain.selectFromNetForAirstripGroup();
    EXPECT_FALSE(plain.isSelected());
    EXPECT_FALSE(panel->hasAirstripGroup());
}

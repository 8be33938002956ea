/*
 * Checks the text and the records the statistics window makes from a battle's losses. Tables of
 * cases feed losses, damage and commanders into a fresh battle and compare the whole text of a
 * side, so blank lines and order count too. The remaining tests look at the stored records, at the
 * global pointer to the window, and at units that die through makeMeDead, where an installed host
 * passes the loss on to the window. In the expected strings a text from the host stands as its key
 * in angle brackets.
 */
#include "QMCC.h"
#include "SLLevelHost.h"
#include "SLPersonManager.h"
#include "StatisticsTestSupport.h"
#include "TLStatisticsWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{
// One battle of units and a window; each case of a table gets its own.
class StatisticsBattle : public StatisticsFixture
{
public:
    using StatisticsFixture::aircraft;
    using StatisticsFixture::damaged;
    using StatisticsFixture::lostPlane;
    using StatisticsFixture::lostShip;
    using StatisticsFixture::ship;
    using StatisticsFixture::unitHost;

    // gtest leaves TestBody pure virtual, and the tables create this class as a plain local
    // object, so it needs an empty body. gtest does not call SetUp or TearDown on such an object;
    // what a case needs has to come from constructors.
    void TestBody() override {}
    std::string text(bool mySide) const { return utf16ToUtf8(window.getLossesText(mySide)); }

    TLStatisticsWindow window;
};

class TLStatisticsWindowTest : public StatisticsFixture
{
protected:
    TLStatisticsWindow window;
};

// Both headers are printed even with nothing lost, so most expected texts are put together from
// these two. The blank line between the blocks comes from the newline that opens NO_PLANES.
const std::string NO_SHIPS = "<IDS_SHIPS1>: 0\n";
const std::string NO_PLANES = "\n<IDS_PLANES1>: 0\n";
}

// Player 0 is the local side throughout; 1 is the enemy.
TEST(TLStatisticsWindow, lossesTextOfEachSide)
{
    using Fixture = StatisticsBattle;
    struct Case
    {
        const char* label;
        // The set-up is a lambda outside the fixture's class, which is why StatisticsBattle makes
        // the protected helpers public.
        std::function<void(Fixture&)> setUp;
        bool mySide;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"enemy aircraft of one type, one by a bomb",
         [](Fixture& f) {
             // Both aircraft count in the header and in the type line, but LC_NONE earns no
             // credit: 2 lost, 1 of them by the player.
             f.window.recordUnitLoss(f.lostPlane("a1", 1, "Zero"), LC_BOMB);
             f.window.recordUnitLoss(f.lostPlane("a2", 1, "Zero"), LC_NONE);
         },
         false, NO_SHIPS + "\n<IDS_PLANES1>: 2\nZero (2). <IDS_INCLUDING_BY_PLAYER> 1.\n"},
        {"local aircraft never name the cause",
         [](Fixture& f) {
             // The same two causes on the local side give the bare total, since the credit to the
             // player is part of the enemy's text.
             f.window.recordUnitLoss(f.lostPlane("a1", 0, "Wildcat"), LC_BOMB);
             f.window.recordUnitLoss(f.lostPlane("a2", 0, "Wildcat"), LC_NONE);
         },
         true, NO_SHIPS + "\n<IDS_PLANES1>: 2\nWildcat (2).\n"},
        {"aircraft of two types in type order, summed in the header",
         [](Fixture& f) {
             // Zero is recorded first and Kate is printed first, so the lines follow the type name
             // and not the order of loss.
             f.window.recordUnitLoss(f.lostPlane("a1", 1, "Zero"), LC_NONE);
             f.window.recordUnitLoss(f.lostPlane("a2", 1, "Kate"), LC_NONE);
         },
         false, NO_SHIPS + "\n<IDS_PLANES1>: 2\nKate (1).\nZero (1).\n"},
        {"no aircraft lost keeps the header", [](Fixture&) {}, true, NO_SHIPS + NO_PLANES},
        {"the other side's losses stay out", [](Fixture& f) {
             // Both losses belong to player 1 while the text asked for is the local one, so its
             // two headers stay at 0.
             f.window.recordUnitLoss(f.lostShip("s1", 1, "Yamato"), LC_TORPEDO);
             f.window.recordUnitLoss(f.lostPlane("a1", 1, "Zero"), LC_NONE);
         },
         true, NO_SHIPS + NO_PLANES},
        {"an enemy ship sunk by a torpedo",
         [](Fixture& f) { f.window.recordUnitLoss(f.lostShip("s1", 1, "Yamato"), LC_TORPEDO); }, false,
         "<IDS_SHIPS1>: 1\n\"Yamato\" <IDS_BY_TORPEDO>.\n" + NO_PLANES},
        {"enemy ships in the order they sank, another weapon unnamed",
         [](Fixture& f) {
             // Neither the unit names (s2, s1, s3) nor the ship names are in sorted order, so the
             // case tells the order of recording from any sorting. LC_OTHER_WEAPON leaves just the
             // name and a full stop.
             f.window.recordUnitLoss(f.lostShip("s2", 1, "Nagato"), LC_MISSILE);
             f.window.recordUnitLoss(f.lostShip("s1", 1, "Akagi"), LC_OTHER_WEAPON);
             f.window.recordUnitLoss(f.lostShip("s3", 1, "Kaga"), LC_BOMB);
         },
         false, "<IDS_SHIPS1>: 3\n\"Nagato\" <IDS_BY_MISSILE>.\n\"Akagi\".\n\"Kaga\" <IDS_BY_BOMB>.\n" + NO_PLANES},
        {"a local ship sunk by a torpedo names no cause",
         [](Fixture& f) { f.window.recordUnitLoss(f.lostShip("s1", 0, "Fletcher"), LC_TORPEDO); }, true,
         "<IDS_SHIPS1>: 1\n\"Fletcher\".\n" + NO_PLANES},
        {"a unit type with a text leads its label",
         [](Fixture& f) {
             // The host has to know this key for the type to be shown; in the other cases it is
             // left out. When known, the text stands before the name and again after a comma.
             f.unitHost.knownTexts.insert("IDS_ADD_INFO_UNIT_TYPE_Fighter");
             f.window.recordUnitLoss(f.lostPlane("a1", 1, "Zero"), LC_NONE);
         },
         false,
         NO_SHIPS + "\n<IDS_PLANES1>: 1\n<IDS_ADD_INFO_UNIT_TYPE_Fighter> Zero, <IDS_ADD_INFO_UNIT_TYPE_Fighter> (1).\n"},
        {"damaged ships: 99.5 % is whole, 99 % is not, the average cut to an integer",
         [](Fixture& f) {
             // 99.5 counts as whole and the enemy's ship is not the local side's, which leaves
             // 99.0 and 50.5. Their average is 74.75, printed as 74.
             f.damaged(f.ship("s1", 0), 99.5f);
             f.damaged(f.ship("s2", 0), 99.0f);
             f.damaged(f.ship("s3", 0), 50.5f);
             f.damaged(f.ship("s4", 1), 10.0f);
         },
         true,
         NO_SHIPS + NO_PLANES + "\n<IDS_DAMAGED_UNITS_AND_BUILDINGS>:\n<IDS_SHIPS2>: 2. <IDS_AVG_HEALTH_LEFT>: 74%.\n"},
        {"damaged aircraft and ground units in their own lines, dead ones left out",
         [](Fixture& f) {
             f.damaged(f.aircraft("a1", 1), 40.0f);
             // The gun is made as a ship, and IsGround alone moves it to the line of the
             // buildings. It has to be set before the text is asked for.
             TLUnit& gun = f.damaged(f.ship("g1", 1), 25.0f);
             gun.IsGround = true;
             // Without the dead unit being skipped, a ships line with 30% would appear between the
             // other two or beside them.
             f.damaged(f.ship("s1", 1), 30.0f).setDead(true);
         },
         false,
         NO_SHIPS + NO_PLANES +
             "\n<IDS_DAMAGED_UNITS_AND_BUILDINGS>:\n<IDS_PLANES2>: 1. <IDS_AVG_HEALTH_LEFT>: 40%.\n"
             "<IDS_BUILDINGS2>: 1. <IDS_AVG_HEALTH_LEFT>: 25%.\n"},
        {"commanders of the side",
         [](Fixture& f) {
             // The first argument picks the side, true for the local one. The two local names keep
             // the order in which they were added, and the third must not show up.
             f.window.addKilledCommander(true, u"Captain Smith");
             f.window.addKilledCommander(true, u"Admiral Jones");
             f.window.addKilledCommander(false, u"Taisa Ito");
         },
         true, NO_SHIPS + NO_PLANES + "\n<IDS_COMMANDERS_KILLED>: 2\nCaptain Smith.\nAdmiral Jones.\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        StatisticsBattle battle;
        c.setUp(battle);
        EXPECT_EQ(c.expected, battle.text(c.mySide));
    }
}

// Buildings of both sides and ground units share one block, which belongs
// to the text of the side that owns the battle's base.
TEST(TLStatisticsWindow, buildingsAndGroundUnitsGoToTheBaseOwnersText)
{
    // Silo has no strategic text and hangar's text is just its key, so both fall under IDS_OTHER:
    // 2 + 1 gun + 1 barracks = 4. Barracks is recorded first and printed last, so the lines do not
    // follow the recording.
    const std::string block = "\n<IDS_BUILDINGS1>: 4\n<IDS_OTHER> (2).\nPushka (1).\nBarracks (1).\n";
    // The enemy's version credits the bombed gun to the player; the buildings, recorded with
    // false, get no credit.
    const std::string causedBlock =
        "\n<IDS_BUILDINGS1>: 4\n<IDS_OTHER> (2).\nPushka (1). <IDS_INCLUDING_BY_PLAYER> 1.\nBarracks (1).\n";
    struct Case
    {
        const char* label;
        // A value of -1 means no base, and the block then goes to the same text as with player 1
        // as the owner.
        int baseOwner;
        std::string local;
        std::string enemy;
    };
    const std::vector<Case> cases = {
        {"no base: the enemy's text", -1, NO_SHIPS + NO_PLANES, NO_SHIPS + NO_PLANES + causedBlock},
        {"the local side's base", 0, NO_SHIPS + NO_PLANES + block, NO_SHIPS + NO_PLANES},
        {"the enemy's base", 1, NO_SHIPS + NO_PLANES, NO_SHIPS + NO_PLANES + causedBlock},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        StatisticsBattle battle;
        battle.unitHost.baseOwner = c.baseOwner;
        battle.unitHost.strategicTexts = {{"Building_barracks", "Barracks"}, {"Building_hangar", "Building_hangar"}};
        battle.window.recordBuildingLoss("barracks", false);
        // Kinds the campaign does not name, or names by the key alone.
        battle.window.recordBuildingLoss("silo", false);
        battle.window.recordBuildingLoss("hangar", false);
        // The gun is player 1's in each case, yet with the local side's base its loss moves to the
        // local text: the base's owner decides, not the unit's.
        TLUnit& gun = battle.lostShip("g1", 1, "Pushka");
        gun.IsGround = true;
        battle.window.recordUnitLoss(gun, LC_BOMB);
        EXPECT_EQ(c.local, battle.text(true));
        EXPECT_EQ(c.enemy, battle.text(false));
    }
}

TEST_F(TLStatisticsWindowTest, onlyAircraftShipsAndGroundUnitsAreRecorded)
{
    // An airstrip is a unit of none of the recorded kinds, so even a dead one with a cause must
    // leave the lists empty.
    TLUnit& strip = airstrip("strip", 1);
    strip.setDead(true);
    window.recordUnitLoss(strip, LC_BOMB);
    // Kept as a reference, so the ship recorded further down shows up through the same name.
    const TLBattleLosses& losses = window.getLosses();
    EXPECT_TRUE(losses.namedLosses[0].empty());
    EXPECT_TRUE(losses.typeLosses[0].empty());
    EXPECT_TRUE(losses.buildingLosses.empty());

    window.recordUnitLoss(lostShip("s1", 1, "Yamato"), LC_TORPEDO);
    // The ship is player 1's, so index 0 of the lists is the enemy's side.
    ASSERT_EQ(1u, losses.namedLosses[0].size());
    EXPECT_EQ("Yamato", losses.namedLosses[0][0].typeName);
    EXPECT_EQ(LC_TORPEDO, losses.namedLosses[0][0].cause);
}

TEST_F(TLStatisticsWindowTest, rewardsKeepTheirOrderAndTheGlobalFollowsTheWindow)
{
    EXPECT_EQ(&window, theTLStatisticsWindow);
    window.addReward("Smith", "Navy Cross");
    window.addReward("Jones", "");
    window.addReward("Smith", "Purple Heart");
    // Rewards are not merged by person, and an empty one is kept: Smith stands twice, Jones with
    // no text.
    const std::vector<TLStatisticsWindow::Reward> expected = {
        {"Smith", "Navy Cross"}, {"Jones", ""}, {"Smith", "Purple Heart"}};
    EXPECT_EQ(expected, window.getRewards());
    {
        // A second window takes the global over, and its destruction sets it to null instead of
        // giving it back to the first, which is still alive. Users of the global have to allow for
        // null, as LevelHost does below.
        TLStatisticsWindow other;
        EXPECT_EQ(&other, theTLStatisticsWindow);
    }
    EXPECT_EQ(nullptr, theTLStatisticsWindow);
}

namespace
{
// Units that die as the level lets them: each loss goes to the battle's
// window, and the persons aboard are reported lost after.
class StatisticsDeathTest : public TLStatisticsWindowTest
{
protected:
    // The body runs once levelHost is built, and the destructor puts the base's unitHost back
    // before levelHost is destroyed, so the installed host is a living object at each moment.
    StatisticsDeathTest() { TLUnitHost::install(&levelHost); }
    ~StatisticsDeathTest() override { TLUnitHost::install(&unitHost); }

    class LevelHost : public StatisticsUnitHost
    {
    public:
        void recordUnitLoss(TLUnit& unit, std::int32_t cause) override
        {
            if (theTLStatisticsWindow != nullptr)
                theTLStatisticsWindow->recordUnitLoss(unit, cause);
        }
    };

    // The campaign's record of the unit, naming the persons aboard.
    static void aboard(TLUnit& unit, std::initializer_list<const char*> persons)
    {
        // Gives one empty child object for each name, in the order listed. The names are pasted in
        // unescaped, so they must not contain quotes or other characters special to XML.
        std::string body = "<object name=\"Persons\">";
        for (const char* person : persons)
            body += std::string("<object name=\"") + person + "\"/>";
        unit.StrategicRecord = ObjectAttributeRef(QMCC::parseText(treeText("Unit_1", body + "</object>")));
    }

    // A person's one-line name is the key itself.
    class PersonTexts : public SLLevelHost
    {
    public:
        // Installed for as long as the object lives. Returning the key unchanged makes the rank
        // appear as IDS_Rank_Admiral in the expected text.
        PersonTexts() { SLLevelHost::install(this); }
        ~PersonTexts() override { SLLevelHost::install(nullptr); }
        StringW getTextString(const std::string& key) const override { return utf8ToUtf16(key); }
    };

    LevelHost levelHost;
    // Declared before persons, so this host is in place while the persons are built and until they
    // are gone.
    PersonTexts texts;
    // The campaign's persons: an admiral and a captain.
    SLPersonManager persons{ObjectAttributeRef(QMCC::parseText(treeText(
        "Persons", "<object name=\"Person_Halvard\"><string name=\"Rank\" value=\"IDS_Rank_Admiral\"/></object>"
                   "<object name=\"Person_Norcott\"><string name=\"Rank\" value=\"IDS_Rank_Captain\"/></object>")))};
};
}

// Player 0 is the local side: the enemy's admiral goes down with his ship,
// the local captain with his aircraft; a stranger the campaign does not
// know is nobody's commander.
TEST_F(StatisticsDeathTest, theKnownPersonsOfADeadUnitAreTheCommandersItsSideLost)
{
    TLUnit& enemyShip = ship("s1", 1);
    // The unknown name comes first, so a search that gave up at it would miss the admiral behind
    // it.
    aboard(enemyShip, {"Stranger", "Person_Halvard"});
    TLUnit& ownPlane = aircraft("a1", 0);
    aboard(ownPlane, {"Person_Norcott"});
    // This ship gets no strategic record at all and still has to die without trouble and without
    // adding a commander.
    TLUnit& bare = ship("s2", 0);
    for (TLUnit* unit : {&enemyShip, &ownPlane, &bare})
        unit->makeMeDead(false, "test", -1, 0);

    // Returns the text from the commanders' header to its end, or an empty string if there is no
    // such header. Comparing up to the end also shows that no further block or name follows.
    const auto commanders = [this](bool mySide) {
        const std::string text = utf16ToUtf8(window.getLossesText(mySide));
        const std::size_t block = text.find("<IDS_COMMANDERS_KILLED>");
        return block == std::string::npos ? std::string() : text.substr(block);
    };
    EXPECT_EQ("<IDS_COMMANDERS_KILLED>: 1\nIDS_Rank_Admiral Person_Halvard.\n", commanders(false));
    EXPECT_EQ("<IDS_COMMANDERS_KILLED>: 1\nIDS_Rank_Captain Person_Norcott.\n", commanders(true));
    // The campaign lost them after the window took their names.
    EXPECT_EQ(nullptr, persons.getPerson("Person_Halvard"));
    EXPECT_EQ(nullptr, persons.getPerson("Person_Norcott"));
}

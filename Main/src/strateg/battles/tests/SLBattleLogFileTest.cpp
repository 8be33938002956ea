/*
 * Checks the XML log that a battle writes: the head and the forces at the start, the moves, and
 * the result at the end. A test first makes a LogFolder, which points the shared log settings at a
 * temporary folder, a fixed clock and a switch, and then makes its battle. openLog() writes the
 * start, events on the battle follow, and closeLog() or the battle's destructor completes the
 * file, which is then read back and compared line by line. The LogFolder has to be made before the
 * battle and outlive it, because the settings are global and the battle may still write while it
 * is destroyed.
 */
#include "SLBattleTestSupport.h"

#include "SLEconomist.h"
#include "SLMainAI.h"
#include "SLPlayer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
namespace fs = std::filesystem;
using UnitRef = SharedRef<SLUnit>;

// 15 October 2007, 21:05:09.
std::tm fixedClock()
{
    std::tm at{};
    // std::tm counts years from 1900 and months from zero, so 2007 is stored as 107 and October as
    // 9.
    at.tm_year = 2007 - 1900;
    at.tm_mon = 9;
    at.tm_mday = 15;
    at.tm_hour = 21;
    at.tm_min = 5;
    at.tm_sec = 9;
    return at;
}

// The log switch on, the logs in a fresh folder and the clock fixed; all as
// they were afterwards.
struct LogFolder
{
    // The settings are copied before the body changes them, so the destructor has the former ones
    // to put back.
    LogFolder() : saved(SLBattle::logSettings())
    {
        // mkdtemp() makes the folder and writes its name over the six X characters, which is why
        // it gets the string's own writable buffer.
        std::string pattern = (fs::temp_directory_path() / "battlelog-XXXXXX").string();
        root = mkdtemp(pattern.data());
        // Only the path is set. The folder itself is not made here, so a test can tell from its
        // absence that nothing was logged.
        folder = root / "autobattlelog";
        SLBattle::LogSettings& settings = SLBattle::logSettings();
        // The function reads the member at each call, so a test can turn the switch while a battle
        // is running.
        settings.isOn = [this] { return on; };
        settings.directory = folder.string();
        settings.clock = fixedClock;
    }
    ~LogFolder()
    {
        // The settings are put back first, since the switch function points into this object and
        // must not be left behind when it is gone.
        SLBattle::logSettings() = saved;
        std::error_code ignored;
        // The overload with an error code reports a failed removal without throwing, which a
        // destructor must not do.
        fs::remove_all(root, ignored);
    }
    // A copy would share the folder and remove it a second time, while the switch function went on
    // reading the first object.
    LogFolder(const LogFolder&) = delete;
    LogFolder& operator=(const LogFolder&) = delete;

    // Battle 7 gives "2007-10-15_21'05''09_Battle_007.xml". With the clock fixed, the id is the
    // only part that varies.
    fs::path file(std::int32_t battleId) const
    {
        char name[64];
        std::snprintf(name, sizeof name, "2007-10-15_21'05''09_Battle_%03d.xml", battleId);
        return folder / name;
    }
    std::vector<fs::path> files() const
    {
        std::vector<fs::path> found;
        // Iterating over a folder that does not exist would throw; here it means that there are no
        // files.
        if (fs::exists(folder))
            for (const fs::directory_entry& entry : fs::directory_iterator(folder))
                found.push_back(entry.path());
        return found;
    }
    static std::string read(const fs::path& path)
    {
        // Opened as binary so that the line ends arrive as they were written. A file that cannot
        // be opened reads as an empty text.
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::vector<std::string> lines(std::int32_t battleId) const
    {
        std::vector<std::string> all;
        std::istringstream in(read(file(battleId)));
        for (std::string line; std::getline(in, line);)
            all.push_back(line);
        return all;
    }

    SLBattle::LogSettings saved;
    fs::path root;
    fs::path folder;
    bool on = true;
};

// Compares whole lines, tabs included, so an element at another depth does not match.
bool hasLine(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The lines from `first` up to and with `last`; empty when either is missing.
std::vector<std::string> section(const std::vector<std::string>& lines, const std::string& first,
                                 const std::string& last)
{
    const auto begin = std::find(lines.begin(), lines.end(), first);
    // The search starts at the opening line, so a closing line that occurs many times, such as a
    // player's, is matched at its first place after it. If the opening line is missing, begin is
    // already the end, this search finds nothing and the result is empty.
    const auto end = std::find(begin, lines.end(), last);
    return end == lines.end() ? std::vector<std::string>() : std::vector<std::string>(begin, end + 1);
}

// Fills the text up to 50 characters with dots, as the log does for a line without a value: "7 "
// gets 48 of them. A longer text stays whole, and the test on the size keeps the unsigned
// subtraction from wrapping round.
std::string dotted(const std::string& text)
{
    return text + std::string(text.size() < 50 ? 50 - text.size() : 0, '.');
}

// A battle at sea at (x, y) between a cruiser of each side.
struct LoggedSeaBattle
{
    // Battle 7 is the one that most tests here read back. The position is set after construction
    // and decides the zone in the log's head, so it has to be in place before openLog().
    explicit LoggedSeaBattle(std::int32_t battleId = 7, float x = 100.0f, float y = 50.0f)
        : a(world.force(SLBattleWorld::FIRST, {CRUISER})), b(world.force(SLBattleWorld::SECOND, {CRUISER}))
    {
        battle = std::make_unique<SLBattle>(battleId, a.getId(), b.getId());
        battle->PosX = x;
        battle->PosY = y;
    }
    // The order of the members matters. The world is made first, as the formations are references
    // into it, and the battle is destroyed first, so it can still reach the world while it
    // completes an open log.
    SLBattleWorld world;
    SLFormation& a;
    SLFormation& b;
    std::unique_ptr<SLBattle> battle;
};
}

// The dots take up what label and value leave of the width: "Health" and "1" use 7 of 50 and get
// 43. When the two are longer than the width, they are joined without a dot and nothing is cut
// off, as with 12 and 40 characters.
TEST(SLBattleLogFile, labelsAndValuesAreJoinedByDotsToTheWidth)
{
    struct Case
    {
        const char* label;
        const char* value;
        const char* joined;
    };
    const std::string fifty(50, 'x');
    const Case cases[] = {
        {"Health", "1", "Health...........................................1"},
        {"", "", ".................................................."},
        {"Modification", "Ships.SampleCruiser.Prototype", "Modification.........Ships.SampleCruiser.Prototype"},
        {"Modification", "Ships.SampleCruiser.LongModificationName",
         "ModificationShips.SampleCruiser.LongModificationName"},
        {"Modifications", "Ships.SampleCruiser.LongModificationNam",
         "ModificationsShips.SampleCruiser.LongModificationNam"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.joined);
        EXPECT_EQ(joinWithDots(c.label, c.value, 50), c.joined);
    }
    // The border case: 11 and 39 characters fill the width exactly, so there is no room for a dot
    // and nothing runs over.
    EXPECT_EQ(joinWithDots("Modificatio", "Ships.SampleCruiser.LongModificationNam", 50).size(), 50u);
}

TEST(SLBattleLogFile, theHeadNamesTheBattleDateTimeZoneAndBase)
{
    struct Case
    {
        const char* name;
        bool atBase;
        float x;
        // Null where the zone line is not checked.
        const char* zone;
    };
    const Case cases[] = {
        {"at sea in a zone", false, 100.0f, "\t<!--Zone: IDS_Zone1-->"},
        {"at sea outside every zone", false, 1000.0f, "\t<!--Zone: Invalid zone-->"},
        {"at a base", true, 0.0f, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogFolder logs;
        SLBattleWorld world;
        SLFormation& attacker = world.force(SLBattleWorld::FIRST, {CRUISER});
        SLFormation& defender = world.force(SLBattleWorld::SECOND, {CRUISER});
        std::unique_ptr<SLBattle> battle;
        if (c.atBase)
        {
            SLBase& base = world.base("SampleBase", SLBattleWorld::SECOND);
            // A battle at a base starts with its id alone and gets the attacker and the base
            // through setBase(); the defending formation made above plays no part in it.
            battle = std::make_unique<SLBattle>(7);
            battle->setBase(attacker.getId(), base.getId());
        }
        else
        {
            battle = std::make_unique<SLBattle>(7, attacker.getId(), defender.getId());
            battle->PosX = c.x;
            battle->PosY = 50.0f;
        }
        battle->openLog();
        ASSERT_NE(battle->logFile, nullptr);
        battle->closeLog();

        const std::vector<std::string> lines = logs.lines(7);
        ASSERT_GE(lines.size(), 6u);
        EXPECT_EQ(lines[0], "<AutoBattle_7>");
        EXPECT_EQ(lines[1], "\t<!--Date: 01.06.1943-->");
        EXPECT_EQ(lines[2], "\t<!--Time: 00:00-->");
        if (c.zone)
            EXPECT_EQ(lines[3], c.zone);
        EXPECT_EQ(lines[4] == "\t<!--Base: SampleBase-->", c.atBase);
        EXPECT_EQ(lines[c.atBase ? 5 : 4], "\t<Begin_info>");
        EXPECT_EQ(hasLine(lines, "\t\t<obj name = \"SampleBase\">"), c.atBase);
        // rfind() with position 0 matches only at the start of the line, so this asks for a
        // population line without fixing its number.
        EXPECT_EQ(std::any_of(lines.begin(), lines.end(),
                              [](const std::string& line) { return line.rfind("\t\t\t<!--Population", 0) == 0; }),
                  c.atBase);
        EXPECT_EQ(lines.back(), "</AutoBattle_7>");
    }
}

// The block goes by the players of the game and not by the sides of the battle, so a player
// without any forces in it is still listed, with empty lists.
TEST(SLBattleLogFile, theStartBlockListsEveryPlayerOfTheGameWithItsForces)
{
    LogFolder logs;
    LoggedSeaBattle sea;
    // A player that came into the game after the battle began.
    sea.world.ai->createPlayer("late");
    ASSERT_EQ(sea.world.ai->getPlayerCount(), 3);
    sea.battle->openLog();
    sea.battle->closeLog();

    const std::vector<std::string> lines = logs.lines(7);
    const std::string unitId = std::to_string(*sea.a.getUnitsId().begin());
    const std::vector<std::string> first = section(lines, "\t\t<obj name = \"Player 0 (usa)\">", "\t\t</obj>");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first[1], "\t\t\t<Formations>");
    // Each formation id is followed by a blank before the dots begin, hence the one added to the
    // number.
    EXPECT_EQ(first[2], "\t\t\t\t<!--" + dotted(std::to_string(sea.a.getId()) + " ") + "-->");
    EXPECT_EQ(first[3], "\t\t\t</Formations>");
    EXPECT_EQ(first[4], "\t\t\t<Modifications>");
    // The "1" is the number of units with this modification; the side has a single cruiser.
    EXPECT_EQ(first[5], "\t\t\t\t<obj name = \"" + joinWithDots("Ships.SampleCruiser.Prototype", "1", 50) + "\">");
    EXPECT_TRUE(hasLine(first, "\t\t\t\t<obj name = \"Unit " + unitId + "\">"));
    EXPECT_TRUE(hasLine(first, "\t\t\t\t\t<!--" + joinWithDots("Modification", "Ships.SampleCruiser.Prototype", 50)
                                   + "-->"));
    EXPECT_TRUE(hasLine(first, "\t\t\t\t\t<Ammos>"));

    const std::vector<std::string> late = section(lines, "\t\t<obj name = \"Player 2 (late)\">", "\t\t</obj>");
    const std::vector<std::string> empty = {"\t\t<obj name = \"Player 2 (late)\">",
                                            "\t\t\t<Formations>",
                                            "\t\t\t\t<!--" + dotted("") + "-->",
                                            "\t\t\t</Formations>",
                                            "\t\t\t<Modifications>",
                                            "\t\t\t</Modifications>",
                                            "\t\t\t<Units>",
                                            "\t\t\t</Units>",
                                            "\t\t</obj>"};
    // The whole block is compared, so any extra line for a player without units would show. The
    // empty formation list still has its line of 50 dots.
    EXPECT_EQ(late, empty);
    // The complete log names this player twice, and section() returned the first of the two
    // blocks.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "\t\t<obj name = \"Player 2 (late)\">"), 2);
}

TEST(SLBattleLogFile, aModificationListsTheDevicesOfItsSlotsWhenThePlayersTableHasIt)
{
    struct Case
    {
        const char* name;
        bool inTable;
    };
    for (const Case& c : {Case{"in the table", true}, Case{"missing from the table", false}})
    {
        SCOPED_TRACE(c.name);
        LogFolder logs;
        LoggedSeaBattle sea;
        const ObjectAttributeRef table =
            sea.world.ai->getPlayer(SLBattleWorld::FIRST)->getEconomist().getModifications();
        const ObjectAttributeRef model =
            getAttributeByPath<ObjectAttribute>(table, AttributePath("Ships.SampleCruiser"), false);
        ASSERT_TRUE(model);
        // The cruiser has already been made from the prototype, so only the table loses it. The
        // unit still counts under its modification, but its devices can no longer be looked up.
        if (!c.inTable)
            model->removeChild("Prototype");
        sea.battle->openLog();
        sea.battle->closeLog();

        const std::vector<std::string> lines = logs.lines(7);
        const std::vector<std::string> block =
            section(lines, "\t\t\t\t<obj name = \"" + joinWithDots("Ships.SampleCruiser.Prototype", "1", 50) + "\">",
                    "\t\t\t\t</obj>");
        ASSERT_GE(block.size(), 2u);
        // The opening and closing lines are there in both cases; anything between them is a
        // device.
        EXPECT_EQ(block.size() > 2, c.inTable);
        // Runs over the lines between the first and the last. Writing k + 1 on the left avoids
        // subtracting from an unsigned size.
        for (std::size_t k = 1; k + 1 < block.size(); ++k)
            EXPECT_EQ(block[k].rfind("\t\t\t\t\t<!--sample_", 0), 0u) << block[k];
    }
}

TEST(SLBattleLogFile, reasonListsAreGroupedByReasonAndAnEmptyOneIsAllDots)
{
    LogFolder logs;
    LoggedSeaBattle sea;
    sea.battle->openLog();
    // The reasons are put straight into the battle's table, after the log was opened, so the lists
    // at the end show these three entries and no others.
    sea.battle->leavingUnits.emplace("AmmoEnd", 4);
    sea.battle->leavingUnits.emplace("NoTarget", 2);
    sea.battle->leavingUnits.emplace("AmmoEnd", 3);
    sea.battle->closeLog();

    const std::vector<std::string> lines = logs.lines(7);
    const std::vector<std::string> formations = section(lines, "\t\t\t<obj name = \"Formations\">", "\t\t\t</obj>");
    // A list without entries still writes its pair of lines. The reason is then an empty name,
    // which leaves "_Count: 0" and a line of dots.
    const std::vector<std::string> emptyList = {"\t\t\t<obj name = \"Formations\">",
                                                "\t\t\t\t\t<!--" + dotted("_Count: 0") + "-->",
                                                "\t\t\t\t\t<!--" + dotted("") + "-->", "\t\t\t</obj>"};
    EXPECT_EQ(formations, emptyList);
    const std::vector<std::string> units = section(lines, "\t\t\t<obj name = \"Units\">", "\t\t\t</obj>");
    const std::vector<std::string> grouped = {
        "\t\t\t<obj name = \"Units\">",
        "\t\t\t\t\t<!--" + dotted("AmmoEnd_Count: 2") + "-->",
        "\t\t\t\t\t<!--" + dotted("AmmoEnd: 4 3") + "-->",
        "\t\t\t\t\t<!--" + dotted("NoTarget_Count: 1") + "-->",
        "\t\t\t\t\t<!--" + dotted("NoTarget: 2") + "-->",
        "\t\t\t</obj>",
    };
    EXPECT_EQ(units, grouped);
}

TEST(SLBattleLogFile, aRetreatedUnitIsWrittenAmongTheMovesAtLevelSeven)
{
    LogFolder logs;
    LoggedSeaBattle sea;
    sea.battle->openLog();
    const UnitRef ship = sea.world.get(*sea.a.getUnitsId().begin());
    // The retreat has to fall between opening and closing, as the move block is the part of the
    // log written in that time.
    ASSERT_TRUE(sea.battle->retreatUnit(ship));
    sea.battle->closeLog();

    const std::vector<std::string> lines = logs.lines(7);
    const std::vector<std::string> moves = section(lines, "\t<Battle_Move>", "\t</Battle_Move>");
    ASSERT_GE(moves.size(), 4u);
    EXPECT_EQ(moves[1], "\t\t\t\t\t\t\t<obj name = \"Retreated unit " + std::to_string(ship->getId()) + "\">");
    EXPECT_EQ(moves[2], "\t\t\t\t\t\t\t\t<!--" + joinWithDots("Modification", "Ships.SampleCruiser.Prototype", 50)
                            + "-->");
    // The line before the block's end closes the unit, so nothing was written after the retreat.
    EXPECT_EQ(moves[moves.size() - 2], "\t\t\t\t\t\t\t</obj>");
}

// Runs one battle with each kind of loss in it and compares everything after the moves with a
// stored file. A change to the log's format or to a number in this script therefore needs a
// matching change in that file.
TEST(SLBattleLogFile, theResultOfAScriptedBattleAtABaseIsAsStored)
{
    LogFolder logs;
    SLBattleWorld world;
    SLBase& base = world.base("SampleBase", SLBattleWorld::SECOND);
    // The arguments are kind, level, number and mood, so the base starts with 40 men of kind 2 and
    // 10 of kind 0.
    base.getMen().addMen(2, 1, 40, 0.5f);
    base.getMen().addMen(0, 0, 10, 0.5f);
    base.setZoneId(0);
    world.zones->getZone(0)->setPopulation(1500);
    const ObjectAttributeRef buildings = base.getBuildings();
    ASSERT_TRUE(buildings);
    // With true as the last argument the path is created if it is not there, which gives the base
    // three buildings to start from.
    for (const char* name : {"Defence.Buildings.d1", "Defence.Buildings.d2", "Mine.Buildings.m1"})
        getAttributeByPath<ObjectAttribute>(buildings, AttributePath(name), true);
    SLFormation& stationed =
        world.force(SLBattleWorld::SECOND, {CRUISER, "Airplanes.SampleFighter", "Airplanes.SampleFighter"});
    stationed.updateParams();
    base.addFormation(stationed.getId(), false);
    SLFormation& attacker = world.force(SLBattleWorld::FIRST, {CRUISER, CRUISER, "Airplanes.SampleFighter"});
    attacker.updateParams();
    SLBattle battle(12);
    battle.setBase(attacker.getId(), base.getId());
    // The log is opened while the base is still whole. The losses further down come after it, so
    // they are changes during the battle.
    battle.openLog();
    ASSERT_NE(battle.logFile, nullptr);

    // Both lists are taken before the events, so that the positions used below keep naming the
    // same units after some of them have left.
    const std::vector<std::int32_t> attackers = attacker.getAllUnits();
    const std::vector<std::int32_t> defenders = stationed.getAllUnits();
    const UnitRef survivor = world.get(attackers.at(1));
    // The men and the cargo give the surviving ship something to list in the result, with one
    // cargo entry kept as an amount and the other as a count.
    survivor->getMen().addMen(0, 2, 120, 0.75f);
    survivor->getCargoHold()->add("Ammos", "Ammo", 12.5);
    survivor->getCargoHold()->addCount("Ammos", "Torpedo", 4);
    const UnitRef fighter = world.get(defenders.at(2));
    // Its type read in full, as a unit the campaign makes, gives it its rack.
    fighter->readTypeParams(fighter->getModification());
    fighter->setAirGunsAmmo(3.5f);
    ASSERT_NE(fighter->getLoadout(), nullptr);
    // A rack as a save keeps it: two bombs and a rocket and a half.
    const ObjectAttributeRef rack = makeObjectAttribute("Rack");
    writeChildValue<StringAttribute>(rack, "Ammo", "sample_bomb.2.sample_rocket.1.5.");
    ASSERT_TRUE(fighter->getLoadout()->load(rack));
    // One unit leaves in each way: the first attacker withdraws, the third runs out of ammunition
    // and the second defender is killed. The second attacker stays.
    battle.withdrawUnit(world.get(attackers.at(0)));
    battle.onAmmoEnd(world.get(attackers.at(2)));
    battle.killUnit(SLBattleWorld::SECOND, world.get(defenders.at(1)), "Combat");
    battle.leavingFormations.emplace("GoingOut", 31);
    // The base now loses one of its two defence buildings, 100 of its population of 1500, 15 of
    // the 40 men of kind 2 and all 10 of kind 0.
    getChildObject(getChildObject(buildings, "Defence", false), "Buildings", false)->removeChild("d2");
    world.zones->getZone(0)->setPopulation(1400);
    base.getMen().removeMen(2, 1, 15, true);
    base.getMen().removeMen(0, 0, 10, true);
    battle.closeLog();

    const std::vector<std::string> lines = logs.lines(12);
    // Starts at the end of the moves, so the start block, which other tests cover, is left out of
    // the comparison.
    const std::vector<std::string> result = section(lines, "\t</Battle_Move>", "</AutoBattle_12>");
    std::ifstream expectedFile(QM_BATTLE_TEST_DATA_DIR "/ScriptedBaseBattleResult.xml", std::ios::binary);
    ASSERT_TRUE(expectedFile);
    std::vector<std::string> expected;
    for (std::string line; std::getline(expectedFile, line);)
        expected.push_back(line);
    EXPECT_EQ(result, expected);
}

// The time in the file name is the same for all three battles, so only the id keeps them apart.
// Ids 3, 4 and 3 give two files, and the second battle 3 writes its log after the first one's.
TEST(SLBattleLogFile, battlesOfOneSecondGetAFileEachAndTheSameIdAppends)
{
    LogFolder logs;
    SLBattleWorld world;
    for (std::int32_t battleId : {3, 4, 3})
    {
        SLBattle battle(battleId);
        battle.openLog();
        ASSERT_NE(battle.logFile, nullptr);
        battle.closeLog();
    }
    EXPECT_EQ(logs.files().size(), 2u);
    const std::vector<std::string> third = logs.lines(3);
    EXPECT_EQ(std::count(third.begin(), third.end(), "<AutoBattle_3>"), 2);
    EXPECT_EQ(std::count(third.begin(), third.end(), "</AutoBattle_3>"), 2);
    const std::vector<std::string> fourth = logs.lines(4);
    EXPECT_EQ(std::count(fourth.begin(), fourth.end(), "<AutoBattle_4>"), 1);
}

// Turning the switch on later must not start a log in the middle of a battle: neither the retreat
// nor the closing may create a file.
TEST(SLBattleLogFile, aBattleMadeWhileTheSwitchIsOffNeverLogs)
{
    LogFolder logs;
    logs.on = false;
    LoggedSeaBattle sea;
    sea.battle->openLog();
    EXPECT_EQ(sea.battle->logFile, nullptr);
    logs.on = true;
    ASSERT_TRUE(sea.battle->retreatUnit(sea.world.get(*sea.a.getUnitsId().begin())));
    sea.battle->closeLog();
    EXPECT_TRUE(logs.files().empty());
}

TEST(SLBattleLogFile, aLogThatCannotBeOpenedLeavesTheBattleWithoutOneAndAWarning)
{
    LogFolder logs;
    // A file where the folder should be.
    fs::create_directories(logs.root);
    // A plain file now holds the folder's name, so no folder can be made there and no log can be
    // opened below it.
    std::ofstream(logs.folder.string()) << "in the way";
    LoggedSeaBattle sea;
    sea.battle->openLog();
    EXPECT_EQ(sea.battle->logFile, nullptr);
    EXPECT_TRUE(sea.world.logged("WARNING: In function SLBattle::openLog: Battle 7 writes no log: '"
                                 + logs.file(7).string() + "' cannot be opened"));
    // Closing without an open log has to do nothing, and the check after it shows that the file in
    // the way was neither replaced nor written to.
    sea.battle->closeLog();
    EXPECT_EQ(LogFolder::read(logs.folder), "in the way");
}

// The switch matters for starting a log, not for finishing one: a log that was opened gets its
// result even if logging has been turned off since.
TEST(SLBattleLogFile, closeLogWritesTheResultOnceEvenWithTheSwitchOff)
{
    struct Case
    {
        const char* name;
        bool switchedOff;
    };
    for (const Case& c : {Case{"switch on", false}, Case{"switched off meanwhile", true}})
    {
        SCOPED_TRACE(c.name);
        LogFolder logs;
        LoggedSeaBattle sea;
        sea.battle->openLog();
        logs.on = !c.switchedOff;
        sea.battle->closeLog();
        // An empty logFile is the sign that the log is finished.
        EXPECT_EQ(sea.battle->logFile, nullptr);
        // A second call and then the destruction of the battle must both find nothing left to
        // write; otherwise the result or the closing tag would be counted twice.
        sea.battle->closeLog();
        sea.battle.reset();
        const std::vector<std::string> lines = logs.lines(7);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "\t<Battle_Result>"), 1);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "</AutoBattle_7>"), 1);
        EXPECT_EQ(lines.back(), "</AutoBattle_7>");
    }
}

// Nobody calls closeLog() here, so the closing tag can only come from the destruction of the
// battle.
TEST(SLBattleLogFile, aBattleDestroyedWithItsLogOpenCompletesIt)
{
    LogFolder logs;
    LoggedSeaBattle sea;
    sea.battle->openLog();
    sea.battle.reset();
    const std::vector<std::string> lines = logs.lines(7);
    // back() on an empty vector is undefined, so a missing log has to stop the test first.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "</AutoBattle_7>");
}

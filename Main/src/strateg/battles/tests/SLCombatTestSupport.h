#pragma once

// Reading back what an engagement wrote into its battle's log, peeking at
// the synchronised draws an engagement is about to make, and researching a
// player's technology.

#include "SLBattleTestSupport.h"

#include "OgreExt/Math.h"
#include "SLBattle.h"
#include "SLEconomist.h"
#include "SLMainAI.h"
#include "SLPlayer.h"
#include "SLTechnology.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

inline void openBattleLog(SLBattle& battle)
{
    battle.logFile = std::tmpfile();
}

inline void closeBattleLog(SLBattle& battle)
{
    if (battle.logFile)
        std::fclose(battle.logFile);
    battle.logFile = nullptr;
}

inline std::vector<std::string> battleLogLines(const SLBattle& battle)
{
    std::vector<std::string> lines;
    if (!battle.logFile)
        return lines;
    std::fflush(battle.logFile);
    std::rewind(battle.logFile);
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, battle.logFile))
    {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The lines of a log stored under the test data folder; none when the file
// cannot be read.
inline std::vector<std::string> storedLogLines(const std::string& file)
{
    std::ifstream stored(std::string(QM_BATTLE_TEST_DATA_DIR) + "/" + file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(stored, line);)
        lines.push_back(line);
    return lines;
}

// Writes the lines to the file the environment variable names, when it is
// set: how a stored log is renewed after a deliberate change of the entries.
inline void dumpLogLines(const char* variable, const std::vector<std::string>& lines)
{
    const char* path = std::getenv(variable);
    if (!path)
        return;
    std::ofstream out(path, std::ios::binary);
    for (const std::string& line : lines)
        out << line << '\n';
}

inline bool battleLogged(const SLBattle& battle, const std::string& key, const std::string& value)
{
    const std::string line = "<!--" + joinWithDots(key, value, 50) + "-->";
    for (const std::string& written : battleLogLines(battle))
        if (written.find(line) != std::string::npos)
            return true;
    return false;
}

// The value of the first logged "key....value" entry; NaN when none.
inline float battleLoggedValue(const SLBattle& battle, const std::string& key)
{
    for (const std::string& line : battleLogLines(battle))
    {
        const std::size_t at = line.find("<!--" + key + ".");
        if (at == std::string::npos)
            continue;
        std::size_t start = at + 4 + key.size();
        while (start < line.size() && line[start] == '.')
            ++start;
        return std::stof(line.substr(start, line.rfind("-->") - start));
    }
    return std::nanf("");
}

// The block and entry names of the battle's log in order: "[name" opens a
// block, "]" closes one.
inline std::vector<std::string> loggedNames(const SLBattle& battle)
{
    std::vector<std::string> names;
    for (const std::string& line : battleLogLines(battle))
    {
        const std::size_t block = line.find("<obj name = \"");
        const std::size_t comment = line.find("<!--");
        if (block != std::string::npos)
            names.push_back("[" + line.substr(block + 13, line.rfind('"') - block - 13));
        else if (comment != std::string::npos)
            names.push_back(line.substr(comment + 4, line.find('.', comment + 4) - comment - 4));
        else if (line.find("</obj>") != std::string::npos)
            names.push_back("]");
    }
    return names;
}

// The next `count` draws of the synchronised table from where the seed puts
// it; the table is put back there.
inline std::vector<float> peekDraws(std::uint32_t seed, int count)
{
    OgreExt::Math::buildRandTable(seed);
    std::vector<float> draws;
    for (int i = 0; i < count; ++i)
        draws.push_back(OgreExt::Math::UnitRandom());
    OgreExt::Math::buildRandTable(seed);
    return draws;
}

// The player has researched the technology of that name.
inline void grantTechnology(SLBattleWorld& world, std::uint8_t player, const std::string& technology)
{
    SLTechnology& tree = world.ai->getPlayer(player)->getEconomist().getTechnology();
    const std::string name = (player == SLBattleWorld::FIRST ? "U_" : "J_") + technology;
    const ObjectAttributeRef record = getChildObject(tree.getCategory(0), name, true);
    writeChildValue<IntegerAttribute>(record, "Status", SLTechnology::STATUS_RESEARCHED);
}

// The next `count` draws from where the table stands; the table stays there.
inline std::vector<float> nextDraws(int count)
{
    const std::uint16_t at = OgreExt::Math::GetRandomPos();
    std::vector<float> draws;
    for (int i = 0; i < count; ++i)
        draws.push_back(OgreExt::Math::UnitRandom());
    OgreExt::Math::SetRandomPos(at);
    return draws;
}

// Puts the table at the first position, from where the seed puts it, whose
// next `count` draws answer `wanted`; the steps taken, -1 when none of the
// table's first positions does.
template <class Wanted>
int findDraws(std::uint32_t seed, int count, Wanted wanted)
{
    OgreExt::Math::buildRandTable(seed);
    for (int step = 0; step < 20000; ++step)
    {
        if (wanted(nextDraws(count)))
            return step;
        OgreExt::Math::UnitRandom();
    }
    return -1;
}

// The same for the next draw alone.
template <class Wanted>
int findDraw(std::uint32_t seed, Wanted wanted)
{
    return findDraws(seed, 1, [&wanted](const std::vector<float>& next) { return wanted(next[0]); });
}

// The unit carries only these guns in the battle.
inline void armUnit(SLBattle& battle, const SLUnit& unit, const std::vector<std::pair<std::string, std::int32_t>>& guns)
{
    const ObjectAttributeRef unitGuns = getChildObject(battle.UnitsGuns, std::to_string(unit.getId()), true);
    while (unitGuns->childrenBegin() != unitGuns->childrenEnd())
        unitGuns->removeChild(unitGuns->childrenBegin()->first);
    for (const auto& [gun, count] : guns)
        writeChildValue<IntegerAttribute>(unitGuns, gun, count);
}

// What an engagement wrote against the stored log of that name; with the
// environment variable `dumpVariable` naming a file, the written lines also
// go there, for reviewing a deliberate change of the log.
inline void expectStoredLog(const std::vector<std::string>& written, const std::string& file,
                            const char* dumpVariable)
{
    dumpLogLines(dumpVariable, written);
    const std::vector<std::string> expected = storedLogLines(file);
    ASSERT_FALSE(expected.empty()) << "no stored log " << file;
    EXPECT_EQ(expected, written);
}

/*
 * Checks the fixed-size block that describes a game through bit fields and texts at fixed offsets.
 * The low two bits of the first byte hold the game type, and the type decides what the later bytes
 * mean: byte 100 holds the time limit in a simulator game but lies inside the mission caption of a
 * cooperative one. So the type has to be set before the other fields. Most tests fill the block
 * with one byte value, set a field and compare the bytes, which shows both what a setter writes
 * and what it leaves alone.
 */
#include "NetGameDescription.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace
{
// The type is set after the fill, which would otherwise overwrite it. The other bits of the first
// byte keep the fill value.
NetGameDescription filledWith(std::uint8_t byte, int gameType)
{
    NetGameDescription description;
    std::memset(description.data(), byte, NetGameDescription::SIZE);
    description.setGameType(gameType);
    return description;
}

// Bytes that differ between the two blocks, as "offset:before>after".
std::string changedBytes(const NetGameDescription& before, const NetGameDescription& after)
{
    // Clearing the time limit over ones gives "100:255>248 ", so a failed comparison names the
    // offset and both values.
    std::string changes;
    for (std::size_t i = 0; i < NetGameDescription::SIZE; ++i)
    {
        if (before.data()[i] != after.data()[i])
            changes += std::to_string(i) + ":" + std::to_string(before.data()[i]) + ">"
                       + std::to_string(after.data()[i]) + " ";
    }
    return changes;
}
}

TEST(NetGameDescription, newDescriptionIsSimulatorWithoutPlayers)
{
    NetGameDescription description;
    EXPECT_EQ(NGT_SIMULATOR, description.getGameType());
    // The 1 is the simulator type; the player bits above it are zero.
    EXPECT_EQ(1, description.data()[0]);
    for (std::size_t i = 1; i < NetGameDescription::SIZE; ++i)
        ASSERT_EQ(0, description.data()[i]) << i;
}

TEST(NetGameDescription, eachFieldOwnsItsOffsetAndBits)
{
    using Set = std::function<void(NetGameDescription&, int)>;
    using Get = std::function<int(const NetGameDescription&)>;
    struct Case
    {
        const char* field;
        int gameType;
        std::size_t offset;   // of the field's little-endian word
        std::uint32_t mask;   // the field's bits in it
        Set set;
        Get get;
    };
    const Set timeLimit = [](NetGameDescription& d, int v) { d.setTimeLimitIndex(v); };
    const Get timeLimitGet = [](const NetGameDescription& d) { return d.getTimeLimitIndex(); };
    const Set weather = [](NetGameDescription& d, int v) { d.setWeatherIndex(v); };
    const Get weatherGet = [](const NetGameDescription& d) { return d.getWeatherIndex(); };
    const Set timeOfDay = [](NetGameDescription& d, int v) { d.setTimeOfDayIndex(v); };
    const Get timeOfDayGet = [](const NetGameDescription& d) { return d.getTimeOfDayIndex(); };
    const Set hints = [](NetGameDescription& d, int v) { d.setTargetingHints(v != 0); };
    const Get hintsGet = [](const NetGameDescription& d) { return d.getTargetingHints() ? 1 : 0; };
    // Fields sharing a word have disjoint masks: 0x07, 0x18 and 0x60 at offset 100, 0x07 and 0x38
    // at 116. The targeting hints sit at 104 in two types but at 520 in a cooperative game, where
    // 104 belongs to the caption.
    const Case cases[] = {
        {"game type", NGT_PLANNER, 0, 0x3, [](NetGameDescription& d, int v) { d.setGameType(v); },
         [](const NetGameDescription& d) { return d.getGameType(); }},
        {"time limit", NGT_PLANNER, 100, 0x07, timeLimit, timeLimitGet},
        {"time limit", NGT_SIMULATOR, 100, 0x07, timeLimit, timeLimitGet},
        {"weather", NGT_PLANNER, 100, 0x18, weather, weatherGet},
        {"weather", NGT_SIMULATOR, 100, 0x18, weather, weatherGet},
        {"time of day", NGT_PLANNER, 100, 0x60, timeOfDay, timeOfDayGet},
        {"time of day", NGT_SIMULATOR, 100, 0x60, timeOfDay, timeOfDayGet},
        {"targeting hints", NGT_PLANNER, 104, 0x1, hints, hintsGet},
        {"targeting hints", NGT_SIMULATOR, 104, 0x1, hints, hintsGet},
        {"targeting hints", NGT_COOPERATIVE, 520, 0x1, hints, hintsGet},
        {"frag limit", NGT_SIMULATOR, 108, 0x07, [](NetGameDescription& d, int v) { d.setFragLimitIndex(v); },
         [](const NetGameDescription& d) { return d.getFragLimitIndex(); }},
        {"buildings frags", NGT_SIMULATOR, 112, 0x1, [](NetGameDescription& d, int v) { d.setBuildingsFrags(v); },
         [](const NetGameDescription& d) { return d.getBuildingsFrags() ? 1 : 0; }},
        {"ammunition selection", NGT_SIMULATOR, 112, 0x2,
         [](NetGameDescription& d, int v) { d.setAmmunitionSelection(v); },
         [](const NetGameDescription& d) { return d.getAmmunitionSelection() ? 1 : 0; }},
        {"neutral base", NGT_SIMULATOR, 112, 0x4, [](NetGameDescription& d, int v) { d.setNeutralBase(v); },
         [](const NetGameDescription& d) { return d.getNeutralBase() ? 1 : 0; }},
        {"base size", NGT_SIMULATOR, 116, 0x07, [](NetGameDescription& d, int v) { d.setBaseSizeIndex(v); },
         [](const NetGameDescription& d) { return d.getBaseSizeIndex(); }},
        {"plane limit", NGT_SIMULATOR, 116, 0x38, [](NetGameDescription& d, int v) { d.setPlaneLimitIndex(v); },
         [](const NetGameDescription& d) { return d.getPlaneLimitIndex(); }},
        {"mission index", NGT_COOPERATIVE, 516, 0x3F, [](NetGameDescription& d, int v) { d.setMissionIndex(v); },
         [](const NetGameDescription& d) { return d.getMissionIndex(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.field) + " of type " + std::to_string(c.gameType));
        // Finds the field's lowest bit to turn the mask into its largest value: 0x18 starts at bit
        // 3, so the largest weather index is 0x18 >> 3 = 3.
        int lowest = 0;
        while (!(c.mask >> lowest & 1))
            ++lowest;
        const int largest = static_cast<int>(c.mask >> lowest);
        // Setting every bit over zeros and clearing every bit over ones shows
        // exactly which bits the field owns.
        for (const std::uint8_t fill : {std::uint8_t(0x00), std::uint8_t(0xFF)})
        {
            const NetGameDescription before = filledWith(fill, c.gameType);
            NetGameDescription after = before;
            const int value = fill ? 0 : largest;
            c.set(after, value);
            EXPECT_EQ(value, c.get(after));
            NetGameDescription expected = before;
            // Applies the mask to the word byte by byte, lowest first, so the expectation does not
            // depend on the machine's byte order. Clearing 0x18 over ones turns FF into E7.
            for (int i = 0; i < 4; ++i)
            {
                const auto byteMask = static_cast<std::uint8_t>(c.mask >> (8 * i));
                std::uint8_t& byte = expected.data()[c.offset + i];
                byte = fill ? byte & ~byteMask : byte | byteMask;
            }
            // Both sides are differences from the same starting block, so a bit changed outside
            // the mask shows up as an extra or different entry.
            EXPECT_EQ(changedBytes(before, expected), changedBytes(before, after));
        }
    }
}

TEST(NetGameDescription, playerCountIsWrittenModuloEightAndReadWithTheHost)
{
    struct Case { int count; std::uint8_t bits; int shown; };
    // The count has three bits, so 8 is stored as 0, and a stored 0 is shown as 8.
    const Case cases[] = {{1, 1, 1}, {5, 5, 5}, {7, 7, 7}, {8, 0, 8}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        NetGameDescription description = filledWith(0xFF, NGT_COOPERATIVE);
        description.setPlayerCount(c.count);
        // E2 is the three top bits left from the fill plus type 2 at the bottom. The count goes
        // between them: 5 gives E2 | 14 = F6.
        EXPECT_EQ(0xE2 | (c.bits << 2), description.data()[0]);
        EXPECT_EQ(c.shown, description.getPlayerCount());
        EXPECT_EQ(NGT_COOPERATIVE, description.getGameType());
    }
}

TEST(NetGameDescription, textsAreCutToLeaveTheirTerminator)
{
    struct Case
    {
        const char* field;
        int gameType;
        std::size_t offset;
        std::size_t bytes;   // the field's width in bytes
        std::size_t unit;    // 2 for UTF-16 captions
        std::function<void(NetGameDescription&)> setLong;
        std::function<std::size_t(const NetGameDescription&)> readLength;
    };
    // Each text set is longer than its field. The fields adjoin without gaps: 4 + 64 = 68 and 68 +
    // 32 = 100 for a map, 4 + 256 = 260 and 260 + 256 = 516 for a mission. A write one unit too
    // long would therefore damage the next field.
    const Case cases[] = {
        {"map caption", NGT_SIMULATOR, 4, 64, 2,
         [](NetGameDescription& d) { d.setMapCaption(StringW(40, u'\u0416')); },
         [](const NetGameDescription& d) { return d.getMapCaption().size(); }},
        {"map name", NGT_PLANNER, 68, 32, 1, [](NetGameDescription& d) { d.setMapName(std::string(40, 'm')); },
         [](const NetGameDescription& d) { return d.getMapName().size(); }},
        {"mission caption", NGT_COOPERATIVE, 4, 256, 2,
         [](NetGameDescription& d) { d.setMissionCaption(StringW(200, u'c')); },
         [](const NetGameDescription& d) { return d.getMissionCaption().size(); }},
        {"mission name", NGT_COOPERATIVE, 260, 256, 1,
         [](NetGameDescription& d) { d.setMissionName(std::string(300, 'n')); },
         [](const NetGameDescription& d) { return d.getMissionName().size(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.field);
        // Filling with ones means that the terminator is found only if the setter wrote it.
        const NetGameDescription before = filledWith(0xFF, c.gameType);
        NetGameDescription after = before;
        c.setLong(after);
        // One unit goes to the terminator: the 64-byte map caption keeps 31 of the 40 units, the
        // 256-byte mission name 255 of the 300 bytes.
        EXPECT_EQ(c.bytes / c.unit - 1, c.readLength(after));
        for (std::size_t i = c.bytes - c.unit; i < c.bytes; ++i)
            EXPECT_EQ(0, after.data()[c.offset + i]);
        for (std::size_t i = 0; i < NetGameDescription::SIZE; ++i)
        {
            if (i < c.offset || i >= c.offset + c.bytes)
            {
                ASSERT_EQ(before.data()[i], after.data()[i]) << "byte " << i;
            }
        }
    }
}

TEST(NetGameDescription, textsFillingTheirWidthAreReadToTheWidthOnly)
{
    // Every byte not explicitly set below stays 0x41, so a reader running past
    // a field would find more letters.
    NetGameDescription map = filledWith(0x41, NGT_SIMULATOR);
    // No terminator exists here, so the reader returns all 32 units, one more than the setter
    // would store.
    EXPECT_EQ(StringW(32, u'\u4141'), map.getMapCaption());
    EXPECT_EQ(std::string(32, 'A'), map.getMapName());
    // The same bytes under another type are read with the mission's wider fields.
    NetGameDescription mission = filledWith(0x41, NGT_COOPERATIVE);
    EXPECT_EQ(StringW(128, u'\u4141'), mission.getMissionCaption());
    EXPECT_EQ(std::string(256, 'A'), mission.getMissionName());
}

TEST(NetGameDescription, textsReadBackAsWritten)
{
    NetGameDescription description;
    description.setMapCaption(u"Nordsee \u00d6l");
    description.setMapName("north_sea");
    EXPECT_EQ(u"Nordsee \u00d6l", description.getMapCaption());
    EXPECT_EQ("north_sea", description.getMapName());
    EXPECT_EQ('n', description.data()[68]);
    EXPECT_EQ('N', description.data()[4]);
    EXPECT_EQ(0, description.data()[5]);
    // Overwrites a longer name; without a new terminator the rest of "north_sea" would show behind
    // the x.
    description.setMapName("x");
    EXPECT_EQ("x", description.getMapName());
}

TEST(NetGameDescription, limitTablesGiveZeroForNoLimit)
{
    const int seconds[] = {0, 300, 600, 1200, 1800, 2700, 3600, 7200};
    // The indexes run from 0 to 7, the range of the three-bit fields. Both ends of this table mean
    // no limit, while for the time limit just index 0 does.
    const int frags[] = {0, 1, 10, 20, 50, 100, 200, 0};
    for (int index = 0; index < 8; ++index)
    {
        SCOPED_TRACE(index);
        EXPECT_EQ(seconds[index], NetGameDescription::timeLimitSecondsForIndex(index));
        EXPECT_EQ(frags[index], NetGameDescription::fragLimitForIndex(index));
    }
    NetGameDescription description;
    // A new description is a simulator game, the type that has both of these fields.
    description.setTimeLimitIndex(6);
    description.setFragLimitIndex(3);
    EXPECT_EQ(3600, description.getTimeLimitSeconds());
    EXPECT_EQ(20, description.getFragLimit());
}

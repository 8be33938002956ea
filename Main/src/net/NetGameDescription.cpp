/*
 * Packs the rules of a session into a fixed block of bytes and reads them back. The public
 * accessors each name an offset with a bit range or a text width, and leave the work to getBits
 * and setBits or to the wide and narrow text helpers. These helpers assemble values from single
 * bytes, lowest first, so the block does not depend on the machine's byte order. The game type in
 * the first word decides where the targeting hints lie, so it has to be set before them.
 */
#include "NetGameDescription.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace
{
// Offsets of the block.  Planner and simulator:
const std::size_t TYPE_WORD = 0;
// 32 units of two bytes take 64 bytes, so the name starts at 4 + 64 = 68 and its 32 bytes end at
// 100, where the time word begins.
const std::size_t MAP_CAPTION = 4;
const std::size_t MAP_NAME = 68;
// Shared by three indexes: time limit in bits 0-2, weather in 3-4, time of day in 5-6.
const std::size_t TIME_WORD = 100;
const std::size_t HINTS_WORD = 104;
// Simulator only:
const std::size_t FRAG_WORD = 108;
const std::size_t SWITCHES_WORD = 112;
const std::size_t LIMITS_WORD = 116;
// Cooperative, over the same bytes:
const std::size_t MISSION_CAPTION = 4;
const std::size_t MISSION_NAME = 260;
// 4 + 2 * 128 = 260 and 260 + 256 = 516; the two words from here on end exactly at SIZE, 524.
const std::size_t MISSION_INDEX_WORD = 516;
const std::size_t MISSION_HINTS_WORD = 520;

// One entry for each value of the three-bit index, so an index taken from the block is always
// inside the table.
const int TIME_LIMITS[] = {0, 300, 600, 1200, 1800, 2700, 3600, 7200};
// Index 7 names no frag count: like 0 it means no limit.
const int FRAG_LIMITS[] = {0, 1, 10, 20, 50, 100, 200, 0};
const int MAX_PLAYERS = 8;
}

NetGameDescription::NetGameDescription()
{
    // Must come before setGameType, which keeps the other bits of its word and would otherwise
    // keep indeterminate ones.
    std::memset(mBytes, 0, SIZE);
    setGameType(NGT_SIMULATOR);
}

bool NetGameDescription::operator==(const NetGameDescription& other) const
{
    // Compares the bytes the current game type does not use as well, so leftovers of another type
    // make two blocks differ.
    return std::memcmp(mBytes, other.mBytes, SIZE) == 0;
}

int NetGameDescription::getGameType() const { return getBits(TYPE_WORD, 0, 2); }
// Changes the two type bits alone: the overlaid fields keep the bytes written for the former type.
void NetGameDescription::setGameType(int type) { setBits(TYPE_WORD, 0, 2, type); }

int NetGameDescription::getPlayerCount() const
{
    const int count = getBits(TYPE_WORD, 2, 3);
    return count == 0 ? MAX_PLAYERS : count;
}

// 8 is stored as 0, which getPlayerCount turns back into 8; 9 would come back as 1.
void NetGameDescription::setPlayerCount(int count) { setBits(TYPE_WORD, 2, 3, count % MAX_PLAYERS); }

StringW NetGameDescription::getMapCaption() const { return getWideText(MAP_CAPTION, MAP_CAPTION_UNITS); }
void NetGameDescription::setMapCaption(const StringW& caption)
{
    setWideText(MAP_CAPTION, MAP_CAPTION_UNITS, caption);
}
std::string NetGameDescription::getMapName() const { return getNarrowText(MAP_NAME, MAP_NAME_BYTES); }
void NetGameDescription::setMapName(const std::string& name) { setNarrowText(MAP_NAME, MAP_NAME_BYTES, name); }

int NetGameDescription::getTimeLimitIndex() const { return getBits(TIME_WORD, 0, 3); }
void NetGameDescription::setTimeLimitIndex(int index) { setBits(TIME_WORD, 0, 3, index); }
int NetGameDescription::getWeatherIndex() const { return getBits(TIME_WORD, 3, 2); }
void NetGameDescription::setWeatherIndex(int index) { setBits(TIME_WORD, 3, 2, index); }
int NetGameDescription::getTimeOfDayIndex() const { return getBits(TIME_WORD, 5, 2); }
void NetGameDescription::setTimeOfDayIndex(int index) { setBits(TIME_WORD, 5, 2, index); }

bool NetGameDescription::getTargetingHints() const
{
    // In a cooperative block, offset 104 lies inside the mission caption, so using it there would
    // alter a character.
    return getBits(getGameType() == NGT_COOPERATIVE ? MISSION_HINTS_WORD : HINTS_WORD, 0, 1) != 0;
}

void NetGameDescription::setTargetingHints(bool on)
{
    setBits(getGameType() == NGT_COOPERATIVE ? MISSION_HINTS_WORD : HINTS_WORD, 0, 1, on ? 1 : 0);
}

int NetGameDescription::getFragLimitIndex() const { return getBits(FRAG_WORD, 0, 3); }
void NetGameDescription::setFragLimitIndex(int index) { setBits(FRAG_WORD, 0, 3, index); }
bool NetGameDescription::getBuildingsFrags() const { return getBits(SWITCHES_WORD, 0, 1) != 0; }
void NetGameDescription::setBuildingsFrags(bool on) { setBits(SWITCHES_WORD, 0, 1, on ? 1 : 0); }
bool NetGameDescription::getAmmunitionSelection() const { return getBits(SWITCHES_WORD, 1, 1) != 0; }
void NetGameDescription::setAmmunitionSelection(bool on) { setBits(SWITCHES_WORD, 1, 1, on ? 1 : 0); }
bool NetGameDescription::getNeutralBase() const { return getBits(SWITCHES_WORD, 2, 1) != 0; }
void NetGameDescription::setNeutralBase(bool on) { setBits(SWITCHES_WORD, 2, 1, on ? 1 : 0); }
int NetGameDescription::getBaseSizeIndex() const { return getBits(LIMITS_WORD, 0, 3); }
void NetGameDescription::setBaseSizeIndex(int index) { setBits(LIMITS_WORD, 0, 3, index); }
int NetGameDescription::getPlaneLimitIndex() const { return getBits(LIMITS_WORD, 3, 3); }
void NetGameDescription::setPlaneLimitIndex(int index) { setBits(LIMITS_WORD, 3, 3, index); }

StringW NetGameDescription::getMissionCaption() const
{
    return getWideText(MISSION_CAPTION, MISSION_CAPTION_UNITS);
}
void NetGameDescription::setMissionCaption(const StringW& caption)
{
    setWideText(MISSION_CAPTION, MISSION_CAPTION_UNITS, caption);
}
std::string NetGameDescription::getMissionName() const
{
    return getNarrowText(MISSION_NAME, MISSION_NAME_BYTES);
}
void NetGameDescription::setMissionName(const std::string& name)
{
    setNarrowText(MISSION_NAME, MISSION_NAME_BYTES, name);
}
int NetGameDescription::getMissionIndex() const { return getBits(MISSION_INDEX_WORD, 0, 6); }
// Six bits hold 0 to 63; 64 would be stored as 0.
void NetGameDescription::setMissionIndex(int index) { setBits(MISSION_INDEX_WORD, 0, 6, index); }

int NetGameDescription::timeLimitSecondsForIndex(int index)
{
    return index >= 0 && index < static_cast<int>(std::size(TIME_LIMITS)) ? TIME_LIMITS[index] : 0;
}

int NetGameDescription::fragLimitForIndex(int index)
{
    return index >= 0 && index < static_cast<int>(std::size(FRAG_LIMITS)) ? FRAG_LIMITS[index] : 0;
}

int NetGameDescription::getBits(std::size_t offset, int first, int count) const
{
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i)
        word |= static_cast<std::uint32_t>(mBytes[offset + i]) << (8 * i);
    // With the time word at 0x2B, the time limit index is 3, the weather 1 and the time of day 1.
    // The count has to stay below 32, where the shift is no longer defined.
    const std::uint32_t mask = (1u << count) - 1;
    return static_cast<int>((word >> first) & mask);
}

void NetGameDescription::setBits(std::size_t offset, int first, int count, int value)
{
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i)
        word |= static_cast<std::uint32_t>(mBytes[offset + i]) << (8 * i);
    const std::uint32_t mask = ((1u << count) - 1) << first;
    // Replaces the masked bits and keeps their neighbours: weather 2 put into 0x2B gives 0x23 |
    // 0x10 = 0x33. A value too large for its field loses its high bits and cannot spill into the
    // next one.
    word = (word & ~mask) | ((static_cast<std::uint32_t>(value) << first) & mask);
    for (int i = 0; i < 4; ++i)
        mBytes[offset + i] = static_cast<std::uint8_t>(word >> (8 * i));
}

StringW NetGameDescription::getWideText(std::size_t offset, std::size_t units) const
{
    StringW text;
    for (std::size_t i = 0; i < units; ++i)
    {
        const std::uint8_t* at = mBytes + offset + 2 * i;
        const auto unit = static_cast<char16_t>(at[0] | (at[1] << 8));
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    return text;
}

void NetGameDescription::setWideText(std::size_t offset, std::size_t units, const StringW& text)
{
    // The last unit stays 0 as the terminator: a map caption keeps at most 31 units.
    const std::size_t kept = std::min(text.size(), units - 1);
    // Clears the whole field, so no tail of a longer earlier text remains to upset the bytewise
    // comparison.
    std::memset(mBytes + offset, 0, 2 * units);
    for (std::size_t i = 0; i < kept; ++i)
    {
        // Low byte first, as getWideText expects: unit 0x0416 is stored as 16 04.
        mBytes[offset + 2 * i] = static_cast<std::uint8_t>(text[i]);
        mBytes[offset + 2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
    }
}

std::string NetGameDescription::getNarrowText(std::size_t offset, std::size_t bytes) const
{
    const auto* begin = reinterpret_cast<const char*>(mBytes + offset);
    // Without a zero byte, find returns the end of the field, so the read never runs into the next
    // one.
    return std::string(begin, std::find(begin, begin + bytes, '\0'));
}

void NetGameDescription::setNarrowText(std::size_t offset, std::size_t bytes, const std::string& text)
{
    std::memset(mBytes + offset, 0, bytes);
    std::memcpy(mBytes + offset, text.data(), std::min(text.size(), bytes - 1));
}

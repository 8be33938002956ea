#pragma once

#include "TextConvert.h"

#include <cstddef>
#include <cstdint>
#include <string>

enum NetGameType
{
    NGT_PLANNER = 0,
    NGT_SIMULATOR = 1,
    NGT_COOPERATIVE = 2,
    NGT_INVALID = 3   // never written; readers of the rules refuse it
};

// The rules of a network session as one block of 524 bytes: the same bytes in
// memory, in the session's published data and in the game-description message,
// so it is copied as raw bytes.  The planner and simulator fields and the
// cooperative fields overlay the same bytes from offset 4; each accessor
// touches only its own offset and bits.  The host's meeting room fills it, the
// server publishes it, the tactical level and the host list read it.
class NetGameDescription
{
public:
    static constexpr std::size_t SIZE = 524;
    static constexpr std::size_t MAP_CAPTION_UNITS = 32;
    static constexpr std::size_t MAP_NAME_BYTES = 32;
    static constexpr std::size_t MISSION_CAPTION_UNITS = 128;
    static constexpr std::size_t MISSION_NAME_BYTES = 256;

    // Game type simulator, player count 0, every other byte 0.
    NetGameDescription();

    const std::uint8_t* data() const { return mBytes; }
    std::uint8_t* data() { return mBytes; }
    bool operator==(const NetGameDescription& other) const;
    bool operator!=(const NetGameDescription& other) const { return !(*this == other); }

    // Common to all types.
    int getGameType() const;
    void setGameType(int type);
    // Three bits: written modulo 8.  A described game always has its host, so
    // 0 read back means a full session of 8.
    int getPlayerCount() const;
    void setPlayerCount(int count);

    // Planner and simulator.  Texts are cut to leave room for a terminator;
    // a received field without one is read to its full width.
    StringW getMapCaption() const;
    void setMapCaption(const StringW& caption);
    std::string getMapName() const;
    void setMapName(const std::string& name);
    int getTimeLimitIndex() const;
    void setTimeLimitIndex(int index);
    int getWeatherIndex() const;
    void setWeatherIndex(int index);
    int getTimeOfDayIndex() const;
    void setTimeOfDayIndex(int index);

    // Planner, simulator and cooperative, each at its own place: the place
    // follows the current game type.
    bool getTargetingHints() const;
    void setTargetingHints(bool on);

    // Simulator only.
    int getFragLimitIndex() const;
    void setFragLimitIndex(int index);
    bool getBuildingsFrags() const;
    void setBuildingsFrags(bool on);
    bool getAmmunitionSelection() const;
    void setAmmunitionSelection(bool on);
    bool getNeutralBase() const;
    void setNeutralBase(bool on);
    int getBaseSizeIndex() const;
    void setBaseSizeIndex(int index);
    int getPlaneLimitIndex() const;
    void setPlaneLimitIndex(int index);

    // Cooperative only.
    StringW getMissionCaption() const;
    void setMissionCaption(const StringW& caption);
    std::string getMissionName() const;
    void setMissionName(const std::string& name);
    int getMissionIndex() const;
    void setMissionIndex(int index);

    // Seconds of play and frags that end the battle; 0 means no limit.  An
    // index outside the tables gives 0.
    static int timeLimitSecondsForIndex(int index);
    static int fragLimitForIndex(int index);
    int getTimeLimitSeconds() const { return timeLimitSecondsForIndex(getTimeLimitIndex()); }
    int getFragLimit() const { return fragLimitForIndex(getFragLimitIndex()); }

private:
    int getBits(std::size_t offset, int first, int count) const;
    void setBits(std::size_t offset, int first, int count, int value);
    StringW getWideText(std::size_t offset, std::size_t units) const;
    void setWideText(std::size_t offset, std::size_t units, const StringW& text);
    std::string getNarrowText(std::size_t offset, std::size_t bytes) const;
    void setNarrowText(std::size_t offset, std::size_t bytes, const std::string& text);

    std::uint8_t mBytes[SIZE];
};

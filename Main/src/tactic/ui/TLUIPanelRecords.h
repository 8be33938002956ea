#pragma once

#include <cstdint>
#include <string>

class NetDataChunk;

// The action panel's commands as they travel between machines.  A writer
// appends its fields after whatever the chunk holds; a reader takes the
// whole payload from its start and refuses, with the reason, a payload that
// ends early, holds a flag other than 0 or 1, or a string longer than the
// chunk.  Nothing a peer sends makes a reader throw.

// A grid action (kind 5) for the player recorded in it.
struct TLUIActionRecord
{
    std::int32_t player = 0;
    std::string action;
    bool shiftDown = false;
    bool ctrlDown = false;
    bool shiftNeeded = false;
    bool ctrlNeeded = false;
    bool scripted = false;

    bool operator==(const TLUIActionRecord& other) const;
};

// A change of one unit's attack priority for one unit class (kind 8).
struct TLUIPriorityRecord
{
    std::int32_t player = 0;
    std::string unitName;
    std::uint32_t classIndex = 0;
    std::int32_t step = 0;

    bool operator==(const TLUIPriorityRecord& other) const;
};

// A take-off from a hangar (kind 9): `count` aircraft of a template from
// the airstrips of the player's selection and of the airstrip group whose
// first unit is named (empty without group).
struct TLUITakeoffRecord
{
    // The sender's counts are 1, 5 and 10; a reader refuses any count
    // outside this range.
    static constexpr std::uint32_t MAX_COUNT = 10;

    std::int32_t player = 0;
    std::string templateName;
    std::string groupUnitName;
    std::uint32_t count = 1;

    bool operator==(const TLUITakeoffRecord& other) const;
};

class TLUIPanelRecords
{
public:
    // The chunk's player byte carries the record's player; the writers set it.
    // They throw the engine exception 4 when the fields pass the chunk's end.
    static void write(NetDataChunk& chunk, const TLUIActionRecord& record);
    static void write(NetDataChunk& chunk, const TLUIPriorityRecord& record);
    static void write(NetDataChunk& chunk, const TLUITakeoffRecord& record);
    // Kinds 6 and 7: one stance value.
    static void writeStance(NetDataChunk& chunk, std::uint8_t player, std::uint32_t value);

    // False, with `error` saying why, for a payload no sender writes.
    static bool read(const NetDataChunk& chunk, TLUIActionRecord& record, std::string& error);
    static bool read(const NetDataChunk& chunk, TLUIPriorityRecord& record, std::string& error);
    static bool read(const NetDataChunk& chunk, TLUITakeoffRecord& record, std::string& error);
    static bool readStance(const NetDataChunk& chunk, std::uint32_t& value, std::string& error);
};

#pragma once

#include <cstdint>

// The advanced sea's settings as the tactical level sets them and scripts
// change them: sixteen tagged 32-bit values that the noise maker and the
// surface read each frame.  Owned by the tactical level module; main thread.
class PGParameters
{
public:
    enum Type : std::uint32_t
    {
        TYPE_BOOL = 0,
        TYPE_FLOAT = 1,
        TYPE_INT = 2
    };

    enum Index
    {
        P_STRENGTH,
        P_FALLOFF,
        P_SCALE,
        P_REFLREFR_OFFSET,
        P_OCTAVES,
        P_LOD_BIAS,
        P_ANIM_SPEED,
        P_TIME_MULTI,
        P_ELEVATION,
        P_SUN_SHININESS,
        P_SUN_STRENGTH,
        P_WATER_RED,
        P_WATER_GREEN,
        P_WATER_BLUE,
        P_WATER_ALPHA,
        P_DISPLACE,
        P_COUNT
    };

    // The water colour's entries, red to alpha.
    static constexpr Index WATER_COLOUR[4] = {P_WATER_RED, P_WATER_GREEN, P_WATER_BLUE, P_WATER_ALPHA};

    struct Entry
    {
        std::uint32_t type;
        std::uint32_t bits;
    };

    // The values the tactical level gives a new sea.
    PGParameters();

    // TYPE_BOOL for an index out of range.
    Type getType(int index) const;

    // An entry of another type is converted (a boolean reads 0 or 1); an
    // index out of range reads 0.
    float getFloat(int index) const;
    std::int32_t getInt(int index) const;
    bool getBool(int index) const;

    // False, and nothing changed, for an index out of range or an entry of
    // another type: a value never changes an entry's type.
    bool setFloat(int index, float value);
    bool setInt(int index, std::int32_t value);
    bool setBool(int index, bool value);

private:
    bool canSet(int index, Type type) const;

    Entry mEntries[P_COUNT];
};

// The name the tactical level's script functions know the record by.
using TLSeaParameters = PGParameters;

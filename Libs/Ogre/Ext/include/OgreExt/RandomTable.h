#pragma once

#include <cstdint>
#include <vector>

namespace OgreExt
{
// A table of 65536 numbers in [0, 1) filled from a 32-bit seed, read by a 16-bit
// position that moves on by one before every draw and wraps at 65536.
// The generator and its conversion to float are fixed here, bit for bit, so that
// every peer that builds the table from the same seed draws the same numbers in
// the same order: no library distribution whose output may differ between
// builds is involved.  Main thread only.
class RandomTable
{
public:
    static constexpr std::uint32_t SIZE = 65536;
    static constexpr std::uint16_t PREFETCH_AHEAD = 64;

    explicit RandomTable(std::uint32_t seed = 1);

    // Refills the table from the seed and puts the position back to 0.
    void build(std::uint32_t seed);

    // Moves the position on by one (wrapping) and returns the number there.
    float next()
    {
        ++mPosition;
        // A large battle draws between long walks over its units, which
        // push the table out of the cache before the next draw reaches the
        // next line: it is asked for a few lines early.  Only a hint.
        __builtin_prefetch(&mValues[static_cast<std::uint16_t>(mPosition + PREFETCH_AHEAD)]);
        return mValues[mPosition];
    }

    std::uint16_t getPosition() const { return mPosition; }
    // The seed of the last build, so a saved game can rebuild the same table.
    std::uint32_t getSeed() const { return mSeed; }
    // Scripts and effects that read the table directly move the position themselves.
    std::uint16_t& position() { return mPosition; }
    const float* values() const { return mValues.data(); }

private:
    std::vector<float> mValues;
    std::uint16_t mPosition = 0;
    std::uint32_t mSeed = 0;
};
}

#pragma once

#include "ObjectAttribute.h"

#include <cstdint>
#include <optional>

// The strategic logic's own random stream.  Its whole state is one 64-bit
// number that the campaign saves, so a loaded game draws exactly the numbers
// the unsaved one would have, and one seed replays one game.  The module
// makes it before any manager of a game and deletes it last; while it lives
// `theSLRandom` reaches it.  Main thread only.
class SLRandom
{
public:
    static constexpr std::int32_t MAX = 2147483647;

    explicit SLRandom(std::uint64_t seed = 0);
    ~SLRandom();
    SLRandom(const SLRandom&) = delete;
    SLRandom& operator=(const SLRandom&) = delete;

    void seed(std::uint64_t value) { mState = value; }
    std::uint64_t getState() const { return mState; }
    // An integer in [0, MAX].
    std::int32_t next();

    // Writes the state as decimal text under "SLRandom".
    bool save(const ObjectAttributeRef& root) const;
    // False (logged) and the state kept when "SLRandom" is missing or is not
    // a decimal number.
    bool load(const ObjectAttributeRef& root);

    // The seed the next game starts from, once; without one a game seeds
    // itself from the system's entropy.
    static void setGameSeed(std::uint64_t value) { msNextSeed = value; }
    static std::uint64_t takeGameSeed();

private:
    std::uint64_t mState;
    static inline std::optional<std::uint64_t> msNextSeed;
};

extern SLRandom* theSLRandom;

// A draw of the strategic stream; 0 when no game runs.
std::int32_t slRandom();

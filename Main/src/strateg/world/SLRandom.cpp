/*
 * Produces random numbers by stepping a 64-bit state and scrambling a copy of it. The instance
 * constructed last is the one the free function draws from, and the state travels through a save
 * as decimal text.
 */
#include "SLRandom.h"

#include "Log.h"
#include "TreeValues.h"

#include <cerrno>
#include <cstdlib>
#include <random>

SLRandom* theSLRandom = nullptr;

SLRandom::SLRandom(std::uint64_t seed) : mState(seed)
{
    theSLRandom = this;
}

SLRandom::~SLRandom()
{
    // A later instance may have taken over the pointer; destroying an older one must not cut it
    // off.
    if (theSLRandom == this)
        theSLRandom = nullptr;
}

std::int32_t SLRandom::next()
{
    // One splitmix64 step; the top 31 bits are the best mixed.
    mState += 0x9E3779B97F4A7C15ull;
    // The mixing works on a copy and never feeds back, so the state alone is enough to resume the
    // sequence.
    std::uint64_t z = mState;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // Shifting by 33 leaves 31 bits, so the result is never negative.
    return static_cast<std::int32_t>(z >> 33);
}

bool SLRandom::save(const ObjectAttributeRef& root) const
{
    if (!root)
        return false;
    writeChildValue<StringAttribute>(root, "SLRandom", std::to_string(mState));
    return true;
}

bool SLRandom::load(const ObjectAttributeRef& root)
{
    if (!root)
        return false;
    const std::string text = readChildValue<StringAttribute>(root, "SLRandom", std::string(), false, "SLRandom::load");
    // The largest 64-bit value has 20 digits. A 20-digit text can still be too big, which the
    // ERANGE test catches; signs and blanks, which strtoull would accept, fail the digit test.
    bool digits = !text.empty() && text.size() <= 20;
    for (const char c : text)
        digits = digits && c >= '0' && c <= '9';
    // strtoull does not clear errno, so an old ERANGE would reject a good number.
    errno = 0;
    const unsigned long long value = digits ? std::strtoull(text.c_str(), nullptr, 10) : 0ull;
    if (!digits || errno == ERANGE)
    {
        logWarning("SLRandom::load", "'SLRandom' is not a decimal number: '" + text + "'; the state stays");
        return false;
    }
    mState = value;
    return true;
}

std::uint64_t SLRandom::takeGameSeed()
{
    if (msNextSeed)
    {
        const std::uint64_t value = *msNextSeed;
        msNextSeed.reset();
        return value;
    }
    std::random_device device;
    return (std::uint64_t(device()) << 32) ^ device();
}

std::int32_t slRandom()
{
    return theSLRandom ? theSLRandom->next() : 0;
}

/*
 * Checks that the random generator repeats its sequence for a seed, stays in range, and can be
 * saved and resumed. It also covers refused saved states and the global seed and generator that
 * the rest of the game uses.
 */
#include "SLRandom.h"
#include "ScriptTestSupport.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<std::int32_t> drawRandom(SLRandom& random, int count)
{
    std::vector<std::int32_t> draws;
    for (int i = 0; i < count; ++i)
        draws.push_back(random.next());
    return draws;
}
}

TEST(SLRandom, SameSeedSameSequenceInRange)
{
    for (const std::uint64_t seed : {0ull, 7ull, 0xFFFFFFFFFFFFFFFFull})
    {
        SLRandom first(seed);
        const std::vector<std::int32_t> a = drawRandom(first, 1000);
        SLRandom second(seed);
        EXPECT_EQ(a, drawRandom(second, 1000)) << seed;
        for (const std::int32_t value : a)
            ASSERT_TRUE(value >= 0 && value <= SLRandom::MAX) << value;
        // The seed is unsigned, so the largest one wraps to 0 here and is still compared with a
        // different seed.
        SLRandom other(seed + 1);
        EXPECT_NE(a, drawRandom(other, 1000)) << seed;
    }
}

TEST(SLRandom, SaveAndLoadContinueTheSequence)
{
    SLRandom first(12345);
    // Moves the state away from the seed, so a save that stored the seed alone would fail.
    drawRandom(first, 10);
    const ObjectAttributeRef root = makeObjectAttribute("Save");
    ASSERT_TRUE(first.save(root));
    SLRandom second(1);
    ASSERT_TRUE(second.load(root));
    EXPECT_EQ(drawRandom(first, 100), drawRandom(second, 100));
}

TEST(SLRandom, BadSavedStateIsRefusedAndKept)
{
    // Empty, trailing letter, sign, too large for 64 bits, and exponent form: the state must be
    // plain digits that fit.
    for (const char* text : {"", "12a", "-5", "99999999999999999999999", "1e5"})
    {
        ScriptTestEnvironment env;
        const ObjectAttributeRef root = makeObjectAttribute("Save");
        writeChildValue<StringAttribute>(root, "SLRandom", text);
        SLRandom random(42);
        EXPECT_FALSE(random.load(root)) << text;
        EXPECT_EQ(random.getState(), 42u) << text;
        EXPECT_TRUE(env.log.contains("SLRandom::load")) << text;
    }
}

TEST(SLRandom, GameSeedIsTakenOnce)
{
    SLRandom::setGameSeed(7);
    EXPECT_EQ(SLRandom::takeGameSeed(), 7u);
    SLRandom global(1);
    // Constructing the generator was enough to make it the global one.
    EXPECT_EQ(theSLRandom, &global);
    EXPECT_GE(slRandom(), 0);
}

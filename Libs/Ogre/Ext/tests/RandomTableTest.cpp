/*
 * Checks the table of random floats behind reproducible draws: a seed fixes the contents, and a
 * 16-bit position walks through them and wraps.
 */
#include "OgreExt/RandomTable.h"

#include <gtest/gtest.h>

using OgreExt::RandomTable;

TEST(RandomTable, sameSeedGivesSameSequenceOnTwoInstances)
{
    RandomTable a(12345);
    RandomTable b(999);
    // The second table starts from another seed, so building again must replace its contents
    // completely and match a fresh construction.
    b.build(12345);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(a.next(), b.next()) << "draw " << i;
}

TEST(RandomTable, differentSeedsGiveDifferentSequences)
{
    RandomTable a(1);
    RandomTable b(2);
    int same = 0;
    for (int i = 0; i < 100; ++i)
        same += a.next() == b.next() ? 1 : 0;
    // A few equal draws may happen by chance, so fewer than 5 in 100 are accepted.
    EXPECT_LT(same, 5);
}

TEST(RandomTable, valuesLieInTheHalfOpenUnitInterval)
{
    for (std::uint32_t seed : {0u, 1u, 0xFFFFFFFFu, 0x80000000u})
    {
        SCOPED_TRACE(seed);
        RandomTable table(seed);
        float low = 1.0f;
        float high = 0.0f;
        for (std::uint32_t i = 0; i < RandomTable::SIZE; ++i)
        {
            low = std::min(low, table.values()[i]);
            high = std::max(high, table.values()[i]);
        }
        EXPECT_GE(low, 0.0f);
        // Strictly below 1, which guards against the largest values being rounded up to 1.0f. The
        // two checks after it make sure the values fill the range.
        EXPECT_LT(high, 1.0f);
        EXPECT_LT(low, 0.001f);
        EXPECT_GT(high, 0.999f);
    }
}

TEST(RandomTable, drawMovesThePositionOnBeforeReading)
{
    RandomTable table(7);
    EXPECT_EQ(0, table.getPosition());
    const float value = table.next();
    // The first draw reads entry 1, so entry 0 comes up only after a wrap.
    EXPECT_EQ(1, table.getPosition());
    EXPECT_EQ(table.values()[1], value);
}

TEST(RandomTable, positionWrapsAt65536)
{
    RandomTable table(7);
    // position() gives a writable reference. From 65535 the next step overflows to 0, and entry 0
    // is read.
    table.position() = 65535;
    const float value = table.next();
    EXPECT_EQ(0, table.getPosition());
    EXPECT_EQ(table.values()[0], value);
}

TEST(RandomTable, rebuildResetsThePosition)
{
    RandomTable table(7);
    for (int i = 0; i < 10; ++i)
        table.next();
    // The same seed is used, so after ten draws only the position could make the sequences differ.
    table.build(7);
    EXPECT_EQ(0, table.getPosition());
    RandomTable fresh(7);
    EXPECT_EQ(fresh.next(), table.next());
}

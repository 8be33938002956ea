/*
 * Checks the counters behind makeUniqueName and makeUniqueNumberedName. A call with a number sets
 * the counter, and a call without one returns the prefix and the next base-36 value. The counters
 * outlive a single test, so each test sets those it uses first.
 */
#include "QMCC.h"

#include <gtest/gtest.h>

TEST(QMCC, makeUniqueNameCountsInBase36)
{
    QMCC::makeUniqueName(0);
    EXPECT_EQ("u0", QMCC::makeUniqueName());
    EXPECT_EQ("u1", QMCC::makeUniqueName());
    EXPECT_EQ("", QMCC::makeUniqueName(9));
    EXPECT_EQ("u9", QMCC::makeUniqueName());
    EXPECT_EQ("ua", QMCC::makeUniqueName());
    QMCC::makeUniqueName(35);
    EXPECT_EQ("uz", QMCC::makeUniqueName());
    EXPECT_EQ("u10", QMCC::makeUniqueName());
}

TEST(QMCC, makeUniqueNameQueryLeavesTheCounter)
{
    QMCC::makeUniqueName(77);
    int counter = -1;
    // The query returns the counter through the pointer without advancing it. The next name is
    // therefore still 77, which is 2 * 36 + 5 and reads "25".
    EXPECT_EQ("", QMCC::makeUniqueName(QMCC::NEXT_NAME, true, &counter));
    EXPECT_EQ(77, counter);
    EXPECT_EQ("u25", QMCC::makeUniqueName());
}

TEST(QMCC, makeUniqueNumberedNameHasItsOwnCounter)
{
    QMCC::makeUniqueName(5);
    QMCC::makeUniqueNumberedName(0);
    EXPECT_EQ("un0", QMCC::makeUniqueNumberedName());
    EXPECT_EQ("u5", QMCC::makeUniqueName());
    EXPECT_EQ("un1", QMCC::makeUniqueNumberedName());
    QMCC::makeUniqueNumberedName(36);
    EXPECT_EQ("un10", QMCC::makeUniqueNumberedName());
}

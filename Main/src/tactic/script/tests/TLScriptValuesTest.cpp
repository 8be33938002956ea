/*
 * Checks that the fallback values are single shared objects, by comparing addresses across calls
 * and not just contents.
 */
#include "TLScriptValues.h"

#include <gtest/gtest.h>

TEST(TLScriptValues, emptyStringIsOneEmptyText)
{
    EXPECT_TRUE(emptyString().empty());
    EXPECT_EQ(&emptyString(), &emptyString());
}

TEST(TLScriptValues, nullSharedRefIsOneNullReferencePerType)
{
    EXPECT_FALSE(nullSharedRef<int>());
    EXPECT_EQ(&nullSharedRef<int>(), &nullSharedRef<int>());
    EXPECT_FALSE(nullSharedRef<std::string>());
}

TEST(TLScriptValues, findStringOrEmptyGivesTheValueOrTheSharedEmptyText)
{
    const std::map<std::string, std::string> values = {{"Victory", "IDS_WIN"}, {"Empty", ""}};
    EXPECT_EQ("IDS_WIN", findStringOrEmpty(values, "Victory"));
    // The stored empty text and the shared one read alike, so addresses tell a hit from a miss;
    // "victory" misses because the map's keys are case-sensitive.
    EXPECT_EQ(&values.at("Empty"), &findStringOrEmpty(values, "Empty"));
    EXPECT_EQ(&emptyString(), &findStringOrEmpty(values, "Defeat"));
    EXPECT_EQ(&emptyString(), &findStringOrEmpty(values, "victory"));
}

/*
 * Checks that a default-constructed text source looks keys up in both copies of GUI.st, with the
 * later copy replacing the earlier.
 */
#include "StringTableTextSource.h"

#include "TableTestSupport.h"

#include <gtest/gtest.h>

TEST(StringTableTextSource, readsTheMergedGuiTableAndGivesEmptyTextForUnknownKeys)
{
    FakeResourceProvider provider;
    // IDS_AIPLAYER_2 is in both copies, so its text shows which one wins.
    provider.copies["GUI.st"] = {tableBytes("h\nIDS_AIPLAYER_1\nFirst\nIDS_AIPLAYER_2\nSecond"),
                                 tableBytes("h\nIDS_AIPLAYER_2\nReplaced")};
    const StringTableTextSource texts;
    const TextSource& source = texts;
    EXPECT_EQ(u"First", source.getText("IDS_AIPLAYER_1"));
    EXPECT_EQ(u"Replaced", source.getText("IDS_AIPLAYER_2"));
    EXPECT_TRUE(source.getText("IDS_AIPLAYER_3").empty());
}

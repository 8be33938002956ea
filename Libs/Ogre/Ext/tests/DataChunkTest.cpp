/*
 * Checks how a byte chunk is read by word and by line, how it reports its end, and how its
 * contents are replaced or cleared. Reads share one position that moves forward through the bytes.
 */
#include "OgreExt/DataChunk.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// No final zero is copied, so reads must stop by the chunk's size.
void fill(OgreExt::DataChunk& chunk, const std::string& text)
{
    chunk.allocate(text.size());
    std::memcpy(chunk.getPtr(), text.data(), text.size());
}
}

TEST(DataChunk, readUpToStopsAtBlankTabOrLineFeedAndConsumesIt)
{
    OgreExt::DataChunk chunk;
    fill(chunk, "v 1 2\tg\nname\n");
    struct Step { const char* word; };
    const char* expected[] = {"v", "1", "2", "g", "name"};
    // One byte more than the limit of 32, for the zero that readUpTo() puts after the word.
    char buffer[33];
    for (const char* word : expected)
    {
        SCOPED_TRACE(word);
        EXPECT_EQ(std::strlen(word), chunk.readUpTo(buffer, 32));
        EXPECT_STREQ(word, buffer);
    }
    EXPECT_TRUE(chunk.eof());
    EXPECT_EQ(0u, chunk.readUpTo(buffer, 32));
}

TEST(DataChunk, readUpToStopsAtTheLimit)
{
    OgreExt::DataChunk chunk;
    fill(chunk, std::string(40, 'x') + " y");
    char buffer[33];
    // No delimiter comes in the first 32 characters, so the limit ends the word.
    EXPECT_EQ(32u, chunk.readUpTo(buffer, 32));
    EXPECT_EQ(std::string(32, 'x'), buffer);
}

TEST(DataChunk, getLineTrimsAndAllocateReplacesTheBytes)
{
    OgreExt::DataChunk chunk;
    fill(chunk, "first line  \r\nsecond");
    EXPECT_EQ("first line", chunk.getLine());
    EXPECT_EQ("second", chunk.getLine());
    EXPECT_TRUE(chunk.eof());
    // The five new bytes must replace the earlier twenty, not follow them.
    fill(chunk, "other");
    EXPECT_EQ(5u, chunk.size());
    EXPECT_EQ("other", chunk.getAsString());
}

TEST(DataChunk, clearedAndEmptyChunksHoldNothing)
{
    OgreExt::DataChunk chunk(0);
    EXPECT_EQ(0u, chunk.size());
    EXPECT_TRUE(chunk.eof());
    EXPECT_EQ("", chunk.getAsString());
    fill(chunk, "abc");
    chunk.clear();
    EXPECT_EQ(0u, chunk.size());
    EXPECT_TRUE(chunk.eof());
    char buffer[4];
    EXPECT_EQ(0u, chunk.readUpTo(buffer, 3));
}

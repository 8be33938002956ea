/*
 * Checks that byte buffers own their bytes and that a string stored behind a four-byte count is
 * read back from a stream. The streams are built by a helper that takes count and bytes
 * separately, so a count can claim more than follows.
 */
#include "ByteBuffer.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(ByteBuffer, emptyBufferHasNoBlock)
{
    ByteBuffer empty(0u);
    EXPECT_EQ(nullptr, empty.data());
    ByteBuffer copy(empty);
    EXPECT_EQ(nullptr, copy.data());
    EXPECT_EQ(0u, copy.size());
    SharedRef<ByteBuffer> made = makeByteBuffer();
    EXPECT_TRUE(made->empty());
}

TEST(ByteBuffer, copiesOwnTheirBytes)
{
    const char text[] = "abc";
    ByteBuffer a(text, 3);
    ByteBuffer b(a);
    b.data()[0] = 'x';
    EXPECT_EQ('a', a.data()[0]);
    ByteBuffer c;
    c = a;
    EXPECT_EQ(3u, c.size());
    EXPECT_EQ('c', c.data()[2]);
    ByteBuffer& self = a;
    // Self-assignment must leave the bytes intact, so the old block cannot simply be released
    // before copying.
    a = self;
    EXPECT_EQ('b', a.data()[1]);
}

namespace
{
// Writes the count lowest byte first: 4 becomes 04 00 00 00.
std::string counted(std::uint32_t count, const std::string& bytes)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>((count >> (8 * i)) & 0xFF));
    return s + bytes;
}
}

TEST(ByteBuffer, readCountedString)
{
    struct Case { std::string stream; bool ok; std::string text; };
    const Case cases[] = {
        {counted(4, std::string("abc\0", 4)), true, "abc"},
        {counted(1, std::string("\0", 1)), true, ""},
        {counted(6, std::string("ab\0cd\0", 6)), true, "ab"},
        {counted(3, "abc"), true, "abc"},                         // no zero: all bytes
        {counted(0xFFFFFFF0u, "abc"), false, ""},                 // corrupt count
        {std::string("\x02\x00", 2), false, ""},                  // truncated count
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.stream);
        // Starts as the opposite of the expected result, so readCountedString has to set it on
        // success and on failure alike.
        bool ok = !c.ok;
        EXPECT_EQ(c.text, readCountedString(in, ok));
        EXPECT_EQ(c.ok, ok);
    }
}

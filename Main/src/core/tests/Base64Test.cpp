/*
 * Pins the results of the Base64 encoder and decoder at their edges: padding, blanks, foreign
 * characters and output buffers that are too small. Both return 0 or -1, and both can leave part
 * of their output behind when they fail, so the tests look at the buffer as well as the result.
 */
#include "Base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(Base64, encode)
{
    struct Case { std::string input; std::size_t capacity; int result; std::string text; };
    // For "abc" the text and its zero fill five bytes, yet a capacity of 5 is refused and 6
    // accepted: callers have to allow one byte more.
    const Case cases[] = {
        {"abc", 6, 0, "YWJj"},
        {"abc", 5, -1, ""},
        {"abc", 0, -1, ""},
        {"ab", 10, 0, "YWI="},
        {"a", 10, 0, "YQ=="},
        {"", 2, 0, ""},
        {std::string("\xff\x00\x10", 3), 10, 0, "/wAQ"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.input + " cap " + std::to_string(c.capacity));
        char out[32];
        std::memset(out, '#', sizeof out);
        const int r = base64Encode(reinterpret_cast<const unsigned char*>(c.input.data()), c.input.size(), out,
                                   c.capacity);
        EXPECT_EQ(c.result, r);
        if (r == 0)
        {
            EXPECT_EQ(c.text, std::string(out));
        }
    }
}

TEST(Base64, encodeThatDoesNotFitLeavesNoTerminator)
{
    char out[8];
    std::memset(out, '#', sizeof out);
    // All four characters are written before the failure, but no zero, so after -1 the buffer must
    // not be read as a C string.
    EXPECT_EQ(-1, base64Encode(reinterpret_cast<const unsigned char*>("abc"), 3, out, 5));
    EXPECT_EQ("YWJj#", std::string(out, 5));
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(-1, base64Encode(reinterpret_cast<const unsigned char*>("abc"), 3, out, 2));
    EXPECT_EQ("YW##", std::string(out, 4));
}

TEST(Base64, decode)
{
    struct Case { const char* text; std::size_t capacity; int result; std::string bytes; };
    const Case cases[] = {
        {"", 8, 0, ""},
        {"YWJj", 8, 0, "abc"},
        {"YW\nJj", 8, 0, "abc"},
        {"Y W J j", 8, 0, "abc"},
        {"YWJj\n", 8, -1, "abc"},       // foreign characters after the last group
        {"YQ==", 8, 0, "a"},
        {"YWI=", 8, 0, "ab"},
        {"YQ", 8, -1, ""},              // no padding: ends inside a group
        {"YWJj", 2, -1, "ab"},          // capacity runs out
        {"Y===", 8, -1, ""},            // "=" as the second character
        {"YQ==YWJj", 8, 0, "a"},        // anything after padding is ignored
        {"YWJj=YWJj", 8, 0, "abc"},     // "=" where a group begins ends decoding
        {"YWJjYWI=", 8, 0, "abcab"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        unsigned char out[16] = {};
        // A value no case produces: the count is set on success only and still reads 999 after a
        // failure, even where decoded bytes such as "abc" are already in `out`.
        std::size_t count = 999;
        EXPECT_EQ(c.result, base64Decode(c.text, out, c.capacity, &count));
        EXPECT_EQ(c.bytes, std::string(reinterpret_cast<char*>(out), c.bytes.size()));
        EXPECT_EQ(c.result == 0 ? c.bytes.size() : 999u, count);
    }
}

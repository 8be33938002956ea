/*
 * Checks the wire encodings that messages are built from: variable-length integers, counted
 * strings and fixed-width integers. Writers fill a block the caller has sized and return the
 * position behind their last byte. Readers take a position and the block's end, and return the
 * position behind what they used, or null when the block ends too early.
 */
#include "NetField.h"
#include "NetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Allocates exactly getSize() bytes and checks that write() ends there, so a size that disagrees
// with the bytes written fails in any test using this helper.
template <class Field>
Bytes writeField(const Field& field)
{
    Bytes bytes(field.getSize());
    const std::uint8_t* end = field.write(bytes.data());
    EXPECT_EQ(bytes.size(), static_cast<std::size_t>(end - bytes.data()));
    return bytes;
}
}

TEST(NetVarIntField, encodesSevenBitGroupsLowestFirst)
{
    struct Case { std::uint32_t value; const char* hex; };
    // 300 is 2 * 128 + 44: the low group 44 (2C) goes first with the continuation bit, giving AC,
    // then 02. The other values sit at the edges where a further byte becomes necessary; the
    // largest needs five bytes, the last holding its top four bits.
    const Case cases[] = {
        {0, "00"},
        {127, "7F"},
        {128, "80 01"},
        {300, "AC 02"},
        {16383, "FF 7F"},
        {16384, "80 80 01"},
        {(1u << 21) - 1, "FF FF 7F"},
        {(1u << 28) - 1, "FF FF FF 7F"},
        {1u << 28, "80 80 80 80 01"},
        {static_cast<std::uint32_t>(-1), "FF FF FF FF 0F"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        const Bytes expected = hexBytes(c.hex);
        EXPECT_EQ(c.hex, toHex(writeField(NetVarIntField(c.value))));
        NetVarIntField read;
        EXPECT_EQ(expected.data() + expected.size(), read.read(expected.data(), expected.data() + expected.size()));
        EXPECT_EQ(c.value, read.getValue());
    }
}

TEST(NetVarIntField, readingStopsAtTheFirstByteWithoutContinuation)
{
    struct Case { const char* hex; std::uint32_t value; std::size_t used; };
    // Padding with empty groups is accepted: the last row spends eight bytes on the value 1, and
    // all eight count as used.
    const Case cases[] = {
        {"05 FF", 5, 1},
        {"AC 02 01", 300, 2},
        // Groups beyond 32 bits are dropped, however many follow.
        {"FF FF FF FF FF 0F", 0xFFFFFFFFu, 6},
        {"81 80 80 80 80 80 80 00", 1, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.hex);
        const Bytes bytes = hexBytes(c.hex);
        std::uint32_t value = 0;
        const std::uint8_t* end = NetVarIntField::decode(bytes.data(), bytes.data() + bytes.size(), value);
        ASSERT_NE(nullptr, end);
        EXPECT_EQ(c.used, static_cast<std::size_t>(end - bytes.data()));
        EXPECT_EQ(c.value, value);
    }
}

TEST(NetVarIntField, continuationUpToTheBlockEndIsRejected)
{
    // Every byte here has its top bit set, so no group is the last one. The nine-byte row shows
    // that running on past 32 bits does not turn into success either.
    for (const char* hex : {"", "80", "FF FF", "80 80 80 80 80 80 80 80 80"})
    {
        SCOPED_TRACE(hex);
        const Bytes bytes = hexBytes(hex);
        std::uint32_t value = 77;
        EXPECT_EQ(nullptr, NetVarIntField::decode(bytes.data(), bytes.data() + bytes.size(), value));
    }
}

TEST(NetWideStringField, countsUtf16UnitsWithoutTerminator)
{
    struct Case { StringW text; const char* hex; };
    // The last text has two characters but counts three units, as U+1F600 takes the surrogate pair
    // D83D DE00, each half stored low byte first.
    const Case cases[] = {
        {u"", "00"},
        {u"abc", "03 61 00 62 00 63 00"},
        {u"\u00e4\U0001F600", "03 E4 00 3D D8 00 DE"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(c.hex, toHex(writeField(NetWideStringField(c.text))));
        const Bytes bytes = hexBytes(c.hex);
        // Starts with a text so that reading has to replace it; the empty case would otherwise
        // pass without storing anything.
        NetWideStringField read(u"old");
        EXPECT_EQ(bytes.data() + bytes.size(), read.read(bytes.data(), bytes.data() + bytes.size()));
        EXPECT_EQ(c.text, read.getValue());
    }
}

TEST(NetNarrowStringField, countsBytesWithoutTerminator)
{
    EXPECT_EQ("03 61 62 63", toHex(writeField(NetNarrowStringField("abc"))));
    EXPECT_EQ("00", toHex(writeField(NetNarrowStringField(""))));
    // C3 A4 is one UTF-8 character and counts as two bytes. The FF behind it must stay unread, so
    // the end is 3: the count and two bytes.
    const Bytes bytes = hexBytes("02 C3 A4 FF");
    NetNarrowStringField read;
    EXPECT_EQ(bytes.data() + 3, read.read(bytes.data(), bytes.data() + bytes.size()));
    EXPECT_EQ("\xC3\xA4", read.getValue());
}

TEST(NetField, countsBeyondTheBlockAreRejectedWithoutReserving)
{
    // Wide counts take two bytes per unit, narrow counts one.
    const Bytes wide = hexBytes("E8 07 61 00 62 00 63 00");
    // The wide count E8 07 is 104 + 7 * 128 = 1000 and the narrow one C0 84 3D is 64 + 4 * 128 +
    // 61 * 16384 = 1000000, while three units follow each.
    const Bytes narrow = hexBytes("C0 84 3D 61 62 63");
    StringW wideText;
    std::string narrowText;
    // Just the two decodes run under the probe; the checks wait until it has stopped so that their
    // own allocations do not count.
    AllocationProbe::start();
    const std::uint8_t* wideEnd = NetWideStringField::decode(wide.data(), wide.data() + wide.size(), wideText);
    const std::uint8_t* narrowEnd =
        NetNarrowStringField::decode(narrow.data(), narrow.data() + narrow.size(), narrowText);
    const std::size_t largest = AllocationProbe::stop();
    EXPECT_EQ(nullptr, wideEnd);
    EXPECT_EQ(nullptr, narrowEnd);
    EXPECT_LT(largest, 64u);
}

TEST(NetRaw, fixedWidthIntegersAreLittleEndianAndBounded)
{
    Bytes bytes(7);
    std::uint8_t* out = NetRaw::writeU8(bytes.data(), 0xAB);
    out = NetRaw::writeU16(out, 0x1234);
    out = NetRaw::writeU32(out, 0xDEADBEEF);
    EXPECT_EQ(bytes.data() + 7, out);
    EXPECT_EQ("AB 34 12 EF BE AD DE", toHex(bytes));

    const std::uint8_t* end = bytes.data() + bytes.size();
    std::uint8_t u8 = 0;
    std::uint16_t u16 = 0;
    std::uint32_t u32 = 0;
    const std::uint8_t* in = NetRaw::readU8(bytes.data(), end, u8);
    in = NetRaw::readU32(NetRaw::readU16(in, end, u16), end, u32);
    EXPECT_EQ(end, in);
    EXPECT_EQ(0xAB, u8);
    EXPECT_EQ(0x1234, u16);
    EXPECT_EQ(0xDEADBEEFu, u32);
    // Three bytes are left for a read of four, then one for two, then none for one.
    EXPECT_EQ(nullptr, NetRaw::readU32(bytes.data() + 4, end, u32));
    EXPECT_EQ(nullptr, NetRaw::readU16(end - 1, end, u16));
    EXPECT_EQ(nullptr, NetRaw::readU8(end, end, u8));
    // A null position is passed on as null, so chained reads need a single check at the end.
    EXPECT_EQ(nullptr, NetRaw::readU8(nullptr, end, u8));
}

/*
 * Checks how a NetDataChunk stores, reads back and transmits the payload of a command. Writes and
 * reads take a cursor into the chunk's own buffer and return the advanced one, so calls can be
 * chained and a returned cursor shows how many bytes were used. Three kinds of bad access are kept
 * apart: crossing MAX_DATA throws, reading past the size but within the buffer gives zeros and
 * sets a flag, and a malformed wire form makes readWire return null.
 */
#include "NetDataChunk.h"
#include "NetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace
{
// The buffer has exactly getWireSize bytes, and writeWire must return its end, so a mismatch
// between the two is noticed in whichever test uses this.
Bytes wireOf(const NetDataChunk& chunk)
{
    Bytes bytes(chunk.getWireSize());
    EXPECT_EQ(bytes.data() + bytes.size(), chunk.writeWire(bytes.data()));
    return bytes;
}

bool allZero(const std::uint8_t* begin, const std::uint8_t* end)
{
    return std::all_of(begin, end, [](std::uint8_t b) { return b == 0; });
}

// Runs `action`, which must throw the overflow exception from `source`.
void expectOverflow(const std::function<void()>& action, const std::string& source)
{
    try
    {
        action();
        // Reached only if nothing was thrown. It records the failure without leaving the calling
        // test, so later checks there still run.
        ADD_FAILURE() << "no exception from " << source;
    }
    catch (const OgreExt::Exception& e)
    {
        EXPECT_EQ(4, e.getNumber());
        EXPECT_EQ("Buffer overflow!!!", e.getDescription());
        EXPECT_EQ(source, e.getSource());
        const std::string file = e.getFile();
        // The file name is searched for within the reported path, as the directories in front of
        // it can differ between builds.
        EXPECT_NE(std::string::npos, file.find("NetDataChunk.h")) << file;
    }
}
}

// One byte of player, two of size with the low byte first, then the payload: 1 + 2 + 3 = 6 bytes.
// readWire returns the position behind what it consumed, so a following field could be read from
// there.
TEST(NetDataChunk, wireFormIsPlayerSizeAndPayload)
{
    NetDataChunk chunk;
    chunk.player = 2;
    const std::uint8_t payload[] = {1, 2, 3};
    EXPECT_EQ(chunk.data + 3, chunk.putData(chunk.data, payload, 3));
    EXPECT_EQ(3, chunk.size);
    EXPECT_EQ(6u, chunk.getWireSize());
    EXPECT_EQ("02 03 00 01 02 03", toHex(wireOf(chunk)));

    const Bytes bytes = hexBytes("02 03 00 01 02 03");
    NetDataChunk read;
    EXPECT_EQ(bytes.data() + 6, read.readWire(bytes.data(), bytes.data() + bytes.size()));
    EXPECT_EQ(2, read.player);
    EXPECT_EQ(3, read.size);
    EXPECT_TRUE(std::equal(payload, payload + 3, read.data));
}

TEST(NetDataChunk, holdsExactlyTheLimitAndThrowsBeyondWithoutWriting)
{
    const Bytes full(NetDataChunk::MAX_DATA, 0x5A);
    NetDataChunk chunk;
    std::uint8_t* cursor = chunk.putData(chunk.data, full.data(), full.size());
    EXPECT_EQ(NetDataChunk::MAX_DATA, chunk.size);

    const std::uint8_t one = 0x77;
    expectOverflow([&] { chunk.putData(cursor, &one, 1); }, "NetDataChunk::putData");
    EXPECT_EQ(NetDataChunk::MAX_DATA, chunk.size);

    NetDataChunk fresh;
    const Bytes tooMany(NetDataChunk::MAX_DATA + 1, 0x5A);
    expectOverflow([&] { fresh.putData(fresh.data, tooMany.data(), tooMany.size()); }, "NetDataChunk::putData");
    // Two count bytes and nine letters from offset 1990 would end at 2001, beyond the limit. The
    // size stays 0 and the buffer zero, so not even the count may be written before the check.
    expectOverflow([&] { fresh.putString(fresh.data + 1990, std::string(9, 'x')); }, "NetDataChunk::putString");
    EXPECT_EQ(0, fresh.size);
    EXPECT_TRUE(allZero(fresh.data, fresh.data + NetDataChunk::MAX_DATA));

    // Rewriting the front of a full chunk would still grow it past the limit.
    expectOverflow([&] { chunk.putData(chunk.data, &one, 1); }, "NetDataChunk::putData");
    // The size grows by what is put, wherever the cursor stands, so the write at the front was
    // refused too. The old byte shows that the check comes before the copy.
    EXPECT_EQ(0x5A, chunk.data[0]);
}

TEST(NetDataChunk, readsBeyondTheLimitThrow)
{
    NetDataChunk chunk;
    std::uint8_t out[4] = {};
    // Four bytes starting three before the end cross the limit by one.
    expectOverflow([&] { chunk.getData(chunk.data + NetDataChunk::MAX_DATA - 3, out, 4); }, "NetDataChunk::getData");
    // A string count is checked against the chunk before the text is made.
    const std::uint16_t length = 60000;
    // Written as a plain value, these two bytes are what getString then takes for the count of the
    // text.
    chunk.putValue(chunk.data, length);
    std::string text;
    expectOverflow([&] { chunk.getString(chunk.data, text); }, "NetDataChunk::getString");
}

TEST(NetDataChunk, stringsAreCountedWithoutTerminator)
{
    struct Case { std::string text; const char* hex; };
    const Case cases[] = {{"", "00 00"}, {"abc", "03 00 61 62 63"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.hex);
        NetDataChunk chunk;
        EXPECT_EQ(chunk.data + c.text.size() + 2, chunk.putString(chunk.data, c.text));
        const Bytes wire = wireOf(chunk);
        // The first three bytes are player and size, so only the string's own form is compared.
        EXPECT_EQ(c.hex, toHex(Bytes(wire.begin() + 3, wire.end())));
        // Filled beforehand, so reading the empty string must clear it and not leave it as it was.
        std::string back = "old";
        EXPECT_EQ(chunk.data + chunk.size, chunk.getString(chunk.data, back));
        EXPECT_EQ(c.text, back);
        EXPECT_FALSE(chunk.hasReadPastSize());
    }
}

TEST(NetDataChunk, valuesComeBackInTheOrderWritten)
{
    NetDataChunk chunk;
    std::uint8_t* out = chunk.putValue(chunk.data, 12345);
    out = chunk.putString(out, "Kaiser");
    out = chunk.putValue(out, 2.5f);
    int number = 0;
    std::string name;
    float speed = 0;
    // The innermost call runs first, so the order is number, name, speed, as written. Values carry
    // no type or name in the chunk; a reader must ask for them in the writer's order.
    const std::uint8_t* in = chunk.getValue(chunk.getString(chunk.getValue(chunk.data, number), name), speed);
    EXPECT_EQ(out, in);
    EXPECT_EQ(12345, number);
    EXPECT_EQ("Kaiser", name);
    EXPECT_EQ(2.5f, speed);
    EXPECT_FALSE(chunk.hasReadPastSize());
}

TEST(NetDataChunk, readingPastTheSizeGivesZerosAndIsReported)
{
    // A received chunk reused for a shorter command: nothing of the longer
    // one may show behind the new size.
    NetDataChunk chunk;
    const Bytes longer = hexBytes("01 05 00 11 22 33 44 55");
    const Bytes shorter = hexBytes("01 02 00 AA BB");
    ASSERT_NE(nullptr, chunk.readWire(longer.data(), longer.data() + longer.size()));
    std::uint8_t out[2];
    // Reads offsets 3 and 4 of a payload of five, ending exactly at the size, which is still
    // within bounds.
    chunk.getData(chunk.data + 3, out, 2);
    EXPECT_FALSE(chunk.hasReadPastSize());

    ASSERT_NE(nullptr, chunk.readWire(shorter.data(), shorter.data() + shorter.size()));
    // Preset to ones, so zeros seen later must come from the read and not from the variable.
    std::uint32_t value = 0xFFFFFFFF;
    chunk.getData(chunk.data, &value, 2);
    EXPECT_FALSE(chunk.hasReadPastSize());
    // One byte lies inside the size, BB at offset 1, and three lie behind it. They must read as
    // zero and not as the earlier 33 44 55, which gives 0xBB.
    chunk.getData(chunk.data + 1, &value, 4);
    EXPECT_EQ(0xBBu, value);
    EXPECT_TRUE(chunk.hasReadPastSize());
    // The leftovers are gone from the buffer itself, not just hidden by getData.
    EXPECT_TRUE(allZero(chunk.data + 2, chunk.data + NetDataChunk::MAX_DATA));
}

TEST(NetDataChunk, malformedWireFormsAreRejected)
{
    struct Case { const char* name; Bytes bytes; };
    // D1 07 is 2001, and that many payload bytes do follow, so the block can only be refused for
    // its size and not for being cut short.
    Bytes oversized = hexBytes("01 D1 07");
    oversized.resize(oversized.size() + 2001, 0x11);
    const Case cases[] = {
        {"empty", {}},
        {"no size", hexBytes("01 02")},
        {"payload short", hexBytes("01 04 00 01 02 03")},
        {"size above the limit", oversized},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NetDataChunk chunk;
        // Bad input from outside is answered with null; an exception here would fail the test.
        EXPECT_EQ(nullptr, chunk.readWire(c.bytes.data(), c.bytes.data() + c.bytes.size()));
    }
}

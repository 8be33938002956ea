/*
 * Writes a sample command into a NetDataChunk and reads it back, checking the byte layout, the
 * round trip and the payloads that must be refused. Units travel by name: write() stores the
 * names, and read() turns them back into pointers through the finder, which looks in the fixture's
 * `units` map. A name the finder does not know still gives a successful read, while a payload that
 * is cut short or claims an impossible size makes read() return false.
 */
#include "NetDataChunk.h"
#include "TLSendToPointCommand.h"
#include "UnitManagerTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>

namespace
{
class SendToPointCommandTest : public UnitManagerFixture
{
protected:
    SendToPointCommandTest()
    {
        for (const char* name : {"Nagato", "Hornet", "Zuikaku"})
            units[name] = unit(name);
    }
    // terrainHit stays false while terrainDistance is 7, so the tests see a distance carried even
    // without a hit. protect, shiftHeld and worldPoint stay unset too, which mixes zeros and ones
    // among the flag bytes.
    TLSendToPointCommand sample()
    {
        TLSendToPointCommand command;
        command.player = 3;
        command.attack = true;
        command.ctrlHeld = true;
        command.rotate = true;
        command.pickRay = Ogre::Ray(Ogre::Vector3(1, 2, 3), Ogre::Vector3(0, -0.6f, -0.8f));
        command.seaHit = true;
        command.seaDistance = 1250.5f;
        command.terrainDistance = 7.0f;
        command.point = Ogre::Vector3(0.25f, 0.75f, 9.0f);
        command.subjectUnit = units["Hornet"].get();
        command.otherUnit = units["Hornet"].get();
        command.ownUnit = units["Zuikaku"].get();
        return command;
    }
    // The lookup happens when read() calls the finder, not when the finder is made, and it uses
    // find() so that an unknown name adds no empty entry to `units`.
    TLSendToPointCommand::UnitFinder finder()
    {
        return [this](const std::string& name) -> TLUnit* {
            const auto found = units.find(name);
            return found != units.end() ? found->second.get() : nullptr;
        };
    }
    // Copies the bytes out because packed fields need not be aligned: the first name's length, for
    // one, sits at the odd offset 63.
    template <class T>
    static T at(const NetDataChunk& chunk, std::size_t offset)
    {
        T value{};
        std::memcpy(&value, chunk.data + offset, sizeof(T));
        return value;
    }

    std::map<std::string, TLUnitRef> units;
};
}

// The bytes every peer reads, field by field.
TEST_F(SendToPointCommandTest, PayloadLayout)
{
    auto chunk = std::make_unique<NetDataChunk>();
    ASSERT_TRUE(sample().write(*chunk));
    // In order: attack, protect, ctrlHeld, shiftHeld, worldPoint, rotate, one byte each.
    const std::uint8_t flags[] = {1, 0, 1, 0, 0, 1};
    EXPECT_EQ(0, std::memcmp(flags, chunk->data, 6));
    EXPECT_EQ(0u, at<std::uint32_t>(*chunk, 6));
    const struct
    {
        std::size_t offset;
        float value;
    } floats[] = {{10, 1.0f},  {14, 2.0f},  {18, 3.0f},    {22, 0.0f},  {26, -0.6f},  {30, -0.8f},
                  {38, 1250.5f}, {46, 7.0f}, {50, 0.25f},  {54, 0.75f}, {58, 9.0f}};
    for (const auto& row : floats)
        EXPECT_FLOAT_EQ(row.value, at<float>(*chunk, row.offset)) << "offset " << row.offset;
    // seaHit takes four bytes, the flag in the first and zeros after it; terrainHit fills another
    // four at 42.
    const std::uint8_t hits[] = {1, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(hits, chunk->data + 34, 4));
    EXPECT_EQ(0, at<std::uint32_t>(*chunk, 42));
    // Three names, each after its presence byte: subject, other, own.
    std::size_t offset = 62;
    for (const char* name : {"Hornet", "Hornet", "Zuikaku"})
    {
        EXPECT_EQ(1, chunk->data[offset]) << name;
        const auto length = at<std::uint16_t>(*chunk, offset + 1);
        EXPECT_EQ(std::string(name), std::string(reinterpret_cast<const char*>(chunk->data + offset + 3), length));
        offset += 3 + length;
    }
    // Two name records of 3 + 6 bytes and one of 3 + 7 after offset 62 end at 90, and nothing may
    // follow them.
    EXPECT_EQ(offset, chunk->size);
}

TEST_F(SendToPointCommandTest, RoundTripFindsTheUnitsAgain)
{
    auto chunk = std::make_unique<NetDataChunk>();
    // The player comes from the chunk's own field and not from the payload: write() leaves this
    // byte alone, so the sample's player 3 is not what read() gives.
    chunk->player = 0xFF;
    const TLSendToPointCommand sent = sample();
    ASSERT_TRUE(sent.write(*chunk));
    TLSendToPointCommand read;
    ASSERT_TRUE(read.read(*chunk, finder()));
    // The player byte is sign-extended: 0xFF names player -1.
    EXPECT_EQ(-1, read.player);
    EXPECT_EQ(std::make_tuple(sent.attack, sent.protect, sent.ctrlHeld, sent.shiftHeld, sent.worldPoint, sent.rotate),
              std::make_tuple(read.attack, read.protect, read.ctrlHeld, read.shiftHeld, read.worldPoint, read.rotate));
    EXPECT_EQ(sent.pickRay.getOrigin(), read.pickRay.getOrigin());
    EXPECT_EQ(sent.pickRay.getDirection(), read.pickRay.getDirection());
    EXPECT_EQ(std::make_tuple(true, 1250.5f, false, 7.0f),
              std::make_tuple(read.seaHit, read.seaDistance, read.terrainHit, read.terrainDistance));
    EXPECT_EQ(sent.point, read.point);
    EXPECT_EQ(units["Hornet"].get(), read.subjectUnit);
    EXPECT_EQ(units["Hornet"].get(), read.otherUnit);
    EXPECT_EQ(units["Zuikaku"].get(), read.ownUnit);
}

TEST_F(SendToPointCommandTest, NameNotFoundReadsAsNoUnit)
{
    auto chunk = std::make_unique<NetDataChunk>();
    ASSERT_TRUE(sample().write(*chunk));
    // Gone on the reading machine only: the sender wrote a live unit's name.
    units.erase("Zuikaku");
    TLSendToPointCommand read;
    ASSERT_TRUE(read.read(*chunk, finder()));
    EXPECT_EQ(units["Hornet"].get(), read.otherUnit);
    EXPECT_EQ(nullptr, read.ownUnit);
}

// Every cut of a payload, down to nothing, is found short: a peer's
// truncated record is never run.
TEST_F(SendToPointCommandTest, EveryShortPayloadIsRefused)
{
    auto full = std::make_unique<NetDataChunk>();
    ASSERT_TRUE(sample().write(*full));
    // The last size tried, 89, lacks just the final letter of "Zuikaku".
    for (std::uint16_t size = 0; size < full->size; ++size)
    {
        auto cut = std::make_unique<NetDataChunk>();
        std::memcpy(cut->data, full->data, size);
        cut->size = size;
        TLSendToPointCommand read;
        EXPECT_FALSE(read.read(*cut, finder())) << "payload of " << size << " bytes";
    }
}

TEST_F(SendToPointCommandTest, HostilePayloadsAreRefused)
{
    // A name length far past the chunk, and a size past its buffer.
    auto chunk = std::make_unique<NetDataChunk>();
    TLSendToPointCommand sent;
    ASSERT_TRUE(sent.write(*chunk));
    // Offset 62 is the first presence byte. The length after it claims 65535 bytes from offset 65,
    // while the chunk says it ends at 100.
    chunk->data[62] = 1;
    const std::uint16_t huge = 0xFFFF;
    std::memcpy(chunk->data + 63, &huge, sizeof(huge));
    chunk->size = 100;
    TLSendToPointCommand read;
    EXPECT_FALSE(read.read(*chunk, finder()));

    auto oversized = std::make_unique<NetDataChunk>();
    oversized->size = NetDataChunk::MAX_DATA + 1;
    EXPECT_FALSE(read.read(*oversized, finder()));
}

TEST_F(SendToPointCommandTest, RecordTooLongForAChunkIsNotWritten)
{
    for (const char* name : {"Long1", "Long2", "Long3"})
        units[name] = unit(std::string(name) + std::string(700, 'x'));
    // Each name has 705 characters and takes 708 bytes with its presence byte and length, so the
    // record would need 62 + 3 * 708 = 2186 bytes, more than a chunk holds.
    TLSendToPointCommand command = sample();
    command.subjectUnit = units["Long1"].get();
    command.otherUnit = units["Long2"].get();
    command.ownUnit = units["Long3"].get();
    auto chunk = std::make_unique<NetDataChunk>();
    EXPECT_FALSE(command.write(*chunk));
}

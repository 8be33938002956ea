/*
 * Pins the byte form of NetPlayerDescription and the behaviour of its single payload slot. One
 * test fills a description, compares its written bytes with expected hex and reads them back; the
 * others read handwritten bytes or change the payload in memory. Reading returns the position
 * after the last byte used, or null for malformed input.
 */
#include "NetForcesPayload.h"
#include "NetPlaneList.h"
#include "NetPlayerDescription.h"
#include "NetTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// The buffer is sized by getSize before writing, so getSize has to match exactly what write
// produces.
Bytes writeDescription(const NetPlayerDescription& description)
{
    Bytes bytes(description.getSize());
    EXPECT_EQ(bytes.data() + bytes.size(), description.write(bytes.data()));
    return bytes;
}
}

TEST(NetPlayerDescription, wireFormByPayloadKind)
{
    struct Case { const char* name; std::function<void(NetPlayerDescription&)> fill; const char* hex; };
    // The bytes are AI flag, team, kind, then payload; kind 00 is forces, 01 planes, FF none. Team
    // -1 takes five bytes at seven bits each. "abc" with rack 1 becomes count 01, length 03, 61 62
    // 63, rack 01.
    const Case cases[] = {
        {"no payload", [](NetPlayerDescription& d) { d.team = 3; }, "00 03 FF"},
        {"AI without payload", [](NetPlayerDescription& d) { d.isAI = true; }, "01 00 FF"},
        {"negative team", [](NetPlayerDescription& d) { d.team = -1; }, "00 FF FF FF FF 0F FF"},
        {"forces without tree", [](NetPlayerDescription& d) { d.getForces(); }, "00 00 00 00"},
        {"empty plane list", [](NetPlayerDescription& d) { d.getPlanes(); }, "00 00 01 00"},
        {"one plane", [](NetPlayerDescription& d) { d.getPlanes().getEntries().emplace_back("abc", 1); },
         "00 00 01 01 03 61 62 63 01"},
        {"two planes", [](NetPlayerDescription& d) {
             d.team = 1;
             d.getPlanes().getEntries() = {NetPlaneEntry("Me109", 2), NetPlaneEntry("", 255)};
         },
         "00 01 01 02 05 4D 65 31 30 39 02 00 FF"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NetPlayerDescription description;
        c.fill(description);
        EXPECT_EQ(c.hex, toHex(writeDescription(description)));

        const Bytes bytes = hexBytes(c.hex);
        NetPlayerDescription read;
        // The stale entry has to vanish: reading replaces the old payload, even when the bytes
        // carry none.
        read.getPlanes().getEntries().emplace_back("stale", 9);
        EXPECT_EQ(bytes.data() + bytes.size(), read.read(bytes.data(), bytes.data() + bytes.size()));
        EXPECT_EQ(description.isAI, read.isAI);
        EXPECT_EQ(description.team, read.team);
        EXPECT_EQ(c.hex, toHex(writeDescription(read)));
    }
}

TEST(NetPlayerDescription, unknownKindLeavesNoPayloadAndReadsNothingMore)
{
    // The third byte is the kind: 02 and FE are unknown, FF means none. Reading succeeds but stops
    // there, and the forces set beforehand are dropped.
    for (const char* hex : {"01 05 02 03 61 62 63", "00 05 FE", "00 05 FF 00"})
    {
        SCOPED_TRACE(hex);
        const Bytes bytes = hexBytes(hex);
        NetPlayerDescription read;
        read.getForces();
        EXPECT_EQ(bytes.data() + 3, read.read(bytes.data(), bytes.data() + bytes.size()));
        EXPECT_TRUE(read.payload.isNull());
        EXPECT_EQ(5, read.team);
    }
}

TEST(NetPlayerDescription, planeEntriesReadInOrderAndRacksChange)
{
    const Bytes bytes = hexBytes("00 00 01 03 01 41 07 01 42 08 01 43 09");
    NetPlayerDescription read;
    ASSERT_NE(nullptr, read.read(bytes.data(), bytes.data() + bytes.size()));
    std::vector<NetPlaneEntry>& entries = read.getPlanes().getEntries();
    ASSERT_EQ(3u, entries.size());
    EXPECT_EQ(NetPlaneEntry("A", 7), entries[0]);
    EXPECT_EQ(NetPlaneEntry("C", 9), entries[2]);
    // The reference points into the payload's own list, so a fresh getPlanes call sees the new
    // rack.
    entries[1].setRack(4);
    EXPECT_EQ(4, read.getPlanes().getEntries()[1].getRack());
}

TEST(NetPlayerDescription, askingForTheOtherKindReplacesThePayload)
{
    NetPlayerDescription description;
    description.getPlanes().getEntries().emplace_back("Spitfire", 1);
    NetForcesPayload& forces = description.getForces();
    EXPECT_EQ(NPK_FORCES, description.payload->getKind());
    EXPECT_TRUE(forces.getTree().isNull());
    EXPECT_EQ(&forces, &description.getForces());

    forces.setTree(makeForcesTree());
    // Switching kind discards the forces with their tree, so the forces reference is not used past
    // this call.
    NetPlaneList& planes = description.getPlanes();
    EXPECT_EQ(NPK_PLANES, description.payload->getKind());
    EXPECT_TRUE(planes.getEntries().empty());
    EXPECT_EQ(&planes, &description.getPlanes());
    EXPECT_TRUE(description.getForces().getTree().isNull());
}

TEST(NetPlayerDescription, copiesShareThePayload)
{
    NetPlayerDescription original;
    original.team = 2;
    // The payload has to exist before the copy, or there would be nothing to share; team stays
    // separate.
    original.getPlanes();
    NetPlayerDescription copy = original;
    copy.team = 5;
    copy.getPlanes().getEntries().emplace_back("Ju87", 3);
    EXPECT_EQ(original.payload.get(), copy.payload.get());
    ASSERT_EQ(1u, original.getPlanes().getEntries().size());
    EXPECT_EQ(2, original.team);
}

TEST(NetPlayerDescription, malformedPayloadsAreRejected)
{
    struct Case { const char* name; const char* hex; };
    // C0 84 3D is a count of 64 + 4 * 128 + 61 * 16384 = 1000000, with bytes for one plane only.
    // In the last row 32 announces 50 compressed bytes and two follow.
    const Case cases[] = {
        {"no kind", "00 00"},
        {"team runs off", "00 80"},
        {"plane name short", "00 00 01 01 05 61 62"},
        {"rack missing", "00 00 01 01 01 61"},
        {"plane count beyond the bytes", "00 00 01 C0 84 3D 03 61 62 63 01"},
        {"forces length runs off", "00 00 00 80"},
        {"compressed length missing", "00 00 00 05"},
        {"compressed bytes short", "00 00 00 05 32 01 02"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Bytes bytes = hexBytes(c.hex);
        NetPlayerDescription read;
        EXPECT_EQ(nullptr, read.read(bytes.data(), bytes.data() + bytes.size()));
    }
}

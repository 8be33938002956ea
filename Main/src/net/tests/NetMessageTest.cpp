/*
 * Checks whole messages as byte blocks: a two-byte type, low byte first, and then the fields. The
 * samples cover every type and are encoded, decoded by the factory and encoded again, and they
 * also supply the shortened and lengthened blocks. Other tests use hand-written bytes for unknown
 * types, unusual encodings and counts that claim too much. A block the factory cannot accept gives
 * a null reference. A new message type needs a sample of its own, or the round trip's count of
 * types fails.
 */
#include "NetDataPacket.h"
#include "NetForcesPayload.h"
#include "NetMessageFactory.h"
#include "NetMessages.h"
#include "NetPlaneList.h"
#include "NetTestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <set>
#include <stdexcept>
#include <typeinfo>

namespace
{
struct Sample
{
    std::string name;
    NetMessageRef message;
};

// Returns the reference with its own type, so that the fields can be filled before it goes into a
// Sample as a plain message.
template <class M>
SharedRef<M> make()
{
    return SharedRef<M>(new M());
}

// The payload counts up in steps of 7 from 1, giving 01 08 0F, and wraps at 256. The packet tests
// below expect these very bytes.
NetDataChunk chunkOf(std::uint8_t player, std::size_t size)
{
    NetDataChunk chunk;
    chunk.player = player;
    Bytes payload(size);
    for (std::size_t i = 0; i < size; ++i)
        payload[i] = static_cast<std::uint8_t>(i * 7 + 1);
    chunk.putData(chunk.data, payload.data(), payload.size());
    return chunk;
}

// At least one message of every type, with values that use every field.
std::vector<Sample> sampleMessages()
{
    std::vector<Sample> samples;
    samples.push_back({"none", NetMessageRef(new NetMessage(NMT_NONE))});

    auto created = make<NetMsgPlayerCreated>();
    created->number = 3;
    created->playerId = 0x12345678;
    created->name = u"Kapit\u00e4n";
    created->ready = true;
    created->description.team = 1;
    // Asking the description for its forces or its planes gives it that kind of payload. The
    // sample without payload below calls neither.
    created->description.getForces().setTree(makeForcesTree());
    samples.push_back({"player created with forces", created});

    auto createdAI = make<NetMsgPlayerCreated>();
    createdAI->number = 7;
    createdAI->description.isAI = true;
    createdAI->description.getPlanes().getEntries() = {NetPlaneEntry("Bf109", 2), NetPlaneEntry("Ju87", 0)};
    samples.push_back({"AI player created with planes", createdAI});

    auto removed = make<NetMsgPlayerRemoved>();
    removed->number = 5;
    samples.push_back({"player removed", removed});

    auto id = make<NetMsgPlayerId>();
    id->number = 2;
    id->playerId = 0xFFFFFFFF;
    samples.push_back({"player id", id});

    auto game = make<NetMsgGameDescription>();
    game->description.setMapCaption(u"Nordsee");
    game->description.setMapName("north_sea");
    game->description.setPlayerCount(4);
    game->description.setFragLimitIndex(5);
    samples.push_back({"game description", game});

    auto description = make<NetMsgPlayerDescription>();
    description->number = 1;
    // 300 takes two varint bytes, so the prefix test also cuts through the middle of a number.
    description->version = 300;
    description->description.getPlanes().getEntries() = {NetPlaneEntry("Spitfire", 1)};
    samples.push_back({"player description", description});

    auto bare = make<NetMsgPlayerDescription>();
    bare->number = 6;
    bare->description.team = 2;
    samples.push_back({"player description without payload", bare});

    auto ack = make<NetMsgPlayerDescriptionAck>();
    ack->number = 1;
    ack->version = 300;
    samples.push_back({"description ack", ack});

    auto ready = make<NetMsgPlayerReady>();
    ready->number = 4;
    ready->ready = true;
    samples.push_back({"player ready", ready});

    auto start = make<NetMsgStartGame>();
    start->seed = 0xCAFEBABE;
    samples.push_back({"start game", start});

    samples.push_back({"player loaded", make<NetMsgPlayerLoaded>()});
    samples.push_back({"start playing", make<NetMsgStartPlaying>()});

    auto chat = make<NetMsgChat>();
    chat->number = 2;
    chat->text = u"Feuer frei! \u2693";
    samples.push_back({"chat", chat});

    auto ping = make<NetMsgPing>();
    ping->pings = {{0, 15}, {3, 200}, {7, 70000}};
    ping->tick = 123456789;
    samples.push_back({"ping", ping});

    auto reply = make<NetMsgPingReply>();
    reply->number = 3;
    reply->tick = 123456789;
    samples.push_back({"ping reply", reply});

    auto clientCycle = make<NetMsgEndClientCycle>();
    clientCycle->cycle = 1000;
    clientCycle->packets = 65535;
    samples.push_back({"end client cycle", clientCycle});

    auto serverCycle = make<NetMsgEndServerCycle>();
    serverCycle->cycle = 1002;
    serverCycle->packets = 3;
    samples.push_back({"end server cycle", serverCycle});

    auto packet = SharedRef<NetDataPacket>(new NetDataPacket(300, 35, chunkOf(2, 3)));
    // The constructor leaves the packet unnumbered, so the position is set separately.
    packet->pos = 17;
    samples.push_back({"data packet", packet});
    // Fills the chunk to its limit, the largest packet that must still pass.
    samples.push_back({"unnumbered full data packet",
                       SharedRef<NetDataPacket>(new NetDataPacket(0, 0, chunkOf(7, NetDataChunk::MAX_DATA)))});
    return samples;
}

// The result refers into the samples, so the caller has to keep the vector alive while using it. A
// misspelt name throws and fails the test.
const NetMessage& sampleNamed(const std::vector<Sample>& samples, const std::string& name)
{
    for (const Sample& sample : samples)
    {
        if (sample.name == name)
            return *sample.message;
    }
    throw std::invalid_argument("no sample " + name);
}

NetMessageRef decode(const Bytes& bytes)
{
    return NetMessageFactory(bytes.data(), bytes.size());
}

Bytes deflated(const std::string& text)
{
    uLongf size = compressBound(text.size());
    Bytes packed(size);
    compress(packed.data(), &size, reinterpret_cast<const Bytef*>(text.data()), text.size());
    packed.resize(size);
    return packed;
}
}

TEST(NetMessageFactory, everyTypeRoundTrips)
{
    std::set<int> types;
    for (const Sample& sample : sampleMessages())
    {
        SCOPED_TRACE(sample.name);
        const Bytes bytes = encodeMessage(*sample.message);
        EXPECT_EQ(sample.message->getType(), bytes[0] | bytes[1] << 8);
        const NetMessageRef decoded = decode(bytes);
        ASSERT_FALSE(decoded.isNull());
        EXPECT_EQ(sample.message->getType(), decoded->getType());
        const auto& sent = *sample.message;
        const auto& received = *decoded;
        // The type number alone would also match a plain NetMessage carrying it; here the class
        // has to be the same too.
        EXPECT_EQ(typeid(sent), typeid(received));
        // Comparing the bytes of a second encoding covers all fields that are sent, without a
        // comparison for each message class.
        EXPECT_EQ(toHex(bytes), toHex(encodeMessage(*decoded)));
        types.insert(decoded->getType());
    }
    // Types run from 0 to NMT_LAST without gaps, which makes NMT_LAST + 1 different ones.
    EXPECT_EQ(NMT_LAST + 1, static_cast<int>(types.size()));
}

TEST(NetMessageFactory, decodedFieldsAreTheSentOnes)
{
    const std::vector<Sample> samples = sampleMessages();
    // The typed reference is made from whatever message came back, so each block here asserts the
    // type before reading fields.
    const auto chat = SharedRef<NetMsgChat>(decode(encodeMessage(sampleNamed(samples, "chat"))));
    ASSERT_EQ(NMT_CHAT, chat->getType());
    EXPECT_EQ(u"Feuer frei! \u2693", chat->text);

    const Bytes createdBytes = encodeMessage(sampleNamed(samples, "player created with forces"));
    const auto created = SharedRef<NetMsgPlayerCreated>(decode(createdBytes));
    ASSERT_EQ(NMT_PLAYER_CREATED, created->getType());
    EXPECT_EQ(0x12345678u, created->playerId);
    EXPECT_EQ(u"Kapit\u00e4n", created->name);
    EXPECT_TRUE(created->ready);
    EXPECT_EQ(treeText(makeForcesTree()), treeText(created->description.getForces().getTree()));

    const auto ping = SharedRef<NetMsgPing>(decode(encodeMessage(sampleNamed(samples, "ping"))));
    ASSERT_EQ(NMT_PING, ping->getType());
    EXPECT_EQ((std::map<std::uint32_t, std::uint32_t>{{0, 15}, {3, 200}, {7, 70000}}), ping->pings);

    const auto packet = SharedRef<NetDataPacket>(decode(encodeMessage(sampleNamed(samples, "data packet"))));
    ASSERT_EQ(NMT_DATA_PACKET, packet->getType());
    EXPECT_EQ(300u, packet->cycle);
    EXPECT_EQ(17, packet->pos);
    EXPECT_EQ(35, packet->kind);
    EXPECT_EQ(2, packet->chunk.player);
    EXPECT_EQ(3, packet->chunk.size);
    // The second payload byte is 1 * 7 + 1.
    EXPECT_EQ(8, packet->chunk.data[1]);
}

TEST(NetMessageFactory, sizesOfFixedMessages)
{
    struct Case { int type; std::size_t size; };
    // The game description is the type's two bytes and a block of 524, whose last word starts at
    // offset 520. The start message is the type and a seed of four bytes.
    const Case cases[] = {{NMT_NONE, 2}, {NMT_GAME_DESCRIPTION, 526}, {NMT_START_GAME, 6},
                          {NMT_PLAYER_LOADED, 2}, {NMT_START_PLAYING, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        const NetMessageRef message = createNetMessage(static_cast<std::uint16_t>(c.type));
        ASSERT_FALSE(message.isNull());
        EXPECT_EQ(c.size, message->getSize());
        EXPECT_EQ(c.size, encodeMessage(*message).size());
    }
    EXPECT_EQ("09 00", toHex(encodeMessage(NetMsgPlayerLoaded())));
    EXPECT_EQ("0A 00", toHex(encodeMessage(NetMsgStartPlaying())));
}

TEST(NetDataPacket, unnumberedPacketCarriesMinusOne)
{
    const NetDataPacket packet(7, 3, chunkOf(2, 3));
    EXPECT_EQ(NetDataPacket::UNNUMBERED, packet.pos);
    // After the type 10 00 and cycle 07, the position -1 takes five varint bytes, FF FF FF FF 0F.
    // Then come kind 03, player 02, the chunk's size as two bytes, 03 00, and its data.
    EXPECT_EQ("10 00 07 FF FF FF FF 0F 03 02 03 00 01 08 0F", toHex(encodeMessage(packet)));
}

TEST(NetDataPacket, copiesTheWholeChunk)
{
    NetDataChunk chunk = chunkOf(4, 3);
    // Marks a byte far behind the three in use; it arrives only if the whole array is copied and
    // not just the used part.
    chunk.data[NetDataChunk::MAX_DATA - 1] = 0x99;
    const NetDataPacket packet(1, 2, chunk);
    EXPECT_EQ(4, packet.chunk.player);
    EXPECT_EQ(3, packet.chunk.size);
    EXPECT_EQ(0x99, packet.chunk.data[NetDataChunk::MAX_DATA - 1]);
}

TEST(NetMessageFactory, unknownTypesAndEmptyBlocksGiveNull)
{
    // The first two blocks are too short for a type, and 11 00 is the number just after the last
    // type.
    for (const char* hex : {"", "00", "11 00", "FF 00 01 02", "FF FF"})
    {
        SCOPED_TRACE(hex);
        EXPECT_TRUE(decode(hexBytes(hex)).isNull());
    }
    EXPECT_TRUE(NetMessageFactory(nullptr, 4).isNull());
    EXPECT_TRUE(createNetMessage(NMT_LAST + 1).isNull());
}

TEST(NetMessageFactory, everyShorterPrefixIsRejected)
{
    for (const Sample& sample : sampleMessages())
    {
        SCOPED_TRACE(sample.name);
        const Bytes bytes = encodeMessage(*sample.message);
        // Starts with the empty block. Every encoded byte is needed, so no shorter block may pass
        // for a complete message.
        for (std::size_t length = 0; length < bytes.size(); ++length)
        {
            // A block of exactly the prefix's size, so that a read past it is
            // caught by the address sanitizer.
            const Bytes prefix(bytes.begin(), bytes.begin() + length);
            ASSERT_TRUE(decode(prefix).isNull()) << "prefix of " << length << " bytes";
        }
    }
}

TEST(NetMessageFactory, bytesBehindTheLastFieldAreNotRead)
{
    for (const Sample& sample : sampleMessages())
    {
        SCOPED_TRACE(sample.name);
        const Bytes bytes = encodeMessage(*sample.message);
        // The extra byte must neither cause a refusal nor end up in a field.
        const NetMessageRef decoded = decode(concat(bytes, hexBytes("A5")));
        ASSERT_FALSE(decoded.isNull());
        EXPECT_EQ(toHex(bytes), toHex(encodeMessage(*decoded)));
    }
}

TEST(NetMessageFactory, edgeEncodingsReadAsTheWireSays)
{
    // Six varint bytes: the groups beyond 32 bits are dropped.
    const auto removed = SharedRef<NetMsgPlayerRemoved>(decode(hexBytes("02 00 FF FF FF FF FF 0F")));
    ASSERT_FALSE(removed.isNull());
    EXPECT_EQ(0xFFFFFFFFu, removed->number);

    // An unknown payload kind ends the description; the version follows at once.
    const auto description = SharedRef<NetMsgPlayerDescription>(decode(hexBytes("05 00 03 01 07 02 09")));
    // After the type 05 00 come number 03, the AI flag 01, team 07, the unknown kind 02 and
    // version 09.
    ASSERT_FALSE(description.isNull());
    EXPECT_EQ(3u, description->number);
    EXPECT_TRUE(description->description.isAI);
    EXPECT_EQ(7, description->description.team);
    EXPECT_TRUE(description->description.payload.isNull());
    EXPECT_EQ(9u, description->version);
}

TEST(NetMessageFactory, countsClaimingMoreThanTheBlockHoldsAreRejectedWithoutReserving)
{
    Bytes oversizedChunk = hexBytes("10 00 01 00 02 02 D1 07");
    // All 2001 bytes claimed by D1 07 do follow, so it is the chunk's own limit that has to refuse
    // them and not the block's end.
    oversizedChunk.resize(oversizedChunk.size() + 2001, 0x11);
    const Bytes fewer = deflated("abc");
    // The compressed size is right, but the text length claims 0A, ten bytes, where "abc" inflates
    // to three.
    const Bytes inflatesShort = concat(concat(hexBytes("05 00 00 00 00 00 0A"), Bytes{std::uint8_t(fewer.size())}),
                                       concat(fewer, hexBytes("00")));
    struct Case { const char* name; Bytes bytes; std::size_t mostReserved; };
    // The last column is the bound for the largest single allocation, well below what most claims
    // would need: 1000 wide units would take 2000 bytes, and C0 84 3D claims a million entries. In
    // the row past the end, 32 claims 50 compressed bytes where four are left.
    const Case cases[] = {
        {"varint continued to the end", hexBytes("02 00 80 80 80"), 256},
        {"wide count of 1000 with three units", hexBytes("0B 00 01 E8 07 61 00 62 00 63 00"), 2000},
        {"chunk size of 2001", oversizedChunk, 4096},
        {"forces length of 2^31", hexBytes("05 00 00 00 00 00 80 80 80 80 08 01 00 00"), 64 * 1024},
        {"compressed length past the end", hexBytes("05 00 00 00 00 00 0A 32 01 02 03 00"), 64 * 1024},
        {"compressed bytes inflate short", inflatesShort, 64 * 1024},
        {"plane count of 10^6 with one entry", hexBytes("05 00 00 00 00 01 C0 84 3D 03 61 62 63 01 00"), 4096},
        {"ping count of 10^6", hexBytes("0C 00 C0 84 3D 00 05 00"), 4096},
        {"player created with plane count of 10^6",
         hexBytes("01 00 01 02 01 41 00 00 00 00 01 C0 84 3D 03 61 62 63 01"), 4096},
    };
    decode(encodeMessage(NetMsgChat()));   // the reference-count pool's first block is no claim's doing
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AllocationProbe::start();
        const NetMessageRef decoded = decode(c.bytes);
        // Stops before the checks, so that what they allocate is not measured.
        const std::size_t largest = AllocationProbe::stop();
        EXPECT_TRUE(decoded.isNull());
        EXPECT_LT(largest, c.mostReserved);
    }
}

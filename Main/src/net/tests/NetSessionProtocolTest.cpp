/*
 * Checks the byte format of the session messages without any network: hello, accept, search query
 * and search answer. A test encodes a message, hands the bytes to the matching decoder or check,
 * and expects either the same values back or, after a cut or a change, a refusal. The damage is
 * done to correctly encoded bytes, so a refusal can be put down to that one change.
 */
#include "NetSessionProtocol.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// A valid hello as the starting point. The name has seven units, one of them outside ASCII, and
// the token's bytes all differ, so a lost or misplaced byte shows in the comparison.
NetHello makeHello()
{
    NetHello hello;
    hello.application = NET_APPLICATION_ID;
    hello.token = 0x0102030405060708ull;
    hello.name = u"Kapit\u00e4n";
    return hello;
}

// Writes a 32-bit little-endian value at offset.
void putU32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value)
{
    // The lowest byte goes first: the value 8 is written as 08 00 00 00.
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Tag, application identifier and token come before the name's count.
constexpr std::size_t HELLO_COUNT_OFFSET = 4 + 16 + 8;
}

TEST(NetSessionProtocol, helloSurvivesTheRoundTrip)
{
    const NetHello sent = makeHello();
    const std::vector<std::uint8_t> bytes = encodeNetHello(sent);
    NetHello received;
    ASSERT_TRUE(decodeNetHello(bytes.data(), bytes.size(), received));
    EXPECT_EQ(sent.application, received.application);
    EXPECT_EQ(sent.token, received.token);
    EXPECT_EQ(sent.name, received.name);
}

TEST(NetSessionProtocol, everyTruncatedHelloIsRejected)
{
    const std::vector<std::uint8_t> bytes = encodeNetHello(makeHello());
    // Goes through the lengths from 0 to one short of the whole, so a cut inside any field is
    // covered, as is an empty message.
    for (std::size_t size = 0; size < bytes.size(); ++size)
    {
        SCOPED_TRACE(size);
        NetHello hello;
        EXPECT_FALSE(decodeNetHello(bytes.data(), size, hello));
    }
}

TEST(NetSessionProtocol, helloWithBrokenFramingIsRejected)
{
    struct Case { const char* what; std::function<void(std::vector<std::uint8_t>&)> spoil; };
    // The name has seven units, so a count of 8 asks for just one more than is there. The huge
    // count would overflow if a decoder doubled it to bytes in 32 bits, giving 0xFFFFFFFE. The
    // trailing byte shows that a message must be used up exactly.
    const Case cases[] = {
        {"name count beyond its bytes", [](auto& b) { putU32(b, HELLO_COUNT_OFFSET, 8); }},
        {"huge name count", [](auto& b) { putU32(b, HELLO_COUNT_OFFSET, 0xFFFFFFFFu); }},
        {"trailing byte", [](auto& b) { b.push_back(0); }},
        {"other tag", [](auto& b) { b[2] = 'X'; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Encoded afresh for each case, so the damage does not add up.
        std::vector<std::uint8_t> bytes = encodeNetHello(makeHello());
        c.spoil(bytes);
        NetHello hello;
        EXPECT_FALSE(decodeNetHello(bytes.data(), bytes.size(), hello));
    }
}

TEST(NetSessionProtocol, helloNameLongerThanTheLimitIsRejected)
{
    NetHello hello = makeHello();
    // The limit itself is still allowed; one unit more, added below, is not.
    hello.name.assign(NET_MAX_NAME_UNITS, u'a');
    std::vector<std::uint8_t> bytes = encodeNetHello(hello);
    NetHello decoded;
    EXPECT_TRUE(decodeNetHello(bytes.data(), bytes.size(), decoded));
    hello.name.push_back(u'a');
    bytes = encodeNetHello(hello);
    EXPECT_FALSE(decodeNetHello(bytes.data(), bytes.size(), decoded));
}

TEST(NetSessionProtocol, helloOfAnotherApplicationDecodesWithItsIdentifier)
{
    NetHello hello = makeHello();
    // Flipping the bits of one byte is sure to give another identifier. Decoding still succeeds,
    // so whoever decodes a hello has to compare the identifier itself.
    hello.application[0] ^= 0xFF;
    const std::vector<std::uint8_t> bytes = encodeNetHello(hello);
    NetHello decoded;
    ASSERT_TRUE(decodeNetHello(bytes.data(), bytes.size(), decoded));
    EXPECT_NE(NET_APPLICATION_ID, decoded.application);
}

TEST(NetSessionProtocol, onlyOurCompleteSearchQueryCounts)
{
    const std::vector<std::uint8_t> query = encodeNetSearchQuery(NET_APPLICATION_ID);
    EXPECT_TRUE(hasNetSearchQueryTag(query.data(), query.size()));
    EXPECT_TRUE(isNetSearchQuery(query.data(), query.size()));

    NetApplicationId other = NET_APPLICATION_ID;
    // Changes a single bit in the identifier's last byte, so a comparison that stopped early would
    // miss it.
    other[15] ^= 1;
    const std::vector<std::uint8_t> foreign = encodeNetSearchQuery(other);
    std::vector<std::uint8_t> longer = query;
    longer.push_back(0);
    EXPECT_FALSE(isNetSearchQuery(foreign.data(), foreign.size()));
    EXPECT_FALSE(isNetSearchQuery(longer.data(), longer.size()));
    // No data at all must be turned down by its size, without reading through the null pointer.
    EXPECT_FALSE(isNetSearchQuery(nullptr, 0));
    for (std::size_t size = 0; size < query.size(); ++size)
        EXPECT_FALSE(isNetSearchQuery(query.data(), size)) << size;
}

TEST(NetSessionProtocol, searchAnswerSurvivesTheRoundTripAndRejectsDamage)
{
    NetSearchAnswer sent;
    sent.sessionName = u"Convoy night";
    // Neighbouring bytes differ, so a description that is shifted or cut cannot compare equal.
    for (std::size_t i = 0; i < sent.description.size(); ++i)
        sent.description[i] = static_cast<std::uint8_t>(i);
    const std::vector<std::uint8_t> bytes = encodeNetSearchAnswer(sent);
    EXPECT_TRUE(hasNetSearchAnswerTag(bytes.data(), bytes.size()));
    // Queries and answers must be told apart by their tags alone.
    EXPECT_FALSE(hasNetSearchQueryTag(bytes.data(), bytes.size()));

    NetSearchAnswer received;
    ASSERT_TRUE(decodeNetSearchAnswer(bytes.data(), bytes.size(), received));
    EXPECT_EQ(sent.sessionName, received.sessionName);
    EXPECT_EQ(sent.description, received.description);

    for (std::size_t size = 0; size < bytes.size(); ++size)
        EXPECT_FALSE(decodeNetSearchAnswer(bytes.data(), size, received)) << size;
    std::vector<std::uint8_t> foreign = bytes;
    // Leaves the first four bytes as they are, so the refusal has to come from what follows them.
    foreign[4] ^= 0xFF;
    EXPECT_FALSE(decodeNetSearchAnswer(foreign.data(), foreign.size(), received));
}

TEST(NetSessionProtocol, acceptIsExactlyItsTag)
{
    std::vector<std::uint8_t> accept = encodeNetAccept();
    EXPECT_TRUE(isNetAccept(accept.data(), accept.size()));
    accept.push_back(0);
    EXPECT_FALSE(isNetAccept(accept.data(), accept.size()));
    const std::vector<std::uint8_t> hello = encodeNetHello(makeHello());
    // These four bytes are the hello's whole tag, so another message's tag is not taken for an
    // accept.
    EXPECT_FALSE(isNetAccept(hello.data(), 4));
}

/*
 * Checks that a NetAddress built from an ENetAddress gives back its port, dotted host and qmnet
 * URL, and how a default-constructed one reads and compares.
 */
#include "NetAddress.h"

#include <gtest/gtest.h>

TEST(NetAddress, readsPortHostAndURL)
{
    struct Case { const char* ip; std::uint16_t port; const char16_t* host; const char16_t* url; };
    // Ports 1 and 65535 are the ends of the non-zero range; 65535 would turn negative in a signed
    // 16-bit type.
    const Case cases[] = {
        {"127.0.0.1", 23456, u"127.0.0.1", u"qmnet://127.0.0.1:23456"},
        {"10.1.2.3", 1, u"10.1.2.3", u"qmnet://10.1.2.3:1"},
        {"255.255.255.255", 65535, u"255.255.255.255", u"qmnet://255.255.255.255:65535"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ip);
        ENetAddress raw{};
        ASSERT_EQ(0, enet_address_set_host_ip(&raw, c.ip));
        raw.port = c.port;
        const NetAddress address(raw);
        EXPECT_EQ(c.port, address.getPort());
        EXPECT_EQ(StringW(c.host), address.getHostName());
        EXPECT_EQ(StringW(c.url), address.getURL());
    }
}

TEST(NetAddress, emptyAddressHasNoPortAndNoTexts)
{
    const NetAddress address;
    EXPECT_TRUE(address.isEmpty());
    // No 16-bit port can equal -1, so an empty address stays distinct even from port 0.
    EXPECT_EQ(-1, address.getPort());
    EXPECT_TRUE(address.getHostName().empty());
    EXPECT_TRUE(address.getURL().empty());
}

TEST(NetAddress, equalityComparesHostAndPort)
{
    ENetAddress raw{};
    enet_address_set_host_ip(&raw, "127.0.0.1");
    raw.port = 5;
    // Copying keeps the host equal, so the port alone must make the two differ.
    ENetAddress otherPort = raw;
    otherPort.port = 6;
    EXPECT_EQ(NetAddress(raw), NetAddress(raw));
    EXPECT_NE(NetAddress(raw), NetAddress(otherPort));
    EXPECT_NE(NetAddress(raw), NetAddress());
    EXPECT_EQ(NetAddress(), NetAddress());
}

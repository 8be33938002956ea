#pragma once

#include "TextConvert.h"

#include <enet/enet.h>

#include <cstdint>

// The address of a session end: an IPv4 host and a UDP port.  Found hosts are
// keyed by getURL(), and the text appears in the connection logs, so it is
// fixed: "qmnet://" + dotted host + ":" + port.  A default-constructed address
// is empty: no port (-1) and empty texts, as a found host whose address could
// not be read.
class NetAddress
{
public:
    NetAddress() = default;
    explicit NetAddress(const ENetAddress& address);

    bool isEmpty() const { return mEmpty; }
    // -1 when empty.
    std::int32_t getPort() const;
    // The dotted IPv4 text; empty when empty.
    StringW getHostName() const;
    // "qmnet://127.0.0.1:23456"; empty when empty.
    StringW getURL() const;
    // The ENet form; only meaningful when not empty.
    const ENetAddress& toEnet() const { return mAddress; }

    bool operator==(const NetAddress& other) const;
    bool operator!=(const NetAddress& other) const { return !(*this == other); }

private:
    ENetAddress mAddress{};
    bool mEmpty = true;
};

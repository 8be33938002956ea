/*
 * Turns an ENet address into a port number, dotted text and a URL, asking mEmpty before mAddress
 * is used.
 */
#include "NetAddress.h"

#include <arpa/inet.h>

NetAddress::NetAddress(const ENetAddress& address) : mAddress(address), mEmpty(false)
{
}

std::int32_t NetAddress::getPort() const
{
    return mEmpty ? -1 : static_cast<std::int32_t>(mAddress.port);
}

StringW NetAddress::getHostName() const
{
    if (mEmpty)
        return StringW();
    // ENet keeps the host in network byte order, as inet_ntop wants it.
    char text[INET_ADDRSTRLEN] = {};
    in_addr raw{};
    raw.s_addr = mAddress.host;
    if (!inet_ntop(AF_INET, &raw, text, sizeof(text)))
        return StringW();
    return utf8ToUtf16(text);
}

StringW NetAddress::getURL() const
{
    const StringW host = getHostName();
    if (host.empty())
        return StringW();
    // ENet keeps the port in the machine's own byte order, so it is printed as it is.
    return u"qmnet://" + host + u":" + utf8ToUtf16(std::to_string(mAddress.port));
}

bool NetAddress::operator==(const NetAddress& other) const
{
    if (mEmpty || other.mEmpty)
        return mEmpty == other.mEmpty;
    return mAddress.host == other.mAddress.host && mAddress.port == other.mAddress.port;
}

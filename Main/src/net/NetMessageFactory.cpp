/*
 * Turns a received block into a message object in two steps: the leading 16-bit type picks the
 * class, then an object of that class reads its own fields. A failure at either step gives a null
 * reference, so the caller has one test to make and never gets a half-read message.
 */
#include "NetMessageFactory.h"

#include "NetDataPacket.h"
#include "NetField.h"
#include "NetMessages.h"

NetMessageRef createNetMessage(std::uint16_t type)
{
    // The class returned must be the one the type stands for, since NetServer::receive casts a
    // message by getType() alone.
    switch (type)
    {
    case NMT_NONE: return NetMessageRef(new NetMessage(NMT_NONE));
    case NMT_PLAYER_CREATED: return NetMessageRef(new NetMsgPlayerCreated());
    case NMT_PLAYER_REMOVED: return NetMessageRef(new NetMsgPlayerRemoved());
    case NMT_PLAYER_ID: return NetMessageRef(new NetMsgPlayerId());
    case NMT_GAME_DESCRIPTION: return NetMessageRef(new NetMsgGameDescription());
    case NMT_PLAYER_DESCRIPTION: return NetMessageRef(new NetMsgPlayerDescription());
    case NMT_PLAYER_DESCRIPTION_ACK: return NetMessageRef(new NetMsgPlayerDescriptionAck());
    case NMT_PLAYER_READY: return NetMessageRef(new NetMsgPlayerReady());
    case NMT_START_GAME: return NetMessageRef(new NetMsgStartGame());
    case NMT_PLAYER_LOADED: return NetMessageRef(new NetMsgPlayerLoaded());
    case NMT_START_PLAYING: return NetMessageRef(new NetMsgStartPlaying());
    case NMT_CHAT: return NetMessageRef(new NetMsgChat());
    case NMT_PING: return NetMessageRef(new NetMsgPing());
    case NMT_PING_REPLY: return NetMessageRef(new NetMsgPingReply());
    case NMT_END_CLIENT_CYCLE: return NetMessageRef(new NetMsgEndClientCycle());
    case NMT_END_SERVER_CYCLE: return NetMessageRef(new NetMsgEndServerCycle());
    case NMT_DATA_PACKET: return NetMessageRef(new NetDataPacket());
    default: return NetMessageRef();
    }
}

NetMessageRef NetMessageFactory(const void* buffer, std::size_t size)
{
    if (!buffer)
        return NetMessageRef();
    const auto* begin = static_cast<const std::uint8_t*>(buffer);
    const std::uint8_t* end = begin + size;
    std::uint16_t type = 0;
    // The read serves only to learn the type; `begin` stays at the block's first byte, so read()
    // below gets the type again along with the fields.
    if (!NetRaw::readU16(begin, end, type))
        return NetMessageRef();
    NetMessageRef message = createNetMessage(type);
    if (!message || !message->read(begin, end))
        return NetMessageRef();
    return message;
}

bool readNetMessageType(const void* buffer, std::size_t size, std::uint16_t& type)
{
    const auto* begin = static_cast<const std::uint8_t*>(buffer);
    // The buffer test comes first, so a null buffer gives false before any address is worked out
    // from it.
    return buffer && NetRaw::readU16(begin, begin + size, type);
}

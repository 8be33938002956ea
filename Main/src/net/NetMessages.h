#pragma once

#include "NetGameDescription.h"
#include "NetMessage.h"
#include "NetPlayerDescription.h"
#include "TextConvert.h"

#include <cstdint>
#include <map>

// Player numbers run from 0 to NET_MAX_PLAYERS - 1.
constexpr std::uint32_t NET_MAX_PLAYERS = 8;

// The message types of a network session but the command packet (NetDataPacket).
// Player numbers (0 to 7) are the ones the server gives; S→C are sent by the
// server, C→S by a client.  Fields are public: a message is a value handed
// from the transport to its handler.

// S→C: a player (human or AI) joined, or is already present for a newcomer.
class NetMsgPlayerCreated : public NetMessage
{
public:
    NetMsgPlayerCreated() : NetMessage(NMT_PLAYER_CREATED) {}
    std::uint32_t number = 0;
    std::uint32_t playerId = 0;   // the session layer's id of the player
    StringW name;
    bool ready = false;
    NetPlayerDescription description;

protected:
    std::uint8_t* writeFields(std::uint8_t* out) const override;
    const std::uint8_t* readFields(const std::uint8_t* in, const std::uint8_t* end) override;
    std::size_t getFieldsSize() const override;
};

// S→C: a player left or an AI player was removed.
class NetMsgPlayerRemoved : public NetMessage
{
public:
    NetMsgPlayerRemoved() : NetMessage(NMT_PLAYER_REMOVED) {}
    std::uint32_t number = 0;

protected:
    std::uint8_t* writeFields(std::uint8_t* out) const override;
    const std::uint8_t* readFields(const std::uint8_t* in, const std::uint8_t* end) override;
    std::size_t getFieldsSize() const override;
};

// S→C, to a newcomer only: his own number and session id.
class NetMsgPlayerId : public NetMessage
{
public:
    NetMsgPlayerId() : NetMessage(NMT_PLAYER_ID) {}
    std::uint32_t number = 0;
    std::uint32_t playerId = 0;

protected:
    std::uint8_t* writeFields(std::uint8_t* out) const override;
    const std::uint8_t* readFields(const std::uint8_t* in, const std::uint8_t* end) override;
    std::size_t getFieldsSize() const override;
};

// S→C: the session's rules, the 524 bytes as they are.
class NetMsgGameDescription : public NetMessage
{
public:
    NetMsgGameDescription() : NetMessage(NMT_GAME_DESCRIPTION) {}
    NetGameDescription description;

protected:
    std::uint8_t* writeFields(std::uint8_t* out) const override;
    const std::uint8_t* readFields(const std::uint8_t* in, const std::uint8_t* end) override;
    std::size_t getFieldsSize() const override;
};

// C→S with version 0 to change a player's description; S→C with the server's
// change counter as version.
class NetMsgPlayerDescription : public NetMessage
{
public:
    NetMsgPlayerDescription() : NetMessage(NMT_PLAYER_DESCRIPTION) {}
    std::uint32_t number = 0;
    NetPlayerDescription description;
    std::uint32_t version = 0;

protected:
    std::uint8_t* writeFields(std::uint8_t* out) const override;
    const std::uint8_t* readFields(const std::uint8_t* in, const std::uint8_t* end) override;
    std::size_t getFieldsSize() const override;
};

// C→S: the client stored the description of that version.
class NetMsgPlayerDescriptionAck : public NetMessage
{
public:
    NetMsgPlayerDescriptionAck() : NetMessage(NMT_PLAYER_DESCRIPTION_ACK) {}
    std::uint32_t number = 0;
    std::uint32_t version = 0;

protected:
    std::uint8_t* writeFields(std::uint8_t* out) const override;
    const std::uint8_t* readFields(const std::uint8_t* in, const std::uint8_t* end) override;
    std::size_t getFieldsSize() const override;
};

// C→S and relayed S→C: a player's ready flag.
class NetMsgPlayerReady : public NetMessage
{
public:
    NetMsgPlayerReady() : NetMessage(NMT_PLAYER_READY) {}
    std::uint32_t number = 0;
    bool ready = false;

protected:
    std::uint8_t* writeFields(std::uint8_t* out) const override;
    const std::uint8_t* readFields(const std::uint8_t* in, const std::uint8_t* end) override;
    std::size_t getFieldsSize() const override;
};

// S→C: the game starts; every machine seeds its synchronised randomness with it.
class NetMsgStartGame : public NetMessage
{
public:
    NetMsgStartGame() : NetMessage(NMT_START_GAME) {}
    std::uint32_t seed = 0;

protected:
    std::uint8_t* writeFields(std::uint8_t* out) const override;
    const std::uint8_t* readFields(const std::uint8_t* in, const std::uint8_t* end) override;
    std::size_t getFieldsSize() const override;
};

// C→S: the client's battle has loaded.
class NetMsgPlayerLoaded : public NetMessage
{
public:
    NetMsgPlayerLoaded() : NetMessage(NMT_PLAYER_LOADED) {}
};

// S→C: every human player has loaded; the lock-step cycles begin.
class NetMsgStartPlaying : public NetMessage
{
public:
    NetMsgStartPlaying() : NetMessage(NMT_START_PLAYING) {}
};

// C→S and relayed S→C: a chat line.
class NetMsgChat : public NetMessage
{
public:
    NetMsgChat() : NetMessage(NMT_CHAT) {}
    std::uint32_t number = 0;   // the sender
    StringW text;

protected:
    std::uint8_t* writeFields(std::uint8_t* out) const override;
    const std::uint8_t* readFields(const std::uint8_t* in, const std::uint8_t* end) override;
    std::size_t getFieldsSize() const override;
};

// S→C: every human player's last measured ping, and the server's tick to echo.
class NetMsgPing : public NetMessage
{
public:
    NetMsgPing() : NetMessage(NMT_PING) {}
    std::map<std::uint32_t, std::uint32_t> pings;   // player number → milliseconds, ascending on the wire
    std::uint32_t tick = 0;                         // the server's millisecond tick count

protected:
    std::uint8_t* writeFields(std::uint8_t* out) const override;
    const std::uint8_t* readFields(const std::uint8_t* in, const std::uint8_t* end) override;
    std::size_t getFieldsSize() const override;
};

// C→S: the answer to a ping, its tick echoed.
class NetMsgPingReply : public NetMessage
{
public:
    NetMsgPingReply() : NetMessage(NMT_PING_REPLY) {}
    std::uint32_t number = 0;
    std::uint32_t tick = 0;

protected:
    std::uint8_t* writeFields(std::uint8_t* out) const override;
    const std::uint8_t* readFields(const std::uint8_t* in, const std::uint8_t* end) override;
    std::size_t getFieldsSize() const override;
};

// C→S: the client ended a cycle after sending that many packets in it.
class NetMsgEndClientCycle : public NetMessage
{
public:
    NetMsgEndClientCycle() : NetMessage(NMT_END_CLIENT_CYCLE) {}
    std::uint32_t cycle = 0;
    std::uint32_t packets = 0;

protected:
    std::uint8_t* writeFields(std::uint8_t* out) const override;
    const std::uint8_t* readFields(const std::uint8_t* in, const std::uint8_t* end) override;
    std::size_t getFieldsSize() const override;
};

// S→C: the server closed a cycle; that many packets are to be executed in it.
class NetMsgEndServerCycle : public NetMessage
{
public:
    NetMsgEndServerCycle() : NetMessage(NMT_END_SERVER_CYCLE) {}
    std::uint32_t cycle = 0;
    std::uint32_t packets = 0;

protected:
    std::uint8_t* writeFields(std::uint8_t* out) const override;
    const std::uint8_t* readFields(const std::uint8_t* in, const std::uint8_t* end) override;
    std::size_t getFieldsSize() const override;
};

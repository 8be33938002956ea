#pragma once

#include "TextConvert.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The session layer's own vocabulary, shared by NetSessionServer and
// NetSessionClient: limits, result codes and the few control blocks the layer
// exchanges before the game's own blocks flow.
//
// Why control blocks at all: ENet's connect request carries only 32 bits, but
// a connecting player must present the game's application identifier and a
// name.  So every connection starts with a hello block from the client; the
// server answers with an accept block, or refuses by disconnecting the peer
// with the refusal code as ENet's disconnect data.  After those two blocks
// every block on the connection is the game's, carried untouched.
//
// Host searches do not use connections: a query datagram goes to the server's
// own UDP port and is picked off ENet's socket before ENet parses it (its
// intercept hook).  The answer carries the session name and the session's
// 524-byte description.  Query and answer begin with a four-byte tag whose
// first bytes ENet would read as a compressed-packet header; the layer never
// enables compression, so ENet could never have accepted such a datagram.
//
// All integers are little-endian; texts are a 32-bit count of UTF-16 units
// followed by those units.

using NetPlayerId = std::uint32_t;
// sendTo's "every player".
constexpr NetPlayerId NET_ALL_PLAYERS = 0;
// Ids the layer hands out have the high bit set, so they never equal the
// small made-up identifiers the game gives its computer players.
constexpr NetPlayerId NET_PLAYER_ID_BASE = 0x80000000u;

// The session's published rules travel as opaque bytes of this size.
constexpr std::size_t NET_DESCRIPTION_SIZE = 524;
using NetDescriptionBytes = std::array<std::uint8_t, NET_DESCRIPTION_SIZE>;

// The port a search or connection uses when none is given.
constexpr std::uint16_t NET_DEFAULT_PORT = 23456;
// Above any message the game produces; a peer sending more is cut off.
constexpr std::size_t NET_MAX_BLOCK_SIZE = 1024 * 1024;
// A peer that has not presented a valid hello by then is dropped.
constexpr std::uint32_t NET_HELLO_TIMEOUT_MS = 5000;
// ENet gives up on a peer that acknowledges nothing for this long.
constexpr std::uint32_t NET_PEER_TIMEOUT_MIN_MS = 5000;
constexpr std::uint32_t NET_PEER_TIMEOUT_MAX_MS = 15000;
// Bounds on what strangers can make the server hold.
constexpr std::size_t NET_MAX_PEERS = 32;
// ENet slots beyond NET_MAX_PEERS for connections still in ENet's own
// handshake, and how long one may stay there: an honest client finishes it
// in one round trip, two lost answers included.  A younger one than the
// grace is never cut to make room for another.
constexpr std::size_t NET_MAX_HANDSHAKES = 256;
constexpr std::uint32_t NET_HANDSHAKE_TIMEOUT_MS = 2000;
constexpr std::uint32_t NET_HANDSHAKE_GRACE_MS = 250;
// Sources whose cut handshakes are named in the log, one line each; past
// them a count.
constexpr std::size_t NET_LOGGED_HANDSHAKE_SOURCES = 256;
constexpr std::size_t NET_MAX_HALF_OPEN = 16;
// And from any one source address, so that one stranger cannot take every
// place for those still to say hello.
constexpr std::size_t NET_MAX_HALF_OPEN_PER_SOURCE = 4;
// Search answers one source address gets per second, and how many sources
// are tracked in a second: an answer is some thirty times its query, so
// answering every query would make us an amplifier for a forged source.  An
// honest search sends four queries, and a few players behind one address may
// search at once.
constexpr std::uint32_t NET_SEARCH_ANSWERS_PER_SOURCE = 16;
constexpr std::size_t NET_SEARCH_SOURCES = 256;
// A player name longer than this is not a name but an attack on memory.
constexpr std::uint32_t NET_MAX_NAME_UNITS = 256;

// Disconnect data the layer itself uses; refusal codes of the game are small
// numbers and never take these values.
constexpr std::uint32_t NET_DISCONNECT_PLAIN = 0;
constexpr std::uint32_t NET_DISCONNECT_HOST_ENDED = 0xFFFFFFFEu;
constexpr std::uint32_t NET_DISCONNECT_KICKED = 0xFFFFFFFDu;
// The 32 bits of ENet's connect request.  They mark our clients for anyone
// watching the wire; the server judges the hello, not these.
constexpr std::uint32_t NET_CONNECT_DATA = 0x514D4E31u;

enum class NetResult
{
    Ok,
    AlreadyActive,    // hosting, searching or connecting already
    NotActive,        // not hosting / not connected
    SocketFailed,     // the UDP socket could not be made or bound
    InvalidAddress,   // a host name that does not resolve, or no address
    InvalidName,      // a player name longer than NET_MAX_NAME_UNITS
    BlockTooLarge,
    NoSuchPlayer,
    SendFailed,
    WrongThread       // called from inside the object's own handler
};

// Short names for failure logs ("NETERR_SOCKETFAILED").
const char* getNetResultName(NetResult result);

// The game's fixed application identifier, the same in servers and clients.
using NetApplicationId = std::array<std::uint8_t, 16>;
extern const NetApplicationId NET_APPLICATION_ID;

struct NetHello
{
    NetApplicationId application{};
    std::uint64_t token = 0;
    StringW name;
};

std::vector<std::uint8_t> encodeNetHello(const NetHello& hello);
// False for anything but one complete hello with a sane name count; the
// application identifier is returned, not judged.
bool decodeNetHello(const std::uint8_t* data, std::size_t size, NetHello& hello);

std::vector<std::uint8_t> encodeNetAccept();
bool isNetAccept(const std::uint8_t* data, std::size_t size);

// Both search datagrams start with a tag; hasNetSearch*Tag tells the intercept
// hook whether a datagram is the layer's at all.
bool hasNetSearchQueryTag(const std::uint8_t* data, std::size_t size);
bool hasNetSearchAnswerTag(const std::uint8_t* data, std::size_t size);

std::vector<std::uint8_t> encodeNetSearchQuery(const NetApplicationId& application);
// True only for a complete query carrying our application identifier.
bool isNetSearchQuery(const std::uint8_t* data, std::size_t size);

struct NetSearchAnswer
{
    StringW sessionName;
    NetDescriptionBytes description{};
};

std::vector<std::uint8_t> encodeNetSearchAnswer(const NetSearchAnswer& answer);
// False unless the datagram is one complete answer for our application.
bool decodeNetSearchAnswer(const std::uint8_t* data, std::size_t size, NetSearchAnswer& answer);

// Makes sure ENet's global set-up has run; every ENet user calls it first.
bool ensureEnetInitialized();

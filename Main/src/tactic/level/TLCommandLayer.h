#pragma once

#include "NetChunkReader.h"
#include "NetDataChunk.h"

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>

class NetDataPacket;

// The tactical command kinds; 3 and every kind above 35 are unassigned.
enum TLCommandKind : std::uint16_t
{
    NMDT_SELECT = 0,
    NMDT_UNSELECT = 1,
    NMDT_UNSELECT_ALL = 2,
    NMDT_DUMP_NETWORK_STATE = 4,
    NMDT_ACTION_PANEL = 5,
    NMDT_ACTION_PANEL_ON_ACTIVITY = 6,
    NMDT_ACTION_PANEL_ON_DISTANCE = 7,
    NMDT_SET_PRIORITY_FOR_UNIT = 8,
    NMDT_TRY_TO_AIRPLANE_TAKEOFF = 9,
    NMDT_SET_PAUSE = 10,
    NMDT_SEND_UNITS_TO_POINT = 11,
    NMDT_SEND_IN_ATTACK_BY_RECT = 12,
    NMDT_SET_GAME_SPEED = 13,
    NMDT_MOVEMENT_MENU = 14,
    NMDT_SET_PLAYER_UNIT = 15,
    NMDT_SET_UNIT_DIRECT_CONTROL = 16,
    NMDT_UNIT_DIRECT_CONTROL_CLICK = 17,
    NMDT_PLAYER_PLANE_CONTROLLER_MSG = 18,
    NMDT_SELECT_AIRSTRIP_GROUP = 19,
    NMDT_SYNCHRO_STRING = 20,
    NMDT_ENABLE_NETWORK_DEBUG_LOG = 21,
    NMDT_SET_ACTIVE_COCKPIT = 22,
    NMDT_FIRE_FROM_COCKPIT = 23,
    NMDT_FORCED_SET_ORIENTATION = 24,
    NMDT_SET_AIMED_UNIT = 25,
    NMDT_SHIP_CAMERA_CONTROLLER_SET_UNIT = 26,
    NMDT_SHIP_CAMERA_CONTROLLER_RELOAD = 27,
    NMDT_BATTLE_PLACER_SET_UNIT_ORIENTATION = 28,
    NMDT_SET_DEPLOY_MODE = 29,
    NMDT_DEPLOY_MODE_ADD_UNIT_CLICK = 30,
    NMDT_DEPLOY_MODE_ADD_MULTIPLE_CLICK = 31,
    NMDT_DEPLOY_MODE_STORE_UNIT_CLICK = 32,
    NMDT_MINI_SYNCHRO_STR = 33,
    NMDT_ADD_FRAGS = 34,
    NMDT_ADD_DEATH = 35
};

// Reads a command's fields in the order its sender wrote them; a payload
// that runs short makes the layer drop the whole command.
class TLCommandReader : public NetChunkReader
{
public:
    using NetChunkReader::NetChunkReader;

    std::uint8_t getPlayer() const { return getChunk().player; }
    // The player byte read as signed, as the senders write a player number.
    std::int32_t getSignedPlayer() const { return static_cast<std::int8_t>(getChunk().player); }
    // A field read whole but unfit to run (a speed no sender gives): the
    // layer drops the command with the reason.
    void reject(const std::string& reason) { mRejection = reason; }
    const std::string& getRejection() const { return mRejection; }

private:
    std::string mRejection;
};

// Appends a command's fields; the chunk throws the engine exception 4 when
// they would pass NetDataChunk::MAX_DATA.
class TLCommandWriter
{
public:
    explicit TLCommandWriter(NetDataChunk& chunk) : mChunk(chunk), mCursor(chunk.data + chunk.size) {}

    template <class T>
    TLCommandWriter& write(const T& value)
    {
        mCursor = mChunk.putValue(mCursor, value);
        return *this;
    }
    TLCommandWriter& writeString(const std::string& text)
    {
        mCursor = mChunk.putString(mCursor, text);
        return *this;
    }
    // For records of other subsystems that append themselves; the writer
    // is not used after them.
    NetDataChunk& getChunk() { return mChunk; }

private:
    NetDataChunk& mChunk;
    std::uint8_t* mCursor;
};

// Runs a decoded command and answers its log text (empty for none).
using TLCommandAction = std::function<std::string()>;
// Reads the whole payload and answers what to run; nothing may change before
// the action runs, because the layer drops a command whose payload was short.
// A null action does nothing (a receiver missing on this machine).
using TLCommandDecoder = std::function<TLCommandAction(TLCommandReader&)>;

// What the layer asks of the machine it runs on.
class TLCommandHost
{
public:
    virtual ~TLCommandHost() = default;
    virtual bool hasNetClient() const = 0;
    // Runs the NetServer.
    virtual bool isHost() const = 0;
    virtual bool isMainMenuActive() const = 0;
    virtual bool isDeactivated() const = 0;
    virtual bool isNetworkLogging() const = 0;
    virtual std::int32_t getCurrentCycle() const = 0;
    virtual void send(NetDataPacket& packet) = 0;
    // The battle's synchronisation string after a command, for the log.
    virtual std::string buildSynchroString(const std::string& prefix) const { return prefix; }
};

// How a row departs from the plain sender rule (flags).
enum TLCommandRoute : unsigned
{
    TLCR_PLAIN = 0,
    // Kept local while the battle is being torn down: the host's command
    // would never run.
    TLCR_LOCAL_WHILE_DEACTIVATED = 1,
    // Sent whenever a client exists, the main menu's battle included.
    TLCR_NETWORK_WITH_ANY_CLIENT = 2,
    // Only sent; single play has nothing to do with it.
    TLCR_NETWORK_ONLY = 4
};

// The table of tactical commands and the one rule by which every sender
// either runs its command at once (single play, the main menu's battle) or
// sends it to run on every machine when its cycle closes, in the server's
// order.  Each subsystem registers the rows of its kinds; a kind without a
// row is refused by the receiver as unknown.  Main thread only.
class TLCommandLayer
{
public:
    static constexpr std::uint16_t KIND_COUNT = 36;
    static constexpr const char* RECEIVER = "TacticLevelModule::onDataReceived";

    explicit TLCommandLayer(TLCommandHost& host) : mHost(host) {}

    // False (logged) for a kind outside the table, the unassigned kind 3, a
    // kind registered already or a null decoder.
    bool registerRow(std::uint16_t kind, unsigned routes, TLCommandDecoder decode);
    bool hasRow(std::uint16_t kind) const;

    // The sender rule.  `write` appends the fields after the player byte; a
    // command too long for a chunk is logged and neither sent nor run.
    void send(std::uint16_t kind, std::uint8_t player, const std::function<void(TLCommandWriter&)>& write = {});
    // The receiver: one packet of the cycle being executed.
    void receive(std::uint16_t kind, const NetDataChunk& chunk);

    // "nmdtSetPause"; "" outside the table.
    static const char* getKindName(std::uint16_t kind);
    // What the server checks of a packet before relaying it: kinds only the
    // host may send, and kinds whose player byte is the sender's battle number.
    static std::set<std::uint16_t> getHostOnlyKinds();
    static std::set<std::uint16_t> getSenderPlayerKinds();

private:
    struct Row
    {
        unsigned routes = TLCR_PLAIN;
        TLCommandDecoder decode;
    };
    bool takesNetworkPath(unsigned routes) const;
    // Answers the log text; `ran` false when the payload was dropped.
    std::string execute(std::uint16_t kind, const Row& row, const NetDataChunk& chunk, bool& ran) const;

    TLCommandHost& mHost;
    std::array<Row, KIND_COUNT> mRows{};
};

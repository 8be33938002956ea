/*
 * Carries tactical commands from the caller that gives them to the executor registered for their
 * kind. A kind needs its row from registerRow before send or receive will take it. Sending writes
 * the arguments into a chunk, then either runs it at once or hands it to the host as a packet;
 * receiving runs a chunk that has arrived. Both end in execute, so a local command is decoded from
 * the same form and passes the same checks as a network one.
 */
#include "TLCommandLayer.h"

#include "Log.h"
#include "NetDataPacket.h"

#include "OgreExt/Exception.h"

#include <memory>

namespace
{
// Whom a kind's player byte may name when it arrives at the server.
enum class CommandPlayerByte
{
    ANY,      // any player: scripts give commands on others' behalf
    SENDER,   // the sender's own battle number
    VALUE     // a value, not a player
};

struct CommandKindInfo
{
    const char* name;
    CommandPlayerByte playerByte;
    bool hostOnly;
};

using PB = CommandPlayerByte;
// Indexed by kind, the number that goes into the packet: nmdtSelect is 0 and nmdtDumpNetworkState
// is 4. Inserting an entry in the middle renumbers those after it, so the nameless entry must stay
// to hold its place. An entry missing at the end would still compile, but with a null name that
// describeKind cannot turn into a string.
const CommandKindInfo COMMAND_KINDS[TLCommandLayer::KIND_COUNT] = {
    {"nmdtSelect", PB::ANY, false},
    {"nmdtUnselect", PB::ANY, false},
    {"nmdtUnselectAll", PB::ANY, false},
    {"", PB::ANY, false},
    {"nmdtDumpNetworkState", PB::SENDER, false},
    {"nmdtActionPanel", PB::SENDER, false},
    {"nmdtActionPanelOnActivity", PB::SENDER, false},
    {"nmdtActionPanelOnDistance", PB::SENDER, false},
    {"nmdtSetPriorityForUnit", PB::SENDER, false},
    {"nmdtTryToAirplaneTakeoff", PB::SENDER, false},
    {"nmdtSetPause", PB::VALUE, true},
    {"nmdtSendUnitsToPoint", PB::SENDER, false},
    {"nmdtSendInAttackByRect", PB::SENDER, false},
    {"nmdtSetGameSpeed", PB::SENDER, true},
    {"nmdtMovementMenu", PB::SENDER, false},
    {"nmdtSetPlayerUnit", PB::ANY, false},
    {"nmdtSetUnitDirectControl", PB::ANY, false},
    {"nmdtUnitDirectControlClick", PB::ANY, false},
    {"nmdtPlayerPlaneControllerMsg", PB::SENDER, false},
    {"nmdtSelectAirstripGroup", PB::SENDER, false},
    {"nmdtSynchroString", PB::SENDER, false},
    {"nmdtEnableNetworkDebugLog", PB::VALUE, false},
    {"nmdtSetActiveCockpit", PB::SENDER, false},
    {"nmdtFireFromCockpit", PB::SENDER, false},
    {"nmdtForcedSetOrientation", PB::SENDER, false},
    {"nmdtSetAimedUnit", PB::SENDER, false},
    {"nmdtShipCameraControllerSetUnit", PB::SENDER, false},
    {"nmdtShipCameraControllerReload", PB::SENDER, false},
    {"nmdtBattlePlacerSetUnitOrientation", PB::SENDER, false},
    {"nmdtSetDeployMode", PB::ANY, false},
    {"nmdtDeployModeAddUnitClick", PB::SENDER, false},
    {"nmdtDeployModeAddMultipleClick", PB::SENDER, false},
    {"nmdtDeployModeStoreUnitClick", PB::SENDER, false},
    {"nmdtMiniSynchroStr", PB::SENDER, false},
    {"nmdtAddFrags", PB::ANY, true},
    {"nmdtAddDeath", PB::ANY, true},
};
constexpr std::uint16_t UNASSIGNED_KIND = 3;

// Turns away the gap in the table as well as numbers past its end. As registerRow asks this first,
// the gap never gets a row and hasRow need not test for it.
bool isAssignedKind(std::uint16_t kind)
{
    return kind < TLCommandLayer::KIND_COUNT && kind != UNASSIGNED_KIND;
}

std::string describeKind(std::uint16_t kind)
{
    return std::string(TLCommandLayer::getKindName(kind)) + " (kind " + std::to_string(kind) + ")";
}
}

// A kind gets its row once: a second registration is refused and the first executor stays. The
// kind is checked before anything else because it indexes mRows.
bool TLCommandLayer::registerRow(std::uint16_t kind, unsigned routes, TLCommandDecoder decode)
{
    const char* function = "TLCommandLayer::registerRow";
    if (!isAssignedKind(kind))
    {
        logError(function, "Kind " + std::to_string(kind) + " is not a tactical command");
        return false;
    }
    if (mRows[kind].decode || !decode)
    {
        logError(function, describeKind(kind) + (decode ? " has a row already" : " needs an executor"));
        return false;
    }
    mRows[kind].routes = routes;
    mRows[kind].decode = std::move(decode);
    return true;
}

// An empty decoder marks a kind without a row. The range test comes first, so callers may pass a
// number straight from a packet.
bool TLCommandLayer::hasRow(std::uint16_t kind) const
{
    return kind < KIND_COUNT && mRows[kind].decode != nullptr;
}

const char* TLCommandLayer::getKindName(std::uint16_t kind)
{
    return kind < KIND_COUNT ? COMMAND_KINDS[kind].name : "";
}

// Gives 10, 13, 34 and 35 with the present table, whether or not those kinds have rows.
std::set<std::uint16_t> TLCommandLayer::getHostOnlyKinds()
{
    std::set<std::uint16_t> kinds;
    for (std::uint16_t kind = 0; kind < KIND_COUNT; ++kind)
    {
        if (COMMAND_KINDS[kind].hostOnly)
            kinds.insert(kind);
    }
    return kinds;
}

// Kinds marked VALUE, such as nmdtSetPause, stay out: their byte is no player number to compare
// with the sender's.
std::set<std::uint16_t> TLCommandLayer::getSenderPlayerKinds()
{
    std::set<std::uint16_t> kinds;
    for (std::uint16_t kind = 0; kind < KIND_COUNT; ++kind)
    {
        if (COMMAND_KINDS[kind].playerByte == CommandPlayerByte::SENDER)
            kinds.insert(kind);
    }
    return kinds;
}

// The order matters for a kind that carries both flags: while the host is deactivated it stays
// local, even though it may otherwise use the network from the main menu.
bool TLCommandLayer::takesNetworkPath(unsigned routes) const
{
    if (!mHost.hasNetClient())
        return false;
    if ((routes & TLCR_LOCAL_WHILE_DEACTIVATED) != 0 && mHost.isDeactivated())
        return false;
    // The main menu's background battle stays single play while the program
    // is connected to a network game.
    if ((routes & TLCR_NETWORK_WITH_ANY_CLIENT) == 0 && mHost.isMainMenuActive())
        return false;
    return true;
}

void TLCommandLayer::send(std::uint16_t kind, std::uint8_t player, const std::function<void(TLCommandWriter&)>& write)
{
    const char* function = "TLCommandLayer::send";
    if (!hasRow(kind))
    {
        logError(function, "No command of kind " + std::to_string(kind));
        return;
    }
    const Row& row = mRows[kind];
    const bool network = takesNetworkPath(row.routes);
    // Asked only on the network path: without it, a host-only kind such as nmdtSetPause runs for
    // whoever gives it. This return and the next one leave no log entry.
    if (network && COMMAND_KINDS[kind].hostOnly && !mHost.isHost())
        return;
    if (!network && (row.routes & TLCR_NETWORK_ONLY) != 0)
        return;
    // Large (2 KB): kept off the stack of deeply nested callers.
    auto chunk = std::make_unique<NetDataChunk>();
    chunk->player = player;
    // Nothing has run or been sent yet, so a writer that throws leaves no half-given command
    // behind. An empty `write` is allowed and gives a command with only its player byte.
    try
    {
        TLCommandWriter writer(*chunk);
        if (write)
            write(writer);
    }
    catch (const Ogre::Exception& error)
    {
        logError(function, describeKind(kind) + " not given: " + error.getDescription());
        return;
    }
    // Both the text and the `ran` flag are dropped here, so a local command does not add the state
    // entry that receive writes to the log.
    if (!network)
    {
        bool ran = false;
        execute(kind, row, *chunk, ran);
        return;
    }
    // The command is not executed on this path; its effect waits until it comes in through
    // receive.
    NetDataPacket packet(static_cast<std::uint32_t>(mHost.getCurrentCycle()), kind, *chunk);
    mHost.send(packet);
}

void TLCommandLayer::receive(std::uint16_t kind, const NetDataChunk& chunk)
{
    if (!hasRow(kind))
    {
        logError(RECEIVER, "!!!!! Unknown net message type: " + std::to_string(kind));
        return;
    }
    bool ran = false;
    const std::string text = execute(kind, mRows[kind], chunk, ran);
    // With the log on, every command is followed by the state it left, so
    // that two machines' logs show the first command after which they differ.
    if (ran && mHost.isNetworkLogging())
    {
        if (LogSink* sink = getLogSink())
        {
            // The action's own text goes ahead of the state it left.
            if (!text.empty())
                sink->write(text, 2);
            sink->write(mHost.buildSynchroString(RECEIVER), 2);
        }
    }
}

// Works in two stages: the decoder reads the payload and returns an action, which is called only
// if no fault was found. A decoder must therefore change nothing itself, or a dropped command
// would leave traces. Exceptions from the action are not caught here.
std::string TLCommandLayer::execute(std::uint16_t kind, const Row& row, const NetDataChunk& chunk, bool& ran) const
{
    ran = false;
    TLCommandAction action;
    TLCommandReader reader(chunk);
    std::string fault;
    // Executors of other subsystems read the chunk itself: only what they
    // read now counts.
    const bool readPastBefore = chunk.hasReadPastSize();
    try
    {
        action = row.decode(reader);
        // Shortness is tested before the reader's own rejection, since a value read past the end
        // may be what caused the rejection.
        if (reader.isShort() || (chunk.hasReadPastSize() && !readPastBefore))
            fault = "its payload is short";
        else
            fault = reader.getRejection();
    }
    catch (const Ogre::Exception& error)
    {
        // A reader of another subsystem that ran past the chunk.
        fault = error.getDescription();
    }
    // Without a net client the entry names cycle 0.
    if (!fault.empty())
    {
        // Every machine gets the same bytes and drops the same command, so
        // the machines stay alike and the cycle goes on.
        logError(RECEIVER, describeKind(kind) + " of player " + std::to_string(chunk.player) + " in cycle " +
                               std::to_string(mHost.hasNetClient() ? mHost.getCurrentCycle() : 0) +
                               " dropped: " + fault);
        return std::string();
    }
    // A decoder may return no action; the command still counts as run, so receive logs the state
    // after it.
    ran = true;
    return action ? action() : std::string();
}

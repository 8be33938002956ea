// The placer's buttons and areas list.  Adding and storing units change the
// battle, so the sending machine only writes what its player chose; every
// machine runs the command from those bytes alone, in the same cycle, with
// the sender's player.  Messages and the units list change only where that
// player sits.

#include "BattlePlacer.h"

#include "Log.h"
#include "NetChunkReader.h"
#include "NetDataChunk.h"
#include "TLArea.h"
#include "TLAreaManager.h"
#include "TLPlacerHost.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitSelection.h"

#include "OgreExt/ActionEvent.h"
#include "OgreExt/Exception.h"
#include "QMGuiCtrls/CListBoxGuiElementNew.h"

#include <algorithm>
#include <memory>

namespace
{
const char* const SEND = "BattlePlacer::sendCommand";
const char* const STORE_BY_NAME = "BattlePlacer::storeUnitsByName";
const char* const UNITS_ALREADY_TEXT = "IDS_SOME_UNITS_ALREADY";
constexpr int UNITS_ALREADY_LINE = 23;
// Units of every player count in a zone test.
constexpr std::uint8_t ALL_PLAYERS_IN_ZONE = 255;
constexpr std::int32_t EVERY_OWNER = 100;

// Appends one field at the end of what the chunk already holds, so calls made in turn lay out the
// payload in that order. T fixes how many bytes go out, which is why callers cast or name the
// type. The matching handler must read the same type at the same place.
template <class T>
void append(NetDataChunk& chunk, const T& value)
{
    chunk.putValue(chunk.data + chunk.size, value);
}

void appendString(NetDataChunk& chunk, const std::string& text) { chunk.putString(chunk.data + chunk.size, text); }

// The placer's own checks of what a peer sent, beside the short payload.
class FieldReader : public NetChunkReader
{
public:
    using NetChunkReader::NetChunkReader;

    // A count is checked before anything is read or kept for it: each of
    // its entries takes at least `least` bytes of what is left.
    bool fits(std::uint32_t count, std::size_t least)
    {
        // Dividing what is left avoids the overflow that count times least could bring. With 10
        // bytes left and entries of at least 6, 10 / 6 gives 1, so a count of 2 is refused. The
        // first fault found stays, and later calls then return false too.
        if (mFault.empty() && !isShort() && count > getRemaining() / least)
            mFault = std::to_string(count) + " entries cannot fit in the " + std::to_string(getRemaining()) +
                     " bytes left";
        return mFault.empty() && !isShort();
    }
    // Empty when the command may run.
    std::string verdict() const
    {
        // The order picks the most telling reason. A refused count leaves its entries unread, so
        // it must be reported before the leftover bytes that it causes.
        if (!BattlePlacer::isPlayerNumber(getChunk().player))
            return "player " + std::to_string(getChunk().player) + " out of range";
        if (!mFault.empty())
            return mFault;
        if (isShort())
            return "its payload is short";
        if (getRemaining() != 0)
            return std::to_string(getRemaining()) + " bytes left over";
        return std::string();
    }

private:
    std::string mFault;
};

// Null with the reason, or the action, once the payload was read whole.
BattlePlacer::PlacerAction decided(const FieldReader& in, std::string& fault, BattlePlacer::PlacerAction action)
{
    // Must come after the last read, since bytes still unread count as a fault. An empty action is
    // the sign of refusal that runCommand tests for.
    fault = in.verdict();
    return fault.empty() ? std::move(action) : BattlePlacer::PlacerAction();
}
}

void BattlePlacer::actionPerformed(OgreExt::ActionEvent* event)
{
    if (event == nullptr)
        return;
    const std::string& command = event->getActionCommand();
    // Matches any command that begins with the list's name, whatever follows it. The buttons below
    // need an exact match.
    if (command.compare(0, std::char_traits<char>::length(AREAS_LIST), AREAS_LIST) == 0)
    {
        // Stays null when no row is selected, the row is out of range or its caption has no known
        // area. setActiveZone is still called then, with null.
        TLArea* area = nullptr;
        const int row = mAreasList != nullptr ? mAreasList->getSelectIndex() : -1;
        if (row >= 0 && row < mAreasList->getItemCount() && theTLAreaManager != nullptr)
        {
            const auto name = mAreaNames.find(mAreasList->getItem(row));
            if (name != mAreaNames.end())
                area = theTLAreaManager->getArea(name->second);
        }
        setActiveZone(area, mHost.getUnitHost().getMyPlayerNum());
    }
    else if (command == QUIT_BUTTON)
        mHost.quitDeployment();
    else if (command == ADD_BUTTON)
        sendAddUnitClick();
    else if (command == DELETE_BUTTON)
        sendStoreUnitClick();
    else if (command == ADD_MULTI_BUTTON)
        sendAddMultipleClick();
}

// Turns the captions selected in the units list into template paths through mUnitsListKeys. A
// caption without a key is skipped, and a missing list gives an empty result.
std::vector<std::string> BattlePlacer::selectedPaths() const
{
    std::vector<std::string> paths;
    if (mUnitsList == nullptr)
        return paths;
    std::vector<StringW> captions;
    mUnitsList->getSelectedCaptions(captions);
    for (const StringW& caption : captions)
    {
        const auto path = mUnitsListKeys.find(caption);
        if (path != mUnitsListKeys.end())
            paths.push_back(path->second);
    }
    return paths;
}

// Fills a chunk through the callback and offers it to the host. If the host returns false, the
// same chunk runs here at once, so a local command passes the same parsing and checks as one from
// the net. The callback is called before this returns, so it may capture the caller's locals by
// reference.
void BattlePlacer::sendCommand(std::uint16_t kind, const std::function<void(NetDataChunk&)>& write)
{
    // Large (2 KB): kept off the stack of the interface's callers.
    auto chunk = std::make_unique<NetDataChunk>();
    // Handlers take the acting player from this field and not from the payload.
    chunk->player = static_cast<std::uint8_t>(mHost.getUnitHost().getMyPlayerNum());
    try
    {
        write(*chunk);
    }
    catch (const Ogre::Exception& error)
    {
        // A command whose writing throws is dropped whole; a half-written chunk is neither sent
        // nor run.
        logError(SEND, "command " + std::to_string(kind) + " not given: " + error.getDescription());
        return;
    }
    if (!mHost.sendPlacerCommand(kind, *chunk))
        runCommand(kind, *chunk);
}

void BattlePlacer::runCommand(std::uint16_t kind, const NetDataChunk& chunk)
{
    // Parsing and acting are two steps. The handler only reads the chunk and returns a closure
    // holding its own copies, so a bad payload is logged before it can change anything in the
    // battle. An unknown kind also ends with no action and is dropped.
    std::string fault;
    PlacerAction action;
    if (kind == ADD_UNIT_COMMAND)
        action = onAddUnitClickFromNet(chunk, fault);
    else if (kind == ADD_MULTIPLE_COMMAND)
        action = onAddMultipleClickFromNet(chunk, fault);
    else if (kind == STORE_UNIT_COMMAND)
        action = onStoreUnitClickFromNet(chunk, fault);
    if (action)
        action();
    else
        logError(SEND, "command " + std::to_string(kind) + " dropped: " + fault);
}

void BattlePlacer::sendAddUnitClick()
{
    // Must come before the command is written, because the selected types are sent from
    // mSelectedTypeKeys.
    rememberSelectedTypes();
    const std::string zone = getActiveZoneName(mHost.getUnitHost().getMyPlayerNum());
    sendCommand(ADD_UNIT_COMMAND, [&](NetDataChunk& chunk) {
        appendString(chunk, zone);
        // The sender's deployment state travels with the command and arrives as skipCheck in
        // addUnitsOfTypes, so no machine decides by its own flag.
        append<std::uint8_t>(chunk, mIsInitialDeploy ? 1 : 0);
        append(chunk, static_cast<std::uint32_t>(mSelectedTypeKeys.size()));
        for (const std::string& path : mSelectedTypeKeys)
            appendString(chunk, path);
    });
}

void BattlePlacer::sendAddMultipleClick()
{
    rememberSelectedTypes();
    const std::int32_t me = mHost.getUnitHost().getMyPlayerNum();
    std::map<std::string, std::int32_t> entries;
    // Each selected path is sent with the player's whole stock of it: with 7 in stock, the entry
    // asks for 7. The map sends a path once even if two captions lead to it.
    for (const std::string& path : selectedPaths())
        entries[path] = stockOf(me, path);
    const std::string zone = getActiveZoneName(me);
    sendCommand(ADD_MULTIPLE_COMMAND, [&](NetDataChunk& chunk) {
        appendString(chunk, zone);
        append(chunk, static_cast<std::uint32_t>(entries.size()));
        for (const auto& entry : entries)
        {
            appendString(chunk, entry.first);
            append(chunk, entry.second);
        }
    });
}

void BattlePlacer::sendStoreUnitClick()
{
    // Units go out by name, which each machine looks up for itself. Those not in the placer are
    // left out here, and storeUnitsByName checks owner and placer again when the command runs.
    std::vector<std::string> names;
    if (theTLUnitManager != nullptr)
    {
        std::vector<TLUnitRef> selected;
        theTLUnitManager->getSelection(mHost.getUnitHost().getMyPlayerNum()).getUnits(selected, EVERY_OWNER);
        for (const TLUnitRef& unit : selected)
            if (isUnitInPlacer(unit.get()))
                names.push_back(unit->getName());
    }
    sendCommand(STORE_UNIT_COMMAND, [&](NetDataChunk& chunk) {
        append(chunk, static_cast<std::uint32_t>(names.size()));
        for (const std::string& name : names)
            appendString(chunk, name);
    });
}

BattlePlacer::PlacerAction BattlePlacer::onAddUnitClickFromNet(const NetDataChunk& chunk, std::string& fault)
{
    FieldReader in(chunk);
    // Reads must follow the order and types written by sendAddUnitClick: zone, one-byte flag,
    // 32-bit count, then the paths.
    const std::string zone = in.readString();
    const bool initial = in.read<std::uint8_t>() != 0;
    std::set<std::string> paths;
    const auto count = in.read<std::uint32_t>();
    // Each string is counted as at least two bytes, so 100 bytes left admit at most 50 paths. A
    // refused count skips the loop and leaves its fault for decided to report.
    if (in.fits(count, sizeof(std::uint16_t)))
        for (std::uint32_t i = 0; i < count; ++i)
            paths.insert(in.readString());
    const std::int32_t player = chunk.player;
    return decided(in, fault, [this, player, paths, zone, initial] { addUnitsOfTypes(player, paths, zone, initial); });
}

BattlePlacer::PlacerAction BattlePlacer::onAddMultipleClickFromNet(const NetDataChunk& chunk, std::string& fault)
{
    FieldReader in(chunk);
    const std::string zone = in.readString();
    std::map<std::string, std::int32_t> entries;
    const auto count = in.read<std::uint32_t>();
    // An entry takes at least 2 + 4 bytes, so 20 bytes left admit at most 3 entries.
    if (in.fits(count, sizeof(std::uint16_t) + sizeof(std::int32_t)))
        for (std::uint32_t i = 0; i < count; ++i)
        {
            // Kept as a statement of its own because the path comes first in the payload. In a
            // single assignment, C++17 would evaluate the right side, the number, before the path.
            const std::string path = in.readString();
            entries[path] = in.read<std::int32_t>();
        }
    const std::int32_t player = chunk.player;
    return decided(in, fault, [this, player, entries, zone] { addSeveralUnits(player, entries, zone); });
}

BattlePlacer::PlacerAction BattlePlacer::onStoreUnitClickFromNet(const NetDataChunk& chunk, std::string& fault)
{
    FieldReader in(chunk);
    std::vector<std::string> names;
    const auto count = in.read<std::uint32_t>();
    // The layout is that of sendStoreUnitClick: a 32-bit count, then that many names, kept in the
    // order sent.
    if (in.fits(count, sizeof(std::uint16_t)))
        for (std::uint32_t i = 0; i < count; ++i)
            names.push_back(in.readString());
    const std::int32_t player = chunk.player;
    return decided(in, fault, [this, player, names] { storeUnitsByName(player, names); });
}

// Gives 0 for a player out of range, an unknown path or a count outside 0 to STOCK_BOUND, so
// callers need no checks of their own. The unsigned cast covers both ends in one test: -1 becomes
// 4294967295 and fails it.
std::int32_t BattlePlacer::stockOf(std::int32_t player, const std::string& path) const
{
    if (!isPlayerNumber(player))
        return 0;
    const auto& stock = mUnitsQuantityByPlayer[static_cast<std::size_t>(player)];
    const auto found = stock.find(path);
    return found != stock.end() && static_cast<std::uint32_t>(found->second) <= STOCK_BOUND ? found->second : 0;
}

bool BattlePlacer::isKindBlocked(const std::string& path, const std::pair<bool, bool>& present) const
{
    // The kind is the text before the first dot: "Ships.Large" gives "Ships". A path without a dot
    // is taken whole. Kinds other than the two below are never blocked.
    const std::string kind = path.substr(0, path.find('.'));
    return (kind == "Airplanes" && present.first) || (kind == "Ships" && present.second);
}

// The sender's chosen zone is where his new units go on every machine, not
// only on his own, where he chose it.
void BattlePlacer::adoptZone(std::int32_t player, const std::string& zone)
{
    // The name is taken only if one of the player's areas bears it; otherwise his earlier zone
    // stays. The player is used as an index, so callers check the number first.
    std::vector<TLArea*> areas;
    getPlayerAreas(areas, static_cast<std::uint8_t>(player));
    if (std::any_of(areas.begin(), areas.end(), [&zone](const TLArea* area) { return area->getName() == zone; }))
        mActiveZoneNames[static_cast<std::size_t>(player)] = zone;
}

void BattlePlacer::refreshListAfterCommand(std::int32_t player)
{
    if (!isLocalPlayer(player))
        return;
    // The list is rebuilt first so that the selection is put back on the new rows. Callers settle
    // mSelectedTypeKeys before they come here.
    buildUnitTypesList();
    restoreSelectedTypes();
}

void BattlePlacer::addUnitsOfTypes(std::int32_t player, const std::set<std::string>& paths, const std::string& zone,
                                   bool skipCheck)
{
    if (!isPlayerNumber(player))
        return;
    // Comes before the units are made and deployed, so that they go to the sender's zone. It also
    // stays in force when the command is refused below.
    adoptZone(player, zone);
    if (!skipCheck)
    {
        const std::pair<bool, bool> present = isAnyUnitsInArea(zone, ALL_PLAYERS_IN_ZONE);
        // Every path is looked at before anything is made: a refusal leaves
        // no unit made where no deployment will place it.
        if (std::any_of(paths.begin(), paths.end(),
                        [&](const std::string& path) { return isKindBlocked(path, present); }))
        {
            // Only the message depends on the machine. The return stays outside this test, because
            // each machine must refuse alike or their battles would differ.
            if (isLocalPlayer(player))
                mHost.getUnitHost().showText(UNITS_ALREADY_TEXT, UNITS_ALREADY_LINE);
            return;
        }
    }
    // Makes at most one unit of each path, and skips a path with no stock left.
    for (const std::string& path : paths)
        if (stockOf(player, path) > 0)
            createUnitByTemplateName(path, player);
    deployUnits(player);
    if (isLocalPlayer(player))
        mSelectedTypeKeys = paths;
    refreshListAfterCommand(player);
}

void BattlePlacer::addSeveralUnits(std::int32_t player, const std::map<std::string, std::int32_t>& entries,
                                   const std::string& zone)
{
    if (!isPlayerNumber(player))
        return;
    if (isLocalPlayer(player))
        rememberSelectedTypes();
    adoptZone(player, zone);
    // Taken once before the loop, so all entries are judged by the same state of the zone. Unlike
    // addUnitsOfTypes, a blocked kind here drops only its own entry and the rest are still added.
    const std::pair<bool, bool> present = isAnyUnitsInArea(zone, ALL_PLAYERS_IN_ZONE);
    bool allAdded = true;
    for (const auto& entry : entries)
    {
        if (isKindBlocked(entry.first, present))
        {
            allAdded = false;
            continue;
        }
        // The sender counted what he saw; the stock may have shrunk since.
        const std::int32_t count = std::min(entry.second, stockOf(player, entry.first));
        // If 7 were asked for and 5 are left, at most 5 passes are made. A zero or negative count
        // from the sender makes none.
        for (std::int32_t i = 0; i < count; ++i)
        {
            // Making a unit is expected to lower the stock, so an unchanged number means that none
            // was made. The break ends this path only, and the next entry still gets its turn.
            const std::int32_t before = stockOf(player, entry.first);
            createUnitByTemplateName(entry.first, player);
            // A limit reached makes nothing more of the path.
            if (stockOf(player, entry.first) == before)
                break;
        }
    }
    if (!allAdded && isLocalPlayer(player))
        mHost.getUnitHost().showText(UNITS_ALREADY_TEXT, UNITS_ALREADY_LINE);
    deployUnits(player);
    refreshListAfterCommand(player);
}

void BattlePlacer::storeUnitsByName(std::int32_t player, const std::vector<std::string>& names)
{
    if (!isPlayerNumber(player))
        return;
    // Read before the list is rebuilt, so the player's selection can be restored afterwards. Other
    // machines show their own player's list, which this command leaves alone.
    const std::vector<std::string> selected = isLocalPlayer(player) ? selectedPaths() : std::vector<std::string>();
    for (const std::string& name : names)
    {
        const TLUnitRef unit = theTLUnitManager != nullptr ? theTLUnitManager->getUnit(name, false) : TLUnitRef();
        // A name that no longer finds a unit is passed over without a log entry, and the remaining
        // names are still handled.
        if (!unit)
            continue;
        // Another player's unit, or one the placer never held, is not this
        // command's to take back.
        if (unit->getPlayerId() != player || !isUnitInPlacer(unit.get()))
        {
            logError(STORE_BY_NAME, "unit " + name + " is not held for player " + std::to_string(player));
            continue;
        }
        storeUnitWithoutMovableCheck(unit.get());
    }
    if (isLocalPlayer(player))
        mSelectedTypeKeys = std::set<std::string>(selected.begin(), selected.end());
    refreshListAfterCommand(player);
}

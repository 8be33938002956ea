#include "TacticLevelModule.h"

#include "Log.h"
#include "NetClient.h"
#include "StringUtils.h"
#include "TLCommandLayer.h"
#include "TLSynchroMismatchRun.h"
#include "TLSynchroString.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TacticLevelModuleNetworkInfo.h"

#include "OgreExt/LockedLog.h"
#include "OgreExt/Math.h"

#include <OgreLogManager.h>
#include <OgreStringConverter.h>

#include <cstdio>

namespace
{
const char* const SYNCHRO_RECEIVER = "TacticLevelModule::onReceiveSynchroString";
const char* const SYNCHRO_PROBLEMS = "synchro problems!!!!!";
const char* const FATAL_SYNCHRO_PROBLEMS = "Fatal synchro problems!!!!!";
const char* const MINI_SYNCHRO_RECEIVER = "TacticLevelModule::onMiniSynchroStr";
// What the players read when their machines no longer agree.
const char* const PARTED_WAYS_TEXT = "IDS_SYNCHRO_LOST";
// Strings that differ only after this many characters were sent for the
// same event: the machines disagree about the state, not about the events.
constexpr std::size_t SYNCHRO_HEAD = 15;
// Mini strings older than this many cycles are no longer compared.
constexpr std::int64_t MINI_SYNCHRO_KEPT_CYCLES = 20;

const TLCameraUnitView gNoCameraUnits;
const std::vector<TLUnit*> gNoUnits;

std::string randomPosition()
{
    return std::to_string(OgreExt::Math::GetRandomPos());
}

void writeDefaultLog(const std::string& line, int level)
{
    if (LogSink* sink = getLogSink())
        sink->write(line, level);
}

bool sameHead(const std::string& a, const std::string& b)
{
    return a.compare(0, SYNCHRO_HEAD, b, 0, SYNCHRO_HEAD) == 0;
}
}

const TLCameraUnitView& TacticLevelModule::cameraUnitView() const
{
    return mCameraUnitView != nullptr ? *mCameraUnitView : gNoCameraUnits;
}

std::string TacticLevelModule::getNetworkLogName(int player)
{
    return "../NetworkLog" + std::to_string(player) + ".log";
}

// The log is the engine's, made on first use beside the others and kept by
// its log manager; a log that cannot be written must not stop the battle.
void TacticLevelModule::writeNetworkLog(const std::string& line) const
{
    Ogre::LogManager* logs = Ogre::LogManager::getSingletonPtr();
    if (logs == nullptr)
        return;
    const std::string name = getNetworkLogName(mMyPlayerNum);
    try
    {
        Ogre::Log* log = logs->getLog(name);
        log->logMessage(line, Ogre::LML_CRITICAL);
        return;
    }
    catch (const Ogre::Exception&)
    {
    }
    try
    {
        OgreExt::createLockedLog(*logs, name, false)->logMessage(line, Ogre::LML_CRITICAL);
    }
    catch (const Ogre::Exception& error)
    {
        logError("TacticLevelModule::writeNetworkLog", "Cannot write '" + name + "': " + error.getDescription());
    }
}

std::string TacticLevelModule::buildSynchroString(const std::string& prefix) const
{
    return isNetworkLogging() ? synchroString(prefix) : prefix;
}

std::string TacticLevelModule::synchroString(const std::string& prefix) const
{
    TLSynchroState state;
    if (mUnitManager != nullptr)
    {
        state.units = &mUnitManager->getUnitsInNameOrder();
        state.updateListSize = mUnitManager->getUpdateList().size();
    }
    for (const TLUnit* unit : mPlayerUnitArr)
        state.playerUnitSlots += unit != nullptr ? 1 : 0;
    for (std::size_t player = 0; player < state.deployMode.size(); ++player)
        state.deployMode[player] = mIsDeployMode[player] != 0;
    state.planeCameraUnits = cameraUnitView().countPlaneCameraUnits();
    state.shipCameraUnits = cameraUnitView().countShipCameraUnits();
    return TLSynchroString::build(prefix, state);
}

void TacticLevelModule::buildSynchroString(std::string& out, const std::string& prefix) const
{
    out = buildSynchroString(prefix);
}

void TacticLevelModule::sendSynchroString(const std::string& text, bool withRandom)
{
    NetClient* client = theNetClient;
    if (client == nullptr || !mNetworkLogging || isMainMenuActive())
        return;
    const std::string sent = withRandom ? text + " Rand=" + randomPosition() : text;
    const std::int32_t cycle = client->getCurrentCycle();
    mCommands->send(NMDT_SYNCHRO_STRING, static_cast<std::uint8_t>(mMyPlayerNum),
                    [&sent](TLCommandWriter& out) { out.writeString(sent); });
    mSynchroStrings.emplace(static_cast<std::uint32_t>(cycle + NetClient::CYCLE_DELAY), sent);
}

void TacticLevelModule::logUnitNetInfo(const TLUnit* unit, const std::string& text)
{
    if (!isNetworkLogging())
        return;
    if (unit == nullptr)
    {
        sendSynchroString(text + "Unit = NULL", true);
        return;
    }
    using Ogre::StringConverter;
    sendSynchroString(text + " Unit = " + unit->Name + " Template = " + unit->TemplateName +
                          " pos: " + StringConverter::toString(unit->getPosition()) +
                          " or: " + StringConverter::toString(unit->getOrientation()) +
                          " heal: " + StringConverter::toString(unit->getHealth()) + " rnd: " + randomPosition(),
                      true);
}

void TacticLevelModule::sendStateSynchroString(const std::string& text, const std::string& scope)
{
    sendSynchroString(text + buildSynchroString(scope), true);
}

// The random table's position alone misses machines that part without a
// draw (a unit moved on one of them only): the units' digest goes too.
// Sixteen hexadecimal digits keep the string far below a command's limit.
std::string TacticLevelModule::buildMiniSynchroString() const
{
    const std::uint64_t units =
        TLSynchroString::digestUnits(mUnitManager != nullptr ? mUnitManager->getUnitsInNameOrder() : gNoUnits);
    char digest[17];
    std::snprintf(digest, sizeof(digest), "%016llx", static_cast<unsigned long long>(units));
    return "MiniSynchroStr: rnd= " + randomPosition() + " units= " + digest;
}

void TacticLevelModule::sendMiniSynchroStr()
{
    NetClient* client = theNetClient;
    if (client == nullptr || isMainMenuActive())
        return;
    const std::string text = buildMiniSynchroString();
    const std::int32_t cycle = client->getCurrentCycle();
    mCommands->send(NMDT_MINI_SYNCHRO_STR, static_cast<std::uint8_t>(mMyPlayerNum),
                    [&text](TLCommandWriter& out) { out.writeString(text); });
    mMiniSynchroStrings.emplace(static_cast<std::uint32_t>(cycle + NetClient::CYCLE_DELAY), text);
    for (auto it = mMiniSynchroStrings.begin(); it != mMiniSynchroStrings.end();)
    {
        if (static_cast<std::int64_t>(cycle) - static_cast<std::int64_t>(it->first) > MINI_SYNCHRO_KEPT_CYCLES)
            it = mMiniSynchroStrings.erase(it);
        else
            ++it;
    }
}

void TacticLevelModule::onReceiveSynchroString(int player, const std::string& text)
{
    NetClient* client = theNetClient;
    const auto cycle = static_cast<std::uint32_t>(client != nullptr ? client->getCurrentCycle() : 0);
    // The local player's own strings come back to be counted, not compared.
    if (player != mMyPlayerNum)
    {
        const auto mine = mSynchroStrings.equal_range(cycle);
        bool equal = false;
        bool fatal = true;
        for (auto it = mine.first; it != mine.second; ++it)
        {
            equal = equal || it->second == text;
            fatal = fatal && !sameHead(it->second, text);
        }
        if (!equal)
            reportSynchroString(text, fatal ? FATAL_SYNCHRO_PROBLEMS : SYNCHRO_PROBLEMS, cycle);
    }
    ++mReceivedSynchroCounts[cycle];
}

// Machines that have parted differ in every cycle from then on: the first
// mismatch of such a run is reported in full, the others are counted.
void TacticLevelModule::reportSynchroString(const std::string& text, const std::string& problem, std::uint32_t cycle)
{
    showText(problem, LINE_SYNCHRO_STRING);
    const TLSynchroMismatchRun::Verdict verdict = mSynchroMismatchRun.add(cycle);
    if (verdict.count > 0)
        logSynchroMismatchCount(verdict.count, cycle);
    if (!verdict.full)
        return;
    writeDefaultLog(" ", 2);
    logError(SYNCHRO_RECEIVER, problem + " str = ");
    writeDefaultLog(text, 3);
    logError(SYNCHRO_RECEIVER, problem + " MySynchroStrings: ");
    const auto mine = mSynchroStrings.equal_range(cycle);
    for (auto it = mine.first; it != mine.second; ++it)
        writeDefaultLog(it->second, 3);
}

void TacticLevelModule::logSynchroMismatchCount(std::uint32_t count, std::uint32_t cycle)
{
    logError(SYNCHRO_RECEIVER, std::string(SYNCHRO_PROBLEMS) + " again: " + std::to_string(count) +
                                   " more strings differed, the latest in cycle " + std::to_string(cycle));
}

// What the other machines' mini strings are compared with; a mismatch is
// left for the full strings to report.
bool TacticLevelModule::onMiniSynchroStr(const std::string& text, std::int32_t cycle) const
{
    const auto mine = mMiniSynchroStrings.equal_range(static_cast<std::uint32_t>(cycle));
    for (auto it = mine.first; it != mine.second; ++it)
    {
        if (it->second == text)
            return true;
    }
    return false;
}

// Every network battle compares the mini strings, network log or not: a
// machine that has parted ways plays a battle of its own from then on, and
// nothing else would tell the players why their battles differ.  One error
// and one message per battle; the battle goes on.  A cycle in which this
// machine sent no mini string (its main menu was up) has nothing to compare.
void TacticLevelModule::compareMiniSynchroStr(int player, const std::string& text, std::int32_t cycle)
{
    const auto key = static_cast<std::uint32_t>(cycle);
    if (player == mMyPlayerNum || mPartedWaysReported || mMiniSynchroStrings.count(key) == 0 ||
        onMiniSynchroStr(text, cycle))
        return;
    mPartedWaysReported = true;
    std::string mine;
    const auto range = mMiniSynchroStrings.equal_range(key);
    for (auto it = range.first; it != range.second; ++it)
        mine += (mine.empty() ? "'" : ", '") + it->second + "'";
    logError(MINI_SYNCHRO_RECEIVER, "the machines of the battle have parted ways in cycle " + std::to_string(cycle) +
                                        ": player " + std::to_string(player) + " sent '" + text + "', this machine " +
                                        mine + "; the battle goes on");
    showText(PARTED_WAYS_TEXT, LINE_SYNCHRO_STRING);
}

void TacticLevelModule::checkSynchroStrings(std::int32_t cycle)
{
    NetClient* client = theNetClient;
    if (!isNetworkLogging() || client == nullptr)
        return;
    const auto key = static_cast<std::uint32_t>(cycle);
    const std::uint32_t lastMismatch = mSynchroMismatchRun.getLastCycle();
    if (const std::uint32_t counted = mSynchroMismatchRun.endCycle(key))
        logSynchroMismatchCount(counted, lastMismatch);
    const auto sent = static_cast<std::int64_t>(mSynchroStrings.count(key));
    const std::int64_t machines = countSynchroMachines(*client);
    const auto found = mReceivedSynchroCounts.find(key);
    const std::int64_t received = found != mReceivedSynchroCounts.end() ? found->second : 0;
    if (sent * machines != received)
    {
        writeDefaultLog(std::string(SYNCHRO_PROBLEMS) + " Received != aCount: " + std::to_string(received) + "  " +
                            std::to_string(sent * machines),
                        3);
        writeDefaultLog("My synchro strings: ", 3);
        const auto mine = mSynchroStrings.equal_range(key);
        for (auto it = mine.first; it != mine.second; ++it)
            writeDefaultLog(it->second, 3);
        showText(SYNCHRO_PROBLEMS, LINE_SYNCHRO_COUNT);
    }
    mSynchroStrings.erase(mSynchroStrings.begin(), mSynchroStrings.lower_bound(key));
    mReceivedSynchroCounts.erase(mReceivedSynchroCounts.begin(), mReceivedSynchroCounts.lower_bound(key));
}

// The humans of the battle's parameters, fixed at its start: a machine that
// leaves or drops out is still expected, and its missing strings show.  The
// live list would forget a machine whose last strings are still on the way
// and report them as surplus.
std::int64_t TacticLevelModule::countSynchroMachines(const NetClient& client) const
{
    if (!mNetworkInfo)
        return static_cast<std::int64_t>(client.getHumanPlayerCount());
    std::int64_t humans = 0;
    for (unsigned i = 0; i < mNetworkInfo->getPlayerCount(); ++i)
        humans += mNetworkInfo->getPlayerDescriptionAt(i).isAI ? 0 : 1;
    return humans;
}

void TacticLevelModule::dumpNetworkState()
{
    using Ogre::StringConverter;
    writeNetworkLog("************************   BEGIN   **********************************************");
    writeNetworkLog("Random pointer: " + randomPosition());
    const std::size_t count = mUnitManager != nullptr ? mUnitManager->getUnits().size() : 0;
    writeNetworkLog("Unit count: " + std::to_string(count));
    writeNetworkLog("Units names and params: ");
    if (mUnitManager != nullptr)
    {
        for (const auto& [name, unit] : mUnitManager->getUnits())
        {
            if (!unit)
                continue;
            const Ogre::Vector3& p = unit->getPosition();
            const Ogre::Quaternion& q = unit->getOrientation();
            writeNetworkLog(name + "  tmpl=" + unit->TemplateName + "  pos= " + floatToString(p.x) + " " +
                            floatToString(p.y) + " " + floatToString(p.z) + "  or= " + floatToString(q.x) + " " +
                            floatToString(q.y) + " " + floatToString(q.z) + " " + floatToString(q.w) +
                            "  heal= " + floatToString(unit->getHealth()));
        }
    }
    writeNetworkLog("*********************  END  ***************************************************");
}

void TacticLevelModule::logRandomPosition(const std::string& text) const
{
    if (theNetClient == nullptr)
        return;
    writeNetworkLog(text + "  random pointer: " + randomPosition());
}

void TacticLevelModule::sendEnableNetworkDebugLog(bool on)
{
    // The player byte carries the switch.
    mCommands->send(NMDT_ENABLE_NETWORK_DEBUG_LOG, on ? 1 : 0);
}

void TacticLevelModule::enableNetworkDebugLog(bool on)
{
    mNetworkLogging = on;
    showText(on ? "NetworkDebugLogEnable" : "NetworkDebugLogDisable", -1);
}

// The checks travel as commands so that every machine compares them in the
// same cycle; none of them changes the battle.
void TacticLevelModule::registerSynchroCommands()
{
    mCommands->registerRow(NMDT_DUMP_NETWORK_STATE, TLCR_NETWORK_ONLY, [this](TLCommandReader&) {
        return TLCommandAction([this] {
            dumpNetworkState();
            return std::string();
        });
    });
    mCommands->registerRow(NMDT_SYNCHRO_STRING, TLCR_NETWORK_ONLY, [this](TLCommandReader& in) {
        const int player = static_cast<std::int8_t>(in.getPlayer());
        std::string text = in.readString();
        return TLCommandAction([this, player, text] {
            onReceiveSynchroString(player, text);
            return std::string();
        });
    });
    mCommands->registerRow(NMDT_ENABLE_NETWORK_DEBUG_LOG, TLCR_PLAIN, [this](TLCommandReader& in) {
        const bool on = in.getPlayer() == 1;
        return TLCommandAction([this, on] {
            enableNetworkDebugLog(on);
            return std::string("net: set enableNetworkDebugLogFromNet: ") + (on ? "true" : "false");
        });
    });
    mCommands->registerRow(NMDT_MINI_SYNCHRO_STR, TLCR_NETWORK_ONLY, [this](TLCommandReader& in) {
        const int player = static_cast<std::int8_t>(in.getPlayer());
        std::string text = in.readString();
        return TLCommandAction([this, player, text] {
            NetClient* client = theNetClient;
            compareMiniSynchroStr(player, text, client != nullptr ? client->getCurrentCycle() : 0);
            return std::string();
        });
    });
}

// One machine of a network battle, for the lock-step test that runs two of
// them as separate processes: the game set up in a copy of the staged
// installation, the lobby's part played as the front end plays it (host or
// join, a cooperative game of "sample_coop.mis", everybody ready), then the
// battle driven frame by frame at this machine's own frame time.  After
// every frame that ran a network cycle it appends the cycle and the battle's
// synchronisation string to its output, so two machines' outputs must be
// equal line for line.
//
//   tactic_level_peer host <port file> <output> <frame ms> <cycles> <log dir> [orders]
//   tactic_level_peer join <port file> <output> <frame ms> <cycles> <log dir> [draw after cycle | orders]
//
// The host writes its server's port into the port file; the joiner waits
// for it.  The host also plays the test's game-speed and pause plan.  A
// joiner given a cycle draws extra synchronised numbers after it, which
// must split the two battles from the next cycle on.  With "orders" both
// machines play the player's part too: each selects units and sends them to
// points and attacks by rectangle in cycles of its own plan, some of them
// the other machine's cycles.  Exit code 0 when the battle ran its cycles,
// 1 otherwise (the reason on standard error).

#include "StagedGame.h"
#include "TLLoopbackGame.h"

#include "ObjectAttribute.h"
#include "HostInitializer.h"
#include "NetClient.h"
#include "NetServer.h"
#include "TacticLevelModuleNetworkInfo.h"
#include "TLSendToPointCommand.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TextConvert.h"
#include "TextSource.h"

#include "OgreExt/Math.h"
#include "OgreExt/ScreenProjection.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

namespace
{
const char* const COOPERATIVE_MISSION = "sample_coop.mis";
// Wall-clock limits: the network is real, so waiting for the peer is too.
constexpr auto LOBBY_LIMIT = std::chrono::seconds(60);
constexpr auto BATTLE_LIMIT = std::chrono::seconds(240);
constexpr auto LINGER_LIMIT = std::chrono::seconds(30);
// How many numbers the joiner draws too many.  The battle's draws depend on
// the values drawn (the visibility pass draws once more in the steps whose
// draw is low), so a stream one number ahead can fall back into step with the
// other machine's within a few steps; a thousand numbers ahead it cannot.
constexpr int EXTRA_DRAWS = 1000;

struct PeerOptions
{
    bool host = false;
    std::string portFile;
    std::string output;
    std::uint32_t frameMs = StagedGame::FRAME_MS;
    std::int32_t cycles = 0;
    std::string logDir;
    std::int32_t extraDrawAfter = -1;
    bool orders = false;
};

class PeerTexts : public TextSource
{
public:
    StringW getText(const std::string& key) const override { return utf8ToUtf16(key); }
};

bool fail(const std::string& reason)
{
    std::cerr << "tactic_level_peer: " << reason << std::endl;
    return false;
}

bool waitUntil(const std::function<bool()>& done, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool parseOptions(int argc, char** argv, PeerOptions& options)
{
    if (argc < 7 || (std::string(argv[1]) != "host" && std::string(argv[1]) != "join"))
        return fail("usage: host|join <port file> <output> <frame ms> <cycles> <log dir> [draw after cycle | orders]");
    options.host = std::string(argv[1]) == "host";
    options.portFile = argv[2];
    options.output = argv[3];
    options.frameMs = static_cast<std::uint32_t>(std::atoi(argv[4]));
    options.cycles = std::atoi(argv[5]);
    options.logDir = argv[6];
    if (argc > 7 && std::string(argv[7]) == "orders")
        options.orders = true;
    else if (argc > 7)
        options.extraDrawAfter = std::atoi(argv[7]);
    if (options.frameMs == 0 || options.cycles <= 0)
        return fail("the frame time and the cycle count must be positive");
    return true;
}

// The host's meeting room: its own server and client, a cooperative game of
// the sample mission, ready once the guest has come.
bool hostLobby(const PeerOptions& options, std::unique_ptr<NetServer>& server, const TextSource& texts)
{
    server = std::make_unique<NetServer>(texts);
    HostInitializer starter;
    starter.setup(u"Lock-step test", 0, NGT_COOPERATIVE, u"Host");
    if (!starter.restart())
        return fail("the host cannot start its session");
    NetClient& client = *theNetClient;
    if (!waitUntil([&] { return client.getLocalPlayer() != nullptr; }, std::chrono::seconds(10)))
        return fail("the host's own client did not connect");
    NetGameDescription description;
    server->getGameDescription(description);
    description.setMissionName(COOPERATIVE_MISSION);
    server->setGameDescription(description);
    {
        std::ofstream port(options.portFile + ".tmp");
        port << server->getPort() << std::endl;
    }
    std::rename((options.portFile + ".tmp").c_str(), options.portFile.c_str());
    if (!waitUntil([&] { return client.getPlayerCount() == 2; }, LOBBY_LIMIT))
        return fail("no guest joined");
    client.sendReady(client.getLocalPlayer()->number, true);
    return true;
}

bool joinLobby(const PeerOptions& options)
{
    std::uint32_t port = 0;
    if (!waitUntil(
            [&] {
                std::ifstream file(options.portFile);
                return static_cast<bool>(file >> port);
            },
            LOBBY_LIMIT))
        return fail("the host never wrote its port");
    NetClient& client = *theNetClient;
    if (!joinOnLoopback(client, port, u"Guest"))
        return fail("the guest could not join the host");
    if (!waitUntil(
            [&] {
                NetGameDescription description;
                client.getGameDescription(description);
                return client.getLocalPlayer() != nullptr && description.getMissionName() == COOPERATIVE_MISSION;
            },
            LOBBY_LIMIT))
        return fail("the guest got no cooperative game");
    client.sendReady(client.getLocalPlayer()->number, true);
    return true;
}

// The host's speed and pause plan, by the cycle just run.
void playHostPlan(TacticLevelModule& level, std::int32_t cycle)
{
    if (cycle == 20)
        level.sendSetGameSpeed(3.0f);
    else if (cycle == 120)
        level.sendSetGameSpeed(1.0f);
    else if (cycle == 200)
        level.sendSetPause(true);
    else if (cycle == 230)
        level.sendSetPause(false);
}

// The player's part: the cycle just run decides.  Selections, points and
// rectangles are the player's own; what they become travels as commands, so
// both battles must stay alike.
void sendToPoint(TacticLevelModule& level, const Ogre::Vector3& point, bool attack)
{
    TLSendToPointCommand command;
    command.player = level.getMyPlayerNum();
    command.worldPoint = true;
    command.point = point;
    command.attack = attack;
    command.ctrlHeld = attack;
    level.sendUnitsToPoint(command);
}

void playOrderPlan(TacticLevelModule& level, bool host, std::int32_t cycle)
{
    TLUnitManager& units = *level.getUnitManager();
    const std::int32_t me = level.getMyPlayerNum();
    const OgreExt::ScreenRect wholeScreen = OgreExt::ScreenRect::fromCorners(-1.0f, -1.0f, 1.0f, 1.0f);
    if (cycle == 30)
    {
        units.selectUnitByName(me, "CoopCruiser1");
        units.selectUnitByName(me, host ? "CoopFighter1" : "EnemyCruiser1");
    }
    else if (cycle == 40)
        sendToPoint(level, host ? Ogre::Vector3(800, 0, 2000) : Ogre::Vector3(-600, 0, -2500), !host);
    else if (cycle == 70 || (cycle == 71 && !host))
        units.attackByRect(wholeScreen, TLUnit::UF_SELECTABLE);
    else if (cycle == 100 && !host)
        sendToPoint(level, Ogre::Vector3(200, 0, 3000), false);
    else if (cycle == 150 && host)
        sendToPoint(level, Ogre::Vector3(-300, 0, 1500), true);
}

bool playBattle(StagedGame& game, const PeerOptions& options)
{
    NetClient& client = *theNetClient;
    std::ofstream output(options.output);
    std::int32_t executed = 0;
    const auto deadline = std::chrono::steady_clock::now() + BATTLE_LIMIT;
    while (executed < options.cycles)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return fail("only " + std::to_string(executed) + " cycles ran in time");
        const std::int32_t cycle = client.getCurrentCycle();
        if (!game.frame())
            return fail("the battle's frame loop ended");
        if (client.getCurrentCycle() == cycle)
        {
            // Waiting for the other machine: give it the processor.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        ++executed;
        output << cycle << " " << game.level->buildSynchroString("TacticLevelModule::frameStarted") << "\n";
        if (options.host)
            playHostPlan(*game.level, cycle);
        if (options.orders)
            playOrderPlan(*game.level, options.host, cycle);
        if (cycle == options.extraDrawAfter)
            for (int draw = 0; draw < EXTRA_DRAWS; ++draw)
                OgreExt::Math::UnitRandom();
    }
    // The units the battle made, by name: the script names its own by a draw.
    output << "units:";
    for (const auto& entry : game.level->getUnitManager()->getUnits())
        output << " " << entry.first;
    output << "\n";
    return true;
}

// The guest needs the host's server for its last cycles: the host stays
// until the guest has gone.  It runs no more frames meanwhile, so that its
// checks never count a machine that has left.
void lingerForTheGuest()
{
    NetClient& client = *theNetClient;
    waitUntil([&] { return client.getPlayerCount() < 2; }, LINGER_LIMIT);
}

void copyLogs(StagedGame& game, const PeerOptions& options, int player)
{
    const std::string prefix = options.logDir + "/" + (options.host ? "host" : "join");
    std::error_code error;
    fs::copy_file(game.installation.path("Quillmar.log"), prefix + ".log", fs::copy_options::overwrite_existing,
                  error);
    fs::copy_file(game.installation.path("NetworkLog" + std::to_string(player) + ".log"), prefix + ".network.log",
                  fs::copy_options::overwrite_existing, error);
}

bool runPeer(const PeerOptions& options)
{
    StagedGame game;
    if (!game.ready())
        return fail("the game could not be set up in the staged installation");
    game.frameMs = options.frameMs;
    // The sample configuration keeps the network log off.
    const ObjectAttributeRef config(game.application->getConfig());
    getChildAttribute<BooleanAttribute>(getChildObject(config, "TLevel", true), "NetworkLogging", true)->setValue(true);
    // The module read its switch when the application made it.
    game.level->enableNetworkDebugLog(true);
    PeerTexts texts;
    std::unique_ptr<NetServer> server;
    new NetClient();
    const bool lobby = options.host ? hostLobby(options, server, texts) : joinLobby(options);
    NetClient* client = theNetClient;
    if (!lobby || !waitUntil([&] { return client->isStarted(); }, LOBBY_LIMIT))
        return fail("the game did not start");
    handOverToBattle(*game.level, *client);
    const int player = game.level->getMyPlayerNum();
    game.activate();
    const bool played = playBattle(game, options);
    if (options.host)
        lingerForTheGuest();
    game.deactivate();
    // The module ends the session it finds; the logs are complete once the
    // application has gone.
    server.release();
    game.application.reset();
    copyLogs(game, options, player);
    return played;
}
}

int main(int argc, char** argv)
{
    PeerOptions options;
    if (!parseOptions(argc, argv, options))
        return 1;
    return runPeer(options) ? 0 : 1;
}

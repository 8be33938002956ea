// One machine of a network battle, for the lock-step test that runs two of
// them as separate processes: the game set up in a copy of the staged
// installation, the lobby's part played as the front end plays it (host or
// join, a cooperative game of "sample_coop.mis", everybody ready), then the
// battle driven frame by frame at this machine's own frame time.  After
// every frame that ran a network cycle it appends the cycle and the battle's
// synchronisation string to its output, so two machines' outputs must be
// equal line for line.
//
//   tactic_level_peer host <port file> <output> <frame ms> <cycles> <log dir>
//                     [orders | battle | weather | trees | houses | pilots | gunner | placer | speed-key |
//                      commander | crew]
//   tactic_level_peer join <port file> <output> <frame ms> <cycles> <log dir>
//                     [draw after cycle | orders | battle | frags | weather | weather-without-rain | trees |
//                      trees-hidden | houses | houses-off | pilots | gunner | placer | speed-key | commander |
//                      crew | nudge <cycle> | battle-views]
//   tactic_level_peer save|resume ...   (PeerRestart.h: one machine, no network)
//
// The host writes its server's port into the port file; the joiner waits
// for it.  The host also plays the test's game-speed and pause plan.  A
// joiner given a cycle draws extra synchronised numbers after it, which
// must split the two battles from the next cycle on; one given "nudge" and
// a cycle lowers a unit's health after it, without a draw.  With "orders" both
// machines play the player's part too: each selects units and sends them to
// points and attacks by rectangle in cycles of its own plan, some of them
// the other machine's cycles.  With "battle" both play the cooperative sample
// battle ("sample_battle_coop.mis") and give its orders as a player gives
// them through the interface: the host sends the fighters ahead of the
// enemy's dive bombers and attacks a destroyer with a dragged rectangle, the
// joiner stops a destroyer from the action panel; the output ends with the
// battle's digest, losses and frags.  "frags" is the joiner's "battle" in
// which the player also holds Tab once a unit has died (or near the end),
// and lets go ten cycles later: what the scoreboard showed goes to standard
// error, so that the outputs stay comparable.  With "weather" the game is a planner
// game in the host's rainy network weather; its output begins with the bits
// of the weather record, and "weather-without-rain" makes that machine one
// that cannot show the rain (no "Rain" particle template), which must not
// part it from the other.  With "trees" the output begins with each
// forest's tree count, and "trees-hidden" makes that machine's player one
// who switched the trees off, which a network battle overrides: the map's
// tree entries must become trees on both machines.  With "houses" the output
// begins with the static objects the map's layout built, by name, and ends
// with the battle's digest; "houses-off" makes that machine's player one who
// switched the houses off, which a network battle overrides too.  Both
// machines then build the houses through the object cache (fast update off);
// before the digest come the counts of the cache's files, and what the cache
// holds once the battle has ended goes to standard error.  With "pilots"
// both machines play the cooperative sample battle while each machine's
// player flies a fighter of his side by player-plane commands (PeerPilots.h);
// the output ends with the battle's digest and each fighter's pilot and
// controls.  With "gunner" the guest's player mans the cruiser's
// anti-aircraft guns in the cooperative sample battle, and its guns are lost
// on both machines alike (PeerGunner.h); each cycle's line is followed by
// the seats and the cruiser's guns.  With "placer" both players of a planner
// game deploy the sample fleet battle and the guest works his placer
// (PeerPlacer.h); the output begins with each side's deployment and holds
// the stock and the digest after each of his commands.  With "speed-key" the
// guest presses the apostrophe while the host's speed holds (PeerSpeedKey.h);
// each cycle's line is followed by the machine's speed.  With "commander" the
// game is the cooperative commanded battle, whose host's player gives his
// orders with the mouse through the window system (PeerCommander.h); each
// cycle's line is followed by his selection, the ships' routes and the
// aircraft's targets.  "crew" is "battle" in which the host's player also
// launches a fighter from the carrier and the guest's player mans the
// cruiser's anti-aircraft gun and fires, with clicks and keys through the
// window system (PeerCrew.h); each cycle's line is followed by the players'
// selections, the deck and the guest's gun, and the output ends with the
// fighters launched.  "battle-views" is the guest's "battle" seen its own
// way: a smaller window, a frame drawn only now and then, and a camera that
// follows one unit after another (PeerViews.h).  Exit code 0 when the battle ran its
// cycles (and in a battle, every order could be given), 1 otherwise (the
// reason on standard error).

#include "PeerCommander.h"
#include "PeerCrew.h"
#include "PeerGunner.h"
#include "PeerPilots.h"
#include "PeerPlacer.h"
#include "PeerSpeedKey.h"
#include "PeerViews.h"
#include "PeerRestart.h"
#include "StagedGame.h"
#include "TLLoopbackGame.h"
#include "TLPlayerInterface.h"
#include "TLSceneChecks.h"

#include "ObjectAttribute.h"
#include "HostInitializer.h"
#include "NetClient.h"
#include "NetServer.h"
#include "TacticLevelModuleNetworkInfo.h"
#include "TLFragsWindow.h"
#include "TLSendToPointCommand.h"
#include "TLStaticObjectManager.h"
#include "TLTreeManager.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TLUnitSelection.h"
#include "TLCloudManager.h"
#include "TLWeather.h"
#include "TextConvert.h"
#include "TextSource.h"
#include "WeatherInfluence.h"

#include "OgreExt/GuiManager.h"
#include "OgreExt/Math.h"
#include "QMGuiCtrls/CListBoxGuiElementNew.h"
#include "OgreExt/ScreenProjection.h"

#include <OgreParticleSystemManager.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <thread>

namespace
{
const char* const COOPERATIVE_MISSION = "sample_coop.mis";
const char* const COOPERATIVE_BATTLE = "sample_battle_coop.mis";
// The battle's plan names units that must still be alive when their orders
// come: it is played from one seed (QM_LOCKSTEP_BATTLE_SEED, when set), so
// that it goes the same way each time.
constexpr std::uint32_t BATTLE_SEED = 4711;
// The host's network weather: it rains, and the speed and accuracy stay
// above their floors, so that the rain's factor shows in them.
constexpr int NETWORK_WEATHER = 1;
const char* const WEATHER_MAP = "sample_isle";

std::uint32_t battleSeed()
{
    const char* chosen = std::getenv("QM_LOCKSTEP_BATTLE_SEED");
    return chosen != nullptr ? static_cast<std::uint32_t>(std::strtoul(chosen, nullptr, 10)) : BATTLE_SEED;
}
// Wall-clock limits: the network is real, so waiting for the peer is too.
// A long battle gets more time by its cycles.
constexpr auto LOBBY_LIMIT = std::chrono::seconds(60);
constexpr auto BATTLE_LIMIT = std::chrono::seconds(240);
constexpr auto BATTLE_LIMIT_PER_CYCLE = std::chrono::milliseconds(400);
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
    // The cycle after which this machine alone lowers a unit's health.
    std::int32_t nudgeAfter = -1;
    bool orders = false;
    bool battle = false;
    bool frags = false;
    bool weather = false;
    bool withoutRain = false;
    bool trees = false;
    bool hideTrees = false;
    bool houses = false;
    bool hideHouses = false;
    bool pilots = false;
    bool gunner = false;
    bool placer = false;
    bool speedKey = false;
    bool commander = false;
    bool crew = false;
    bool views = false;

    const char* mission() const
    {
        if (commander)
            return peer_commander::COMMANDED_MISSION;
        return battle || pilots || gunner ? COOPERATIVE_BATTLE : COOPERATIVE_MISSION;
    }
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
        return fail("usage: host|join <port file> <output> <frame ms> <cycles> <log dir> "
                    "[draw after cycle | orders | battle | weather | weather-without-rain | trees | trees-hidden | "
                    "houses | houses-off | pilots | gunner | placer | speed-key | commander | crew | nudge <cycle> | battle-views]");
    options.host = std::string(argv[1]) == "host";
    options.portFile = argv[2];
    options.output = argv[3];
    options.frameMs = static_cast<std::uint32_t>(std::atoi(argv[4]));
    options.cycles = std::atoi(argv[5]);
    options.logDir = argv[6];
    if (argc > 7 && std::string(argv[7]) == "orders")
        options.orders = true;
    else if (argc > 7 && (std::string(argv[7]) == "battle" || std::string(argv[7]) == "frags" ||
                          std::string(argv[7]) == "crew"))
    {
        options.battle = true;
        options.frags = std::string(argv[7]) == "frags";
        options.crew = std::string(argv[7]) == "crew";
    }
    else if (argc > 7 && std::string(argv[7]) == "battle-views")
        options.battle = options.views = true;
    else if (argc > 7 && std::string(argv[7]).rfind("weather", 0) == 0)
    {
        options.weather = true;
        options.withoutRain = std::string(argv[7]) == "weather-without-rain";
    }
    else if (argc > 7 && std::string(argv[7]).rfind("trees", 0) == 0)
    {
        options.trees = true;
        options.hideTrees = std::string(argv[7]) == "trees-hidden";
    }
    else if (argc > 7 && std::string(argv[7]) == "pilots")
        options.pilots = true;
    else if (argc > 7 && std::string(argv[7]) == "gunner")
        options.gunner = true;
    else if (argc > 7 && std::string(argv[7]) == "placer")
        options.placer = true;
    else if (argc > 7 && std::string(argv[7]) == "speed-key")
        options.speedKey = true;
    else if (argc > 7 && std::string(argv[7]) == "commander")
        options.commander = true;
    else if (argc > 8 && std::string(argv[7]) == "nudge")
        options.nudgeAfter = std::atoi(argv[8]);
    else if (argc > 7 && std::string(argv[7]).rfind("houses", 0) == 0)
    {
        options.houses = true;
        options.hideHouses = std::string(argv[7]) == "houses-off";
    }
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
    // Only planner and simulator games take the host's weather.
    starter.setup(u"Lock-step test", 0, options.weather || options.placer ? NGT_SIMULATOR : NGT_COOPERATIVE,
                  u"Host");
    if (!starter.restart())
        return fail("the host cannot start its session");
    NetClient& client = *theNetClient;
    if (!waitUntil([&] { return client.getLocalPlayer() != nullptr; }, std::chrono::seconds(10)))
        return fail("the host's own client did not connect");
    NetGameDescription description;
    server->getGameDescription(description);
    description.setMissionName(options.mission());
    if (options.weather || options.placer)
    {
        // A map of its own: without one the battle falls back on the default
        // battle, whose player would take the guest's place.
        description.setMapName(WEATHER_MAP);
        if (options.weather)
            description.setWeatherIndex(NETWORK_WEATHER);
    }
    server->setGameDescription(description);
    if (options.battle || options.pilots || options.gunner || options.placer || options.commander)
        server->setStartSeed(battleSeed());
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
                return client.getLocalPlayer() != nullptr && description.getMissionName() == options.mission() &&
                       (!options.weather || description.getWeatherIndex() == NETWORK_WEATHER);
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

// The cooperative sample battle's speed and pause plan, on the host.
void playBattleHostPlan(TacticLevelModule& level, std::int32_t cycle)
{
    if (cycle == 20)
        level.sendSetGameSpeed(3.0f);
    else if (cycle == 600)
        level.sendSetPause(true);
    else if (cycle == 650)
        level.sendSetPause(false);
}

// The cooperative sample battle's orders, given as a player gives them: the
// host (player 0) sends the fighters ahead of the enemy's dive bombers and
// drags a rectangle over a destroyer to attack it with the cruiser; the
// joiner (player 2, who commands the same side) stops a destroyer from the
// action panel once the panel shows his selection.
class BattleOrders
{
public:
    static constexpr std::int32_t FIGHTERS_CYCLE = 60;
    static constexpr std::int32_t RECTANGLE_CYCLE = 230;
    static constexpr std::int32_t STOP_CYCLE = 300;

    BattleOrders(TacticLevelModule& level, bool host) : mLevel(level), mHost(host) {}

    // The orders due after the cycle just run; false, with the reason on
    // standard error, when one of them cannot be given.
    bool play(std::int32_t cycle)
    {
        if (mHost && cycle == FIGHTERS_CYCLE)
            return sendFightersAhead();
        if (mHost && cycle == RECTANGLE_CYCLE)
            return attackByRectangle("Cruiser1", "Destroyer2");
        if (!mHost && cycle == STOP_CYCLE)
        {
            if (!alive("Destroyer1"))
                return fail("Destroyer1 is gone before the joiner's Stop order");
            select({"Destroyer1"});
        }
        if (!mHost && cycle > STOP_CYCLE && !mStopClicked)
            clickStopWhenShown(cycle);
        return true;
    }

    // Whether a machine that draws only what its hands need draws the
    // frames after the cycle: the host's rectangle and the joiner's Stop
    // work on the view and the panel he sees.
    bool draws(std::int32_t cycle) const
    {
        if (mHost)
            return cycle >= RECTANGLE_CYCLE - 1 && cycle <= RECTANGLE_CYCLE + 2;
        return cycle >= STOP_CYCLE - 1 && (!mStopClicked || cycle <= mStopClickedAt + 2);
    }

    // Empty when every order of this machine's plan was given.
    std::string missing(std::int32_t lastCycle) const
    {
        if (!mHost && lastCycle > STOP_CYCLE && !mStopClicked)
            return "the action panel never showed \"Stop\" for the joiner's destroyer";
        return std::string();
    }

private:
    TLUnitRef unit(const std::string& name) const { return mLevel.getUnitManager()->getUnit(name, false); }
    bool alive(const std::string& name) const
    {
        const TLUnitRef found = unit(name);
        return found && !found->isDead();
    }

    void select(std::initializer_list<const char*> names)
    {
        const std::string me = std::to_string(mLevel.getMyPlayerNum());
        player_hands::runScript("tl_unselect_all (" + me + ")");
        for (const char* name : names)
            player_hands::runScript("tl_select_unit (" + me + ", '" + name + "')");
    }

    bool sendFightersAhead()
    {
        Ogre::Vector3 centre = Ogre::Vector3::ZERO;
        Ogre::Vector3 heading = Ogre::Vector3::ZERO;
        int count = 0;
        for (const char* name : {"Divebomber1", "Divebomber2"})
            if (alive(name))
            {
                const TLUnitRef bomber = unit(name);
                centre += bomber->getPosition();
                heading += bomber->getOrientation() * Ogre::Vector3::NEGATIVE_UNIT_Z;
                ++count;
            }
        if (count == 0)
            return fail("no dive bomber is left to send the fighters ahead of");
        heading.y = 0.0f;
        const Ogre::Vector3 goal = centre / static_cast<float>(count) + heading.normalisedCopy() * AHEAD;
        select({"Fighter1", "Fighter2"});
        player_hands::runScript("tl_send_units_to_point ({x = " + std::to_string(goal.x) + ", y = " +
                                std::to_string(goal.y) + ", z = " + std::to_string(goal.z) + "}, 1)");
        return true;
    }

    // The player looks down on the target and drags a rectangle around it.
    bool attackByRectangle(const char* attacker, const char* targetName)
    {
        if (!alive(targetName))
            return fail(std::string(targetName) + " is gone before the rectangle attack");
        const Ogre::Vector3 place = unit(targetName)->getPosition();
        Ogre::Camera& camera = *mLevel.getCamera();
        lookDownOn(camera, place, EYE_HEIGHT);
        const Ogre::Vector2 at = player_hands::screenPlace(camera, place);
        const Ogre::Vector2 half(RECTANGLE_HALF, RECTANGLE_HALF);
        select({attacker});
        if (!player_hands::dragSelectionFrame(at - half, at + half))
            return fail("the game has no mouse events for its scripts");
        player_hands::runScript("tl_select_by_rect (1, false, true)");
        return true;
    }

    void clickStopWhenShown(std::int32_t cycle)
    {
        if (OgreExt::ButtonGuiElement* stop = player_hands::actionButton(mLevel, "Stop"))
        {
            player_hands::click(*stop);
            mStopClicked = true;
            mStopClickedAt = cycle;
            std::cerr << "tactic_level_peer: \"Stop\" clicked after cycle " << cycle << std::endl;
        }
    }

    // How far ahead of the dive bombers the fighters go, and the height of
    // the camera the player drags the rectangle under.
    static constexpr float AHEAD = 800.0f;
    static constexpr float EYE_HEIGHT = 1500.0f;
    static constexpr float RECTANGLE_HALF = 0.06f;

    TacticLevelModule& mLevel;
    const bool mHost;
    bool mStopClicked = false;
    std::int32_t mStopClickedAt = -1;
};

// The joiner's look at the scoreboard: Tab held through the window system
// once the battle has a death (or twenty cycles before the end), let go ten
// cycles later; each change of what shows is written to standard error.
class FragsLook
{
public:
    static constexpr std::int32_t HOLD_CYCLES = 10;
    static constexpr std::int32_t LATEST_FROM_END = 20;

    FragsLook(TacticLevelModule& level, const Ogre::RenderWindow& window, std::int32_t cycles)
        : mLevel(level), mHands(window), mCycles(cycles)
    {
    }

    void look(std::int32_t executed, std::int32_t cycle)
    {
        const TLUnitManager& units = *mLevel.getUnitManager();
        std::int32_t deaths = 0;
        for (std::int32_t player = 0; player < TLUnitManager::PLAYER_SLOTS; ++player)
            deaths += units.getDeaths(player);
        if (mHeldAt < 0 && (deaths > 0 || executed >= mCycles - LATEST_FROM_END))
        {
            mHands.hold({SDL_SCANCODE_TAB});
            mHeldAt = executed;
            std::cerr << "tactic_level_peer: Tab held after cycle " << cycle << " with " << deaths << " deaths"
                      << std::endl;
        }
        else if (mHeldAt >= 0 && !mLetGo && executed >= mHeldAt + HOLD_CYCLES)
        {
            mHands.letGo({SDL_SCANCODE_TAB});
            mLetGo = true;
        }
        const bool shown = theTLFragsWindow != nullptr && theTLFragsWindow->isShown();
        if (shown == mShown)
            return;
        mShown = shown;
        std::cerr << "tactic_level_peer: frags " << (shown ? "shown" : "hidden") << " after cycle " << cycle;
        if (shown)
            writeColumns();
        std::cerr << std::endl;
    }

private:
    static void writeColumns()
    {
        for (const char* name : TLFragsWindow::COLUMN_NAMES)
        {
            const auto* list = dynamic_cast<QM::CListBoxGuiElementNew*>(
                OgreExt::GuiManager::getSingleton().findGuiElement(name));
            std::cerr << " " << name << ":";
            for (int i = 0; list != nullptr && i < list->getItemCount(); ++i)
                std::cerr << (i == 0 ? " " : "|") << utf16ToUtf8(list->getItem(i));
        }
    }

    TacticLevelModule& mLevel;
    player_hands::WindowHands mHands;
    const std::int32_t mCycles;
    std::int32_t mHeldAt = -1;
    bool mLetGo = false;
    bool mShown = false;
};

// What both machines must end with: the battle's digest, the losses of both
// sides and every player's frags.
void writeBattleEnd(std::ostream& output, const TacticLevelModule& level)
{
    const TLUnitManager& units = *level.getUnitManager();
    output << "digest:\n" << level.battleDigest() << "\n";
    for (const auto& [title, losses] : {std::make_pair("PlayerLosses", &units.PlayerLosses),
                                        std::make_pair("EnemyLosses", &units.EnemyLosses)})
    {
        output << title << ":";
        for (const auto& [kind, count] : *losses)
            output << " " << kind << "=" << count;
        output << "\n";
    }
    for (const bool frags : {true, false})
    {
        output << (frags ? "frags:" : "deaths:");
        for (std::int32_t player = 0; player < TLUnitManager::PLAYER_SLOTS; ++player)
            output << " " << (frags ? units.getFrags(player) : units.getDeaths(player));
        output << "\n";
    }
}

// The weather record bit for bit and its report on one line: a machine
// that computed one coefficient otherwise parts from the other at once.
void writeWeather(std::ostream& output, const TacticLevelModule& level)
{
    const WeatherInfluence& record = level.getWeatherInfluence();
    output << "weather:" << std::hex;
    for (const float field : {record.distCyclone, record.distCloud, record.airCoefVelocity, record.shipCoefVelocity,
                              record.airCoefAccuracy, record.shipCoefAccuracy, record.shipCoefAngles,
                              record.airCoefVisibility, record.shipCoefVisibility})
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &field, sizeof bits);
        output << " " << bits;
    }
    std::string report = utf16ToUtf8(record.infoWeather);
    std::replace(report.begin(), report.end(), '\n', '|');
    output << std::dec << " " << report << "\n";
    std::cerr << "tactic_level_peer: rain system "
              << (theTLWeather != nullptr && theTLWeather->getRainSystem() != nullptr ? "shown" : "none") << std::endl;
    const TLCloudManager* clouds = level.getCloudManager();
    std::cerr << "tactic_level_peer: clouds " << (clouds != nullptr ? clouds->getClouds().size() : 0u) << std::endl;
}

// One line of a manager's entries as `describe` writes each, or that there
// is no such manager.
template <class Entries, class Describe>
void writeEntries(std::ostream& output, const char* title, const Entries* entries, Describe describe)
{
    output << title << ":";
    if (entries == nullptr)
        output << " none";
    else
        for (const auto& entry : *entries)
            describe(entry);
    output << "\n";
}

// Each forest's tree count.
void writeTrees(std::ostream& output, const TacticLevelModule& level)
{
    const TLTreeManager* trees = level.getTreeManager();
    writeEntries(output, "trees", trees != nullptr ? &trees->getForests() : nullptr, [&](const auto& entry) {
        output << " " << entry.first << " " << entry.second->getTreeCounter();
    });
}

// The static objects the layout built, by name.
void writeHouses(std::ostream& output, const TacticLevelModule& level)
{
    const TLStaticObjectManager* statics = level.getStaticObjectManager();
    writeEntries(output, "houses", statics != nullptr ? &statics->getObjects() : nullptr,
                 [&](const auto& entry) { output << " " << entry.first; });
}

// The files of the battle's object cache with `extension`.
int cacheFileCount(const StagedGame& game, const std::string& extension)
{
    std::error_code error;
    int count = 0;
    for (const auto& entry : fs::directory_iterator(game.installation.path("data/modules/tl/objectcache"), error))
        count += entry.path().extension() == extension ? 1 : 0;
    return count;
}

// This machine alone takes a hundredth of the first living unit's health,
// drawing nothing: only the units' state tells the machines apart.
bool nudgeHealth(TacticLevelModule& level)
{
    for (TLUnit* unit : level.getUnitManager()->getUnitsInNameOrder())
    {
        if (unit != nullptr && !unit->isDead() && unit->getHealth() > 1.0f)
        {
            std::cerr << "tactic_level_peer: nudging " << unit->Name << std::endl;
            unit->setHealth(unit->getHealth() * 0.99f);
            return true;
        }
    }
    return false;
}

bool playBattle(StagedGame& game, const PeerOptions& options, peer_pilots::Pilots* pilots,
                peer_gunner::Gunner* gunner, peer_placer::Deployers* deployers,
                peer_commander::Commander* commander)
{
    NetClient& client = *theNetClient;
    std::ofstream output(options.output);
    std::int32_t executed = 0;
    const auto deadline =
        std::chrono::steady_clock::now() + std::max<std::chrono::milliseconds>(BATTLE_LIMIT, BATTLE_LIMIT_PER_CYCLE * options.cycles);
    BattleOrders battleOrders(*game.level, options.host);
    std::unique_ptr<FragsLook> fragsLook;
    if (options.frags)
        fragsLook = std::make_unique<FragsLook>(*game.level, game.window(), options.cycles);
    std::unique_ptr<peer_speed_key::SpeedKey> speedKey;
    if (options.speedKey)
        speedKey = std::make_unique<peer_speed_key::SpeedKey>(*game.level, game.window(), !options.host);
    std::unique_ptr<peer_crew::Crew> crew;
    if (options.crew)
        crew = std::make_unique<peer_crew::Crew>(*game.level, game.window(), options.host);
    std::unique_ptr<peer_views::GuestViews> views;
    if (options.views)
        views = std::make_unique<peer_views::GuestViews>(*game.level);
    std::int32_t lastCycle = -1;
    if (options.weather)
        writeWeather(output, *game.level);
    if (options.trees)
        writeTrees(output, *game.level);
    if (options.houses)
        writeHouses(output, *game.level);
    if (deployers != nullptr)
        deployers->writeState(output, "deployed");
    while (executed < options.cycles)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return fail("only " + std::to_string(executed) + " cycles ran in time");
        const std::int32_t cycle = client.getCurrentCycle();
        // The commander's and the crew's machines draw only what their
        // hands need.
        bool drawn = commander == nullptr || commander->draws(lastCycle);
        if (crew)
            drawn = crew->draws(lastCycle) || battleOrders.draws(lastCycle);
        if (views)
            drawn = views->draws();
        const bool ran = drawn ? game.frame() : views ? game.stepUndrawn() : game.step();
        if (!ran)
            return fail("the battle's frame loop ended");
        if (client.getCurrentCycle() == cycle)
        {
            // A machine that gave up has gone: the cycles would never come.
            if (!client.isConnected() || client.getPlayerCount() < 2)
                return fail("the other machine left after cycle " + std::to_string(lastCycle));
            // Waiting for the other machine: give it the processor.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        ++executed;
        lastCycle = cycle;
        output << cycle << " " << game.level->buildSynchroString("TacticLevelModule::frameStarted") << "\n";
        if (options.host)
            options.battle ? playBattleHostPlan(*game.level, cycle) : playHostPlan(*game.level, cycle);
        if (options.orders)
            playOrderPlan(*game.level, options.host, cycle);
        if (options.battle && !battleOrders.play(cycle))
            return false;
        if (pilots != nullptr)
            pilots->play(cycle);
        if (views)
            views->look(cycle);
        if (gunner != nullptr)
        {
            gunner->write(output, cycle);
            gunner->play(cycle);
        }
        if (fragsLook)
            fragsLook->look(executed, cycle);
        if (crew)
        {
            crew->write(output, cycle);
            crew->play(cycle);
        }
        if (speedKey)
        {
            speedKey->write(output, cycle);
            speedKey->play(cycle);
        }
        if (commander != nullptr)
        {
            commander->write(output, cycle);
            if (!commander->play(cycle))
                return false;
        }
        if (deployers != nullptr)
        {
            deployers->write(output, cycle);
            deployers->look(cycle);
            if (!deployers->play(cycle))
                return false;
        }
        if (cycle == options.extraDrawAfter)
            for (int draw = 0; draw < EXTRA_DRAWS; ++draw)
                OgreExt::Math::UnitRandom();
        if (cycle == options.nudgeAfter && !nudgeHealth(*game.level))
            return fail("no unit to nudge after cycle " + std::to_string(cycle));
    }
    if (speedKey && !speedKey->missing(lastCycle).empty())
        return fail(speedKey->missing(lastCycle));
    if (commander != nullptr && !commander->missing(lastCycle).empty())
        return fail(commander->missing(lastCycle));
    // The units the battle made, by name: the script names its own by a draw.
    output << "units:";
    for (const auto& entry : game.level->getUnitManager()->getUnits())
        output << " " << entry.first;
    output << "\n";
    if (options.houses)
        output << "cache: " << cacheFileCount(game, ".sog") << " levels " << cacheFileCount(game, ".svb")
               << " clusters\ndigest:\n"
               << game.level->battleDigest() << "\n";
    if (pilots != nullptr)
    {
        writeBattleEnd(output, *game.level);
        pilots->write(output);
    }
    if (!options.battle)
        return true;
    writeBattleEnd(output, *game.level);
    if (views)
        views->writeEnd(std::cerr);
    if (crew)
    {
        crew->writeEnd(output);
        if (!crew->missing(lastCycle).empty())
            return fail(crew->missing(lastCycle));
    }
    const std::string missing = battleOrders.missing(lastCycle);
    return missing.empty() || fail(missing);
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

// Both players of the planner game deploy: every machine hands over the
// battle with its own player and sets both deploy flags, as the strategic
// level of each would.
bool handOverDeployment(StagedGame& game, int player)
{
    const ObjectAttributeRef battle = peer_placer::fleetBattleFor(player);
    if (!battle)
        return false;
    game.application->getInterModuleData() = battle;
    for (int deploying = 0; deploying < peer_placer::DEPLOYING_PLAYERS; ++deploying)
        game.level->setDeployModeFlag(deploying, true);
    return true;
}

bool runPeer(const PeerOptions& options)
{
    StagedGame game(false, options.views ? StagedGame::SMALL_WINDOW : StagedGame::WINDOW);
    if (!game.ready())
        return fail("the game could not be set up in the staged installation");
    game.frameMs = options.frameMs;
    std::cerr << "window: " << game.window().getWidth() << " x " << game.window().getHeight() << std::endl;
    if (options.withoutRain)
    {
        Ogre::ParticleSystemManager& particles = Ogre::ParticleSystemManager::getSingleton();
        if (particles.getTemplate("Rain") == nullptr)
            return fail("the staged game has no \"Rain\" particle template to take away");
        particles.removeTemplate("Rain");
    }
    // The sample configuration keeps the network log off.
    const ObjectAttributeRef config(game.application->getConfig());
    if (options.hideTrees)
        getChildAttribute<BooleanAttribute>(getChildObject(config, "TLevel", true), "ShowTrees", true)->setValue(false);
    // Each machine's clouds come from its own numbers: the host's weather
    // shows them on both.
    if (options.weather)
        getChildAttribute<BooleanAttribute>(getChildObject(config, "TLevel", true), "ShowClouds", true)->setValue(true);
    if (options.hideHouses)
        getChildAttribute<BooleanAttribute>(getChildObject(config, "TLevel", true), "HaveHouses", true)->setValue(false);
    // The houses go through the object cache: written, read back and streamed.
    if (options.houses)
        getChildAttribute<BooleanAttribute>(getChildObject(config, "TLevel", true), "SOFastUpdateEnabled", true)
            ->setValue(false);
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
    if (options.placer && !handOverDeployment(game, player))
        return fail("the sample fleet battle cannot be handed over");
    game.activate();
    std::unique_ptr<peer_pilots::Pilots> pilots;
    if (options.pilots)
        pilots = std::make_unique<peer_pilots::Pilots>(*game.level, *client);
    std::unique_ptr<peer_gunner::Gunner> gunner;
    if (options.gunner)
        gunner = std::make_unique<peer_gunner::Gunner>(*game.level, game.window(), !options.host);
    std::unique_ptr<peer_placer::Deployers> deployers;
    if (options.placer)
        deployers = std::make_unique<peer_placer::Deployers>(*game.level, !options.host);
    std::unique_ptr<peer_commander::Commander> commander;
    if (options.commander)
        commander = std::make_unique<peer_commander::Commander>(*game.level, game.window(), options.host);
    const bool played = pilots && !pilots->takeOver()
                            ? fail("the fighters could not be handed to their players")
                            : playBattle(game, options, pilots.get(), gunner.get(), deployers.get(), commander.get());
    if (options.host)
        lingerForTheGuest();
    game.deactivate();
    pilots.reset();
    if (options.houses)
        std::cerr << "tactic_level_peer: cache after the battle: " << cacheFileCount(game, ".sog") + cacheFileCount(game, ".svb")
                  << " files" << std::endl;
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
    bool restarted = false;
    if (peer_restart::runRestartMode(argc, argv, restarted))
        return restarted ? 0 : 1;
    PeerOptions options;
    if (!parseOptions(argc, argv, options))
        return 1;
    return runPeer(options) ? 0 : 1;
}

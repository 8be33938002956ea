// The cockpits' commands in a network battle: which cockpit is active, the
// gun's fire and its angles change only when the command's cycle runs.

#include "TLLoopbackBattle.h"

#include "NetDataChunk.h"
#include "TLCannonUnit.h"
#include "NetClientListener.h"
#include "TLCockpitCommand.h"
#include "TLSynchroString.h"
#include "TLUnit.h"
#include "TLUnitCockpit.h"
#include "TLUnitCockpitManager.h"
#include "TLUnitManager.h"

#include <OgreRoot.h>
#include <OgreSceneManager.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr std::uint32_t PLAYER_GUN = TLUnit::UF_INACTIVE | TLUnit::UF_PLAYER_FLOWN;

// The guest's machine beside the host's battle: a unit world of its own in a
// scene of its own, changed only by what the guest's client runs in each
// cycle through the battle's command table, as the guest's battle would run
// it.  While it runs, it is the process's unit world, client and player, so
// what its units send goes out through the guest's client.
class GuestMachine : public NetClientListener
{
public:
    GuestMachine(TacticLevelModule& battle, NetClient& client)
        : mBattle(battle), mClient(client), mPlayer(static_cast<int>(client.getLocalPlayerIndex())),
          mScene(Ogre::Root::getSingleton().createSceneManager()), mRoot(mScene->getRootSceneNode()->createChildSceneNode())
    {
        TLUnitManager* hostUnits = theTLUnitManager;
        units = std::make_unique<TLUnitManager>(ObjectAttributeRef(), mScene, mRoot);
        theTLUnitManager = hostUnits;
        mClient.addListener(this);
    }
    ~GuestMachine() override
    {
        mClient.removeListener(this);
        {
            const Scope scope(*this);
            units.reset();
        }
        Ogre::Root::getSingleton().destroySceneManager(mScene);
    }
    GuestMachine(const GuestMachine&) = delete;
    GuestMachine& operator=(const GuestMachine&) = delete;

    void onDataReceived(std::uint16_t kind, const NetDataChunk& chunk) override
    {
        const Scope scope(*this);
        mBattle.getCommands().receive(kind, chunk);
    }
    Ogre::SceneNode* unitRoot() const { return mRoot; }

    // The machine's world while it lives.
    class Scope
    {
    public:
        explicit Scope(GuestMachine& machine)
            : mMachine(machine), mUnits(theTLUnitManager), mClient(theNetClient),
              mPlayer(machine.mBattle.getMyPlayerNum())
        {
            theTLUnitManager = machine.units.get();
            theNetClient = &machine.mClient;
            machine.mBattle.setMyPlayer(machine.mPlayer);
        }
        ~Scope()
        {
            theTLUnitManager = mUnits;
            theNetClient = mClient;
            mMachine.mBattle.setMyPlayer(mPlayer);
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        GuestMachine& mMachine;
        TLUnitManager* mUnits;
        NetClient* mClient;
        int mPlayer;
    };

    std::unique_ptr<TLUnitManager> units;

private:
    TacticLevelModule& mBattle;
    NetClient& mClient;
    int mPlayer;
    Ogre::SceneManager* mScene;
    Ogre::SceneNode* mRoot;
};

// The sums two machines compare, over one unit world.  The synchronised
// table's position is left out: both worlds here draw from the process's one
// table.
std::string unitsSynchroString(const TLUnitManager& units)
{
    TLSynchroState state;
    state.units = &units.getUnitsInNameOrder();
    state.updateListSize = units.getUpdateList().size();
    static const std::regex tablePosition(" (Rnd|I) = [0-9]+");
    return std::regex_replace(TLSynchroString::build("", state), tablePosition, "");
}

// A machine's cockpit state as the battle sees it: the active cockpit, then
// each gun's player flags and turret angles.
std::string cockpitState(TLUnit& ship, const std::vector<TLCannonUnit*>& shipGuns)
{
    std::ostringstream out;
    out << ship.getCockpitManager(true)->getCurrentIndex();
    for (TLCannonUnit* gun : shipGuns)
    {
        float yaw = 0.0f;
        float pitch = 0.0f;
        gun->getTurretAngles(yaw, pitch);
        out << " | " << (gun->Flags & PLAYER_GUN) << ' ' << yaw << ' ' << pitch;
    }
    return out.str();
}

class TacticLevelCockpitCommandsTest : public LoopbackBattleTest
{
protected:
    // The battle with one guest at cycle 3, and the host player's cruiser
    // with three anti-aircraft guns and their cockpits.
    void start()
    {
        provideShipGunViews();
        startGame(1, false);
        ASSERT_TRUE(runCyclesUntil(3));
        cruiser = buildCruiser(env.module->getUnitRoot(), guns);
        ASSERT_EQ(3, cockpitsOf().getCockpitCount());
        guestSaw = std::make_unique<clienttest::RecordingListener>(guests.front().get());
        guests.front()->addListener(guestSaw.get());
    }
    // The host player's cruiser with three anti-aircraft guns and their
    // cockpits, made in the unit world of theTLUnitManager under `root`.
    TLUnit* buildCruiser(Ogre::SceneNode* root, std::vector<TLCannonUnit*>& cruiserGuns)
    {
        const auto player = static_cast<std::int32_t>(host->getLocalPlayerIndex());
        TLUnit* ship = add(new TLUnit("cruiser", makeObjectAttribute("net_cruiser"), root), player);
        ship->Flags |= TLUnit::UF_SHIP;
        const ObjectAttributeRef cockpits = makeObjectAttribute("Cockpits");
        for (const char* slot : {"AA", "AA2", "AA3"})
        {
            auto* gun = new TLCannonUnit(std::string("cruiser_") + slot, makeObjectAttribute("sample_aa"),
                                         ship->getSceneNode());
            add(gun, player);
            gun->TemplateName = "sample_aa";
            gun->SlotName = slot;
            ship->addSubUnit(gun);
            cruiserGuns.push_back(gun);
            getChildObject(cockpits, std::string("Cockpit_") + slot, true)
                ->createChild(ATTR_STRING, "SubstitutedPort")
                ->fromString(slot);
        }
        ship->getCockpitManager(true)->createCockpits(cockpits);
        return ship;
    }
    // The guest's machine with its twin of the cruiser.
    void startGuestMachine()
    {
        guestMachine = std::make_unique<GuestMachine>(*env.module, *guests.front());
        const GuestMachine::Scope scope(*guestMachine);
        guestCruiser = buildCruiser(guestMachine->unitRoot(), guestGuns);
    }
    void TearDown() override
    {
        guestMachine.reset();
        if (guestSaw && !guests.empty())
            guests.front()->removeListener(guestSaw.get());
        LoopbackBattleTest::TearDown();
    }
    // The commands of `kind` as a machine ran them: cycle and bytes.
    static std::vector<std::pair<std::int32_t, Bytes>> runsOf(clienttest::RecordingListener& seen,
                                                                           std::uint16_t kind)
    {
        return seen.read<std::vector<std::pair<std::int32_t, Bytes>>>([&] {
            std::vector<std::pair<std::int32_t, Bytes>> runs;
            for (const clienttest::RanCommand& command : seen.ran)
                if (command.kind == kind)
                    runs.emplace_back(command.cycle, command.bytes);
            return runs;
        });
    }
    template <class Unit>
    Unit* add(Unit* unit, std::int32_t player)
    {
        unit->PlayerID = player;
        unit->Flags = TLUnit::UF_SELECTABLE | TLUnit::UF_UPDATEABLE;
        theTLUnitManager->add(TLUnitRef(unit));
        return unit;
    }
    TLUnitCockpitManager& cockpitsOf() { return *cruiser->getCockpitManager(true); }
    // A cycle in which the guest, as its frame loop would, first runs the
    // commands of the cycle the server has closed for it.
    // With the guest's machine, its units then take the cycle's step as the
    // host's battle takes it, and each machine's state is kept by the cycle
    // it ran.  `alsoSend` gives what the guest sends in the cycle.
    bool runBothCycle(const std::function<void(NetClient&)>& alsoSend = {})
    {
        const std::int32_t cycle = host->getCurrentCycle();
        const bool ran = runCycle([&](std::size_t guest) {
            NetClient& machine = *guests[guest];
            // The server's close of the cycle may still be on its way.
            if (!clienttest::eventually([&] { return machine.isCycleReady(); }))
                return;
            const std::int32_t guestCycle = machine.getCurrentCycle();
            machine.processMessages();
            if (guestMachine)
            {
                const GuestMachine::Scope scope(*guestMachine);
                guestMachine->units->update(CYCLE_STEP);
                guestStates[guestCycle] = machineState(*guestCruiser, guestGuns, *guestMachine->units);
            }
            if (alsoSend)
                alsoSend(machine);
        }, CYCLE_STEP);
        if (guestMachine)
            hostStates[cycle] = machineState(*cruiser, guns, *theTLUnitManager);
        return ran;
    }
    static std::string machineState(TLUnit& ship, const std::vector<TLCannonUnit*>& shipGuns, const TLUnitManager& units)
    {
        return cockpitState(ship, shipGuns) + " #" + unitsSynchroString(units);
    }
    // Runs cycles until a command of `kind` ran; the cycle it ran in.
    std::int32_t runUntilRun(std::uint16_t kind)
    {
        const std::size_t before = cyclesOfKind(kind).size();
        for (int i = 0; i < 6 && cyclesOfKind(kind).size() == before; ++i)
            EXPECT_TRUE(runBothCycle());
        const std::vector<std::int32_t> cycles = cyclesOfKind(kind);
        return cycles.size() > before ? cycles.back() : -1;
    }

    TLUnit* cruiser = nullptr;
    std::vector<TLCannonUnit*> guns;
    // Hears the guest's client: what the other machine ran in which cycle.
    std::unique_ptr<clienttest::RecordingListener> guestSaw;
    std::unique_ptr<GuestMachine> guestMachine;
    static constexpr float CYCLE_STEP = 0.03f;
    // Each machine's state after the cycle it ran, by cycle.
    std::map<std::int32_t, std::string> hostStates;
    std::map<std::int32_t, std::string> guestStates;
    TLUnit* guestCruiser = nullptr;
    std::vector<TLCannonUnit*> guestGuns;
};

TEST_F(TacticLevelCockpitCommandsTest, TheActiveCockpitChangesInItsCommandsCycle)
{
    start();
    ASSERT_TRUE(cockpitsOf().setActiveCockpit(1));
    // Sent, not run: every machine runs it in the same cycle.
    EXPECT_EQ(-1, cockpitsOf().getCurrentIndex());
    const std::int32_t ranIn = runUntilRun(TLCockpitCommand::SET_ACTIVE_COCKPIT);
    ASSERT_GT(ranIn, 3);
    EXPECT_EQ(1, cockpitsOf().getCurrentIndex());
    EXPECT_EQ(PLAYER_GUN, guns[1]->Flags & PLAYER_GUN);
    EXPECT_EQ(0u, guns[0]->Flags & PLAYER_GUN);
    // The switch stopped the cockpit's fire through a command of its own,
    // which runs in a later cycle.
    EXPECT_GT(runUntilRun(TLCockpitCommand::FIRE_FROM_COCKPIT), ranIn);

    // The gun turns when its angles' command runs.
    TLUnitCockpit& cockpit = *cockpitsOf().getCurrentCockpit();
    cockpit.hasTurret = true;
    cockpit.setCockpitOrientation(0.3f, 0.1f, TLUnitCockpit::NO_LIMITS);
    float yaw = 0.0f;
    float pitch = 0.0f;
    ASSERT_GT(runUntilRun(TLCockpitCommand::FORCED_SET_ORIENTATION), ranIn);
    guns[1]->getTurretAngles(yaw, pitch);
    EXPECT_FLOAT_EQ(0.3f, yaw);
    EXPECT_FLOAT_EQ(0.1f, pitch);

    // An index past the list leaves none; -2 sends nothing.
    ASSERT_TRUE(cockpitsOf().setActiveCockpit(7));
    ASSERT_GT(runUntilRun(TLCockpitCommand::SET_ACTIVE_COCKPIT), ranIn);
    EXPECT_EQ(-1, cockpitsOf().getCurrentIndex());
    EXPECT_EQ(0u, guns[1]->Flags & PLAYER_GUN);
    const std::size_t sent = cyclesOfKind(TLCockpitCommand::SET_ACTIVE_COCKPIT).size();
    EXPECT_FALSE(cockpitsOf().setActiveCockpit(TLUnitCockpitManager::NO_COCKPIT));
    ASSERT_TRUE(runBothCycle());
    ASSERT_TRUE(runBothCycle());
    ASSERT_TRUE(runBothCycle());
    EXPECT_EQ(sent, cyclesOfKind(TLCockpitCommand::SET_ACTIVE_COCKPIT).size());

    // The other machine got every command in the same cycle with the same
    // bytes, so its battle changes alike.
    for (const auto kind : {TLCockpitCommand::SET_ACTIVE_COCKPIT, TLCockpitCommand::FIRE_FROM_COCKPIT,
                            TLCockpitCommand::FORCED_SET_ORIENTATION})
    {
        // The guest hears a cycle's commands as it ends its next one.
        for (int i = 0; i < 5 && runsOf(*guestSaw, kind).size() < runsOf(*witness, kind).size(); ++i)
            ASSERT_TRUE(runBothCycle());
        EXPECT_EQ(runsOf(*witness, kind), runsOf(*guestSaw, kind)) << kind;
    }
}

TEST_F(TacticLevelCockpitCommandsTest, AChunkCutShortIsDroppedWithItsLogLine)
{
    start();
    struct Case
    {
        std::uint16_t kind;
        std::vector<std::uint8_t> payload;
    };
    const std::uint8_t nan[4] = {0x00, 0x00, 0xC0, 0x7F};
    const Case cases[] = {
        // A name longer than the chunk.
        {TLCockpitCommand::SET_ACTIVE_COCKPIT, {7, 0, 'c', 'r', 'u'}},
        // The index missing.
        {TLCockpitCommand::SET_ACTIVE_COCKPIT, {7, 0, 'c', 'r', 'u', 'i', 's', 'e', 'r'}},
        // The fire byte missing.
        {TLCockpitCommand::FIRE_FROM_COCKPIT, {0, 0, 1, 0, 0, 0}},
        // An angle that is not a number.
        {TLCockpitCommand::FORCED_SET_ORIENTATION, {0, 0, 0, 0, 0, 0, nan[0], nan[1], nan[2], nan[3]}},
    };
    for (const Case& c : cases)
    {
        log.clear();
        NetDataChunk chunk;
        chunk.player = static_cast<std::uint8_t>(guests[0]->getLocalPlayerIndex());
        std::copy(c.payload.begin(), c.payload.end(), chunk.data);
        chunk.size = static_cast<std::uint16_t>(c.payload.size());
        const std::size_t ranBefore = cyclesOfKind(c.kind).size();
        ASSERT_TRUE(runCycle([&](std::size_t) { guestSendsChunk(*guests[0], c.kind, chunk); }));
        for (int i = 0; i < 4 && cyclesOfKind(c.kind).size() == ranBefore; ++i)
            ASSERT_TRUE(runCycle());
        EXPECT_TRUE(log.contains("dropped")) << c.kind;
        EXPECT_EQ(-1, cockpitsOf().getCurrentIndex());
    }
}
}

namespace
{
TEST_F(TacticLevelCockpitCommandsTest, BothMachinesSwitchAndTurnTheSameCockpitInTheSameCycle)
{
    start();
    startGuestMachine();
    ASSERT_EQ(3, guestCruiser->getCockpitManager(true)->getCockpitCount());
    ASSERT_EQ(machineState(*cruiser, guns, *theTLUnitManager),
              machineState(*guestCruiser, guestGuns, *guestMachine->units));
    // Cycles until the guest has run every command of `kind` the host ran;
    // both then ran them in the same cycles with the same bytes.
    const auto bothRan = [&](std::uint16_t kind) {
        for (int i = 0; i < 6 && runsOf(*guestSaw, kind).size() < runsOf(*witness, kind).size(); ++i)
            EXPECT_TRUE(runBothCycle());
        EXPECT_EQ(runsOf(*witness, kind), runsOf(*guestSaw, kind)) << kind;
    };
    // Every cycle both machines ran left them alike.
    const auto expectAlike = [&](const char* step) {
        std::size_t compared = 0;
        for (const auto& [cycle, state] : guestStates)
        {
            const auto hostState = hostStates.find(cycle);
            if (hostState == hostStates.end())
                continue;
            ++compared;
            ASSERT_EQ(hostState->second, state) << step << ", cycle " << cycle;
        }
        EXPECT_GT(compared, 0u) << step;
    };

    ASSERT_TRUE(cockpitsOf().setActiveCockpit(1));
    ASSERT_GT(runUntilRun(TLCockpitCommand::SET_ACTIVE_COCKPIT), 3);
    bothRan(TLCockpitCommand::SET_ACTIVE_COCKPIT);
    EXPECT_EQ(1, guestCruiser->getCockpitManager(true)->getCurrentIndex());
    EXPECT_EQ(PLAYER_GUN, guestGuns[1]->Flags & PLAYER_GUN);
    EXPECT_EQ(0u, guestGuns[0]->Flags & PLAYER_GUN);
    expectAlike("switched on");
    // Each machine's switch stops the cockpit's fire with a command of its own.
    runUntilRun(TLCockpitCommand::FIRE_FROM_COCKPIT);
    bothRan(TLCockpitCommand::FIRE_FROM_COCKPIT);
    expectAlike("fire stopped");

    // Only the host's player turns the gun; the guest's turns with it.
    TLUnitCockpit& cockpit = *cockpitsOf().getCurrentCockpit();
    cockpit.hasTurret = true;
    cockpit.setCockpitOrientation(0.3f, 0.1f, TLUnitCockpit::NO_LIMITS);
    ASSERT_GT(runUntilRun(TLCockpitCommand::FORCED_SET_ORIENTATION), 3);
    bothRan(TLCockpitCommand::FORCED_SET_ORIENTATION);
    float yaw = 0.0f;
    float pitch = 0.0f;
    guestGuns[1]->getTurretAngles(yaw, pitch);
    EXPECT_FLOAT_EQ(0.3f, yaw);
    EXPECT_FLOAT_EQ(0.1f, pitch);
    expectAlike("turned");

    ASSERT_TRUE(cockpitsOf().setActiveCockpit(7));
    runUntilRun(TLCockpitCommand::SET_ACTIVE_COCKPIT);
    bothRan(TLCockpitCommand::SET_ACTIVE_COCKPIT);
    EXPECT_EQ(-1, guestCruiser->getCockpitManager(true)->getCurrentIndex());
    EXPECT_EQ(0u, guestGuns[1]->Flags & PLAYER_GUN);
    expectAlike("switched off");

    // -2 reaches neither machine.
    const std::size_t switches = runsOf(*guestSaw, TLCockpitCommand::SET_ACTIVE_COCKPIT).size();
    EXPECT_FALSE(cockpitsOf().setActiveCockpit(TLUnitCockpitManager::NO_COCKPIT));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(runBothCycle());
    EXPECT_EQ(switches, runsOf(*witness, TLCockpitCommand::SET_ACTIVE_COCKPIT).size());
    EXPECT_EQ(switches, runsOf(*guestSaw, TLCockpitCommand::SET_ACTIVE_COCKPIT).size());

    // A name longer than its chunk: each machine drops it and says so.
    log.clear();
    NetDataChunk chunk;
    chunk.player = static_cast<std::uint8_t>(guests[0]->getLocalPlayerIndex());
    const std::uint8_t cut[] = {7, 0, 'c', 'r', 'u'};
    std::copy(std::begin(cut), std::end(cut), chunk.data);
    chunk.size = sizeof(cut);
    ASSERT_TRUE(runBothCycle(
        [&](NetClient& guest) { guestSendsChunk(guest, TLCockpitCommand::SET_ACTIVE_COCKPIT, chunk); }));
    runUntilRun(TLCockpitCommand::SET_ACTIVE_COCKPIT);
    bothRan(TLCockpitCommand::SET_ACTIVE_COCKPIT);
    EXPECT_EQ(switches + 1, runsOf(*guestSaw, TLCockpitCommand::SET_ACTIVE_COCKPIT).size());
    EXPECT_EQ(2u, log.count("dropped"));
    expectAlike("cut chunk");
    for (const auto kind : {TLCockpitCommand::FIRE_FROM_COCKPIT, TLCockpitCommand::FORCED_SET_ORIENTATION})
        bothRan(kind);
    expectAlike("at the end");
}
}

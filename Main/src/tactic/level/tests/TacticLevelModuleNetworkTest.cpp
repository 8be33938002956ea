/*
 * Runs the battle module in network games and compares its state with what the clients, the server
 * and the other machine see. The simplest fixture puts an unconnected client beside the module;
 * the loopback fixtures start a real server with a host and a guest, make everybody ready and step
 * the game cycle by cycle, where a cycle can run only after both machines have ended the earlier
 * ones. The shared state is theNetClient: the client made last holds it, so startGame and the
 * selection fixture point it back at the host's. At the end listeners come off first, then the
 * clients go, then the server, before the module can end a session it finds.
 */
#include "TacticLevelModule.h"

#include "HostInitializer.h"
#include "LoadingScreen.h"
#include "MessageBox.h"
#include "MsgBox.h"
#include "NetClientTestSupport.h"
#include "NetDataPacket.h"
#include "NetDebugInfo.h"
#include "NetServer.h"
#include "Profile.h"
#include "ProgressBar.h"
#include "SampleGuiData.h"
#include "QMCC.h"
#include "TLEnvironmentTestSupport.h"
#include "TLLevelTestSupport.h"
#include "TLModuleServices.h"
#include "TLAirUnit.h"
#include "TLPlaneUnitData.h"
#include "TLCommandLayer.h"
#include "TLGroupManager.h"
#include "TLLoopbackGame.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TLScriptFunctions.h"
#include "TacticLevelModuleNetworkInfo.h"
#include "TLCloudManager.h"

#include "OgreExt/Clock.h"
#include "OgreExt/EventProcessor.h"
#include "OgreExt/GuiElement.h"
#include "OgreExt/KeyCode.h"
#include "OgreExt/KeyEvent.h"
#include "OgreExt/Math.h"

#include <OgreControllerManager.h>
#include <OgreLogManager.h>
#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace
{
// Gives the text's UTF-16 units as raw bytes in the machine's order, two for each unit, so u"ab"
// becomes 4 bytes. The length is passed explicitly because plain letters carry a zero byte each,
// at which a C string would end.
std::string tableBytes(const std::u16string& text)
{
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

NetPlayerDescription playerDescription(bool ai, std::int32_t team)
{
    NetPlayerDescription description;
    description.isAI = ai;
    description.team = team;
    return description;
}

TacticLevelModuleNetworkInfo networkInfo(int type, const std::vector<NetPlayerDescription>& players,
                                         const std::string& mission = "")
{
    NetGameDescription description;
    description.setGameType(type);
    // `mission` counts in cooperative games only; the other types get the map "net_isle", which
    // the simulator row of the initFromNetworkInfo test expects to find in the module.
    if (type == NGT_COOPERATIVE)
        description.setMissionName(mission);
    else
        description.setMapName("net_isle");
    TacticLevelModuleNetworkInfo info;
    info.setGameDescription(description);
    // A player's place in the list becomes his index in the parameters, so the order in which a
    // test names its players matters.
    for (std::size_t i = 0; i < players.size(); ++i)
        info._addPlayerDescription(static_cast<std::int32_t>(i), players[i]);
    return info;
}

// A network game as the module sees it: a client (not connected unless a test
// connects it) beside the battle screen of LevelEnvironment.
class TacticLevelNetworkTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The skip returns from SetUp here, with no client made, and gtest still calls TearDown,
        // which therefore has to cope with an empty `client`.
        if (!env.available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        clienttest::keepClientLogInMemory();
        client = std::make_unique<NetClient>();
        // The text table is global and outlives a test, so it is emptied here and again in
        // TearDown; otherwise the texts of one test's "TacticLevel.st" could answer in the next.
        gTacticLevelText.clear();
        env.level.env.provider.resources["TacticLevel.st"] = tableBytes(
            u"; table\r\nIDS_NETWORK_AI_PLAYER\r\nComputer\r\nIDS_PLAYER_DISCONNECTED\r\nhas left the battle\r\n");
    }
    void TearDown() override
    {
        client.reset();
        gTacticLevelText.clear();
    }
    RecordingSink& log() { return env.level.env.log; }
    // The module ends the session it finds at its end: the client goes first
    // so that nothing is deleted twice.
    void endModule()
    {
        client.reset();
        env.module.reset();
    }

    // As if the server had announced the player.
    void announce(std::uint32_t number, const StringW& name)
    {
        // Packs the message into a buffer of exactly getSize() bytes and feeds it to onReceive, so
        // the client takes the player in by its receiving path without a server. The id differs
        // from the number (player 1 gets id 101), so the two cannot stand in for each other
        // unnoticed.
        NetMsgPlayerCreated created;
        created.number = number;
        created.playerId = 100 + number;
        created.name = name;
        std::vector<std::uint8_t> bytes(created.getSize());
        created.write(bytes.data());
        client->onReceive(bytes.data(), bytes.size());
    }

    LevelEnvironment env;
    std::unique_ptr<NetClient> client;
};
}

TEST_F(TacticLevelNetworkTest, aClientMakesTheGameANetworkGame)
{
    TacticLevelModule& module = env.make();
    EXPECT_TRUE(module.hasNetClient());
    // The client goes while the module lives on. The answer must follow at once, so the module may
    // not remember what it found when it was made.
    client.reset();
    EXPECT_FALSE(module.hasNetClient());
}

TEST_F(TacticLevelNetworkTest, enmityWithAClientHoldsOnlyOutsideTheMainMenu)
{
    TacticLevelModule& module = env.make();
    struct Case { int a; int b; bool mainMenu; bool enemies; };
    // No network parameters are given, so outside the main menu nobody is an enemy, not even 0 and
    // 9. In the main menu the same pair are enemies, because the battle behind the menu follows
    // the single-play rule; a player is no enemy of himself in either.
    const Case cases[] = {{3, 3, false, false}, {3, 3, true, false}, {0, 9, false, false},
                          {-1, 2, false, false}, {0, 9, true, true},   {0, 1, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b) + (c.mainMenu ? " menu" : ""));
        env.shell->mainMenu = c.mainMenu;
        EXPECT_EQ(c.enemies, module.areEnemies(c.a, c.b));
    }
}

TEST_F(TacticLevelNetworkTest, noTechnologyCountsInANetworkGame)
{
    TacticLevelModule& module = env.make();
    for (int player : {0, 3, 8})
    {
        // The technology is recorded even though the query denies it: once the client is gone,
        // player 3 has "Radar" without a second addTechnology. The network rule sits in
        // hasTechnology.
        module.addTechnology(player, "Radar");
        EXPECT_FALSE(module.hasTechnology(player, "Radar")) << player;
    }
    client.reset();
    EXPECT_TRUE(module.hasTechnology(3, "Radar"));
}

TEST_F(TacticLevelNetworkTest, debugControlsStayOffInANetworkGame)
{
    TacticLevelModule& module = env.make();
    // Emptied after the module was made, so the lines checked below come from
    // setDebugControlUnits. The refused request reports the state that holds, DISABLED, and not
    // the one asked for.
    log().lines.clear();
    module.setDebugControlUnits(true);
    EXPECT_FALSE(module.getDebugControlUnits());
    EXPECT_FALSE(env.groupActive(TacticLevelModule::ADD_UNITS_KEY_GROUP));
    EXPECT_TRUE(log().has("TacticLevelModule::setDebugControlUnits: Debug controls: DISABLED"));
    EXPECT_FALSE(log().has("TacticLevelModule::setDebugControlUnits: Debug controls: ENABLED"));
}

TEST_F(TacticLevelNetworkTest, networkLoggingNeedsAClientAndTheSetting)
{
    struct Case { bool withClient; bool setting; bool mainMenu; bool logging; bool trail; };
    // Logging needs the client and the setting together. The trail needs the main menu to be off
    // as well: the second row differs from the first only in that and keeps its logging but loses
    // the trail.
    const Case cases[] = {{true, true, false, true, true},    {true, true, true, true, false},
                          {true, false, false, false, false}, {false, true, false, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.withClient ? "client" : "alone") + (c.setting ? " on" : " off") +
                     (c.mainMenu ? " menu" : ""));
        // endModule() takes the client away with the module, so a row that wants one has to make
        // it before the module is made.
        if (c.withClient && !client)
            client = std::make_unique<NetClient>();
        if (!c.withClient)
            client.reset();
        env.networkLogging = c.setting ? 1 : 0;
        TacticLevelModule& module = env.make();
        env.shell->mainMenu = c.mainMenu;
        EXPECT_EQ(c.logging, module.isNetworkLogging());
        EXPECT_EQ(c.logging, isNetworkLogging(module));
        EXPECT_EQ(c.trail, NetDebugInfo::isActive());
        endModule();
    }
    // The module's switch goes with it: a later client alone starts no trail.
    client = std::make_unique<NetClient>();
    EXPECT_FALSE(NetDebugInfo::isActive());
}

TEST_F(TacticLevelNetworkTest, aSessionLeftOpenEndsWithTheModule)
{
    servertest::FakeTexts texts;
    // No variable holds this server: it is found through theNetServer, and the module deletes it
    // at its end.
    new NetServer(texts);
    // The fixture gives up ownership because the module is going to delete this client; a
    // unique_ptr still holding it would delete it a second time in TearDown.
    NetClient* left = client.release();
    ASSERT_EQ(left, theNetClient);
    env.make();
    env.module.reset();
    EXPECT_EQ(nullptr, theNetClient);
    EXPECT_EQ(nullptr, theNetServer);
}

TEST_F(TacticLevelNetworkTest, playerNamesComeFromTheClientsList)
{
    Profile profile(env.level.env.path("pilot"));
    profile.setName(u"Ayumi");
    env.profile = &profile;
    TacticLevelModule& module = env.make();
    announce(0, u"Host");
    announce(1, u"Kenji");
    announce(2, u"Mariko");
    // Local player 3 sits above the computer's side 1, so in a cooperative game side 0 leads to 3
    // - 1 = 2 in the client's list, "Mariko". Player 5 leads to 4, which is not in the list, and
    // is called "Computer". In the other network games the number is looked up unshifted, and in
    // the main menu the local player's name comes from the profile.
    module.setMyPlayer(3);

    struct Case { bool cooperative; bool mainMenu; int player; bool side; StringW name; };
    const Case cases[] = {
        {true, false, 3, false, u"Mariko"},   // humans above the computer side sit one lower
        {true, false, 1, true, u"Computer"},  // any side but 0 is the computer's
        {true, false, 0, true, u"Mariko"},    // side 0 is the local player
        {true, false, 0, false, u"Host"},
        {true, false, 5, false, u"Computer"}, // the client does not know the player
        {false, false, 2, false, u"Mariko"},
        {false, false, 1, true, u"Kenji"},
        {false, false, 7, false, u"Computer"},
        {false, true, 3, false, u"Ayumi"},    // the main menu's battle is single play
        {false, true, 2, false, u"Computer"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.player) + (c.side ? " side" : "") + (c.cooperative ? " cooperative" : "") +
                     (c.mainMenu ? " menu" : ""));
        module.setCooperative(c.cooperative);
        env.shell->mainMenu = c.mainMenu;
        EXPECT_EQ(c.name, module.getPlayerName(c.player, c.side));
    }
}

TEST_F(TacticLevelNetworkTest, tOpensTheChatLineEmptyInFrontWithTheKeysAndTheHotKeysOff)
{
    env.window.startEvents();
    TacticLevelModule& module = env.make();
    Ogre::OverlayElement* line = LevelEnvironment::element("TL/Main/ChatInputArea");
    // The leftover caption and the hidden state make the opening visible to the test: the module
    // has to empty the line as well as show it.
    line->setCaption("left over");
    line->hide();
    OgreExt::KeyEvent event(nullptr, OgreExt::KeyEvent::KEY_CLICKED, 0, 0, OgreExt::KC_T, u't');
    module.keyClicked(&event);
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(u"", LevelEnvironment::caption("TL/Main/ChatInputArea"));
    EXPECT_EQ(OgreExt::GuiElement::from(line), env.window.processor->getDispatcher().getKeyFocus());
    // A consumed event tells later handlers that the T is spent. The hot keys are switched off by
    // the same flag that a script's disabling of the interface uses, so what is typed into the
    // line does not trigger them.
    EXPECT_TRUE(event.isConsumed());
    EXPECT_TRUE(module.isInterfaceDisabledByScript());
    // Over every other line and the log with its text.
    for (const char* name : {"TL/Main/Message0", "TL/Main/Message4", "TL/Main/MessageLog", "TL/Main/MessageLog/Text"})
        EXPECT_GT(line->getZOrder(), LevelEnvironment::element(name)->getZOrder()) << name;
}

TEST_F(TacticLevelNetworkTest, chatLineStaysClosedWhileSomethingElseHasTheKeys)
{
    // The message box row calls showMessageBox, so a minimal overlay with the box's elements has
    // to be parsed before it.
    GuiTestWindow::parse("MsgBox\n{\n container Panel(MsgBox/Frame)\n {\n"
                         "  element TextArea(MsgBox/MultiString) { }\n  element Panel(MsgBox/Picture) { }\n"
                         "  container Panel(MsgBox/BackPanel)\n  {\n   element Button(MsgBox/OK) { }\n"
                         "   element Button(MsgBox/Yes) { }\n   element Button(MsgBox/No) { }\n"
                         "   element TextArea(MsgBox/Note) { }\n  }\n }\n}\n",
                         "msgbox.overlay");
    Ogre::Overlay* missionInfo = env.window.overlay("TL/MissionInfo");
    struct Case
    {
        const char* name;
        std::function<void(TacticLevelModule&, OgreExt::KeyEvent&)> arrange;
        int key;
    };
    // Each row spoils one condition and leaves the others fit for opening the line, so a failure
    // names the check that is gone. The arrangement runs after the module is made and before the
    // key arrives.
    const Case cases[] = {
        {"consumed", [](TacticLevelModule&, OgreExt::KeyEvent& e) { e.consume(); }, OgreExt::KC_T},
        {"main menu", [this](TacticLevelModule&, OgreExt::KeyEvent&) { env.shell->mainMenu = true; }, OgreExt::KC_T},
        {"message box", [](TacticLevelModule&, OgreExt::KeyEvent&) { showMessageBox(u"Sure?", MsgBox::TYPE_OK, ""); },
         OgreExt::KC_T},
        {"mission info", [missionInfo](TacticLevelModule&, OgreExt::KeyEvent&) { missionInfo->show(); },
         OgreExt::KC_T},
        {"other key", [](TacticLevelModule&, OgreExt::KeyEvent&) {}, OgreExt::KC_Y},
        {"no client", [this](TacticLevelModule&, OgreExt::KeyEvent&) { client.reset(); }, OgreExt::KC_T},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // endModule() and the "no client" row both leave `client` empty, so the next row starts by
        // making a new one.
        if (!client)
            client = std::make_unique<NetClient>();
        missionInfo->hide();
        TacticLevelModule& module = env.make();
        Ogre::OverlayElement* line = LevelEnvironment::element("TL/Main/ChatInputArea");
        line->hide();
        OgreExt::KeyEvent event(nullptr, OgreExt::KeyEvent::KEY_CLICKED, 0, 0, c.key, u't');
        c.arrange(module, event);
        // In the "consumed" row the event is spent already, in the others it is not. Comparing
        // with the earlier state covers both: a key that does not open the chat line must be left
        // as it came, for others to use.
        const bool consumedBefore = event.isConsumed();
        module.keyClicked(&event);
        // Takes the message box down before the row ends; left up, it would keep the chat line
        // closed in the rows that follow and hide whether their own condition works.
        hideMessageBox();
        EXPECT_FALSE(line->isVisible());
        EXPECT_EQ(consumedBefore, event.isConsumed());
        EXPECT_FALSE(module.isInterfaceDisabledByScript());
        endModule();
    }
}

namespace
{
// A host with the module's battle and one joiner, each a real client on the
// loopback address, as the front end starts them.
class TacticLevelLoopbackTest : public TacticLevelNetworkTest
{
protected:
    void TearDown() override
    {
        // The listeners come off while their clients still live, since the recorders are members
        // that outlast the clients. The server goes last but still before the environment's
        // module, which would otherwise delete the server it finds.
        if (client)
            client->removeListener(&witness);
        if (joiner && guestSaw)
            joiner->removeListener(guestSaw.get());
        joiner.reset();
        TacticLevelNetworkTest::TearDown();
        server.reset();
    }
    // Builds the session as a host does: the server first, then the host's client joining it. The
    // join is answered from the network thread, so the local player has to be waited for before
    // anything uses his number. An ASSERT in here leaves only this helper; the calling test runs
    // on.
    void startHost(int gameType = NGT_SIMULATOR)
    {
        server = std::make_unique<NetServer>(texts);
        HostInitializer starter;
        starter.setup(u"Loopback battle", 0, gameType, u"Host");
        ASSERT_TRUE(starter.restart());
        ASSERT_TRUE(clienttest::eventually([&] { return client->getLocalPlayer() != nullptr; }));
    }
    void join() { joinAs(joiner, u"Kenji"); }
    void joinAs(std::unique_ptr<NetClient>& guest, const StringW& name)
    {
        guest = std::make_unique<NetClient>();
        ASSERT_TRUE(joinOnLoopback(*guest, server->getPort(), name));
    }
    // Everybody ready: the server starts the game.  The battle is the host's:
    // the guest's client, made last, took the process's client over.
    void startGame(const std::vector<NetClient*>& guests)
    {
        for (NetClient* machine : guests)
            machine->sendReady(machine->getLocalPlayer()->number, true);
        client->sendReady(client->getLocalPlayer()->number, true);
        ASSERT_TRUE(clienttest::eventually([&] {
            bool started = client->isStarted();
            for (NetClient* machine : guests)
                started = started && machine->isStarted();
            return started;
        }));
        theNetClient = client.get();
        // Records the first guest alone, so the list must not be empty. Recording begins after the
        // start, hence a later kindsTheGuestRanIn sees the commands of the battle's cycles.
        guestSaw = std::make_unique<clienttest::RecordingListener>(guests.front());
        guests.front()->addListener(guestSaw.get());
    }
    // One cycle on every machine as their frame loops run it: the cycle's
    // commands once the server has closed it, then its end.
    void runCycle(const std::vector<NetClient*>& guests)
    {
        // No machine may run the cycle until every one has it closed. Waiting for all of them
        // first keeps the machines in step, so a command can be expected in the same cycle on
        // each.
        ASSERT_TRUE(clienttest::eventually([&] {
            bool ready = client->isCycleReady();
            for (NetClient* machine : guests)
                ready = ready && machine->isCycleReady();
            return ready;
        })) << "cycle " << client->getCurrentCycle();
        // The commands run on all machines before any ends its cycle. endCycle() moves the
        // client's cycle number on and lets the server close a later cycle, so ending first would
        // book the commands under the wrong number.
        client->processMessages();
        for (NetClient* machine : guests)
            machine->processMessages();
        client->endCycle();
        for (NetClient* machine : guests)
            machine->endCycle();
    }
    void runCycles(int count)
    {
        for (int i = 0; i < count; ++i)
            runCycle({joiner.get()});
    }
    static void sendCommand(NetClient& from, std::uint16_t kind, std::uint8_t player,
                            const std::vector<std::uint8_t>& payload = {})
    {
        // The player byte is the caller's choice and need not be the sender's own number, which
        // lets a test send what the server should refuse. The packet is stamped with the sender's
        // current cycle; with an empty payload the chunk's data stays as constructed.
        NetDataChunk chunk;
        chunk.player = player;
        if (!payload.empty())
            chunk.putData(chunk.data, payload.data(), payload.size());
        NetDataPacket packet(static_cast<std::uint32_t>(from.getCurrentCycle()), kind, chunk);
        from.send(packet);
    }
    static std::vector<std::uint8_t> speedBytes(float speed)
    {
        // Copies the float's bytes as they lie in memory, which is the form a speed command's
        // payload has here; anything shorter than a float is refused by the receiver.
        std::vector<std::uint8_t> bytes(sizeof speed);
        std::memcpy(bytes.data(), &speed, sizeof speed);
        return bytes;
    }
    std::vector<std::uint16_t> kindsTheGuestRanIn(std::int32_t cycle)
    {
        return guestSaw->read<std::vector<std::uint16_t>>([&] {
            // Keeps the order in which the commands ran, so a comparison with a list checks their
            // order within the cycle as well as their kinds.
            std::vector<std::uint16_t> kinds;
            for (const clienttest::RanCommand& command : guestSaw->ran)
                if (command.cycle == cycle)
                    kinds.push_back(command.kind);
            return kinds;
        });
    }
    // Waits until a line has reached the module's lists from the network thread.
    bool lineArrives(TacticLevelModule& module, std::size_t count)
    {
        return clienttest::eventually([&] { return module.getMessageLines().getLines().size() >= count; });
    }

    // The network threads log too: their lines go to a sink that takes them
    // from any thread, ahead of the environment's.
    servertest::LogLines threadLog;
    servertest::FakeTexts texts;
    std::unique_ptr<NetServer> server;
    std::unique_ptr<NetClient> joiner;
    // Hears the host's client beside the module.
    clienttest::RecordingListener witness;
    // What the guest's machine ran, cycle by cycle.
    std::unique_ptr<clienttest::RecordingListener> guestSaw;
};
}

TEST_F(TacticLevelLoopbackTest, chatAndALeavingPlayerArriveFromTheClientsThreadAndShowAfterTheNextFrame)
{
    TacticLevelModule& module = env.make();
    startHost();
    module.activate();
    join();
    bool changed = false;
    ASSERT_TRUE(clienttest::eventually([&] {
        module.getPlayersChanged(changed);
        return changed;
    }));

    joiner->sendChatMessage(u"hello");
    ASSERT_TRUE(lineArrives(module, 1));
    // The line is already in the module's list but not on the screen: the client's thread only
    // stores it, and the overlay element is changed by updateMessageLines() on the main thread.
    EXPECT_EQ(u"", LevelEnvironment::caption("TL/Main/Message0"));
    // The frame loop's per-frame update of the lines, on the main thread.
    module.updateMessageLines();
    EXPECT_EQ(u"[Kenji] hello\n", LevelEnvironment::caption("TL/Main/Message0"));
    EXPECT_EQ(Ogre::ColourValue::Green, LevelEnvironment::element("TL/Main/Message0")->getColour());

    // Destroying the guest's client is how the player leaves. The host's client reports it, and
    // the module builds the second line from his name and the text IDS_PLAYER_DISCONNECTED.
    joiner.reset();
    ASSERT_TRUE(lineArrives(module, 2));
    module.updateMessageLines();
    EXPECT_EQ(u"Kenji has left the battle", LevelEnvironment::caption("TL/Main/Message1"));
    EXPECT_EQ(Ogre::ColourValue(1, 0, 1, 1), LevelEnvironment::element("TL/Main/Message1")->getColour());

    std::int32_t terminated = 0;
    // With the server gone the host's client loses its session. The module passes that on through
    // a value that has to be polled, since the news comes from the network thread.
    server.reset();
    EXPECT_TRUE(clienttest::eventually([&] {
        module.getSessionTerminated(terminated);
        return terminated == 1;
    }));
    module.deactivate();
}

TEST_F(TacticLevelLoopbackTest, theBattleHearsTheClientOnlyWhileItIsBuilt)
{
    TacticLevelModule& module = env.make();
    startHost();
    // The battle is built and torn down before the guest says anything, so the module had its
    // chance to listen and must have stopped again.
    module.activate();
    module.deactivate();
    client->addListener(&witness);
    join();
    joiner->sendChatMessage(u"unheard");
    // The host's client tells its listeners in turn: once the witness has
    // heard, the module would have heard too.
    ASSERT_TRUE(witness.waitFor([&] { return !witness.chats.empty() && witness.playerChanges > 0; }));
    // Starts as true, so the check passes only if getPlayersChanged really writes false into it.
    bool changed = true;
    module.getPlayersChanged(changed);
    EXPECT_FALSE(changed);
    EXPECT_TRUE(module.getMessageLines().getLines().empty());
}

TEST_F(TacticLevelLoopbackTest, everyNetworkBattleRestartsTheSharedSequencesFromTheSeed)
{
    TacticLevelModule& module = env.make();
    startHost();
    // What one battle finds right after its activation: the position in the random table, and
    // three numbers and three generated names drawn in turn. Machines whose sequences differed
    // would compute different battles from the same commands.
    struct Start
    {
        std::uint16_t position = 0;
        std::vector<float> draws;
        std::vector<std::string> names;
    };
    auto startBattle = [&] {
        module.activate();
        Start start;
        start.position = OgreExt::Math::GetRandomPos();
        for (int i = 0; i < 3; ++i)
        {
            start.draws.push_back(OgreExt::Math::UnitRandom());
            start.names.push_back(QMCC::makeUniqueName());
        }
        module.deactivate();
        return start;
    };
    // The draws are compared exactly, without a tolerance: the same position in the same table
    // must give the very same floats.
    const Start first = startBattle();
    // The last battle moved both sequences on; the next one must not care.
    for (int i = 0; i < 17; ++i)
    {
        OgreExt::Math::UnitRandom();
        QMCC::makeUniqueName();
    }
    const Start second = startBattle();
    EXPECT_EQ(first.position, second.position);
    EXPECT_EQ(first.draws, second.draws);
    EXPECT_EQ(first.names, second.names);
}

namespace
{
// A variant-0 rack build of an aircraft that has no rack file: it takes the
// next variant of the rotation and builds nothing.
std::int32_t networkedRackProbe(TacticLevelModule& module)
{
    TLUnitRef unit(new TLUnit("rack_probe", makeObjectAttribute("plain"), module.getSceneManager()->getRootSceneNode()));
    TLPlaneUnitData data;
    data.owner = unit.get();
    // Variant 0 asks for the next one in the rotation. The null attribute means there is nothing
    // to build, so the variant chosen is the only result.
    data.createWeaponRack(0, ObjectAttributeRef());
    return data.rackVariant;
}
}

TEST_F(TacticLevelLoopbackTest, everyNetworkBattleRestartsTheRackRotation)
{
    TacticLevelModule& module = env.make();
    startHost();
    auto battle = [&](int extraBuilds) {
        module.activate();
        const std::int32_t first = networkedRackProbe(module);
        // Whatever the battle builds later must not reach the next one.
        for (int i = 0; i < extraBuilds; ++i)
            networkedRackProbe(module);
        module.deactivate();
        return first;
    };
    // The first battle makes four builds in all, one measured and three more. Without a restart
    // the second would go on from where the rotation stood; both must begin with variant 1.
    EXPECT_EQ(1, battle(3));
    EXPECT_EQ(1, battle(0));
}

TEST_F(TacticLevelLoopbackTest, loadingScreenStaysUntilTheOtherPlayersHaveLoaded)
{
    Ogre::Overlay* splash = env.window.overlay("SplashScreen");
    // Hidden beforehand, so that its being visible after activate() can only come from the
    // activation.
    splash->hide();
    TacticLevelModule& module = env.make();
    startHost();
    module.activate();
    EXPECT_TRUE(isSplashScreenVisible());
    module.deactivate();
    hideSplashScreen();
}

TEST_F(TacticLevelLoopbackTest, frameLoopRunsLogicOnlyInClosedCyclesAndSaysWhileItWaits)
{
    std::uint32_t ticks = 1000;
    OgreExt::Clock::setSource([&ticks] { return ticks; });
    // The real clock comes back however the test ends.
    struct RealClockAfterwards
    {
        // The object is declared after `ticks` and so destroyed before it: the clock lets go of
        // the lambda while the variable it refers to still exists.
        ~RealClockAfterwards() { OgreExt::Clock::setSource(nullptr); }
    } realClockAfterwards;
    TacticLevelModule& module = env.make();
    startHost();
    module.activate();
    join();
    const std::uint32_t host = client->getLocalPlayer()->number;
    const std::uint32_t guest = joiner->getLocalPlayer()->number;
    client->sendReady(host, true);
    joiner->sendReady(guest, true);
    ASSERT_TRUE(clienttest::eventually([&] { return client->isStarted() && joiner->isStarted(); }));
    client->sendLoaded();
    joiner->sendLoaded();
    ASSERT_TRUE(clienttest::eventually([&] { return client->isPlaying() && joiner->isPlaying(); }));
    // Sets the test clock and runs one frame. The FrameEvent is the same every time, so whether a
    // network cycle runs depends on the clock and on the cycle being closed.
    auto frameAt = [&](std::uint32_t time) {
        ticks = time;
        return module.frameStarted(Ogre::FrameEvent{0.03f, 0.03f});
    };
    auto waitLine = [&] {
        // The dash tells a missing wait line from one that is there but blank, two states the
        // checks below have to keep apart.
        StringW text = u"-";
        for (const TLMessage& line : module.getMessageLines().getLines())
            if (line.lineId == TacticLevelModule::LINE_NET_WAIT)
                text = line.text;
        return text;
    };

    // The first two cycles were closed with the start.
    EXPECT_TRUE(frameAt(1000));
    EXPECT_EQ(1, module.getOnFrameStartedCount());
    EXPECT_TRUE(threadLog.contains("Processing net frame #0"));
    EXPECT_TRUE(frameAt(1010));
    EXPECT_EQ(1, module.getOnFrameStartedCount()) << "less than 20 ms after the last network frame";
    // 30 ms after the frame at 1000, past the 20 ms spacing, so the second closed cycle runs; the
    // frame at 1010 came too early for it.
    EXPECT_TRUE(frameAt(1030));
    EXPECT_EQ(2, module.getOnFrameStartedCount());

    // The guest has not finished its cycles: the host waits and says so only
    // after two seconds.
    EXPECT_TRUE(frameAt(1100));
    EXPECT_EQ(2, module.getOnFrameStartedCount());
    // The last closed cycle left the line blank.
    EXPECT_EQ(u"", waitLine());
    // Cycle 2 is still open. The last network frame ran at 1030, so the frame at 1100 was only 70
    // ms late, while this one is 2170 ms late and passes the two seconds after which the notice
    // appears.
    EXPECT_TRUE(frameAt(3200));
    EXPECT_EQ(2, module.getOnFrameStartedCount());
    EXPECT_EQ(getTacticLevelText("IDS_NETWORK_WAIT_FOR_PLAYER"), waitLine());

    // The guest catches up: the next closed cycle runs, clears the notice and
    // is ended, so that the server can close the cycles after it.
    // The module runs on the process's client (the one made last); the other
    // machine catches up: the next closed cycle runs, clears the notice and
    // is ended, so that the server can close the cycles after it.
    NetClient* const mine = theNetClient;
    NetClient* const other = mine == client.get() ? joiner.get() : client.get();
    ASSERT_EQ(2, mine->getCurrentCycle());
    // The other machine has ended nothing so far. Its ends of cycles 0 and 1, together with those
    // the frame loop made here, allow the server to close cycle 2.
    other->endCycle();
    other->endCycle();
    ASSERT_TRUE(clienttest::eventually([&] { return mine->isCycleReady(); }));
    EXPECT_TRUE(frameAt(3230));
    EXPECT_EQ(3, module.getOnFrameStartedCount());
    EXPECT_EQ(u"", waitLine());
    EXPECT_TRUE(threadLog.contains("Processing net frame #2"));
    EXPECT_EQ(3, mine->getCurrentCycle());
    for (std::int32_t cycle = 3; cycle <= 4; ++cycle)
    {
        SCOPED_TRACE(cycle);
        other->endCycle();
        // The server closes a cycle only once both machines have ended the
        // earlier ones: this machine's ends come from the frame loop.
        ASSERT_TRUE(clienttest::eventually([&] { return mine->isCycleReady(); }));
        // Gives 3260 for cycle 3 and 3290 for cycle 4: each frame comes 30 ms after the one
        // before, enough for the 20 ms spacing.
        EXPECT_TRUE(frameAt(3230 + 30 * static_cast<std::uint32_t>(cycle - 2)));
        EXPECT_TRUE(threadLog.contains("Processing net frame #" + std::to_string(cycle)));
        EXPECT_EQ(cycle + 1, mine->getCurrentCycle());
    }

    module.deactivate();
}

TEST_F(TacticLevelNetworkTest, anyOfTheEightPlayersDeployingCountsInANetworkGame)
{
    TacticLevelModule& module = env.make();
    module.setMyPlayer(0);
    EXPECT_FALSE(module.isAnyDeployMode());
    // Each flag is set alone and cleared again, so every slot has to be found by itself. The local
    // player is 0, and another player's deploying must count just as much as his.
    for (int player = 0; player < TacticLevelModule::PLAYER_SLOTS; ++player)
    {
        SCOPED_TRACE(player);
        module.setDeployModeFlag(player, true);
        EXPECT_TRUE(module.isAnyDeployMode());
        module.setDeployModeFlag(player, false);
        EXPECT_FALSE(module.isAnyDeployMode());
    }
}

TEST_F(TacticLevelNetworkTest, hintsDrawNothingInANetworkGame)
{
    TacticLevelModule& module = env.make();
    module.setActivationMode(2);
    // The random table is shared by all machines of a network game, so its position has to move
    // equally everywhere. A hint that drew from it on one machine would shift every later number
    // there; many calls give a random hint ample chance to show itself.
    OgreExt::Math::buildRandTable(7);
    const std::uint16_t before = OgreExt::Math::GetRandomPos();
    for (int i = 0; i < 5000; ++i)
        module.showHelpMessages();
    EXPECT_EQ(before, OgreExt::Math::GetRandomPos());
    for (const TLMessage& line : module.getMessageLines().getLines())
        EXPECT_NE(TacticLevelModule::LINE_HELP_EXIT, line.lineId);
}

TEST_F(TacticLevelNetworkTest, aBattlePausedByTheHostsCommandEndsResumed)
{
    TacticLevelModule& module = env.make();
    module.activate();
    EXPECT_TRUE(module.paused()) << "a network battle waits for the host's resume";
    // This client is connected to no server and is not the host, so the request neither becomes a
    // command nor takes effect here.
    module.sendSetPause(false);
    EXPECT_TRUE(module.paused()) << "only the host's command resumes it";
    // As the host's pause command runs on this machine.
    module.applyPause(true);
    module.deactivate();
    EXPECT_FALSE(module.paused());
    // The time factor belongs to Ogre's controller manager, which outlives the battle. If the
    // pause were left in it, whatever runs next would stand still.
    EXPECT_EQ(1.0f, Ogre::ControllerManager::getSingleton().getTimeFactor());
    endModule();
}

namespace
{
// The loading screen's line of text: the caption of the splash bar's info.
StringW splashInfoText()
{
    Ogre::Overlay* splash = Ogre::OverlayManager::getSingleton().getByName("SplashScreen");
    const std::string suffix = "/Common/ProgressBarInfo";
    for (Ogre::OverlayContainer* top : splash->get2DElements())
        for (const auto& [name, child] : top->getChildren())
            if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                return OgreExt::GuiElement::from(child)->getCaptionW();
    return u"(no splash bar)";
}
}

TEST_F(TacticLevelLoopbackTest, builtBattleTellsTheHostItHasLoadedAndWaitsForTheOthers)
{
    // Replaces the table that SetUp provided; it must happen before activate(), whose loading
    // screen shows this text.
    env.level.env.provider.resources["TacticLevel.st"] =
        tableBytes(u"; table\r\nIDS_NETWORK_WAIT_FOR_PLAYER\r\nWaiting for the other players\r\n");
    samplegui::load(env.window, {"Dialogs.overlay"});
    CProgressBar::setRenderWindowName(g_RenderWindowName);
    TacticLevelModule& module = env.make();
    startHost();
    join();
    client->sendReady(client->getLocalPlayer()->number, true);
    joiner->sendReady(joiner->getLocalPlayer()->number, true);
    ASSERT_TRUE(clienttest::eventually([&] { return client->isStarted() && joiner->isStarted(); }));
    // The guest's client, made last, took the process's client over: the
    // battle is the host's.
    theNetClient = client.get();

    module.activate();
    EXPECT_TRUE(isSplashScreenVisible());
    EXPECT_EQ(u"Waiting for the other players", splashInfoText());
    // Play starts once every human player has loaded: the guest's message
    // alone cannot start it.
    joiner->sendLoaded();
    EXPECT_TRUE(clienttest::eventually([&] { return client->isPlaying() && joiner->isPlaying(); }));
    // The battle hears its client.
    joiner->sendChatMessage(u"ready");
    EXPECT_TRUE(lineArrives(module, 1));
    EXPECT_TRUE(isSplashScreenVisible()) << "until the first network frame";

    module.deactivate();
    hideSplashScreen();
    CProgressBar::setRenderWindowName("");
}

namespace
{
// What the host's client runs, with the cycle it runs in (main thread:
// the module's frames process the cycles).
struct CycleWitness : NetClientListener
{
    explicit CycleWitness(NetClient& client) : mClient(client) {}
    void onDataReceived(std::uint16_t kind, const NetDataChunk& chunk) override
    {
        // Called while the cycle's commands are processed and before the cycle is ended, so
        // getCurrentCycle() is still the one the command belongs to. The chunk's bytes are copied
        // because the record is read long after this call; ran.size() is the command's place in
        // the order.
        ran.push_back({mClient.getCurrentCycle(), ran.size(), kind, Bytes(chunk.data, chunk.data + chunk.size)});
    }
    std::vector<clienttest::RanCommand> ran;

private:
    NetClient& mClient;
};

// A battle of the host's machine run cycle by cycle: the guest's client only
// ends its cycles (and sends what a test gives it), the host's frames run
// every closed cycle.
class TacticLevelSelectionLoopbackTest : public TacticLevelLoopbackTest
{
protected:
    void SetUp() override
    {
        TacticLevelLoopbackTest::SetUp();
        // The base's skip returns only from the base's SetUp, so it has to be asked for again
        // before the module is used.
        if (IsSkipped())
            return;
        OgreExt::Clock::setSource([this] { return ticks; });
        module = &env.make();
        startHost();
        join();
        host = client->getLocalPlayer()->number;
        guest = joiner->getLocalPlayer()->number;
        client->sendReady(host, true);
        joiner->sendReady(guest, true);
        ASSERT_TRUE(clienttest::eventually([&] { return client->isStarted() && joiner->isStarted(); }));
        // The guest's client, made last, took the process's client over.
        theNetClient = client.get();
        cycles = std::make_unique<CycleWitness>(*client);
        client->addListener(cycles.get());
        module->activate();
        joiner->sendLoaded();
        ASSERT_TRUE(clienttest::eventually([&] { return client->isPlaying() && joiner->isPlaying(); }));
        // The start closed the first two cycles.
        frame();
        frame();
        // The host has now run cycles 0 and 1, while the guest has ended only cycle 0. That keeps
        // the guest one end behind on purpose: the first runCycle() ends its cycle 1, which allows
        // cycle 2 to close, and the host runs it.
        joiner->endCycle();
    }
    void TearDown() override
    {
        // `module` stays null and `cycles` empty when SetUp skipped the test. Otherwise the module
        // is deactivated while its client and the test clock are still in place.
        if (module != nullptr)
            module->deactivate();
        if (cycles)
            client->removeListener(cycles.get());
        OgreExt::Clock::setSource(nullptr);
        TacticLevelLoopbackTest::TearDown();
    }

    void frame()
    {
        // 30 ms is more than the 20 ms that must lie between two network frames, so the clock
        // never holds back a closed cycle.
        ticks += 30;
        EXPECT_TRUE(module->frameStarted(Ogre::FrameEvent{0.03f, 0.03f}));
    }
    // The guest ends its cycle; the host runs the cycle that closes.
    // Answers the number of the cycle that ran.
    std::int32_t runCycle()
    {
        joiner->endCycle();
        EXPECT_TRUE(clienttest::eventually([&] { return client->isCycleReady(); }));
        // Read before the frame, which ends the cycle and moves the number on.
        const std::int32_t running = client->getCurrentCycle();
        frame();
        return running;
    }
    // Runs cycles until `done` holds (at most eight); the cycle it held in,
    // or -1.
    std::int32_t cycleWhen(const std::function<bool()>& done)
    {
        // The limit turns a command that does not come into -1 instead of an endless wait. At
        // least one cycle runs before `done` is asked, so a condition that held from the start
        // answers with the first cycle run here.
        for (int i = 0; i < 8; ++i)
        {
            const std::int32_t ran = runCycle();
            if (done())
                return ran;
        }
        return -1;
    }
    TLUnitRef addUnit(const std::string& name, std::uint32_t player)
    {
        TLUnitRef unit(new TLUnit(name, makeObjectAttribute("records_" + name), module->getUnitRoot()));
        unit->PlayerID = static_cast<std::int32_t>(player);
        unit->Flags = TLUnit::UF_SELECTABLE | TLUnit::UF_UPDATEABLE;
        theTLUnitManager->add(unit);
        return unit;
    }
    // An aircraft of the host's that keeps `leader`'s formation slot.
    void addAircraft(const std::string& name, const std::string& leader)
    {
        auto* plane = new TLAirUnit(name, makeObjectAttribute("records_" + name), module->getUnitRoot());
        // The reference takes the unit over at once; `plane` serves only to reach the aircraft's
        // own fields before the manager gets the unit. An empty `leader` makes an aircraft that
        // follows nobody.
        const TLUnitRef unit(plane);
        plane->PlayerID = static_cast<std::int32_t>(host);
        plane->Flags |= TLUnit::UF_SELECTABLE;
        plane->GroupLeaderName = leader;
        theTLUnitManager->add(unit);
    }
    // Runs cycles until no further select command runs; their count then.
    std::size_t commandsAtRest()
    {
        std::size_t count = selectedByCommands().size();
        // A command runs two cycles after it was given, so a round of three cycles is long enough
        // for everything sent before it to show. A round without a new command means rest; five
        // rounds, 15 cycles, without one fail the test.
        for (int round = 0; round < 5; ++round)
        {
            for (int i = 0; i < 3; ++i)
                runCycle();
            if (selectedByCommands().size() == count)
                return count;
            count = selectedByCommands().size();
        }
        ADD_FAILURE() << "select commands keep coming";
        return count;
    }
    // The names the select commands that ran carried, in the order they ran.
    std::vector<std::string> selectedByCommands()
    {
        std::vector<std::string> names;
        // Skips the two length bytes in front of the name: "Cruiser1" arrives as 8, 0 and then its
        // eight letters.
        for (const clienttest::RanCommand& command : ranKinds(NMDT_SELECT))
            names.emplace_back(command.bytes.begin() + 2, command.bytes.end());
        return names;
    }
    static bool selected(std::uint32_t player, const std::string& name)
    {
        return static_cast<bool>(theTLUnitManager->getSelection(static_cast<std::int32_t>(player)).find(name));
    }
    std::vector<clienttest::RanCommand> ranKinds(std::uint16_t kind)
    {
        std::vector<clienttest::RanCommand> found;
        for (const clienttest::RanCommand& command : cycles->ran)
            if (command.kind == kind)
                found.push_back(command);
        return found;
    }

    std::uint32_t ticks = 1000;
    TacticLevelModule* module = nullptr;
    std::uint32_t host = 0;
    std::uint32_t guest = 0;
    std::unique_ptr<CycleWitness> cycles;
};
}

TEST_F(TacticLevelSelectionLoopbackTest, onlyTheLocalSidesUnitsAreSteeredHere)
{
    const std::int32_t mySide = module->getMySidePlayerNum();
    // The local side can be either of the two numbers, so the foreign unit gets whichever one it
    // is not.
    const std::uint32_t other = static_cast<std::int32_t>(host) == mySide ? guest : host;
    const TLUnitRef mine = addUnit("Cruiser1", static_cast<std::uint32_t>(mySide));
    const TLUnitRef theirs = addUnit("Cruiser2", other);
    EXPECT_TRUE(mine->isControlledLocally());
    EXPECT_FALSE(theirs->isControlledLocally());
}

TEST_F(TacticLevelSelectionLoopbackTest, aScriptsSelectionRunsTwoCyclesAfterItWasGiven)
{
    addUnit("Cruiser1", host);
    const std::int32_t given = client->getCurrentCycle();
    ASSERT_EQ(0, env.level.context->doString("tl_select_unit (" + std::to_string(host) + ", 'Cruiser1')"));
    EXPECT_FALSE(selected(host, "Cruiser1"));
    // SetUp leaves the host at cycle 2, so a selection given now runs in cycle 4. cycleWhen starts
    // with the cycle the command was given in, which has to pass without effect, as does the one
    // after it.
    EXPECT_EQ(given + 2, cycleWhen([&] { return selected(host, "Cruiser1"); }));
    const std::vector<clienttest::RanCommand> selects = ranKinds(NMDT_SELECT);
    ASSERT_EQ(1u, selects.size());
    EXPECT_EQ((Bytes{8, 0, 'C', 'r', 'u', 'i', 's', 'e', 'r', '1'}), selects[0].bytes);
}

TEST_F(TacticLevelSelectionLoopbackTest, unselectingAllTellsTheGroupsOfTheSendingMachineAtOnce)
{
    TLUnitRef cruiser = addUnit("Cruiser1", host);
    // Selects directly, as a command does on arrival, so no select command needs its two cycles
    // first. The unit is then put into group 5, because it is the group's reaction that the end of
    // the test looks for.
    theTLUnitManager->selectUnitFromNet(static_cast<std::int32_t>(host), "Cruiser1");
    cruiser->setGroupID(theTLUnitManager->getPlayerGroupManager(static_cast<std::int32_t>(host)), 5);
    ASSERT_EQ(0, env.level.context->doString("tl_unselect_all (" + std::to_string(host) + ")"));
    EXPECT_TRUE(selected(host, "Cruiser1"));
    EXPECT_NE(-1, cycleWhen([&] { return !ranKinds(NMDT_UNSELECT_ALL).empty(); }));
    EXPECT_FALSE(selected(host, "Cruiser1"));
    // The group's own unselect went out beside the command, from this
    // machine only, and ran in the same cycle.
    ASSERT_EQ(1u, ranKinds(NMDT_UNSELECT).size());
    EXPECT_EQ(ranKinds(NMDT_UNSELECT_ALL)[0].cycle, ranKinds(NMDT_UNSELECT)[0].cycle);
}

TEST_F(TacticLevelSelectionLoopbackTest, theGuestsCommandsChangeItsSelectionHere)
{
    addUnit("Guest1", guest);
    addUnit("Guest2", guest);
    // Sends a selection command as the guest's machine would, with the guest's number in the
    // player byte. Unselecting all carries no name, so its payload is left out. Calls made without
    // a cycle in between carry the same cycle and take effect together.
    auto guestSends = [&](std::uint16_t kind, const std::string& name) {
        NetDataChunk chunk;
        chunk.player = static_cast<std::uint8_t>(guest);
        if (kind != NMDT_UNSELECT_ALL)
            chunk.putString(chunk.data, std::string(name));
        NetDataPacket packet(static_cast<std::uint32_t>(joiner->getCurrentCycle()), kind, chunk);
        joiner->send(packet);
    };
    guestSends(NMDT_SELECT, "Guest1");
    guestSends(NMDT_SELECT, "Guest2");
    EXPECT_NE(-1, cycleWhen([&] { return selected(guest, "Guest1") || selected(guest, "Guest2"); }));
    // Both in the same cycle.
    EXPECT_TRUE(selected(guest, "Guest1"));
    EXPECT_TRUE(selected(guest, "Guest2"));
    guestSends(NMDT_UNSELECT, "Guest1");
    EXPECT_NE(-1, cycleWhen([&] { return !selected(guest, "Guest1"); }));
    // Unselecting by name must take away that one unit and leave the rest of the guest's
    // selection.
    EXPECT_TRUE(selected(guest, "Guest2"));
    guestSends(NMDT_UNSELECT_ALL, "");
    EXPECT_NE(-1, cycleWhen([&] { return theTLUnitManager->getSelection(static_cast<std::int32_t>(guest)).empty(); }));
}

TEST_F(TacticLevelSelectionLoopbackTest, aClickedAircraftJoinsTwoCyclesLaterAndItsFlightInALaterCycle)
{
    // Two flights: L leads W1 and W2, M leads N. Clicking a wingman must bring in his leader and
    // the other wingman, and leave the second flight alone.
    addAircraft("L", "");
    addAircraft("W1", "L");
    addAircraft("W2", "L");
    addAircraft("M", "");
    addAircraft("N", "M");
    const auto flightSelected = [&] {
        std::vector<std::string> names;
        for (const char* name : {"L", "W1", "W2", "M", "N"})
            if (selected(host, name))
                names.emplace_back(name);
        return names;
    };
    const std::int32_t clicked = client->getCurrentCycle();
    theTLUnitManager->getUnit("W2")->selectForPlayer(static_cast<std::int32_t>(host));
    EXPECT_TRUE(flightSelected().empty());
    const std::int32_t clickRan = cycleWhen([&] { return !flightSelected().empty(); });
    EXPECT_EQ(clicked + 2, clickRan);
    EXPECT_EQ(std::vector<std::string>{"W2"}, flightSelected());
    // The rest of the flight is asked for only when the click's command has run, and those
    // commands take their own two cycles. It therefore cannot join in the cycle in which W2 did.
    const std::int32_t flightRan = cycleWhen([&] { return flightSelected().size() > 1; });
    EXPECT_NE(-1, flightRan);
    EXPECT_GT(flightRan, clickRan);
    // The wingmen's commands left together, in the registry's name order;
    // the other flight stays out.
    EXPECT_EQ((std::vector<std::string>{"L", "W1", "W2"}), flightSelected());
    EXPECT_EQ((std::vector<std::string>{"W2", "L", "W1"}), selectedByCommands());
    // The leader's own command ran the rule once more before W1's came:
    // repeated commands select nothing new and the rule comes to rest.
    const std::size_t settled = commandsAtRest();
    for (const std::string& name : selectedByCommands())
        EXPECT_TRUE(name == "L" || name == "W1" || name == "W2") << name;
    EXPECT_EQ((std::vector<std::string>{"L", "W1", "W2"}), flightSelected());
    // The guest's machine ran the same rule and sends the same commands.
    for (const char* name : {"L", "W1"})
    {
        NetDataChunk chunk;
        // The byte names the host, whose aircraft these are, although the guest's client sends the
        // command. Both commands run, which raises the count by exactly two, but they name units
        // that are selected already, so neither the selection changes nor do further commands
        // follow.
        chunk.player = static_cast<std::uint8_t>(host);
        chunk.putString(chunk.data, std::string(name));
        NetDataPacket packet(static_cast<std::uint32_t>(joiner->getCurrentCycle()), NMDT_SELECT, chunk);
        joiner->send(packet);
    }
    EXPECT_NE(-1, cycleWhen([&] { return selectedByCommands().size() == settled + 2; }));
    EXPECT_EQ(settled + 2, commandsAtRest());
    EXPECT_EQ((std::vector<std::string>{"L", "W1", "W2"}), flightSelected());
}

namespace
{
// The same battle with the network log on.
class TacticLevelCounterLoopbackTest : public TacticLevelSelectionLoopbackTest
{
protected:
    void SetUp() override
    {
        // Has to be set before the base's SetUp, which makes and activates the module.
        env.networkLogging = 1;
        TacticLevelSelectionLoopbackTest::SetUp();
    }
};
}

TEST_F(TacticLevelCounterLoopbackTest, theHostsFragsAndDeathsCountTwoCyclesLaterWithTheirSlot)
{
    const std::int32_t given = client->getCurrentCycle();
    theTLUnitManager->sendFrag(2, 1);
    // Player 12 has no counter of his own: his deaths are booked in slot 8, as getDeaths(8) and
    // the log line show. Neither counter moves until the commands run.
    theTLUnitManager->sendDeath(12, 3);
    EXPECT_EQ(0, theTLUnitManager->getFrags(2));
    EXPECT_EQ(given + 2, cycleWhen([&] { return theTLUnitManager->getFrags(2) == 1; }));
    EXPECT_EQ(3, theTLUnitManager->getDeaths(8));
    const std::vector<clienttest::RanCommand> frags = ranKinds(NMDT_ADD_FRAGS);
    ASSERT_EQ(1u, frags.size());
    // The payload is the count alone, four bytes with the lowest first; it does not say whose
    // frags they are.
    EXPECT_EQ((Bytes{1, 0, 0, 0}), frags[0].bytes);
    const std::vector<clienttest::RanCommand> deaths = ranKinds(NMDT_ADD_DEATH);
    ASSERT_EQ(1u, deaths.size());
    EXPECT_EQ((Bytes{3, 0, 0, 0}), deaths[0].bytes);
    EXPECT_EQ(frags[0].cycle, deaths[0].cycle);
    EXPECT_TRUE(threadLog.contains("add frags to player: 2 = 1"));
    EXPECT_TRUE(threadLog.contains("add death to player: 8 = 3"));
}

TEST_F(TacticLevelNetworkTest, pauseAndSpeedRunAtOnceOnlyWhereNoCommandIsSent)
{
    struct Case { const char* name; bool withClient; bool mainMenu; bool activated; bool pauseRuns; bool speedRuns; };
    // Without a client, or in the main menu's battle, both requests act at once. In the last two
    // rows the client is connected to nothing and so not the host: a running battle then changes
    // nothing, while one that is not activated still lets the pause through but not the speed.
    const Case cases[] = {
        {"single play", false, false, true, true, true},
        {"main menu", true, true, true, true, true},
        {"torn down, not the host", true, false, false, true, false},
        {"running, not the host", true, false, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.withClient && !client)
            client = std::make_unique<NetClient>();
        if (!c.withClient)
            client.reset();
        env.networkLogging = 1;
        TacticLevelModule& module = env.make();
        env.shell->mainMenu = c.mainMenu;
        if (c.activated)
            module.activate();
        log().lines.clear();
        // A battle may begin paused or not, depending on the row. Asking for the opposite of the
        // present state makes an executed request visible in either case.
        const bool before = module.paused();
        module.sendSetPause(!before);
        module.sendSetGameSpeed(0.5f);
        EXPECT_EQ(c.pauseRuns ? !before : before, module.paused());
        EXPECT_EQ(c.speedRuns ? 0.5f : 1.0f, module.getGameSpeed());
        // Only a command that arrived is logged.
        EXPECT_FALSE(log().contains("net: "));
        if (c.activated)
            module.deactivate();
        endModule();
    }
}

TEST_F(TacticLevelNetworkTest, enmityAndHumanPlayersFollowTheNetworkParameters)
{
    TacticLevelModule& module = env.make();
    // Without parameters a network game knows no enemies and no humans.
    EXPECT_FALSE(module.areEnemies(0, 1));
    EXPECT_FALSE(module.isHumanPlayer(0));

    // Cooperative: the lobby's second player is the battle's player 2.
    module.setNetworkInfo(networkInfo(NGT_COOPERATIVE,
                                      {playerDescription(false, 0), playerDescription(false, 0),
                                       playerDescription(true, 0)}));
    module.setCooperative(true);
    // In a cooperative game player 1 is the computer's side, and the humans above it sit one lower
    // in the lobby's list: battle player 2 is entry 1 and player 3 is entry 2. Humans are no
    // enemies of each other, each is an enemy of side 1, and numbers outside the battle such as 8
    // and -1 are nobody's enemy.
    struct Pair { int a; int b; bool enemies; };
    for (const Pair& p : {Pair{0, 2, false}, Pair{0, 1, true}, Pair{2, 1, true}, Pair{2, 3, false}, Pair{1, 3, true},
                          Pair{1, 8, false}, Pair{-1, 1, false}})
        EXPECT_EQ(p.enemies, module.areEnemies(p.a, p.b)) << p.a << " " << p.b;
    struct Human { int player; bool human; };
    // Player 3 leads to entry 2, which is an AI, and player 4 to entry 3, which does not exist;
    // both are answered as not human.
    for (const Human& h : {Human{0, true}, Human{1, false}, Human{2, true}, Human{3, false}, Human{4, false}})
        EXPECT_EQ(h.human, module.isHumanPlayer(h.player)) << "cooperative " << h.player;

    // Teams: the players nobody described belong to no team.
    module.setCooperative(false);
    module.setNetworkInfo(networkInfo(NGT_PLANNER, {playerDescription(false, 0), playerDescription(true, 0),
                                                    playerDescription(false, 1)}));
    // Here the battle's numbers are the list's own: 0 and 1 share team 0, and 2 is on team 1.
    // Players 5 and 8 have no entry, and without a team they are no enemy of player 0.
    for (const Pair& p : {Pair{0, 1, false}, Pair{0, 2, true}, Pair{1, 2, true}, Pair{0, 5, false}, Pair{0, 8, false}})
        EXPECT_EQ(p.enemies, module.areEnemies(p.a, p.b)) << p.a << " " << p.b;
    // The client knows none of these players: the parameters alone decide.
    for (const Human& h : {Human{0, true}, Human{1, false}, Human{2, true}, Human{3, false}, Human{-1, false}})
        EXPECT_EQ(h.human, module.isHumanPlayer(h.player)) << "planner " << h.player;
}

TEST_F(TacticLevelNetworkTest, initFromNetworkInfoSetsTheBattleUpByGameType)
{
    SampleMissionArchive missions;
    struct Case
    {
        const char* name;
        bool withInfo;
        int type;
        std::string mission;
        bool result;
        bool cooperative;
        std::string map;
        std::string missionToLoad;
        int nation;
        const char* error;   // null: the players' list goes to the mission log
    };
    // "old_map", "old.mis" and nation 7 are what the module holds beforehand, so a row that
    // expects them back says that the call left them alone. A mission path is followed to its end:
    // "..\\data\\..\\..\\x.mis" enters the data directory and climbs out again, so it is refused
    // like a path that starts outside. An empty error text means that no players' list is written
    // and no particular line is asked for.
    const Case cases[] = {
        {"no parameters", false, NGT_PLANNER, "", false, false, "old_map", "old.mis", 7, ""},
        {"planner", true, NGT_PLANNER, "", true, false, "old_map", "old.mis", 1, nullptr},
        {"simulator", true, NGT_SIMULATOR, "", true, false, "net_isle", "../data/templates/new_mis_network_sim.mis", 1,
         nullptr},
        {"cooperative", true, NGT_COOPERATIVE, "sample_coop.mis", true, true, "sample_isle", "sample_coop.mis", 2,
         nullptr},
        {"cooperative without a readable mission", true, NGT_COOPERATIVE, "..\\data\\missions\\none.mis", true,
         true, "old_map", "old.mis", 7, nullptr},
        {"absolute mission path", true, NGT_COOPERATIVE, "/etc/passwd", false, false, "old_map", "old.mis", 7,
         "TacticLevelModule::initFromNetworkInfo: The cooperative mission '/etc/passwd' lies outside the game's data"},
        {"mission path above the data", true, NGT_COOPERATIVE, "../../x.mis", false, false, "old_map", "old.mis", 7,
         "The cooperative mission '../../x.mis' lies outside the game's data"},
        {"through the data and out", true, NGT_COOPERATIVE, "..\\data\\..\\..\\x.mis", false, false,
         "old_map", "old.mis", 7, "lies outside the game's data"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TacticLevelModule& module = env.make();
        if (c.withInfo)
            module.setNetworkInfo(networkInfo(c.type, {playerDescription(false, 0)}, c.mission));
        // Set to true on purpose, so that the rows of the other types, and the refused ones, prove
        // that initFromNetworkInfo takes it back.
        module.setCooperative(true);
        module.setMapToLoad("old_map");
        module.setMissionToLoad("old.mis");
        module.setMyNation(7);
        log().lines.clear();
        EXPECT_EQ(c.result, module.initFromNetworkInfo());
        EXPECT_EQ(c.cooperative, module.isCooperative());
        EXPECT_EQ(c.map, module.getMapToLoad());
        EXPECT_EQ(c.missionToLoad, module.getMissionToLoad());
        EXPECT_EQ(c.nation, module.getMyNation());
        if (c.error == nullptr)
            EXPECT_EQ(std::vector<std::string>{"=== PLAYERS ==="}, env.shell->missionLog);
        else
            EXPECT_TRUE(env.shell->missionLog.empty());
        if (c.error != nullptr && *c.error != '\0')
        {
            EXPECT_TRUE(log().contains(c.error));
        }
        // The client goes with the module, and every row needs a new one, because
        // initFromNetworkInfo is to be seen in a network game.
        endModule();
        client = std::make_unique<NetClient>();
    }
}

TEST_F(TacticLevelNetworkTest, unknownNetworkGameTypeEndsTheActivationWithCodeFour)
{
    TacticLevelModule& module = env.make();
    module.setNetworkInfo(networkInfo(NGT_INVALID, {}));
    OgreExt::ScopedSilentMode quiet;
    // Caught by hand because the exception's number, text and source are all compared. ADD_FAILURE
    // marks the case in which the call returns normally.
    try
    {
        module.initFromNetworkInfo();
        ADD_FAILURE() << "no exception";
    }
    catch (const Ogre::Exception& error)
    {
        EXPECT_EQ(4, OgreExt::exceptionNumber(error));
        EXPECT_EQ("unknown network game type", error.getDescription());
        EXPECT_EQ("TacticLevelModule::initFromNetworkInfo", error.getSource());
    }
}

TEST_F(TacticLevelNetworkTest, deactivationDeletesTheNetworkParameters)
{
    // Without a client the activation needs no server. The parameters have to survive it, since
    // the battle reads them while it runs, and go only with the deactivation.
    client.reset();
    TacticLevelModule& module = env.make();
    module.setNetworkInfo(networkInfo(NGT_PLANNER, {playerDescription(false, 0)}));
    module.activate();
    EXPECT_NE(nullptr, module.getNetworkInfo());
    module.deactivate();
    EXPECT_EQ(nullptr, module.getNetworkInfo());
}

namespace
{
void makeNetPauseOverlay(GuiTestWindow& window)
{
    // Builds the pause overlay with its title panel and hides it, so that it is seen only after
    // the module has shown it.
    Ogre::Overlay* pause = window.overlay(TLScriptFunctions::PAUSE_OVERLAY);
    pause->add2D(static_cast<Ogre::OverlayContainer*>(
        Ogre::OverlayManager::getSingleton().createOverlayElement("Panel", TLScriptFunctions::PAUSE_TITLE)));
    pause->hide();
}

bool netPauseShown()
{
    return Ogre::OverlayManager::getSingleton().getByName(TLScriptFunctions::PAUSE_OVERLAY)->isVisible();
}
}

TEST_F(TacticLevelLoopbackTest, theHostsPauseAndSpeedRunOnEveryMachineTwoCyclesLater)
{
    makeNetPauseOverlay(env.window);
    env.networkLogging = 1;
    TacticLevelModule& module = env.make();
    startHost();
    join();
    startGame({joiner.get()});
    module.activate();

    // Activation gave the speed and the resume as the host's commands of
    // cycle 0; until they run the battle waits.
    runCycles(2);
    // Cycles 0 and 1 have run, and the commands given in cycle 0 belong to cycle 2. The next cycle
    // brings them in the order they were given: the speed, kind 13, then the resume, kind 10.
    EXPECT_TRUE(module.paused());
    runCycles(1);
    EXPECT_FALSE(module.paused());
    EXPECT_EQ((std::vector<std::uint16_t>{13, 10}), kindsTheGuestRanIn(2));

    // Cycles 0 to 2 have run, so this is 3 and the pause belongs to cycle 5. The next two cycles,
    // 3 and 4, must pass without a change, and the third brings it.
    const std::int32_t cycle = client->getCurrentCycle();
    env.level.context->doString("tl_set_paused (true, false)");
    runCycles(2);
    EXPECT_FALSE(module.paused()) << "nothing changes before its cycle";
    EXPECT_FALSE(threadLog.contains("net: set pause: true"));
    runCycles(1);
    EXPECT_TRUE(module.paused());
    // A pause stops time by setting Ogre's time factor to 0.
    EXPECT_EQ(0.0f, Ogre::ControllerManager::getSingleton().getTimeFactor());
    EXPECT_TRUE(netPauseShown());
    EXPECT_TRUE(threadLog.contains("net: set pause: true"));
    EXPECT_EQ(std::vector<std::uint16_t>{10}, kindsTheGuestRanIn(cycle + 2));

    // Both commands are given in the same cycle and so take effect together two cycles later. The
    // speed of 0.5 is logged in hundredths, as 50.
    env.level.context->doString("tl_set_paused (false, false)");
    env.level.context->doString("tl_set_game_speed (0.5)");
    runCycles(2);
    EXPECT_EQ(1.0f, module.getGameSpeed());
    EXPECT_TRUE(module.paused());
    runCycles(1);
    EXPECT_EQ(0.5f, module.getGameSpeed());
    EXPECT_FALSE(module.paused());
    EXPECT_FALSE(netPauseShown());
    EXPECT_TRUE(threadLog.contains("net: set game speed to 50"));
    module.deactivate();
    // The factor belongs to Ogre's singleton and would otherwise carry this battle's speed into
    // the next test.
    Ogre::ControllerManager::getSingleton().setTimeFactor(1.0f);
}

TEST_F(TacticLevelLoopbackTest, whatPeersSendIsCheckedByTheServerAndByEveryReceiver)
{
    env.networkLogging = 1;
    TacticLevelModule& module = env.make();
    startHost();
    join();
    startGame({joiner.get()});
    module.activate();
    runCycles(3);
    ASSERT_FALSE(module.paused());
    const std::int32_t cycle = client->getCurrentCycle();
    // The speed and resume that every network battle begins with have run by now. Emptying the log
    // leaves only lines caused by the commands below.
    threadLog.clear();

    // The host's own: another player's number, a short speed, then a
    // well-formed one, which still runs.
    sendCommand(*client, 13, 1, speedBytes(3.0f));
    // Two bytes where a speed needs a float's four. The player byte is right, so the server passes
    // the command on, and it is each receiver that drops it.
    sendCommand(*client, 13, 0, {0, 0});
    sendCommand(*client, 13, 0, speedBytes(2.0f));
    // The guest's: unassigned kinds, and a pause only the host may give.
    sendCommand(*joiner, 3, 1);
    sendCommand(*joiner, 36, 1);
    sendCommand(*joiner, 10, 1);
    // The commands are due two cycles after the current one, so the third cycle is the one that
    // runs them.
    runCycles(3);

    EXPECT_TRUE(threadLog.contains("Command of kind 13 from player 0 'Host' dropped: its player byte 1 is not the "
                                   "sender's battle number 0"));
    EXPECT_TRUE(threadLog.contains("Command of kind 10 from player 1 'Kenji' dropped: only the host gives it"));
    EXPECT_TRUE(threadLog.contains("nmdtSetGameSpeed (kind 13) of player 0 in cycle " + std::to_string(cycle + 2) +
                                   " dropped: its payload is short"));
    EXPECT_TRUE(threadLog.contains("!!!!! Unknown net message type: 3"));
    EXPECT_TRUE(threadLog.contains("!!!!! Unknown net message type: 36"));
    // The last command had the right player and the full length. It must still run, so a refused
    // command does not take its successors with it.
    EXPECT_EQ(2.0f, module.getGameSpeed());
    EXPECT_FALSE(module.paused());
    // Every machine got the same bytes, the refused ones excepted.
    EXPECT_EQ((std::vector<std::uint16_t>{13, 13, 3, 36}), kindsTheGuestRanIn(cycle + 2));
    module.deactivate();
}

TEST_F(TacticLevelLoopbackTest, aPlayersByteMustBeTheBattleNumberHisMachineWasGiven)
{
    // Kind 7 has no row yet: a packet that passes the server is logged as
    // unknown by the battle.
    struct Case { const char* name; int gameType; bool oneLeaves; std::uint8_t passes; std::uint8_t refused; };
    // In the first row the guest has number 2 and plays as battle player 2, above the computer's
    // side. In the second, numbers 0, 1 and 2 join and number 1 leaves: number 2 is then second in
    // the list and plays as battle player 1, so its own lobby number is the byte that gets
    // refused.
    const Case cases[] = {
        {"cooperative: number 2 is battle player 2", NGT_COOPERATIVE, false, 2, 0},
        {"planner of players 0 and 2: the second is battle player 1", NGT_PLANNER, true, 1, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (!client)
            client = std::make_unique<NetClient>();
        TacticLevelModule& module = env.make();
        startHost(c.gameType);
        std::unique_ptr<NetClient> leaving;
        if (c.oneLeaves)
            joinAs(leaving, u"Leaving");
        join();
        if (leaving)
        {
            leaving.reset();
            // The start has to wait until the host's list has closed up to two players; the second
            // row's battle numbers depend on the gap being there before the game begins.
            ASSERT_TRUE(clienttest::eventually([&] { return client->getPlayerCount() == 2; }));
        }
        ASSERT_EQ(2u, joiner->getLocalPlayer()->number);
        startGame({joiner.get()});
        module.activate();
        threadLog.clear();
        sendCommand(*joiner, 7, c.passes);
        sendCommand(*joiner, 7, c.refused);
        runCycles(3);
        // The passing one reaches the stance's receiver, which refuses its
        // empty payload.
        EXPECT_TRUE(threadLog.contains("nmdtActionPanelOnDistance (kind 7) of player " + std::to_string(c.passes)));
        EXPECT_TRUE(threadLog.contains("dropped: the payload ends early"));
        EXPECT_TRUE(threadLog.contains("Command of kind 7 from player 2 'Kenji' dropped: its player byte " +
                                       std::to_string(c.refused) + " is not the sender's battle number " +
                                       std::to_string(c.passes)));
        module.deactivate();
        // The recorder belongs to this row's client and comes off before that client is destroyed.
        // The next row's startGame replaces it with one for the new guest.
        joiner->removeListener(guestSaw.get());
        joiner.reset();
        // The module would delete a server it finds at its end.
        server.reset();
        endModule();
    }
}

TEST_F(TacticLevelLoopbackTest, aCooperativeBattleComesFromItsMissionAndWaitsForTheHostsResume)
{
    SampleMissionArchive missions;
    TacticLevelModule& module = env.make();
    startHost(NGT_COOPERATIVE);
    join();
    startGame({joiner.get()});
    // As the front end hands the lobby over.
    NetGameDescription description;
    client->getGameDescription(description);
    // The mission name is put into the description the client received, since initFromNetworkInfo
    // takes map, mission and nation from that mission.
    description.setMissionName("sample_coop.mis");
    TacticLevelModuleNetworkInfo info;
    info.setGameDescription(description);
    for (std::size_t i = 0; i < client->getPlayerCount(); ++i)
        info._addPlayerDescription(static_cast<std::int32_t>(i), client->getPlayer(i)->description);
    // This is the index in the client's list, 0 for the host. The guest is entry 1 there, yet the
    // cooperative battle knows him as player 2, with the computer's side 1 between them.
    module.setMyPlayer(static_cast<int>(client->getLocalPlayerIndex()));
    module.setNetworkInfo(info);

    module.activate();
    EXPECT_TRUE(module.isCooperative());
    EXPECT_EQ("sample_isle", module.getMapToLoad());
    EXPECT_EQ("sample_coop.mis", module.getMissionToLoad());
    EXPECT_EQ(2, module.getMyNation());
    EXPECT_EQ(2, module.getPlayerCount());
    EXPECT_EQ((std::vector<std::string>{"=== PLAYERS ===", "Host", "Kenji"}), env.shell->missionLog);
    EXPECT_TRUE(module.isHumanPlayer(2));
    EXPECT_FALSE(module.isHumanPlayer(1));

    // Cycles 0 and 1 pass while the battle waits; the resume given with the activation runs in
    // cycle 2.
    runCycles(2);
    EXPECT_TRUE(module.paused());
    runCycles(1);
    EXPECT_FALSE(module.paused());
    EXPECT_EQ((std::vector<std::uint16_t>{13, 10}), kindsTheGuestRanIn(2)) << "the same cycle on both machines";
    module.deactivate();
    EXPECT_EQ(nullptr, module.getNetworkInfo());
}

TEST_F(TacticLevelLoopbackTest, aPlannerGameTakesTheClientsIndexAsTheLocalPlayer)
{
    TacticLevelModule& module = env.make();
    startHost(NGT_PLANNER);
    join();
    // The guest's machine: its client is the process's client.
    ASSERT_EQ(joiner.get(), theNetClient);
    // The guest's own list arrives over the network, and the index taken from it is right only
    // once both players are in it.
    ASSERT_TRUE(clienttest::eventually([&] { return joiner->getPlayerCount() == 2; }));
    module.setNetworkInfo(networkInfo(NGT_PLANNER, {playerDescription(false, 0), playerDescription(false, 1)}));
    module.setMyNation(7);
    EXPECT_TRUE(module.initFromNetworkInfo());
    // The index 1 comes from the client, as nothing here calls setMyPlayer. The nation set to 7 is
    // overwritten too.
    EXPECT_EQ(1, module.getMyPlayerNum());
    EXPECT_EQ(1, module.getMyNation());
    EXPECT_EQ(2, module.getPlayerCount());
    // The descriptions handed over were given no names, so the two in the log come from the
    // client's list.
    EXPECT_EQ((std::vector<std::string>{"=== PLAYERS ===", "Host", "Kenji"}), env.shell->missionLog);
}

// Clouds draw only from each machine's own numbers, so every machine of a
// network game may show them: each shows the clouds of the environment its
// weather chose, as a single battle shows them.
TEST_F(TacticLevelLoopbackTest, everyMachineOfANetworkBattleShowsTheCloudsASingleBattleShows)
{
    const char* const material = "Test/Cloud";
    // The material manager is a singleton that outlives the test, and creating a material under a
    // name that exists already would throw.
    if (!Ogre::MaterialManager::getSingleton().resourceExists(material, Ogre::RGN_DEFAULT))
        Ogre::MaterialManager::getSingleton().create(material, Ogre::RGN_DEFAULT);
    giveEveryEnvironment(env, "<object name=\"Clouds\"><string name=\"Material\" value=\"Test/Cloud\" />"
                              "<integer name=\"NumberOfClouds\" value=\"4\" />"
                              "<float name=\"LuminosityCoeff\" value=\"1\" /><object name=\"CloudDensity\">"
                              "<integer name=\"Min\" value=\"2\" /><integer name=\"Max\" value=\"3\" /></object>"
                              "<object name=\"CloudSize\"><float name=\"Min\" value=\"800\" />"
                              "<float name=\"Max\" value=\"900\" /></object></object>");
    TacticLevelModule& module = env.make();
    getChildAttribute<BooleanAttribute>(getChildObject(env.shell->config, "TLevel", true), "ShowClouds", true)
        ->setValue(true);
    giveSkyResources(*module.getSceneManager());
    const auto cloudCount = [&] {
        const TLCloudManager* clouds = module.getCloudManager();
        return clouds != nullptr ? clouds->getClouds().size() : 0u;
    };
    // The single battle, without a client.
    NetClient* const process = theNetClient;
    // Taking the pointer away, without destroying the client, makes the module see a single
    // battle. It is put back before anything relies on the client again.
    theNetClient = nullptr;
    module.activate();
    theNetClient = process;
    const std::size_t single = cloudCount();
    module.deactivate();
    // The environments ask for 4 clouds. Making sure of that here keeps the later comparison from
    // holding merely because no battle shows a cloud.
    ASSERT_EQ(4u, single);

    startHost(NGT_PLANNER);
    join();
    startGame({joiner.get()});
    for (NetClient* machine : {joiner.get(), client.get()})
    {
        // One module plays both machines in turn: switching the process's client and the local
        // player makes it the guest's machine first, then the host's.
        theNetClient = machine;
        module.setMyPlayer(static_cast<int>(machine->getLocalPlayerIndex()));
        // The parameters are given anew for each machine because deactivate() deletes them.
        module.setNetworkInfo(networkInfo(NGT_PLANNER, {playerDescription(false, 0), playerDescription(false, 1)}));
        module.activate();
        EXPECT_EQ(single, cloudCount()) << "player " << machine->getLocalPlayerIndex();
        module.deactivate();
    }
    theNetClient = client.get();
}

// Leaving the main menu for a network battle: the lobby's game and players
// reach the tactical level as the client knows them.

#include "FrontStagedGame.h"
#include "HostInitializer.h"
#include "LoadingScreen.h"
#include "MainMenu.h"
#include "NetClientTestSupport.h"
#include "NetServer.h"
#include "NetServerTestSupport.h"
#include "QMCC.h"
#include "TacticLevelModule.h"
#include "TacticLevelModuleNetworkInfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
// A real lobby is hosted and started inside the test process, the menu is told that the game has
// started, and the frame that leaves it hands the lobby over to the tactical level. HostedGame
// brings client and server to the started state; the tests then compare the client's view with the
// level's network info, or look at the application's inter-module data. The lobby must be built
// after the menu is entered, because entering ends a network game. The level itself is not
// entered, so the tests see the hand-over alone.
std::vector<std::uint8_t> bytesOf(const NetPlayerDescription& description)
{
    std::vector<std::uint8_t> bytes(description.getSize());
    description.write(bytes.data());
    return bytes;
}

// A host with its own client and a computer player, both ready, so that the
// server has started the game.
class HostedGame
{
public:
    // Failures are recorded with EXPECT because gtest's ASSERT cannot return from a constructor;
    // the tests ask HasFailure right after building the lobby.
    explicit HostedGame(int type)
    {
        clienttest::keepClientLogInMemory();
        host = new NetClient();
        server = new NetServer(texts);
        HostInitializer starter;
        starter.setup(u"Menu battle", 0, type, u"Host");
        EXPECT_TRUE(starter.restart());
        EXPECT_TRUE(clienttest::eventually([&] { return host->getLocalPlayer() != nullptr; }));
        if (type == NGT_COOPERATIVE)
        {
            NetGameDescription description;
            // Read, changed and written back, so that the description's other fields stay as the
            // server had them.
            server->getGameDescription(description);
            description.setMissionName("sample_coop.mis");
            server->setGameDescription(description);
        }
        server->createAiPlayer();
        // The ready loop goes by the players the client knows, so it has to wait for the computer
        // player; otherwise that one could be left out and the game would not start.
        EXPECT_TRUE(clienttest::eventually([&] { return host->getPlayerCount() == 2; }));
        for (std::size_t i = 0; i < host->getPlayerCount(); ++i)
            if (const NetPlayerInfoRef player = host->getPlayer(i))
                host->sendReady(player->number, true);
        EXPECT_TRUE(clienttest::eventually([&] { return host->isStarted(); }));
    }
    // The menu ends them when it is entered again; whatever is left goes here.
    ~HostedGame()
    {
        // The menu may have deleted either object already, so each is deleted here only while the
        // global pointer still names it.
        if (theNetClient == host)
            delete host;
        if (theNetServer == server)
            delete server;
    }

    servertest::FakeTexts texts;
    NetClient* host = nullptr;
    NetServer* server = nullptr;
};

TEST(MainMenuNetworkStart, leavingForTheBattleHandsTheLobbysGameAndPlayersToTheTacticalLevel)
{
    SKIP_WITHOUT_DISPLAY();
    FrontStagedGame game(FrontStagedGame::withoutBackground);
    ASSERT_TRUE(game.ready());
    // Owned by the module manager and used for both game types, so what one pass sets in it is
    // still there in the next.
    auto* level = dynamic_cast<TacticLevelModule*>(game.modules().getModule(TacticLevelModule::MODULE_NAME).get());
    ASSERT_NE(nullptr, level);
    for (int type : {NGT_COOPERATIVE, NGT_PLANNER})
    {
        SCOPED_TRACE(type == NGT_PLANNER ? "planner" : "cooperative");
        game.start(MainMenuModule::MODULE_NAME);
        ASSERT_TRUE(game.frames(2));
        HostedGame lobby(type);
        ASSERT_FALSE(::testing::Test::HasFailure());
        NetClient& host = *lobby.host;
        game.menu->getMainMenu()->dialogClosed("MeetingRoom/GameStarted");
        EXPECT_FALSE(game.frame());
        hideSplashScreen();

        // Filled while the menu was being left, before any activation of the level.
        const TacticLevelModuleNetworkInfo* info = level->getNetworkInfo();
        ASSERT_NE(nullptr, info);
        NetGameDescription description;
        host.getGameDescription(description);
        EXPECT_TRUE(description == info->getGameDescription());
        ASSERT_EQ(host.getPlayerCount(), info->getPlayerCount());
        for (std::size_t i = 0; i < host.getPlayerCount(); ++i)
        {
            SCOPED_TRACE(i);
            const NetPlayerInfoRef player = host.getPlayer(i);
            ASSERT_NE(nullptr, player);
            EXPECT_EQ(bytesOf(player->description), bytesOf(info->getPlayerDescriptionAt(unsigned(i))));
            // Strictly rising numbers, so that an index means the same player on both sides.
            if (i > 0)
                EXPECT_LT(host.getPlayer(i - 1)->number, player->number) << "not in number order";
        }
        const std::size_t local = host.getLocalPlayerIndex();
        EXPECT_EQ(int(local), level->getMyPlayerNum());
        // Called by hand because the level is not activated here; it applies the info whose effect
        // on the deploy modes is checked next.
        EXPECT_TRUE(level->initFromNetworkInfo());
        // In a planner game the human host gets to deploy and the computer player does not.
        if (type == NGT_PLANNER)
            for (std::size_t i = 0; i < host.getPlayerCount(); ++i)
                EXPECT_EQ(host.isHumanPlayer(i), level->isDeployMode(int(i))) << "player " << i;
        // The level object lives on into the next pass, so the flags are cleared for all slots,
        // not just the two in use.
        for (int player = 0; player < TacticLevelModule::PLAYER_SLOTS; ++player)
            level->setDeployModeFlag(player, false);
    }
}
} // namespace

namespace
{
// Shift held at a planner battle's start plays the dump of an earlier start,
// and only in the editor: elsewhere one machine would play other forces than
// the rest of the game.
TEST(MainMenuNetworkStart, shiftAtAPlannerStartReadsTheDumpOnlyInTheEditor)
{
    SKIP_WITHOUT_DISPLAY();
    FrontStagedGame game(FrontStagedGame::withoutBackground);
    ASSERT_TRUE(game.ready());
    TestInstallation::write(game.installation.path("data/modules/tl/netBattleInfo.xml"),
                            "<?xml version=\"1.0\" ?>\n<root>\n    <object name=\"BattleInfo\">\n"
                            "        <string name=\"Dumped\" value=\"yes\" />\n    </object>\n</root>\n");
    for (bool editor : {false, true})
    {
        SCOPED_TRACE(editor ? "editor" : "game");
        game.application->setEditorMode(editor);
        // Emptied before each pass, so that whatever is found afterwards was handed over by this
        // one.
        game.application->getInterModuleData() = AttributeRef();
        game.start(MainMenuModule::MODULE_NAME);
        ASSERT_TRUE(game.frames(2));
        HostedGame lobby(NGT_PLANNER);
        ASSERT_FALSE(::testing::Test::HasFailure());
        // The log keeps growing over both passes; searching from this length on finds only what
        // this pass wrote.
        const std::size_t logged = game.log().size();
        game.menu->getMainMenu()->dialogClosed("MeetingRoom/GameStarted");
        // Shift has to be down during the frame that leaves the menu, so it is queued before that
        // frame and let go after it.
        game.hands().key(true, SDL_SCANCODE_LSHIFT);
        EXPECT_FALSE(game.frame());
        game.hands().key(false, SDL_SCANCODE_LSHIFT);
        hideSplashScreen();
        const AttributeRef& handed = game.application->getInterModuleData();
        EXPECT_EQ(editor, static_cast<bool>(handed)) << game.log().substr(logged);
        // "Dumped" occurs in the file written above, which ties the handed data to the dump.
        if (handed)
            EXPECT_NE(std::string::npos, QMCC::saveTreeToText(handed).find("Dumped"));
        const bool warned = game.log().find("Shift is ignored outside the editor", logged) != std::string::npos;
        EXPECT_EQ(!editor, warned);
    }
}
} // namespace

// The battle handed over by the environment, as the game program reads it
// before its first module runs: the tree of the named file, the deploying
// player, and what is left out when either is wrong.

#include "StagedGame.h"
#include "TLHandOverVariables.h"

#include "ConfigValues.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
// The variable set for the scope, or unset when `value` is null.
class HandOverVariable
{
public:
    // An empty value is still set, which is a different case from null. Only the pointer to the
    // name is kept, so the name must outlive the object.
    HandOverVariable(const char* name, const char* value) : mName(name)
    {
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // The variable ends unset, whatever it held before the scope.
    ~HandOverVariable() { ::unsetenv(mName); }
    HandOverVariable(const HandOverVariable&) = delete;
    HandOverVariable& operator=(const HandOverVariable&) = delete;

private:
    const char* mName;
};

// Gives the lowest player in deploy mode, or -1 when there is none.
int handOverDeployingPlayer(const TacticLevelModule& level)
{
    for (int player = 0; player < 8; ++player)
        if (level.isDeployMode(player))
            return player;
    return -1;
}
}

TEST(TLHandOverVariables, theNamedTreeIsHandedOverAndOnlyAPlayerOfZeroToSevenDeploys)
{
    SKIP_WITHOUT_DISPLAY();
    StagedGame game;
    ASSERT_TRUE(game.ready()) << game.installation.log();
    const std::string battle = QM_DATA_DIR "/modules/tl/sampleCommandedBattle.xml";
    const std::string broken = game.installation.path("broken.xml").string();
    // Neither the root nor the object is closed, so the file exists but does not parse as a tree.
    TestInstallation::write(broken, "<root><object name=\"BattleInfo\">");
    // A null file or player leaves its variable unset, and a null message means that no error may
    // be logged. A wrong player costs only the deployment and the battle is still handed over,
    // while a wrong file stops both, even with the valid player "0". "0x" shows that a leading
    // digit is not enough. The last message stops at the quote because the path after it depends
    // on the test's folder.
    const struct
    {
        const char* what;
        const char* file;
        const char* player;
        bool handedOver;
        int deploying;
        const char* logged;
    } cases[] = {
        {"nothing named", nullptr, "0", false, -1, nullptr},
        {"an empty name", "", "0", false, -1, nullptr},
        {"the commanded battle, nobody deploying", battle.c_str(), nullptr, true, -1, nullptr},
        {"the commanded battle, player 0 deploying", battle.c_str(), "0", true, 0, nullptr},
        {"the last player deploying", battle.c_str(), "7", true, 7, nullptr},
        {"a player beyond the last", battle.c_str(), "8", true, -1, "QM_DEPLOYING_PLAYER is no player of 0 to 7: '8'"},
        {"a negative player", battle.c_str(), "-1", true, -1, "QM_DEPLOYING_PLAYER is no player of 0 to 7: '-1'"},
        {"a player that is no number", battle.c_str(), "0x", true, -1, "QM_DEPLOYING_PLAYER is no player of 0 to 7: '0x'"},
        {"a missing file", "/nonexistent/battle.xml", "0", false, -1,
         "QM_HANDED_OVER names no battle-info tree: '/nonexistent/battle.xml'"},
        {"a file cut short", broken.c_str(), "0", false, -1, "QM_HANDED_OVER names no battle-info tree: '"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // One game serves all the cases, so what the case before handed over and its deploying
        // player are cleared first.
        game.application->getInterModuleData() = AttributeRef();
        for (int player = 0; player < 8; ++player)
            game.level->setDeployModeFlag(player, false);
        // The log keeps growing, so only the text after this point belongs to the case.
        const std::size_t logBefore = game.installation.log().size();
        {
            // Both variables live just for this block, around the one call that reads them.
            const HandOverVariable file("QM_HANDED_OVER", c.file);
            const HandOverVariable player("QM_DEPLOYING_PLAYER", c.player);
            handOverBattleFromVariables(*game.application, *game.level);
        }
        const AttributeRef data = game.application->getInterModuleData();
        EXPECT_EQ(c.handedOver, bool(data));
        // The check above does not end the test, so the tree is tested again before it is read.
        if (c.handedOver && data)
        {
            // A value from inside the sample battle shows that the named file's own tree arrived.
            EXPECT_EQ("Player_1", getStringValue(findConfigValue(data, "CommonInfo.BasePlayer"), ""));
        }
        EXPECT_EQ(c.deploying, handOverDeployingPlayer(*game.level));
        const std::string logged = game.installation.log().substr(logBefore);
        if (c.logged != nullptr)
        {
            EXPECT_NE(std::string::npos, logged.find(c.logged)) << logged;
        }
        else
        {
            EXPECT_EQ(std::string::npos, logged.find("ERROR")) << logged;
        }
    }
    game.application->getInterModuleData() = AttributeRef();
}

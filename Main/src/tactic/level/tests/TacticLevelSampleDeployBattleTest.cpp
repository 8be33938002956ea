// The sample battle that both sides deploy by the battle placer, played as
// a player meets it: handed over with player 0 deploying, both sides set in
// their areas within the placer's limits, the opening flight over both, the
// player's work in the placer's window through his mouse and keys, the
// fight, the reinforcements of the side that runs low, and what the window
// shows on the way; and the same run twice from one seed.

#include "DeployBattlePlay.h"
#include "ShapedCallRefusals.h"
#include "StagedScript.h"

#include "TLScriptFunctions.h"
#include "TLSelectionMarkManager.h"
#include "TLStaticObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace deploy_play;

class TacticLevelSampleDeployBattleTest : public deploy_play::DeployBattleFixture
{
};
}

TEST_F(TacticLevelSampleDeployBattleTest, theHandedOverBattleIsDeployedFlownOverWorkedFoughtAndReinforced)
{
    DeployBattlePlay play(DEPLOY_SEED);
    ASSERT_TRUE(play.started());
    play.checkActivation();
    ASSERT_FALSE(HasFatalFailure());
    play.flyOver();
    ASSERT_FALSE(HasFatalFailure());
    play.checkFirstPicture();
    ASSERT_FALSE(HasFatalFailure());
    play.deployByHand();
    ASSERT_FALSE(HasFatalFailure());
    play.fight();
    ASSERT_FALSE(HasFatalFailure());
    play.reinforce();
    ASSERT_FALSE(HasFatalFailure());
    const sample_fight::CleanEnd end = play.end();
    sample_fight::expectCleanEnd(end);
    EXPECT_EQ(std::vector<std::string>{}, sample_fight::errorLines(end.log));
    EXPECT_EQ(std::vector<std::string>{}, deployMissingDataWarnings(end.log));
    for (const char* overlay : {BattlePlacer::OVERLAY, BattlePlacer::UNITS_OVERLAY})
        EXPECT_FALSE(deploy_battle::overlayShown(overlay)) << overlay;
    EXPECT_EQ(nullptr, theTLAreaManager) << "the battle's areas went with it";
}

// The deployment, the player's commands and the fight draw only from the
// synchronised sequences in their fixed order: two runs from one seed pass
// through equal states after activation, the flight, each placer command and
// every 500 steps of the fight.
TEST_F(TacticLevelSampleDeployBattleTest, twoRunsFromOneSeedPassThroughEqualStatesAtEveryCommandAndInTheFight)
{
    const auto digestsOf = []
    {
        DeployBattlePlay play(DEPLOY_SEED);
        if (!play.started())
            return sample_fight::Digests{};
        play.flyOver();
        play.deployByHand();
        play.fight();
        sample_fight::expectCleanEnd(play.end());
        return play.digests;
    };
    const sample_fight::Digests first = digestsOf();
    ASSERT_FALSE(HasFatalFailure());
    const auto ballast = sample_fight::scatterHeap();
    const sample_fight::Digests second = digestsOf();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(std::size_t(2 + 5 + DEPLOY_FIGHT_STEPS / DEPLOY_DIGEST_STEPS), first.size());
    sample_fight::expectEqualDigests(first, second);
}

// The map editor's functions over the same battle: the battle's script lists
// every object the editor can pick, each as a unit or a static object as it
// is one; and every shaped function, the editor's among them, and every
// method refuses a call of the wrong shape by its name.
TEST_F(TacticLevelSampleDeployBattleTest, withTheEditorsFunctionsTheScriptListsEveryObjectAndRefusesWrongArguments)
{
    DeployBattlePlay play(DEPLOY_SEED);
    ASSERT_TRUE(play.started());
    play.game.application->setEditorMode(true);
    const auto editor = std::make_unique<TLScriptFunctions>(play.game.level);
    ASSERT_EQ(0, deploy_battle::script().doString("deploy_on_interface ()"));
    EXPECT_EQ("", deploy_battle::scriptErrors());
    ASSERT_EQ(0, deploy_battle::script().doString(
                     "local rows = {} "
                     "for name, class in pairs (sample_deploy_results.tl_get_all_objects or {}) do "
                     "  rows[#rows + 1] = name .. '=' .. class "
                     "end "
                     "sample_deploy_listed = table.concat (rows, ';')"));
    ASSERT_NE(nullptr, theTLSelectionMarkManager);
    std::set<std::string> expected;
    int units = 0;
    int statics = 0;
    for (const auto& [name, object] : theTLSelectionMarkManager->getObjects())
    {
        const bool isUnit = dynamic_cast<TLUnit*>(object) != nullptr;
        ASSERT_TRUE(isUnit || dynamic_cast<TLStaticObject*>(object) != nullptr) << name;
        (isUnit ? units : statics) += 1;
        expected.insert(name + "=" + (isUnit ? "unit" : "static"));
    }
    EXPECT_GT(units, 0);
    EXPECT_GT(statics, 0) << "the island's houses";
    std::set<std::string> listed;
    std::istringstream rows(deploy_battle::script().getGlobal("sample_deploy_listed").getString());
    for (std::string row; std::getline(rows, row, ';');)
        listed.insert(row);
    EXPECT_EQ(expected, listed);

    StagedScript walk;
    const std::vector<shaped_refusals::ShapedCall> calls =
        shaped_refusals::shapedCalls(walk, *play.game.level->getScriptFunctions(), "Unit_Cruiser1");
    std::size_t editorCalls = 0;
    for (const TLScriptRegistration& entry : getEditorRegistrations())
        for (const shaped_refusals::ShapedCall& call : calls)
            editorCalls += call.function == entry.name ? 1 : 0;
    EXPECT_GT(editorCalls, 10u) << "the editor's own functions are among the calls";
    shaped_refusals::runRefusedCalls(walk, calls);
    EXPECT_TRUE(walk.passed()) << walk.failures();
    EXPECT_TRUE(play.game.frame());
    play.game.application->setEditorMode(false);
}

// The scripts of every battle share one state: a battle's own function for
// the flight's end must not run at the end of the next battle's flight.
TEST_F(TacticLevelSampleDeployBattleTest, aBattlesFunctionForTheFlightsEndGoesWithIt)
{
    StagedGame game;
    ASSERT_TRUE(game.ready()) << game.installation.log();
    ASSERT_TRUE(game.startSampleMission());
    ASSERT_EQ(0, deploy_battle::script().doString("function deploy_on_interface () end"));
    game.deactivate();
    ASSERT_TRUE(game.startSampleMission());
    EXPECT_TRUE(deploy_battle::script().getGlobal("deploy_on_interface").isNil());
    game.deactivate();
}

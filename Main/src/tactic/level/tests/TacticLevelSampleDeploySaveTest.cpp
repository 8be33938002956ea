// The sample deploy battle saved while the player deploys, after he has
// added his waiting transport, and built again by a new game from the save:
// the placer shows as it was, and the rest of the deployment made alike in
// both games leads to equal battles 500 steps after the placer is quit.

#include "DeployBattlePlay.h"
#include "TLSaveResume.h"


#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{
constexpr int DEPLOY_SAVE_STEPS_AFTER = 500;

// What the player sees of the deployment: the placer's window, its lists
// and areas, and where each of his ships stands.
struct DeploymentShown
{
    bool shown = false;
    bool initial = false;
    bool paused = false;
    std::vector<std::string> areas;
    std::vector<std::string> stock;
    std::vector<std::string> visibleAreas;
    std::map<std::string, Ogre::Vector3> ships;

    bool operator==(const DeploymentShown& other) const
    {
        return shown == other.shown && initial == other.initial && paused == other.paused && areas == other.areas
               && stock == other.stock && visibleAreas == other.visibleAreas && ships == other.ships;
    }
};

std::ostream& operator<<(std::ostream& out, const DeploymentShown& seen)
{
    out << "shown " << seen.shown << " initial " << seen.initial << " paused " << seen.paused << "\n areas";
    for (const std::string& area : seen.areas)
        out << " " << area;
    out << "\n stock";
    for (const std::string& row : seen.stock)
        out << " " << row;
    out << "\n visible";
    for (const std::string& area : seen.visibleAreas)
        out << " " << area;
    for (const auto& [name, at] : seen.ships)
        out << "\n " << name << " " << at;
    return out;
}

DeploymentShown deploymentShownBy(const deploy_play::DeployBattlePlay& play)
{
    DeploymentShown seen;
    seen.shown = play.placer->isShown();
    seen.initial = play.placer->mIsInitialDeploy;
    seen.paused = play.game.level->paused();
    seen.areas = play.listedAreas();
    seen.stock = play.listedStock();
    for (const char* name : {"Attack1", "Attack2", "Defend1", "Defend2"})
        if (const TLArea* area = theTLAreaManager->getArea(name); area != nullptr && area->isVisible())
            seen.visibleAreas.push_back(name);
    for (const TLUnit* ship : deploy_battle::forcesOf(0).ships)
        seen.ships[ship->getName()] = ship->getPosition();
    return seen;
}

// The rest of the deployment by hand, then the battle run: the digests as
// the placer is quit (step 0) and every tenth step after it.
save_resume::StepDigests deployRestAndRun(deploy_play::DeployBattlePlay& play)
{
    save_resume::StepDigests digests;
    play.storeTurnAndQuitByHand();
    if (::testing::Test::HasFatalFailure())
        return digests;
    TacticLevelModule& level = *play.game.level;
    const std::int32_t quit = level.getOnFrameStartedCount();
    digests[0] = level.battleDigest();
    level.setFrameDriver(std::make_unique<save_resume::StepWatchDriver>(
        level, [&level, &digests, quit](std::int32_t step)
        { save_resume::noteDigest(level, digests, step - quit); }));
    for (int step = 0; step < DEPLOY_SAVE_STEPS_AFTER; ++step)
        if (!play.game.step())
            break;
    return digests;
}

class TacticLevelSampleDeploySaveTest : public deploy_play::DeployBattleFixture
{
};
}

TEST_F(TacticLevelSampleDeploySaveTest, savedAfterTheAdditionsItLoadsThePlacerAsItWasAndGoesOnAlike)
{
    ObjectAttributeRef saved;
    DeploymentShown before;
    save_resume::StepDigests unsaved;
    {
        deploy_play::DeployBattlePlay play(deploy_play::DEPLOY_SEED);
        ASSERT_TRUE(play.started());
        play.flyOver();
        ASSERT_FALSE(HasFatalFailure());
        play.addTransportByHand();
        ASSERT_FALSE(HasFatalFailure());
        before = deploymentShownBy(play);
        saved = play.game.level->saveAll();
        unsaved = deployRestAndRun(play);
        ASSERT_FALSE(HasFatalFailure());
        sample_fight::expectCleanEnd(play.end());
    }
    ASSERT_TRUE(saved);
    ASSERT_TRUE(getChildObject(saved, "BattlePlacer", false));

    deploy_play::DeployBattlePlay loaded(saved);
    ASSERT_TRUE(loaded.started());
    EXPECT_TRUE(loaded.game.level->isDeployMode(0));
    EXPECT_EQ(before, deploymentShownBy(loaded));
    const save_resume::StepDigests resumed = deployRestAndRun(loaded);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(1u, unsaved.count(DEPLOY_SAVE_STEPS_AFTER)) << "the saved battle ran its steps";
    ASSERT_TRUE(unsaved.at(0) == resumed.at(0)) << "as the placer is quit"
                                                << save_resume::differingLines(unsaved.at(0), resumed.at(0));
    save_resume::expectSameSteps(unsaved, resumed, 0, DEPLOY_SAVE_STEPS_AFTER);
    sample_fight::expectCleanEnd(loaded.end());
}

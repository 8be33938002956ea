// The sample battle with the local player flying one of its fighters: the
// pilot's throttle, stick and release commands go out at fixed steps before
// and after the battle is saved.  Once a fresh activation has built the
// battle from the save, the same commands from the save's step on must
// carry it through the same states as the battle that was never saved.

#include "TLSaveResume.h"

#include "TLPilotHands.h"

#include "TLAirUnit.h"
#include "TLPlaneUnitData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Cmd = TLPlayerPlaneCommand;

constexpr std::uint32_t PILOT_SEED = 2024;
constexpr std::int32_t PILOT_SAVE_STEP = 900;
constexpr std::int32_t PILOT_LAST_STEP = 1800;
const char* const PILOT_FIGHTER = "Fighter1";

struct PlannedCommand
{
    std::int32_t step;
    std::int32_t type;
    float value;
};

// The pilot's hands, step by step, on both sides of the save; the stick
// holds the height besides (below).  The sample fighter's rack hangs no
// bomb, so a release drops nothing, yet it still draws and weighs the
// aircraft again on every machine.
const std::vector<PlannedCommand>& flightPlan()
{
    static const std::vector<PlannedCommand> plan = {
        {5, Cmd::SET_THRUST, 0.9f},   {300, Cmd::AILERON, 0.2f},   {320, Cmd::AILERON, 0.0f},
        {600, Cmd::DROP_BOMB, 0.0f},  {950, Cmd::SET_THRUST, 0.7f}, {1200, Cmd::DROP_BOMB, 0.0f},
        {1400, Cmd::THRUST_UP, 0.0f}, {1500, Cmd::AILERON, -0.2f}, {1520, Cmd::AILERON, 0.0f},
        {1700, Cmd::RUDDER, 0.5f},    {1720, Cmd::RUDDER, 0.0f},
    };
    return plan;
}

// Every STICK_EVERY steps the stick is set to hold HOLD_HEIGHT.
constexpr std::int32_t STICK_EVERY = 10;
constexpr float HOLD_HEIGHT = 550.0f;

TLAirUnit* pilotFighter(const TacticLevelModule& level)
{
    return dynamic_cast<TLAirUnit*>(level.getUnitManager()->getUnit(PILOT_FIGHTER).get());
}

// The digest every tenth step and the planned command of each step, sent as
// the player's controls send theirs.
void watchAndFly(StagedGame& game, save_resume::StepDigests& digests)
{
    TacticLevelModule& level = *game.level;
    const auto watch = [&level, &digests](std::int32_t step) {
        save_resume::noteDigest(level, digests, step);
        TLPlayerPlaneController* pilot = pilot_hands::battlePilot();
        if (pilot == nullptr)
            return;
        for (const PlannedCommand& command : flightPlan())
            if (command.step == step)
                pilot->sendCommand(command.type, command.value, nullptr);
        const TLUnit* fighter = level.getPlayerUnit(0);
        if (step % STICK_EVERY == 0 && fighter != nullptr)
            pilot->sendCommand(Cmd::ELEVATOR, pilot_hands::stickFor(*fighter, HOLD_HEIGHT), nullptr);
    };
    game.level->setFrameDriver(std::make_unique<save_resume::StepWatchDriver>(level, watch));
}

// What holds when the battle is saved, or the comparison shows less than it
// claims.
std::vector<std::pair<std::string, bool>> pilotSituation(const TacticLevelModule& level)
{
    TLAirUnit* fighter = pilotFighter(level);
    TLPlayerPlaneController* pilot = pilot_hands::battlePilot();
    const TLPlaneUnitData* data = fighter != nullptr ? fighter->getPlaneData() : nullptr;
    return {
        {"the fighter flies", fighter != nullptr && !fighter->isDead() && data != nullptr},
        {"the player flies it", fighter != nullptr && pilot != nullptr && fighter->getController() == pilot &&
                                     level.getPlayerUnit(0) == fighter && pilot->getCurrentUnit() == fighter},
        {"on the arcade model", fighter != nullptr && fighter->getDynamicModel() != nullptr &&
                                    fighter->getDynamicModel()->getName() == "DMPlaneArcade"},
        {"at the throttle sent", data != nullptr && data->rigidBody.throttle == 0.9f},
        {"near the height held", fighter != nullptr && std::abs(fighter->getPosition().y - HOLD_HEIGHT) < 100.0f},
    };
}

struct SavedPilotBattle
{
    ObjectAttributeRef section;
    std::int32_t step = 0;
    save_resume::StepDigests digests;
    std::vector<std::pair<std::string, bool>> situation;
};

SavedPilotBattle flyAndSave()
{
    SavedPilotBattle saved;
    sample_fight::SampleBattleRun run(PILOT_SEED);
    if (!run.started())
        return saved;
    TacticLevelModule& level = *run.game.level;
    TLAirUnit* fighter = pilotFighter(level);
    TLPlayerPlaneController* pilot = pilot_hands::battlePilot();
    EXPECT_NE(nullptr, fighter);
    EXPECT_NE(nullptr, pilot);
    if (fighter == nullptr || pilot == nullptr)
        return saved;
    // The player takes the fighter over as the plane camera hands it to him.
    fighter->setController(pilot);
    watchAndFly(run.game, saved.digests);
    EXPECT_TRUE(save_resume::runUntil(run.game, PILOT_SAVE_STEP));
    saved.situation = pilotSituation(level);
    saved.section = level.saveAll();
    saved.step = level.getOnFrameStartedCount();
    EXPECT_TRUE(save_resume::runUntil(run.game, PILOT_LAST_STEP));
    sample_fight::expectCleanEnd(run.end());
    return saved;
}

// The pilot's screen (its overlays) comes with the plane camera; until the
// sample data has it, taking the fighter over logs the first one missing.
std::vector<std::string> errorsBesideTheOverlays(const std::string& log)
{
    std::vector<std::string> errors = sample_fight::errorLines(log);
    errors.erase(std::remove_if(errors.begin(), errors.end(),
                                [](const std::string& line)
                                { return line.find(":This GUI element missing") != std::string::npos; }),
                 errors.end());
    return errors;
}

save_resume::StepDigests flyLoaded(const SavedPilotBattle& saved)
{
    save_resume::StepDigests digests;
    StagedGame game;
    EXPECT_TRUE(game.ready()) << game.installation.log();
    if (!game.ready())
        return digests;
    const sample_fight::Census census;
    game.level->setSavedBattle(AttributeRef(saved.section));
    game.activate();
    EXPECT_EQ(saved.step, game.level->getOnFrameStartedCount());
    TLAirUnit* fighter = pilotFighter(*game.level);
    TLPlayerPlaneController* pilot = pilot_hands::battlePilot();
    EXPECT_TRUE(fighter != nullptr && pilot != nullptr && fighter->getController() == pilot)
        << "the loaded fighter is the player's";
    EXPECT_EQ(fighter, game.level->getPlayerUnit(0));
    if (pilot != nullptr)
    {
        EXPECT_EQ(fighter, pilot->getCurrentUnit());
        EXPECT_EQ(std::vector<TLUnit*>{fighter}, pilot->getPlanesVector());
    }
    watchAndFly(game, digests);
    EXPECT_TRUE(save_resume::runUntil(game, PILOT_LAST_STEP));
    EXPECT_EQ(std::vector<std::string>(), errorsBesideTheOverlays(game.installation.log()));
    sample_fight::expectCleanEnd(sample_fight::deactivate(game, census));
    return digests;
}
}

TEST(TacticLevelPilotSaveResume, aFighterFlownByThePlayerGoesOnAsIfTheBattleHadNeverBeenSaved)
{
    SKIP_WITHOUT_DISPLAY();
    const SavedPilotBattle saved = flyAndSave();
    ASSERT_TRUE(saved.section);
    for (const auto& [fact, holds] : saved.situation)
        EXPECT_TRUE(holds) << fact << " when the battle is saved";
    const save_resume::StepDigests loaded = flyLoaded(saved);
    save_resume::expectSameSteps(saved.digests, loaded, saved.step, PILOT_LAST_STEP);
    const auto atSave = saved.digests.lower_bound(saved.step);
    ASSERT_NE(saved.digests.end(), atSave);
    EXPECT_NE(atSave->second, saved.digests.rbegin()->second);
}

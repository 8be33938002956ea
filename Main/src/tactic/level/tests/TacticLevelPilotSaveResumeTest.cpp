// The sample battle with the local player flying one of its fighters: the
// pilot's throttle, stick and release commands go out at fixed steps before
// and after the battle is saved.  Once a fresh activation has built the
// battle from the save, the same commands from the save's step on must
// carry it through the same states as the battle that was never saved.

#include "TLSaveResume.h"

#include "TLPilotHands.h"

#include "TLAirUnit.h"
#include "TLCameraControllerManager.h"
#include "TLPlaneCameraController.h"
#include "TLPlaneUnitData.h"
#include "TLPlayerMissileController.h"
#include "TLUnitAmmo.h"
#include "TreeValues.h"

#include "OgreExt/Clock.h"
#include "PlayerInput.h"

#include <OgreCamera.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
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

// What one comparison does beyond the flight plan: where it saves and
// stops, what it hangs on the fighter and does before the flight, what the
// player's hands do from the save (or the load) on and let go before the
// end, and what it looks at every step.  The same hands act in both runs.
struct PilotRun
{
    std::int32_t saveStep = PILOT_SAVE_STEP;
    std::int32_t lastStep = PILOT_LAST_STEP;
    std::function<void(TLAirUnit&)> arm;
    std::function<void(StagedGame&)> beforeFlight;
    std::function<void(StagedGame&)> handsFromTheSave;
    std::function<void(StagedGame&)> letGo;
    std::function<void(const TacticLevelModule&, std::int32_t)> look;
};

// The digest every tenth step and the planned command of each step, sent as
// the player's controls send theirs.
void watchAndFly(StagedGame& game, save_resume::StepDigests& digests, const PilotRun& run)
{
    TacticLevelModule& level = *game.level;
    const auto watch = [&level, &digests, &run](std::int32_t step) {
        save_resume::noteDigest(level, digests, step);
        if (run.look)
            run.look(level, step);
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

SavedPilotBattle flyAndSave(const PilotRun& plan = {})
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
    // The player takes the fighter over as the plane camera hands it to him,
    // and the camera's seat of his slot holds it, as a load restores it.
    fighter->setController(pilot);
    if (TLPlaneCameraController* seats = TLPlaneCameraController::registered())
        seats->setUnit(level.getMyPlayerNum(), fighter);
    if (plan.arm)
        plan.arm(*fighter);
    if (plan.beforeFlight)
        plan.beforeFlight(run.game);
    watchAndFly(run.game, saved.digests, plan);
    EXPECT_TRUE(save_resume::runUntil(run.game, plan.saveStep));
    saved.situation = pilotSituation(level);
    saved.section = level.saveAll();
    saved.step = level.getOnFrameStartedCount();
    if (plan.handsFromTheSave)
        plan.handsFromTheSave(run.game);
    EXPECT_TRUE(save_resume::runUntil(run.game, plan.lastStep));
    if (plan.letGo)
        plan.letGo(run.game);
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

save_resume::StepDigests flyLoaded(const SavedPilotBattle& saved, const PilotRun& plan = {})
{
    save_resume::StepDigests digests;
    StagedGame game;
    EXPECT_TRUE(game.ready()) << game.installation.log();
    if (!game.ready())
        return digests;
    const sample_fight::Census census;
    game.level->setSavedBattle(AttributeRef(saved.section));
    game.activate();
    sample_fight::watchPastTheEnd(game);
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
    watchAndFly(game, digests, plan);
    if (plan.handsFromTheSave)
        plan.handsFromTheSave(game);
    EXPECT_TRUE(save_resume::runUntil(game, plan.lastStep));
    if (plan.letGo)
        plan.letGo(game);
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

namespace
{
// The fighter's rack gets one radio-guided rocket for this run alone, and
// the plan's first release (step 600) fires it; the battle is saved while
// the player steers it, well inside its first second.
const char* const STEERED_ROCKET = "sample_rocket_R";
constexpr std::int32_t MISSILE_SAVE_STEP = 610;
constexpr std::int32_t MISSILE_LAST_STEP = MISSILE_SAVE_STEP + 300;
constexpr std::int32_t SPACE_GATE_MS = 1000;

// The missile the player steers, as one run sees it step by step: its name
// and pilot from the first step it is his, the first step it is gone and
// the first step after that the pilot no longer steers it.  The pilot's
// pointer is looked for among the battle's units before it is read.
struct SteeredMissile
{
    std::string name;
    std::string steeredBy;
    std::int32_t gone = -1;
    std::int32_t letGo = -1;

    void look(const TacticLevelModule& level, std::int32_t step)
    {
        const TLPlayerPlaneController* pilot = pilot_hands::battlePilot();
        if (pilot == nullptr)
            return;
        if (name.empty())
            noteSteered(level, *pilot);
        if (name.empty())
            return;
        const TLUnitRef unit = level.getUnitManager()->getUnit(name);
        if (gone < 0 && (!unit || unit->isDead()))
            gone = step;
        if (gone >= 0 && letGo < 0 && !pilot->MissileControlling && pilot->CurrentMissile == nullptr)
            letGo = step;
    }

private:
    void noteSteered(const TacticLevelModule& level, const TLPlayerPlaneController& pilot)
    {
        const std::vector<TLUnit*>& units = level.getUnitManager()->getUnitsInNameOrder();
        if (!pilot.MissileControlling ||
            std::find(units.begin(), units.end(), pilot.CurrentMissile) == units.end())
            return;
        name = pilot.CurrentMissile->getName();
        const TLUnitController* controller = pilot.CurrentMissile->getController();
        steeredBy = controller != nullptr ? controller->getName() : std::string();
    }
};

void spaceKey(StagedGame& game, bool down)
{
    const PlayerInput hands{int(game.window().getWidth()), int(game.window().getHeight())};
    hands.key(down, SDL_SCANCODE_SPACE);
}

// Space is held from the save on, in the run that was saved and in the one
// that was loaded alike.
PilotRun steeredMissileRun(SteeredMissile& missile)
{
    PilotRun run;
    run.saveStep = MISSILE_SAVE_STEP;
    run.lastStep = MISSILE_LAST_STEP;
    run.arm = [](TLAirUnit& fighter)
    {
        TLUnitAmmo& ammo = *fighter.getAmmo();
        ammo.availableBombs = {{STEERED_ROCKET, 1}};
        ammo.CurrentAvailableBomb = STEERED_ROCKET;
        ammo.recountTotal();
        pilot_hands::battlePilot()->ControlFiredMissiles = true;
    };
    run.handsFromTheSave = [](StagedGame& game) { spaceKey(game, true); };
    run.letGo = [](StagedGame& game) { spaceKey(game, false); };
    run.look = [&missile](const TacticLevelModule& level, std::int32_t step) { missile.look(level, step); };
    return run;
}

std::int32_t savedSteeringMs(const ObjectAttributeRef& section)
{
    const ObjectAttributeRef controllers = getChildObject(section, "UnitControllerManager", false);
    const ObjectAttributeRef steering = getChildObject(controllers, TLPlayerMissileController::NAME, false);
    return steering ? readChildValue<IntegerAttribute>(steering, "TimeFromStart", -1, false, "test") : -1;
}
}

TEST(TacticLevelPilotSaveResume, aMissileSteeredByThePlayerGoesOnAfterALoadWithWhatWasLeftOfItsSpaceGate)
{
    SKIP_WITHOUT_DISPLAY();
    SteeredMissile before;
    const SavedPilotBattle saved = flyAndSave(steeredMissileRun(before));
    ASSERT_TRUE(saved.section);
    ASSERT_FALSE(before.name.empty()) << "the player never steered the rocket";
    EXPECT_EQ(TLPlayerMissileController::NAME, before.steeredBy);
    const std::int32_t elapsed = savedSteeringMs(saved.section);
    ASSERT_GT(elapsed, 0);
    ASSERT_LT(elapsed, SPACE_GATE_MS - 400) << "too little of the second left to tell its rest from none";

    SteeredMissile after;
    const save_resume::StepDigests loaded = flyLoaded(saved, steeredMissileRun(after));
    EXPECT_EQ(before.name, after.name) << "the loaded pilot steers the saved rocket";
    EXPECT_EQ(TLPlayerMissileController::NAME, after.steeredBy);
    save_resume::expectSameSteps(saved.digests, loaded, saved.step, MISSILE_LAST_STEP);

    // Space held from the save bursts the rocket once the rest of its
    // second has passed: not at once, and not a whole second later.  Steps
    // are a little shorter than the frames that move the clock, and the key
    // and the burst take a few steps to show.
    const std::int32_t left = SPACE_GATE_MS - elapsed;
    const std::int32_t stepMs = static_cast<std::int32_t>(StagedGame::FRAME_MS);
    for (const SteeredMissile* run : {&before, &after})
    {
        SCOPED_TRACE(run == &before ? "saved run" : "loaded run");
        ASSERT_GE(run->gone, 0) << "Space never burst the rocket";
        EXPECT_GE(run->gone - saved.step, left / stepMs - 1);
        EXPECT_LE(run->gone - saved.step, left / (stepMs - 1) + 5);
        EXPECT_GE(run->letGo, run->gone) << "the pilot still steers the burst rocket";
    }
    EXPECT_EQ(before.gone, after.gone);
}

namespace
{
// Where this machine looks from, far out over the sea and high up: from
// there every unit of the fight shows its far model or none.
const Ogre::Vector3 FAR_AWAY(30000.0f, 8000.0f, 30000.0f);

void lookFromFarAway(StagedGame& game)
{
    if (TLCameraControllerManager* cameras = game.level->getCameraControllerManager())
        cameras->deactivateActive();
    if (Ogre::SceneNode* eye = game.level->getCamera()->getParentSceneNode())
        eye->setPosition(FAR_AWAY);
}
}

// Two machines of one battle look from different places: one from near the
// fight and then chasing the rocket its player steers and bursts, the other
// from far away all along.  The battle must go the same way on both, step by step.
TEST(TacticLevelPilotView, aSteeredRocketsFlightAndBurstAreTheSameWhereverTheCameraLooksFrom)
{
    SKIP_WITHOUT_DISPLAY();
    SteeredMissile chased;
    const SavedPilotBattle near = flyAndSave(steeredMissileRun(chased));
    ASSERT_FALSE(chased.name.empty()) << "the player never steered the rocket";

    SteeredMissile seenFromAfar;
    PilotRun farRun = steeredMissileRun(seenFromAfar);
    const std::function<void(StagedGame&)> hands = farRun.handsFromTheSave;
    farRun.beforeFlight = lookFromFarAway;
    // The launch gave the view to the rocket: it is taken away again.
    farRun.handsFromTheSave = [hands](StagedGame& game)
    {
        lookFromFarAway(game);
        hands(game);
    };
    const SavedPilotBattle far = flyAndSave(farRun);
    ASSERT_GE(chased.gone, 0) << "Space never burst the rocket";
    EXPECT_EQ(chased.gone, seenFromAfar.gone);
    EXPECT_EQ(chased.letGo, seenFromAfar.letGo);
    save_resume::expectSameSteps(near.digests, far.digests, 0, MISSILE_LAST_STEP);
}

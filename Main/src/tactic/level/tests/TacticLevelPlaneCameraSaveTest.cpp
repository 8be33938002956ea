// A battle saved while the player looks out of a crew place of the fighter he
// took with the direct-control click: once loaded he is at the same place
// with the same view, and the battle goes on as if it had never been saved.

#include "TLKeyPress.h"
#include "TLPilotHands.h"
#include "TLSaveResume.h"

#include "TLAirUnit.h"
#include "TLCameraControllerManager.h"
#include "TLPlaneCameraController.h"
#include "TLUnitCockpit.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace
{
constexpr std::uint32_t SEAT_SEED = 4711;
constexpr std::int32_t SEAT_SAVE_STEP = 400;
constexpr std::int32_t SEAT_LAST_STEP = 900;
constexpr float SEAT_HEIGHT = 550.0f;
const char* const SEAT_FIGHTER = "Fighter1";
// The fighter's bomb bay, on the keypad's 0: not the place a cockpit view
// starts in.
constexpr std::int32_t BOMB_BAY_ID = 9;

// The digests, and the pilot's throttle and stick as the pilot's own test
// plays them, so that the fighter keeps flying while the player looks out
// of the bomb bay.
void watchSeatedFlight(StagedGame& game, save_resume::StepDigests& digests)
{
    TacticLevelModule& level = *game.level;
    const auto watch = [&level, &digests](std::int32_t step) {
        save_resume::noteDigest(level, digests, step);
        TLPlayerPlaneController* pilot = pilot_hands::battlePilot();
        const TLUnit* fighter = level.getPlayerUnit(level.getMyPlayerNum());
        if (pilot == nullptr || fighter == nullptr)
            return;
        if (step == 5)
            pilot->sendCommand(TLPlayerPlaneCommand::SET_THRUST, 0.9f, nullptr);
        if (step % 10 == 0)
            pilot->sendCommand(TLPlayerPlaneCommand::ELEVATOR, pilot_hands::stickFor(*fighter, SEAT_HEIGHT), nullptr);
    };
    level.setFrameDriver(std::make_unique<save_resume::StepWatchDriver>(level, watch));
}

// Where the player sits and looks from, as the level and the camera tell it.
struct SeatView
{
    std::string camera;
    std::string flown;
    int viewType = -1;
    std::int32_t cockpitId = -1;
    std::int32_t remembered = -2;
};

SeatView seatViewOf(const TacticLevelModule& level)
{
    SeatView view;
    view.camera = TLCameraControllerManager::activeControllerName();
    const TLUnit* flown = level.getPlayerUnit(level.getMyPlayerNum());
    view.flown = flown != nullptr ? flown->getNameRef() : std::string();
    if (const TLPlaneCameraController* camera = TLPlaneCameraController::registered())
    {
        view.viewType = camera->CurrentCamType;
        if (camera->getLocalUnit() != flown)
            view.flown += " (the camera shows another)";
    }
    if (flown != nullptr)
    {
        const TLUnitCockpit* cockpit = flown->getActiveCockpit();
        view.cockpitId = cockpit != nullptr ? cockpit->id : -1;
        if (flown->getPlaneData() != nullptr)
            view.remembered = flown->getPlaneData()->rememberedCockpit;
    }
    return view;
}

void expectSameSeat(const SeatView& expected, const SeatView& actual)
{
    EXPECT_EQ(expected.camera, actual.camera);
    EXPECT_EQ(expected.flown, actual.flown);
    EXPECT_EQ(expected.viewType, actual.viewType);
    EXPECT_EQ(expected.cockpitId, actual.cockpitId);
    EXPECT_EQ(expected.remembered, actual.remembered);
}

struct SavedSeat
{
    ObjectAttributeRef section;
    std::int32_t step = 0;
    SeatView view;
    save_resume::StepDigests digests;
};

SavedSeat takeTheBombBayAndSave()
{
    SavedSeat saved;
    sample_fight::SampleBattleRun run(SEAT_SEED);
    if (!run.started())
        return saved;
    TacticLevelModule& level = *run.game.level;
    TLUnit* fighter = level.getUnitManager()->getUnit(SEAT_FIGHTER).get();
    EXPECT_NE(nullptr, fighter);
    if (fighter == nullptr)
        return saved;
    watchSeatedFlight(run.game, saved.digests);
    level.sendUnitDirectControlClick(level.getMyPlayerNum(), fighter);
    EXPECT_TRUE(run.game.frame());
    pressAfterKeyGate(run.game, SDL_SCANCODE_1);
    pressAfterKeyGate(run.game, SDL_SCANCODE_KP_0);
    EXPECT_TRUE(save_resume::runUntil(run.game, SEAT_SAVE_STEP));
    saved.view = seatViewOf(level);
    saved.section = level.saveAll();
    saved.step = level.getOnFrameStartedCount();
    EXPECT_TRUE(save_resume::runUntil(run.game, SEAT_LAST_STEP));
    sample_fight::expectCleanEnd(run.end());
    return saved;
}
}

TEST(TacticLevelPlaneCameraSave, aBattleSavedInTheBombBayComesBackThereAndGoesOnAlike)
{
    SKIP_WITHOUT_DISPLAY();
    const SavedSeat saved = takeTheBombBayAndSave();
    ASSERT_TRUE(saved.section);
    // What the keys chose holds when the battle is saved.
    expectSameSeat(SeatView{TLPlaneCameraController::NAME, SEAT_FIGHTER, TLPlaneCameraController::TYPE_COCKPIT,
                            BOMB_BAY_ID, saved.view.remembered},
                   saved.view);
    ASSERT_GE(saved.view.remembered, 0);

    StagedGame game;
    ASSERT_TRUE(game.ready()) << game.installation.log();
    const sample_fight::Census census;
    save_resume::StepDigests loaded;
    save_resume::activateFromSave(game, saved.section);
    ASSERT_EQ(saved.step, game.level->getOnFrameStartedCount());
    expectSameSeat(saved.view, seatViewOf(*game.level));
    watchSeatedFlight(game, loaded);
    ASSERT_TRUE(game.frame());
    expectSameSeat(saved.view, seatViewOf(*game.level));
    EXPECT_TRUE(save_resume::runUntil(game, SEAT_LAST_STEP));
    expectSameSeat(saved.view, seatViewOf(*game.level));
    save_resume::expectSameSteps(saved.digests, loaded, saved.step, SEAT_LAST_STEP);
    sample_fight::expectCleanEnd(sample_fight::deactivate(game, census));
}

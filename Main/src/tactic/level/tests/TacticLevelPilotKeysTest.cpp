// The sample battle with the local player flying one of its fighters: keys
// pressed through the window system's queue reach the pilot's controls at
// the next logic steps, as a player at the keyboard would move them.

#include "TLSaveResume.h"

#include "TLPilotHands.h"

#include "PlayerInput.h"
#include "ShownTexts.h"
#include "TLAirUnit.h"
#include "TLPlaneUnitData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct ControlsAtStep
{
    float throttle;
    float force;
    bool salvo;
};
}

TEST(TacticLevelPilotKeys, pageUpAndQFromTheKeyboardRaiseTheThrottleAndSwitchTheVolleyOnce)
{
    SKIP_WITHOUT_DISPLAY();
    sample_fight::SampleBattleRun run(77);
    ASSERT_TRUE(run.started());
    TacticLevelModule& level = *run.game.level;
    TLAirUnit* fighter = pilot_hands::flyAircraft(level, "Fighter1");
    ASSERT_NE(nullptr, fighter);
    // The keys' shared gate starts with the pilot's first step; Q acts once
    // more than 300 ms have passed since.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(run.game.step());
    TLPlaneUnitData& data = *fighter->getPlaneData();
    data.rigidBody.throttle = 0.3f;
    data.thrustForce = 1000.0f;
    std::map<std::int32_t, ControlsAtStep> states;
    level.setFrameDriver(std::make_unique<save_resume::StepWatchDriver>(
        level, [&](std::int32_t step) { states[step] = {data.rigidBody.throttle, data.thrustForce, data.salvo}; }));
    const PlayerInput hands{int(run.game.window().getWidth()), int(run.game.window().getHeight())};
    const bool salvo = data.salvo;
    const std::int32_t start = level.getOnFrameStartedCount();
    states[start] = {data.rigidBody.throttle, data.thrustForce, data.salvo};
    hands.key(true, SDL_SCANCODE_Q);
    hands.key(true, SDL_SCANCODE_PAGEUP);
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(run.game.frame());
    hands.key(false, SDL_SCANCODE_Q);
    hands.key(false, SDL_SCANCODE_PAGEUP);
    ASSERT_TRUE(run.game.frame());
    const std::int32_t held = level.getOnFrameStartedCount() - start;
    ASSERT_GE(held, 4) << "steps while the keys were held";
    // Each step while Page Up is held adds a twentieth to the throttle and
    // 100 to the force; once let go neither moves.
    int rises = 0;
    for (auto it = std::next(states.begin()); it != states.end(); ++it)
    {
        const ControlsAtStep& before = std::prev(it)->second;
        const float step = it->second.throttle - before.throttle;
        if (std::abs(step) < 1e-6f)
            continue;
        ++rises;
        EXPECT_NEAR(0.05f, step, 1e-5f) << "step " << it->first;
        EXPECT_FLOAT_EQ(before.force + 100.0f, it->second.force) << "step " << it->first;
    }
    EXPECT_GE(rises, 3);
    EXPECT_LE(rises, held);
    EXPECT_NEAR(0.3f + 0.05f * rises, data.rigidBody.throttle, 1e-5f);
    // Q was held for a few frames, much less than its 300 ms gate.
    EXPECT_NE(salvo, data.salvo);
    int switches = 0;
    for (auto it = std::next(states.begin()); it != states.end(); ++it)
        switches += it->second.salvo != std::prev(it)->second.salvo ? 1 : 0;
    EXPECT_EQ(1, switches);
    sample_fight::expectCleanEnd(run.end());
}

// The pilot's messages as a player flying an aircraft reads them: the
// throttle's line names the thrust in words, and nothing on the screen is a
// string table's id.
TEST(TacticLevelPilotKeys, theThrottlesLineAndEveryShownTextComeFromTheStringTables)
{
    SKIP_WITHOUT_DISPLAY();
    sample_fight::SampleBattleRun run(77);
    ASSERT_TRUE(run.started());
    ASSERT_NE(nullptr, pilot_hands::flyAircraft(*run.game.level, "Fighter1"));
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(run.game.step());
    EXPECT_EQ(std::vector<std::string>(), shown_texts::holding("IDS_")) << "before the throttle moves";
    const PlayerInput hands{int(run.game.window().getWidth()), int(run.game.window().getHeight())};
    hands.key(true, SDL_SCANCODE_PAGEUP);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(run.game.frame());
    hands.key(false, SDL_SCANCODE_PAGEUP);
    ASSERT_TRUE(run.game.frame());
    const std::filesystem::path shots = std::filesystem::path(QM_STAGE_DIR).parent_path() / "screenshots";
    std::filesystem::create_directories(shots);
    run.game.window().writeContentsToFile((shots / "battle-thrust.png").string());
    EXPECT_EQ(std::vector<std::string>(), shown_texts::holding("IDS_"));
    EXPECT_FALSE(shown_texts::holding("Thrust: ").empty()) << "the throttle's line is shown";
    sample_fight::expectCleanEnd(run.end());
}

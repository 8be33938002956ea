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

#include <algorithm>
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

// The sample battle of seed 77 with the local player's pilot flying
// Fighter1 for its first 20 steps: the keys' shared gate starts with the
// pilot's first step.
class TacticLevelPilotKeys : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        run = std::make_unique<sample_fight::SampleBattleRun>(77);
        ASSERT_TRUE(run->started());
        fighter = pilot_hands::flyAircraft(level(), "Fighter1");
        ASSERT_NE(nullptr, fighter);
        for (int i = 0; i < 20; ++i)
            ASSERT_TRUE(run->game.step());
    }
    TacticLevelModule& level() const { return *run->game.level; }

    std::unique_ptr<sample_fight::SampleBattleRun> run;
    TLAirUnit* fighter = nullptr;
};
}

// Q acts once more than 300 ms have passed since the pilot's first step.
TEST_F(TacticLevelPilotKeys, pageUpAndQFromTheKeyboardRaiseTheThrottleAndSwitchTheVolleyOnce)
{
    TacticLevelModule& level = this->level();
    TLPlaneUnitData& data = *fighter->getPlaneData();
    data.rigidBody.throttle = 0.3f;
    data.thrustForce = 1000.0f;
    std::map<std::int32_t, ControlsAtStep> states;
    level.setFrameDriver(std::make_unique<save_resume::StepWatchDriver>(
        level, [&](std::int32_t step) { states[step] = {data.rigidBody.throttle, data.thrustForce, data.salvo}; }));
    const PlayerInput hands{int(run->game.window().getWidth()), int(run->game.window().getHeight())};
    const bool salvo = data.salvo;
    const std::int32_t start = level.getOnFrameStartedCount();
    states[start] = {data.rigidBody.throttle, data.thrustForce, data.salvo};
    hands.key(true, SDL_SCANCODE_Q);
    hands.key(true, SDL_SCANCODE_PAGEUP);
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(run->game.frame());
    hands.key(false, SDL_SCANCODE_Q);
    hands.key(false, SDL_SCANCODE_PAGEUP);
    ASSERT_TRUE(run->game.frame());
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
    sample_fight::expectCleanEnd(run->end());
}

namespace
{
// How far, in radians, the aircraft's nose points off the line to the unit.
float offTheNose(const TLUnit& aircraft, const TLUnit& unit)
{
    const Ogre::Vector3 nose = aircraft.getSceneNode()->getOrientation() * Ogre::Vector3::UNIT_X;
    const Ogre::Vector3 line = (unit.getPosition() - aircraft.getPosition()).normalisedCopy();
    return nose.angleBetween(line).valueRadians();
}
}

// A tester flying with the debug controls swings the nose onto the target
// he picked with left Ctrl and T; right Ctrl, or the keys without the debug
// controls, leave the aircraft on its course.
TEST_F(TacticLevelPilotKeys, leftCtrlAndTUnderTheDebugControlsSwingTheNoseOntoThePickedTarget)
{
    TacticLevelModule& level = this->level();
    // The pilot's pick: the enemy ship farthest off the nose.
    TLUnit* target = nullptr;
    for (const auto& entry : level.getUnitManager()->getUnits())
    {
        TLUnit* unit = entry.second.get();
        if (unit != nullptr && unit->isShip() && !unit->isDead() && unit->getPlayerId() != fighter->getPlayerId()
            && (target == nullptr || offTheNose(*fighter, *unit) > offTheNose(*fighter, *target)))
            target = unit;
    }
    ASSERT_NE(nullptr, target);
    ASSERT_GT(offTheNose(*fighter, *target), 0.5f);
    fighter->getPlaneData()->target = target;

    const PlayerInput hands{int(run->game.window().getWidth()), int(run->game.window().getHeight())};
    struct Case
    {
        const char* label;
        bool debugControls;
        SDL_Scancode ctrl;
        bool turns;
    };
    const Case cases[] = {
        {"without the debug controls", false, SDL_SCANCODE_LCTRL, false},
        {"right Ctrl", true, SDL_SCANCODE_RCTRL, false},
        {"left Ctrl under the debug controls", true, SDL_SCANCODE_LCTRL, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        level.setDebugControlUnits(c.debugControls);
        const std::int32_t start = level.getOnFrameStartedCount();
        hands.key(true, c.ctrl);
        hands.key(true, SDL_SCANCODE_T);
        float nearest = offTheNose(*fighter, *target);
        for (int i = 0; i < 6; ++i)
        {
            ASSERT_TRUE(run->game.frame());
            nearest = std::min(nearest, offTheNose(*fighter, *target));
        }
        hands.key(false, SDL_SCANCODE_T);
        hands.key(false, c.ctrl);
        ASSERT_TRUE(run->game.frame());
        ASSERT_GE(level.getOnFrameStartedCount() - start, 3) << "steps while the keys were held";
        if (c.turns)
        {
            EXPECT_LT(nearest, 0.05f);
        }
        else
        {
            EXPECT_GT(nearest, 0.4f);
        }
    }
    level.setDebugControlUnits(false);
    sample_fight::expectCleanEnd(run->end());
}

// The pilot's messages as a player flying an aircraft reads them: the
// throttle's line names the thrust in words, and nothing on the screen is a
// string table's id.
TEST_F(TacticLevelPilotKeys, theThrottlesLineAndEveryShownTextComeFromTheStringTables)
{
    EXPECT_EQ(std::vector<std::string>(), shown_texts::holding("IDS_")) << "before the throttle moves";
    const PlayerInput hands{int(run->game.window().getWidth()), int(run->game.window().getHeight())};
    hands.key(true, SDL_SCANCODE_PAGEUP);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(run->game.frame());
    hands.key(false, SDL_SCANCODE_PAGEUP);
    ASSERT_TRUE(run->game.frame());
    const std::filesystem::path shots = std::filesystem::path(QM_STAGE_DIR).parent_path() / "screenshots";
    std::filesystem::create_directories(shots);
    run->game.window().writeContentsToFile((shots / "battle-thrust.png").string());
    EXPECT_EQ(std::vector<std::string>(), shown_texts::holding("IDS_"));
    EXPECT_FALSE(shown_texts::holding("Thrust: ").empty()) << "the throttle's line is shown";
    sample_fight::expectCleanEnd(run->end());
}

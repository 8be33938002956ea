// F6 of the debug keys leaves a campaign's battle for the strategic map: a
// battle of a test shell whose campaign waits, its keys through the input
// system's SDL events.

#include "TacticLevelModule.h"
#include "TLLevelTestSupport.h"

#include "OgreExt/InputReader.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Feeds key events to a battle module, runs one 0.03 s step per case and reads what the module
// then asked of its shell. SetUp hands the environment an input reader and a hook that gives the
// shell a campaign, both before the module is made and activated. The test walks a table over that
// one module, so each case clears the last request and lets its keys go.
class TacticLevelDebugExitKeyTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!env.available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        reader = std::make_unique<OgreExt::InputReader>(env.window.engine.input.get());
        env.input = reader.get();
        env.prepareShell = [](FakeShell& shell) { shell.campaign = true; };
        module = &env.make();
        module->activate();
    }
    void TearDown() override
    {
        // TearDown also runs after SetUp has skipped, when no module was made.
        if (module != nullptr)
            module->deactivate();
    }
    void key(bool down, SDL_Scancode code) { env.key(down, code); }
    void step() { module->onFrameStarted(Ogre::FrameEvent{0.03f, 0.03f}); }

    LevelEnvironment env;
    std::unique_ptr<OgreExt::InputReader> reader;
    TacticLevelModule* module = nullptr;
};
}

TEST_F(TacticLevelDebugExitKeyTest, f6AsksToLeaveOnlyWithDebugControlsAndNoModifier)
{
    struct Case
    {
        bool debug;
        std::vector<SDL_Scancode> held;
        bool asks;
    };
    // The row that asks comes last: nothing in the loop resumes the battle or clears the guard,
    // and the other rows expect both off.
    const Case cases[] = {
        {false, {SDL_SCANCODE_F6}, false},
        {true, {SDL_SCANCODE_LCTRL, SDL_SCANCODE_F6}, false},
        {true, {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_F6}, false},
        {true, {SDL_SCANCODE_F6}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.debug << " " << c.held.size());
        env.shell->nextModule.clear();
        module->setDebugControlUnits(c.debug);
        for (SDL_Scancode held : c.held)
            key(true, held);
        step();
        for (SDL_Scancode held : c.held)
            key(false, held);
        EXPECT_EQ(c.asks ? "StrategLevel" : "", env.shell->nextModule);
        EXPECT_EQ(c.asks, module->isBattlePaused());
        EXPECT_EQ(c.asks, module->getGeneralKeyGuard() > 0.0f);
    }
}

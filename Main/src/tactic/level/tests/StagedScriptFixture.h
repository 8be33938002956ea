#pragma once

// The staged battle running in the test process, with Lua run between its
// frames as a mission script runs (StagedScript).

#include "StagedGame.h"
#include "StagedScript.h"

#include "TLScriptFunctions.h"
#include "TLUnitManager.h"

#include <gtest/gtest.h>

#include <memory>

class StagedScriptFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(game.ready()) << game.installation.log();
        game.activate();
        ASSERT_TRUE(game.frame());
        script = std::make_unique<StagedScript>();
    }

    // Frames of the running battle; false when one ended the loop.
    bool frames(int count)
    {
        for (int i = 0; i < count; ++i)
            if (!game.frame())
                return false;
        return true;
    }
    TLScriptFunctions& facade() const { return *game.level->getScriptFunctions(); }
    TLUnitManager& units() const { return *game.level->getUnitManager(); }

    StagedGame game;
    std::unique_ptr<StagedScript> script;
};

#pragma once

// The staged battle paused under its flying overview camera, so that the
// units stay where the camera looks while a test steers the camera.

#include "StagedScriptFixture.h"

class StagedOverviewFixture : public StagedScriptFixture
{
protected:
    StagedOverviewFixture() { game.overviewFlies = true; }
    void SetUp() override
    {
        StagedScriptFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        game.level->sendSetPause(true);
        ASSERT_TRUE(game.frame());
    }
};

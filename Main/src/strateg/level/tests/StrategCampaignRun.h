#pragma once

// The sample campaign played on in the test process: its speed set as the
// speed buttons set it, and frames driven until the calendar has gone on far
// enough.  Each frame ticks the calendar by its fixed step, so a run covers
// the same game minutes however fast the machine is.

#include "StrategStagedGame.h"

#include "SLDateTime.h"
#include "ScriptContext.h"
#include "ScriptManager.h"

#include <cstdint>
#include <functional>
#include <string>

class StrategCampaignRun
{
public:
    static constexpr double MINUTES_PER_DAY = 24.0 * 60.0;

    explicit StrategCampaignRun(StrategStagedGame& game) : mGame(game) {}

    static ScriptContext& scripts() { return *ScriptManager::getSingleton().getCurrentContext(); }

    // Through the script function the main screen's speed buttons call.
    static bool setSpeed(std::int32_t speed)
    {
        return scripts().doString("sl_set_time_scale (" + std::to_string(speed) + ")") == 0;
    }

    // Frames until the calendar has gone `minutes` on, `check` after each;
    // false when the calendar went or stood still for too long.  News that
    // pauses the calendar is read as it comes.
    bool runMinutes(double minutes, const std::function<void()>& check = {})
    {
        if (theSLDateTime == nullptr)
            return false;
        const double end = theSLDateTime->getGameMinutes() + minutes;
        const std::int32_t speed = theSLDateTime->getScale();
        for (int frames = 0; frames < MAX_FRAMES; ++frames)
        {
            mGame.frame();
            readPausingNews(speed);
            if (check)
                check();
            if (theSLDateTime == nullptr)
                return false;
            if (theSLDateTime->getGameMinutes() >= end)
                return true;
        }
        return false;
    }

private:
    static constexpr int MAX_FRAMES = 200000;
    StrategStagedGame& mGame;
};

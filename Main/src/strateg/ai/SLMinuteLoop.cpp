/*
 * Spends granted game time in whole minutes, as a sequence of steps that can stop and resume.
 * `mNextStep` remembers where a pause cut in, and only a finished minute is charged to the
 * account.
 */
#include "SLMinuteLoop.h"

void SLMinuteLoop::run(const SLGameClock& clock, SLMinuteWork& work)
{
    if (clock.getScale() == 0)
        return;
    mAccount += clock.getGameDuration();
    // An account of 0.25 still starts a minute and drops to -0.75, which later grants must make
    // up.
    if (mAccount > 0.0 || mNextStep != STEP_PLAYERS)
    {
        double ran = 0.0;
        while (clock.getScale() != 0 && runSteps(clock, work))
        {
            mAccount -= 1.0;
            ran += 1.0;
            // From 5.0 the account falls to 4, 3, 2 while `ran` reaches 1, 2, 3; 3 < 2 fails, so
            // three minutes run.
            if (!(ran < mAccount))
                break;
        }
    }
    work.afterFrame();
}

bool SLMinuteLoop::runSteps(const SLGameClock& clock, SLMinuteWork& work)
{
    for (;;)
    {
        switch (mNextStep)
        {
        case STEP_PLAYERS:
            ++mCount;
            // No look between the players: every player has its minute.
            work.runPlayers();
            mNextStep = STEP_BATTLES;
            break;
        case STEP_BATTLES:
            work.runBattles();
            mNextStep = STEP_WORLD;
            break;
        default:
            work.runWorld();
            if (mCount % MINUTES_PER_DAY == 0)
                work.runDay();
            mNextStep = STEP_PLAYERS;
            return true;
        }
        if (clock.getScale() == 0)
            return false;
    }
}

bool SLMinuteLoop::setNextStep(std::uint8_t step)
{
    if (step > STEP_WORLD)
        return false;
    mNextStep = step;
    return true;
}

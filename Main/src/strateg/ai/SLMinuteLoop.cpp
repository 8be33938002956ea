#include "SLMinuteLoop.h"

void SLMinuteLoop::run(const SLGameClock& clock, SLMinuteWork& work)
{
    if (clock.getScale() == 0)
        return;
    mAccount += clock.getGameDuration();
    if (mAccount > 0.0)
    {
        double ran = 0.0;
        for (;;)
        {
            if (clock.getScale() == 0)
                break;
            ++mCount;
            // No look between the players: every player has its minute.
            work.runPlayers();
            if (clock.getScale() == 0)
                break;
            work.runBattles();
            if (clock.getScale() == 0)
                break;
            work.runWorld();
            if (mCount % MINUTES_PER_DAY == 0)
                work.runDay();
            mAccount -= 1.0;
            ran += 1.0;
            if (!(ran < mAccount))
                break;
        }
    }
    work.afterFrame();
}

/*
 * Runs the base's scouting minute by minute: with no scouts out it lets the manager send some,
 * otherwise it moves them, widens the visible range if they see farther, and passes what they
 * found to the commander if the owner is at war.
 */
#include "SLBase.h"

#include "SLCommander.h"
#include "SLMainAI.h"
#include "SLPlayer.h"
#include "SLScoutManager.h"

namespace
{
const std::uint32_t SCOUT_STEP_MINUTES = 5;
}

void SLBase::updateScouts(std::uint32_t minute)
{
    SLScoutManager& scouts = *mScoutManager;
    // Sending and moving never fall into the same minute.
    if (scouts.getScouts().empty())
    {
        scouts.update(minute);
        return;
    }
    if (minute % SCOUT_STEP_MINUTES != 0)
        return;
    // Moves five minutes at once: minutes 11 to 14 do nothing, and minute 15 makes up for them.
    scouts.updateScouts(static_cast<float>(SCOUT_STEP_MINUTES));
    if (scouts.getScoutRange() > mVisibleRange)
        refreshVisibleRange(scouts.getScoutRange());
    SLScoutManager::ScoutedByDistance scouted;
    scouts.sortScoutedByDistance(mPosition, scouted);
    const SLPlayer* owner = theSLMainAI != nullptr ? theSLMainAI->getPlayer(mPlayerId) : nullptr;
    if (!scouted.empty() && owner != nullptr && owner->isWar())
        mCommander->respondToScouted(scouted);
}

/*
 * Finds the strategist's transporter formations that are free for work and sorts them by plain,
 * unsquared distance from a point, nearest first.
 */
#include "SLStrategist.h"

#include "SLFormation.h"

namespace
{
// The problem flag of a formation whose units work at the docks.
const std::uint32_t AT_DOCKS = 0x100;

bool isIdleTransport(const SLFormation& formation)
{
    // Role 1 rules a formation out even when it has no task, and one without units has nothing to
    // carry with.
    return formation.getParentFormation() == -1 && formation.getTask() == FT_NONE && formation.getRole() != 1
           && formation.isTransporter() && formation.getUnitsCount() > 0
           && (formation.getProblems() & AT_DOCKS) == 0;
}
}

void SLStrategist::collectIdleTransports(const Ogre::Vector2& point, std::multimap<float, SLFormation*>& out) const
{
    for (SLFormation* formation : mFormations.getTargetsAs<SLFormation>())
        if (isIdleTransport(*formation))
            out.emplace(point.distance(Ogre::Vector2(formation->getPosX(), formation->getPosY())), formation);
}

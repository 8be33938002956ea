/*
 * Averages the positions of a set of units, returning early for an empty set so that nothing
 * divides by zero.
 */
#include "TLBattlePlacerView.h"

#include "TLUnit.h"

Ogre::Vector3 TLBattlePlacerView::getUnitsCentre(const std::vector<TLUnit*>& units)
{
    Ogre::Vector3 sum = Ogre::Vector3::ZERO;
    if (units.empty())
        return sum;
    for (const TLUnit* unit : units)
        sum += unit->getPosition();
    return sum / static_cast<Ogre::Real>(units.size());
}

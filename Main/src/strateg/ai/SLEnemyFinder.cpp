#include "SLEnemyFinder.h"

#include "SLFormation.h"
#include "SLLevelHost.h"

#include <algorithm>

SLEnemyFinder::SLEnemyFinder(SLFormation* ownerFormation, SLBase* ownerBase)
    : mOwnerFormation(ownerFormation), mOwnerBase(ownerBase)
{
}

void SLEnemyFinder::setDistance(float visual, float radar)
{
    mVisualDistance = visual;
    mRadarDistance = radar;
    const float radius = std::max(visual, radar);
    mSearchRadiusSquared = radius * radius;
}

void SLEnemyFinder::forgetAll()
{
    // While the campaign goes, formations die in any order; the counts of
    // those still there no longer matter.
    if (SLLevelHost::get()->isGameDestroyed())
        return;
    for (SLFormation* formation : mFound.getTargetsAs<SLFormation>())
        formation->setVisibleForEnemy(formation->getVisibleForEnemy() - 1);
}

#pragma once

#include <OgreRay.h>
#include <OgreVector.h>

#include <cstdint>
#include <vector>

class TLUnit;

// One question "which units does this ray pass through": a pick from the
// camera through the cursor, or an aim indicator's line of sight.  The unit
// manager answers it into `result`, in the order of its active list; the
// answer depends on the camera and is never part of the battle's logic.
struct TLRayQuery
{
    std::vector<TLUnit*> result;
    Ogre::Ray ray;
    // A unit must carry one of these flags while `filterByMask` is set.
    std::uint32_t flagMask = 0;
    bool filterByMask = true;
    // Added to every unit's sphere and to every hit bubble.
    float extraRadius = 0.0f;
    // Above 0 every sphere grows by this percent of the unit's distance from
    // the ray's origin (at least 1), so far units stay easy to point at.
    float percent = 0.0f;
    // Whether aircraft may also be caught by their icon on the screen near
    // `cursor` (relative screen x and y, 0); no kind of this build shows one.
    bool iconTest = false;
    Ogre::Vector3 cursor = Ogre::Vector3::ZERO;
};

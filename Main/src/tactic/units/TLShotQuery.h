#pragma once

#include <OgreRay.h>

#include <cstdint>
#include <vector>

class TLUnit;

// One shot of a gun: which units it meets.  The shooter's fire asks the unit
// manager about each unit of the active list; the hits collect in `result`.
struct TLShotQuery
{
    std::vector<TLUnit*> result;
    Ogre::Ray ray;
    // A unit must carry one of these flags while `filterByMask` is set.
    std::uint32_t flagMask = 0;
    bool filterByMask = true;
    float extraRadius = 0.0f;
    TLUnit* shooter = nullptr;
};

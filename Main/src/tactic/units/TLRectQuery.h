#pragma once

#include "OgreExt/ScreenProjection.h"

#include <OgreMatrix4.h>
#include <OgreVector.h>

#include <cstdint>
#include <vector>

class TLUnit;

// One question "which units lie inside this rectangle on the screen": the
// camera's two matrices and right vector as they were when the rectangle was
// drawn, the rectangle in normalised screen coordinates and the unit flags of
// which a caught unit must carry one.  The unit manager answers it into
// `result`, in the order of its active list.
struct TLRectQuery
{
    Ogre::Matrix4 projection = Ogre::Matrix4::IDENTITY;
    Ogre::Matrix4 view = Ogre::Matrix4::IDENTITY;
    OgreExt::ScreenRect rect;
    std::uint32_t flagMask = 0;
    Ogre::Vector3 cameraRight = Ogre::Vector3::UNIT_X;
    std::vector<TLUnit*> result;
};

#pragma once

#include "ROAMHeight.h"

#include <OgreAxisAlignedBox.h>
#include <OgreVector.h>

#include <vector>

// The lowest and highest sample of every block of a heightmap, in blocks of
// 8 cells and then of twice the size up to the whole map, so that a query can
// bound the ground under a triangle of any size from at most a few blocks.
// A sphere around a triangle's corners does not bound it: a ridge inside a
// triangle whose corners lie on the sea floor rises far out of that sphere.
class ROAMHeightBounds
{
public:
    explicit ROAMHeightBounds(const ROAMHeightMap& map);

    // Mesh-local box that holds the ground of the rectangle spanned by the
    // three points (samples 0..N; the result may be a little larger).
    Ogre::AxisAlignedBox box(const Ogre::Vector3& a, const Ogre::Vector3& b, const Ogre::Vector3& c) const;

private:
    // Block (i, j) of a level holds samples i*size .. (i+1)*size inclusive:
    // neighbouring blocks share their edge, and the last reaches sample N.
    struct Level
    {
        int size = 0;
        int blocks = 0;
        std::vector<float> low;
        std::vector<float> high;
    };

    std::vector<Level> mLevels;
};

#pragma once

#include "ROAMHeight.h"

#include <OgreAxisAlignedBox.h>
#include <OgreVector.h>

#include <vector>

// The lowest and highest sample of every 8 x 8 block of a heightmap, so that
// a query can bound the ground under a large triangle without scanning it.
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
    static const int BLOCK = 8;

    int mBlocks = 0;
    std::vector<float> mLow;
    std::vector<float> mHigh;
};

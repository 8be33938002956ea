#pragma once

#include "BatchLine.h"

// A band of a given width between two points, facing `normal` (two triangles,
// drawn by a batch whose render operation is a triangle list).  White until
// given a colour.  The texture runs across the band in u and from v = scale at
// the start to 0 at the end, whatever the length.
class WideBatchLine : public BatchLine
{
public:
    WideBatchLine(float width, float textureScale, const Ogre::Vector3& start, const Ogre::Vector3& end,
                  const Ogre::Vector3& normal);

    void rebuild() override;

    float getHalfWidth() const { return mHalfWidth; }
    const Ogre::Vector3& getNormal() const { return mNormal; }
    // Seen at the next rebuild, as a new colour is.
    void setNormal(const Ogre::Vector3& normal) { mNormal = normal; }
    // Rebuilds and rewrites the band in place when it is in a batch (its
    // vertex count does not change).
    void setHalfWidthAndTextureScale(float halfWidth, float textureScale);

protected:
    // Appends the six vertices of the band from `start` (texture v `vStart`) to
    // `end` (v `vEnd`), `mHalfWidth` to each side.
    void appendBand(const Ogre::Vector3& start, const Ogre::Vector3& end, float vStart, float vEnd);

    Ogre::Vector3 mNormal;
    float mHalfWidth;
};

/*
 * Turns two end points into the two vertices of a batched line; new end points rebuild the
 * vertices first, and only then is the owning batch, if there is one, told to update.
 */
#include "BatchLine.h"

#include "LineBatch.h"

#include <OgreExt/ColourPacking.h>

BatchLine::BatchLine(const Ogre::Vector3& start, const Ogre::Vector3& end, float textureScale,
                     const Ogre::ColourValue& colour)
    : mPoints{start, end}, mTextureScale(textureScale), mColour(OgreExt::ColourPacking::pack(colour))
{
}

void BatchLine::rebuild()
{
    clearVertices();
    if (mPoints.size() < 2)
        return;
    const float length = mPoints[0].distance(mPoints[1]);
    appendVertices({{mPoints[0], mColour, 0, 0}, {mPoints[1], mColour, 0, length * mTextureScale * 0.01f}});
}

void BatchLine::setColour(const Ogre::ColourValue& colour)
{
    mColour = OgreExt::ColourPacking::pack(colour);
}

void BatchLine::setEndPoints(const Ogre::Vector3& start, const Ogre::Vector3& end)
{
    mPoints.assign({start, end});
    rebuild();
    if (getOwner() != nullptr)
        getOwner()->updateLine(this);
}

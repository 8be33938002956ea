/*
 * Turns a segment with a width into a flat band of two triangles. rebuild() feeds the first two
 * stored points to appendBand(), which offsets both ends sideways and emits six vertices. Changing
 * the size rebuilds first and then asks the owning batch to write the new vertices.
 */
#include "WideBatchLine.h"

#include "LineBatch.h"

WideBatchLine::WideBatchLine(float width, float textureScale, const Ogre::Vector3& start, const Ogre::Vector3& end,
                             const Ogre::Vector3& normal)
    : BatchLine(start, end, textureScale, Ogre::ColourValue::White), mNormal(normal), mHalfWidth(width / 2)
{
}

void WideBatchLine::rebuild()
{
    clearVertices();
    if (mPoints.size() < 2)
        return;
    appendBand(mPoints[0], mPoints[1], mTextureScale, 0);
}

void WideBatchLine::appendBand(const Ogre::Vector3& start, const Ogre::Vector3& end, float vStart, float vEnd)
{
    // The offset is perpendicular to both the segment and the normal. For a segment along +X,
    // normal +Y and half width 2 it is (0, 0, -2).
    const Ogre::Vector3 side = -(end - start).crossProduct(mNormal).normalisedCopy() * mHalfWidth;
    const LineVertex endLeft{end - side, mColour, 0, vEnd};
    const LineVertex endRight{end + side, mColour, 1, vEnd};
    const LineVertex startLeft{start - side, mColour, 0, vStart};
    const LineVertex startRight{start + side, mColour, 1, vStart};
    appendVertices({endLeft, endRight, startLeft, endRight, startRight, startLeft});
}

void WideBatchLine::setHalfWidthAndTextureScale(float halfWidth, float textureScale)
{
    mHalfWidth = halfWidth;
    mTextureScale = textureScale;
    rebuild();
    if (getOwner() != nullptr)
        getOwner()->updateLine(this);
}

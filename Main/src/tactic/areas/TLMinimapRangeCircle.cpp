/*
 * Builds a range circle only when it is about to be drawn. The setters just mark the geometry as
 * stale; prepareForQueue rebuilds it before the base class uploads and queues it, so several
 * changes between two frames cost one rebuild.
 */
#include "TLMinimapRangeCircle.h"

#include <OgreMath.h>

#include <cmath>

TLMinimapRangeCircle::TLMinimapRangeCircle(float radius, const Ogre::ColourValue& colour)
    : TLMinimapOverlayRenderable(MATERIAL, RENDER_GROUP, Ogre::RenderOperation::OT_LINE_STRIP, true),
      mRadius(radius),
      mColour(colour),
      mPackedColour(OgreExt::ColourPacking::pack(colour))
{
}

void TLMinimapRangeCircle::setColour(const Ogre::ColourValue& colour)
{
    if (colour == mColour)
        return;
    mColour = colour;
    mPackedColour = OgreExt::ColourPacking::pack(colour);
    mRebuild = true;
}

void TLMinimapRangeCircle::setRadius(float radius)
{
    if (radius == mRadius)
        return;
    mRadius = radius;
    mRebuild = true;
}

// Radius 110 gives 8.8 + 8 = 16.8, so 16 segments; radius 0 still gives 8.
int TLMinimapRangeCircle::segmentsFor(float radius)
{
    return static_cast<int>(std::floor(radius * 0.08f + 8.0f));
}

void TLMinimapRangeCircle::prepareForQueue()
{
    if (mRebuild)
        rebuild();
}

void TLMinimapRangeCircle::refresh()
{
    if (mRebuild)
        rebuild();
    uploadNow();
}

// The loop's last vertex, the first again, is added by the upload.
void TLMinimapRangeCircle::rebuild()
{
    // The unculled box set at construction is carried over the clearing; a null box here would let
    // the circle be culled.
    const Ogre::AxisAlignedBox box = getBoundingBox();
    clearVertices(box);
    const int segments = segmentsFor(mRadius);
    appendVertexKeepingBox({mRadius, HEIGHT, 0.0f, mPackedColour});
    // The vertex at angle 0 is already in, so the loop starts at 1 and `segments` vertices result.
    for (int i = 1; i < segments; ++i)
    {
        const float angle = Ogre::Math::TWO_PI * float(i) / float(segments);
        appendVertexKeepingBox({mRadius * std::cos(angle), HEIGHT, mRadius * std::sin(angle), mPackedColour});
    }
    mRebuild = false;
    ++mRebuilds;
}

/*
 * Fills the minimap outline: vertices take the colour packed at the time they are added, and a
 * later setColour repaints them all.
 */
#include "TLAreaMinimapRenderable.h"

namespace
{
Ogre::AxisAlignedBox uncullableBox()
{
    const float e = TLAreaMinimapRenderable::UNCULLED;
    return Ogre::AxisAlignedBox(-e, -e, -e, e, e, e);
}
}

TLAreaMinimapRenderable::TLAreaMinimapRenderable()
    : TLAreaRenderable(MATERIAL, RENDER_GROUP, Ogre::RenderOperation::OT_LINE_STRIP, true),
      mColour(),
      mPackedColour(OgreExt::ColourPacking::pack(mColour))
{
}

void TLAreaMinimapRenderable::addVertex(float x, float z)
{
    appendVertexKeepingBox({x, 0.0f, z, mPackedColour});
}

void TLAreaMinimapRenderable::clear()
{
    // The base starts with a null box and addVertex never grows it, so this call is what makes the
    // outline uncullable.
    clearVertices(uncullableBox());
}

void TLAreaMinimapRenderable::setColour(const Ogre::ColourValue& colour)
{
    mColour = colour;
    mPackedColour = OgreExt::ColourPacking::pack(colour);
    recolour(mPackedColour);
}

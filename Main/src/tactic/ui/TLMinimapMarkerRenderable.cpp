/*
 * Builds one unit square as a four-vertex strip in the constructor; each time the marker is
 * queued, only the parent node is rescaled, never the vertices.
 */
#include "TLMinimapMarkerRenderable.h"

#include <OgreSceneNode.h>

TLMinimapMarkerRenderable::TLMinimapMarkerRenderable(std::function<float()> zoom)
    : TLMinimapOverlayRenderable(MATERIAL, RENDER_GROUP, Ogre::RenderOperation::OT_TRIANGLE_STRIP, false),
      mZoom(std::move(zoom))
{
    appendVertexKeepingBox({-0.5f, 0.0f, -0.5f, 0.0f, 0.0f});
    appendVertexKeepingBox({-0.5f, 0.0f, 0.5f, 0.0f, 1.0f});
    appendVertexKeepingBox({0.5f, 0.0f, -0.5f, 1.0f, 0.0f});
    appendVertexKeepingBox({0.5f, 0.0f, 0.5f, 1.0f, 1.0f});
}

void TLMinimapMarkerRenderable::prepareForQueue()
{
    if (Ogre::SceneNode* node = getParentSceneNode())
    {
        const float zoom = mZoom ? mZoom() : 1.0f;
        // At zoom 2 the side is 1500 / 2 = 750 units; a zoom of 0 or less counts as 1.
        const float side = SIZE / (zoom > 0.0f ? zoom : 1.0f);
        node->setScale(side, 1.0f, side);
        Ogre::Vector3 place = node->getPosition();
        if (place.y != 0.0f)
        {
            place.y = 0.0f;
            node->setPosition(place);
        }
    }
}

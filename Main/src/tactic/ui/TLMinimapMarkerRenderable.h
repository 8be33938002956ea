#pragma once

#include "TLMinimapOverlayRenderable.h"

#include <functional>

// The vertex of a marker: a place on the square and where on its picture.
struct TLMinimapMarkerVertex
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float u = 0.0f, v = 0.0f;

    static void declare(Ogre::VertexDeclaration* declaration)
    {
        declaration->addElement(0, 0, Ogre::VET_FLOAT3, Ogre::VES_POSITION);
        declaration->addElement(0, 12, Ogre::VET_FLOAT2, Ogre::VES_TEXTURE_COORDINATES);
    }
};
static_assert(sizeof(TLMinimapMarkerVertex) == 20, "the card reads 20 bytes a vertex");

// A blinking square on the minimap that marks a point of interest.  A unit
// square in the ground plane; its node's scale gives it its size, which
// follows the minimap's zoom so that it always covers the same part of the
// minimap.  Owned by the minimap; hangs on a node of its own under
// "BlinkersRoot".  Main thread only.
class TLMinimapMarkerRenderable : public TLMinimapOverlayRenderable<TLMinimapMarkerVertex>
{
public:
    static constexpr const char* MATERIAL = "TL/GUI/Minimap/Marker";
    static constexpr std::uint8_t RENDER_GROUP = 81;
    // The marker's side on the map at zoom 1, in world units.
    static constexpr float SIZE = 1500.0f;

    // `zoom` answers the minimap's zoom each time the marker is queued.
    explicit TLMinimapMarkerRenderable(std::function<float()> zoom);

protected:
    // Sizes the node for the present zoom and lays it on the sea.
    void prepareForQueue() override;

private:
    std::function<float()> mZoom;
};

#pragma once

#include "TLAreaRenderable.h"

#include <OgreCamera.h>

// A renderable of the minimap's overlay texture: the player's camera
// arrow, the blinkers and the ships' range circles.  Only the minimap's own
// camera draws it: in the 3-D view the arrow would cross the screen at the
// eye's height, the circles hang in the sky and the blinkers cover the sea.
// Never culled: the minimap camera looks from far above at the whole map.
// Main thread only.
template <class Vertex>
class TLMinimapOverlayRenderable : public TLAreaRenderable<Vertex>
{
public:
    static constexpr const char* MINIMAP_CAMERA = "MinimapCam";
    static constexpr float UNCULLED = 1000000.0f;

    TLMinimapOverlayRenderable(const char* material, std::uint8_t group, Ogre::RenderOperation::OperationType operation,
                               bool closedLoop)
        : TLAreaRenderable<Vertex>(material, group, operation, closedLoop)
    {
        this->setBoundingBox(Ogre::AxisAlignedBox(-UNCULLED, -UNCULLED, -UNCULLED, UNCULLED, UNCULLED, UNCULLED));
        this->setVisible(true);
    }

    void _notifyCurrentCamera(Ogre::Camera* camera) override
    {
        TLAreaRenderable<Vertex>::_notifyCurrentCamera(camera);
        mSeenByMinimap = camera != nullptr && camera->getName() == MINIMAP_CAMERA;
    }
    void _updateRenderQueue(Ogre::RenderQueue* queue) override
    {
        if (!mSeenByMinimap)
            return;
        prepareForQueue();
        TLAreaRenderable<Vertex>::_updateRenderQueue(queue);
    }

protected:
    // What changes each time the minimap draws it, before it is queued.
    virtual void prepareForQueue() {}

private:
    bool mSeenByMinimap = false;
};

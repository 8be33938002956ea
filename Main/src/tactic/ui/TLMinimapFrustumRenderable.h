#pragma once

#include "TLMinimapOverlayRenderable.h"

#include <functional>

namespace Ogre
{
class Camera;
}

// Where the player's camera stands on the minimap and which way it looks: a
// yellow arrowhead of constant size on the minimap and, while the overview
// camera is on, the white outline of the ground it sees.  Hangs on the
// minimap's node "CFNode", which follows the player's camera, so everything
// is made in that camera's space.  Made again each time the minimap draws it,
// since the camera moves every frame.  Owned by the minimap.  Main thread only.
class TLMinimapFrustumRenderable : public TLMinimapOverlayRenderable<TLAreaColourVertex>
{
public:
    static constexpr const char* MATERIAL = "TL/Area/Minimap";
    static constexpr std::uint8_t RENDER_GROUP = 82;
    // How far along a corner's ray the outline reaches when the ray misses
    // the ground.
    static constexpr float FAR_POINT = 250000.0f;
    // The arrow's half width at zoom 1.
    static constexpr float ARROW_SIZE = 1000.0f;

    // `camera` (not owned) is the player's; `zoom` answers the minimap's
    // zoom at each rebuild.
    TLMinimapFrustumRenderable(const Ogre::Camera* camera, std::function<float()> zoom);

    void setFootprintVisible(bool visible) { mFootprint = visible; }
    bool isFootprintVisible() const { return mFootprint; }
    // Makes the arrow and the outline for the camera as it is now.
    void rebuild();

protected:
    void prepareForQueue() override { rebuild(); }

private:
    void addLine(const Ogre::Vector3& from, const Ogre::Vector3& to, std::uint32_t colour);
    void addArrow(float size);
    void addFootprint();

    const Ogre::Camera* mCamera;
    std::function<float()> mZoom;
    bool mFootprint = false;
};

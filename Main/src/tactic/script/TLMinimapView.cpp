#include "TLMinimapView.h"

#include <cmath>

namespace
{
// The map's side across the panel at zoom 1, and where the panel's centre
// lies from the view's centre: the panel's frame covers part of the picture.
constexpr float PANEL_SPAN = 26000.0f;
constexpr float CENTRE_OFFSET_X = 940.0f;
constexpr float CENTRE_OFFSET_Z = -850.0f;
}

std::optional<Ogre::Vector3> minimapClickPoint(const TLMinimapView& view, float x, float y)
{
    const Ogre::Vector2 panel = view.getPanelSize();
    const float scale = view.getScale();
    // A script may hand in anything; no camera or ship is sent to infinity.
    if (!(panel.x > 0.0f) || !(panel.y > 0.0f) || !(scale > 0.0f) || !std::isfinite(x) || !std::isfinite(y))
        return std::nullopt;
    const float u = (panel.x / 2.0f + x - 1.0f) / panel.x;
    const float v = (y - panel.y / 2.0f) / panel.y;
    if (u < -0.5f || y > panel.y)
        return std::nullopt;
    const Ogre::Vector3 centre = view.getCentre();
    return Ogre::Vector3(centre.x + (u * PANEL_SPAN + CENTRE_OFFSET_X) / scale, 0.0f,
                         centre.z + (v * PANEL_SPAN + CENTRE_OFFSET_Z) / scale);
}

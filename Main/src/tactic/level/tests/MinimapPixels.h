#pragma once

// Where the battle's minimap shows a point of the sea and where a click on
// it lands, in window pixels, for the tests that look at the minimap and
// click it through the window system.

#include "TLSceneChecks.h"

#include "TLAIPathManager.h"
#include "TLShip.h"
#include "TLUIMinimap.h"

#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>
#include <OgreRenderWindow.h>

#include <gtest/gtest.h>

#include <cmath>

namespace minimap_pixels
{
// The map's side across the minimap panel at zoom 1, for the clicks, and
// where the panel's middle lies from the view's centre.
constexpr float CLICK_SPAN = 26000.0f;
const Ogre::Vector2 CLICK_OFFSET(940.0f, -850.0f);

inline Ogre::OverlayElement& panel()
{
    return *Ogre::OverlayManager::getSingleton().getOverlayElement(TLUIMinimap::PANEL);
}

// Where the world point's pixel of the 256 × 256 panel shows, as window
// fractions: the panel draws its textures one texel to a pixel.
inline Ogre::Vector2 onPanel(const TLUIMinimap& minimap, const Ogre::RenderWindow& window, const Ogre::Vector3& point)
{
    const Ogre::Vector3& centre = minimap.getCentre();
    const float range = minimap.getRange();
    const float scale = minimap.getPixelsPerUnit();
    const int column = int((point.x - centre.x + range) * scale);
    const int row = int((point.z - centre.z + range) * scale);
    return Ogre::Vector2(panel()._getDerivedLeft() + (float(column) + 0.5f) / float(window.getWidth()),
                         panel()._getDerivedTop() + (float(row) + 0.5f) / float(window.getHeight()));
}

// Whether a pixel within `reach` pixels of the point's shows the colour:
// the overlays' lines are one pixel wide.
inline ::testing::AssertionResult showsNear(const Frame& frame, const TLUIMinimap& minimap,
                                            const Ogre::RenderWindow& window, const Ogre::Vector3& point,
                                            bool (*colour)(const Ogre::ColourValue&), int reach)
{
    const Ogre::Vector2 at = onPanel(minimap, window, point);
    const float width = float(window.getWidth());
    const float height = float(window.getHeight());
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
            if (colour(frame.atScreen(at.x + float(dx) / width, at.y + float(dy) / height)))
                return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not near " << point << ", which shows " << frame.atScreen(at.x, at.y);
}

// The window's pixel a click on the minimap takes for the sea point, by the
// clicks' own reckoning of the panel.
inline Ogre::Vector2 clickPixel(const TLUIMinimap& minimap, const Ogre::RenderWindow& window,
                                const Ogre::Vector3& point)
{
    const float w = panel()._getWidth();
    const float h = panel()._getHeight();
    const float scale = minimap.getScale();
    const float u = ((point.x - minimap.getCentre().x) * scale - CLICK_OFFSET.x) / CLICK_SPAN;
    const float v = ((point.z - minimap.getCentre().z) * scale - CLICK_OFFSET.y) / CLICK_SPAN;
    return Ogre::Vector2((u * w + 1.0f - w / 2.0f) * float(window.getWidth()),
                         (v * h + h / 2.0f) * float(window.getHeight()));
}

// One pixel of the panel spans this much of the sea.
inline float clickPrecision(const Ogre::RenderWindow& window)
{
    return CLICK_SPAN / (panel()._getWidth() * float(window.getWidth()));
}

// Whether the ship's route ends at the point within a click's precision; a
// route ends in the centre of the path grid's cell of its goal.
inline ::testing::AssertionResult routeEndsAt(const TLShip& ship, const Ogre::Vector3& point, float precision)
{
    if (theTLAIPathManager == nullptr || ship.CurTargetPoints.empty())
        return ::testing::AssertionFailure() << ship.getName() << " has no route";
    const Ogre::Vector3 goal = ship.CurTargetPoints.back();
    if (std::fabs(goal.x - point.x) > precision + theTLAIPathManager->getCellWidth() / 2.0f
        || std::fabs(goal.z - point.z) > precision + theTLAIPathManager->getCellDepth() / 2.0f)
        return ::testing::AssertionFailure() << ship.getName() << "'s route ends at " << goal << ", not " << point;
    return ::testing::AssertionSuccess();
}
} // namespace minimap_pixels

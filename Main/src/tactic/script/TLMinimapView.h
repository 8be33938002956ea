#pragma once

#include <OgreVector.h>

#include <optional>

// What the clicks on the minimap need of the battle's minimap: where its
// view stands, its zoom and how much of the screen its panel takes.  The
// level answers it while the battle has a minimap.  Main thread only.
class TLMinimapView
{
public:
    virtual ~TLMinimapView() = default;
    // The view's centre; its x and z count.
    virtual Ogre::Vector3 getCentre() const = 0;
    virtual float getScale() const = 0;
    // The panel's width and height in fractions of the screen.
    virtual Ogre::Vector2 getPanelSize() const = 0;
};

// The sea point under a click at (x, y), in fractions of the screen, on the
// panel in the screen's top right corner; nothing for a click left of the
// panel or below it, or at a place that is not a finite number.  Its y is 0.
std::optional<Ogre::Vector3> minimapClickPoint(const TLMinimapView& view, float x, float y);

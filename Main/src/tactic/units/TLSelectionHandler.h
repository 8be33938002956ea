#pragma once

#include "OgreExt/ScreenProjection.h"

#include <cstdint>

// What selects the objects inside a rectangle drawn on the screen: the unit
// manager for units, the static-object manager for buildings.  The tactical
// level keeps them in registration order and hands every one the local
// player's selection frame.  Main thread only.
class TLSelectionHandler
{
public:
    virtual ~TLSelectionHandler() = default;
    // Objects that carry at least one flag of `flagMask`.
    virtual void selectByRect(std::int32_t player, const OgreExt::ScreenRect& rect, std::uint32_t flagMask) = 0;
    virtual void unselectByRect(std::int32_t player, const OgreExt::ScreenRect& rect, std::uint32_t flagMask) = 0;
    virtual void unselectAll(std::int32_t player) = 0;
};

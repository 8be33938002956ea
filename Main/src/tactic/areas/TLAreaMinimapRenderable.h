#pragma once

#include "TLAreaRenderable.h"

#include <OgreColourValue.h>

// The closed line through an area's corner points that only the minimap's
// top view draws (its render group is left out of the main view).  Owned by
// the area; the placer and the landing-party panel colour it before they
// show it.  Main thread only.
class TLAreaMinimapRenderable : public TLAreaRenderable<TLAreaColourVertex>
{
public:
    static constexpr const char* MATERIAL = "TL/Area/Minimap";
    static constexpr std::uint8_t RENDER_GROUP = 80;
    // The outline's box is never culled: the minimap camera looks from far
    // above at the whole map.
    static constexpr float UNCULLED = 1000000.0f;

    TLAreaMinimapRenderable();

    // A vertex (x, 0, z) in the present colour; the loop closes itself.
    void addVertex(float x, float z);
    void clear();
    void setColour(const Ogre::ColourValue& colour);
    const Ogre::ColourValue& getColour() const { return mColour; }

private:
    Ogre::ColourValue mColour;
    std::uint32_t mPackedColour;
};

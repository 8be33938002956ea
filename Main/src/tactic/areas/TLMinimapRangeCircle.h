#pragma once

#include "TLMinimapOverlayRenderable.h"

#include <OgreColourValue.h>

// A ship's weapon range as the minimap's overlay texture draws it: a circle
// in the ship's range node, high above the sea so that nothing of the map
// covers it.  Its true size in world units is drawn, so it grows with the
// minimap's zoom.  The geometry is made again only when the radius or the
// colour changed.  Owned by the ship.  Main thread only.
class TLMinimapRangeCircle : public TLMinimapOverlayRenderable<TLAreaColourVertex>
{
public:
    static constexpr const char* MATERIAL = "TL/Area/Minimap";
    static constexpr std::uint8_t RENDER_GROUP = 82;
    static constexpr float HEIGHT = 5000.0f;

    TLMinimapRangeCircle(float radius, const Ogre::ColourValue& colour);

    // An equal colour leaves the geometry as it is.
    void setColour(const Ogre::ColourValue& colour);
    void setRadius(float radius);
    float getRadius() const { return mRadius; }
    const Ogre::ColourValue& getColour() const { return mColour; }
    bool needsRebuild() const { return mRebuild; }
    // How often the geometry was made: a change that leaves it alone is seen.
    int getRebuilds() const { return mRebuilds; }
    // The segments a circle of `radius` is drawn with: one more for every
    // 12.5 units, so that a long range stays round on a zoomed minimap.
    static int segmentsFor(float radius);

    // The geometry made now when due, and handed to the card: the tests'
    // view of a frame.
    void refresh();

protected:
    void prepareForQueue() override;

private:
    void rebuild();

    float mRadius;
    Ogre::ColourValue mColour;
    std::uint32_t mPackedColour;
    bool mRebuild = true;
    int mRebuilds = 0;
};

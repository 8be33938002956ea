#pragma once

#include "LineShape.h"

#include <OgreColourValue.h>

// A thin line between two points, drawn by a batch whose render operation is a
// line list.  The texture's v grows by 0.01 per world unit times the texture
// scale, so dotted patterns keep their spacing whatever the length.
class BatchLine : public LineShape
{
public:
    BatchLine(const Ogre::Vector3& start, const Ogre::Vector3& end, float textureScale,
              const Ogre::ColourValue& colour);

    void rebuild() override;

    // Seen at the next rebuild.
    void setColour(const Ogre::ColourValue& colour);
    // Rebuilds, and rewrites the line in place when it is in a batch (its
    // vertex count does not change).
    void setEndPoints(const Ogre::Vector3& start, const Ogre::Vector3& end);

    const std::vector<Ogre::Vector3>& getPoints() const { return mPoints; }
    float getTextureScale() const { return mTextureScale; }
    std::uint32_t getColour() const { return mColour; }

protected:
    std::vector<Ogre::Vector3> mPoints;
    float mTextureScale;
    // Packed for the running render system.
    std::uint32_t mColour;
};

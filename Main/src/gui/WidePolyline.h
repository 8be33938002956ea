#pragma once

#include "WideBatchLine.h"

// A band along a list of points: one independent quad per segment (no joins at
// the corners), the texture's v restarting at 0 at each segment's start.  Fewer
// than two points draw nothing.  Its colour must be set before it is drawn.
class WidePolyline : public WideBatchLine
{
public:
    WidePolyline(float width, float textureScale, const std::vector<Ogre::Vector3>& points,
                 const Ogre::Vector3& normal);

    void rebuild() override;

    // Rebuilds, and when the line is in a batch rewrites it and has the batch's
    // layer refilled, since the vertex count may have changed.
    void setPoints(const std::vector<Ogre::Vector3>& points);
};

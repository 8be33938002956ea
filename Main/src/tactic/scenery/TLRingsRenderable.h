#pragma once

#include "TLStripRenderable.h"

// A flat disc of `rings` concentric rings of `sides` faces, radius 100, that
// grows more transparent toward its rim: the alpha falls by alphaFactor per
// hundred units of radius.  A ring whose inner edge would be fully
// transparent is left out, so a steep factor leaves only the middle.
class TLRingsRenderable : public TLStripRenderable
{
public:
    static constexpr float RADIUS = 100.0f;
    // Position (3 floats) and a packed colour.
    static constexpr std::size_t VERTEX_SIZE = 16;

    TLRingsRenderable(int rings, int sides, float alphaFactor);
};

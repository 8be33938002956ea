#pragma once

#include "TLStripRenderable.h"

// The horizon: a vertical band of `sides` flat faces around the scene's
// origin, from -halfHeight to +halfHeight, seen from inside.
class TLHorizonRenderable : public TLStripRenderable
{
public:
    TLHorizonRenderable(int sides, float radius, float halfHeight);
};

#pragma once

#include "HeadlessEngine.h"

// The shared headless engine with particles and this plug-in loaded as the
// game loads it.
class LatchfxEngine : public HeadlessEngine
{
public:
    LatchfxEngine() : HeadlessEngine(withParticles({LATCHFX_PLUGIN_PATH})) {}
};

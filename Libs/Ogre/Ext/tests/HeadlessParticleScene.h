#pragma once

#include "HeadlessEngine.h"

// The shared headless engine with particles, and the template the layer's
// particle tests start from.
class HeadlessParticleScene : public HeadlessEngine
{
public:
    HeadlessParticleScene() : HeadlessEngine(withParticles()) {}

    // A template "Fx/Plain": one particle a frame of 0.1 s, living 10 s.
    static void parsePlainTemplate()
    {
        parseScript("particle_system Fx/Plain\n{\n    quota 50\n"
                    "    emitter Point\n    {\n        emission_rate 10\n        time_to_live 10\n    }\n}\n");
    }
};

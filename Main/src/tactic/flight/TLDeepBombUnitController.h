#pragma once

#include "TLUnitController.h"

#include <vector>

namespace Ogre
{
class ParticleSystem;
}

// "DeepBomb": a depth charge falls like a bomb, is stopped short as it
// enters the water and then sinks at a speed of its own.  Its spray (the
// effects of its parts named "Torpedo") shows while it runs just under the
// surface.  Keeps nothing per unit.  Main thread only.
class TLDeepBombUnitController : public TLUnitController
{
public:
    TLDeepBombUnitController() : TLUnitController("DeepBomb") {}
    void update(TLUnit* unit, float dt) override;

    // Depth charges and torpedoes meet the water at this height.
    static constexpr float WATER_LEVEL = -0.3f;
    // The spray shows while the body is this close to the water level.
    static constexpr float SPRAY_BAND = 0.5f;
    // The part of a charge's or torpedo's model whose particle systems are its spray.
    static constexpr const char* SPRAY_PART = "Torpedo";

    // Switches emission on or off; systems already so are left alone.
    static void setSpray(const std::vector<Ogre::ParticleSystem*>& systems, bool on);
    // Turns the node by the unit's "Rotation" for `dt`.
    static void spin(TLUnit& unit, float dt);
    // One step of a body dropped towards the water, torpedoes too: false
    // when it burst on the land instead.
    static bool fallThroughAir(TLUnit& unit, float dt);

private:
    void sink(TLUnit& unit, float dt);
    void fall(TLUnit& unit, float dt);
};

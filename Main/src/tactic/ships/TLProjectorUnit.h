#pragma once

#include "TLUnit.h"

#include <string>

// A searchlight on a ship or base; one whose template lets it turn sweeps
// the horizon, a degree a step.  Main thread only.
class TLProjectorUnit final : public TLUnit
{
public:
    // The sweep per logic step: a degree as the lights were always tuned,
    // with π taken as 3.14.
    static constexpr float SWEEP_PER_STEP = 0.017444445f;

    TLProjectorUnit(const std::string& name, const ObjectAttributeRef& templateNode, Ogre::SceneNode* parentNode);

    bool isShip() const override { return false; }
    bool canFire() const override { return false; }
    bool update() override;
};

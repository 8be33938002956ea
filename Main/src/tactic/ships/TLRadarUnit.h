#pragma once

#include "TLUnit.h"

#include <cstdint>
#include <string>

// A part of a ship or base that turns about its vertical axis: a radar
// aerial turning all the time, a propeller whose turn follows its ship's
// speed, or a mount that turns only when told (the turntable under an
// aircraft catapult, whose turn delays the launch, so the turn is logic and
// is saved).  While it lives its carrier sees enemies far.  Main thread only.
class TLRadarUnit final : public TLUnit
{
public:
    // The carrier's enemy sight while a living radar sits on it.
    static constexpr float ENEMY_SIGHT = 10000.0f;

    TLRadarUnit(const std::string& name, const ObjectAttributeRef& templateNode, Ogre::SceneNode* parentNode);

    bool isShip() const override { return false; }
    bool isRadar() const override { return true; }
    bool canFire() const override { return false; }
    bool save(const ObjectAttributeRef& node) override;
    bool load(const ObjectAttributeRef& node) override;
    bool resolveUnitLinks() override { return TLUnit::resolveUnitLinks(); }
    bool update() override;
    // The port's "PortMaxValueY" is how far a commanded turn goes out.
    void loadPortLimits(const ObjectAttributeRef& port) override;

    // A turn of `degrees` spread evenly over `steps` logic steps; a part
    // that turns all the time ignores it.  A turn too small to see, or no
    // steps to make it in, stops any turn.
    void setRotation(std::int32_t steps, float degrees);
    void rotateToMax(std::int32_t steps) { setRotation(steps, MaxAngleY); }
    void rotateBack(std::int32_t steps) { setRotation(steps, -MaxAngleY); }

    std::int32_t RotateTime = -1;
    float AngleRotate = 0.0f;
    float DAngle = 0.0f;
    float MaxAngleY = 0.0f;
    // What the unit information shows for the radar; the carrier's sight is
    // ENEMY_SIGHT whatever it says.
    float EnemyVisibleRange = 5000.0f;

private:
    void bindProperties(const ObjectAttributeRef& node, bool load);
    // This step's turn about the vertical axis, 0 when the part rests.
    float stepAngle();
    // How fast a propeller turns: its ship's speed ratio, negative astern.
    float propellerFactor() const;
};

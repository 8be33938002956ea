#pragma once

#include "TLCameraController.h"
#include "TLUnitWatch.h"

#include <cstdint>

class TLMissileUnit;

// "CCMissile": chases the missile the player steers.  It hangs behind the
// missile, trails its turns, starts twice as far and a radian off and closes
// in over the missile's first 120 steps, and fills the information panel for
// the missile.  Once the missile is gone the view drifts back for a while
// (Tab cuts it short) and then goes back by itself: the pilot has the
// aircraft again from the burst on, whatever this view shows.  The
// camera listens to its missile, so a missile taken out of the battle never
// leaves it holding the address.  Graphics only; main thread only.
class TLMissileCameraController : public TLCameraController
{
public:
    static constexpr const char* NAME = "CCMissile";
    // Frames the view stays on a missile that is gone.
    static constexpr std::int32_t STAY_FRAMES = 200;
    // Steps over which the view closes in after launch.
    static constexpr std::int32_t BLEND_STEPS = 120;
    static constexpr float MAX_DISTANCE = 150.0f;

    TLMissileCameraController(OgreExt::InputReader* input, Ogre::Camera* camera);

    void _notifyActivated(bool activated) override;
    void processFrameEvent(const Ogre::FrameEvent& event) override;
    std::string getName() const override { return NAME; }
    // The view belongs to the missile.
    void moveTo(float x, float y, float z) override;
    bool save(const ObjectAttributeRef& node) override;
    bool load(const ObjectAttributeRef& node) override;

    // A missile still flying that this camera held falls; the new one (or
    // none) is followed and the stay starts again.
    void setMissile(TLMissileUnit* missile);
    TLMissileUnit* getMissile() const;
    // The battle's missile camera; null without a camera manager or one
    // registered under NAME.
    static TLMissileCameraController* registered();

    float CamUnitDistance = 10.0f;
    // Turn of the view about the missile's own Z axis, radians.
    float CamAngle0 = 0.0f;
    // Turn of the view about the world's vertical, radians.
    float CamAngle1 = 0.0f;
    std::int32_t StayCount = 0;

private:
    void stayAfterMissile();
    void readKeys();
    void turnWithMouse();
    void place(TLMissileUnit& missile) const;
    float nearestDistance() const;
    void setCursorAndPanelShown(bool missileView) const;

    // Only missiles are followed; let go when the missile leaves the battle.
    TLUnitWatch mMissile;
};

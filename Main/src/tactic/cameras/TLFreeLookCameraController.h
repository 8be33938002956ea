#pragma once

#include "Attribute.h"
#include "TLCameraController.h"

// "CCFreeLook": a debugging camera that flies freely in its own axes with
// the arrows, Page Up and Page Down and the wheel, and turns with the mouse
// while the middle button or Ctrl is held.  It keeps to the heights and the
// battle zone of the overview camera, and may be activated only under the
// debug controls.
class TLFreeLookCameraController : public TLCameraController
{
public:
    // `settings` is the configuration's "TLevel.CCFreeLook" ("Normal",
    // "+Shift", "+Ctrl"); null, or a value missing there, keeps the default.
    TLFreeLookCameraController(OgreExt::InputReader* input, Ogre::Camera* camera,
                               const AttributeRef& settings = AttributeRef());

    // Activation sets the configuration's clip distances and stops tracking.
    void _notifyActivated(bool activated) override;
    bool _preActivate() override;
    void processFrameEvent(const Ogre::FrameEvent& event) override;
    std::string getName() const override { return "CCFreeLook"; }
    // A y below 0.01 keeps the height; no limits apply.
    void moveTo(float x, float y, float z) override;
    bool save(const ObjectAttributeRef& node) override;
    bool load(const ObjectAttributeRef& node) override;

    // Where the camera may go: above the ground by 40, between 40 and 2500
    // high, inside the battle zone when there is one.
    static bool isAllowedPosition(const Ogre::Vector3& position);

    float NormalSpeed = 1.0f;
    float ShiftSpeed = 0.1f;   // while Shift is held
    float CtrlSpeed = 5.0f;    // while Ctrl is held

private:
    float speedFactor() const;
    Ogre::Vector3 keyMove(float step) const;
    void turn(float factor) const;
};

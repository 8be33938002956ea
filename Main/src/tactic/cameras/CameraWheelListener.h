#pragma once

#include "OgreExt/MouseMotionListener.h"

// Collects the mouse wheel turned over the battle's main panel
// ("TL/Main/MainPanel") for the camera that owns it; the owner reads the sum
// once per frame and sets it back to 0.  Main thread only.
class CameraWheelListener : public OgreExt::MouseMotionListener
{
public:
    CameraWheelListener() = default;
    ~CameraWheelListener() override;
    CameraWheelListener(const CameraWheelListener&) = delete;
    CameraWheelListener& operator=(const CameraWheelListener&) = delete;

    // Listens to the panel while on; nothing changes when the flag already
    // has the value or the panel does not exist.
    void setEnabled(bool on);
    bool isEnabled() const { return mEnabled; }

    // The wheel's turns are added up, 0.12 a notch (the events count 120),
    // positive away from the player: the scale the cameras' formulas take.
    // At a usual frame one notch then moves the overview some 150 units or
    // changes its distance to a followed unit by about a third.
    void mouseMoved(OgreExt::MouseEvent* event) override;

    static constexpr float NOTCH = 0.12f;

    float getWheel() const { return mWheel; }
    // The sum so far, which starts again from 0.
    float takeWheel();

private:
    bool mEnabled = false;
    float mWheel = 0.0f;
};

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

    // The wheel's relative z (120 per notch) is added up.
    void mouseMoved(OgreExt::MouseEvent* event) override;

    float getWheel() const { return mWheel; }
    // The sum so far, which starts again from 0.
    float takeWheel();

private:
    bool mEnabled = false;
    float mWheel = 0.0f;
};

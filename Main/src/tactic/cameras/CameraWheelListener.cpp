/*
 * Adds up wheel turns over one overlay panel until the owning camera takes the sum, registering
 * with the panel only while enabled.
 */
#include "CameraWheelListener.h"

#include "OverlayAccess.h"

#include "OgreExt/GuiElement.h"
#include "OgreExt/MouseEvent.h"

namespace
{
const char* const WHEEL_PANEL = "TL/Main/MainPanel";
// What one notch counts in the input layer's mouse events.
const float EVENT_NOTCH = 120.0f;
}

CameraWheelListener::~CameraWheelListener()
{
    // Unregisters, so the panel is not left with a pointer to a destroyed listener.
    setEnabled(false);
}

void CameraWheelListener::setEnabled(bool on)
{
    // Looked up at each call instead of being kept, so no panel pointer can go stale.
    auto* panel = dynamic_cast<OgreExt::GuiElement*>(findOverlayElement(WHEEL_PANEL));
    if (on == mEnabled || panel == nullptr)
        return;
    mEnabled = on;
    if (on)
        panel->addMouseMotionListener(this);
    else
        panel->removeMouseMotionListener(this);
}

void CameraWheelListener::mouseMoved(OgreExt::MouseEvent* event)
{
    if (event != nullptr)
        mWheel += event->getRelZ() / EVENT_NOTCH * NOTCH;
}

float CameraWheelListener::takeWheel()
{
    const float wheel = mWheel;
    mWheel = 0.0f;
    return wheel;
}

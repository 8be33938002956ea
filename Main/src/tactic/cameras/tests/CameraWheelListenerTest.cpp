#include "CameraWheelListener.h"
#include "GuiHeadless.h"

#include "OgreExt/GuiElement.h"
#include "OgreExt/MouseEvent.h"

#include <OgreOverlayManager.h>

#include <gtest/gtest.h>

namespace
{
void turnWheel(OgreExt::GuiElement& panel, float relZ)
{
    OgreExt::MouseEvent event(&panel, OgreExt::MouseEvent::MOUSE_MOVED, 0, 0, 0.5f, 0.5f);
    event.setMotion(0.0f, 0.0f, relZ, relZ);
    panel.processMouseMotionEvent(&event);
}
}

// The staged battle turns the wheel through the window's event queue; here
// only the listener's registration is looked at.
TEST(CameraWheelListener, withoutTheMainPanelNothingChangesAndWithItOnlyAnEnabledListenerHears)
{
    GuiHeadless gui;
    CameraWheelListener listener;
    listener.setEnabled(true);
    EXPECT_FALSE(listener.isEnabled());

    auto* panel = dynamic_cast<OgreExt::GuiElement*>(
        Ogre::OverlayManager::getSingleton().createOverlayElement("Panel", "TL/Main/MainPanel"));
    ASSERT_NE(nullptr, panel);
    turnWheel(*panel, 120.0f);
    EXPECT_EQ(0.0f, listener.getWheel());
    listener.setEnabled(true);
    EXPECT_TRUE(listener.isEnabled());
    EXPECT_TRUE(panel->hasMouseMotionListener(&listener));
    turnWheel(*panel, 120.0f);
    turnWheel(*panel, -360.0f);
    // Two notches towards the player.
    EXPECT_FLOAT_EQ(-2.0f * CameraWheelListener::NOTCH, listener.takeWheel());
    EXPECT_EQ(0.0f, listener.getWheel());
    // A listener that goes leaves the panel; only its address is compared.
    OgreExt::MouseMotionListener* gone = nullptr;
    {
        CameraWheelListener passing;
        passing.setEnabled(true);
        gone = &passing;
        ASSERT_TRUE(panel->hasMouseMotionListener(gone));
    }
    EXPECT_FALSE(panel->hasMouseMotionListener(gone));
    listener.setEnabled(false);
    EXPECT_FALSE(panel->hasMouseMotionListener(&listener));
    turnWheel(*panel, 120.0f);
    EXPECT_EQ(0.0f, listener.getWheel());
}

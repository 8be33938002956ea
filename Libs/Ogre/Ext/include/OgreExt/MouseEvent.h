#pragma once

#include "OgreExt/InputEvent.h"

namespace OgreExt
{
// A mouse event.  Positions are fractions of the window from its top-left corner
// (0..1); the wheel counts 120 per notch, positive when turned away from the
// user.  A wheel turn arrives as a move with a non-zero `getRelZ`.
// The ids 507 to 510 (drag moved, entered, exited, dropped) are this layer's own.
class MouseEvent : public InputEvent
{
public:
    enum Id
    {
        MOUSE_CLICKED = 500,
        MOUSE_PRESSED = 501,
        MOUSE_RELEASED = 502,
        MOUSE_MOVED = 503,
        MOUSE_ENTERED = 504,
        MOUSE_EXITED = 505,
        MOUSE_DRAGGED = 506,
        MOUSE_DRAG_MOVED = 507,
        MOUSE_DRAG_ENTERED = 508,
        MOUSE_DRAG_EXITED = 509,
        MOUSE_DRAG_DROPPED = 510
    };

    // `buttonID` is the modifier mask of the button the event is about (16, 32,
    // 64), 0 for events without one.
    MouseEvent(EventElement* source, int id, std::uint32_t when, int modifiers, float x, float y,
               int buttonID = 0, int clickCount = 0)
        : InputEvent(source, id, when, modifiers), mX(x), mY(y), mButtonID(buttonID),
          mClickCount(clickCount)
    {
    }

    float getX() const { return mX; }
    float getY() const { return mY; }
    float getZ() const { return mZ; }
    float getRelX() const { return mRelX; }
    float getRelY() const { return mRelY; }
    float getRelZ() const { return mRelZ; }
    int getButtonID() const { return mButtonID; }
    int getClickCount() const { return mClickCount; }

    // Relative motion: x and y in window fractions, z the wheel in 1/120 notches;
    // `z` is the wheel's absolute count.
    void setMotion(float relX, float relY, float relZ, float z)
    {
        mRelX = relX;
        mRelY = relY;
        mRelZ = relZ;
        mZ = z;
    }

private:
    float mX;
    float mY;
    float mZ = 0.0f;
    float mRelX = 0.0f;
    float mRelY = 0.0f;
    float mRelZ = 0.0f;
    int mButtonID;
    int mClickCount;
};
}

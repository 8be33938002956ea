/*
 * Derives a button's look from its enabled, hover, held and latched flags.
 */
#include "OgreExt/ButtonState.h"

namespace OgreExt
{
// Returns false, changing nothing, while disabled.
bool ButtonState::setPressState(bool pressed)
{
    if (!mEnabled)
        return false;
    mLatched = pressed;
    if (!pressed)
        mHeld = false;
    return true;
}

bool ButtonState::getPressState() const
{
    // A held button looks released while the mouse is off it, and pressed again on return.
    return mLatched || (mChangeMode == 1 && mHeld && mHover);
}

void ButtonState::setEnabled(bool enabled)
{
    // The latch survives disabling.
    mEnabled = enabled;
    if (!enabled)
    {
        mHover = false;
        mHeld = false;
    }
}

void ButtonState::mouseEntered()
{
    if (mEnabled)
        mHover = true;
}

void ButtonState::mouseExited()
{
    mHover = false;
}

void ButtonState::mousePressed()
{
    if (mEnabled && mChangeMode == 1)
        mHeld = true;
}

void ButtonState::mouseReleased()
{
    mHeld = false;
}

ButtonState::Look ButtonState::getLook() const
{
    if (!mEnabled)
        return Look::Disabled;
    const bool down = getPressState();
    if (mHover)
        return down ? Look::HiliteDown : Look::HiliteUp;
    return down ? Look::Down : Look::Up;
}
}

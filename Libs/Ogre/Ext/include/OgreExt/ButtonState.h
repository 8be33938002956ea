#pragma once

namespace OgreExt
{
// The press logic of a button, apart from its drawing.  Change mode 1 (the
// default) is momentary: the button shows pressed while a mouse button is held
// on it.  With change mode 0 only `setPressState` changes the press state; the
// mouse changes only the hover look.  A disabled button ignores the mouse and
// `setPressState`; disabling it forgets hover and a press by the mouse.
class ButtonState
{
public:
    enum class Look
    {
        Up,
        Down,
        HiliteUp,
        HiliteDown,
        Disabled
    };

    void setChangeMode(int mode) { mChangeMode = mode == 0 ? 0 : 1; }
    int getChangeMode() const { return mChangeMode; }

    // False when ignored (the button is disabled).
    bool setPressState(bool pressed);
    // The latched state, or in change mode 1 whether the mouse holds it down.
    bool getPressState() const;

    void setEnabled(bool enabled);
    bool isEnabled() const { return mEnabled; }

    void mouseEntered();
    void mouseExited();
    void mousePressed();
    void mouseReleased();
    bool isHovered() const { return mHover; }

    Look getLook() const;

private:
    int mChangeMode = 1;
    bool mEnabled = true;
    bool mLatched = false;
    bool mHeld = false;
    bool mHover = false;
};
}

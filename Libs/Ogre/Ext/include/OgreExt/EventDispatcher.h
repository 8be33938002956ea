#pragma once

#include "OgreExt/MouseMotionTarget.h"
#include "OgreExt/RawInput.h"

#include <array>
#include <cstdint>
#include <set>

namespace OgreExt
{
class EventElement;
class ElementLocator;
class InputEvent;
class KeyTarget;
class MouseEvent;
class MouseTarget;

// Turns the input system's happenings into events for the GUI elements, then
// for the global listeners.  The rules (the game's event model):
// - an event goes to the element under the cursor (found by the locator) and
//   to no parent: composite controls hand their listeners to their parts;
// - a press goes to the element under the cursor, which becomes the drag source
//   of that button and, or its nearest key-enabled ancestor, the key focus
//   (nothing key-enabled: the focus is cleared);
// - a release goes to the drag source; when the cursor is still over it, a
//   click follows (no distance or time threshold); over another element that
//   element gets a drag-dropped event;
// - motion with no button held is a move to the element under the cursor; with
//   a button held it is a drag to the drag source and a drag-move to the element
//   under the cursor; the wheel is a move with a relative z and no x/y change;
// - entered and exited follow the hovered element whether or not a button is
//   held; during a drag drag-entered and drag-exited come as well;
// - every motion first goes to the tooltip's motion listener, whatever is hit;
// - key events go to the key focus element first;
// - unless an element consumed it, every press, release, click, move, drag and
//   key event then goes to the global listeners.
// A destroyed element is forgotten at once.  Main thread only.
class EventDispatcher
{
public:
    EventDispatcher();
    ~EventDispatcher();

    // Not owned; null: nothing is ever hit.
    void setLocator(ElementLocator* locator) { mLocator = locator; }
    // Not owned; any may be null.
    void setGlobalTargets(KeyTarget* keys, MouseTarget* mouse, MouseMotionTarget* motion);

    void dispatch(const RawInput& input);

    EventElement* getKeyFocus() const { return mKeyFocus; }
    // Gives the focus to an element directly (null clears it); it keeps it until
    // a press elsewhere or another call moves it.
    void enforceKeyFocus(EventElement* element) { moveKeyFocus(element); }
    void enforceKeyTarget(EventElement* element) { moveKeyFocus(element); }

    EventElement* getHoverElement() const { return mHover; }
    EventElement* getDragSource(int button) const;

    // The tooltip registers its motion listener here.
    MouseMotionTarget& getToolTipTarget() { return mToolTipTarget; }

    // Called when an element goes.
    void forgetElement(EventElement* element);
    static void forgetElementEverywhere(EventElement* element);

private:
    void onMotion(const RawInput& input);
    void onWheel(const RawInput& input);
    void onButton(const RawInput& input);
    void onKey(const RawInput& input);
    void updateHover(EventElement* hit, const RawInput& input, bool dragging);
    void moveKeyFocus(EventElement* element);
    EventElement* keyEnabledAncestor(EventElement* element) const;
    EventElement* hitTest(float x, float y) const;
    // Delivers to the element (skipped when it went during this dispatch).
    void toElement(EventElement* element, InputEvent& event);
    void toGlobalMouse(MouseEvent& event);
    void toGlobalMotion(MouseEvent& event);
    MouseEvent makeMouseEvent(EventElement* source, int id, const RawInput& input, int buttonID = 0,
                              int clickCount = 0) const;

    ElementLocator* mLocator = nullptr;
    KeyTarget* mGlobalKeys = nullptr;
    MouseTarget* mGlobalMouse = nullptr;
    MouseMotionTarget* mGlobalMotion = nullptr;
    MouseMotionTarget mToolTipTarget;
    EventElement* mHover = nullptr;
    EventElement* mKeyFocus = nullptr;
    std::array<EventElement*, 4> mDragSources{};
    std::set<const EventElement*> mGone;   // destroyed during the current dispatch
    EventElement* mLastClickElement = nullptr;
    int mLastClickButton = -1;
    std::uint32_t mLastClickTime = 0;
    int mClickCount = 0;
};
}

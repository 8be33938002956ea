/*
 * Turns raw input records into mouse and key events, hands them to the element concerned, and
 * offers moves, drags, presses, releases, clicks and keys to the global targets unless consumed.
 * dispatch() picks a handler by the kind of record; the mouse handlers ask the locator what lies
 * under the pointer and keep the hover, drag, click and key focus state. Event handlers may
 * destroy elements, so a dying element is reported to all dispatchers, which clear their pointers
 * to it and remember it as gone until the dispatch ends. toElement() checks that record before
 * each delivery.
 */
#include "OgreExt/EventDispatcher.h"

#include "OgreExt/EventElement.h"
#include "OgreExt/KeyEvent.h"
#include "OgreExt/KeyTarget.h"
#include "OgreExt/MouseEvent.h"
#include "OgreExt/MouseTarget.h"

#include <algorithm>
#include <vector>

namespace OgreExt
{
namespace
{
// Two clicks of one button on one element this close together count as a
// double click.
constexpr std::uint32_t DOUBLE_CLICK_MS = 300;

std::vector<EventDispatcher*>& dispatchers()
{
    // A function-local static is built on first use, inside the first dispatcher's constructor, so
    // it also outlives dispatchers that are themselves static.
    static std::vector<EventDispatcher*> all;
    return all;
}

int buttonMask(int button)
{
    // Relies on the button masks being consecutive bits: button 2 gives BUTTON0_MASK shifted left
    // by 2, which must equal BUTTON2_MASK.
    return InputEvent::BUTTON0_MASK << button;
}

bool anyButtonHeld(int modifiers)
{
    return (modifiers & (InputEvent::BUTTON0_MASK | InputEvent::BUTTON1_MASK | InputEvent::BUTTON2_MASK
                         | InputEvent::BUTTON3_MASK))
        != 0;
}
}

EventDispatcher::EventDispatcher()
{
    dispatchers().push_back(this);
}

EventDispatcher::~EventDispatcher()
{
    auto& all = dispatchers();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

// Called from the element's destructor, so the pointer may only be compared or stored here, not
// used.
void EventDispatcher::forgetElementEverywhere(EventElement* element)
{
    for (EventDispatcher* dispatcher : dispatchers())
        dispatcher->forgetElement(element);
}

void EventDispatcher::forgetElement(EventElement* element)
{
    if (element == nullptr)
        return;
    // Local copies of the pointer in a running handler are beyond the reach of the resets below;
    // this entry is what makes toElement() skip them.
    mGone.insert(element);
    if (mHover == element)
        mHover = nullptr;
    if (mKeyFocus == element)
        mKeyFocus = nullptr;
    if (mLastClickElement == element)
        mLastClickElement = nullptr;
    for (EventElement*& source : mDragSources)
        if (source == element)
            source = nullptr;
}

void EventDispatcher::setGlobalTargets(KeyTarget* keys, MouseTarget* mouse, MouseMotionTarget* motion)
{
    mGlobalKeys = keys;
    mGlobalMouse = mouse;
    mGlobalMotion = motion;
}

EventElement* EventDispatcher::getDragSource(int button) const
{
    return button >= 0 && button < static_cast<int>(mDragSources.size()) ? mDragSources[button] : nullptr;
}

void EventDispatcher::dispatch(const RawInput& input)
{
    // Elements destroyed between dispatches are in the set too. Clearing it here keeps a new
    // element that got the same address from being ignored.
    mGone.clear();
    switch (input.kind)
    {
    case RawInput::MOUSE_MOTION: onMotion(input); break;
    case RawInput::MOUSE_WHEEL: onWheel(input); break;
    case RawInput::MOUSE_BUTTON: onButton(input); break;
    case RawInput::KEY_DOWN:
    case RawInput::KEY_UP:
    case RawInput::KEY_TEXT: onKey(input); break;
    }
    mGone.clear();
}

EventElement* EventDispatcher::hitTest(float x, float y) const
{
    return mLocator != nullptr ? mLocator->findEventTarget(x, y) : nullptr;
}

MouseEvent EventDispatcher::makeMouseEvent(EventElement* source, int id, const RawInput& input,
                                           int buttonID, int clickCount) const
{
    MouseEvent event(source, id, input.when, input.modifiers, input.x, input.y, buttonID, clickCount);
    event.setMotion(input.relX, input.relY, input.relZ, input.z);
    return event;
}

void EventDispatcher::toElement(EventElement* element, InputEvent& event)
{
    if (element != nullptr && mGone.count(element) == 0)
        element->processEvent(&event);
}

void EventDispatcher::toGlobalMouse(MouseEvent& event)
{
    if (mGlobalMouse != nullptr && !event.isConsumed())
        mGlobalMouse->processMouseEvent(&event);
}

void EventDispatcher::toGlobalMotion(MouseEvent& event)
{
    if (mGlobalMotion != nullptr && !event.isConsumed())
        mGlobalMotion->processMouseMotionEvent(&event);
}

void EventDispatcher::updateHover(EventElement* hit, const RawInput& input, bool dragging)
{
    if (hit == mHover)
        return;
    EventElement* old = mHover;
    // Set before the handlers run: if one of them destroys the new element, forgetElement() clears
    // mHover and toElement() skips the entry events.
    mHover = hit;
    if (old != nullptr)
    {
        MouseEvent exited = makeMouseEvent(old, MouseEvent::MOUSE_EXITED, input);
        toElement(old, exited);
        if (dragging)
        {
            MouseEvent dragExited = makeMouseEvent(old, MouseEvent::MOUSE_DRAG_EXITED, input);
            toElement(old, dragExited);
        }
    }
    if (hit != nullptr)
    {
        MouseEvent entered = makeMouseEvent(hit, MouseEvent::MOUSE_ENTERED, input);
        toElement(hit, entered);
        if (dragging)
        {
            MouseEvent dragEntered = makeMouseEvent(hit, MouseEvent::MOUSE_DRAG_ENTERED, input);
            toElement(hit, dragEntered);
        }
    }
}

void EventDispatcher::onMotion(const RawInput& input)
{
    EventElement* hit = hitTest(input.x, input.y);
    MouseEvent forToolTip = makeMouseEvent(hit, MouseEvent::MOUSE_MOVED, input);
    mToolTipTarget.processMouseMotionEvent(&forToolTip);

    const bool dragging = anyButtonHeld(input.modifiers);
    updateHover(hit, input, dragging);
    if (!dragging)
    {
        MouseEvent moved = makeMouseEvent(hit, MouseEvent::MOUSE_MOVED, input);
        toElement(hit, moved);
        toGlobalMotion(moved);
        return;
    }
    bool consumed = false;
    // Each held button drags the element it was pressed on, wherever the pointer is now. With two
    // buttons held on different elements, both get an event.
    for (int button = 0; button < static_cast<int>(mDragSources.size()); ++button)
    {
        EventElement* source = mDragSources[button];
        if (source == nullptr || (input.modifiers & buttonMask(button)) == 0)
            continue;
        MouseEvent dragged = makeMouseEvent(source, MouseEvent::MOUSE_DRAGGED, input, buttonMask(button));
        toElement(source, dragged);
        consumed = consumed || dragged.isConsumed();
    }
    if (hit != nullptr)
    {
        MouseEvent dragMoved = makeMouseEvent(hit, MouseEvent::MOUSE_DRAG_MOVED, input);
        toElement(hit, dragMoved);
    }
    // One event without a source stands for all buttons, and only if no drag source consumed its
    // own.
    if (!consumed)
    {
        MouseEvent dragged = makeMouseEvent(nullptr, MouseEvent::MOUSE_DRAGGED, input);
        toGlobalMotion(dragged);
    }
}

void EventDispatcher::onWheel(const RawInput& input)
{
    EventElement* hit = hitTest(input.x, input.y);
    // A wheel record travels as MOUSE_MOVED carrying relZ and z; hover and drag state stay as they
    // are.
    MouseEvent moved = makeMouseEvent(hit, MouseEvent::MOUSE_MOVED, input);
    toElement(hit, moved);
    toGlobalMotion(moved);
}

void EventDispatcher::onButton(const RawInput& input)
{
    if (input.button < 0 || input.button >= static_cast<int>(mDragSources.size()))
        return;
    const int mask = buttonMask(input.button);
    EventElement* hit = hitTest(input.x, input.y);
    if (input.pressed)
    {
        // Remembered until the release, which goes to this element even if the pointer has left
        // it. Pressing where no key-enabled ancestor exists drops the key focus.
        mDragSources[input.button] = hit;
        moveKeyFocus(keyEnabledAncestor(hit));
        MouseEvent pressed = makeMouseEvent(hit, MouseEvent::MOUSE_PRESSED, input, mask);
        toElement(hit, pressed);
        toGlobalMouse(pressed);
        return;
    }
    EventElement* source = mDragSources[input.button];
    mDragSources[input.button] = nullptr;
    MouseEvent released = makeMouseEvent(source, MouseEvent::MOUSE_RELEASED, input, mask);
    toElement(source, released);
    toGlobalMouse(released);

    hit = hitTest(input.x, input.y);   // the release handler may have changed the screen
    // Once gone, the source counts as none. If nothing is under the pointer either, the click
    // below still reaches the global target.
    if (source != nullptr && mGone.count(source) != 0)
        source = nullptr;
    if (hit == source)
    {
        // Clicks at 0, 200 and 400 ms with one button on one element count 1, 2 and 3, as each is
        // measured from the one before; a gap of exactly 300 ms starts again at 1.
        const bool repeated = source != nullptr && source == mLastClickElement
            && input.button == mLastClickButton && input.when - mLastClickTime < DOUBLE_CLICK_MS;
        mClickCount = repeated ? mClickCount + 1 : 1;
        mLastClickElement = source;
        mLastClickButton = input.button;
        mLastClickTime = input.when;
        MouseEvent clicked = makeMouseEvent(source, MouseEvent::MOUSE_CLICKED, input, mask, mClickCount);
        toElement(source, clicked);
        toGlobalMouse(clicked);
    }
    else if (hit != nullptr && source != nullptr)
    {
        MouseEvent dropped = makeMouseEvent(hit, MouseEvent::MOUSE_DRAG_DROPPED, input, mask);
        toElement(hit, dropped);
    }
}

void EventDispatcher::onKey(const RawInput& input)
{
    auto deliver = [this](KeyEvent& event)
    {
        toElement(mKeyFocus, event);
        if (mGlobalKeys != nullptr && !event.isConsumed())
            mGlobalKeys->processKeyEvent(&event);
    };
    if (input.kind == RawInput::KEY_UP)
    {
        KeyEvent released(mKeyFocus, KeyEvent::KEY_RELEASED, input.when, input.modifiers, input.key);
        deliver(released);
        return;
    }
    if (input.kind == RawInput::KEY_DOWN)
    {
        KeyEvent pressed(mKeyFocus, KeyEvent::KEY_PRESSED, input.when, input.modifiers, input.key);
        deliver(pressed);
    }
    // KEY_DOWN yields KEY_PRESSED and then KEY_CLICKED, while KEY_TEXT yields only the latter. The
    // focus is read again here, since the pressed handler may have moved it.
    KeyEvent clicked(mKeyFocus, KeyEvent::KEY_CLICKED, input.when, input.modifiers, input.key,
                     input.keyChar);
    deliver(clicked);
}

EventElement* EventDispatcher::keyEnabledAncestor(EventElement* element) const
{
    // A disabled element does not end the search; its parent may still take the focus.
    for (EventElement* e = element; e != nullptr; e = e->getEventParent())
        if (e->isKeyEnabled() && e->isEnabled())
            return e;
    return nullptr;
}

void EventDispatcher::moveKeyFocus(EventElement* element)
{
    if (element == mKeyFocus)
        return;
    EventElement* old = mKeyFocus;
    mKeyFocus = element;
    // True tells the element that it loses the focus, false that it gains it.
    if (old != nullptr)
        old->changeKeyFocus(true);
    // The old element may have moved the focus on while it let go.
    if (element != nullptr && mKeyFocus == element)
        element->changeKeyFocus(false);
}
}

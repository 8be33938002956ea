/*
 * Feeds hand-built RawInput records to an EventDispatcher and compares the calls that come out, in
 * order, as text. Fake elements and a global listener write "name:id" entries into one shared log,
 * so an expected list also fixes who hears of an event first. The fixture's helpers keep a cursor
 * position, a button mask and a clock, which makes successive records fit together. What lies
 * under the cursor is decided by a list of rectangles that a test may edit between records. take()
 * returns the log and empties it, so a test calls it after its preparation to compare the last
 * step alone.
 */
#include "OgreExt/EventDispatcher.h"

#include "OgreExt/ActionTarget.h"
#include "OgreExt/EventElement.h"
#include "OgreExt/KeyEvent.h"
#include "OgreExt/KeyListener.h"
#include "OgreExt/KeyTarget.h"
#include "OgreExt/MouseEvent.h"
#include "OgreExt/MouseTarget.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

using namespace OgreExt;

namespace
{
// Shared by elements and global listeners, which is what makes their relative order visible. It
// outlives a test, so SetUp empties it.
std::vector<std::string> gLog;

// An element that is its own target: processEvent logs the event itself and calls no base version.
class FakeElement : public EventElement, public MouseTarget, public MouseMotionTarget, public ActionTarget
{
public:
    FakeElement(std::string name, FakeElement* parent = nullptr, bool keyEnabled = false)
        : mName(std::move(name)), mParent(parent), mKeyEnabled(keyEnabled)
    {
    }
    // IDs of the events this element consumes. They are still logged first.
    std::set<int> consumes;
    std::function<void(InputEvent*)> onEvent;
    bool enabled = true;

    void processEvent(InputEvent* event) override
    {
        // A mouse move on a gives "a:503". A key event that carries a character adds it in quotes,
        // as in "box:400'a'"; the cast to char suits the plain letters used here.
        std::string entry = mName + ":" + std::to_string(event->getID());
        if (auto* key = dynamic_cast<KeyEvent*>(event); key && key->getKeyChar() != 0)
            entry += std::string("'") + static_cast<char>(key->getKeyChar()) + "'";
        gLog.push_back(entry);
        // The extra entry makes the log comparison fail when an event names another element as its
        // source.
        if (event->getSource() != this)
            gLog.push_back(mName + ":wrong source");
        if (consumes.count(event->getID()) != 0)
            event->consume();
        // Comes last because the callback may delete this element; no member may be touched after
        // it.
        if (onEvent)
            onEvent(event);
    }
    bool isKeyEnabled() const override { return mKeyEnabled; }
    bool isEnabled() const override { return enabled; }
    void changeKeyFocus(bool lost) override { gLog.push_back(mName + (lost ? ":lost" : ":gained")); }
    EventElement* getEventParent() const override { return mParent; }

private:
    std::string mName;
    // Not owned. It is the next step when the dispatcher looks for an ancestor to take the key
    // focus.
    FakeElement* mParent;
    bool mKeyEnabled;
};

// Rectangles from the top down.
class FakeLocator : public ElementLocator
{
public:
    struct Area { EventElement* element; float x0, y0, x1, y1; };
    std::vector<Area> areas;

    // The first match wins, so a test puts an element on top by inserting it at the front. (0.85,
    // 0.85) lies in both c and b and gives c. The right and lower edges are exclusive: x = 0.5
    // belongs to b, not to a.
    EventElement* findEventTarget(float x, float y) override
    {
        for (const Area& a : areas)
            if (a.element != nullptr && x >= a.x0 && x < a.x1 && y >= a.y0 && y < a.y1)
                return a.element;
        return nullptr;
    }
};

class GlobalRecorder : public KeyListener, public MouseListener, public MouseMotionListener
{
public:
    explicit GlobalRecorder(std::string name) : mName(std::move(name)) {}
    void keyClicked(KeyEvent* e) override { note(e); }
    void keyPressed(KeyEvent* e) override { note(e); }
    void keyReleased(KeyEvent* e) override { note(e); }
    void mouseClicked(MouseEvent* e) override { note(e); }
    void mousePressed(MouseEvent* e) override { note(e); }
    void mouseReleased(MouseEvent* e) override { note(e); }
    void mouseMoved(MouseEvent* e) override { note(e); }
    void mouseDragged(MouseEvent* e) override { note(e); }

private:
    // The number is the event's own ID, whichever callback it came through.
    void note(InputEvent* e) { gLog.push_back(mName + ":" + std::to_string(e->getID())); }
    std::string mName;
};

class EventDispatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gLog.clear();
        // a covers the left half, b the right half; c is a small box inside b's area,
        // drawn above it, whose parent is b.
        locator.areas = {{&c, 0.8f, 0.8f, 0.9f, 0.9f}, {&a, 0.0f, 0.0f, 0.5f, 1.0f}, {&b, 0.5f, 0.0f, 1.0f, 1.0f}};
        dispatcher.setLocator(&locator);
        dispatcher.setGlobalTargets(&keys, &mouse, &motion);
        // The listener hangs on the three targets handed to the dispatcher, so a "global" entry
        // shows that the dispatcher passed the event on to them.
        keys.addKeyListener(&global);
        mouse.addMouseListener(&global);
        motion.addMouseMotionListener(&global);
    }

    void moveTo(float x, float y)
    {
        RawInput raw = base(RawInput::MOUSE_MOTION);
        // The difference must be taken before mX and mY are overwritten: going from x = 0.2 to 0.7
        // gives relX 0.5.
        raw.relX = x - mX;
        raw.relY = y - mY;
        mX = raw.x = x;
        mY = raw.y = y;
        dispatcher.dispatch(raw);
    }
    // Buttons 0, 1 and 2 use the mask bits 16, 32 and 64. The bit is set before base() copies the
    // mask on a press and cleared after it on a release, so both records carry their own button.
    void button(int which, bool pressed)
    {
        if (pressed)
            mButtons |= 16 << which;
        RawInput raw = base(RawInput::MOUSE_BUTTON);
        raw.button = which;
        raw.pressed = pressed;
        if (!pressed)
            mButtons &= ~(16 << which);
        dispatcher.dispatch(raw);
    }
    void wheel(float relZ)
    {
        RawInput raw = base(RawInput::MOUSE_WHEEL);
        raw.relZ = relZ;
        dispatcher.dispatch(raw);
    }
    void key(RawInput::Kind kind, int code, char16_t ch = 0)
    {
        RawInput raw = base(kind);
        raw.key = code;
        raw.keyChar = ch;
        dispatcher.dispatch(raw);
    }
    RawInput base(RawInput::Kind kind)
    {
        RawInput raw;
        raw.kind = kind;
        raw.x = mX;
        raw.y = mY;
        raw.modifiers = mButtons;
        raw.when = mTime;
        // Button records advance the clock by 100 after taking their time; the other kinds leave
        // it alone. Two quick clicks thus run at 0, 100, 200 and 300.
        if (kind == RawInput::MOUSE_BUTTON)
            mTime += 100;
        return raw;
    }
    std::vector<std::string> take()
    {
        std::vector<std::string> log = gLog;
        gLog.clear();
        return log;
    }

    using Log = std::vector<std::string>;
    // The dispatcher is declared after the elements, locator, targets and listener, so it is
    // destroyed before them and its pointers stay valid for its whole life.
    FakeElement b{"b"};
    FakeElement a{"a"};
    FakeElement c{"c", &b};
    FakeLocator locator;
    KeyTarget keys;
    MouseTarget mouse;
    MouseMotionTarget motion;
    GlobalRecorder global{"global"};
    EventDispatcher dispatcher;
    float mX = 0.0f, mY = 0.0f;
    int mButtons = 0;
    std::uint32_t mTime = 0;
};
}

TEST_F(EventDispatcherTest, movingAcrossElementsEntersExitsAndMoves)
{
    moveTo(0.2f, 0.5f);
    EXPECT_EQ((Log{"a:504", "a:503", "global:503"}), take());
    moveTo(0.3f, 0.5f);
    EXPECT_EQ((Log{"a:503", "global:503"}), take());
    moveTo(0.7f, 0.5f);
    // The old element's exit comes before the new one's enter, and the global listener hears of
    // the move alone.
    EXPECT_EQ((Log{"a:505", "b:504", "b:503", "global:503"}), take());
    moveTo(0.85f, 0.85f);
    // b gets an exit although c is its child: hovering belongs to one element, not to a chain of
    // parents.
    EXPECT_EQ((Log{"b:505", "c:504", "c:503", "global:503"}), take());
    EXPECT_EQ(&c, dispatcher.getHoverElement());
}

TEST_F(EventDispatcherTest, pressAndReleaseOnOneElementGiveAClick)
{
    moveTo(0.2f, 0.5f);
    take();
    button(0, true);
    button(0, false);
    EXPECT_EQ((Log{"a:501", "global:501", "a:502", "global:502", "a:500", "global:500"}), take());
    EXPECT_EQ(nullptr, dispatcher.getDragSource(0));
}

TEST_F(EventDispatcherTest, dragGoesToThePressedElementAndDropsOnTheOneUnderTheCursor)
{
    moveTo(0.2f, 0.5f);
    take();
    button(0, true);
    take();
    moveTo(0.7f, 0.5f);
    // a gets the drag itself (506) wherever the cursor is, while b, now under the cursor, gets 508
    // on entering and 507 for the movement. The ordinary exit and enter, 505 and 504, are still
    // sent beside their drag counterparts 509 and 508.
    EXPECT_EQ((Log{"a:505", "a:509", "b:504", "b:508", "a:506", "b:507", "global:506"}), take());
    button(0, false);
    // No 500 follows, because press and release hit different elements; b gets the drop (510)
    // instead.
    EXPECT_EQ((Log{"a:502", "global:502", "b:510"}), take());
}

TEST_F(EventDispatcherTest, releaseOffEveryElementStillReachesTheDragSource)
{
    // Removes the last entry, b, so (0.7, 0.5) hits nothing. The release then has neither a drop
    // nor a click after it.
    locator.areas.pop_back();   // nothing on the right half now
    moveTo(0.2f, 0.5f);
    button(1, true);
    moveTo(0.7f, 0.5f);
    take();
    button(1, false);
    EXPECT_EQ((Log{"a:502", "global:502"}), take());
}

TEST_F(EventDispatcherTest, wheelIsAMoveWithRelativeZOnTheElementUnderTheCursor)
{
    moveTo(0.7f, 0.5f);
    take();
    float relZ = 0.0f, x = -1.0f;
    b.onEvent = [&](InputEvent* e)
    {
        // The cast holds because this test sends b mouse events only.
        auto* m = static_cast<MouseEvent*>(e);
        relZ = m->getRelZ();
        x = m->getX();
    };
    wheel(-120.0f);
    EXPECT_EQ((Log{"b:503", "global:503"}), take());
    EXPECT_EQ(-120.0f, relZ);
    EXPECT_EQ(0.7f, x);
}

TEST_F(EventDispatcherTest, consumedEventsDoNotReachTheGlobalListeners)
{
    a.consumes = {501, 503};
    moveTo(0.2f, 0.5f);
    button(0, true);
    button(0, false);
    // Consuming stops one event, not the gesture: the press (501) is held back from the global
    // listener, yet the release and the click still reach it.
    EXPECT_EQ((Log{"a:504", "a:503", "a:501", "a:502", "global:502", "a:500", "global:500"}), take());
}

TEST_F(EventDispatcherTest, pressOverNothingStillReachesTheGlobalListeners)
{
    locator.areas.clear();
    moveTo(0.2f, 0.5f);
    button(2, true);
    button(2, false);
    // Press and release both found no element, and that still counts as a click for the global
    // listener.
    EXPECT_EQ((Log{"global:503", "global:501", "global:502", "global:500"}), take());
}

TEST_F(EventDispatcherTest, keyFocusMovesToTheNearestKeyEnabledAncestorOnPress)
{
    FakeElement box("box", nullptr, true);
    FakeElement caret("caret", &box);
    // Goes to the front because a covers this corner too and would otherwise be found first.
    locator.areas.insert(locator.areas.begin(), {&caret, 0.0f, 0.0f, 0.1f, 0.1f});
    moveTo(0.05f, 0.05f);
    take();
    button(0, true);
    EXPECT_EQ(&box, dispatcher.getKeyFocus());
    // The caret is not key-enabled, so its parent gets the focus, and it does so before the press
    // is delivered to the caret.
    EXPECT_EQ((Log{"box:gained", "caret:501", "global:501"}), take());
    key(RawInput::KEY_DOWN, 30, u'a');
    key(RawInput::KEY_UP, 30);
    // One KEY_DOWN gives a press (401) and then a typed event (400); the character shows on the
    // second alone.
    EXPECT_EQ((Log{"box:401", "global:401", "box:400'a'", "global:400", "box:402", "global:402"}), take());
    button(0, false);
    take();
    moveTo(0.2f, 0.5f);
    take();
    button(0, true);
    EXPECT_EQ(nullptr, dispatcher.getKeyFocus());
    // Neither a nor a parent of it takes keys, so pressing it takes the focus away from the box.
    EXPECT_EQ((Log{"box:lost", "a:501", "global:501"}), take());
    button(0, false);
}

TEST_F(EventDispatcherTest, disabledElementsNeverTakeTheFocus)
{
    FakeElement box("box", nullptr, true);
    // The box is key-enabled, so being disabled is the one thing that keeps the focus from it.
    box.enabled = false;
    locator.areas.insert(locator.areas.begin(), {&box, 0.0f, 0.0f, 0.1f, 0.1f});
    moveTo(0.05f, 0.05f);
    button(0, true);
    EXPECT_EQ(nullptr, dispatcher.getKeyFocus());
}

TEST_F(EventDispatcherTest, enforcedFocusReceivesKeysAndConsumedKeysStopThere)
{
    // a is not key-enabled; enforcing the focus passes over that check, unlike a press.
    dispatcher.enforceKeyTarget(&a);
    EXPECT_EQ((Log{"a:gained"}), take());
    a.consumes = {400, 401};
    key(RawInput::KEY_DOWN, 1);
    key(RawInput::KEY_TEXT, 0, u'x');
    // KEY_TEXT gives a typed event without a press. All three events are consumed, so no "global"
    // entry appears.
    EXPECT_EQ((Log{"a:401", "a:400", "a:400'x'"}), take());
    dispatcher.enforceKeyFocus(&b);
    EXPECT_EQ((Log{"a:lost", "b:gained"}), take());
    dispatcher.enforceKeyFocus(nullptr);
    EXPECT_EQ((Log{"b:lost"}), take());
    key(RawInput::KEY_UP, 1);
    // Without a focused element the key goes straight to the global listener.
    EXPECT_EQ((Log{"global:402"}), take());
}

TEST_F(EventDispatcherTest, toolTipListenerSeesEveryMotionFirst)
{
    GlobalRecorder tip("tip");
    dispatcher.getToolTipTarget().addMouseMotionListener(&tip);
    moveTo(0.2f, 0.5f);
    button(0, true);
    moveTo(0.3f, 0.5f);
    // The tooltip listener gets a plain move (503) even during the drag, where a, being both
    // source and element under the cursor, gets 506 and 507.
    EXPECT_EQ((Log{"tip:503", "a:504", "a:503", "global:503", "a:501", "global:501", "tip:503", "a:506",
                   "a:507", "global:506"}),
              take());
}

TEST_F(EventDispatcherTest, destroyedElementIsForgottenAsHoverDragSourceAndFocus)
{
    auto* doomed = new FakeElement("doomed", nullptr, true);
    locator.areas.insert(locator.areas.begin(), {doomed, 0.0f, 0.0f, 0.1f, 0.1f});
    moveTo(0.05f, 0.05f);
    button(0, true);
    // The rectangle goes first, or the locator would go on returning a deleted element.
    locator.areas.erase(locator.areas.begin());
    delete doomed;
    EXPECT_EQ(nullptr, dispatcher.getHoverElement());
    EXPECT_EQ(nullptr, dispatcher.getKeyFocus());
    EXPECT_EQ(nullptr, dispatcher.getDragSource(0));
    take();
    button(0, false);
    moveTo(0.2f, 0.5f);
    // The release now has no source and gives no click. a lies under the cursor at once but is
    // entered only with the next move.
    EXPECT_EQ((Log{"global:502", "a:504", "a:503", "global:503"}), take());
}

TEST_F(EventDispatcherTest, elementDestroyedByItsOwnReleaseGetsNoClick)
{
    auto* doomed = new FakeElement("doomed");
    locator.areas.insert(locator.areas.begin(), {doomed, 0.0f, 0.0f, 0.1f, 0.1f});
    moveTo(0.05f, 0.05f);
    button(0, true);
    doomed->onEvent = [&](InputEvent* e)
    {
        if (e->getID() == MouseEvent::MOUSE_RELEASED)
        {
            locator.areas.erase(locator.areas.begin());
            // Must be the last statement: the closure is stored in doomed->onEvent and dies with
            // it, so no capture may be used afterwards.
            delete doomed;
        }
    };
    take();
    button(0, false);
    EXPECT_EQ((Log{"doomed:502", "global:502"}), take());
}

TEST_F(EventDispatcherTest, quickSecondClickCountsTwo)
{
    int count = 0;
    a.onEvent = [&](InputEvent* e)
    {
        if (e->getID() == MouseEvent::MOUSE_CLICKED)
            count = static_cast<MouseEvent*>(e)->getClickCount();
    };
    moveTo(0.2f, 0.5f);
    button(0, true);
    button(0, false);
    EXPECT_EQ(1, count);
    button(0, true);
    button(0, false);
    EXPECT_EQ(2, count);
    // The second click was released at 300. This pushes the next press to 1400 and its release to
    // 1500, too late to continue the count, which starts again at one.
    mTime += 1000;
    button(0, true);
    button(0, false);
    EXPECT_EQ(1, count);
}

TEST_F(EventDispatcherTest, clickCarriesItsButtonInModifiersAndButtonId)
{
    int modifiers = 0, buttonId = 0;
    b.onEvent = [&](InputEvent* e)
    {
        if (e->getID() == MouseEvent::MOUSE_CLICKED)
        {
            modifiers = e->getModifiers();
            buttonId = static_cast<MouseEvent*>(e)->getButtonID();
        }
    };
    moveTo(0.7f, 0.5f);
    button(1, true);
    button(1, false);
    EXPECT_EQ(32, buttonId);
    // Button 1 is 16 << 1 = 32. The mask keeps the bits 16 to 128, so other modifiers do not
    // disturb the comparison.
    EXPECT_EQ(32, modifiers & 0xF0);
}

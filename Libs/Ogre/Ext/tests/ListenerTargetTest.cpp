/*
 * Checks how the mouse, motion, key, scroll and action targets pass events to their listeners, and
 * how target and listener keep track of each other. A Recorder implements five listener interfaces
 * and appends "name:operation" to one global list, so comparing that list with an expected vector
 * checks which calls came, in what order and how often. The fixture empties the list before each
 * test. The later tests use the onAction hook to change registrations, or to destroy a listener or
 * the target, while an event is still being delivered.
 */
#include "OgreExt/ActionEvent.h"
#include "OgreExt/ActionTarget.h"
#include "OgreExt/KeyEvent.h"
#include "OgreExt/KeyTarget.h"
#include "OgreExt/MouseEvent.h"
#include "OgreExt/MouseMotionTarget.h"
#include "OgreExt/MouseTarget.h"
#include "OgreExt/ScrollEvent.h"
#include "OgreExt/ScrollTarget.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace OgreExt;

namespace
{
// One list for all recorders, so that the order between different listeners shows, and entries
// stay readable after the recorder that wrote them is gone.
std::vector<std::string> gTargetCalls;

// Listens to everything and records "name:operation".
class Recorder : public MouseListener, public MouseMotionListener, public KeyListener,
                 public ActionListener, public ScrollListener
{
public:
    explicit Recorder(std::string name) : mName(std::move(name)) {}
    // Optional hook that lets a test act from inside a delivery; when empty it is skipped.
    std::function<void()> onAction;

    void mouseClicked(MouseEvent*) override { note("clicked"); }
    void mouseEntered(MouseEvent*) override { note("entered"); }
    void mouseExited(MouseEvent*) override { note("exited"); }
    void mousePressed(MouseEvent*) override { note("pressed"); }
    void mouseReleased(MouseEvent*) override { note("released"); }
    void mouseDragEntered(MouseEvent*) override { note("dragEntered"); }
    void mouseDragExited(MouseEvent*) override { note("dragExited"); }
    void mouseDragDropped(MouseEvent*) override { note("dragDropped"); }
    void mouseMoved(MouseEvent*) override { note("moved"); }
    void mouseDragged(MouseEvent*) override { note("dragged"); }
    void mouseDragMoved(MouseEvent*) override { note("dragMoved"); }
    void keyClicked(KeyEvent*) override { note("keyClicked"); }
    void keyPressed(KeyEvent*) override { note("keyPressed"); }
    void keyReleased(KeyEvent*) override { note("keyReleased"); }
    // The note is written before the hook runs, and nothing follows the hook: it may delete this
    // recorder, so no member may be read after it returns.
    void actionPerformed(ActionEvent* e) override
    {
        note(e ? "action" : "action(null)");
        if (onAction)
            onAction();
    }
    void scrollPerformed(ScrollEvent*) override { note("scroll"); }

private:
    void note(const std::string& what) { gTargetCalls.push_back(mName + ":" + what); }
    std::string mName;
};

class ListenerTargetTest : public ::testing::Test
{
protected:
    void SetUp() override { gTargetCalls.clear(); }
    ActionEvent action{nullptr, ActionEvent::ACTION_PERFORMED, "cmd", 0, 0};
};
}

TEST_F(ListenerTargetTest, mouseIdsReachTheirOperations)
{
    struct Case { int id; const char* call; };
    // The first eight ids belong to MouseListener, the last three to MouseMotionListener. Each
    // event goes to both targets and exactly one call is expected, so a target has to ignore the
    // other's ids: 503 must give nothing from buttons and "a:moved" from motion.
    const Case cases[] = {
        {500, "a:clicked"}, {501, "a:pressed"}, {502, "a:released"}, {504, "a:entered"},
        {505, "a:exited"}, {508, "a:dragEntered"}, {509, "a:dragExited"}, {510, "a:dragDropped"},
        {503, "a:moved"}, {506, "a:dragged"}, {507, "a:dragMoved"},
    };
    Recorder a("a");
    MouseTarget buttons;
    MouseMotionTarget motion;
    buttons.addMouseListener(&a);
    motion.addMouseMotionListener(&a);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        gTargetCalls.clear();
        MouseEvent event(nullptr, c.id, 0, 0, 0.5f, 0.5f);
        buttons.processMouseEvent(&event);
        motion.processMouseMotionEvent(&event);
        EXPECT_EQ(std::vector<std::string>{c.call}, gTargetCalls);
    }
}

TEST_F(ListenerTargetTest, keyScrollAndActionEventsReachTheirOperations)
{
    Recorder a("a");
    KeyTarget keys;
    ScrollTarget scroll;
    ActionTarget actions;
    keys.addKeyListener(&a);
    scroll.addScrollListener(&a);
    actions.addActionListener(&a);
    // The ids are sent in the order pressed, clicked, released, which is the order the expected
    // vector lists them in.
    for (int id : {401, 400, 402})
    {
        KeyEvent event(nullptr, id, 0, 0, 30, u'a');
        keys.processKeyEvent(&event);
    }
    ScrollEvent scrolled(nullptr, ScrollEvent::SCROLL_PERFORMED, 0, 0, 3, 10, 40);
    scroll.processScrollEvent(&scrolled);
    actions.processActionEvent(&action);
    // A null event is still delivered, and the listener receives the null itself; listeners must
    // therefore check the pointer before using it.
    actions.processActionEvent(nullptr);
    EXPECT_EQ((std::vector<std::string>{"a:keyPressed", "a:keyClicked", "a:keyReleased", "a:scroll",
                                        "a:action", "a:action(null)"}),
              gTargetCalls);
}

TEST_F(ListenerTargetTest, deliversInRegistrationOrderAndIgnoresSecondRegistration)
{
    Recorder a("a"), b("b"), c("c");
    ActionTarget target;
    // b goes in before a, so registration order cannot be mistaken for order by name. Adding b
    // again neither repeats nor moves it, and the null listener is ignored.
    target.addActionListener(&b);
    target.addActionListener(&a);
    target.addActionListener(&b);
    target.addActionListener(&c);
    target.addActionListener(nullptr);
    target.processActionEvent(&action);
    EXPECT_EQ((std::vector<std::string>{"b:action", "a:action", "c:action"}), gTargetCalls);
    // The listener's own list must not grow on the second registration either, so the target
    // stands in it once.
    EXPECT_EQ(1u, b.getTargets().size());
}

TEST_F(ListenerTargetTest, listenerRemovedDuringDeliveryIsSkippedAndOneAddedWaits)
{
    Recorder a("a"), b("b"), c("c");
    ActionTarget target;
    target.addActionListener(&a);
    target.addActionListener(&b);
    // The hook runs while the target is in the middle of its delivery. b was registered but not
    // yet reached, so it must be left out; c joins too late for this event and is first called by
    // the next one.
    a.onAction = [&] { target.removeActionListener(&b); target.addActionListener(&c); };
    target.processActionEvent(&action);
    EXPECT_EQ(std::vector<std::string>{"a:action"}, gTargetCalls);
    // Without this the second delivery would change the registrations again instead of only
    // showing the result of the first.
    a.onAction = nullptr;
    gTargetCalls.clear();
    target.processActionEvent(&action);
    EXPECT_EQ((std::vector<std::string>{"a:action", "c:action"}), gTargetCalls);
}

TEST_F(ListenerTargetTest, listenerMayDestroyItselfInsideItsCallback)
{
    // Made with new because its own hook deletes it; the test must not use the pointer after the
    // delivery.
    auto* doomed = new Recorder("doomed");
    Recorder after("after");
    ActionTarget target;
    target.addActionListener(doomed);
    target.addActionListener(&after);
    doomed->onAction = [doomed] { delete doomed; };
    target.processActionEvent(&action);
    EXPECT_EQ((std::vector<std::string>{"doomed:action", "after:action"}), gTargetCalls);
    // Destroying the listener took it off the target's list even though a delivery was under way,
    // which leaves only "after".
    EXPECT_EQ(1u, target.listenersOf().size());
}

TEST_F(ListenerTargetTest, listenerMayDestroyTheTargetInsideItsCallback)
{
    Recorder a("a"), b("b");
    auto* target = new ActionTarget();
    target->addActionListener(&a);
    target->addActionListener(&b);
    // The target is captured by reference so that the pointer can be cleared. Once the target is
    // gone the delivery has to stop, so b hears nothing.
    a.onAction = [&target] { delete target; target = nullptr; };
    target->processActionEvent(&action);
    EXPECT_EQ(std::vector<std::string>{"a:action"}, gTargetCalls);
    // The dying target must remove itself from both listeners. They outlive it, and a remaining
    // entry would point to a deleted target.
    EXPECT_TRUE(a.getTargets().empty());
    EXPECT_TRUE(b.getTargets().empty());
}

TEST_F(ListenerTargetTest, bothSidesForgetEachOtherOnDestruction)
{
    Recorder keeper("keeper");
    ActionTarget first;
    MouseTarget second;
    {
        Recorder shortLived("short");
        first.addActionListener(&shortLived);
        second.addMouseListener(&shortLived);
        first.addActionListener(&keeper);
        {
            // The inner scope destroys a target before its listener: keeper's list goes from two
            // entries back to one.
            ActionTarget third;
            third.addActionListener(&keeper);
            EXPECT_EQ(2u, keeper.getTargets().size());
        }
        EXPECT_EQ(1u, keeper.getTargets().size());
        EXPECT_EQ(2u, shortLived.getTargets().size());
    }
    // Here the listener died first. It was registered with two targets of different kinds and must
    // vanish from both, leaving keeper alone in the first.
    EXPECT_EQ(1u, first.listenersOf().size());
    EXPECT_TRUE(second.listenersOf().empty());
    first.processActionEvent(&action);
    EXPECT_EQ(std::vector<std::string>{"keeper:action"}, gTargetCalls);
}

TEST_F(ListenerTargetTest, removeDropsTheTargetFromTheListenersList)
{
    Recorder a("a");
    ActionTarget target;
    target.addActionListener(&a);
    target.removeActionListener(&a);
    // Removing a listener that is no longer registered changes nothing.
    target.removeActionListener(&a);
    EXPECT_TRUE(a.getTargets().empty());
    target.processActionEvent(&action);
    EXPECT_TRUE(gTargetCalls.empty());
}

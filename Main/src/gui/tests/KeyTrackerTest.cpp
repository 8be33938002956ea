/*
 * Feeds the tracker made-up key states frame by frame and counts how often it calls its listener.
 * A press of a watched key is told in the same frame, a release only after a delay, and a press
 * that comes with the release covers both with one call.
 */
#include "KeyTracker.h"

#include "KeyStateSource.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
class FakeKeys : public KeyStateSource
{
public:
    bool isKeyDown(int keyCode) const override { return down.count(keyCode) != 0; }
    std::set<int> down;
};

class CountingListener : public KeyTrackerListener
{
public:
    void onKeysChanged() override { ++calls; }
    int calls = 0;
};

const int LCTRL = 29, RSHIFT = 54, ESC = 1, KEY_A = 30, KEY_D = 32, SPACE = 57;

// One step of a sequence: all keys held in that frame, the time given to update, and whether this
// update must notify.
struct Frame
{
    std::set<int> down;
    float dt;
    bool notified;
};
}

TEST(KeyTracker, notifiesOnPressAndAfterTheReleaseDelay)
{
    struct Case { const char* name; std::vector<Frame> frames; };
    // The delay is 0.2 s, and reaching it exactly is enough: 0.1 + 0.1 notifies in the second
    // case. In the restart case the second release comes at 0.15 s and counts from zero again, so
    // its own 0.15 s is too short and the next 0.1 s makes it 0.25 s. Without the restart, the
    // third frame would already notify at 0.3 s.
    const Case cases[] = {
        {"press notifies at once, release 0.2 s later",
         {{{LCTRL}, 0.016f, true}, {{LCTRL}, 0.016f, false}, {{}, 0.15f, false},
          {{}, 0.15f, true}, {{}, 0.15f, false}}},
        {"release delay counts the release frame's time",
         {{{ESC}, 0.1f, true}, {{}, 0.1f, false}, {{}, 0.1f, true}}},
        {"release with a press in the same frame notifies once, not again",
         {{{LCTRL}, 0.05f, true}, {{KEY_A}, 0.05f, true}, {{KEY_A}, 0.3f, false},
          {{KEY_A}, 0.3f, false}}},
        {"a second release restarts the delay",
         {{{LCTRL, RSHIFT}, 0.05f, true}, {{RSHIFT}, 0.15f, false}, {{}, 0.15f, false},
          {{}, 0.1f, true}}},
        {"keys outside the table never notify",
         {{{KEY_D, SPACE}, 0.05f, false}, {{}, 0.5f, false}, {{}, 0.5f, false}}},
        {"holding a key notifies only once", {{{KEY_A}, 1.0f, true}, {{KEY_A}, 1.0f, false}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeKeys keys;
        CountingListener listener;
        KeyTracker tracker;
        tracker.setInput(&keys);
        tracker.setListener(&listener);
        for (std::size_t i = 0; i < c.frames.size(); ++i)
        {
            SCOPED_TRACE(i);
            keys.down = c.frames[i].down;
            // Comparing with the count before the update also catches two calls in one frame.
            const int before = listener.calls;
            tracker.update(c.frames[i].dt);
            EXPECT_EQ(c.frames[i].notified ? before + 1 : before, listener.calls);
        }
    }
}

TEST(KeyTracker, worksWithoutListenerOrInput)
{
    FakeKeys keys;
    KeyTracker tracker;
    tracker.update(0.1f);   // no input: nothing is down
    tracker.setInput(&keys);
    keys.down = {LCTRL};
    tracker.update(0.1f);   // no listener: nothing to tell
    CountingListener listener;
    tracker.setListener(&listener);
    keys.down.clear();
    // The first update sees the release and counts 0.1 s, the second reaches 0.2 s. The earlier
    // press had no listener and is not made up for, which leaves one call.
    tracker.update(0.1f);
    tracker.update(0.1f);
    EXPECT_EQ(1, listener.calls);
}

TEST(KeyTracker, watchesTheModifiersEscapeAndABC)
{
    int count = 0;
    const int* keys = KeyTracker::watchedKeys(count);
    // The vectors compare element by element, so a change in the order of the table fails as well.
    EXPECT_EQ(std::vector<int>({29, 157, 56, 184, 42, 54, 1, 30, 48, 46}),
              std::vector<int>(keys, keys + count));
}

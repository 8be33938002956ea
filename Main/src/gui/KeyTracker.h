#pragma once

#include <set>

class KeyStateSource;

// Told when a watched key is newly pressed, and again shortly after watched
// keys were released.
class KeyTrackerListener
{
public:
    virtual ~KeyTrackerListener() = default;
    virtual void onKeysChanged() = 0;
};

// Watches the modifier keys, Escape and A, B, C, and tells its listener when
// one is pressed and 0.2 s after a release.  The game-module manager ticks it
// once per frame, after polling the input.  Owned by the application; main
// thread.
class KeyTracker
{
public:
    static constexpr float RELEASE_DELAY = 0.2f;   // seconds

    // Not owned; null makes every key count as up.
    void setInput(const KeyStateSource* input) { mInput = input; }
    // Not owned; null for none.
    void setListener(KeyTrackerListener* listener) { mListener = listener; }
    // dt: the frame time in seconds.
    void update(float dt);

    // The codes of the watched keys, in polling order.
    static const int* watchedKeys(int& count);

private:
    const KeyStateSource* mInput = nullptr;
    KeyTrackerListener* mListener = nullptr;
    std::set<int> mDown;
    float mDelay = -1.0f;   // negative: no release pending
};

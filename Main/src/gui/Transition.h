#pragma once

// Something that runs from 0 to 1 over a fixed time (a fade, a slide), driven
// by the application's TransitionList once per frame.  Main thread.
class Transition
{
public:
    // Duration in seconds; 0 or less finishes at once without an update.
    explicit Transition(float duration) : mDuration(duration) {}
    virtual ~Transition() = default;

    // The fraction done: elapsed / duration, which may pass 1 on the last step.
    virtual void update(float fraction) = 0;
    // Once, after the update that used up the duration.
    virtual void finish() = 0;

    bool isRunning() const { return mDuration > mElapsed; }
    float getDuration() const { return mDuration; }
    float getElapsed() const { return mElapsed; }

    // One frame of dt seconds: update, and finish when the time is used up.
    void advance(float dt);

private:
    float mDuration;
    float mElapsed = 0.0f;
};

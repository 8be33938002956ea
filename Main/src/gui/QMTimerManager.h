#pragma once

#include "ObjectAttribute.h"
#include "ScriptContext.h"
#include "ScriptTarget.h"
#include "SharedRef.h"

#include <map>
#include <string>

// Named count-down timers whose names are Lua code: a timer that runs out runs
// its name as a chunk in the manager's context, once or again and again.  One
// timer at a time can be shown in the overlay "TL/GuiTimer" with its remaining
// time.  The application makes the one manager during set-up over the current
// script context; level modules count it down every frame through `update`;
// the tactical level saves and restores it with a battle.  Main thread only.
class QMTimerManager : public ScriptTarget
{
public:
    struct Timer
    {
        std::string callBack;   // the Lua code; equal to the timer's name
        float period = 0.0f;    // seconds the timer was set to
        float remaining = 0.0f;
        bool loop = false;
        bool workInPause = false;
        // "file:line" of the script that set it, naming its code in errors;
        // not saved: a loaded timer is named by its code.
        std::string origin;
    };
    using TimerRef = SharedRef<Timer>;

    // Sets the global pointer and registers the script functions in `context`.
    explicit QMTimerManager(const ScriptContextRef& context);
    // Removes every timer (hiding the display) and clears the global pointer.
    ~QMTimerManager();
    QMTimerManager(const QMTimerManager&) = delete;
    QMTimerManager& operator=(const QMTimerManager&) = delete;

    // Null outside the manager's life.
    static QMTimerManager* getSingletonPtr();

    // Replaces or creates the timer of that name.
    void addTimer(const std::string& name, float seconds, bool loop, bool workInPause);
    // Null for a missing name; never creates a timer.
    TimerRef getTimer(const std::string& name) const;
    bool hasTimer(const std::string& name) const { return mTimers.count(name) != 0; }
    std::size_t getTimerCount() const { return mTimers.size(); }
    // Removing a missing name does nothing.
    void removeTimer(const std::string& name);
    void removeAllTimers();

    // Shows the display for that timer at (x, y); nothing for a missing name.
    void showTimer(const std::string& name, float x, float y);
    // Hides the display when that timer is the shown one.
    void hideTimer(const std::string& name);
    const std::string& getShownName() const { return mShownName; }

    // The display text of `seconds`, or of the timer's remaining time when 0:
    // "m : ss", or "h : m : ss" above an hour.
    static std::string formatTime(const Timer& timer, float seconds = 0.0f);

    // One frame: refreshes the display, counts every timer down by `elapsed`
    // seconds (while `paused` only those that work in pause) and runs the code
    // of those that ran out.  Timer code may add, reset or remove timers.
    void update(float elapsed, bool paused);

    // The battle's timers as "CurShowTimer" and "CallBacks" under `node`.
    void save(const ObjectAttributeRef& node) const;
    // Enters the saved timers, replacing timers of the same names; a malformed
    // entry is logged and skipped.  False for a null node.
    bool load(const ObjectAttributeRef& node);

private:
    void addTimerImpl(const char* name, float seconds, bool loop);
    void addTimerPauseImpl(const char* name, float seconds, bool loop);
    // Keeps where the running script set the timer of that name.
    void noteOrigin(const std::string& name);
    void resetTimerImpl(const char* name);
    void showTimerImpl(const char* name, float x, float y);
    void hideTimerImpl(const char* name);
    bool isHaveTimerImpl(const char* name);
    void resetAllTimersImpl();
    // Hides the display when `name` is shown: its timer is going away.
    void forgetDisplayOf(const std::string& name);

    std::map<std::string, TimerRef> mTimers;   // byte-wise name order: the order timers run in
    std::string mShownName;
    ScriptContextRef mContext;
};

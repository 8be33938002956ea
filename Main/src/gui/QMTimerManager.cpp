/*
 * Counts named timers down once per update and runs a timer's Lua code when its time is used up.
 * Scripts come in through the functions registered in the constructor, which check their arguments
 * and pass on to the public methods. The timers sit in one map by name, and mShownName picks the
 * one whose time update writes into the overlay caption. Timer code can change that map during
 * update, so update walks a copy and compares pointers. save and load carry the map and the shown
 * name through an attribute tree.
 */
#include "QMTimerManager.h"

#include "Log.h"
#include "OverlayAccess.h"
#include "ScriptCaller.h"

#include <OgreOverlayElement.h>

#include <cmath>
#include <utility>
#include <vector>

namespace
{
QMTimerManager* gTimerManager = nullptr;

const char* const DISPLAY_OVERLAY = "TL/GuiTimer";
const char* const DISPLAY_PANEL = "TL/GuiTimer/Panel";
const char* const DISPLAY_CAPTION = "TL/GuiTimer/TimeCaption";

template <class A>
SharedRef<A> savedValue(const ObjectAttributeRef& entry, const char* name)
{
    return getChildAttribute<A>(entry, name, false);
}
}

QMTimerManager::QMTimerManager(const ScriptContextRef& context) : mContext(context)
{
    // Set before the context check, so a manager without a context can still be reached and counts
    // down; its timers' code just never runs.
    gTimerManager = this;
    if (!mContext)
    {
        logError("QMTimerManager::QMTimerManager", "no script context: the timer functions are not registered");
        return;
    }
    mContext->registerFunction("add_timer", this, &QMTimerManager::addTimerImpl);
    mContext->registerFunction("add_timer_pause", this, &QMTimerManager::addTimerPauseImpl);
    mContext->registerFunction("reset_timer", this, &QMTimerManager::resetTimerImpl);
    mContext->registerFunction("show_timer", this, &QMTimerManager::showTimerImpl);
    mContext->registerFunction("hide_timer", this, &QMTimerManager::hideTimerImpl);
    mContext->registerFunction("is_have_timer", this, &QMTimerManager::isHaveTimerImpl);
    mContext->registerFunction("reset_all_timers", this, &QMTimerManager::resetAllTimersImpl);
}

QMTimerManager::~QMTimerManager()
{
    removeAllTimers();
    gTimerManager = nullptr;
}

QMTimerManager* QMTimerManager::getSingletonPtr()
{
    return gTimerManager;
}

// Makes a new Timer object instead of changing the old one. update relies on this: it compares
// pointers to tell a replaced timer from the one it started with. Replacing the shown timer hides
// the display, and the time is not checked here.
void QMTimerManager::addTimer(const std::string& name, float seconds, bool loop, bool workInPause)
{
    removeTimer(name);
    TimerRef timer(new Timer);
    timer->callBack = name;
    timer->period = seconds;
    timer->remaining = seconds;
    timer->loop = loop;
    timer->workInPause = workInPause;
    mTimers[name] = timer;
}

QMTimerManager::TimerRef QMTimerManager::getTimer(const std::string& name) const
{
    const auto it = mTimers.find(name);
    return it == mTimers.end() ? TimerRef() : it->second;
}

void QMTimerManager::removeTimer(const std::string& name)
{
    // The name is read again after the erase, so it must not be a reference to the map's own key;
    // update passes the key of its copy.
    if (mTimers.erase(name) != 0)
        forgetDisplayOf(name);
}

void QMTimerManager::removeAllTimers()
{
    // Comes before clear(), since it asks whether the shown timer still exists.
    if (mTimers.count(mShownName) != 0)
        forgetDisplayOf(mShownName);
    mTimers.clear();
}

void QMTimerManager::forgetDisplayOf(const std::string& name)
{
    if (!mShownName.empty() && name == mShownName)
        hideOverlayByName(DISPLAY_OVERLAY);
}

void QMTimerManager::showTimer(const std::string& name, float x, float y)
{
    if (!hasTimer(name))
        return;
    mShownName = name;
    showOverlayByName(DISPLAY_OVERLAY);
    if (Ogre::OverlayElement* panel = findOverlayElement(DISPLAY_PANEL))
        panel->setPosition(x, y);
}

void QMTimerManager::hideTimer(const std::string& name)
{
    if (name == mShownName)
        hideOverlayByName(DISPLAY_OVERLAY);
}

// Fractions are cut off, so 75.9 seconds read "1 : 15". Only the seconds are padded: 3661 gives 1
// hour, 61 / 60 = 1 minute and 1 second, "1 : 1 : 01".
std::string QMTimerManager::formatTime(const Timer& timer, float seconds)
{
    const float t = seconds == 0.0f ? timer.remaining : seconds;
    // A timer shows at most its last frame below zero; the clock never reads negative.
    const long s = std::isfinite(t) && t > 0.0f ? static_cast<long>(t) : 0;
    // Up to a full hour the minutes count on: 3600 seconds read "60 : 00".
    std::string text;
    long minutes = s / 60;
    if (s > 3600)
    {
        text = std::to_string(s / 3600) + " : ";
        minutes = (s % 3600) / 60;
    }
    text += std::to_string(minutes) + " : ";
    const long secs = s % 60;
    if (secs < 10)
        text += "0";
    return text + std::to_string(secs);
}

void QMTimerManager::update(float elapsed, bool paused)
{
    // Written before the countdown, so the caption shows the time left without this frame's
    // `elapsed` taken off.
    if (!mShownName.empty())
        if (const TimerRef shown = getTimer(mShownName))
            if (Ogre::OverlayElement* caption = findOverlayElement(DISPLAY_CAPTION))
                caption->setCaption(formatTime(*shown));

    // Timer code may add, reset or remove any timer, this one included: walk a
    // copy, skip timers that went away meanwhile, and remove a timer only when
    // the map still holds that same timer (the code may have replaced it).
    const std::vector<std::pair<std::string, TimerRef>> snapshot(mTimers.begin(), mTimers.end());
    // The copied references keep each Timer alive through the walk, so a new timer cannot take a
    // removed one's address and pass for it. Timers added by timer code are not in the copy and
    // start counting in the next update.
    for (const auto& [name, timer] : snapshot)
    {
        if (getTimer(name).get() != timer.get())
            continue;
        if (!paused || timer->workInPause)
            timer->remaining -= elapsed;
        if (timer->remaining > 0.0f)
            continue;
        // Refilled before the code runs, so a loop timer goes on even if the code throws. The
        // overshoot is dropped: with period 1 and frames of 0.3 the time goes 0.7, 0.4, 0.1, -0.2,
        // and the timer fires every fourth frame.
        if (timer->loop)
            timer->remaining = timer->period;
        try
        {
            // A timer that was loaded or added through addTimer directly has no origin to name its
            // chunk with. Without a context nothing runs, yet a one-shot timer is still removed
            // below.
            if (mContext && timer->origin.empty())
                mContext->doString(timer->callBack);
            else if (mContext)
                ScriptCaller::runNamed(*mContext, timer->callBack, timer->origin + " (timer)");
        }
        catch (...)
        {
            // A bound function's exception ends the frame's task, but a
            // one-shot timer must not fire again in the next frame.
            if (!timer->loop && getTimer(name).get() == timer.get())
                removeTimer(name);
            throw;
        }
        if (!timer->loop && getTimer(name).get() == timer.get())
            removeTimer(name);
    }
}

void QMTimerManager::save(const ObjectAttributeRef& node) const
{
    if (!node)
    {
        logError("QMTimerManager::save", "no node to save into");
        return;
    }
    if (auto shown = getChildAttribute<StringAttribute>(node, "CurShowTimer", true))
        shown->setValue(mShownName);
    // A fresh list: entries of timers that ended since an earlier save must not come back.
    node->removeChild("CallBacks");
    const ObjectAttributeRef list = getChildObject(node, "CallBacks", true);
    for (const auto& [name, timer] : mTimers)
    {
        const ObjectAttributeRef entry = makeObjectAttribute(name);
        entry->addChild(AttributeRef(new StringAttribute("CallBack", timer->callBack)));
        entry->addChild(AttributeRef(new FloatAttribute("Timer", timer->period)));
        entry->addChild(AttributeRef(new FloatAttribute("TimeRemain", timer->remaining)));
        entry->addChild(AttributeRef(new BooleanAttribute("Loop", timer->loop)));
        entry->addChild(AttributeRef(new BooleanAttribute("WorkInPause", timer->workInPause)));
        list->addChild(entry);
    }
}

bool QMTimerManager::load(const ObjectAttributeRef& node)
{
    if (!node)
    {
        logError("QMTimerManager::load", "no node to load from");
        return false;
    }
    const auto shown = getChildAttribute<StringAttribute>(node, "CurShowTimer", false);
    mShownName = shown ? shown->readValue() : std::string();
    const ObjectAttributeRef list = getChildObject(node, "CallBacks", false);
    // A save without a list counts as success; timers already in the map stay.
    if (!list)
        return true;
    for (auto it = list->childrenBegin(); it != list->childrenEnd(); ++it)
    {
        const std::string& name = it->first;
        if (it->second->typeCode() != ATTR_OBJECT)
        {
            logWarning("QMTimerManager::load", "timer '" + name + "' is not an object; skipped");
            continue;
        }
        const ObjectAttributeRef entry(it->second);
        const auto callBack = savedValue<StringAttribute>(entry, "CallBack");
        const auto period = savedValue<FloatAttribute>(entry, "Timer");
        const auto remaining = savedValue<FloatAttribute>(entry, "TimeRemain");
        // Both times are required, while the other values have defaults. A remaining time of NaN
        // is never above 0 and would run out at once; an infinite one would never run out.
        if (!period || !remaining || !std::isfinite(period->readValue()) || !std::isfinite(remaining->readValue()))
        {
            logWarning("QMTimerManager::load", "timer '" + name + "' has no valid times; skipped");
            continue;
        }
        const auto loop = savedValue<BooleanAttribute>(entry, "Loop");
        const auto workInPause = savedValue<BooleanAttribute>(entry, "WorkInPause");
        TimerRef timer(new Timer);
        timer->callBack = callBack ? callBack->readValue() : name;
        timer->period = static_cast<float>(period->readValue());
        timer->remaining = static_cast<float>(remaining->readValue());
        timer->loop = loop && loop->readValue();
        timer->workInPause = workInPause && workInPause->readValue();
        // Goes through removeTimer instead of just overwriting, so that replacing the shown timer
        // hides its display.
        removeTimer(name);
        mTimers[name] = timer;
    }
    return true;
}

void QMTimerManager::addTimerImpl(const char* name, float seconds, bool loop)
{
    if (!name)
    {
        logWarning("QMTimerManager::addTimerImpl", "add_timer needs the code to run as its name");
        return;
    }
    // Negative times and NaN fail this test and set no timer, without a log line. 0 passes, and
    // such a timer runs out in the next update.
    if (seconds >= 0.0f)
    {
        addTimer(name, seconds, loop, false);
        noteOrigin(name);
    }
}

void QMTimerManager::addTimerPauseImpl(const char* name, float seconds, bool loop)
{
    if (!name)
    {
        logWarning("QMTimerManager::addTimerPauseImpl", "add_timer_pause needs the code to run as its name");
        return;
    }
    if (seconds >= 0.0f)
    {
        addTimer(name, seconds, loop, true);
        noteOrigin(name);
    }
}

// Must follow addTimer, which leaves the origin empty, and must run while the calling script is
// still executing, since its position is what gets stored.
void QMTimerManager::noteOrigin(const std::string& name)
{
    if (const TimerRef timer = getTimer(name); timer && mContext)
        timer->origin = ScriptCaller::getPosition();
}

// Resetting means removing here: the timer is gone and its code does not run.
void QMTimerManager::resetTimerImpl(const char* name)
{
    if (name)
        removeTimer(name);
}

void QMTimerManager::showTimerImpl(const char* name, float x, float y)
{
    if (name)
        showTimer(name, x, y);
}

void QMTimerManager::hideTimerImpl(const char* name)
{
    if (name)
        hideTimer(name);
}

bool QMTimerManager::isHaveTimerImpl(const char* name)
{
    return name && hasTimer(name);
}

void QMTimerManager::resetAllTimersImpl()
{
    removeAllTimers();
}

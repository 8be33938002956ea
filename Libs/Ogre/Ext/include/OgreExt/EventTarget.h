#pragma once

#include <algorithm>
#include <memory>
#include <vector>

namespace OgreExt
{
class EventListener;

// Base of the target mix-ins: keeps the two-way registration with listeners and
// a token that tells a delivery loop whether the target still exists (a
// listener may destroy the element it is listening to).
class EventTarget
{
public:
    EventTarget();
    EventTarget(const EventTarget&) = delete;
    EventTarget& operator=(const EventTarget&) = delete;
    virtual ~EventTarget();

protected:
    void linkListener(EventListener* listener);
    void unlinkListener(EventListener* listener);
    // Called when a listener goes: drop it from the target's own list.
    virtual void forgetListener(EventListener* listener) = 0;
    // Unlinks every listener; derived targets call it from their destructor.
    void unlinkAll(const std::vector<EventListener*>& listeners);
    std::shared_ptr<bool> aliveToken() const { return mAlive; }

private:
    friend class EventListener;
    std::shared_ptr<bool> mAlive;
};

// An ordered list of listeners of one kind: registration order, each listener
// once.  Delivery walks a snapshot, so listeners may add or remove listeners (or
// destroy themselves or the target) from inside a callback: a listener removed
// meanwhile is skipped, one added meanwhile waits for the next event.
template <class Listener>
class ListenerTarget : public EventTarget
{
public:
    ~ListenerTarget() override
    {
        const std::vector<EventListener*> all = mBases;
        mListeners.clear();
        mBases.clear();
        unlinkAll(all);
    }

    bool hasListenerOf(const Listener* listener) const
    {
        return std::find(mListeners.begin(), mListeners.end(), listener) != mListeners.end();
    }
    const std::vector<Listener*>& listenersOf() const { return mListeners; }

protected:
    // False for null or a listener already registered.
    bool addListenerOf(Listener* listener)
    {
        if (listener == nullptr || hasListenerOf(listener))
            return false;
        mListeners.push_back(listener);
        mBases.push_back(listener);
        linkListener(listener);
        return true;
    }

    bool removeListenerOf(Listener* listener)
    {
        auto it = std::find(mListeners.begin(), mListeners.end(), listener);
        if (it == mListeners.end())
            return false;
        mBases.erase(mBases.begin() + (it - mListeners.begin()));
        mListeners.erase(it);
        unlinkListener(listener);
        return true;
    }

    template <class Call>
    void deliver(Call call)
    {
        const std::shared_ptr<bool> alive = aliveToken();
        const std::vector<Listener*> snapshot = mListeners;
        for (Listener* listener : snapshot)
        {
            if (!*alive)
                return;
            if (hasListenerOf(listener))
                call(listener);
        }
    }

    // The listener is already half destroyed here: compare the base pointers
    // taken at registration instead of converting again.
    void forgetListener(EventListener* listener) override
    {
        for (std::size_t i = mBases.size(); i-- > 0;)
        {
            if (mBases[i] == listener)
            {
                mBases.erase(mBases.begin() + i);
                mListeners.erase(mListeners.begin() + i);
            }
        }
    }

private:
    std::vector<Listener*> mListeners;
    std::vector<EventListener*> mBases;   // the same listeners as their common base
};
}

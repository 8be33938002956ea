#include "TrackingTarget.h"

#include "TrackingListener.h"

TrackingTarget::~TrackingTarget()
{
    releaseListeners();
}

bool TrackingTarget::detach(TrackingListener* listener)
{
    const auto found = mListeners.find(listener);
    if (found == mListeners.end())
        return false;
    mListeners.erase(found);
    listener->forget(this);
    return true;
}

void TrackingTarget::releaseListeners()
{
    // Emptied first: a listener that later goes away must not be left here to
    // be told about a target it no longer holds.
    std::set<TrackingListener*> listeners;
    listeners.swap(mListeners);
    for (TrackingListener* listener : listeners)
        listener->forget(this);
}

bool TrackingTarget::hasListener(const TrackingListener* listener) const
{
    return mListeners.count(const_cast<TrackingListener*>(listener)) != 0;
}

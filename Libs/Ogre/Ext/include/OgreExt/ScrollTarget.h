#pragma once

#include "OgreExt/EventTarget.h"
#include "OgreExt/ScrollListener.h"

namespace OgreExt
{
class ScrollEvent;

// Holds scroll listeners of a scroll bar.
class ScrollTarget : public ListenerTarget<ScrollListener>
{
public:
    // Adding a listener twice is a no-op; removing one that is not there too.
    // Virtual: composite controls hand their listeners on to their parts.
    virtual void addScrollListener(ScrollListener* listener) { addListenerOf(listener); }
    virtual void removeScrollListener(ScrollListener* listener) { removeListenerOf(listener); }
    bool hasScrollListener(ScrollListener* listener) const { return hasListenerOf(listener); }

    // Hands the event to every listener, in registration order.
    virtual void processScrollEvent(ScrollEvent* event);
};
}

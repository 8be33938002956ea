#pragma once

#include "OgreExt/EventTarget.h"
#include "OgreExt/KeyListener.h"

namespace OgreExt
{
class KeyEvent;

// Holds key listeners: the event processor's global ones.
class KeyTarget : public ListenerTarget<KeyListener>
{
public:
    // Adding a listener twice is a no-op; removing one that is not there too.
    // Virtual: composite controls hand their listeners on to their parts.
    virtual void addKeyListener(KeyListener* listener) { addListenerOf(listener); }
    virtual void removeKeyListener(KeyListener* listener) { removeListenerOf(listener); }
    bool hasKeyListener(KeyListener* listener) const { return hasListenerOf(listener); }

    // Hands the event to every listener, in registration order.
    virtual void processKeyEvent(KeyEvent* event);
};
}

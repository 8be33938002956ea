#pragma once

#include "OgreExt/EventTarget.h"
#include "OgreExt/ActionListener.h"

namespace OgreExt
{
class ActionEvent;

// Holds action listeners; an event may be null (a refresh without a user action).
class ActionTarget : public ListenerTarget<ActionListener>
{
public:
    // Adding a listener twice is a no-op; removing one that is not there too.
    // Virtual: composite controls hand their listeners on to their parts.
    virtual void addActionListener(ActionListener* listener) { addListenerOf(listener); }
    virtual void removeActionListener(ActionListener* listener) { removeListenerOf(listener); }
    bool hasActionListener(ActionListener* listener) const { return hasListenerOf(listener); }

    // Hands the event to every listener, in registration order.
    virtual void processActionEvent(ActionEvent* event);
};
}

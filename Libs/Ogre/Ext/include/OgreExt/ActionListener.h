#pragma once

#include "OgreExt/EventListener.h"

namespace OgreExt
{
class ActionEvent;

// What controls did.  The event may be null: some controls ask their listeners
// to refresh without a user action behind it.
class ActionListener : public virtual EventListener
{
public:
    virtual void actionPerformed(ActionEvent*) {}
};
}

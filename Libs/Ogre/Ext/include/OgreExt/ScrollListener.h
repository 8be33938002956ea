/*
 * Receives scroll events; the empty default body makes overriding scrollPerformed optional.
 */
#pragma once

#include "OgreExt/EventListener.h"

namespace OgreExt
{
class ScrollEvent;

class ScrollListener : public virtual EventListener
{
public:
    virtual void scrollPerformed(ScrollEvent*) {}
};
}

#pragma once

#include "OgreExt/EventListener.h"

namespace OgreExt
{
class KeyEvent;

// Keyboard events.  Every operation does nothing unless overridden.
class KeyListener : public virtual EventListener
{
public:
    virtual void keyClicked(KeyEvent*) {}
    virtual void keyPressed(KeyEvent*) {}
    virtual void keyReleased(KeyEvent*) {}
};
}

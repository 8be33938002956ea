// The engine's entry points of the plug-in.

#include "LatchfxPlugin.h"

#include <OgreRoot.h>

namespace
{
// Owned here from dllStartPlugin until dllStopPlugin; the engine gets a plain pointer.
Latchfx::LatchfxPlugin* gPlugin = nullptr;
}

extern "C" void dllStartPlugin()
{
    gPlugin = new Latchfx::LatchfxPlugin();
    Ogre::Root::getSingleton().installPlugin(gPlugin);
}

extern "C" void dllStopPlugin()
{
    // Must precede the delete, because the engine calls into the plug-in while uninstalling it.
    Ogre::Root::getSingleton().uninstallPlugin(gPlugin);
    delete gPlugin;
    gPlugin = nullptr;
}

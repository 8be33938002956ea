// The engine's entry points of the plug-in.

#include "QMGuiCtrls/QuillmarGuiPlugin.h"

#include <OgreRoot.h>

namespace
{
// Owned here between start and stop; null means not started, so a repeated start or stop does
// nothing.
QM::QuillmarGuiPlugin* gPlugin = nullptr;
}

extern "C" void dllStartPlugin()
{
    if (gPlugin != nullptr)
        return;
    gPlugin = new QM::QuillmarGuiPlugin();
    Ogre::Root::getSingleton().installPlugin(gPlugin);
}

extern "C" void dllStopPlugin()
{
    if (gPlugin == nullptr)
        return;
    // The root must let go of the plug-in before it is deleted.
    Ogre::Root::getSingleton().uninstallPlugin(gPlugin);
    delete gPlugin;
    gPlugin = nullptr;
}

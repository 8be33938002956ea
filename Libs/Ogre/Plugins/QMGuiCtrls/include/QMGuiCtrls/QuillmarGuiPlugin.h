#pragma once

#include <OgrePlugin.h>
#include <OgreStringVector.h>

namespace QM
{
// The engine plug-in that adds the game's overlay controls.  The overlay system
// exists only once the root initialises, so the element factories are
// registered in `initialise`, each made with new and handed to the overlay
// manager for good (it deletes them with the overlay system and cannot take
// one back); the plug-in deletes none.  Main thread only.
class QuillmarGuiPlugin : public Ogre::Plugin
{
public:
    const Ogre::String& getName() const override;
    void install() override {}
    // Registers the factories; logged and skipped when there is no overlay system.
    void initialise() override;
    void shutdown() override {}
    void uninstall() override {}

    // The type names this plug-in registers, in registration order.
    static const Ogre::StringVector& getTypeNames();
};
}

#pragma once

#include <OgrePlugin.h>

#include <memory>

namespace Latchfx
{
class AttachAffectorFactory;
class LinkAffectorFactory;
class FlinderAffectorFactory;

// The engine plug-in that adds the affectors "Attacher", "Linker" and
// "Flinder" (and the layer's "oriented_billboard" renderer, which makes
// Flinder's tumbling visible).  The factories are registered at install, when
// the particle-system manager exists, so that particle scripts parsed before
// the render system starts find them.  The engine cannot remove an affector
// factory: the plug-in keeps its factories and deletes them at uninstall, which
// must come after every particle system and template is gone (the engine root
// destroys those before it unloads its plug-ins).  Main thread only.
class LatchfxPlugin : public Ogre::Plugin
{
public:
    LatchfxPlugin();
    ~LatchfxPlugin() override;

    const Ogre::String& getName() const override;
    void install() override;
    void initialise() override;
    void shutdown() override;
    void uninstall() override;

private:
    std::unique_ptr<AttachAffectorFactory> mAttachFactory;
    std::unique_ptr<LinkAffectorFactory> mLinkFactory;
    std::unique_ptr<FlinderAffectorFactory> mFlinderFactory;
};
}

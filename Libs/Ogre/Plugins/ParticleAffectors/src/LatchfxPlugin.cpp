/*
 * Creates the three affector factories and hands the particle-system manager plain pointers to
 * them, while ownership stays in the plug-in's members. Those members also tell whether install
 * has run. Uninstall empties them and can be repeated, which the destructor relies on.
 */
#include "LatchfxPlugin.h"

#include "AttachAffector.h"
#include "FlinderAffector.h"
#include "LinkAffector.h"

#include <OgreExt/OrientedBillboardRenderer.h>

#include <OgreMovableObject.h>
#include <OgreParticleSystemManager.h>

namespace Latchfx
{
LatchfxPlugin::LatchfxPlugin() = default;

LatchfxPlugin::~LatchfxPlugin()
{
    uninstall();
}

const Ogre::String& LatchfxPlugin::getName() const
{
    static const Ogre::String name = "Latchfx";
    return name;
}

void LatchfxPlugin::install()
{
    // A second install would otherwise replace factories the manager still points to.
    if (mAttachFactory)
        return;
    mAttachFactory = std::make_unique<AttachAffectorFactory>();
    mLinkFactory = std::make_unique<LinkAffectorFactory>();
    mFlinderFactory = std::make_unique<FlinderAffectorFactory>();
    Ogre::ParticleSystemManager& manager = Ogre::ParticleSystemManager::getSingleton();
    manager.addAffectorFactory(mAttachFactory.get());
    manager.addAffectorFactory(mLinkFactory.get());
    manager.addAffectorFactory(mFlinderFactory.get());
    OgreExt::OrientedBillboardRenderer::registerFactory();
}

void LatchfxPlugin::initialise()
{
}

void LatchfxPlugin::shutdown()
{
}

void LatchfxPlugin::uninstall()
{
    // Resetting an empty pointer does nothing, so a repeated call is harmless.
    mAttachFactory.reset();
    mLinkFactory.reset();
    mFlinderFactory.reset();
}
}

/*
 * Keeps one companion system beside the affected one. Each frame _affectParticlesBegin asks
 * findCompanion whether the stored pointer still stands, lets createCompanion make a new system if
 * not, and then copies the owner's position over. The pointer is followed only after both the name
 * lookup and the attachment registry confirm it, since others may destroy the companion at any
 * time.
 */
#include "LinkAffector.h"

#include "OgreExt/LayerLog.h"

#include <OgreExt/AttachedSystems.h>
#include <OgreExt/ParticlePosition.h>
#include <OgreExt/ParticleSystems.h>

#include <OgreParticleSystem.h>
#include <OgreSceneNode.h>

#include <cstdio>

namespace Latchfx
{
LinkAffector::CmdTemplateAdjust LinkAffector::msTemplateCmd;
const Ogre::String LinkAffector::TYPE_NAME = "Linker";
std::atomic<std::uint32_t> LinkAffector::msLinkCounter{0};

Ogre::String LinkAffector::CmdTemplateAdjust::doGet(const void* target) const
{
    return static_cast<const LinkAffector*>(target)->getTemplateAdjust();
}

void LinkAffector::CmdTemplateAdjust::doSet(void* target, const Ogre::String& value)
{
    static_cast<LinkAffector*>(target)->setTemplateAdjust(value);
}

LinkAffector::LinkAffector(Ogre::ParticleSystem* parent)
    : OgreExt::SplitParticleAffector(parent)
{
    mType = TYPE_NAME;
    // True for the first affector of the class only; the dictionary is shared.
    if (createParamDictionary("LinkAffector"))
    {
        getParamDictionary()->addParameter(
            Ogre::ParameterDef("template", "particle system template", Ogre::PT_STRING), &msTemplateCmd);
    }
}

LinkAffector::~LinkAffector()
{
    // A companion already destroyed elsewhere is not found, so it is not destroyed twice.
    if (Ogre::ParticleSystem* companion = findCompanion())
        OgreExt::ParticleSystems::destroySystem(companion);
}

void LinkAffector::setTemplateAdjust(Ogre::String templateName)
{
    // Used when a companion is next made; one that is alive keeps its old template.
    mTemplate = std::move(templateName);
}

const Ogre::String& LinkAffector::getTemplateAdjust() const
{
    return mTemplate;
}

const Ogre::String& LinkAffector::getCompanionName() const
{
    return mCompanionName;
}

Ogre::ParticleSystem* LinkAffector::getCompanion() const
{
    return findCompanion();
}

Ogre::String LinkAffector::makeCompanionName(std::uint32_t count, const Ogre::String& templateName)
{
    // A 32-bit count has at most 8 hexadecimal digits, so prefix, digits and terminator need 11 of
    // the 16 characters. Count 26 with template "Fx/A" gives "_u1aLinkAffectorFx/A".
    char number[16];
    std::snprintf(number, sizeof number, "_u%lx", static_cast<unsigned long>(count));
    return number + Ogre::String("LinkAffector") + templateName;
}

std::uint32_t LinkAffector::getLinkCounter()
{
    return msLinkCounter.load();
}

void LinkAffector::_affectParticlesBegin(Ogre::ParticleSystem* owner, Ogre::Real)
{
    if (owner == nullptr)
        return;
    // Past this line mCompanion is valid: either just confirmed or just made.
    if (findCompanion() == nullptr && !createCompanion(owner))
        return;
    OgreExt::ParticlePosition::setSystemPosition(mCompanion, OgreExt::ParticlePosition::systemPosition(owner));
}

Ogre::ParticleSystem* LinkAffector::findCompanion() const
{
    if (mCompanion == nullptr || mParent == nullptr)
        return nullptr;
    // During a scene's teardown a destroyed companion can still be listed under
    // its name; the registry has already let it go.
    Ogre::ParticleSystem* named = OgreExt::ParticleSystems::getSystem(mCompanionName, mParent->_getManager());
    // Both tests compare addresses without following the pointer. The name alone is not enough,
    // and neither is a registry entry under some other parent.
    if (named != mCompanion || OgreExt::AttachedSystems::getParentForAttached(mCompanion) != mParent)
        return nullptr;
    return mCompanion;
}

bool LinkAffector::createCompanion(Ogre::ParticleSystem* owner)
{
    // Cleared first, so that a failure below leaves no old pointer beside the new name.
    mCompanion = nullptr;
    // Every attempt takes a fresh number, failed ones included.
    mCompanionName = makeCompanionName(msLinkCounter.fetch_add(1) + 1, mTemplate);
    Ogre::ParticleSystem* companion = OgreExt::ParticleSystems::createSystem(mCompanionName, mTemplate, owner);
    if (companion == nullptr)
    {
        // Tried again every frame under a new name.
        if (!mCreateFailureLogged)
            OgreExt::LayerLog::warning("LinkAffector::_affectParticlesBegin",
                               "cannot make a system from template '" + mTemplate + "' for '" + owner->getName()
                                   + "'");
        mCreateFailureLogged = true;
        return false;
    }
    mCompanion = companion;
    // findCompanion accepts the companion only with this entry, and it compares the entry with
    // mParent. The owner passed in must therefore be the system the affector was built for, or a
    // new companion would be made every frame.
    OgreExt::AttachedSystems::registerAttachedSystem(owner, companion);
    // On the node the owner's position is relative to, so that copying that
    // position puts both systems in the same place.
    if (Ogre::SceneNode* node = OgreExt::ParticlePosition::getBaseNode(owner))
        node->attachObject(companion);
    return true;
}

Ogre::String LinkAffectorFactory::getName() const
{
    return LinkAffector::TYPE_NAME;
}

Ogre::ParticleAffector* LinkAffectorFactory::createAffector(Ogre::ParticleSystem* system)
{
    Ogre::ParticleAffector* affector = OGRE_NEW LinkAffector(system);
    // Listed so that the base factory can find it when asked to destroy it.
    mAffectors.push_back(affector);
    return affector;
}
}

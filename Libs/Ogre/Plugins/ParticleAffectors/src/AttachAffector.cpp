/*
 * Runs one child particle system for each particle the owner emits, provided the owner hangs on a
 * scene node. _initParticle makes the child, registers it with the owner, hangs it on a node of
 * the same name and appends an Attachment to the list. _affectParticlesBegin then walks that list
 * every frame, counting lives down, moving nodes after their particles and ending the children
 * whose time is up. The registry of attached systems decides whether a stored child pointer may
 * still be followed, so each path asks it first. The destructor ends whatever is left.
 */
#include "AttachAffector.h"

#include "OgreExt/LayerLog.h"

#include <OgreExt/AttachedSystems.h>
#include <OgreExt/ParticleSystems.h>

#include <OgreException.h>
#include <OgreColourValue.h>
#include <OgreParticle.h>
#include <OgreParticleSystem.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreStringConverter.h>

namespace Latchfx
{
AttachAffector::CmdTemplateAdjust AttachAffector::msTemplateCmd;
AttachAffector::CmdTimeAdjust AttachAffector::msTimeCmd;
const Ogre::String AttachAffector::TYPE_NAME = "Attacher";
std::atomic<int> AttachAffector::msAttachmentCounter{0};

Ogre::String AttachAffector::CmdTemplateAdjust::doGet(const void* target) const
{
    return static_cast<const AttachAffector*>(target)->getTemplateAdjust();
}

void AttachAffector::CmdTemplateAdjust::doSet(void* target, const Ogre::String& value)
{
    static_cast<AttachAffector*>(target)->setTemplateAdjust(value);
}

Ogre::String AttachAffector::CmdTimeAdjust::doGet(const void* target) const
{
    return Ogre::StringConverter::toString(static_cast<const AttachAffector*>(target)->getTimeAdjust());
}

void AttachAffector::CmdTimeAdjust::doSet(void* target, const Ogre::String& value)
{
    static_cast<AttachAffector*>(target)->setTimeAdjust(Ogre::StringConverter::parseReal(value));
}

AttachAffector::AttachAffector(Ogre::ParticleSystem* parent)
    : OgreExt::SplitParticleAffector(parent)
{
    mType = TYPE_NAME;
    // The dictionary is shared by every affector of this class and the call returns true just for
    // the first one, so the parameters are added once. The command objects can be static because
    // they get their target passed in.
    if (createParamDictionary("AttachAffector"))
    {
        Ogre::ParamDictionary* dictionary = getParamDictionary();
        dictionary->addParameter(Ogre::ParameterDef("template", "particle system template", Ogre::PT_STRING),
                                 &msTemplateCmd);
        dictionary->addParameter(Ogre::ParameterDef("time", "particle system time", Ogre::PT_REAL), &msTimeCmd);
    }
}

AttachAffector::~AttachAffector()
{
    // The entries stay in the list while it is walked; the list itself is freed after this body.
    for (Attachment& attachment : mAttachments)
        endAttachment(attachment);
}

void AttachAffector::setTemplateAdjust(Ogre::String templateName)
{
    // Read when a particle is born, so a change reaches later children and leaves the living ones
    // as they are.
    mTemplate = std::move(templateName);
}

const Ogre::String& AttachAffector::getTemplateAdjust() const
{
    return mTemplate;
}

void AttachAffector::setTimeAdjust(float time)
{
    mTime = time;
}

float AttachAffector::getTimeAdjust() const
{
    return mTime;
}

int AttachAffector::getAttachmentCounter()
{
    return msAttachmentCounter.load();
}

std::vector<Ogre::ParticleSystem*> AttachAffector::getChildren() const
{
    // New attachments are appended, which gives the order of birth. A child destroyed elsewhere
    // can stay listed until the next frame, hence the check.
    std::vector<Ogre::ParticleSystem*> children;
    for (const Attachment& attachment : mAttachments)
    {
        if (isChildAlive(attachment))
            children.push_back(attachment.child);
    }
    return children;
}

void AttachAffector::_initParticle(Ogre::Particle* particle)
{
    // A system on no node ends up without an attach root and leaves before a number is taken from
    // the counter.
    Ogre::SceneNode* ownerNode = mParent != nullptr ? mParent->getParentSceneNode() : nullptr;
    Ogre::SceneManager* sceneManager = ownerNode != nullptr ? ownerNode->getCreator() : nullptr;
    Ogre::SceneNode* attachRoot = OgreExt::AttachedSystems::getSceneNodeForAttach(sceneManager);
    if (attachRoot == nullptr)
        return;

    // fetch_add returns the old value, so the first number is 1 and two threads cannot get the
    // same one. The number is spent even if the system cannot be made.
    const Ogre::String name =
        "_unNo" + std::to_string(msAttachmentCounter.fetch_add(1) + 1) + "AttAff_" + mTemplate;
    Ogre::ParticleSystem* child = OgreExt::ParticleSystems::createSystem(name, mTemplate, mParent);
    if (child == nullptr)
    {
        // Every new particle would repeat this.
        if (!mCreateFailureLogged)
            OgreExt::LayerLog::warning("AttachAffector::_initParticle",
                               "cannot make a system from template '" + mTemplate + "' for '"
                                   + mParent->getName() + "'");
        mCreateFailureLogged = true;
        return;
    }
    // Has to happen before the next frame: isChildAlive looks for exactly this entry, and without
    // it the child would count as gone.
    OgreExt::AttachedSystems::registerAttachedSystem(mParent, child);

    // Named as its child: the pair is found again by either name.
    Ogre::SceneNode* node = nullptr;
    try
    {
        node = attachRoot->createChildSceneNode(name);
    }
    catch (const Ogre::Exception& e)
    {
        // A child nobody moves or ends would stay for the rest of the scene.
        OgreExt::LayerLog::error("AttachAffector::_initParticle", "no node for '" + name + "': " + e.getDescription());
        // Nothing is in mAttachments yet, so the registration and the system must be undone here.
        OgreExt::AttachedSystems::unregisterAttachedSystem(mParent, child);
        OgreExt::ParticleSystems::destroySystem(child);
        return;
    }
    // The node is placed and its derived transform refreshed before the child is attached, so the
    // child does not start from a stale place.
    node->setPosition(worldPosition(particle));
    node->needUpdate();
    node->_update(true, false);
    node->attachObject(child);

    Attachment attachment;
    attachment.child = child;
    attachment.childName = name;
    attachment.particle = particle;
    // Fixed at birth from the particle's total life: time 0.5 and a life of 4 s give the child 2
    // s. A time above 1 lets the child outlive its particle.
    attachment.lifeLeft = mTime * particle->mTotalTimeToLive;
    attachment.sceneManager = sceneManager;
    mAttachments.push_back(attachment);
}

void AttachAffector::_affectParticlesBegin(Ogre::ParticleSystem*, Ogre::Real timeElapsed)
{
    for (auto it = mAttachments.begin(); it != mAttachments.end();)
    {
        Attachment& attachment = *it;
        // The comparison is strict, so a child with exactly one frame left gets that frame. With 2
        // s and frames of 0.25 s, the eighth frame leaves 0 and the ninth ends it. A vanished
        // child also comes through here, so that its node is removed.
        if (!isChildAlive(attachment) || attachment.lifeLeft < timeElapsed)
        {
            endAttachment(attachment);
            // erase hands back the next entry, so the loop must not advance again.
            it = mAttachments.erase(it);
            continue;
        }
        // Cannot go below zero, since the test above has let through only lives of at least one
        // frame.
        attachment.lifeLeft -= timeElapsed;
        if (attachment.particle != nullptr)
        {
            // The engine expires a particle before the affectors run and leaves its
            // remaining life below the frame time; its slot may be reused later.
            if (attachment.particle->mTimeToLive < timeElapsed)
                attachment.particle = nullptr;
            else if (Ogre::SceneNode* node = attachment.child->getParentSceneNode())
                node->setPosition(worldPosition(attachment.particle));
        }
        ++it;
    }
}

bool AttachAffector::isChildAlive(const Attachment& attachment) const
{
    // Whoever destroys a child, by whatever path, takes it out of the registry;
    // the pointer is only compared here, never followed, until this says yes.
    return OgreExt::AttachedSystems::getParentForAttached(attachment.child) == mParent;
}

void AttachAffector::endAttachment(Attachment& attachment)
{
    Ogre::SceneManager* sceneManager = attachment.sceneManager;
    if (isChildAlive(attachment))
    {
        // The node is reached through the child, so it has to go while the child still exists;
        // destroySystem comes last because the pointer is dead afterwards.
        if (Ogre::SceneNode* node = attachment.child->getParentSceneNode())
        {
            node->detachAllObjects();
            Ogre::SceneManager* creator = node->getCreator();
            if (creator != nullptr)
                creator->destroySceneNode(node);
        }
        OgreExt::AttachedSystems::unregisterAttachedSystem(mParent, attachment.child);
        OgreExt::ParticleSystems::destroySystem(attachment.child);
    }
    else if (sceneManager != nullptr && sceneManager->hasSceneNode(attachment.childName))
    {
        // The child went some other way; its node is still ours.
        sceneManager->destroySceneNode(attachment.childName);
    }
}

Ogre::Vector3 AttachAffector::worldPosition(const Ogre::Particle* particle) const
{
    // Particles live in world space unless their system keeps them local to its node.
    Ogre::Node* ownerNode = mParent != nullptr ? mParent->getParentNode() : nullptr;
    // For example, with an unrotated, unscaled owner node at (10, 0, 0), a local particle at (0,
    // 0.5, 0) gives (10, 0.5, 0).
    if (ownerNode != nullptr && mParent->getKeepParticlesInLocalSpace())
        return ownerNode->convertLocalToWorldPosition(particle->mPosition);
    return particle->mPosition;
}

Ogre::String AttachAffectorFactory::getName() const
{
    return AttachAffector::TYPE_NAME;
}

Ogre::ParticleAffector* AttachAffectorFactory::createAffector(Ogre::ParticleSystem* system)
{
    Ogre::ParticleAffector* affector = OGRE_NEW AttachAffector(system);
    // The base factory finds the affector in this list when the engine asks it to destroy one.
    mAffectors.push_back(affector);
    return affector;
}
}

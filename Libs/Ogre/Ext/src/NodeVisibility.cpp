/*
 * Hides and shows the objects attached to a scene node and its descendants by zeroing their
 * visibility flags and putting them back. Particle systems are handled apart: Hide and Show skip
 * them, HideSFX and ShowSFX touch only them. The old flags are stored on the object itself, and
 * their presence marks it as hidden.
 */
#include "OgreExt/NodeVisibility.h"

#include <OgreMovableObject.h>
#include <OgreParticleSystem.h>
#include <OgreParticleSystemManager.h>
#include <OgreSceneNode.h>

#include <cstdint>

namespace
{
// The bits an object had before it was hidden; present only while hidden.
const char* const SAVED_FLAGS = "qm.nodeVisibility.savedFlags";

bool isEffect(const Ogre::MovableObject* object)
{
    return object->getMovableType() == Ogre::ParticleSystemFactory::FACTORY_TYPE_NAME;
}

void setShown(Ogre::MovableObject* object, bool shown)
{
    Ogre::UserObjectBindings& bindings = object->getUserObjectBindings();
    const bool hidden = bindings.getUserAny(SAVED_FLAGS).has_value();
    // A second hide finds the saved entry and does nothing; otherwise it would save the zero flags
    // over the real ones.
    if (!shown && !hidden)
    {
        bindings.setUserAny(SAVED_FLAGS, Ogre::Any(object->getVisibilityFlags()));
        object->setVisibilityFlags(0);
    }
    else if (shown && hidden)
    {
        // any_cast has to name the very type that was stored, or it throws.
        object->setVisibilityFlags(Ogre::any_cast<std::uint32_t>(bindings.getUserAny(SAVED_FLAGS)));
        // Were the entry left, the object would still count as hidden and the next hide would be
        // skipped.
        bindings.eraseUserAny(SAVED_FLAGS);
    }
}

void apply(Ogre::SceneNode* node, bool effects, bool shown)
{
    if (node == nullptr)
        return;
    for (Ogre::MovableObject* object : node->getAttachedObjects())
        if (isEffect(object) == effects)
            setShown(object, shown);
    for (Ogre::Node* child : node->getChildren())
        apply(static_cast<Ogre::SceneNode*>(child), effects, shown);
}
}

namespace OgreExt
{
void NodeVisibility::Hide(Ogre::SceneNode* node) { apply(node, false, false); }

void NodeVisibility::Show(Ogre::SceneNode* node) { apply(node, false, true); }

void NodeVisibility::HideSFX(Ogre::SceneNode* node) { apply(node, true, false); }

void NodeVisibility::ShowSFX(Ogre::SceneNode* node) { apply(node, true, true); }

// Tells only whether the object was hidden through this code; one whose flags were zeroed
// elsewhere counts as shown.
bool NodeVisibility::isShown(const Ogre::MovableObject* object)
{
    return !object->getUserObjectBindings().getUserAny(SAVED_FLAGS).has_value();
}
}

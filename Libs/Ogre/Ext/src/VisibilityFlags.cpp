/*
 * Keeps objects that only cast shadows out of the main view, by narrowing viewport masks and
 * replacing object flags.
 */
#include "OgreExt/VisibilityFlags.h"

#include <OgreMovableObject.h>
#include <OgreViewport.h>

namespace OgreExt
{
void VisibilityFlags::excludeShadowOnly(Ogre::Viewport* viewport)
{
    // ANDing can only clear bits, so a mask that is already narrower stays so.
    if (viewport != nullptr)
        viewport->setVisibilityMask(viewport->getVisibilityMask() & MAIN_VIEWPORT_MASK);
}

void setCastShadowsButNotVisible(Ogre::MovableObject* object)
{
    if (object == nullptr)
        return;
    object->setCastShadows(true);
    object->setVisibilityFlags(VisibilityFlags::SHADOW_ONLY);
}
}

// The engine's random function reached through an inline helper of its own.
#include <OgreVector.h>

Ogre::Vector3 randomGuardFixtureInlineHelper(const Ogre::Vector3& direction)
{
    return direction.randomDeviant(Ogre::Radian(0.5f));
}

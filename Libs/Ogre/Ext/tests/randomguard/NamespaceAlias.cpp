// The engine's random function reached through a namespace alias.
#include <OgreMath.h>

namespace engine = Ogre;

float randomGuardFixtureNamespaceAlias()
{
    return engine::Math::RangeRandom(0.0f, 1.0f);
}

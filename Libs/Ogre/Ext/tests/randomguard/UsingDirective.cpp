// A call the source scan cannot tell from the layer's own Math::UnitRandom.
#include <OgreMath.h>

using namespace Ogre;

float randomGuardFixtureUsingDirective()
{
    return Math::UnitRandom();
}

#pragma once

#include <OgrePrerequisites.h>

// What the sun's flares and the render-queue hook agree on: the scene node
// holding the flares and the queue groups of the two occlusion probes and of
// the flares themselves.
namespace TacticLevelRenderQueues
{
const char* const FLARES_ROOT = "FlaresRoot";
const Ogre::uint8 SUN_PROBE_QUEUE = 95;
const Ogre::uint8 FLARE_PROBE_QUEUE = 98;
const Ogre::uint8 FLARES_QUEUE = 99;
}

#pragma once

#include "OgreExt/OrderedContainer.h"

#include <OgreOverlayContainer.h>

namespace OgreExt
{
// The plain container of the layer: abstract like the engine's; controls that
// draw nothing themselves derive from it.
using GuiContainer = OrderedContainer<Ogre::OverlayContainer>;
}

/*
 * Passes a scroll event to scrollPerformed of the listeners that deliver reaches.
 */
#include "OgreExt/ScrollTarget.h"

#include "OgreExt/ScrollEvent.h"

namespace OgreExt
{
void ScrollTarget::processScrollEvent(ScrollEvent* event)
{
    deliver([event](ScrollListener* listener) { listener->scrollPerformed(event); });
}
}

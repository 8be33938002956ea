/*
 * Lays out a kind's five level shares side by side as overlay elements, one pixel per whole
 * percent.
 */
#include "SLMen.h"

#include "OverlayAccess.h"

#include <OgreOverlayElement.h>

namespace
{
const char* const LEVEL_BAR_PARTS[SLMen::LEVELS] = {"/Recruits", "/Prepared", "/BattleHardened", "/Veterans",
                                                    "/Elite"};
// Where the first part starts inside the bar's frame.
const int LEVEL_BAR_START = 2;
}

void SLMen::showLevelBar(int kind, Ogre::OverlayElement* bar) const
{
    if (bar == nullptr || kind < 0 || kind >= KINDS)
        return;
    // Held in 64 bits so that count times 100 below cannot overflow. 3 men of 7 give 300 / 7 = 42.
    const std::int64_t total = mTotalInKind[std::size_t(kind)];
    int left = LEVEL_BAR_START;
    for (int level = 0; level < LEVELS; ++level)
    {
        int percent = total != 0 ? int(std::int64_t(mPeople[std::size_t(kind)][std::size_t(level)]) * 100 / total) : 0;
        // One pixel would vanish under the frame's edge.
        if (percent == 1)
            percent = 2;
        if (Ogre::OverlayElement* part = findOverlayElement(bar->getName() + LEVEL_BAR_PARTS[level]))
        {
            part->setWidth(Ogre::Real(percent));
            part->setLeft(Ogre::Real(left));
        }
        // Advances even when the element was not found, so later parts keep their places.
        left += percent;
    }
}

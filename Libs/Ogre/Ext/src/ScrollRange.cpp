/*
 * Does the arithmetic of scrolling without any drawing: it keeps the top, range and total and
 * converts between the top and the thumb's place on a track. The setters clamp the top, while
 * topForThumbOffset and pageTowards return raw values that may lie outside the limits and have to
 * go through setTop.
 */
#include "OgreExt/ScrollRange.h"

#include <algorithm>
#include <cmath>

namespace OgreExt
{
void ScrollRange::setLimits(unsigned top, unsigned range, unsigned total)
{
    // Range and total are stored first, so that the top is clamped to the new limits.
    mRange = range;
    mTotal = total;
    mTop = std::min(top, maxTop());
}

bool ScrollRange::setTop(long top)
{
    const unsigned clamped = top <= 0 ? 0u : unsigned(std::min<long>(top, long(maxTop())));
    const bool changed = clamped != mTop;
    mTop = clamped;
    return changed;
}

float ScrollRange::thumbLength(float track, float minThumb) const
{
    if (track <= 0)
        return 0;
    if (mTotal <= mRange || mTotal == 0)
        return track;
    const float length = track * float(mRange) / float(mTotal);
    // On a track of 160, range 1 of 1000 gives 0.16, which a minimum of 10 raises to 10.
    return std::min(track, std::max(length, minThumb));
}

float ScrollRange::thumbOffset(float track, float minThumb) const
{
    const unsigned maximum = maxTop();
    if (maximum == 0)
        return 0;
    return (track - thumbLength(track, minThumb)) * float(mTop) / float(maximum);
}

long ScrollRange::topForThumbOffset(float offset, float track, float minThumb) const
{
    const float free = track - thumbLength(track, minThumb);
    if (free <= 0)
        return 0;
    return std::lround(offset / free * float(maxTop()));
}

long ScrollRange::pageTowards(float position, float track, float minThumb) const
{
    const float start = thumbOffset(track, minThumb);
    const float end = start + thumbLength(track, minThumb);
    if (position < start)
        return long(mTop) - long(mRange);
    if (position > end)
        return long(mTop) + long(mRange);
    return long(mTop);
}
}

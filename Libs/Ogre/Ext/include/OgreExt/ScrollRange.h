#pragma once

namespace OgreExt
{
// The arithmetic of a scroll bar: the first visible row `top` runs from 0 to
// total − range; (0, 0, 0) means nothing to scroll.  Track and thumb lengths
// are in any one unit (pixels or screen fractions).
class ScrollRange
{
public:
    // Stores the limits, the top clamped into its range.
    void setLimits(unsigned top, unsigned range, unsigned total);
    // Clamped; true when the top changed.
    bool setTop(long top);
    unsigned getTop() const { return mTop; }
    unsigned getRange() const { return mRange; }
    unsigned getTotal() const { return mTotal; }
    unsigned maxTop() const { return mTotal > mRange ? mTotal - mRange : 0; }

    // Thumb length: track × range ÷ total, the whole track when everything
    // fits, never below `minThumb` (nor above the track).
    float thumbLength(float track, float minThumb) const;
    // Offset of the thumb from the track's start.
    float thumbOffset(float track, float minThumb) const;
    // The top for a thumb dragged to an offset (rounded to the nearest row).
    long topForThumbOffset(float offset, float track, float minThumb) const;
    // One page (the range) towards a click at `position` on the track: up when
    // before the thumb, down when after it, 0 on the thumb.
    long pageTowards(float position, float track, float minThumb) const;

private:
    unsigned mTop = 0;
    unsigned mRange = 0;
    unsigned mTotal = 0;
};
}

#pragma once

#include "OgreExt/InputEvent.h"

namespace OgreExt
{
// A scroll bar moved: the first visible row, the rows shown at once and the
// rows in all.
class ScrollEvent : public InputEvent
{
public:
    static constexpr int SCROLL_PERFORMED = 2001;

    ScrollEvent(EventElement* source, int id, std::uint32_t when, int modifiers,
                unsigned topVisible, unsigned range, unsigned total)
        : InputEvent(source, id, when, modifiers), mTopVisible(topVisible), mRange(range),
          mTotal(total)
    {
    }

    unsigned getTopVisible() const { return mTopVisible; }
    unsigned getRange() const { return mRange; }
    unsigned getTotal() const { return mTotal; }

private:
    unsigned mTopVisible;
    unsigned mRange;
    unsigned mTotal;
};
}

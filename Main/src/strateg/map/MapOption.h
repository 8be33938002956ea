#pragma once

#include <cstdint>

// One switch of the strategic map ("GridOpt"): setting or toggling it makes
// the world agree at once.  Main thread only.
class MapOption
{
public:
    virtual ~MapOption() = default;

    // Makes the map show what the value says.
    virtual void apply() = 0;
    virtual bool getValue() const { return mValue; }
    // Any non-zero byte is on.
    virtual void setValue(std::uint8_t value)
    {
        mValue = value != 0;
        apply();
    }
    virtual void toggle()
    {
        mValue = !mValue;
        apply();
    }

private:
    bool mValue = false;
};

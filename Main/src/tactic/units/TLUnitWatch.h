#pragma once

#include "TLUnitListener.h"

class TLUnit;

// A unit's address kept by code that does not own the unit, across frames:
// it becomes null when the unit is destroyed, so what a script or panel
// asked for a later frame never reaches a unit that is gone.  Copies watch
// the same unit on their own.  Main thread only.
class TLUnitWatch : public TLUnitListener
{
public:
    TLUnitWatch() = default;
    TLUnitWatch(TLUnit* unit) { reset(unit); }
    TLUnitWatch(const TLUnitWatch& other) : TLUnitWatch(other.mUnit) {}
    TLUnitWatch& operator=(const TLUnitWatch& other)
    {
        reset(other.mUnit);
        return *this;
    }
    TLUnitWatch& operator=(TLUnit* unit)
    {
        reset(unit);
        return *this;
    }
    ~TLUnitWatch() override { reset(nullptr); }

    void reset(TLUnit* unit);
    TLUnit* get() const { return mUnit; }
    TLUnit* operator->() const { return mUnit; }
    explicit operator bool() const { return mUnit != nullptr; }
    bool operator==(const TLUnit* unit) const { return mUnit == unit; }
    bool operator!=(const TLUnit* unit) const { return mUnit != unit; }

    void onUnitRemoved(TLUnit* unit) override;

private:
    TLUnit* mUnit = nullptr;
};

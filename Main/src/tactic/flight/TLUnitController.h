#pragma once

class TLUnit;

// Moves a unit: one shared object per kind of motion (gravity, torpedo,
// missile, player plane ...), which every unit of that kind calls once per
// logic step.  Controllers are owned by whoever made them, never by the
// units that use them.  Main thread only.
class TLUnitController
{
public:
    virtual ~TLUnitController() = default;

    // The unit has made this controller its current one.
    virtual void _notifyAdd(TLUnit* unit) = 0;
    // The unit no longer uses this controller.
    virtual void _notifyRemove(TLUnit* unit) = 0;
    // One logic step of `dt` seconds for the unit.
    virtual void update(TLUnit* unit, float dt) = 0;
};

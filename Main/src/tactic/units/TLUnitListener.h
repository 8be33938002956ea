#pragma once

class TLUnit;

// Something that keeps a unit's address beyond the unit's own lifetime (a
// camera following it) and has to let go when the unit is destroyed.
class TLUnitListener
{
public:
    virtual ~TLUnitListener() = default;
    // The unit is being destroyed; it is still whole during the call.
    virtual void onUnitRemoved(TLUnit* unit) = 0;
};

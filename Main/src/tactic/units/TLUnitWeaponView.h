#pragma once

class TLUnit;

// What a unit's aim needs of the weapon it fires: the gun of the current gun
// cockpit or the player aircraft's own gun.  The cockpits and the flight data
// install it; without one no unit has a weapon to aim.  Main thread only.
class TLUnitWeaponView
{
public:
    virtual ~TLUnitWeaponView() = default;

    // The muzzle speed of `shooter`'s current weapon; false when it has none.
    virtual bool getWeaponStartSpeed(const TLUnit& shooter, float& startSpeed) const = 0;

    // Not owned; null removes the view.
    static void install(const TLUnitWeaponView* view) { msView = view; }
    static const TLUnitWeaponView* get() { return msView; }

private:
    static inline const TLUnitWeaponView* msView = nullptr;
};

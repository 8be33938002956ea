#pragma once

#include "TLUnitController.h"

#include <cstdint>

class TLMissileUnit;

// "PlayerMissile": the missile the player steers from the missile camera
// after launching it.  Three control deflections on the arrow keys turn a
// small rigid body with boost, drag and gravity; Space bursts it, U lets it
// fly on alone, Tab gives the view back to the aircraft while it flies on.
// One steered missile at a time, so the state lives here.  Single play
// only; main thread only.
class TLPlayerMissileController : public TLUnitController
{
public:
    static constexpr const char* NAME = "PlayerMissile";

    TLPlayerMissileController() : TLUnitController(NAME) {}

    void _notifyAdd(TLUnit* unit) override;
    void _notifyRemove(TLUnit* unit) override;
    void update(TLUnit* unit, float dt) override;
    // "TimeFromStart" travels as the milliseconds since attaching, since a
    // tick count means nothing to a program started later.
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;

    // Ends the player's control.  A live missile that is not gone flies on
    // under "Missile"; `switchView` brings the view back to the aircraft.
    void releaseMissile(TLUnit* missile, bool switchView, bool missileGone);

    // The last missile steered burst rather than being let go.
    bool Stay = false;
    bool IsFromPlane = false;
    // Tick count at attaching.
    std::uint32_t TimeFromStart = 0;
    // The view went back to the aircraft; the missile flies without input.
    bool IsPlaneControlling = false;

private:
    void releaseWhenDone(TLMissileUnit& missile);
    void fly(TLMissileUnit& missile, float dt);
    // False when the missile burst.
    bool steer(TLMissileUnit& missile, float thrust, float dt);
    void moveControls(TLMissileUnit& missile) const;
    void spin(TLMissileUnit& missile, float dt) const;
    void accelerate(TLMissileUnit& missile, float thrust, float pitchAngle, float dt) const;
    void sink(TLMissileUnit& missile, float sideAngle, float dt) const;
    void giveViewBack();
    void turnAndMove(TLMissileUnit& missile, float dt) const;

    // Units already told that they fly in a network battle.
    const TLUnit* mNetworkWarned = nullptr;
};

#pragma once

#include "TLUnitController.h"

class TLTorpedoUnit;

// "Torpedo": a released torpedo falls like a depth charge, straightens out
// as it enters the water, rises to its running depth and runs straight
// until its run is spent or it runs ashore.  A torpedo dropped from high up
// may break up as it hits the water.  Moves only torpedo units; keeps
// nothing per unit.  Main thread only.
class TLTorpedoUnitController : public TLUnitController
{
public:
    TLTorpedoUnitController() : TLUnitController("Torpedo") {}
    void update(TLUnit* unit, float dt) override;

    // How fast a torpedo below its running depth climbs back, m/s.
    static constexpr float RISE_SPEED = 5.0f;
    // Above this release height the torpedo may break up on the water.
    static constexpr float SAFE_DROP_HEIGHT = 100.0f;
    static constexpr float BREAK_UP_PER_METRE = 0.002f;
    // What running ashore adds to the run: far beyond any run's length.
    static constexpr float ASHORE = 1000000.0f;

protected:
    explicit TLTorpedoUnitController(const std::string& name) : TLUnitController(name) {}
    // The turn of the run under water, before the step's move; none here.
    virtual void steer(TLTorpedoUnit& torpedo, float dt)
    {
        (void)torpedo;
        (void)dt;
    }

private:
    static void noteReleaseHeight(TLTorpedoUnit& torpedo);
    void run(TLTorpedoUnit& torpedo, float dt);
    static void fall(TLTorpedoUnit& torpedo, float dt);
    static void enterWater(TLTorpedoUnit& torpedo);
};

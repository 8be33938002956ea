#pragma once

#include "AIOShipTracking.h"

#include <cstdint>
#include <string>

// Brings an aircraft down onto the airstrip of a carrier (or of any unit
// that carries airstrips): out to a point behind and above the ship, lined
// up with its heading, then down in steps while it follows the moving ship,
// wheels and flaps lowered, and at the end the ship's first airstrip parks
// it.  A ship that turns too far spoils the approach, which starts again.
// The plan is made when the order is added, so a loaded order goes on with
// its saved commands.
class AIOLandCarrier : public AIOShipTracking
{
public:
    // Degrees the ship may turn before the approach starts anew.
    static constexpr float REPLAN_TURN_DEGREES = 30.0f;
    // The speed the aircraft comes in at.
    static constexpr float APPROACH_SPEED = 75.0f;

    AIOLandCarrier() = default;
    // Flies on for `framesDelay` logic steps before the approach.
    AIOLandCarrier(const TLUnit* target, std::int32_t framesDelay);

    bool registerStates() override;
    // Every event reaches the tracking part first; being added plans the
    // approach.  The answer is always to go on.
    int onEvent(int event) override;
    int update() override;
    const std::string& getName() const override;
    // The tracking part in the child "AIOShipTracking", then "FramesDelay"
    // and "IsDelayNow".
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;

    // Order functions.  Parks the aircraft on the target's first airstrip,
    // when it has one; always done.
    static bool addPlaneToAirstrip(AIOrder* order);
    // Whether the aircraft carries ammunition of any type.
    static bool isAmmoExists(AIOrder* order);

    std::int32_t getFramesDelay() const { return mFramesDelay; }
    bool isDelayNow() const { return mIsDelayNow; }

protected:
    virtual void buildPlan();
    // A delay given at construction starts to run.
    void startDelay() { mIsDelayNow = mFramesDelay != 0; }
    // Counts a running delay down; true at the step that ends it.
    bool delayEnds();
    // Levels the aircraft and, while the delay runs, lets it fly on; true
    // when that is all the plan holds for now.
    bool queueLevelAndDelay();

private:
    std::int32_t mFramesDelay = 0;
    bool mIsDelayNow = false;
};

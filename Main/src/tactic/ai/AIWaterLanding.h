#pragma once

#include "AIOLandCarrier.h"

#include <string>

// Brings a flying boat down on the water beside an airstrip unit (a
// warship's catapult or a seaplane station): in from the side, down to the
// surface while it slows, and it is done once it rests inside the
// airstrip's catapult area.  Wherever else it comes to rest, it tries
// again.
class AIWaterLanding : public AIOLandCarrier
{
public:
    AIWaterLanding() = default;
    AIWaterLanding(const TLUnit* target, std::int32_t framesDelay) : AIOLandCarrier(target, framesDelay) {}

    bool registerStates() override;
    int onEvent(int event) override;
    int update() override;
    const std::string& getName() const override;

    // The airstrip takes the aircraft in by itself; nothing to do.
    static bool addPlaneToCatapult(AIOrder* order);

    // The aircraft rests inside the target's catapult area.
    bool restsInCatapultArea() const;

protected:
    void buildPlan() override;
};

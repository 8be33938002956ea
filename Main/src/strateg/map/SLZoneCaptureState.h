#pragma once

#include "SLMapState.h"

#include <cstdint>
#include <string>

class SLFormation;

// "ZoneCapture": the formation popup's capture order for the first selected
// formation.  The zones without an owner that have room for a base are
// highlighted; the next right click on a zone the formation may take hands
// the capture to its owner's strategist and selects the formation again.
// A left press gives up.  Leaving removes every highlight.
class SLZoneCaptureState : public SLMapState
{
public:
    static constexpr const char* NAME = "ZoneCapture";

    SLZoneCaptureState();
    ~SLZoneCaptureState() override;

    // Without a formation, or when money or engineers are short (told in a
    // message box), the map goes back to "Starting".
    SLMapState* onEnter() override;
    std::string getName() const override { return NAME; }
    SLMapState* onRightRelease(float cx, float cy) override;
    SLMapState* onLeftPress(float cx, float cy) override;

    std::int32_t getFormationId() const { return mFormationId; }

private:
    // The zone under the cursor when this formation may be sent there; -1
    // when the click must be ignored.
    std::int32_t acceptedZoneAt(float cx, float cy) const;
    SLMapState* capture(SLFormation& formation, std::int32_t zoneId);

    std::int32_t mFormationId = -1;
};

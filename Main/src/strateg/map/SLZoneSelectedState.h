#pragma once

#include "SLMapState.h"

#include <cstdint>
#include <memory>

class SLZoneDrawing;

// "ZoneSelected": a zone is highlighted on the map.  Entered with a mode: 2
// opens the base popup of the local player's own zone (else the map falls
// back to "Starting"), 3 only highlights, 4 is the zone information panel's
// (it joins with the windows).  Leaving the state restores the zone's colour.
class SLZoneSelectedState : public SLMapState
{
public:
    static constexpr const char* NAME = "ZoneSelected";
    static constexpr std::int32_t OPEN_BASE_POPUP = 2;
    static constexpr std::int32_t HIGHLIGHT = 3;
    static constexpr std::int32_t OPEN_INFO = 4;

    // Marks the drawing's zone as the map's selected zone.
    SLZoneSelectedState(const std::shared_ptr<SLZoneDrawing>& drawing, std::int32_t mode);
    ~SLZoneSelectedState() override;

    SLMapState* onEnter() override;
    std::string getName() const override { return NAME; }
    SLMapState* onLeftRelease(float cx, float cy) override;

    std::int32_t getMode() const { return mMode; }
    const std::shared_ptr<SLZoneDrawing>& getDrawing() const { return mDrawing; }

private:
    std::int32_t mMode;
    std::shared_ptr<SLZoneDrawing> mDrawing;
};

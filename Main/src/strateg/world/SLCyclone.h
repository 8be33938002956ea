#pragma once

#include "SLWeatherObject.h"

// A cyclone: a turning cloud disc whose plane fades in over the first tenth
// of its life and out over the last, with one particle system.  It holds
// still while the calendar's time factor is 0.
class SLCyclone : public SLWeatherObject
{
public:
    static constexpr float OPACITY_STEP = 0.001f;

    SLCyclone(const Start& start, std::unique_ptr<SLWeatherView> view) : SLWeatherObject(start, std::move(view)) {}

    bool update(std::int32_t minutes, bool fast, const SLWindField& field, const SLWeatherTime& time) override;
    const char* getKind() const override { return "Cyclone"; }

    float getOpacity() const { return mOpacity; }
    void restoreOpacity(float opacity);

private:
    void fade();

    float mOpacity = 0.0f;
};

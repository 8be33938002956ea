#pragma once

#include "SLWeatherObject.h"

// A cloud field: two particle systems that drift with the wind.  Clouds hold
// still while the calendar is paused and stop emitting in the last tenth of
// their life.
class SLClouds : public SLWeatherObject
{
public:
    SLClouds(const Start& start, std::unique_ptr<SLWeatherView> view) : SLWeatherObject(start, std::move(view)) {}

    bool update(std::int32_t minutes, bool fast, const SLWindField& field, const SLWeatherTime& time) override;
    const char* getKind() const override { return "Clouds"; }
};

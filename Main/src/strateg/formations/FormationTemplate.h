#pragma once

#include <cstdint>
#include <map>
#include <string>

// What a full formation of one type holds, its child formations and the air
// groups its carriers take included: the count of every unit type, and how
// many of them are ships and how many airplanes.  The formation manager
// builds one per type on first request and keeps it.
struct FormationTemplate
{
    std::map<std::string, std::int32_t> mUnitCounts;
    std::int32_t mShipTotal = 0;
    std::int32_t mAirplaneTotal = 0;

    // `times` copies of `other` added to this one.
    void add(const FormationTemplate& other, std::int32_t times)
    {
        mShipTotal += times * other.mShipTotal;
        mAirplaneTotal += times * other.mAirplaneTotal;
        for (const auto& [type, count] : other.mUnitCounts)
            mUnitCounts[type] += times * count;
    }
};

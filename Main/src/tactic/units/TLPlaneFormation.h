#pragma once

#include <cstdint>

// Builds the aircraft formations that scripts ask for.  While a builder runs
// for the local player the planes it makes join one new group, whose id is
// held here for the script functions' unit creation; -1 at other times.
class TLPlaneFormation
{
public:
    std::int32_t getCurrentGroupId() const { return mCurrentGroupId; }
    void setCurrentGroupId(std::int32_t id) { mCurrentGroupId = id; }

private:
    std::int32_t mCurrentGroupId = -1;
};

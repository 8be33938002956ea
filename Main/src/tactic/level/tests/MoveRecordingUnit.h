#pragma once

#include "TLUnit.h"

#include <OgreVector.h>

#include <cstdint>
#include <vector>

// A unit that remembers where it was sent.
class MoveRecordingUnit : public TLUnit
{
public:
    using TLUnit::TLUnit;
    void moveTo(double x, double y, double z, std::int32_t, std::int32_t) override
    {
        moves.emplace_back(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    }
    std::vector<Ogre::Vector3> moves;
};

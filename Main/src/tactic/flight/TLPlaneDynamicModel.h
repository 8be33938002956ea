#pragma once

#include "TLDynamicModel.h"

#include <cstdint>
#include <map>
#include <string>

// The base of the aircraft's flight models, named "DMPlane" and their kind.
// Attaching gives an aircraft its flight data, read from its template's
// "UnitData"; flying to a point runs the aircraft's AI orders.  Besides the
// flight data a model remembers only each aircraft's last point asked for.
class TLPlaneDynamicModel : public TLDynamicModel
{
public:
    explicit TLPlaneDynamicModel(const std::string& kind);

    bool attachUnit(TLUnit* unit) override;
    bool flyTo(TLUnit* unit, const Ogre::Vector3& point, std::int32_t mode) override;
    // The aircraft's last point asked for, zero when none was; for a save.
    Ogre::Vector3 getLastFlyToPoint(const std::string& unitName) const;
    // A loaded aircraft asks on from the point the saved one asked for last.
    void setLastFlyToPoint(const TLUnit& unit, const Ogre::Vector3& point) { lastFlyToPoint(unit) = point; }

protected:
    // The aircraft's last point asked for; zero the first time it is asked.
    Ogre::Vector3& lastFlyToPoint(const TLUnit& unit);
    // Whether the aircraft's move keeps its height above the terrain.
    static bool checksHeight(const TLUnit& unit);

private:
    // By unit name, not address: a later unit at a freed address must not
    // inherit another's point, which would differ between peers.  Entries
    // are never erased: the aircraft's flight data keep their places.
    std::map<std::string, Ogre::Vector3> mLastFlyToPoints;
    // Tells this model from one made later at the same address.
    const std::uint64_t mSerial;
};

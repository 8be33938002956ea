#pragma once

#include "ObjectAttribute.h"

#include <OgreVector.h>

#include <cstdint>
#include <string>

class CargoHold;
class SLEconomist;
class TrackedObject;

// What zones ask of the bases: create one from a configuration, link it, hand
// it its owner and flags, reach its stores and run its minute step.  The
// base manager installs itself; without one zones have no bases to make and
// every base step is skipped.  Main thread only.
class SLZoneBases
{
public:
    static constexpr std::int32_t DRY_STORE = 0;
    static constexpr std::int32_t LIQUID_STORE = 1;

    virtual ~SLZoneBases() = default;

    // The new base's id; -1 when no base configuration has that name.
    virtual std::int32_t createBase(const std::string& configName) = 0;
    // The base manager's configuration of that name ("Latitude",
    // "Longitude"); null when there is none.
    virtual ObjectAttributeRef getBaseConfig(const std::string& configName) const = 0;
    virtual bool hasBase(std::int32_t baseId) const = 0;
    virtual void setZoneId(std::int32_t baseId, std::int32_t zoneId) = 0;
    virtual void setMetropoly(std::int32_t baseId, bool metropoly) = 0;
    virtual void setMainBase(std::int32_t baseId, bool mainBase) = 0;
    virtual void setPlayerId(std::int32_t baseId, std::uint8_t playerId) = 0;
    // Null when the base has no store of that kind.
    virtual CargoHold* getCargoStore(std::int32_t baseId, std::int32_t kind) = 0;
    virtual void update(std::int32_t baseId, SLEconomist& economist) = 0;
    // The name of the base's configuration node (the key of its name text).
    virtual std::string getConfigName(std::int32_t baseId) const = 0;
    // False for a base that is not known.
    virtual bool getPosition(std::int32_t baseId, Ogre::Vector2& point) const = 0;
    // The persons staying on the base; null for a base that is not known.
    virtual TrackedObject* getPersons(std::int32_t baseId)
    {
        (void)baseId;
        return nullptr;
    }

    // Not owned; null removes the bases.
    static void install(SLZoneBases* bases) { msBases = bases; }
    // Null when no base manager is installed.
    static SLZoneBases* get() { return msBases; }

private:
    static inline SLZoneBases* msBases = nullptr;
};

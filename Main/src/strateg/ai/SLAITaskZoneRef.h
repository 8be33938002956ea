#pragma once

#include "ObjectAttribute.h"

#include <cstdint>
#include <memory>

class SLZone;

// The part of a task that aims at one zone.  The zone manager keeps the
// zone; a zone that is gone reads as none.  Main thread only.
class SLAITaskZoneRef
{
public:
    SLAITaskZoneRef() = default;
    virtual ~SLAITaskZoneRef();
    SLAITaskZoneRef(const SLAITaskZoneRef&) = delete;
    SLAITaskZoneRef& operator=(const SLAITaskZoneRef&) = delete;

    std::shared_ptr<SLZone> getZone() const { return mZone.lock(); }
    // -1 for none.
    std::int32_t getZoneId() const;
    // The zone of that id; -1 or an id no zone has gives none.
    void setZone(std::int32_t zoneId);

protected:
    // "ZoneID": the zone's id, -1 for none.
    void saveZone(const ObjectAttributeRef& object) const;
    void loadZone(const ObjectAttributeRef& object);

private:
    std::weak_ptr<SLZone> mZone;
};

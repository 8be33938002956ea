/*
 * Holds its zone weakly and saves it as an id. An id is resolved once, in setZone, so loadZone
 * must run after the manager has its zones; an id not found then stays none.
 */
#include "SLAITaskZoneRef.h"

#include "SLZone.h"
#include "SLZoneManager.h"
#include "TreeValues.h"

SLAITaskZoneRef::~SLAITaskZoneRef() = default;

std::int32_t SLAITaskZoneRef::getZoneId() const
{
    const std::shared_ptr<SLZone> zone = getZone();
    return zone ? zone->getId() : -1;
}

void SLAITaskZoneRef::setZone(std::int32_t zoneId)
{
    mZone = zoneId != -1 && theSLZoneManager != nullptr ? theSLZoneManager->getZone(zoneId) : std::shared_ptr<SLZone>();
}

void SLAITaskZoneRef::saveZone(const ObjectAttributeRef& object) const
{
    writeChildValue<IntegerAttribute>(object, "ZoneID", getZoneId());
}

void SLAITaskZoneRef::loadZone(const ObjectAttributeRef& object)
{
    setZone(readChildValue<IntegerAttribute>(object, "ZoneID", -1, false, "SLAITaskZoneRef::loadZone"));
}

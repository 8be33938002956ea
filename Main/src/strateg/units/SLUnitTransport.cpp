/*
 * Brings one airplane aboard a unit's transport formation, which is found by the id kept in the
 * unit or else built from a prototype in the game parameters.
 */
#include "SLUnit.h"

#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLLevelHost.h"
#include "TreeValues.h"

namespace
{
ObjectAttributeRef findTransportPrototype()
{
    // A missing level host, parameter tree or "Formations" child ends in an empty reference, which
    // createTransportFormation turns into id -1 and a false result.
    const ObjectAttributeRef params = SLLevelHost::get() != nullptr ? SLLevelHost::get()->getGameParams()
                                                                    : ObjectAttributeRef();
    const ObjectAttributeRef types = params ? getChildObject(params, "Formations", false) : ObjectAttributeRef();
    return types ? getChildObject(types, SLFormationManager::TRANSPORT_PROTOTYPE, false) : ObjectAttributeRef();
}
}

bool SLUnit::createTransportFormation(std::int32_t airplaneId)
{
    if (getFreeAirplanePlaces() <= 0 || theSLFormationManager == nullptr)
        return false;
    // An id that finds no formation is handled like -1: a new formation is built and its id
    // replaces the old one below.
    SLFormation* transport = mTransUnitFormId != -1 ? SLFormation::find(mTransUnitFormId) : nullptr;
    const bool made = transport == nullptr;
    if (made)
    {
        const ObjectAttributeRef prototype = findTransportPrototype();
        const std::int32_t id = prototype ? theSLFormationManager->createFormationFromNode(prototype) : -1;
        transport = id != -1 ? SLFormation::find(id) : nullptr;
        if (transport == nullptr)
            return false;
    }
    if (!transport->addUnit(airplaneId, false))
    {
        // Nothing may change when the airplane cannot come aboard.
        if (made)
            theSLFormationManager->destroyFormation(transport->getId(), false);
        return false;
    }
    mTransUnitFormId = transport->getId();
    transport->setParentUnitId(mId);
    transport->updateParams();
    return true;
}

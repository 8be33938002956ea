#include "SLMapOrders.h"

#include "Log.h"
#include "SLFormation.h"

namespace
{
bool refuseMapOrder(const std::string& order, const SLFormation& actor)
{
    logError("SLMapOrders", order + " for formation " + std::to_string(actor.getId()) + " is not available");
    return false;
}
}

bool SLMapOrders::attackFormation(SLFormation& actor, SLFormation& target)
{
    (void)target;
    return refuseMapOrder("attacking a formation", actor);
}

bool SLMapOrders::joinFormation(SLFormation& actor, SLFormation& target)
{
    (void)target;
    return refuseMapOrder("joining a formation", actor);
}

bool SLMapOrders::attackBase(SLFormation& actor, std::int32_t baseId)
{
    (void)baseId;
    return refuseMapOrder("attacking a base", actor);
}

bool SLMapOrders::goToBattle(SLFormation& actor, std::int32_t battleId)
{
    (void)battleId;
    return refuseMapOrder("going to a battle", actor);
}

bool SLMapOrders::runScriptOrder(SLFormation& actor, const std::string& method, std::int32_t argument)
{
    (void)argument;
    return refuseMapOrder("the script order \"" + method + "\"", actor);
}

bool SLMapOrders::captureZone(SLFormation& actor, std::int32_t zoneId)
{
    (void)zoneId;
    return refuseMapOrder("capture planning", actor);
}

SLMapOrders* SLMapOrders::get()
{
    static SLMapOrders refusing;
    return msOrders != nullptr ? msOrders : &refusing;
}

/*
 * Answers what scripts ask about zones, the map selection and technologies, by following ids or
 * names through the map and the managers and handing back a script object, a text or a plain
 * value. The helpers at the top hold the lookups that several methods share. Where a manager, the
 * map or the local player is absent, the answer is a neutral value such as an empty object,
 * NO_PLAYER, false or zero. Two methods act instead of answering: one shows a player's daily
 * profit, the other moves the main zone of a base's owner.
 */
#include "SLMainAI.h"

#include "Log.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLEconomist.h"
#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLPlayer.h"
#include "SLStrategMap.h"
#include "SLTechnology.h"
#include "SLUnitManager.h"
#include "SLZone.h"
#include "SLZoneDrawing.h"
#include "SLZoneManager.h"
#include "SLZoneScriptClass.h"
#include "ScriptManager.h"

#include <cmath>
#include <limits>

namespace
{
// Farther than any zone of the map; a zone must beat it to be chosen.
constexpr float NEAR_ZONE_START_DISTANCE = 1000000.0f;

// The id is passed on unchecked, so a selection or map point without a zone ends as an empty
// object once getZone() finds nothing.
LuaObject queryScriptZone(std::int32_t zoneId)
{
    if (theSLZoneManager == nullptr)
        return LuaObject();
    const std::shared_ptr<SLZone> zone = theSLZoneManager->getZone(zoneId);
    SLZoneScriptClass* scripts = theSLZoneManager->getScriptClass();
    return zone && scripts != nullptr ? scripts->makeScriptObject(zone.get()) : LuaObject();
}

// Goes from name to id to zone; the result may be null, so callers test it before use.
std::shared_ptr<SLZone> queryZoneNamed(const std::string& name)
{
    return theSLZoneManager != nullptr ? theSLZoneManager->getZone(theSLZoneManager->getZoneIdByName(name))
                                       : std::shared_ptr<SLZone>();
}

// The centre in the map plane (x and z of the drawing); false when the map
// draws no such zone.
bool queryZoneCentre(std::int32_t zoneId, Ogre::Vector2& centre)
{
    const std::shared_ptr<SLZoneDrawing> drawing =
        theSLStrategMap != nullptr ? theSLStrategMap->getZoneDrawing(zoneId) : nullptr;
    // `centre` stays untouched on this path, so a caller must not read it after false.
    if (!drawing)
        return false;
    // The drawing's z becomes the vector's y; getZoneCentreImpl() turns it back into z for the
    // script.
    centre = Ogre::Vector2(drawing->getCentre().x, drawing->getCentre().z);
    return true;
}

ScriptContextRef queryScriptContext()
{
    ScriptManager* scripts = ScriptManager::getSingletonPtr();
    return scripts != nullptr ? scripts->getCurrentContext() : ScriptContextRef();
}
}

LuaObject SLMainAI::getSelectedZoneImpl()
{
    return theSLStrategMap != nullptr ? queryScriptZone(theSLStrategMap->getSelectedZoneId()) : LuaObject();
}

LuaObject SLMainAI::pickupZoneImpl(double x, double y)
{
    const double limit = std::numeric_limits<float>::max();
    // The test is written as a negation so that NaN fails it too. A double beyond the float range,
    // such as 1e39, must stop here because converting it to float below is undefined.
    if (theSLStrategMap == nullptr || !(std::fabs(x) <= limit && std::fabs(y) <= limit))
        return LuaObject();
    return queryScriptZone(theSLStrategMap->getZoneIdAt(Ogre::Vector3(float(x), 0.0f, float(y))));
}

LuaObject SLMainAI::getSelectedFormationImpl()
{
    SLFormation* formation = theSLStrategMap != nullptr ? theSLStrategMap->getSelectedFormation() : nullptr;
    if (formation == nullptr || theSLFormationManager == nullptr)
        return LuaObject();
    return theSLFormationManager->getScriptFormation(formation->getId());
}

void SLMainAI::showDailyProfitImpl(std::string player)
{
    if (const SLPlayer* owner = getPlayerByName(player))
        owner->getEconomist().showDailyProfit();
}

// The base's owner may be a computer player as well as the user; a base
// that belongs to nobody has no main zone to move.
void SLMainAI::makeSelectedMainBaseImpl()
{
    if (theSLStrategMap == nullptr || theSLBaseManager == nullptr)
        return;
    const SLBase* base = theSLBaseManager->getBase(theSLStrategMap->getSelectedBaseId());
    if (base == nullptr)
        return;
    if (SLPlayer* owner = getPlayer(base->getPlayerId()))
        owner->setMainZone(base->getZoneId());
}

// Scans the zones for the nearest one that has no owner, has a base config and is drawn on the
// map. With no such zone the script gets an empty text; an empty object means there is no local
// player or no script context.
LuaObject SLMainAI::getNearFreeZoneImpl()
{
    const SLPlayer* local = getMyPlayer();
    const ScriptContextRef context = queryScriptContext();
    if (local == nullptr || !context)
        return LuaObject();
    // Without a main base the distances are measured from the map's origin.
    Ogre::Vector2 from = Ogre::Vector2::ZERO;
    if (theSLBaseManager != nullptr)
        if (const SLBase* mainBase = theSLBaseManager->getBase(local->getMainBaseId()))
            from = mainBase->getPosition();
    std::string nearest;
    float best = NEAR_ZONE_START_DISTANCE;
    if (theSLZoneManager != nullptr)
        for (const std::shared_ptr<SLZone>& zone : theSLZoneManager->getZones())
        {
            Ogre::Vector2 centre;
            // The order matters: the null test guards the calls after it, and the centre is looked
            // up last, only for a zone that passed the rest.
            if (!zone || zone->getPlayerId() != NO_PLAYER || !zone->hasBaseConfig()
                || !queryZoneCentre(zone->getId(), centre))
                continue;
            const float distance = from.distance(centre);
            // Strictly less, so the first of two equally near zones wins: 500, 300, 300 picks the
            // second zone.
            if (distance < best)
            {
                best = distance;
                nearest = zone->getConfigName();
            }
        }
    return context->makeString(nearest);
}

// NO_PLAYER answers both for a zone without an owner and for an unknown name; a script cannot tell
// them apart.
std::int32_t SLMainAI::getZonePlayerImpl(std::string zoneName)
{
    const std::shared_ptr<SLZone> zone = queryZoneNamed(zoneName);
    return zone ? zone->getPlayerId() : NO_PLAYER;
}

// Given a script context, the script gets a table in any case: an unknown or undrawn zone reads as
// 0, 0, 0.
LuaObject SLMainAI::getZoneCentreImpl(std::string zoneName)
{
    const ScriptContextRef context = queryScriptContext();
    if (!context)
        return LuaObject();
    Ogre::Vector2 centre = Ogre::Vector2::ZERO;
    const std::shared_ptr<SLZone> zone = queryZoneNamed(zoneName);
    if (!zone || !queryZoneCentre(zone->getId(), centre))
        centre = Ogre::Vector2::ZERO;
    const LuaObject table = context->newTable();
    table.setNumber("x", centre.x);
    table.setNumber("y", 0.0);
    table.setNumber("z", centre.y);
    return table;
}

// The name is looked up as given; unlike SLPlayer::hasTechnology(), no player prefix is put before
// it.
bool SLMainAI::isDevelopedImpl(std::string technology)
{
    const SLPlayer* local = getMyPlayer();
    return local != nullptr && local->getEconomist().getTechnology().isResearched(technology);
}

bool SLMainAI::isAvailableTechnologyImpl(std::string technology)
{
    const SLPlayer* local = getMyPlayer();
    return local != nullptr && local->getEconomist().getTechnology().isAvailable(technology);
}

std::int32_t SLMainAI::getDaysToMakeTechnologyImpl(std::string technology)
{
    return getMaxResearchDays(technology);
}

std::int32_t SLMainAI::countUnitsWithSonarImpl()
{
    return theSLUnitManager != nullptr ? theSLUnitManager->countUnitsWithSonar() : 0;
}

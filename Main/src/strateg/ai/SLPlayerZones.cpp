/*
 * Keeps the player's zones, home zones and main zone in step as zones change hands, and sets them
 * up when a campaign starts. A change of owner enters through onZoneOwnerChanged, which adds or
 * removes the zone; removing the main zone leads to mainZoneMigration, which picks a new capital
 * or gives up the home country. The main base isn't stored but derived from the main zone's id, so
 * code that needs the old base must ask for it before that id changes.
 */
#include "SLPlayer.h"

#include "CargoHold.h"
#include "ConfigValues.h"
#include "Log.h"
#include "SLEconomist.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLPersonManager.h"
#include "SLZone.h"
#include "SLZoneBases.h"
#include "SLZoneManager.h"
#include "ScriptManager.h"

#include <limits>

namespace
{
std::shared_ptr<SLZone> playerZoneById(std::int32_t zoneId)
{
    return theSLZoneManager != nullptr ? theSLZoneManager->getZone(zoneId) : std::shared_ptr<SLZone>();
}

std::int32_t playerZoneBase(std::int32_t zoneId)
{
    const std::shared_ptr<SLZone> zone = playerZoneById(zoneId);
    return zone ? zone->getBaseId() : -1;
}

void flagPlayerMainBase(std::int32_t zoneId, bool mainBase)
{
    // A zone without a base gives -1 and nothing is flagged, so callers needn't check for a base
    // first.
    const std::int32_t baseId = playerZoneBase(zoneId);
    if (baseId != -1 && SLZoneBases::get() != nullptr)
        SLZoneBases::get()->setMainBase(baseId, mainBase);
}
}

void SLPlayer::init()
{
    const SLLevelHost* host = SLLevelHost::get();
    const bool loading = host->isLoadedFromSave();
    if (theSLZoneManager != nullptr)
        for (const std::shared_ptr<SLZone>& zone : theSLZoneManager->getZones())
        {
            // The owner has to be set before it is compared, or a zone's first owner would not be
            // known yet when this player looks for its zones.
            zone->initOwner();
            if (zone->getPlayerId() == mId)
                addZone(zone->getId());
        }
    // Only a new campaign gets its main zone, persons and oil from the configuration. On loading,
    // the starting oil would be added on top of what the tank holds.
    if (!loading)
    {
        const std::string mainZone = mConfig ? getStringValue(mConfig->getChild("MainZone"), "") : "";
        // This replaces the home zone addZone may have picked in the loop above. It must come
        // before the persons and the oil, whose base is found through it.
        mMainZoneId = theSLZoneManager != nullptr ? theSLZoneManager->getZoneIdByName(mainZone) : -1;
        const ObjectAttributeRef economics =
            mConfig ? getChildObject(mConfig, "Economics", false) : ObjectAttributeRef();
        const std::int32_t baseId = getMainBaseId();
        SLZoneBases* bases = SLZoneBases::get();
        TrackedObject* persons = bases != nullptr && baseId != -1 ? bases->getPersons(baseId) : nullptr;
        if (persons != nullptr && theSLPersonManager != nullptr && theSLMainAI != nullptr)
            theSLPersonManager->collectByCountry(theSLMainAI->getCountryId(getName()), *persons);
        CargoHold* store = bases != nullptr && baseId != -1 ? bases->getCargoStore(baseId, SLZoneBases::LIQUID_STORE)
                                                            : nullptr;
        if (store != nullptr && economics)
            store->add("Resources", "Oil", getFloatValue(economics->getChild("Oil"), 0.0));
    }
    flagPlayerMainBase(mMainZoneId, true);
    mEconomist->init();
    if (!loading && !host->isMissionMode())
        runInitScript();
    mStarted = true;
}

void SLPlayer::runInitScript()
{
    ScriptManager* scripts = ScriptManager::getSingletonPtr();
    if (scripts == nullptr)
        return;
    const std::string arcade = SLLevelHost::get()->getGameType() == "arcade" ? "_arcade" : "";
    const std::string file = "res://sl_" + getName() + "_player_init" + arcade + ".lua";
    if (scripts->getCurrentContext()->execScript(file) != 0)
        logError("SLPlayer::init", "Cannot load script " + file);
}

std::shared_ptr<SLZone> SLPlayer::addZone(std::int32_t zoneId)
{
    const std::shared_ptr<SLZone> zone = playerZoneById(zoneId);
    if (!zone)
        return zone;
    mZones.insert(zoneId);
    if (zone->isMetropoly())
    {
        mEconomist->getHomeZones().insert(zoneId);
        // An existing main zone is kept, so taking further home-country zones doesn't move the
        // capital.
        if (mMainZoneId == -1)
            mMainZoneId = zoneId;
    }
    return zone;
}

void SLPlayer::removeZone(std::int32_t zoneId)
{
    mZones.erase(zoneId);
    // The zone must leave the home zones before the migration. Otherwise the migration could
    // choose the lost zone again, and setMainZone would return without changing anything.
    mEconomist->getHomeZones().erase(zoneId);
    if (zoneId == mMainZoneId)
        mainZoneMigration();
}

void SLPlayer::onZoneOwnerChanged(std::int32_t zoneId, std::uint8_t ownerId)
{
    if (ownerId == mId)
    {
        mEnemyZones.erase(zoneId);
        addZone(zoneId);
    }
    else
    {
        // A player is also told of zones it didn't hold; erasing an id that isn't in the sets does
        // nothing, so that needs no check.
        removeZone(zoneId);
        mEnemyZones.insert(zoneId);
    }
    // A war can end on the spot, not only at midnight.
    if (theSLMainAI != nullptr)
        theSLMainAI->checkOnEnd();
}

std::int32_t SLPlayer::getMainBaseId() const
{
    return mMainZoneId != -1 ? playerZoneBase(mMainZoneId) : -1;
}

std::int32_t SLPlayer::getNearestBase(float x, float y) const
{
    SLZoneBases* bases = SLZoneBases::get();
    std::int32_t nearest = -1;
    float best = std::numeric_limits<float>::max();
    for (std::int32_t zoneId : mZones)
    {
        const std::int32_t baseId = playerZoneBase(zoneId);
        Ogre::Vector2 point;
        if (baseId == -1 || bases == nullptr || !bases->getPosition(baseId, point))
            continue;
        // Squared distances order the bases as true ones would, without a root. From (0, 0), bases
        // at (3, 4) and (5, 0) both give 25, and the strict comparison keeps the first, which has
        // the lower zone id because the set is walked in ascending order.
        const float distance = point.squaredDistance(Ogre::Vector2(x, y));
        if (distance < best)
        {
            best = distance;
            nearest = baseId;
        }
    }
    return nearest;
}

void SLPlayer::setMainZone(std::int32_t zoneId)
{
    if (mMainZoneId == -1 || zoneId == mMainZoneId)
        return;
    // The old base is noted and loses its flag while mMainZoneId still points at it; after the
    // assignment the same call gives the new base.
    const std::int32_t oldBaseId = getMainBaseId();
    flagPlayerMainBase(mMainZoneId, false);
    mMainZoneId = zoneId;
    flagPlayerMainBase(mMainZoneId, true);
    const std::int32_t newBaseId = getMainBaseId();
    if (oldBaseId != -1 && newBaseId != -1)
        moveEmptyFormations(oldBaseId, newBaseId);
}

// Losing the main zone moves the economy to the next home-country zone; with
// none left the economy stops until a home-country zone is taken again.
void SLPlayer::mainZoneMigration()
{
    const std::set<std::int32_t>& homeZones = mEconomist->getHomeZones();
    if (!homeZones.empty())
    {
        // The set is ordered, so the new capital is the home zone with the lowest id, not the
        // nearest or richest.
        setMainZone(*homeZones.begin());
        return;
    }
    // Both this call and the clearing of the flag find the base through mMainZoneId, so the id is
    // reset to -1 last.
    loseHomeCountry(getMainBaseId());
    flagPlayerMainBase(mMainZoneId, false);
    mMainZoneId = -1;
}

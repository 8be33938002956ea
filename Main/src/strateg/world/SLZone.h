#pragma once

#include "ObjectAttribute.h"
#include "SLEconomicResources.h"
#include "ScriptTarget.h"
#include "TextConvert.h"
#include "TrackedObject.h"

#include <OgreVector.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SLEconomist;
class SLZoneDrawing;

// A land region of the campaign: its owner, its base (at most one), whether it
// is its owner's home country, its population and the per-minute yield of
// each resource, its neighbours and the formations standing in it.  Every
// tenth strategic minute a zone with a base delivers its yield to the base's
// stores or its owner's economy.  Built from the zone node of the campaign's
// configuration; owned by SLZoneManager.  Main thread only.
class SLZone : public ScriptTarget
{
public:
    static constexpr std::uint8_t NO_PLAYER = 255;
    // A month of 30 days of 1440 minutes.
    static constexpr double MINUTES_PER_MONTH = 43200.0;

    SLZone(std::int32_t id, const ObjectAttributeRef& config);
    SLZone(const SLZone&) = delete;
    SLZone& operator=(const SLZone&) = delete;

    // Back to the state of a new zone under `config` (neighbours and the
    // formations stay).
    void reinit(const ObjectAttributeRef& config);

    std::int32_t getId() const { return mId; }
    const ObjectAttributeRef& getConfig() const { return mConfig; }
    // The configuration node's name ("Zone1").
    std::string getConfigName() const { return mConfig ? mConfig->getName() : std::string(); }
    // The string-table text of "Name" (the key when missing).
    StringW getName() const;
    std::uint8_t getPlayerId() const { return mPlayerId; }
    std::int32_t getBaseId() const { return mBaseId; }
    bool isSetUp() const { return mSetUp; }
    bool isMetropoly() const { return mIsMetropoly; }
    float getCaptureTime() const { return mCaptureTime; }
    float getExtractionRate() const { return mExtractionRate; }
    std::int32_t getInitialPopulation() const { return mInitialPopulation; }
    std::int32_t getPopulation() const { return mPopulation; }
    void setPopulation(std::int32_t population) { mPopulation = population; }
    float getArea() const { return mArea; }
    // The per-minute yield; throws for a name outside the four resources.
    float getResource(const std::string& name) const { return mResources.getResource(name); }
    const SLEconomicResources& getResources() const { return mResources; }
    SLEconomicResources& getResources() { return mResources; }
    std::vector<std::int32_t>& getNeighbourList() { return mNeighbours; }
    // A copy: the caller may keep it while zones change.
    std::vector<std::int32_t> getNeighbours() const { return mNeighbours; }
    TrackedObject& getFormations() { return mFormations; }
    const TrackedObject& getFormations() const { return mFormations; }

    // Recomputes the yields: "Money" follows the rate and the share of the
    // population left, the others the rate alone.
    void setExtractionRate(float rate);
    // The minute step of the owner's economy.
    void update(SLEconomist& economist, std::uint32_t minute);

    bool hasBaseConfig() const;
    // Empty without "Base".
    std::string getBaseConfigName() const;
    // False without "Base", and when the base manager does not know the
    // configuration (the zone then stays without base).
    bool createBaseFromConfig();
    // The base configuration's geographic position on the map; false without
    // "Base", without the configuration or outside the map.
    bool getBasePosition(Ogre::Vector2& point) const;

    // A new owner: recolouring, the capture message (once the zone is set up),
    // the players and the base are told.  The same owner changes nothing.
    void setPlayer(std::uint8_t playerId);
    // The first owner from "Metropoly" at the start of a new campaign.
    void initOwner();
    // What `SLZoneManager::clearOwners` leaves of a zone.
    void clearOwner();

    // The base popup of the local player's own zone; false when it did not
    // open (no base, a foreign zone, a failing popup script: logged).
    bool showBasePopup();

    // An object named by the id under `parent`.  True.
    bool save(const ObjectAttributeRef& parent) const;
    // Reads the record named by the id (a missing record changes nothing)
    // without telling players or bases.  True.
    bool load(const ObjectAttributeRef& parent);

private:
    float configAmount(const std::string& name) const;
    void readBaseConfig();
    void deliver(SLEconomist& economist, const std::string& name, float amount);
    void announceCapture(std::uint8_t oldOwner, std::uint8_t newOwner);
    void showOwnerOnMap() const;

    std::int32_t mId;
    ObjectAttributeRef mConfig;
    std::uint8_t mPlayerId = NO_PLAYER;
    std::int32_t mBaseId = -1;
    bool mSetUp = false;
    SLEconomicResources mResources;
    TrackedObject mFormations;
    std::vector<std::int32_t> mNeighbours;
    bool mIsMetropoly = false;
    float mCaptureTime = 0.0f;
    float mExtractionRate = 0.0f;
    std::int32_t mInitialPopulation = 0;
    std::int32_t mPopulation = 0;
    float mArea = 0.0f;
};

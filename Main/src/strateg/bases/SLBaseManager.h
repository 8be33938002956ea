#pragma once

#include "ObjectAttribute.h"
#include "SLZoneBases.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class SLBase;
class SLBaseInfoManager;

// The one registry of a campaign's bases: it creates a base when a zone asks
// for one, numbers the bases from 0 in creation order, finds them by id and
// by name and deletes them when the campaign ends.  It also keeps the
// building-order tables of automatic building and whether new bases may be
// founded.  Reached through `theSLBaseManager` while it exists; it answers
// the zones' questions about bases too.  Main thread only.
class SLBaseManager : public SLZoneBases
{
public:
    using BuildOrder = std::vector<std::string>;
    static constexpr const char* OFFENSIVE = "Offensive";
    static constexpr const char* DEFENCE = "Defence";

    // `config` is the game parameters' "Bases": one child per base, named
    // after it.  The building orders come from the game parameters'
    // "Buildings".
    explicit SLBaseManager(const ObjectAttributeRef& config);
    ~SLBaseManager() override;
    SLBaseManager(const SLBaseManager&) = delete;
    SLBaseManager& operator=(const SLBaseManager&) = delete;

    std::int32_t createBase(const std::string& name) override;
    // Null for an id no base has.
    SLBase* getBase(std::int32_t id) const;
    // Exact names only; null when no base has it.
    SLBase* getBaseByName(const std::string& name) const;
    ObjectAttributeRef getBaseConfig(const std::string& name) const override;
    const std::map<std::int32_t, std::unique_ptr<SLBase>>& getBases() const { return mBases; }
    std::int32_t getLastId() const { return mLastId; }

    // The kinds in the order the strategy builds (upgrades) them; null for a
    // strategy other than "Offensive" and "Defence".  A place no kind names
    // is empty.
    const BuildOrder* getBuildOrder(const std::string& strategy) const;
    const BuildOrder* getUpgradeOrder(const std::string& strategy) const;

    bool isFoundationEnabled() const { return mFoundationEnabled; }
    void setFoundationEnabled(bool enabled) { mFoundationEnabled = enabled; }

    // Every base goes with its flag; the next base is 0 again.
    void clear();

    // "BaseManager" under `parent`: every base's record and "Bases", the
    // name and id of every base.  True.
    bool save(const ObjectAttributeRef& parent) const;
    // Recreates the bases "Bases" lists from their records; false without
    // "BaseManager" (nothing is made).  A damaged list entry, a name the
    // game parameters lack and a repeated id are skipped with a warning; a
    // base without its record keeps its constructed values.  Expects an
    // empty manager.
    bool load(const ObjectAttributeRef& parent);

    // People one house takes ("Buildings.House.Tag", read once per manager).
    static std::int32_t getHousePeople();

    bool hasBase(std::int32_t baseId) const override { return getBase(baseId) != nullptr; }
    void setZoneId(std::int32_t baseId, std::int32_t zoneId) override;
    void setMetropoly(std::int32_t baseId, bool metropoly) override;
    void setMainBase(std::int32_t baseId, bool mainBase) override;
    void setPlayerId(std::int32_t baseId, std::uint8_t playerId) override;
    CargoHold* getCargoStore(std::int32_t baseId, std::int32_t kind) override;
    void update(std::int32_t baseId, SLEconomist& economist) override;
    std::string getConfigName(std::int32_t baseId) const override;
    bool getPosition(std::int32_t baseId, Ogre::Vector2& point) const override;

private:
    void buildOrderTables();
    void placeKind(const ObjectAttributeRef& kind, const char* attribute, BuildOrder& order);
    static std::int32_t readHousePeople();
    void loadBase(const std::string& name, const std::string& idText, const ObjectAttributeRef& section);

    // Made before the first base, which files its flag there.
    std::unique_ptr<SLBaseInfoManager> mInfoManager;
    std::int32_t mLastId = -1;
    std::map<std::int32_t, std::unique_ptr<SLBase>> mBases;
    ObjectAttributeRef mConfig;
    std::map<std::string, BuildOrder> mBuildOrders;
    std::map<std::string, BuildOrder> mUpgradeOrders;
    bool mFoundationEnabled = true;
    std::int32_t mHousePeople = 0;
};

extern SLBaseManager* theSLBaseManager;

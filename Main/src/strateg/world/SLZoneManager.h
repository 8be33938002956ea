#pragma once

#include "LuaObject.h"
#include "ObjectAttribute.h"
#include "ScriptGlobalOwner.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class SLZone;
class SLZoneScriptClass;

// All zones of the campaign, numbered densely from 0 in the order of their
// configuration nodes ("Zone1" is zone 0; numbering stops at the first
// missing number), with their neighbours from the neighbour file.  Finds
// zones by id or configuration name, gives scripts "sl_get_zone" and the
// zones' script class, saves the zones as "ZoneManager".  One at a time, reached through `theSLZoneManager`; main
// thread only.
class SLZoneManager : public ScriptGlobalOwner
{
public:
    static constexpr const char* NEIGHBOURS_FILE = "../data/modules/sl/ZonesNeighbours.xml";
    static constexpr const char* SECTION = "ZoneManager";

    // `config` is the "Zones_" node of the game type; null gives a manager
    // without zones (logged).  Reads the neighbour file.
    explicit SLZoneManager(const ObjectAttributeRef& config);
    // The same with a neighbour tree already read (null: no neighbours).
    SLZoneManager(const ObjectAttributeRef& config, const ObjectAttributeRef& neighbours);
    ~SLZoneManager();

    // Null for an id without a zone.
    std::shared_ptr<SLZone> getZone(std::int32_t id) const;
    // -1 for a name no zone's node has.
    std::int32_t getZoneIdByName(const std::string& name) const;
    std::int32_t getLastId() const { return mLastId; }
    const std::vector<std::shared_ptr<SLZone>>& getZones() const { return mZones; }
    const std::string& getConfigName() const { return mConfigName; }
    SLZoneScriptClass* getScriptClass() const { return mScriptClass.get(); }

    // Re-reads every zone from the game parameters' node `name` (another game
    // type's zones); an unknown name is logged and changes nothing.
    void reset(const std::string& name);
    // Every zone without owner and base, waiting for its first owner.
    void clearOwners();

    bool save(const ObjectAttributeRef& parent) const;
    // False without "ZoneManager".  Posts nothing and tells nobody.
    bool load(const ObjectAttributeRef& parent);

    // The script function "sl_get_zone": nil for an unknown name.
    LuaObject getScriptZone(const std::string& name);

private:
    void build(const ObjectAttributeRef& config, const ObjectAttributeRef& neighbours);
    void readNeighbours(SLZone& zone, const ObjectAttributeRef& neighbours) const;

    std::int32_t mLastId = -1;
    std::vector<std::shared_ptr<SLZone>> mZones;
    std::map<std::string, std::int32_t> mNameIndex;
    std::unique_ptr<SLZoneScriptClass> mScriptClass;
    std::string mConfigName;
};

extern SLZoneManager* theSLZoneManager;

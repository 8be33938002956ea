/*
 * Builds the campaign's zones from numbered configuration nodes, owns them and finds them by id or
 * name for the game and for scripts. An id doubles as the position in mZones, so zones are only
 * ever appended and keep their places until the manager is destroyed. Resetting, clearing, saving
 * and loading walk over the zones and leave the work to each of them. The newest manager is the
 * one theSLZoneManager points to.
 */
#include "SLZoneManager.h"

#include "Log.h"
#include "QMCC.h"
#include "SLLevelHost.h"
#include "SLZone.h"
#include "SLZoneScriptClass.h"
#include "ScriptManager.h"
#include "ValueText.h"

SLZoneManager* theSLZoneManager = nullptr;

namespace
{
const char* const ZONE_MANAGER = "SLZoneManager";

// Goes straight to the sink; without one the line is dropped.
void zoneManagerLogLine(const std::string& text)
{
    if (LogSink* sink = getLogSink())
        sink->write(text, 2);
}
}

SLZoneManager::SLZoneManager(const ObjectAttributeRef& config)
{
    build(config, ObjectAttributeRef(loadTree(NEIGHBOURS_FILE)));
}

SLZoneManager::SLZoneManager(const ObjectAttributeRef& config, const ObjectAttributeRef& neighbours)
{
    build(config, neighbours);
}

// The script function goes first, so no script can ask for a zone while the zones are being
// released. The global pointer is cleared only if no later manager has taken it over.
SLZoneManager::~SLZoneManager()
{
    unregisterGlobalWithHelp("sl_get_zone");
    mScriptClass.reset();
    mZones.clear();
    mNameIndex.clear();
    if (theSLZoneManager == this)
        theSLZoneManager = nullptr;
}

void SLZoneManager::build(const ObjectAttributeRef& config, const ObjectAttributeRef& neighbours)
{
    // Set before the zones are built, so code that runs during their construction can already
    // reach the manager.
    theSLZoneManager = this;
    if (ScriptManager* scripts = ScriptManager::getSingletonPtr())
        mScriptClass = std::make_unique<SLZoneScriptClass>(scripts->getCurrentContext());
    if (!config)
        logError(ZONE_MANAGER, "the campaign's configuration has no zones");
    else
        mConfigName = config->getName();
    // Counting stops at the first gap: with "Zone1", "Zone2" and "Zone4" only two zones are made.
    // A null configuration ends the loop at once.
    for (std::int32_t number = 1; config; ++number)
    {
        const ObjectAttributeRef node = getChildObject(config, "Zone" + std::to_string(number), false);
        if (!node)
            break;
        // Ids must rise in step with mZones, since getZone uses the id as an index.
        auto zone = std::make_shared<SLZone>(++mLastId, node);
        readNeighbours(*zone, neighbours);
        mZones.push_back(zone);
        mNameIndex[node->getName()] = zone->getId();
    }
    registerGlobalWithHelp("sl_get_zone", "[table] sl_get_zone ([string] name)", &SLZoneManager::getScriptZone);
}

// Every piece counts, however long the list; a piece that is no whole number
// is a fault of the file, skipped with a warning.
void SLZoneManager::readNeighbours(SLZone& zone, const ObjectAttributeRef& neighbours) const
{
    // The neighbours' table is keyed by the zone's id, not by its configuration name.
    const AttributeRef entry = neighbours ? neighbours->getChild(std::to_string(zone.getId())) : AttributeRef();
    if (!entry)
        return;
    for (const std::string& piece : splitList(entry->toString()))
    {
        int id = 0;
        // Only the number's form is checked here, not whether a zone with that id exists.
        if (parseIntExact(piece, id))
            zone.getNeighbourList().push_back(id);
        else
            logWarning(ZONE_MANAGER, "neighbour '" + piece + "' of zone " + std::to_string(zone.getId())
                                         + " is no zone id");
    }
}

std::shared_ptr<SLZone> SLZoneManager::getZone(std::int32_t id) const
{
    // This also turns the -1 of a failed getZoneIdByName into a null zone.
    if (id < 0 || id > mLastId)
        return std::shared_ptr<SLZone>();
    return mZones[static_cast<std::size_t>(id)];
}

std::int32_t SLZoneManager::getZoneIdByName(const std::string& name) const
{
    const auto found = mNameIndex.find(name);
    return found != mNameIndex.end() ? found->second : -1;
}

void SLZoneManager::reset(const std::string& name)
{
    if (name == mConfigName)
        return;
    const ObjectAttributeRef params = SLLevelHost::get()->getGameParams();
    const ObjectAttributeRef config = params ? getChildObject(params, name, false) : ObjectAttributeRef();
    if (!config)
    {
        zoneManagerLogLine("SLZoneManager::reset() invalid zone name " + name);
        return;
    }
    // Zones are matched by node name and keep their ids and neighbours. One that `config` lacks
    // gets null, so it is reset under its old node.
    for (const std::shared_ptr<SLZone>& zone : mZones)
        zone->reinit(getChildObject(config, zone->getConfigName(), false));
}

void SLZoneManager::clearOwners()
{
    for (const std::shared_ptr<SLZone>& zone : mZones)
        zone->clearOwner();
}

bool SLZoneManager::save(const ObjectAttributeRef& parent) const
{
    const ObjectAttributeRef section = getChildObject(parent, SECTION, true);
    if (!section)
        return false;
    for (const std::shared_ptr<SLZone>& zone : mZones)
        zone->save(section);
    return true;
}

// False means the whole section is absent and no zone was touched; a single zone without a record
// does not count as a failure.
bool SLZoneManager::load(const ObjectAttributeRef& parent)
{
    const ObjectAttributeRef section = parent ? getChildObject(parent, SECTION, false) : ObjectAttributeRef();
    if (!section)
        return false;
    for (const std::shared_ptr<SLZone>& zone : mZones)
        zone->load(section);
    return true;
}

LuaObject SLZoneManager::getScriptZone(const std::string& name)
{
    // An unknown name gives a null zone, which is passed on as a null pointer. The script object
    // is made from a raw pointer, while mZones keeps the zone alive.
    const std::shared_ptr<SLZone> zone = getZone(getZoneIdByName(name));
    if (mScriptClass)
        return mScriptClass->makeScriptObject(zone.get());
    // Reached when there was no script manager at the time the zones were built.
    ScriptManager* scripts = ScriptManager::getSingletonPtr();
    return scripts != nullptr ? scripts->getCurrentContext()->newNil() : LuaObject();
}

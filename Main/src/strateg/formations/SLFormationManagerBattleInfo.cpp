/*
 * Rebuilds formations and their units from a tree of "Formation_<n>" and "Unit_<n>" records. The
 * recorded numbers are not the ids the new objects get, so the walk keeps a map from recorded
 * formation number to new id and resolves parents and air groups through it. A formation enters
 * that map before its units and nested records are read, which lets them refer back to it. Air
 * groups not yet made when their carrier is read are put aside and linked after the walk.
 */
#include "SLFormationManager.h"

#include "Log.h"
#include "SLFormation.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "StringUtils.h"
#include "TreeValues.h"
#include "ValueText.h"

#include <OgreStringConverter.h>

#include <utility>
#include <vector>

namespace
{
const char* const REBUILD_FROM_BATTLE_INFO = "SLFormationManager::createFromBattleInfoRecursive";
const std::string FORMATION_RECORD_PREFIX = "Formation_";
const std::string UNIT_RECORD_PREFIX = "Unit_";
// No modification path of the game is near this long; a longer one comes
// from a damaged or hostile tree and is not walked.
const std::size_t MAX_MODIFICATION_PATH = 512;

bool startsWithPrefix(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The number after the prefix; false (told) for anything but a whole number.
bool readRecordNumber(const std::string& name, std::size_t prefixLength, std::int32_t& number)
{
    int parsed = 0;
    // The size test comes first because substr throws when it starts past the end, and the value
    // of 'ParentFormation' gets here without a prefix test. "Formation_12" with a prefix length of
    // 10 gives 12; a bare "Formation_" is refused. `number` is left as it was on failure.
    if (name.size() <= prefixLength || !parseIntExact(name.substr(prefixLength), parsed))
    {
        logWarning(REBUILD_FROM_BATTLE_INFO, "'" + name + "' carries no number; it is skipped");
        return false;
    }
    number = parsed;
    return true;
}

// How many formations stand above `formation`, counted up to one past the
// limit.
std::size_t rebuildDepthBelow(const SLFormationManager& manager, const SLFormation& formation)
{
    // Gives the number of formations that would stand above a child hung under `formation`: 1 for
    // a root, 2 for a root's child. The cap also ends the walk should the parent links form a
    // ring.
    std::size_t depth = 0;
    for (const SLFormation* above = manager.getFormation(formation.getParentFormation());
         above && depth <= SLFormationManager::MAX_CONTENTS_DEPTH;
         above = manager.getFormation(above->getParentFormation()))
        ++depth;
    return depth + 1;
}

ObjectAttributeRef recordObject(const ObjectAttributeRef& record, const char* name)
{
    return objectChild(record, name, false, REBUILD_FROM_BATTLE_INFO);
}
}

// What one rebuild fills and what it leaves for the end: carriers whose air
// group's number was not yet known when their unit was read.
struct SLFormationManager::BattleInfoRebuild
{
    // The references make the rebuild write straight into the caller's containers. Mind the
    // directions: formationIds goes from recorded number to new id, unitNumbers from new unit id
    // to recorded number, and a pendingAirGroups pair holds a new unit id and a recorded formation
    // number.
    ObjectAttributeRef modifications;
    std::set<std::int32_t>& made;
    std::map<std::int32_t, std::int32_t>& formationIds;
    std::map<std::int32_t, std::int32_t>& unitNumbers;
    std::vector<std::pair<std::int32_t, std::int32_t>> pendingAirGroups;
    bool depthReported = false;
};

void SLFormationManager::createFromBattleInfo(const ObjectAttributeRef& node, const ObjectAttributeRef& modifications,
                                              std::set<std::int32_t>& made,
                                              std::map<std::int32_t, std::int32_t>& formationIds,
                                              std::map<std::int32_t, std::int32_t>& unitNumbers)
{
    if (!node)
        return;
    BattleInfoRebuild rebuild{modifications, made, formationIds, unitNumbers, {}};
    createFromBattleInfoRecursive(node, rebuild, 0);
    // An air group is written after its carrier's units, so its number is
    // known only now; one the tree never made leaves the carrier without.
    for (const auto& [unitId, number] : rebuild.pendingAirGroups)
    {
        // A pending pair (40, 7) with 7 mapped to 112 gives unit 40 the air group 112 and
        // formation 112 the carrier 40.
        const auto found = formationIds.find(number);
        const std::int32_t airGroupId = found != formationIds.end() ? found->second : -1;
        const SharedRef<SLUnit> unit = theSLUnitManager ? theSLUnitManager->getUnit(unitId) : SharedRef<SLUnit>();
        if (!unit)
            continue;
        unit->setAirgroupId(airGroupId);
        if (SLFormation* airGroup = getFormation(airGroupId))
            airGroup->setCarrierId(unitId);
        // The carrier's formation ran updateParams during the walk, before this link existed.
        if (SLFormation* carrierFormation = getFormation(unit->getFormationId()))
            carrierFormation->updateRootParams();
    }
}

void SLFormationManager::createFromBattleInfoRecursive(const ObjectAttributeRef& node, BattleInfoRebuild& rebuild,
                                                       std::size_t depth)
{
    if (depth >= MAX_CONTENTS_DEPTH)
    {
        if (!rebuild.depthReported)
            logError(REBUILD_FROM_BATTLE_INFO, "the formations are nested deeper than "
                                                   + intToString(MAX_CONTENTS_DEPTH) + "; the deeper ones are skipped");
        rebuild.depthReported = true;
        return;
    }
    for (auto it = node->childrenBegin(); it != node->childrenEnd(); ++it)
    {
        if (!startsWithPrefix(it->first, FORMATION_RECORD_PREFIX))
            continue;
        if (it->second->typeCode() != ATTR_OBJECT)
        {
            logWarning(REBUILD_FROM_BATTLE_INFO, "'" + it->first + "' is no object; it is skipped");
            continue;
        }
        rebuildFormationRecord(it->first, ObjectAttributeRef(it->second), rebuild, depth);
    }
}

void SLFormationManager::rebuildFormationRecord(const std::string& name, const ObjectAttributeRef& record,
                                                BattleInfoRebuild& rebuild, std::size_t depth)
{
    std::int32_t number = 0;
    const AttributeRef typeName = record->getChild("Name");
    // A record without a name is dropped silently, together with the units and formations inside
    // it. These checks stand before createEmptyFormation, so a refused record leaves nothing half
    // made.
    if (!typeName)
        return;
    if (typeName->typeCode() == ATTR_OBJECT)
    {
        logWarning(REBUILD_FROM_BATTLE_INFO, "'" + name + "' has an object for its 'Name'; it is skipped");
        return;
    }
    if (!readRecordNumber(name, FORMATION_RECORD_PREFIX.size(), number))
        return;
    const ObjectAttributeRef prototypes =
        mGameParams ? objectChild(mGameParams, "Formations", false, REBUILD_FROM_BATTLE_INFO) : ObjectAttributeRef();
    ObjectAttributeRef prototype =
        prototypes ? objectChild(prototypes, typeName->toString(), false, REBUILD_FROM_BATTLE_INFO) : ObjectAttributeRef();
    // A type the game parameters don't know still gets a formation, from a bare object that
    // carries just its name. createFormation refuses such a type instead.
    if (!prototype)
        prototype = makeObjectAttribute(typeName->toString());
    SLFormation* formation = createEmptyFormation(prototype);
    const std::int32_t id = formation->getId();
    // Entered before the parent, units and children are handled, since they look numbers up here.
    // If two records share a number, the later one takes over the entry while both ids stay in
    // `made`.
    rebuild.formationIds[number] = id;
    assignNumber(formation, 0);
    rebuild.made.insert(id);
    // The parent comes from this value and not from the nesting of the records: a nested record
    // without it stays a root.
    if (const AttributeRef parentName = record->getChild("ParentFormation"))
    {
        std::int32_t parentNumber = -1;
        if (readRecordNumber(parentName->toString(), FORMATION_RECORD_PREFIX.size(), parentNumber))
        {
            const auto mapped = rebuild.formationIds.find(parentNumber);
            // A number the map lacks is tried as an id, so a formation from outside this rebuild
            // can be the parent. With 12 mapped to 57, "Formation_12" finds formation 57. A parent
            // from the tree must therefore be read before its child.
            SLFormation* parent = getFormation(mapped != rebuild.formationIds.end() ? mapped->second : parentNumber);
            // The formation's own number is already mapped, so a record naming itself as parent
            // would find itself; that case is dropped without a warning.
            if (parent && parent != formation && rebuildDepthBelow(*this, *parent) < MAX_CONTENTS_DEPTH)
                parent->attachChild(formation);
            else if (parent && parent != formation)
                logWarning(REBUILD_FROM_BATTLE_INFO, "'" + name + "' would hang deeper than "
                                                         + intToString(MAX_CONTENTS_DEPTH)
                                                         + " formations; it stays a root");
        }
    }
    const ObjectAttributeRef units = recordObject(record, "Units");
    if (units && units->childCount() != 0)
        rebuildUnits(*formation, units, rebuild);
    const ObjectAttributeRef children = recordObject(record, "Formations");
    if (children && children->childCount() != 0)
        createFromBattleInfoRecursive(children, rebuild, depth + 1);
    formation->updateParams();
}

void SLFormationManager::rebuildUnits(SLFormation& formation, const ObjectAttributeRef& units,
                                      BattleInfoRebuild& rebuild)
{
    for (auto it = units->childrenBegin(); it != units->childrenEnd(); ++it)
    {
        std::int32_t number = 0;
        if (!startsWithPrefix(it->first, UNIT_RECORD_PREFIX)
            || !readRecordNumber(it->first, UNIT_RECORD_PREFIX.size(), number))
            continue;
        if (it->second->typeCode() != ATTR_OBJECT)
            logWarning(REBUILD_FROM_BATTLE_INFO, "'" + it->first + "' is no object; it is skipped");
        else
            rebuildUnit(formation, number, ObjectAttributeRef(it->second), rebuild);
    }
}

void SLFormationManager::rebuildUnit(SLFormation& formation, std::int32_t number, const ObjectAttributeRef& record,
                                     BattleInfoRebuild& rebuild)
{
    const AttributeRef modification = record->getChild("Modification");
    if (!modification)
    {
        logWarning(REBUILD_FROM_BATTLE_INFO, "Cannot get 'Modification' attribute for unit!");
        return;
    }
    const std::string path = modification->toString();
    const ObjectAttributeRef modificationNode =
        rebuild.modifications && path.size() <= MAX_MODIFICATION_PATH
            ? getAttributeByPath<ObjectAttribute>(rebuild.modifications, AttributePath(path), false)
            : ObjectAttributeRef();
    if (!modificationNode)
    {
        logWarning(REBUILD_FROM_BATTLE_INFO, "Cannot get modification " + path + "!");
        return;
    }
    const std::vector<std::string> pieces = Ogre::StringUtil::split(path, ".");
    // The unit type is the first two pieces of the path: "A.B.C.D" gives "A.B". A path of one
    // piece is passed whole.
    const std::string typePath = pieces.size() >= 2 ? pieces[0] + "." + pieces[1] : path;
    const std::int32_t unitId = theSLUnitManager ? theSLUnitManager->createUnit(typePath, modificationNode, -1) : -1;
    const SharedRef<SLUnit> unit = theSLUnitManager ? theSLUnitManager->getUnit(unitId) : SharedRef<SLUnit>();
    if (!unit)
    {
        logWarning(REBUILD_FROM_BATTLE_INFO, "Failed to create unit!");
        return;
    }
    rebuild.unitNumbers[unitId] = number;
    formation.addUnit(unitId, true);
    theSLUnitManager->assignNumber(*unit, 0);
    const std::int32_t airGroup = readChildValue<IntegerAttribute>(record, "AirgroupId", -1, false, REBUILD_FROM_BATTLE_INFO);
    // -1 covers both a missing value and a recorded lack of an air group. A number not yet mapped
    // waits for the end of createFromBattleInfo; a mapped one is linked at once, on both sides.
    if (airGroup != -1)
    {
        const auto mapped = rebuild.formationIds.find(airGroup);
        if (mapped == rebuild.formationIds.end())
            rebuild.pendingAirGroups.emplace_back(unitId, airGroup);
        else if (SLFormation* group = getFormation(mapped->second))
        {
            unit->setAirgroupId(mapped->second);
            group->setCarrierId(unitId);
        }
    }
    const ObjectAttributeRef rack = unit->getKind() == 0 ? recordObject(record, "Rack") : ObjectAttributeRef();
    const AttributeRef variant = rack ? rack->getChild("Variant") : AttributeRef();
    // The type is tested first so that a missing or odd variant leaves the rack as it is, rather
    // than setting the default 0. The range test must precede the cast, which would turn 256 into
    // 0.
    if (variant && variant->typeCode() == ATTR_INTEGER)
    {
        const std::int32_t value = readChildValue<IntegerAttribute>(rack, "Variant", 0, false, REBUILD_FROM_BATTLE_INFO);
        if (value >= 0 && value <= 255)
            unit->setRackVariant(static_cast<std::uint8_t>(value), true);
        else
            logWarning(REBUILD_FROM_BATTLE_INFO, "rack variant " + intToString(value) + " is out of range; skipped");
    }
}

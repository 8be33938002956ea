// The starting forces handed to the placer: which formation lies inside
// which, the template each root formation takes, who carries each plane,
// each player's stock, and the slot each created unit takes in its
// formation's template.

#include "BattlePlacer.h"

#include "AINode.h"
#include "ConfigValues.h"
#include "Log.h"
#include "QMCC.h"
#include "TLAirstripUnit.h"
#include "TLCannonUnit.h"
#include "TLPlacerHost.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"
#include "ValueReaders.h"

#include "OgreExt/Exception.h"
#include "OgreExt/Math.h"

#include <OgreStringConverter.h>

#include <algorithm>
#include <vector>

namespace
{
const char* const PARSE_FORMATION = "BattlePlacer::parseFormationStartingTree";
const char* const HAVE_PARENT = "BattlePlacer::isFormationHaveParent";
const char* const PARSE_UNIT = "BattlePlacer::parseUnitStartingTree";
const char* const PARSE_PLAYER = "BattlePlacer::parsePlayerStartingTree";
const char* const PLANE_BASING = "getPlaneBasing";
const char* const ADD_OWNER = "BattlePlacer::addPlaneOwner";
const char* const LOAD_TEMPLATES = "BattlePlacer::loadFormationTemplates";
const char* const REGISTER_UNIT = "BattlePlacer::registerUnit";
const char* const TEMPLATE_LIST = "res://FormationsTemplates.xml";
// Holds for each player and for planes and ships separately, so a player can have up to 100 of
// both in the queue.
constexpr std::int32_t INITIAL_DEPLOY_LIMIT = 100;

// Shared by every placer of the process: the list is read once, and the
// slot counting restarts only when another player's formations come.
AttributeRef& templateList()
{
    // Empty until findSlot first needs it. The reference lets findSlot fill it in place, and as
    // long as it is empty the next search tries the load again.
    static AttributeRef list;
    return list;
}

std::int32_t& previousTemplatesPlayer()
{
    // Starting at 0 means that the first formations of player 0 do not clear the slot counts,
    // while those of another player do.
    static std::int32_t player = 0;
    return player;
}

// Guns load their class parameters at their first step.  While one still
// waits, the unit it is mounted on reads its own again and applies its
// upgrades again: once, however many guns wait, since every application
// multiplies the explosive weight by the technology's factor once more.
void rereadWhileGunsWait(TLUnit& unit)
{
    std::vector<TLUnit*> subUnits;
    unit.collectSubUnits(subUnits);
    const bool waiting = std::any_of(subUnits.begin(), subUnits.end(), [](const TLUnit* sub) {
        const auto* gun = sub != nullptr && sub->isCannon() ? dynamic_cast<const TLCannonUnit*>(sub) : nullptr;
        return gun != nullptr && gun->mNeedInitParams;
    });
    if (!waiting)
        return;
    // The parameters are read before the upgrades go on, because the upgrades work on the values
    // just read.
    unit.loadClassParams();
    unit.applyUpgrades();
}

ObjectAttributeRef recordObject(const AttributeRef& attribute)
{
    // An attribute of another type becomes an empty reference, so callers test for null alone
    // before they look for children.
    return attribute && attribute->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(attribute) : ObjectAttributeRef();
}

AttributeRef childOf(const AttributeRef& record, const std::string& name)
{
    const ObjectAttributeRef object = recordObject(record);
    return object ? object->getChild(name) : AttributeRef();
}

std::int32_t childInt(const AttributeRef& record, const std::string& name)
{
    // A missing child, and a record that is no object, both give -1, which the registration code
    // takes as "none" for airgroup, formation and player numbers.
    return getIntValue(childOf(record, name), -1);
}

std::string childText(const AttributeRef& record, const std::string& name, const std::string& fallback)
{
    return getStringValue(childOf(record, name), fallback);
}

std::string nameOf(const AttributeRef& record) { return record ? record->getName() : std::string(); }

ObjectAttributeRef gameParams()
{
    TLUnitHost* host = TLUnitHost::get();
    return host != nullptr ? host->getGameParams() : ObjectAttributeRef();
}

AttributeRef gameParam(const std::string& path)
{
    const ObjectAttributeRef params = gameParams();
    return params ? params->findByDottedPath(path) : AttributeRef();
}

// The number after the first "_", for names whose number must be there.
std::int32_t requiredId(const std::string& name, bool& ok)
{
    // The flag tells a name without a number apart from a parsed value. Text that is no number, as
    // in "Formation_x", still counts as present and gives 0.
    const Ogre::StringVector parts = Ogre::StringUtil::split(name, "_");
    ok = parts.size() >= 2;
    return ok ? BattlePlacer::parseIdFromName(name) : -1;
}

// The name without its last `count` "_" parts; empty when nothing is left.
std::string withoutLastParts(const std::string& name, std::size_t count)
{
    // For "A_B_C" a count of 2 leaves "A"; a count of 3 finds no "_" for the last cut and gives
    // the empty text.
    std::string cut = name;
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::size_t at = cut.rfind('_');
        if (at == std::string::npos)
            return std::string();
        cut.erase(at);
    }
    return cut;
}

// The type is the number, as text, kept in the game parameters for the name without its last two
// parts: "A_B_C_D" reads "UnitsType.A_B.Num". When that entry is missing the text is "-1"; a name
// of fewer than three parts gives the empty text.
std::string formationTypeText(const std::string& name)
{
    if (Ogre::StringUtil::split(name, "_").size() < 3)
        return std::string();
    const std::string prefix = withoutLastParts(name, 2);
    return std::to_string(getIntValue(gameParam("UnitsType." + prefix + ".Num"), -1));
}

std::size_t planesOn(const TLAirstripUnit& strip)
{
    std::vector<TLUnit*> planes;
    strip.collectParkedPlanes(planes, true, false);
    return planes.size();
}

// The template's unit type; a template without one takes no slot and is
// told once.
std::int32_t unitTypeOf(const TLUnit& unit)
{
    // The path follows the ship flag alone, so a unit without it is looked up among the airplanes.
    // A ship of template T reads "Ships.T.Type".
    const std::string path =
        std::string((unit.Flags & TLUnit::UF_SHIP) != 0 ? "Ships." : "Airplanes.") + unit.TemplateName + ".Type";
    const AttributeRef type = gameParam(path);
    if (!type)
    {
        static std::set<std::string> told;
        // The insertion succeeds only the first time a path comes, which limits the log to one
        // line for each path in the whole process.
        if (told.insert(path).second)
            logError(REGISTER_UNIT, "no unit type " + path + ": the unit takes no slot");
        return -1;
    }
    return getIntValue(type, -1);
}
}

// The number is the second "_" part: "Formation_12" and "Formation_12_A" both give 12. A name
// without a second part gives -1, and a second part that is no number gives 0, so the two cases
// remain distinct.
std::int32_t BattlePlacer::parseIdFromName(const std::string& name)
{
    if (name.empty())
        return -1;
    const Ogre::StringVector parts = Ogre::StringUtil::split(name, "_");
    if (parts.size() < 2)
        return -1;
    return Ogre::StringConverter::parseInt(parts[1], 0);
}

// Records one link from a formation to its parent, with -1 for a root. The same link may come
// twice, but a different parent for a known formation throws, since isFormationHaveParent relies
// on one way up from each formation.
void BattlePlacer::parseFormationStartingTree(const ObjectAttributeRef& record)
{
    const std::int32_t id = parseIdFromName(nameOf(record));
    const std::int32_t parent = parseIdFromName(childText(record, "ParentFormation", std::string()));
    const auto found = mFormationParents.find(id);
    if (found != mFormationParents.end() && found->second != parent)
        QM_THROW(9,
                 " Already registered formation parent for: " + std::to_string(id) + " old parent is " +
                     std::to_string(found->second) + " new parent is " + std::to_string(parent),
                 PARSE_FORMATION);
    mFormationParents[id] = parent;
    logInfo(PARSE_FORMATION, "Parent formation for: " + std::to_string(id) + " is " + std::to_string(parent));
}

// Climbs the links left by parseFormationStartingTree until it meets the wanted parent. A
// formation counts as its own parent. With 7 inside 3 and 3 inside 1, the question (7, 1) goes
// from 7 to 3 and finds 1 there. A formation without a recorded link throws, so the links on the
// way up must be recorded before the question is asked.
bool BattlePlacer::isFormationHaveParent(std::int32_t formation, std::int32_t parent) const
{
    // A chain longer than the recorded formations must come back on itself.
    const std::size_t longest = mFormationParents.size() + 1;
    const std::int32_t start = formation;
    for (std::size_t steps = 0;; ++steps)
    {
        // Reaching -1 means the climb has passed a root. The test must precede the comparisons
        // below: otherwise a wanted parent of -1 would match the -1 stored for any root.
        if (formation == -1 || parent == -1)
            return false;
        if (formation == parent)
            return true;
        const auto found = mFormationParents.find(formation);
        if (found == mFormationParents.end())
            QM_THROW(9, "Have not parent info for formation: " + std::to_string(formation), HAVE_PARENT);
        if (found->second == formation)
            QM_THROW(9, "Have self as parent for formation: " + std::to_string(formation), HAVE_PARENT);
        if (found->second == parent)
            return true;
        if (steps > longest)
            QM_THROW(9, "Have cycle in parents of formation: " + std::to_string(start), HAVE_PARENT);
        formation = found->second;
    }
}

// Sorts one unit record into the lists that settleStartingPlanes matches later: planes to be given
// an owner, and ships that lead an air group. Units of neither sort are passed over, but a record
// without a modification stops the parse.
void BattlePlacer::parseUnitStartingTree(const ObjectAttributeRef& record, std::list<AttributeRef>& planes,
                                         std::list<AttributeRef>& ships)
{
    const std::string modification = childText(record, "Modification", std::string());
    if (modification.empty())
        QM_THROW(9, " Modification is empty ", PARSE_UNIT);
    const Ogre::StringVector parts = Ogre::StringUtil::split(modification, ".");
    if (parts.empty())
        QM_THROW(9, " Modification is wrong: " + modification, PARSE_UNIT);
    const std::string name = nameOf(record);
    if (parts[0] == "Airplanes")
    {
        // Owners are kept by plane name, so a second record of the same name is logged and
        // dropped, and the first one stays.
        const bool known = std::any_of(planes.begin(), planes.end(),
                                       [&name](const AttributeRef& plane) { return nameOf(plane) == name; });
        if (known)
            logError(PARSE_UNIT, "Already register this airplane");
        else
            planes.push_back(record);
        logInfo(PARSE_UNIT, "Plane: " + name + " ( " + modification + ")");
    }
    else if (parts[0] == "Ships")
    {
        const std::int32_t airgroup = childInt(record, "AirgroupId");
        // A ship without an air group number can carry none of the starting planes here, so it is
        // left out of the matching.
        if (airgroup == -1)
            return;
        ships.push_back(record);
        logInfo(PARSE_UNIT, "Ship with airgroup: " + name + " ( " + modification + ")" + " airgroup: " +
                                std::to_string(airgroup));
    }
}

std::string getPlaneBasing(const AttributeRef& record)
{
    const std::string modification = getStringValue(childOf(record, "Modification"), std::string());
    const Ogre::StringVector parts = Ogre::StringUtil::split(modification, ".");
    if (parts.size() < 2)
        QM_THROW(9, " Modification is wrong: " + modification, PLANE_BASING);
    // The middle part of the modification names the template: "Airplanes.X.Y" reads
    // "Airplanes.X.Basing".
    const AttributeRef basing = gameParam("Airplanes." + parts[1] + ".Basing");
    return basing ? basing->toString() : std::string();
}

// Walks the tree depth first. The inner calls only gather formation links, planes and air group
// ships; the outermost call, at depth 0, then settles the owners. Callers from outside must
// therefore start with depth 0, or the planes stay in the list unsettled.
void BattlePlacer::parsePlayerStartingTree(const ObjectAttributeRef& tree, std::int32_t depth)
{
    if (!tree)
        return;
    for (auto it = tree->childrenBegin(); it != tree->childrenEnd(); ++it)
    {
        const ObjectAttributeRef child = recordObject(it->second);
        if (!child)
            continue;
        // The unit test comes first and ends the visit, so nothing below a unit is walked. A
        // formation is recorded and then walked like any other object, because its units and inner
        // formations lie below it.
        if (it->first.find("Unit_") != std::string::npos)
        {
            parseUnitStartingTree(child, mStartingPlanes, mStartingAirgroupShips);
            continue;
        }
        if (it->first.find("Formation_") != std::string::npos)
            parseFormationStartingTree(child);
        parsePlayerStartingTree(child, depth + 1);
    }
    if (depth != 0)
        return;
    // This waits for the whole tree: a ship may stand after its planes, and isFormationHaveParent
    // throws for a formation whose link is not yet recorded. Both lists are emptied afterwards so
    // that the next tree starts without this one's records.
    settleStartingPlanes();
    mStartingPlanes.clear();
    mStartingAirgroupShips.clear();
}

void BattlePlacer::collectFreeAirstrips(std::vector<TLAirstripUnit*>& land, std::vector<TLAirstripUnit*>& water)
{
    if (theTLUnitManager == nullptr)
        return;
    for (const auto& entry : theTLUnitManager->getUnits())
    {
        TLUnit* unit = entry.second.get();
        // A strip with a top parent belongs to another unit, and its planes are matched through
        // air groups instead. Only strips that stand by themselves are offered here.
        if (unit == nullptr || (unit->Flags & TLUnit::UF_AIRSTRIP) == 0 || unit->getTopParent() != nullptr)
            continue;
        auto* strip = dynamic_cast<TLAirstripUnit*>(unit);
        if (strip == nullptr)
            continue;
        // Basing 1 goes to the land list and 2 to the water list; a strip of another basing type
        // is in neither and gets no starting plane.
        const std::int32_t basing = strip->getBasingType();
        if (basing == 1)
            land.push_back(strip);
        else if (basing == 2)
            water.push_back(strip);
    }
}

TLAirstripUnit* BattlePlacer::findLeastLoadedAirstrip(const std::vector<TLAirstripUnit*>& strips,
                                                      std::int32_t player)
{
    return findLeastLoadedAirstrip(strips, [player](const TLAirstripUnit& strip) {
        return strip.getPlayerId() == player;
    });
}

TLAirstripUnit* BattlePlacer::findLeastLoadedAirstrip(const std::vector<TLAirstripUnit*>& strips,
                                                      const std::function<bool(const TLAirstripUnit&)>& take)
{
    TLAirstripUnit* best = nullptr;
    std::size_t bestLoad = 0;
    for (TLAirstripUnit* strip : strips)
    {
        if (!take(*strip))
            continue;
        const std::size_t load = planesOn(*strip);
        // The strict comparison keeps the earlier strip on a tie: loads of 3, 1 and 1 choose the
        // second. The null test lets the first accepted strip in whatever its load, and null
        // remains when none is accepted.
        if (best == nullptr || load < bestLoad)
        {
            best = strip;
            bestLoad = load;
        }
    }
    return best;
}

// Gives each gathered plane an owner in one of two ways. Planes based on land or as flying boats
// go to their player's least loaded strip of that sort; the others go to the ship whose air group
// formation encloses theirs. The plane's own record must name its player, or the settling throws.
void BattlePlacer::settleStartingPlanes()
{
    std::vector<TLAirstripUnit*> land;
    std::vector<TLAirstripUnit*> water;
    collectFreeAirstrips(land, water);
    for (const AttributeRef& plane : mStartingPlanes)
    {
        const std::string basing = getPlaneBasing(plane);
        const std::int32_t formation = childInt(plane, "FormationId");
        const std::int32_t player = childInt(plane, "PlayerId");
        if (player == -1)
            QM_THROW(9, " Unknown player id for plane: " + nameOf(plane), PARSE_PLAYER);
        // The empty owner makes an entry even for a plane that nobody will carry. It also checks
        // the name: a plane that already has an owner from an earlier tree throws here.
        addPlaneOwner(plane, std::string());
        if (basing == "Land" || basing == "FlyBoat")
        {
            TLAirstripUnit* strip = findLeastLoadedAirstrip(basing == "Land" ? land : water, player);
            // Without a fitting strip the plane keeps its empty owner, and registerUnit then files
            // it like a unit that stands alone.
            if (strip == nullptr)
                continue;
            addPlaneOwner(plane, strip->getName());
            // The call comes after addPlaneOwner because it is handed the stored entry, which by
            // then holds both the strip's name and the plane's record.
            onOwnerUnitCreateDone(mPlaneOwners[nameOf(plane)], player);
            continue;
        }
        // The search does not stop at the first match, so a plane enclosed by the air groups of
        // two ships with different names throws in addPlaneOwner. A plane without a formation
        // matches no ship.
        for (const AttributeRef& ship : mStartingAirgroupShips)
            if (isFormationHaveParent(formation, childInt(ship, "AirgroupId")))
                addPlaneOwner(plane, nameOf(ship));
    }
}

bool BattlePlacer::addPlaneOwner(const AttributeRef& plane, const std::string& owner)
{
    const std::string name = nameOf(plane);
    PlaneOwner& entry = mPlaneOwners[name];
    // An empty owner may be replaced by a named one and the same name may come again; changing or
    // clearing a named owner throws.
    if (!entry.mOwnerName.empty() && entry.mOwnerName != owner)
        QM_THROW(9,
                 "Already have owner for plane: " + name + " old owner is " + entry.mOwnerName + " new owner is " +
                     owner,
                 ADD_OWNER);
    entry.mOwnerName = owner;
    entry.mPlaneInfo = plane;
    if (!owner.empty())
        logInfo(ADD_OWNER, "Owner for plane " + name + " is " + owner);
    return true;
}

// Takes one formation record: a root gets its template loaded and remembered by number, and each
// numbered formation gets its info entry. findSlot later reaches the template through
// rootTemplateOf, so formations are to be loaded before the created units that take slots in them.
void BattlePlacer::loadFormationTemplates(std::int32_t player, const ObjectAttributeRef& record)
{
    bool named = false;
    const std::int32_t id = requiredId(nameOf(record), named);
    const std::string parentName = childText(record, "ParentFormation", std::string());
    bool parented = true;
    // An empty parent name is the normal mark of a root and gives -1 with the flag still true; a
    // parent name that is there but has no number is refused below.
    const std::int32_t parent = parentName.empty() ? -1 : requiredId(parentName, parented);
    if (!named || !parented)
    {
        logError(LOAD_TEMPLATES, "formation without a number: " + nameOf(record) + " parent " + parentName);
        return;
    }
    const std::string name = childText(record, "Name", std::string());
    if (player != previousTemplatesPlayer())
    {
        previousTemplatesPlayer() = player;
        mCurrentFormationsCount.clear();
    }
    if (parent == -1)
    {
        // The template is also kept as the current one, which rootTemplateOf falls back on for
        // units whose root has none under its number.
        mCurrentRootFormation = loadRootTemplate(name);
        if (id >= 0)
            mRootTemplates[id] = mCurrentRootFormation;
    }
    // The first entry for a number stays; a later record of the same formation does not replace
    // it.
    if (id >= 0 && mFormationsInfo.count(id) == 0)
        mFormationsInfo[id] =
            SharedRef<FormationInfo>(new FormationInfo(static_cast<std::uint8_t>(player), parent, formationTypeText(name)));
}

// Tries the full name, then the name without its last part, then one of three general templates.
// "A_B_C" tries "A_B_C" and then "A_B".
AttributeRef BattlePlacer::loadRootTemplate(const std::string& name)
{
    if (AttributeRef found = QMCC::restoreObject("res://" + name + ".xml"))
        return found;
    // A name of fewer than three parts has no shorter family name.
    const std::string shorter =
        Ogre::StringUtil::split(name, "_").size() >= 3 ? withoutLastParts(name, 1) : std::string();
    if (!shorter.empty())
        if (AttributeRef found = QMCC::restoreObject("res://" + shorter + ".xml"))
            return found;
    // Cutting the fraction off a value from 1.001 to 3.999 gives 1, 2 or 3 in nearly equal shares
    // and cannot give 4. The number is drawn only when both names have failed.
    const int k = static_cast<int>(OgreExt::Math::RangeRandom(1.001f, 3.999f));
    return QMCC::restoreObject("res://MiscShip_Division_" + std::to_string(k) + ".xml");
}

// Files a unit that is to be created later. The record enters the player's stock and his delayed
// units, is marked when it belongs to an air group, and otherwise joins the queue for the first
// deployment. The mark is set from either side, so planes may be registered before or after their
// ship.
void BattlePlacer::registerUnit(const AttributeRef& record, std::uint8_t player, AINode* node)
{
    if (!isPlayerNumber(player))
    {
        logError(REGISTER_UNIT, "no player " + std::to_string(player) + " for " + nameOf(record));
        return;
    }
    // The fallback text has no dot, so a record without a modification ends up with no kind and no
    // template: it is filed, but not queued.
    const std::string modification = childText(record, "Modification", "No mod !");
    const Ogre::StringVector parts = Ogre::StringUtil::split(modification, ".");
    const std::string kind = parts.size() >= 2 ? parts[0] : std::string();
    const std::string templateName = parts.size() >= 2 ? parts[1] : std::string();
    // A plane with an owner comes with its carrier or airfield, so it enters neither the stock nor
    // the delayed units.
    if (kind == "Airplanes" && !getPlaneOwner(nameOf(record)).empty())
        return;
    const SharedRef<DelayedUnitInfo> delayed(new DelayedUnitInfo(record, player, node));
    if (!templateName.empty())
    {
        // The template's parameters are loaded first because the class is read from them on the
        // next line; getPlacementPriority compares that text with the class names.
        TLUnitManager::initBasicParamsForUnitFromFile(templateName, std::string());
        if (const TLUnitTemplateInfo* info = TLUnitManager::getTemplateInfo(templateName))
            delayed->mUnitClass = info->Icon;
    }
    changeUnitsQuantity(player, modification, 1);
    const std::int32_t airgroup = childInt(record, "AirgroupId");
    const std::int32_t formation = childInt(record, "FormationId");
    // This runs before the ship itself is filed, so the pass over the filed records cannot mark
    // the ship as a member of its own group.
    if (airgroup >= 0)
        takeIntoAirgroup(airgroup, player);
    else
        delayed->mIsInAirgroup = std::any_of(mAirgroups.begin(), mAirgroups.end(), [&](std::int32_t group) {
            return isFormationHaveParent(formation, group);
        });
    // The record is filed before it is queued: the queue holds a bare pointer, and the shared
    // reference kept here is what keeps the object alive.
    mDelayedUnitsByPlayer[player].emplace(modification, delayed);
    if (!delayed->mIsInAirgroup)
        queueForInitialDeploy(*delayed, kind == "Airplanes" ? 1 : kind == "Ships" ? 2 : 0);
    // The node waits, since its unit does not exist yet.
    if (node != nullptr)
        node->setHold(true);
}

// The records of the air group's planes already filed wait for their
// carrier and leave the stock the player may bring by hand.
void BattlePlacer::takeIntoAirgroup(std::int32_t airgroup, std::uint8_t player)
{
    // Each group is listed once; registerUnit checks later records against this list.
    if (std::find(mAirgroups.begin(), mAirgroups.end(), airgroup) == mAirgroups.end())
        mAirgroups.push_back(airgroup);
    for (const auto& entry : mDelayedUnitsByPlayer[player])
    {
        DelayedUnitInfo& filed = *entry.second;
        const std::int32_t formation = childInt(filed.mInfo, "FormationId");
        if (!isFormationHaveParent(formation, airgroup))
            continue;
        logInfo(REGISTER_UNIT, "Form: " + std::to_string(airgroup) + " is parent for: " + std::to_string(formation));
        filed.mIsInAirgroup = true;
        const std::string modification = childText(filed.mInfo, "Modification", std::string());
        // The cast turns a negative count into a very large one, -1 into 4294967295, so one
        // comparison can refuse both a negative count and one above the bound.
        if (static_cast<std::uint32_t>(getUnitsQuantity(filed.mPlayerID, modification)) > STOCK_BOUND)
            QM_THROW(9, " mUnitsQuantityByPlayer[delayedUnitInfo->mPlayerID] <= 0 ", REGISTER_UNIT);
        changeUnitsQuantity(filed.mPlayerID, modification, -1);
    }
}

void BattlePlacer::queueForInitialDeploy(DelayedUnitInfo& record, std::int32_t kind)
{
    if (kind == 0)
        return;
    UnitsCount& counts = mInitialUnitsCount[record.mPlayerID];
    std::int32_t& count = kind == 1 ? counts.planes : counts.ships;
    // The count is compared before it grows, so values 0 to 99 let a record in. The 101st finds
    // 100 and stays out of the queue, yet is still counted.
    if (count++ < INITIAL_DEPLOY_LIMIT)
        mInitialUnits[record.mPlayerID].push_back(&record);
}

// Takes a unit that already exists. It is placed under its formation in its player's active zone
// and then asks findSlot for a position; a unit left without one goes to the list of planes or of
// undeployed units. A plane that has an owner is skipped, as in the other overload.
void BattlePlacer::registerUnit(TLUnit* unit, const AttributeRef& record)
{
    if (unit == nullptr)
        return;
    const std::int32_t formation = childInt(record, "FormationId");
    const bool plane = (unit->Flags & TLUnit::UF_IS_PLANE) != 0;
    if (plane && !getPlaneOwner(unit->getName()).empty())
        return;
    std::string zone;
    if (isPlayerNumber(unit->getPlayerId()))
        zone = mActiveZoneNames[static_cast<std::size_t>(unit->getPlayerId())];
    else
        logError(REGISTER_UNIT, "unit->getPlayerID() < 0 || unit->getPlayerID() > 7");
    const SharedRef<UnitPlacement> placement(new UnitPlacement(unit, zone));
    mUnits.emplace(formation, placement);
    const std::int32_t type = unitTypeOf(*unit);
    linkAirgroup(*unit, childInt(record, "AirgroupId"));
    // A negative type skips findSlot altogether, so a unit without a type uses up no slot number.
    if (type < 0 || !findSlot(*placement, type, rootTemplateOf(formation)))
        (plane ? mPlanes : mUndeployedUnits).push_back(unit);
    rereadWhileGunsWait(*unit);
}

// The unit's first airstrip stands for the whole group; a later unit with the same group number
// takes its place.
void BattlePlacer::linkAirgroup(TLUnit& unit, std::int32_t airgroup)
{
    if (airgroup < 0)
        return;
    const std::vector<TLUnit*> strips = unit.getAirstrips();
    if (!strips.empty())
        mAirgroupsLinks[airgroup] = strips.front();
}

AttributeRef BattlePlacer::rootTemplateOf(std::int32_t formation) const
{
    // A parent chain that loops back would never end: each formation counts once.
    std::set<std::int32_t> seen;
    std::int32_t root = formation;
    // A failed insertion means the formation was met before, and the climb stops there. For 7
    // inside 3, with 3 a root, it ends at 3. A parent without an info entry also ends it and is
    // looked up as the root.
    for (auto found = mFormationsInfo.find(root); found != mFormationsInfo.end() && seen.insert(root).second;
         found = mFormationsInfo.find(root))
    {
        if (found->second->mParentID < 0)
            break;
        root = found->second->mParentID;
    }
    const auto known = mRootTemplates.find(root);
    return known != mRootTemplates.end() ? known->second : mCurrentRootFormation;
}

// Numbers the unit within its zone and slot group, then looks for that number's position, first in
// the root's template and then in the general list. The counts are cleared only when
// loadFormationTemplates meets another player, so a player's formations in one zone go on counting
// together.
bool BattlePlacer::findSlot(UnitPlacement& placement, std::int32_t type, const AttributeRef& root)
{
    // A type without an entry in the map forms a group under its own number.
    const auto mapped = mSlotGroupByType.find(type);
    const std::int32_t group = mapped != mSlotGroupByType.end() ? mapped->second : type;
    placement.mUnitType = group;
    std::int32_t& count = mCurrentFormationsCount[placement.mUnitZone][std::to_string(group)];
    // The number is spent even when no slot is found. The third unit of group 2 in a zone reads
    // "2.Unit3.Translate".
    placement.mUnitNumInFormation = ++count;
    const std::string path = std::to_string(group) + ".Unit" + std::to_string(count) + ".Translate";
    AttributeRef slot;
    if (const ObjectAttributeRef tree = recordObject(root))
        slot = tree->findByDottedPath(path);
    if (!slot)
    {
        if (!templateList())
            templateList() = QMCC::restoreObject(TEMPLATE_LIST);
        if (const ObjectAttributeRef list = recordObject(templateList()))
            for (auto it = list->childrenBegin(); it != list->childrenEnd() && !slot; ++it)
                if (const ObjectAttributeRef formation = recordObject(it->second))
                    slot = formation->findByDottedPath(path);
    }
    // The placement keeps its group and number, its position stays zero, and registerUnit puts the
    // unit on a waiting list.
    if (!slot)
        return false;
    placement.mRelativePosition = readVector3(recordObject(slot), Ogre::Vector3::ZERO);
    return true;
}

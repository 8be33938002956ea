/*
 * Turns prototypes from the game parameters into trees of live formations, and sums up the same
 * contents into templates without making anything. createFormation, createAirGroup and
 * createFormationFromNode hand a prototype to createFormationTree, which walks the contents lines:
 * a child line recurses, a unit line adds to the staff and, given a country, makes units.
 * buildFormationTemplate does the matching walk for getFormationTemplate, whose results are
 * cached, saved and loaded. Both walks pass one ContentsChain along, which stops contents that
 * nest themselves or go too deep.
 */
#include "SLFormationManager.h"

#include "Log.h"
#include "SLFormation.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "StringUtils.h"
#include "TreeValues.h"

#include <OgreStringConverter.h>

#include <algorithm>

namespace
{
const char* const CREATE_FORMATION = "SLFormationManager::createFormation";
const char* const FORMATION_TEMPLATE = "SLFormationManager::getFormationTemplate";
// saveTemplates writes under this name and loadTemplates reads it back; a changed name would leave
// the templates of existing saves unread.
const char* const TEMPLATES = "Templates";
const char* const TEMPLATES_LOAD = "SLFormationManager::load";
// A content line's count is a byte in the game parameters' own terms; a
// larger one is a typo that would make formations by the thousand.
const std::int32_t MAX_CONTENTS_COUNT = 255;

bool isChildContentsLine(const ObjectAttributeRef& line)
{
    return getStringAttribute(line, "ChildTable", "") == "Formations";
}

std::int32_t contentsLineCount(const ObjectAttributeRef& line, const char* function)
{
    const std::int32_t count = readChildValue<IntegerAttribute>(line, "Count", 0, false, function);
    if (count >= 0 && count <= MAX_CONTENTS_COUNT)
        return count;
    // A count of 300 becomes 255 and -4 becomes 0. A missing count reads as the default 0, which
    // passes as valid, and the line then makes nothing.
    logWarning(function, "contents line '" + line->getName() + "' has the count " + intToString(count)
                             + "; it is taken as " + intToString(std::clamp(count, 0, MAX_CONTENTS_COUNT)));
    return std::clamp(count, 0, MAX_CONTENTS_COUNT);
}

// The country a formation type's name ends in ("Fleet_usa" is the USA's).
std::uint8_t templateCountry(const std::string& typeName)
{
    const std::size_t cut = typeName.rfind('_');
    // A name without an underscore is used whole. With the main menu active the answer is 1 for
    // "usa" and 2 for the rest; otherwise the main AI is asked, and 255 stands in when there is
    // none.
    const std::string piece = cut == std::string::npos ? typeName : typeName.substr(cut + 1);
    if (SLLevelHost::get()->isMainMenuActive())
        return piece == "usa" ? 1 : 2;
    return theSLMainAI != nullptr ? theSLMainAI->getCountryId(piece) : std::uint8_t(255);
}
}

// The prototypes being built, from the outermost in: a name met again on the
// way down would nest itself without end, and a chain deeper than the limit
// is no formation anybody meant.  The first such line of a build is told
// once; every such line is skipped.
class SLFormationManager::ContentsChain
{
public:
    explicit ContentsChain(const char* function) : mFunction(function) {}

    // A true result must be paired with one leave(), while a refusal pushes nothing and must not
    // be. Names count as long as they are being built: with A on the chain, B may be entered, left
    // and entered again, but A inside B is refused.
    bool enter(const std::string& name)
    {
        const bool loops = std::find(mNames.begin(), mNames.end(), name) != mNames.end();
        if (!loops && mNames.size() < MAX_CONTENTS_DEPTH)
        {
            mNames.push_back(name);
            return true;
        }
        if (!mReported)
            logError(mFunction, "the contents of '" + (mNames.empty() ? name : mNames.front()) + "' nest '" + name
                                    + (loops ? "' inside itself" : "' deeper than " + intToString(MAX_CONTENTS_DEPTH)
                                                                       + " formations")
                                    + "; the line is skipped");
        mReported = true;
        return false;
    }
    void leave() { mNames.pop_back(); }
    const char* function() const { return mFunction; }

private:
    const char* mFunction;
    std::vector<std::string> mNames;
    bool mReported = false;
};

// Returns the id of the topmost formation, or -1 for an unknown prototype. Without units the
// country is dropped, and that empty optional is what tells createFormationTree to make no units.
std::int32_t SLFormationManager::createFormation(std::uint8_t country, const std::string& prototype, bool withUnits)
{
    const ObjectAttributeRef prototypes =
        mGameParams ? objectChild(mGameParams, "Formations", false, CREATE_FORMATION) : ObjectAttributeRef();
    const ObjectAttributeRef node =
        prototypes ? objectChild(prototypes, prototype, false, CREATE_FORMATION) : ObjectAttributeRef();
    if (!node)
    {
        logError(CREATE_FORMATION, "Invalid prototype " + prototype);
        return -1;
    }
    ContentsChain chain(CREATE_FORMATION);
    // The starting name goes on the chain so that contents naming it again are caught. No leave()
    // follows because the chain ends with this call.
    chain.enter(prototype);
    return createFormationTree(withUnits ? std::optional<std::uint8_t>(country) : std::nullopt, node, -1, chain);
}

std::int32_t SLFormationManager::createAirGroup(std::uint8_t country, const std::string& prototype,
                                               std::int32_t parentId)
{
    const ObjectAttributeRef prototypes =
        mGameParams ? objectChild(mGameParams, "Formations", false, CREATE_FORMATION) : ObjectAttributeRef();
    const ObjectAttributeRef node =
        prototypes ? objectChild(prototypes, prototype, false, CREATE_FORMATION) : ObjectAttributeRef();
    if (!node)
    {
        logWarning(CREATE_FORMATION, "no air group prototype '" + prototype + "'; the carrier stays without");
        return -1;
    }
    ContentsChain chain(CREATE_FORMATION);
    chain.enter(prototype);
    return createFormationTree(country, node, parentId, chain);
}

// Takes the node as given, without a lookup in "Formations", and makes a tree of empty formations;
// the contents are still found by type name.
std::int32_t SLFormationManager::createFormationFromNode(const ObjectAttributeRef& prototype)
{
    if (!prototype)
        return -1;
    ContentsChain chain(CREATE_FORMATION);
    chain.enter(prototype->getName());
    return createFormationTree(std::nullopt, prototype, -1, chain);
}

SLFormation* SLFormationManager::makeFormation(const ObjectAttributeRef& prototype, std::int32_t parentId)
{
    SLFormation* formation = createEmptyFormation(prototype);
    // A parent id that finds nothing leaves the formation a root, without a word.
    if (parentId != -1)
        if (SLFormation* parent = getFormation(parentId))
            parent->attachChild(formation);
    return formation;
}

ObjectAttributeRef SLFormationManager::findContents(const std::string& typeName) const
{
    // Null means there is no such table or no lines for this type; the callers treat both as a
    // formation without contents.
    const ObjectAttributeRef contents =
        mGameParams ? objectChild(mGameParams, "FormationsContents", false, CREATE_FORMATION) : ObjectAttributeRef();
    return contents ? objectChild(contents, typeName, false, CREATE_FORMATION) : ObjectAttributeRef();
}

// The prototype a child line or a carrier names; null (told) when the game
// parameters lack it, since no formation is made without its prototype.
ObjectAttributeRef SLFormationManager::findContentsChild(const ObjectAttributeRef& line, const std::string& name,
                                                         const ContentsChain& chain) const
{
    const ObjectAttributeRef prototypes =
        mGameParams ? objectChild(mGameParams, "Formations", false, chain.function()) : ObjectAttributeRef();
    const ObjectAttributeRef prototype =
        prototypes ? objectChild(prototypes, name, false, chain.function()) : ObjectAttributeRef();
    if (!prototype)
        logWarning(chain.function(), "'" + line->getName() + "' names the formation prototype '" + name
                                         + "', which the game parameters lack; it is skipped");
    return prototype;
}

// Without a country the tree is made of empty formations: the unit lines
// only count towards the staff.
std::int32_t SLFormationManager::createFormationTree(std::optional<std::uint8_t> country,
                                                     const ObjectAttributeRef& prototype, std::int32_t parentId,
                                                     ContentsChain& chain)
{
    SLFormation* formation = makeFormation(prototype, parentId);
    const std::int32_t id = formation->getId();
    const ObjectAttributeRef contents = findContents(formation->getFormationTypeName());
    // Stands in when there are no contents, so that the loop needs no special case. It has to live
    // as long as `lines`, which refers to it.
    const AttributeMap none;
    const AttributeMap& lines = contents ? contents->children() : none;
    for (auto it = lines.begin(); it != lines.end(); ++it)
    {
        if (it->second->typeCode() != ATTR_OBJECT)
            continue;
        const ObjectAttributeRef line(it->second);
        const std::int32_t count = contentsLineCount(line, chain.function());
        if (!isChildContentsLine(line))
        {
            // The staff grows by the planned count before units are tried, so lines of 3 and 2 add
            // 5 even if no unit could be made. Child lines add nothing here; the child formations
            // keep their own staff.
            formation->setStaffCount(static_cast<std::int16_t>(formation->getStaffCount() + count));
            if (country)
                createContentsUnits(*country, *formation, it->first, count, chain);
            continue;
        }
        const ObjectAttributeRef child = findContentsChild(line, it->first, chain);
        // The prototype is looked up first, so a missing one does not leave a name on the chain.
        // One enter() covers the repeats, since createFormationTree gives the chain back as it got
        // it. Counts multiply with depth: 2 children whose contents ask for 3 more make 6.
        if (!child || !chain.enter(it->first))
            continue;
        for (std::int32_t i = 0; i < count; ++i)
            createFormationTree(country, child, id, chain);
        chain.leave();
    }
    // The nested formations have been through this already, as their calls returned first, so the
    // update runs from the innermost formation outwards.
    if (!SLLevelHost::get()->isMainMenuActive())
        formation->updateParams();
    return id;
}

// Units that cannot be made are left out; the staff still counts them.  A
// carrier's air group is made right after it, as a child of the formation.
void SLFormationManager::createContentsUnits(std::uint8_t country, SLFormation& formation, const std::string& unitType,
                                             std::int32_t count, ContentsChain& chain)
{
    for (std::int32_t i = 0; i < count && theSLUnitManager != nullptr; ++i)
    {
        const std::int32_t unitId = theSLUnitManager->createUnitByType(country, unitType);
        const SharedRef<SLUnit> unit = theSLUnitManager->getUnit(unitId);
        if (!unit)
            continue;
        formation.addUnit(unitId, false);
        const AttributeRef airGroupName = unit->getTypeNode() ? unit->getTypeNode()->getChild("Airgroup") : AttributeRef();
        if (!airGroupName || airGroupName->typeCode() != ATTR_STRING)
            continue;
        const std::string airGroupType = airGroupName->toString();
        const ObjectAttributeRef airGroupPrototype = findContentsChild(unit->getTypeNode(), airGroupType, chain);
        // The air group goes on the same chain, because its contents could name the carrier's
        // formation again and recurse without end.
        if (!airGroupPrototype || !chain.enter(airGroupType))
            continue;
        const std::int32_t airGroupId = createFormationTree(country, airGroupPrototype, formation.getId(), chain);
        chain.leave();
        // The link has two sides, the unit's air group id and the group's carrier id; both have to
        // be set.
        unit->setAirgroupId(airGroupId);
        if (SLFormation* airGroup = getFormation(airGroupId))
            airGroup->setCarrierId(unitId);
    }
}

const FormationTemplate& SLFormationManager::getFormationTemplate(const std::string& typeName)
{
    const auto found = mTemplates.find(typeName);
    if (found != mTemplates.end())
        return found->second;
    // The entry exists before it is filled, so a type without contents is cached as an empty
    // template. Nested types are built into locals and get no entry of their own. The returned
    // reference points into the cache and dies when loadTemplates clears it.
    FormationTemplate& made = mTemplates[typeName];
    ContentsChain chain(FORMATION_TEMPLATE);
    chain.enter(typeName);
    buildFormationTemplate(typeName, made, chain);
    return made;
}

// A template's build may draw from the campaign's random stream (the
// carrier's modification picks its air group), so a loaded campaign must
// get the saved ones back rather than build them again at another minute.
void SLFormationManager::saveTemplates(const ObjectAttributeRef& section) const
{
    const ObjectAttributeRef saved = objectChild(section, TEMPLATES, true, FORMATION_TEMPLATE);
    for (const auto& [typeName, kept] : mTemplates)
    {
        const ObjectAttributeRef node = objectChild(saved, typeName, true, FORMATION_TEMPLATE);
        writeChildValue<IntegerAttribute>(node, "ShipTotal", kept.mShipTotal);
        writeChildValue<IntegerAttribute>(node, "AirplaneTotal", kept.mAirplaneTotal);
        const ObjectAttributeRef counts = objectChild(node, "UnitCounts", true, FORMATION_TEMPLATE);
        for (const auto& [unitType, count] : kept.mUnitCounts)
            writeChildValue<IntegerAttribute>(counts, unitType, count);
    }
}

void SLFormationManager::loadTemplates(const ObjectAttributeRef& section)
{
    // Cleared before the section is looked at, so that loading a save without templates does not
    // keep the ones cached until now.
    mTemplates.clear();
    const ObjectAttributeRef saved = objectChild(section, TEMPLATES, false, TEMPLATES_LOAD);
    if (!saved)
        return;
    for (auto it = saved->childrenBegin(); it != saved->childrenEnd(); ++it)
    {
        // A damaged entry is left to be built again on first use.
        const ObjectAttributeRef node = objectChild(saved, it->first, false, TEMPLATES_LOAD);
        const ObjectAttributeRef counts = node ? objectChild(node, "UnitCounts", false, TEMPLATES_LOAD) : node;
        if (!counts)
        {
            logWarning(TEMPLATES_LOAD, "template '" + it->first + "' has no unit counts; it is built again");
            continue;
        }
        FormationTemplate kept;
        kept.mShipTotal = readChildValue<IntegerAttribute>(node, "ShipTotal", 0, false, TEMPLATES_LOAD);
        kept.mAirplaneTotal = readChildValue<IntegerAttribute>(node, "AirplaneTotal", 0, false, TEMPLATES_LOAD);
        for (auto line = counts->childrenBegin(); line != counts->childrenEnd(); ++line)
            kept.mUnitCounts[line->first] =
                readChildValue<IntegerAttribute>(counts, line->first, 0, false, TEMPLATES_LOAD);
        mTemplates.emplace(it->first, std::move(kept));
    }
}

void SLFormationManager::buildFormationTemplate(const std::string& typeName, FormationTemplate& result,
                                                ContentsChain& chain)
{
    const ObjectAttributeRef contents = findContents(typeName);
    if (!contents)
        return;
    for (auto it = contents->childrenBegin(); it != contents->childrenEnd(); ++it)
    {
        if (it->second->typeCode() != ATTR_OBJECT)
            continue;
        const ObjectAttributeRef line(it->second);
        const std::int32_t count = contentsLineCount(line, chain.function());
        if (!isChildContentsLine(line))
        {
            addUnitLineToTemplate(typeName, it->first, count, result, chain);
            continue;
        }
        // No prototype is looked up, unlike in createFormationTree: a template needs the contents
        // alone, and a child without contents adds an empty template.
        if (!chain.enter(it->first))
            continue;
        // The child is built once and added with its count, where createFormationTree would build
        // it that many times.
        FormationTemplate child;
        buildFormationTemplate(it->first, child, chain);
        chain.leave();
        result.add(child, count);
    }
}

void SLFormationManager::addUnitLineToTemplate(const std::string& typeName, const std::string& unitType,
                                               std::int32_t count, FormationTemplate& result, ContentsChain& chain)
{
    // Counted before the type is looked up, so an unknown type shows in mUnitCounts but in neither
    // total.
    result.mUnitCounts[unitType] += count;
    const ObjectAttributeRef unitTypes =
        mGameParams ? objectChild(mGameParams, "UnitsType", false, chain.function()) : ObjectAttributeRef();
    const ObjectAttributeRef typeNode =
        unitTypes ? objectChild(unitTypes, unitType, false, chain.function()) : ObjectAttributeRef();
    if (!typeNode)
        return;
    // A kind other than "Airplanes" is totalled as a ship and goes on to the air group search
    // below.
    if (getStringAttribute(typeNode, "Kind", "") == "Airplanes")
    {
        result.mAirplaneTotal += count;
        return;
    }
    result.mShipTotal += count;
    // The air group depends on the modification: the second piece of its dotted path is the key in
    // "Ships", so "Ships.X.Y" leads to ship X. A result with fewer than two pieces, as when there
    // is no unit manager, ends the work with the counts alone.
    const std::string best = theSLUnitManager != nullptr
                                 ? theSLUnitManager->getBestModification(templateCountry(typeName), unitType, true, true)
                                 : std::string();
    const std::vector<std::string> pieces = Ogre::StringUtil::split(best, ".");
    if (pieces.size() < 2)
        return;
    const ObjectAttributeRef ships =
        mGameParams ? objectChild(mGameParams, "Ships", false, chain.function()) : ObjectAttributeRef();
    const ObjectAttributeRef ship = ships ? objectChild(ships, pieces[1], false, chain.function()) : ObjectAttributeRef();
    const std::string airGroup = getStringAttribute(ship, "Airgroup", "");
    // The empty test comes first, so a ship without an air group puts nothing on the chain.
    if (airGroup.empty() || !chain.enter(airGroup))
        return;
    FormationTemplate carried;
    buildFormationTemplate(airGroup, carried, chain);
    chain.leave();
    result.add(carried, count);
}

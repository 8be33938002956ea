/*
 * Keeps a base's formations up to strength and gives formations commanders. reinforce first forms
 * what the forces entry wants, then adds up by unit type what the registered formations lack, and
 * covers that from the main base by moving single units and by requests to its planner.
 * assignCommanders works apart from this, on a minute count, and looks at the owner's formations,
 * not just those of this base.
 */
#include "SLCommander.h"

#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLFormation.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLPerson.h"
#include "SLPlayer.h"
#include "SLReinforcementPlanner.h"
#include "SLStrategist.h"
#include "SLUnit.h"
#include "SLUnitManager.h"

#include "OgreExt/Math.h"

namespace
{
const std::uint32_t COMMANDER_PERIOD = 1000;
const std::uint8_t TOP_RANK = 4;

// A "Count" that is no integer asks for nothing.
std::int32_t wantedCount(const ObjectAttributeRef& entry)
{
    // The type is tested before the cast because the child may hold another kind of attribute; a
    // missing entry or count also yields 0.
    const AttributeRef count = entry ? entry->getChild("Count") : AttributeRef();
    return count && count->typeCode() == ATTR_INTEGER ? static_cast<const IntegerAttribute*>(count.get())->readValue()
                                                      : 0;
}

// The first unformed unit of the type; -1 for none.
std::int32_t findUnformed(const SLBase& base, const std::string& unitType)
{
    if (theSLUnitManager == nullptr)
        return -1;
    for (std::int32_t id : base.getUnformedUnits())
        if (const SharedRef<SLUnit> unit = theSLUnitManager->getUnit(id))
            if (theSLUnitManager->getTypeName(unit->getUnitTypeNumber()) == unitType)
                return id;
    return -1;
}

bool seatable(SLFormation& formation)
{
    return formation.getParentFormation() == -1 && formation.getCommander().getTarget() == nullptr
           && !formation.getAllUnits().empty() && formation.getLevel() > 1 && !formation.isTransporter();
}
}

void SLCommander::reinforce()
{
    if (theSLMainAI == nullptr || mBase->getPlayerId() == theSLMainAI->getMyPlayerId() || mBase->getBattleId() != -1)
        return;
    const ObjectAttributeRef forces = getChildObject(
        getChildObject(SLLevelHost::get()->getGameParams(), "Base_Forces_" + theSLMainAI->getPlayerName(mBase->getPlayerId()),
                       false),
        mBase->getName(), false);
    if (!forces)
        return;
    // Forming comes before the tally below, so that gaps in formations formed now can be counted
    // in the same call.
    formWantedFormations(forces);
    const SLPlayer* owner = theSLMainAI->getPlayer(mBase->getPlayerId());
    SLBase* main = owner != nullptr && theSLBaseManager != nullptr ? theSLBaseManager->getBase(owner->getMainBaseId())
                                                                   : nullptr;
    if (main == nullptr)
        return;
    // Gaps are summed over the formations: one lacking 2 of a type and another lacking 1 make 3.
    // Counts of 0 or less are left out.
    std::map<std::string, std::int32_t> missing;
    for (const SLFormation* formation : mBase->getRegFormations().getTargetsAs<SLFormation>())
    {
        std::map<std::string, std::int32_t> lacking;
        formation->getMissingUnits(lacking);
        for (const auto& [type, count] : lacking)
            if (count > 0)
                missing[type] += count;
    }
    for (const auto& [type, count] : missing)
    {
        if (OgreExt::Math::UnitRandom() < 0.5f)
            takeFromMainBase(*main, type);
        SLReinforcementPlanner& mainPlanner = main->getPlanner();
        // Units already requested or awaited count against the gap: 3 missing with 1 requested and
        // 2 awaited leaves 0, so repeated calls do not pile up requests.
        if (count - mainPlanner.countRequested(type, mBase->getId()) - mBase->getPlanner().countAwaited(type) > 0)
            mainPlanner.addRequest(*mBase, type, count);
    }
}

void SLCommander::formWantedFormations(const ObjectAttributeRef& forces)
{
    std::map<std::string, std::int32_t> have;
    for (const SLFormation* formation : mBase->getRegFormations().getTargetsAs<SLFormation>())
        ++have[formation->getFormationTypeName()];
    for (auto it = forces->childrenBegin(); it != forces->childrenEnd(); ++it)
    {
        // A type the base does not have yet reads as 0 here. Wanting 3 with 1 present forms 2; a
        // surplus makes the number negative and the loop does nothing.
        const std::int32_t wanted = wantedCount(getChildObject(forces, it->first, false)) - have[it->first];
        for (std::int32_t i = 0; i < wanted; ++i)
            mBase->form(it->first);
    }
}

// One unit a call, into the first formation here with room for it.
void SLCommander::takeFromMainBase(SLBase& main, const std::string& unitType)
{
    const std::int32_t unitId = findUnformed(main, unitType);
    if (unitId == -1)
        return;
    // Taken off the main base's list before it is placed here, so that two bases do not list the
    // same unit.
    main.removeUnformedUnit(unitId);
    for (SLFormation* formation : mBase->getFormations().getTargetsAs<SLFormation>())
        if (formation->placeUnitByContents(unitType, unitId, false))
        {
            formation->updateRootParams();
            return;
        }
    // No formation had room, so the unit waits here unformed instead of being listed nowhere.
    mBase->addUnformedUnit(unitId);
}

void SLCommander::assignCommanders(std::uint32_t minute)
{
    if (minute % COMMANDER_PERIOD != 0 || theSLMainAI == nullptr)
        return;
    const std::vector<SLPerson*> persons = mBase->getPersons().getTargetsAs<SLPerson>();
    if (persons.empty() || (persons.size() == 1 && persons.front()->getRank() == TOP_RANK))
        return;
    SLPlayer* owner = theSLMainAI->getPlayer(mBase->getPlayerId());
    if (owner == nullptr)
        return;
    for (SLFormation* formation : owner->getArmedForces().getFormations().getTargetsAs<SLFormation>())
    {
        if (!seatable(*formation) || getStringAttribute(formation->getTypeNode(), "Role", "") == "Scout")
            continue;
        const std::string kind = getStringAttribute(formation->getTypeNode(), "Type", "");
        if (kind.empty())
            continue;
        // seatCommander stands last in the condition because it acts, and so is tried only with a
        // person of fitting rank and type. When it refuses, the next person is tried; its success
        // ends the search for this formation.
        for (SLPerson* person : mBase->getPersons().getTargetsAs<SLPerson>())
            if (person->getRank() != TOP_RANK && getStringAttribute(person->getDataNode(), "FormType", "") == kind
                && mBase->seatCommander(*person, *formation))
                break;
    }
}

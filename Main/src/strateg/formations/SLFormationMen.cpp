/*
 * Moves men and persons between a formation's units, the caller's pools and the base, and sums up
 * the crews. lookUpAllUnits turns the unit ids into live units, and the methods that share men out
 * walk its list in order, so units early in the list are served first. exchangeMen fills or drains
 * the units against a private copy of the caller's pool and reports what changed hands, while
 * balanceCrews evens out shortages inside the formation.
 */
#include "SLFormation.h"

#include "Log.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLMen.h"
#include "SLPerson.h"
#include "SLUnit.h"
#include "SLUnitManager.h"

#include <algorithm>

namespace
{
constexpr int MEN_ENGINEERS = 3;

// How many men of its crew kind a unit may give up in a removal mode; -1
// stands for a mode that lets none of them go.
std::int32_t crewAllowance(const SLUnit& unit, std::int32_t mode)
{
    // With 50 men present, a crew size of 40 and a minimum of 25, mode 0 frees 10 men, mode 1
    // frees 25 and mode 2 frees 50. For another mode removeMen still takes men of the other kinds.
    const std::int32_t present = unit.getMen().getKindCount(unit.getCrewKind());
    switch (mode)
    {
    case 0:
        return present - unit.getCrewSize();
    case 1:
        return present - unit.getMinCrew();
    case 2:
        return present;
    default:
        return 0;
    }
}

bool modeTakesCrew(std::int32_t mode)
{
    return mode >= 0 && mode <= 2;
}

// Crew places first up to `limit` men of the unit's crew kind, best men first.
void fillCrewUpTo(SLUnit& unit, SLMen& source, std::int32_t limit)
{
    const int kind = unit.getCrewKind();
    if (source.getKindCount(kind) <= 0)
        return;
    const std::int32_t need = limit - unit.getMen().getKindCount(kind);
    if (need > 0)
        unit.getMen().transfer(source, kind, need);
}

void takePassengers(SLUnit& unit, SLMen& source)
{
    // Places are counted from the crew present, so empty crew places are not handed to passengers.
    // With a crew of 30, 20 passenger places and 38 men aboard, 12 more fit, taken kind by kind
    // from 0 up.
    std::int32_t free = unit.getCrew() + unit.getPassengers() - unit.getMen().getTotal();
    for (int kind = 0; kind < SLMen::KINDS && free > 0; ++kind)
        free -= unit.getMen().transfer(source, kind, free);
    unit.updateCrewFlag();
}

// The difference of every cell, as men of the pool's mood.
void addDifference(SLMen& target, const SLMen& before, const SLMen& after)
{
    for (int kind = 0; kind < SLMen::KINDS; ++kind)
        for (int level = 0; level < SLMen::LEVELS; ++level)
        {
            const std::int32_t moved = before.getMen(kind, level) - after.getMen(kind, level);
            if (moved > 0)
                target.addMen(kind, level, moved, before.getMood());
        }
}
}

std::vector<SharedRef<SLUnit>> SLFormation::lookUpAllUnits() const
{
    std::vector<SharedRef<SLUnit>> units;
    if (theSLUnitManager == nullptr)
        return units;
    units.reserve(mAllUnitsId.size());
    for (std::int32_t id : mAllUnitsId)
        if (SharedRef<SLUnit> unit = theSLUnitManager->getUnit(id))
            units.push_back(unit);
    return units;
}

// `request` shrinks by what a unit gives, so later units, and a later call with the next mode, ask
// for the rest.
void SLFormation::removeMen(const std::vector<SharedRef<SLUnit>>& units, SLMen& request, std::int32_t mode, SLMen* taken)
{
    for (const SharedRef<SLUnit>& unit : units)
    {
        const int crewKind = unit->getCrewKind();
        std::int32_t allowance = crewAllowance(*unit, mode);
        if (modeTakesCrew(mode) && allowance < 0)
        {
            logError("SLFormation::removeMen", "maxCount < 0");
            return;
        }
        SLMen& pool = unit->getMen();
        for (int kind = 0; kind < SLMen::KINDS; ++kind)
            for (int level = 0; level < SLMen::LEVELS; ++level)
            {
                const std::int32_t wanted = request.getMen(kind, level);
                if (wanted == 0)
                    continue;
                // The levels of the crew kind share one allowance, lowest level first: with 10
                // allowed and 6 and 7 wanted at levels 0 and 1, 6 and then 4 go, and 3 stay in the
                // request.
                const std::int32_t asked = kind == crewKind ? std::min(allowance, wanted) : wanted;
                const float mood = pool.getMood();
                const std::int32_t got = asked > 0 ? pool.removeMen(kind, level, asked, true) : 0;
                if (kind == crewKind)
                    allowance -= got;
                request.removeMen(kind, level, got, true);
                if (taken != nullptr && got > 0)
                    taken->addMen(kind, level, got, mood);
            }
        unit->updateCrewFlag();
    }
}

void SLFormation::exchangeMen(const SLMen& pool, const std::string& direction, SLMen& moved) const
{
    const std::vector<SharedRef<SLUnit>> units = lookUpAllUnits();
    if (units.empty())
        return;
    SLMen left = pool;
    if (direction == "add")
    {
        // Three rounds over the units, so that a short supply goes to the minimum crews first.
        // With 30 men and two empty units of minimum 20 and size 30, the first gets 20 and the
        // second 10; filling unit by unit would leave the second empty.
        for (const SharedRef<SLUnit>& unit : units)
            fillCrewUpTo(*unit, left, unit->getMinCrew());
        for (const SharedRef<SLUnit>& unit : units)
            fillCrewUpTo(*unit, left, unit->getCrewSize());
        for (const SharedRef<SLUnit>& unit : units)
            takePassengers(*unit, left);
        addDifference(moved, pool, left);
    }
    else if (direction == "remove")
    {
        // The modes run from mildest to harshest: men above the full crew go first, then those
        // above the minimum, then the rest.
        for (std::int32_t mode = 0; mode <= 2; ++mode)
            removeMen(units, left, mode, &moved);
    }
}

void SLFormation::collectMen(SLMen& pool) const
{
    for (const SharedRef<SLUnit>& unit : lookUpAllUnits())
        pool.add(unit->getMen());
}

void SLFormation::assignCrews()
{
    for (const SharedRef<SLUnit>& unit : lookUpAllUnits())
        unit->assignCrew(true, -1, -1.0f);
}

void SLFormation::balanceCrews()
{
    const std::vector<SharedRef<SLUnit>> units = lookUpAllUnits();
    for (const SharedRef<SLUnit>& receiver : units)
    {
        std::int32_t need = receiver->getMinCrew() - receiver->getCrew();
        if (need <= 0)
            continue;
        const int kind = receiver->getCrewKind();
        for (const SharedRef<SLUnit>& giver : units)
        {
            // A giver of the same crew kind keeps its minimum; one of another kind can give up the
            // lot. With 5 to spare, 8 needed and 12 places free, 5 move and 3 are still needed.
            std::int32_t spare = giver->getMen().getKindCount(kind);
            if (giver->getCrewKind() == kind)
                spare -= giver->getMinCrew();
            const std::int32_t free =
                receiver->getFreeMenCapacity() - static_cast<std::int32_t>(receiver->getPersons().size());
            const std::int32_t count = std::min({spare, need, free});
            if (spare <= 0 || count <= 0)
                continue;
            need -= receiver->getMen().transfer(giver->getMen(), kind, count);
        }
        receiver->updateCrewFlag();
    }
    updateProblems(0);
}

std::int32_t SLFormation::landEngineers()
{
    SLBase* base = mBaseId != -1 && theSLBaseManager != nullptr ? theSLBaseManager->getBase(mBaseId) : nullptr;
    if (base == nullptr)
        return 0;
    std::int32_t landed = 0;
    for (const SharedRef<SLUnit>& unit : lookUpAllUnits())
        for (int level = SLMen::LEVELS - 1; level >= 0; --level)
        {
            // Read again for each level, since the men just landed fill the base. The break leaves
            // one unit's levels; later units meet the same full base and stop as well.
            const std::int32_t free = base->getFreePeopleCapacity();
            if (free <= 0)
                break;
            SLMen& pool = unit->getMen();
            const std::int32_t count = std::min(pool.getMen(MEN_ENGINEERS, level), free);
            if (count <= 0)
                continue;
            // The base is served before the pool is emptied, so the mood is read while the men are
            // still in it.
            base->getMen().addMen(MEN_ENGINEERS, level, count, pool.getMood());
            pool.removeMen(MEN_ENGINEERS, level, count, true);
            landed += count;
        }
    return landed;
}

void SLFormation::getCrewSummary(FormationCrewSummary& summary) const
{
    summary = FormationCrewSummary();
    float weightedMood = 0.0f;
    std::int32_t men = 0;
    for (const SharedRef<SLUnit>& unit : lookUpAllUnits())
    {
        const bool airplane = unit->isAirplane();
        (airplane ? summary.airplaneMinCrew : summary.shipMinCrew) += unit->getMinCrew();
        (airplane ? summary.airplaneCrew : summary.shipCrew) += unit->getCrewSize();
        (airplane ? summary.airplaneCrewPresent : summary.shipCrewPresent) += unit->getCrew();
        summary.passengerPlaces += unit->getPassengers();
        summary.extraMen += unit->getExtraMen();
        summary.persons += static_cast<std::int32_t>(unit->getPersons().size());
        const SLMen& pool = unit->getMen();
        summary.experience += pool.getCommonExpInKind(unit->getCrewKind());
        // Weighted by men: 10 at 0.5 and 30 at 0.9 give 0.8. The experience is instead averaged
        // per unit, whatever its number of men.
        weightedMood += pool.getMood() * static_cast<float>(pool.getTotal());
        men += pool.getTotal();
    }
    if (!mAllUnitsId.empty())
        summary.experience /= static_cast<float>(mAllUnitsId.size());
    // Nobody aboard has no mood to speak of.
    summary.mood = men > 0 ? weightedMood / static_cast<float>(men) : 0.0f;
}

void SLFormation::collectPersons(TrackedObject& persons) const
{
    for (SLFormation* child : getChildren())
        child->collectPersons(persons);
    if (theSLUnitManager == nullptr)
        return;
    // Reads this formation's own units, as the children have added theirs through the recursion
    // above.
    for (std::int32_t id : mUnitsId)
        if (SharedRef<SLUnit> unit = theSLUnitManager->getUnit(id))
            for (SLPerson* person : unit->getPersons().getTargetsAs<SLPerson>())
                persons.link(person);
}

bool SLFormation::takePersonAboard(SLPerson& person, std::int32_t unitKind, std::int32_t excludedUnitId) const
{
    for (const SharedRef<SLUnit>& unit : lookUpAllUnits())
    {
        // A unitKind of 1 looks for a unit that is no airplane, another value for an airplane. The
        // first fit takes the person, and the link and the unit id are set together so that they
        // agree.
        if (unit->getId() == excludedUnitId || (unitKind == 1) == unit->isAirplane())
            continue;
        unit->getPersons().link(&person);
        person.setUnitId(unit->getId());
        return true;
    }
    return false;
}

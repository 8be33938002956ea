/*
 * Seats persons from the base in units, and lifts the mood of crews while the owner's general
 * commander is on the base. seatCommander offers a formation's units to placePersonInUnit, which
 * picks one, makes room through sendManAshore if needed, and moves the person's link from the base
 * to the unit. cheerByGeneralCommander stands apart and touches only moods.
 */
#include "SLBase.h"

#include "SLFormation.h"
#include "SLHelpers.h"
#include "SLMainAI.h"
#include "SLMen.h"
#include "SLPerson.h"
#include "SLPlayer.h"
#include "SLUnit.h"
#include "SLUnitManager.h"

#include <vector>

namespace
{
// These are the kind numbers SLMen uses; 0, the seamen, is written out where it is needed.
const int ASHORE_PILOTS = 1;
const int ASHORE_SOLDIERS = 2;
const int ASHORE_ENGINEERS = 3;

// Places for persons and passengers the persons aboard have not taken.
std::int32_t personRoom(const SLUnit& unit)
{
    // Extra men are not subtracted: 10 places, 2 persons and 8 extra men still give 8.
    // placePersonInUnit then finds no place really free and sends a man ashore.
    return unit.getPassengers() - static_cast<std::int32_t>(unit.getPersons().size());
}

// A content crew needs no cheering.
const float CHEERED_MOOD = 0.8f;

void cheerMen(SLMen& men, float bonus)
{
    // The limit is tested before adding, so a mood of 0.79 can still rise above 0.8.
    if (men.getMood() < CHEERED_MOOD)
        men.addMood(bonus);
}

// Carriers of goods are worth the least to a commander.
float commandValue(const SLUnit& unit)
{
    if (unit.isTanker() || unit.isTransport())
        return 1.0f;
    return getFloatAttribute(unit.getModification(), "Money", 0.0f);
}

// The most valuable unit of the person's branch with room, the first of
// equals; else the last unit with room.
SLUnit* chooseUnitForPerson(const std::vector<std::int32_t>& unitIds, bool air)
{
    SLUnit* best = nullptr;
    SLUnit* lastWithRoom = nullptr;
    for (std::int32_t id : unitIds)
    {
        const SLUnitManager::UnitRef unit =
            theSLUnitManager != nullptr ? theSLUnitManager->getUnit(id) : SLUnitManager::UnitRef();
        if (!unit || personRoom(*unit) < 1)
            continue;
        // These plain pointers outlive the reference taken in the loop, so the units must stay
        // alive in the unit manager until the person is seated.
        lastWithRoom = unit.get();
        const bool sameBranch = air ? unit->getKind() == SLUnit::KIND_AIRPLANE : unit->getKind() == SLUnit::KIND_SHIP;
        if (sameBranch && (best == nullptr || commandValue(*unit) > commandValue(*best)))
            best = unit.get();
    }
    return best != nullptr ? best : lastWithRoom;
}

bool unitTakesPerson(const SLUnit& unit)
{
    // Asked only when the caller names the unit; a unit picked from a list needs no more than
    // personRoom.
    return personRoom(unit) >= 1 && unit.getExtraMen() < unit.getPassengers() && unit.getFreeMenCapacity() >= 1;
}
}

// The man who makes room: a soldier, else an engineer, else a man of the
// other branch's crew, else one of the unit's own crew.
bool SLBase::sendManAshore(SLUnit& unit)
{
    // Checked before anyone leaves the unit, or the man would have nowhere to go.
    if (mMen->getTotal() >= getPeopleCapacity())
        return false;
    const int crew = unit.getCrewKind();
    const int otherCrew = crew == ASHORE_PILOTS ? 0 : ASHORE_PILOTS;
    for (int kind : {ASHORE_SOLDIERS, ASHORE_ENGINEERS, otherCrew, crew})
    {
        // The result is the level of the man removed, negative if there was none of that kind. He
        // keeps this level and brings the unit's mood with him.
        const int level = unit.getMen().removeOneMan(kind);
        if (level < 0)
            continue;
        mMen->addMen(kind, level, 1, unit.getMen().getMood());
        return true;
    }
    return false;
}

bool SLBase::placePersonInUnit(SLPerson* person, const std::vector<std::int32_t>* unitIds, SLUnit* unit)
{
    if (person == nullptr || (unitIds == nullptr && unit == nullptr))
        return false;
    SLUnit* chosen = unit;
    if (chosen != nullptr && !unitTakesPerson(*chosen))
        return false;
    if (chosen == nullptr)
        chosen = chooseUnitForPerson(*unitIds, person->getTypeName() == "Airplanes");
    if (chosen == nullptr)
        return false;
    // The last test, because it may move a man: the refusals above leave unit and base unchanged.
    if (personRoom(*chosen) - chosen->getExtraMen() < 1 && !sendManAshore(*chosen))
        return false;
    mPersons.unlink(person);
    chosen->getPersons().link(person);
    person->setUnitId(chosen->getId());
    return true;
}

bool SLBase::seatCommander(SLPerson& person, SLFormation& formation)
{
    if (!placePersonInUnit(&person, &formation.getAllUnits(), nullptr))
        return false;
    // Reached only once the person is aboard, so a failed seating leaves the formation's commander
    // as he was.
    formation.setCommander(&person);
    return true;
}

void SLBase::cheerByGeneralCommander()
{
    const SLPlayer* owner = theSLMainAI != nullptr ? theSLMainAI->getPlayer(mPlayerId) : nullptr;
    SLPerson* commander = owner != nullptr ? owner->getGeneralCommander() : nullptr;
    if (commander == nullptr || !mPersons.contains(commander))
        return;
    // A Charisma of 50 adds 0.015 at each call.
    const float bonus = static_cast<float>(commander->getRating("Charisma")) * 0.0003f;
    cheerMen(*mMen, bonus);
    for (SLFormation* formation : mFormations.getTargetsAs<SLFormation>())
        for (std::int32_t unitId : formation->getAllUnits())
            if (const SharedRef<SLUnit> unit = theSLUnitManager != nullptr ? theSLUnitManager->getUnit(unitId)
                                                                          : SharedRef<SLUnit>())
                cheerMen(unit->getMen(), bonus);
}

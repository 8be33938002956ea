#include "SLFormationScriptClass.h"

#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLMen.h"
#include "SLPerson.h"
#include "SLPersonManager.h"
#include "SLUnit.h"

namespace
{
const int COMMANDER_SEAMEN = 0;
const int COMMANDER_PILOTS = 1;
const int COMMANDER_SOLDIERS = 2;
const int COMMANDER_ENGINEERS = 3;

// Places for persons the persons aboard have not taken.
std::int32_t commanderRoom(const SLUnit& unit)
{
    return unit.getPassengers() - static_cast<std::int32_t>(unit.getPersons().size());
}

// The first unit of the person's branch with room, else the last with room.
SLUnit* chooseCommanderUnit(const std::vector<SharedRef<SLUnit>>& units, bool air)
{
    SLUnit* lastWithRoom = nullptr;
    const std::int32_t wanted = air ? SLUnit::KIND_AIRPLANE : SLUnit::KIND_SHIP;
    for (const SharedRef<SLUnit>& unit : units)
    {
        if (commanderRoom(*unit) <= 0)
            continue;
        if (unit->getKind() == wanted)
            return unit.get();
        lastWithRoom = unit.get();
    }
    return lastWithRoom;
}

// A soldier leaves first, then an engineer, then a man of the other branch's
// crew, then one of the unit's own crew.
bool makeRoomForCommander(SLUnit& unit)
{
    if (commanderRoom(unit) - unit.getExtraMen() > 0)
        return true;
    const int crew = unit.getKind() == SLUnit::KIND_AIRPLANE ? COMMANDER_PILOTS : COMMANDER_SEAMEN;
    const int otherCrew = crew == COMMANDER_PILOTS ? COMMANDER_SEAMEN : COMMANDER_PILOTS;
    for (int kind : {COMMANDER_SOLDIERS, COMMANDER_ENGINEERS, otherCrew, crew})
        if (unit.getMen().removeOneMan(kind) >= 0)
            return true;
    return false;
}

// A person staying on a base leaves the first of the owner's bases that
// holds him.
void takeOffOwnerBase(SLPerson& person, std::uint8_t owner)
{
    if (theSLBaseManager == nullptr)
        return;
    for (const auto& entry : theSLBaseManager->getBases())
        if (entry.second->getPlayerId() == owner && entry.second->getPersons().contains(&person))
        {
            entry.second->getPersons().unlink(&person);
            return;
        }
}
}

std::string SLFormationScriptClass::getCommanderIdImpl(LuaObject self)
{
    const SLPerson* commander = getFormation(self).getCommander().getAs<SLPerson>();
    return commander != nullptr ? commander->getName() : std::string();
}

bool SLFormationScriptClass::setCommanderImpl(LuaObject self, std::string personName)
{
    SLFormation& formation = getFormation(self);
    SLPerson* person = theSLPersonManager != nullptr ? theSLPersonManager->getPerson(personName) : nullptr;
    if (person == nullptr)
        return false;
    if (person->getUnitId() == -1 && person->getFormationId() == -1)
        takeOffOwnerBase(*person, formation.getPlayerId());
    SLUnit* unit = chooseCommanderUnit(collectUnits(formation), person->getTypeName() == "Airplanes");
    if (unit == nullptr || !makeRoomForCommander(*unit))
        return false;
    unit->getPersons().link(person);
    person->setUnitId(unit->getId());
    formation.setCommander(person);
    return true;
}

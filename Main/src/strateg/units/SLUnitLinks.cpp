/*
 * Ties a unit to its formation, its base and the persons aboard. Formations are kept as ids and
 * looked up on each use, with -1 for none, so a formation that has gone shows up as null. Joining
 * a base hands over the cargo airplanes, the unit and its persons in that order. When the crew is
 * lost, each person is either moved to another ship or reported and removed from the person
 * manager.
 */
#include "SLUnit.h"

#include "Log.h"
#include "SLBase.h"
#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLHelpers.h"
#include "SLMainAI.h"
#include "SLMessageManager.h"
#include "SLPerson.h"
#include "SLPersonManager.h"
#include "SLPlayer.h"
#include "SLUnitManager.h"
#include "StringUtils.h"
#include "TrackedObject.h"

#include "OgreExt/Math.h"

#include <algorithm>

namespace
{
constexpr std::uint8_t TOP_RANK = 4;

std::int32_t unitCountOf(std::int32_t formationId)
{
    const SLFormation* formation = formationId != -1 ? SLFormation::find(formationId) : nullptr;
    return formation != nullptr ? static_cast<std::int32_t>(formation->getAllUnits().size()) : 0;
}
}

// On false the former id stays in place, so the caller still has a unit in its old formation.
bool SLUnit::setFormation(std::int32_t id)
{
    if (id != -1 && SLFormation::find(id) == nullptr)
    {
        // Keeping the bad id would leave the unit pointing at nothing.
        logError("SLUnit::setFormation", "unit " + intToString(mId) + ": no formation " + intToString(id));
        return false;
    }
    mFormationId = id;
    return true;
}

SLFormation* SLUnit::getFormation() const
{
    return mFormationId != -1 ? SLFormation::find(mFormationId) : nullptr;
}

SLFormation* SLUnit::getRootFormation() const
{
    const SLFormation* formation = getFormation();
    return formation != nullptr ? formation->getRootFormation() : nullptr;
}

// The two formations are counted separately: 30 places with 20 airplanes in the air group and 6 as
// cargo leave 4. The result is held at 0 when they exceed the places.
std::int32_t SLUnit::getFreeAirplanePlaces() const
{
    if (mKind != KIND_SHIP)
        return 0;
    const std::int32_t places = getIntAttribute(mTypeNode, "AirplanesCount", 0);
    if (places == 0)
        return 0;
    // The cargo airplanes take places whether the air group still exists or
    // not.
    return std::max(places - unitCountOf(mAirgroupId) - unitCountOf(mTransUnitFormId), 0);
}

void SLUnit::joinBase(SLBase& base)
{
    // The airplanes carried as cargo land with the ship.  The id goes too:
    // the destructor would otherwise destroy whatever formation has it then.
    if (SLFormation* cargo = mTransUnitFormId != -1 ? SLFormation::find(mTransUnitFormId) : nullptr)
        base.disbandFormation(cargo, false);
    mTransUnitFormId = -1;
    base.addUnformedUnit(mId);
    releasePersons(base);
}

void SLUnit::releasePersons(SLBase& base)
{
    for (SLPerson* person : mPersons->getTargetsAs<SLPerson>())
    {
        // A person's whereabouts are kept twice, as a link in the holder and as a unit id in the
        // person, so both must change together.
        mPersons->unlink(person);
        base.getPersons().link(person);
        person->setUnitId(-1);
    }
}

void SLUnit::applyCrewLosses()
{
    if (mPersons->empty())
        return;
    const bool usa = theSLMainAI != nullptr && theSLMainAI->getPlayerName(mPlayerId) == "usa";
    for (SLPerson* person : mPersons->getTargetsAs<SLPerson>())
        loseCrewPerson(*person, usa);
}

void SLUnit::loseCrewPerson(SLPerson& person, bool usa)
{
    const StringW title = person.getRankName();
    mPersons->unlink(&person);
    // The draw comes first and a free ship second. A ship's person passes the draw in about 80 of
    // 100 cases for usa and 50 of 100 for others, but is still lost if rescuePerson finds no ship.
    // On an airplane no draw is made.
    if (mKind == KIND_SHIP && OgreExt::Math::UnitRandom() >= (usa ? 0.2f : 0.5f) && rescuePerson(person))
        return;
    reportLostPerson(person, title);
    // Removal has to come last, since the report above still reads the person's rank and charisma.
    if (theSLPersonManager != nullptr)
        theSLPersonManager->removePerson(person.getName());
}

// The person's own formation first, then the root of this unit's.
bool SLUnit::rescuePerson(SLPerson& person) const
{
    const SLFormation* own = person.getFormationId() != -1 ? SLFormation::find(person.getFormationId()) : nullptr;
    return takePersonAboardShipOf(own, person) || takePersonAboardShipOf(getRootFormation(), person);
}

// Picks the first ship in the formation's order that is not this unit. Ids without a unit are
// passed over, and false means the person has not been touched.
bool SLUnit::takePersonAboardShipOf(const SLFormation* formation, SLPerson& person) const
{
    if (formation == nullptr || theSLUnitManager == nullptr)
        return false;
    for (const std::int32_t id : formation->getAllUnits())
    {
        const SLUnitManager::UnitRef unit = theSLUnitManager->getUnit(id);
        if (id == mId || !unit || unit->isAirplane())
            continue;
        unit->getPersons().link(&person);
        person.setUnitId(id);
        return true;
    }
    return false;
}

void SLUnit::reportLostPerson(const SLPerson& person, const StringW& title) const
{
    // About three losses in ten are told as missing and the rest as deaths; the person is removed
    // in both cases.
    const char* key = OgreExt::Math::UnitRandom() < 0.3f ? "IDS_MSG_OnPersonMissing" : "IDS_MSG_OnPersonDeath";
    SLMessageManager* messages = theSLMessageManager;
    const StringW text = messages != nullptr ? messages->fillText(key, title, StringW(), StringW(), StringW())
                                             : StringW();
    const SLFormation* root = getFormation() != nullptr ? getRootFormation() : nullptr;
    // Without a root formation there is no position to point to and no owner to affect, so the
    // loss only appears as a plain message line.
    if (root != nullptr)
    {
        float x = 0.0f;
        float y = 0.0f;
        root->getPosition(x, y);
        SLPlayer* owner = theSLMainAI != nullptr ? theSLMainAI->getPlayer(root->getPlayerId()) : nullptr;
        if (owner != nullptr)
        {
            const float u = float(person.getRating("Charisma")) * 0.01f;
            const bool top = person.getRank() == TOP_RANK;
            owner->changeAllUnitsMood(top ? OgreExt::Math::RangeRandom(0.2f * u, 0.4f * u)
                                          : OgreExt::Math::RangeRandom(0.03f * u, 0.1f * u));
        }
        if (messages != nullptr)
        {
            const SLMessageHandler handler(SLMessageHandler::KIND_POINT, x, y, -1, -1);
            messages->setHandler(handler);
            messages->showImportantMessages(text, handler);
        }
    }
    if (messages != nullptr)
        messages->addLine(text, false);
}

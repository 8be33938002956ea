/*
 * Gives a formation its commander and lets him act on the crews of all its units. setCommander
 * adds to their experience modifier and scales their mood, and removeCommander works out the same
 * factors again to take both back. The two cancel out only if his ratings and the levels of the
 * formations have stayed the same in between. A person leads one formation at a time, so old ties
 * on both sides are undone before the new one is made.
 */
#include "SLFormation.h"

#include "SLMen.h"
#include "SLPerson.h"
#include "SLUnit.h"
#include "SLUnitManager.h"

#include <cmath>

namespace
{
// What a commander adds to the crews he leads, before the distance down the
// tree weakens it.
struct CommanderFactors
{
    float experience = 0.0f;
    float mood = 0.0f;
};

// Charisma 50 with Experience 80 gives 50 * 80 * 0.00004 = 0.16, and with Mood 60 it gives 50 * 60
// * 0.00003 = 0.09, a mood 9 percent higher at full reach.
CommanderFactors commanderFactorsOf(const SLPerson& person)
{
    const float charisma = static_cast<float>(person.getRating("Charisma"));
    CommanderFactors factors;
    factors.experience = charisma * static_cast<float>(person.getRating("Experience")) * 0.00004f;
    factors.mood = charisma * static_cast<float>(person.getRating("Mood")) * 0.00003f;
    return factors;
}

// Each level between the commanded formation and the unit's halves his
// influence.
float commanderReach(const SLFormation& commanded, const SLFormation& unitFormation)
{
    const int levels = static_cast<int>(commanded.getLevel()) - static_cast<int>(unitFormation.getLevel());
    // This is 2 to the power of -levels: a commander at level 4 reaches units of a level 4
    // formation with 1 and those of a level 2 formation with 0.25.
    return std::ldexp(1.0f, -levels);
}

SharedRef<SLUnit> commandedUnit(std::int32_t id)
{
    return theSLUnitManager ? theSLUnitManager->getUnit(id) : SharedRef<SLUnit>();
}
}

void SLFormation::setCommander(SLPerson* person)
{
    // Naming the present commander again must do nothing, or his mood bonus would be taken off and
    // multiplied in anew for no gain.
    if (!person || person->getFormationId() == mId)
        return;
    // Has to come before mCommander is set, because removeCommander takes the person to dismiss
    // from there.
    removeCommander();
    if (person->getFormationId() != -1)
        if (SLFormation* previous = find(person->getFormationId()))
            previous->removeCommander();
    mCommander.setTarget(person);
    person->setFormationId(mId);
    person->setRank(mLevel);
    const CommanderFactors factors = commanderFactorsOf(*person);
    for (std::int32_t id : mAllUnitsId)
    {
        const SharedRef<SLUnit> unit = commandedUnit(id);
        const SLFormation* formation = unit ? unit->getFormation() : nullptr;
        if (!formation)
            continue;
        const float reach = commanderReach(*this, *formation);
        SLMen& men = unit->getMen();
        men.setExpModificator(men.getExpModificator() + reach * factors.experience);
        // The mood is multiplied and not added to, so removeCommander has to divide by this same
        // factor.
        men.setMood((1.0f + reach * factors.mood) * men.getMood());
        men.updateExperience();
    }
}

void SLFormation::removeCommander()
{
    SLPerson* person = mCommander.getAs<SLPerson>();
    if (!person)
        return;
    mCommander.setTarget(nullptr);
    person->setFormationId(-1);
    person->setRank(0);
    const CommanderFactors factors = commanderFactorsOf(*person);
    for (std::int32_t id : mAllUnitsId)
    {
        const SharedRef<SLUnit> unit = commandedUnit(id);
        if (!unit)
            continue;
        SLMen& men = unit->getMen();
        if (const SLFormation* formation = unit->getFormation())
        {
            const float reach = commanderReach(*this, *formation);
            men.setExpModificator(men.getExpModificator() - reach * factors.experience);
            men.setMood(men.getMood() / (1.0f + reach * factors.mood));
        }
        else
        {
            // Without a formation there is no level to measure the reach from. The modifier is
            // cleared outright, and the mood is lowered as for a reach of 0.1.
            men.setExpModificator(0.0f);
            men.setMood(men.getMood() / (1.0f + 0.1f * factors.mood));
        }
        men.updateExperience();
    }
}

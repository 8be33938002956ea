/*
 * Builds one commander per object child of the parameters and keeps them in a map sorted by name.
 * The constructor fixes the set: removal can shrink it, while loading only refreshes persons
 * already there. The global pointer is set even when there are no parameters, so an empty manager
 * can still be reached.
 */
#include "SLPersonManager.h"

#include "SLPerson.h"
#include "TrackedObject.h"

SLPersonManager* theSLPersonManager = nullptr;

SLPersonManager::SLPersonManager(const ObjectAttributeRef& persons)
{
    theSLPersonManager = this;
    if (!persons)
        return;
    // The children come in name order, so the serial numbers that order the
    // sets holding persons follow the names on every peer and every run.
    int serial = 0;
    for (auto child = persons->childrenBegin(); child != persons->childrenEnd(); ++child)
    {
        // Children that are not objects use up no serial: object, number, object gives persons 0
        // and 1.
        if (!child->second || child->second->typeCode() != ATTR_OBJECT)
            continue;
        const ObjectAttributeRef data(child->second);
        mPersons[child->first] = std::make_unique<SLPerson>(data, serial++);
    }
}

SLPersonManager::~SLPersonManager()
{
    mPersons.clear();
    if (theSLPersonManager == this)
        theSLPersonManager = nullptr;
}

SLPerson* SLPersonManager::getPerson(const std::string& name) const
{
    const auto found = mPersons.find(name);
    return found != mPersons.end() ? found->second.get() : nullptr;
}

bool SLPersonManager::removePerson(const std::string& name)
{
    // Erasing destroys the person, so a pointer got from getPerson must not be used afterwards.
    return mPersons.erase(name) > 0;
}

void SLPersonManager::collectByCountry(std::uint8_t country, TrackedObject& persons) const
{
    persons.unlinkAll();
    // The cast keeps the low byte: 258 matches country 2, and a missing country counts as 0.
    for (const auto& [name, person] : mPersons)
        if (static_cast<std::uint8_t>(person->getRating("Country")) == country)
            persons.link(person.get());
}

bool SLPersonManager::save(const ObjectAttributeRef& parent) const
{
    if (!parent)
        return false;
    // Drops the old section, so persons removed since the last save do not linger in it.
    parent->removeChild(SECTION);
    const ObjectAttributeRef section = getChildObject(parent, SECTION, true);
    for (const auto& [name, person] : mPersons)
        person->save(section);
    return true;
}

bool SLPersonManager::load(const ObjectAttributeRef& parent)
{
    const ObjectAttributeRef section = parent ? getChildObject(parent, SECTION, false) : ObjectAttributeRef();
    if (!section)
        return false;
    for (const auto& [name, person] : mPersons)
        person->load(section);
    return true;
}

#pragma once

#include "ObjectAttribute.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class SLPerson;
class TrackedObject;

// Owns the campaign's persons by name, made from the game parameters'
// "Persons" when a campaign is created; saved and loaded as the section
// "PersonManager".  One at a time, reached through `theSLPersonManager`.
// Main thread only.
class SLPersonManager
{
public:
    static constexpr const char* SECTION = "PersonManager";

    // One person per child of `persons`, in name order; null gives none.
    explicit SLPersonManager(const ObjectAttributeRef& persons);
    ~SLPersonManager();
    SLPersonManager(const SLPersonManager&) = delete;
    SLPersonManager& operator=(const SLPersonManager&) = delete;

    // Null when no person has the name.
    SLPerson* getPerson(const std::string& name) const;
    // Every set and reference that held the person lets go; false when no
    // person has the name.
    bool removePerson(const std::string& name);
    // Empties `persons`, then links every person of the country (the data's
    // "Country" taken as a byte), in name order.
    void collectByCountry(std::uint8_t country, TrackedObject& persons) const;
    std::size_t size() const { return mPersons.size(); }

    bool save(const ObjectAttributeRef& parent) const;
    // False (nothing changes) without the section; persons it does not hold
    // keep their state.
    bool load(const ObjectAttributeRef& parent);

private:
    std::map<std::string, std::unique_ptr<SLPerson>> mPersons;
};

extern SLPersonManager* theSLPersonManager;

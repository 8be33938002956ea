/*
 * Writes the weather objects into a section of the save tree and builds them again from it. Saving
 * stores each object's start values together with its age, percentage, cyclone opacity and whether
 * particles show. Loading clears the current objects only once the section is found, then
 * loadObject checks each entry in full before it makes anything. The rebuilt object first gets a
 * fresh start from makeObject, and the restore calls then overwrite what its constructor set.
 */
#include "SLWeatherManager.h"

#include "Log.h"
#include "SLCyclone.h"
#include "TreeValues.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
const char* const WEATHER_SECTION = "SLWeather";
const char* const WEATHER_LOADER = "SLWeatherManager::load";

std::string weatherEntryName(std::size_t index)
{
    return "Object" + std::to_string(index);
}

// A saved number that is no float of the map is a damaged save.
bool readWeatherFloat(const ObjectAttributeRef& entry, const char* name, float& value)
{
    // NaN stands in for a missing value, and the negated comparison below is true for NaN, so
    // missing, infinite and oversized numbers are all refused by one test.
    const double read = readChildValue<FloatAttribute>(entry, name, std::nan(""), false, WEATHER_LOADER);
    if (!(std::fabs(read) <= std::numeric_limits<float>::max()))
        return false;
    value = static_cast<float>(read);
    return true;
}

void writeWeatherEntry(const ObjectAttributeRef& entry, const SLWeatherObject& object)
{
    writeChildValue<StringAttribute>(entry, "Kind", object.getKind());
    writeChildValue<FloatAttribute>(entry, "X", object.getX());
    writeChildValue<FloatAttribute>(entry, "Y", object.getY());
    writeChildValue<FloatAttribute>(entry, "DirectionX", object.getDirection().x);
    writeChildValue<FloatAttribute>(entry, "DirectionZ", object.getDirection().z);
    writeChildValue<FloatAttribute>(entry, "Speed", object.getSpeed());
    writeChildValue<IntegerAttribute>(entry, "Life", object.getInitialLife());
    // The remaining life can lie far below zero while particles linger, so the difference is taken
    // in 64 bits and capped. A life of 6000 with -20 remaining gives age 6020, from which loading
    // gets -20 back.
    const std::int64_t age = std::int64_t(object.getInitialLife()) - object.getRemainingLife();
    writeChildValue<IntegerAttribute>(
        entry, "Age", static_cast<std::int32_t>(std::min<std::int64_t>(age, std::numeric_limits<std::int32_t>::max())));
    writeChildValue<FloatAttribute>(entry, "Percentage", object.getLifePercentage());
    if (const auto* cyclone = dynamic_cast<const SLCyclone*>(&object))
        writeChildValue<FloatAttribute>(entry, "Opacity", cyclone->getOpacity());
    // Particles keep an object whose life is over; whether they show
    // decides when it goes and so what the next spawns draw.
    const SLWeatherView* view = object.getView();
    writeChildValue<BooleanAttribute>(entry, "Particles", view != nullptr && view->hasParticles());
}

// New particle systems start empty: those that showed are grown again, those
// that did not stay empty.  Older saves did not say and show them all.
void restoreWeatherParticles(const ObjectAttributeRef& entry, const SLWeatherObject& object)
{
    // Without a scene there is no view and nothing to grow.
    SLWeatherView* view = object.getView();
    if (view != nullptr && readChildValue<BooleanAttribute>(entry, "Particles", true, false, WEATHER_LOADER))
        view->fastForward();
}
}

bool SLWeatherManager::save(const ObjectAttributeRef& root) const
{
    if (!root)
        return false;
    // The old section goes first, so entries of a longer earlier list cannot remain behind the new
    // ones.
    root->removeChild(WEATHER_SECTION);
    const ObjectAttributeRef section = getChildObject(root, WEATHER_SECTION, true);
    writeChildValue<IntegerAttribute>(section, "Count", static_cast<std::int32_t>(mObjects.size()));
    for (std::size_t i = 0; i < mObjects.size(); ++i)
        writeWeatherEntry(getChildObject(section, weatherEntryName(i), true), *mObjects[i]);
    return true;
}

bool SLWeatherManager::load(const ObjectAttributeRef& root)
{
    const ObjectAttributeRef section = getChildObject(root, WEATHER_SECTION, false);
    if (!section)
    {
        logWarning(WEATHER_LOADER, "the save has no 'SLWeather'; the spawned weather stays");
        return false;
    }
    // Comes after the section check, so a save without weather leaves the present objects and
    // counters untouched.
    clear();
    std::int32_t count = readChildValue<IntegerAttribute>(section, "Count", 0, false, WEATHER_LOADER);
    // A damaged count must not send the loader through billions of entries
    // that cannot be there.
    const auto held = static_cast<std::int32_t>(std::min<std::size_t>(section->childCount(), std::numeric_limits<std::int32_t>::max()));
    if (count > held)
    {
        logWarning(WEATHER_LOADER, "'Count' " + std::to_string(count) + " is more than the section holds; "
                                       + std::to_string(held) + " entries at most are read");
        count = held;
    }
    for (std::int32_t i = 0; i < count; ++i)
    {
        const ObjectAttributeRef entry = getChildObject(section, weatherEntryName(std::size_t(i)), false);
        // A bad entry costs only itself: the loop goes on, and load still returns true.
        if (!entry || !loadObject(entry))
            logWarning(WEATHER_LOADER, "weather entry " + std::to_string(i) + " cannot be read; skipped");
    }
    return true;
}

bool SLWeatherManager::loadObject(const ObjectAttributeRef& entry)
{
    const std::string kind = readChildValue<StringAttribute>(entry, "Kind", std::string(), false, WEATHER_LOADER);
    SLWeatherObject::Start start;
    Ogre::Vector3 direction = Ogre::Vector3::ZERO;
    float percentage = 0.0f;
    float opacity = 0.0f;
    // The kind is checked strictly here because makeObject would turn any other word into a
    // cyclone. Opacity is required of cyclones alone, as clouds are saved without it.
    const bool read = (kind == "Clouds" || kind == "Cyclone") && readWeatherFloat(entry, "X", start.x)
                      && readWeatherFloat(entry, "Y", start.y) && readWeatherFloat(entry, "DirectionX", direction.x)
                      && readWeatherFloat(entry, "DirectionZ", direction.z)
                      && readWeatherFloat(entry, "Speed", start.speed)
                      && readWeatherFloat(entry, "Percentage", percentage)
                      && (kind == "Clouds" || readWeatherFloat(entry, "Opacity", opacity));
    // The default of -1 makes a missing life or age fail the check below in the same way as a
    // negative one.
    const std::int32_t life = readChildValue<IntegerAttribute>(entry, "Life", -1, false, WEATHER_LOADER);
    const std::int32_t age = readChildValue<IntegerAttribute>(entry, "Age", -1, false, WEATHER_LOADER);
    if (!read || life < 0 || age < 0)
        return false;
    // Ids are not saved; a fresh one is taken only after the entry has passed its checks, and it
    // names the new view's parts.
    start.id = mNextId++;
    // A zero vector gives no heading, so it is replaced by the same -X that addWeatherObject falls
    // back to.
    start.direction = direction.isZeroLength() ? Ogre::Vector3::NEGATIVE_UNIT_X : direction;
    start.life = life;
    mObjects.push_back(makeObject(kind, start));
    SLWeatherObject& object = *mObjects.back();
    // The constructor normalised the direction and set the remaining life to the whole life; this
    // puts back the saved state. Life 7000 and age 1500 leave 5500. As neither is negative, the
    // difference fits 32 bits.
    object.restoreState(start.direction, static_cast<std::int32_t>(std::int64_t(life) - age), percentage);
    if (auto* cyclone = dynamic_cast<SLCyclone*>(&object))
        cyclone->restoreOpacity(opacity);
    restoreWeatherParticles(entry, object);
    // The object joined the list without addWeatherObject, so it must be counted here for the next
    // spawn to choose rightly.
    countIn(object, 1);
    return true;
}

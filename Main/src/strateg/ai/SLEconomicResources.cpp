/*
 * Keeps amounts in a map sorted by name, so two records with the same names line up when walked in
 * step, which the subtraction relies on. The entry count is held apart from the map: it bounds the
 * subtraction and the number of pairs read from text, and adding or scaling refreshes it. Saving
 * goes through the text form, and loading parses that text back pair by pair.
 */
#include "SLEconomicResources.h"

#include "Log.h"
#include "ValueText.h"

#include <OgreException.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
const char* const RESOURCES_LOAD = "SLEconomicResources::load";

}

SLEconomicResources::SLEconomicResources()
    : mAmounts{{"Money", 0.0f}, {"Iron", 0.0f}, {"Aluminium", 0.0f}, {"Oil", 0.0f}},
      mCount(static_cast<std::uint8_t>(mAmounts.size()))
{
}

float& SLEconomicResources::getResource(const std::string& name)
{
    const auto found = mAmounts.find(name);
    if (found == mAmounts.end())
        OGRE_EXCEPT(Ogre::Exception::ERR_INVALIDPARAMS, "Can't find economic resource " + name, "");
    return found->second;
}

float SLEconomicResources::getResource(const std::string& name) const
{
    // The lookup never inserts, so casting const away here cannot change the record.
    return const_cast<SLEconomicResources*>(this)->getResource(name);
}

void SLEconomicResources::add(const SLEconomicResources& other)
{
    for (const auto& [name, amount] : other.mAmounts)
        mAmounts[name] += amount;
    mCount = static_cast<std::uint8_t>(mAmounts.size());
}

void SLEconomicResources::scale(float factor)
{
    for (auto& entry : mAmounts)
        entry.second *= factor;
    mCount = static_cast<std::uint8_t>(mAmounts.size());
}

void SLEconomicResources::reset()
{
    // The names stay, so a lookup by name still succeeds after a reset.
    for (auto& entry : mAmounts)
        entry.second = 0.0f;
}

SLEconomicResources SLEconomicResources::difference(const SLEconomicResources& other) const
{
    // The result starts as a copy and keeps this record's names. Both records should hold the same
    // names, or the walk pairs amounts of different resources.
    SLEconomicResources result(*this);
    auto mine = result.mAmounts.begin();
    auto theirs = other.mAmounts.begin();
    for (std::uint8_t k = 0; k < mCount && mine != result.mAmounts.end() && theirs != other.mAmounts.end();
         ++k, ++mine, ++theirs)
        mine->second -= theirs->second;
    return result;
}

std::string SLEconomicResources::toText() const
{
    std::string text;
    for (const auto& [name, amount] : mAmounts)
        text += name + "_" + formatFloatExact(amount) + "_";
    return text;
}

bool SLEconomicResources::fromText(const std::string& text)
{
    const std::vector<std::string> pieces = splitList(text);
    // Pair k sits at pieces 2k and 2k + 1. With a count of 4 the last amount is piece 7, so a text
    // of 7 pieces yields three pairs and then fails.
    for (std::size_t k = 0; k < mCount; ++k)
    {
        if (2 * k + 1 >= pieces.size())
        {
            logWarning(RESOURCES_LOAD, "'" + text + "' holds " + std::to_string(pieces.size() / 2)
                                           + " resources, not " + std::to_string(int(mCount)));
            return false;
        }
        // The amount stays a double until its range is checked, because converting a value too
        // large for a float is undefined.
        const double amount = parseFloat(pieces[2 * k + 1]);
        if (!std::isfinite(amount) || std::fabs(amount) > std::numeric_limits<float>::max())
        {
            // One unreadable amount must not poison every sum it enters.
            logWarning(RESOURCES_LOAD, "'" + pieces[2 * k] + "' has the amount '" + pieces[2 * k + 1]
                                           + "', no number a record holds: it is not read");
            // An amount already held under this name is left as it is; a new name is entered at 0.
            mAmounts.emplace(pieces[2 * k], 0.0f);
            continue;
        }
        mAmounts[pieces[2 * k]] = static_cast<float>(amount);
    }
    return true;
}

bool SLEconomicResources::save(const ObjectAttributeRef& parent, const std::string& name) const
{
    // The old text goes first, so that saving again replaces it.
    parent->removeChild(name);
    parent->addChild(AttributeRef(new StringAttribute(name, toText())));
    return true;
}

bool SLEconomicResources::load(const ObjectAttributeRef& parent, const std::string& name)
{
    const SharedRef<StringAttribute> text = getChildAttribute<StringAttribute>(parent, name, false);
    if (!text)
        return false;
    return fromText(text->readValue());
}

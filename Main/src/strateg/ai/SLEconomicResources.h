#pragma once

#include "ObjectAttribute.h"

#include <cstdint>
#include <map>
#include <string>

// A set of named amounts of money and raw materials: a player's stock, a
// cost, a yield, a row of statistics.  A new record holds "Money", "Iron",
// "Aluminium" and "Oil" at 0; walking it visits the names in byte order.
// Amounts may go negative.  A plain value: copies own their entries.
class SLEconomicResources
{
public:
    using Amounts = std::map<std::string, float>;

    SLEconomicResources();

    // Throws the engine's invalid-parameters exception for a name the record
    // does not hold: a name written in the code is a programming fault.
    float& getResource(const std::string& name);
    float getResource(const std::string& name) const;
    bool hasResource(const std::string& name) const { return mAmounts.count(name) != 0; }
    const Amounts& getAmounts() const { return mAmounts; }
    std::uint8_t getCount() const { return mCount; }

    // Adds each amount of `other` by name; a name this record lacks is
    // entered, starting at 0.
    void add(const SLEconomicResources& other);
    void scale(float factor);
    void reset();
    // This record lowered position by position (not by name) by `other`.
    SLEconomicResources difference(const SLEconomicResources& other) const;

    // "Aluminium_0_Iron_0_Money_0_Oil_0_": each name and amount followed by
    // "_"; the amounts in the shortest text that reads back exactly, so a
    // loaded stock spends as the saved one would.
    std::string toText() const;
    // Reads up to `count` name/amount pairs; a name not yet held is entered.
    // False (logged, the pairs read so far kept) when the text is short.  An
    // amount that is no finite number is skipped (logged).
    bool fromText(const std::string& text);

    // A string child `name` of `parent` in text form.  True.
    bool save(const ObjectAttributeRef& parent, const std::string& name) const;
    // False, the record unchanged, without the child; false (logged) for a
    // text that is short of pairs, whose complete pairs are read.
    bool load(const ObjectAttributeRef& parent, const std::string& name);

private:
    Amounts mAmounts;
    std::uint8_t mCount = 0;   // entries counted at construction, add and scale; load reads this many pairs
};

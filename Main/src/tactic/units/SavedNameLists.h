#pragma once

#include "Log.h"
#include "ObjectAttribute.h"
#include "TreeValues.h"

#include <map>
#include <string>
#include <vector>

// Lists of unit names in a saved section.  The order of such a list is part
// of the battle (who is visited, weighed or struck first), and a load makes
// the units in another order; these put it back.  Failures are logged under
// `function`.

// Entry i is the child named i, so a list keeps its order although the
// children lie in name order ("10" before "2").
inline void writeNameList(const ObjectAttributeRef& node, const std::vector<std::string>& names)
{
    for (std::size_t i = 0; i < names.size(); ++i)
        writeChildValue<StringAttribute>(node, std::to_string(i), names[i]);
}

// A missing or wrongly typed entry reads empty.
inline std::vector<std::string> readNameList(const ObjectAttributeRef& node, const char* function)
{
    std::vector<std::string> names(node->childCount());
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = readChildValue<StringAttribute>(node, std::to_string(i), std::string(), false, function);
    return names;
}

// The listed entries first, in the list's order, then the rest in the order
// they had.  A name of no entry, or one listed twice, is logged and skipped.
// An entry `nameOf` names empty is matched by no name.
template <class T, class NameOf>
void putInSavedOrder(std::vector<T>& entries, const std::vector<std::string>& names, const std::string& list,
                     NameOf nameOf, const char* function)
{
    std::map<std::string, std::size_t> places;
    for (std::size_t i = entries.size(); i-- > 0;)
    {
        std::string name = nameOf(entries[i]);
        if (!name.empty())
            places[std::move(name)] = i;
    }
    std::vector<bool> taken(entries.size(), false);
    std::vector<T> ordered;
    ordered.reserve(entries.size());
    for (const std::string& name : names)
    {
        const auto it = places.find(name);
        if (it == places.end() || taken[it->second])
        {
            logWarning(function, "'" + list + "' names '" + name + "', which is no unit of it; skipped");
            continue;
        }
        taken[it->second] = true;
        ordered.push_back(entries[it->second]);
    }
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!taken[i])
            ordered.push_back(entries[i]);
    entries.swap(ordered);
}


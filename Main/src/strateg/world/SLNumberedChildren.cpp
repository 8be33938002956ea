/*
 * Reads the numbers out of a list's child names and returns the children sorted by them. One
 * function parses, sorts and drops unnumbered names; the other runs on its result and drops what
 * is not an object, so both give the same order.
 */
#include "SLNumberedChildren.h"

#include "Log.h"
#include "ValueText.h"

#include <algorithm>
#include <utility>

std::vector<AttributeRef> numberedChildren(const ObjectAttributeRef& list, const char* function)
{
    if (!list)
        return {};
    std::vector<std::pair<int, AttributeRef>> numbered;
    for (auto child = list->childrenBegin(); child != list->childrenEnd(); ++child)
    {
        int number = 0;
        if (parseIntExact(child->first, number))
            numbered.emplace_back(number, child->second);
        else
            logWarning(function, "entry '" + child->first + "' of '" + list->getName()
                                     + "' is not numbered; it is skipped");
    }
    // Names lying as "0", "1", "10", "2" come out as 0, 1, 2, 10. The comparison sees "07" and "7"
    // as equal, so only a stable sort keeps their order.
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<AttributeRef> ordered;
    ordered.reserve(numbered.size());
    for (auto& entry : numbered)
        ordered.push_back(std::move(entry.second));
    return ordered;
}

std::vector<ObjectAttributeRef> numberedObjects(const ObjectAttributeRef& list, const char* function)
{
    std::vector<ObjectAttributeRef> objects;
    // A null list yields an empty vector here, so the body, which dereferences the list for its
    // warning, is not reached.
    for (const AttributeRef& child : numberedChildren(list, function))
    {
        if (child->typeCode() == ATTR_OBJECT)
            objects.emplace_back(child);
        else
            logWarning(function, "entry '" + child->getName() + "' of '" + list->getName() + "' is "
                                     + child->typeName() + ", not object; it is skipped");
    }
    return objects;
}

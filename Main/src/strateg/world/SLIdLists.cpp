/*
 * Turns formation links and id sets into separated text and back. Both readers split the text,
 * parse each piece and skip bad ones with a warning, so one damaged id does not lose the rest.
 * Formations must already be findable through the installed lookup when their links are loaded.
 */
#include "SLIdLists.h"

#include "Log.h"
#include "SLFormationLookup.h"
#include "TrackedObject.h"
#include "TrackingTarget.h"
#include "ValueText.h"

#include <vector>

namespace
{
// The non-empty pieces between separators: the trailing separator adds none.
std::vector<std::string> splitIdList(const std::string& text, const std::string& separator)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // For "3_17_" the pieces are "3" and "17"; start then equals the size, yields an empty piece
    // that is dropped, and moves past the end.
    while (start <= text.size())
    {
        std::size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            pieces.push_back(text.substr(start, end - start));
        start = end + separator.size();
    }
    return pieces;
}

// Reads every piece of the list's text that is a whole decimal number; the
// others are logged under `function` and left out.
std::vector<int> readIdListPieces(const char* function, const AttributeRef& list, const std::string& separator)
{
    std::vector<int> ids;
    for (const std::string& piece : splitIdList(list->toString(), separator))
    {
        int id = 0;
        if (parseIntExact(piece, id))
            ids.push_back(id);
        else
            logWarning(function, "'" + list->getName() + "' holds '" + piece + "', which is no id: skipped");
    }
    return ids;
}

AttributeRef makeIdListText(const std::string& name, const std::string& text)
{
    return AttributeRef(new StringAttribute(name, text));
}
}

AttributeRef saveFormationIdList(const TrackedObject& formations, const std::string& name)
{
    std::string text;
    for (const TrackingTarget* formation : formations.getTargets())
        text += formatInt(formation->getTrackingKey()) + "_";
    return makeIdListText(name, text);
}

void loadFormationIdList(const AttributeRef& list, TrackedObject& formations)
{
    if (!list || list->toString().empty())
        return;
    // Without a lookup each id is reported as not existing and nothing is linked.
    const SLFormationLookup* lookup = SLFormationLookup::get();
    for (int id : readIdListPieces("loadFormationIdList", list, "_"))
    {
        TrackingTarget* formation = lookup != nullptr ? lookup->findFormation(id) : nullptr;
        if (formation != nullptr)
            formations.link(formation);
        else
            logWarning("loadFormationIdList",
                       "'" + list->getName() + "' names formation " + formatInt(id) + ", which does not exist: skipped");
    }
}

void readIdListAttribute(const AttributeRef& list, std::set<int>& ids, const std::string& separator)
{
    if (!list || list->toString().empty())
        return;
    // An empty separator is found at every position, so splitIdList would never move forward and
    // would loop forever.
    if (separator.empty())
    {
        logWarning("readIdListAttribute", "no separator to read '" + list->getName() + "' with");
        return;
    }
    // Cleared only once the list is known to be usable. If every piece is bad, the set ends up
    // empty; an id listed twice is kept once.
    ids.clear();
    for (int id : readIdListPieces("readIdListAttribute", list, separator))
        ids.insert(id);
}

AttributeRef makeIdListAttribute(const std::string& name, const std::set<int>& ids, const std::string& separator)
{
    std::string text;
    // The set iterates in ascending order, so equal sets give equal text.
    for (int id : ids)
        text += formatInt(id) + separator;
    return makeIdListText(name, text);
}

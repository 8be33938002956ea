#pragma once

#include "Attribute.h"

#include <set>
#include <string>

class TrackedObject;

// The saved form of links between strategic objects: a string attribute
// listing decimal ids, each followed by a separator ("3_17_42_"; the
// strategic level always uses "_").  Links are saved as ids and linked again
// after loading, never as pointers.

// A string attribute `name` listing the tracking keys of the set's formations
// (their ids) in the set's order, each followed by "_"; the caller adds it to
// its save node.
AttributeRef saveFormationIdList(const TrackedObject& formations, const std::string& name);
// Links `formations` to every formation the list names, found through the
// installed SLFormationLookup; links already in the set stay.  A null
// attribute or an empty text links nothing.  A piece that is not a whole
// decimal number or names no formation is skipped with a warning.
void loadFormationIdList(const AttributeRef& list, TrackedObject& formations);

// Replaces `ids` with the integers the list names; a null attribute or an
// empty text leaves `ids` as it was.  A piece that is not a whole decimal
// number is skipped with a warning.
void readIdListAttribute(const AttributeRef& list, std::set<int>& ids, const std::string& separator);
// A string attribute `name` listing `ids` ascending, each followed by
// `separator`.
AttributeRef makeIdListAttribute(const std::string& name, const std::set<int>& ids, const std::string& separator);

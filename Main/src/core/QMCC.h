#pragma once

#include "ObjectAttribute.h"

#include <cstddef>
#include <iosfwd>
#include <string>

class TiXmlElement;

// The operations on data trees as a whole: unique child names, and the XML
// form of a tree on disk (plain or gzip), inside resource archives ("res://",
// through the installed ResourceProvider) and in memory.  Main thread only.
class QMCC
{
public:
    // The id that asks for the next generated name.
    static constexpr int NEXT_NAME = -10000;

    // Names for children that have none of their own: "u" + the counter in
    // base 36 (u0 … uz, u10).  With `query` the counter is stored in
    // `counterOut` and nothing changes; any other id sets the counter.  The
    // counter is part of a network battle's lock-step state.
    static std::string makeUniqueName(int id = NEXT_NAME, bool query = false, int* counterOut = nullptr);
    // The same with its own counter and the prefix "un" (no query form).
    static std::string makeUniqueNumberedName(int id = NEXT_NAME);
    // The number as these names write it: base 36, lower-case letters.
    static std::string toBase36(unsigned value);

    // Reads a tree from a file (plain or gzip; then name + ".gz"; then the name
    // with each of `extensions`, separated by blanks, commas, tabs or line
    // feeds) or from "res://" + a resource name.  With `merge` every archive's
    // copy of the resource is merged, later copies winning.  Null (and one
    // warning) on any failure; never throws.
    static AttributeRef restoreObject(const std::string& name, const std::string& extensions = std::string(),
                                      bool merge = false);
    // The top attribute of an XML text (the first "object" element under the
    // root element); null, without a warning, when the text is not well-formed;
    // null with a warning when its elements nest too deeply to be parsed safely.
    static AttributeRef parseText(const char* text);
    static AttributeRef parseText(const std::string& text) { return parseText(text.c_str()); }
    // The attribute one element describes ("include" reads the named file or
    // resource); null when it describes none.  Each child element that
    // describes none is a warning, or, given `unrestored`, a count there: a
    // tree from a stranger may hold thousands of them.
    static AttributeRef parseTree(const TiXmlElement* element, std::size_t* unrestored = nullptr);
    // Merges the source's children into the destination, recursing into
    // object children; leaves are moved by reference, not copied.
    static void mergeTree(const ObjectAttributeRef& destination, const ObjectAttributeRef& source, bool replace);

    // Writes the XML form: gzip level 9 with a trailing zero byte when
    // `compress`, else plain text (TinyXML's own writer with `libraryWriter`).
    // False when the file could not be written; nothing is logged.
    static bool saveTree(const std::string& fileName, const AttributeRef& tree, bool compress = false,
                         bool libraryWriter = false);
    // The compact XML form of the tree, as network messages carry it.
    static bool saveTreeToStream(std::ostream& out, const AttributeRef& tree);
    static std::string saveTreeToText(const AttributeRef& tree);
    // Appends the attribute's element (and its children's) to `element`;
    // attributes whose save flag is clear are left out with their subtree.
    static void writeAttribute(TiXmlElement* element, const AttributeRef& attribute);
};

// Cuts the tree loose from the members it was bound to: every leaf gets an
// owning holder with a copy of its current value (objects keep their maps).
void detachTree(const AttributeRef& attribute);

// QMCC::restoreObject without merging.
AttributeRef loadTree(const std::string& name, const std::string& extensions = std::string());

// "data/a.b.xml" → directory "data/", name "a.b", extension ".xml".  The last
// "/" or "\" separates the directory; an extension's "." must follow it.  Any
// out parameter may be null.
void splitPath(const std::string& path, std::string* directory, std::string* name, std::string* extension);

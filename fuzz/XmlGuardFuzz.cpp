// The XML readers' guard against the parser itself: for every text the guard
// lets through, the parser nests no deeper and builds no more elements and
// attributes than the guard counted.  The readers' limits rest on those
// counts, so an input that beats them is a way past the limits.

#include "FuzzSupport.h"
#include "XmlTextGuard.h"

#include <tinyxml.h>

#include <algorithm>
#include <string>

namespace
{
struct Built
{
    std::size_t deepest = 0;
    std::size_t elements = 0;
    std::size_t attributes = 0;
};

// The parser keeps every element it entered, even when it stops at an error,
// so the tree shows how deep its recursion went.
void measure(const TiXmlNode& node, std::size_t depth, Built& built)
{
    for (const TiXmlElement* child = node.FirstChildElement(); child; child = child->NextSiblingElement())
    {
        ++built.elements;
        built.deepest = std::max(built.deepest, depth + 1);
        for (const TiXmlAttribute* attribute = child->FirstAttribute(); attribute; attribute = attribute->Next())
            ++built.attributes;
        measure(*child, depth + 1, built);
    }
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    XmlTextGuard::MarkupCount count;
    if (!XmlTextGuard::refusal(text.c_str(), &count).empty())
        return 0;
    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    Built built;
    measure(document, 0, built);
    if (built.deepest > count.deepest || built.elements > count.elements || built.attributes > count.attributes)
        __builtin_trap();
    return 0;
}

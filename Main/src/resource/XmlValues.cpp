/*
 * Reads and writes small value files as TinyXML trees under a root element "All". Loading runs in
 * stages: the raw text is fetched from disk or an archive, its UTF-8 is repaired, it is screened
 * by XmlTextGuard, and only then is it parsed. The child readers find an element by name and hand
 * it to the matching element reader, which gets its text through getXmlAttribute. All child
 * writers end in writeChild, which decides whether an existing element may be changed. Returned
 * element pointers belong to the document or parent node, so they must not outlive it or be
 * deleted by the caller.
 */
#include "XmlValues.h"

#include "Log.h"
#include "ResourceProvider.h"
#include "StringUtils.h"
#include "ValueText.h"
#include "XmlTextGuard.h"

#include <OgreExt/ResourceLookup.h>
#include <OgreString.h>
#include <tinyxml.h>

#include <cctype>
#include <fstream>
#include <iterator>

namespace
{
// The attribute "value", or "number" when that is missing or empty.
std::string numberText(const TiXmlElement* element)
{
    // An empty "value" counts as missing here: value="" number="7" yields "7". Both attributes
    // empty or absent, or a null element, yield an empty string, which the numeric readers turn
    // into their default.
    const std::string value = getXmlAttribute(element, "value", "");
    return value.empty() ? getXmlAttribute(element, "number", "") : value;
}

// Returns false, with the tree unchanged, for a null node, an empty name, or an existing child
// when `replace` is off.
bool writeChild(TiXmlNode* node, const std::string& name, bool replace,
                const std::vector<std::pair<const char*, std::string>>& attributes)
{
    if (!node || name.empty())
        return false;
    TiXmlElement* child = findXmlChildElement(node, name);
    if (child && !replace)
        return false;
    if (!child)
        child = addXmlChildElement(name, node);
    // Only the listed attributes are set. A replaced child keeps its others, so an old "number"
    // can remain beside the new "value"; numberText prefers the non-empty "value".
    for (const auto& [attribute, text] : attributes)
        child->SetAttribute(attribute, text);
    return true;
}
}

std::string formatXmlNumber(double value)
{
    std::string text = formatFloat(value, 10);
    // The point belongs before the exponent, not at the end of the text: "1e+020" has its 'e' at
    // index 1 and becomes "1.e+020", while "2" has none and becomes "2.".
    const std::size_t exponent = text.find('e');
    const std::size_t mantissaEnd = exponent == std::string::npos ? text.size() : exponent;
    // Text without a single digit, such as "inf" or "nan", is not a number to be given a point and
    // passes unchanged.
    const bool finite = text.find_first_of("0123456789") != std::string::npos;
    if (finite && text.find('.') == std::string::npos)
        text.insert(mantissaEnd, ".");
    return text;
}

TiXmlElement* newXmlDocument(TiXmlDocument& document)
{
    if (document.Error())
        return nullptr;
    // LinkEndChild hands the new node over to the document, which deletes it; the declaration goes
    // in first because XML allows nothing before it.
    document.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    auto* root = new TiXmlElement("All");
    document.LinkEndChild(root);
    return root;
}

namespace
{
// The whole text of a plain file or a "res://" resource; false when it cannot be read.
bool readXmlText(const std::string& path, std::string& text)
{
    std::string resourceName;
    // With the prefix present, only the archives are searched; a resource that is not found does
    // not fall back to a file on disk.
    if (stripResourcePrefix(path, resourceName))
    {
        const Ogre::DataStreamPtr stream = OgreExt::findCommonResourceData(resourceName);
        if (!stream)
            return false;
        text = stream->getAsString();
        return true;
    }
    // Binary mode keeps the bytes as stored, so the UTF-8 check sees exactly what the file holds.
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}
}

TiXmlElement* loadXmlDocument(const std::string& path, TiXmlDocument& document)
{
    std::string text;
    // Archive access can throw, and callers are promised a null result instead, so an exception
    // ends the same way as a missing file.
    try
    {
        if (!readXmlText(path, text))
            return nullptr;
    }
    catch (const std::exception&)
    {
        return nullptr;
    }
    std::string repaired;
    // Repair comes before the refusal check and the parser, so both work on the same corrected
    // text.
    if (XmlTextGuard::repairUtf8(text.c_str(), repaired))
    {
        logWarning("loadXmlDocument", "'" + path + "' is not valid UTF-8; its faulty bytes are read as U+FFFD");
        text.swap(repaired);
    }
    // Must stay ahead of Parse: a non-empty refusal is the reason the text is not to reach the
    // parser at all.
    const std::string refusal = XmlTextGuard::refusal(text.c_str());
    if (!refusal.empty())
    {
        logWarning("loadXmlDocument", "'" + path + "' refused unparsed: " + refusal);
        return nullptr;
    }
    // The encoding is forced to UTF-8, which the text is by now, rather than left for the parser
    // to detect.
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    return document.Error() ? nullptr : document.FirstChildElement("All");
}

TiXmlElement* findXmlChildElement(TiXmlNode* node, const std::string& name)
{
    return node && !name.empty() ? node->FirstChildElement(name.c_str()) : nullptr;
}

TiXmlElement* addXmlChildElement(const std::string& name, TiXmlNode* parent)
{
    // The parent must not be null; it takes ownership of the element, and the returned pointer is
    // for filling it in.
    auto* element = new TiXmlElement(name.c_str());
    parent->LinkEndChild(element);
    return element;
}

std::string getXmlAttribute(const TiXmlElement* element, const std::string& name, const std::string& defaultValue)
{
    if (!element)
        return defaultValue;
    // A linear scan replaces TinyXML's own lookup, which is case-sensitive. The first match wins,
    // and a match with empty text returns that empty text, not the default.
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
        if (compareNoCase(a->Name(), name))
            return a->ValueStr();
    return defaultValue;
}

int readXmlElementInt(const TiXmlElement* element, int defaultValue)
{
    const std::string text = numberText(element);
    // The default stands in for missing text only; text that is present goes to parseInt whatever
    // it contains.
    return text.empty() ? defaultValue : parseInt(text);
}

bool readXmlElementBool(const TiXmlElement* element, bool defaultValue)
{
    const std::string text = numberText(element);
    // Text that is present overrides the default even when it is not a known word: "yes" reads as
    // false with a default of true.
    return text.empty() ? defaultValue : text == "1" || compareNoCase(text, "true");
}

double readXmlElementFloat(const TiXmlElement* element, double defaultValue)
{
    const std::string text = numberText(element);
    return text.empty() ? defaultValue : parseFloat(text);
}

Ogre::Vector3 readXmlElementVector3(const TiXmlElement* element, const Ogre::Vector3& defaultValue)
{
    if (!element)
        return defaultValue;
    // The default serves only a null element. An element with just X="3" gives (3, 0, 0), even
    // with a default of (1, 1, 1).
    Ogre::Vector3 result = Ogre::Vector3::ZERO;
    // Lower-case names still find the "X", "Y", "Z" that writeXmlVector3 stores, because
    // getXmlAttribute ignores case.
    const char* names[] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i)
    {
        const std::string text = getXmlAttribute(element, names[i], "");
        if (!text.empty())
            result[i] = static_cast<Ogre::Real>(parseFloat(text));
    }
    return result;
}

int readXmlChildInt(TiXmlNode* node, const std::string& name, int defaultValue)
{
    const TiXmlElement* child = findXmlChildElement(node, name);
    return child ? readXmlElementInt(child, defaultValue) : defaultValue;
}

bool readXmlChildBool(TiXmlNode* node, const std::string& name, bool defaultValue)
{
    const TiXmlElement* child = findXmlChildElement(node, name);
    return child ? readXmlElementBool(child, defaultValue) : defaultValue;
}

double readXmlChildFloat(TiXmlNode* node, const std::string& name, double defaultValue)
{
    const TiXmlElement* child = findXmlChildElement(node, name);
    return child ? readXmlElementFloat(child, defaultValue) : defaultValue;
}

std::string readXmlChildString(TiXmlNode* node, const std::string& name, const std::string& defaultValue)
{
    // A missing child arrives as a null element and gives the default. Unlike the numeric readers,
    // this one does not look at "number" and returns an empty "value" as it is.
    return getXmlAttribute(findXmlChildElement(node, name), "value", defaultValue);
}

Ogre::Vector3 xmlReadVector3(TiXmlNode* node, const std::string& name, const Ogre::Vector3& defaultValue)
{
    const TiXmlElement* child = findXmlChildElement(node, name);
    return child ? readXmlElementVector3(child, defaultValue) : defaultValue;
}

bool writeXmlChildFloat(TiXmlNode* node, const std::string& name, double value, bool replace)
{
    return writeChild(node, name, replace, {{"value", formatXmlNumber(value)}});
}

bool writeXmlChildInt(TiXmlNode* node, const std::string& name, int value, bool replace)
{
    return writeChild(node, name, replace, {{"value", std::to_string(value)}});
}

bool writeXmlChildString(TiXmlNode* node, const std::string& name, const std::string& text, bool replace)
{
    return writeChild(node, name, replace, {{"value", text}});
}

bool writeXmlVector3(TiXmlNode* node, const std::string& name, const Ogre::Vector3& value, bool replace)
{
    // The components are attributes of one child, not children of their own, as
    // readXmlElementVector3 expects.
    return writeChild(node, name, replace,
                      {{"X", formatXmlNumber(value.x)}, {"Y", formatXmlNumber(value.y)}, {"Z", formatXmlNumber(value.z)}});
}

#include "QMCC.h"

#include "Log.h"
#include "ResourceProvider.h"
#include "TextConvert.h"
#include "XmlTextGuard.h"

#include <OgreExt/PlainText.h>
#include <tinyxml.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <ostream>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
int gUniqueNameCounter = 0;
int gUniqueNumberedNameCounter = 0;

// Longer file names (with any appended suffix) are cut to this many characters.
const std::size_t MAX_FILE_NAME = 511;
// A backstop beside the cycle check: include chains are a few levels deep.
const std::size_t MAX_INCLUDE_DEPTH = 64;

// One restore opens at most this many includes: a tree that includes the same
// files over and over (each under several spellings, say) would otherwise take
// time exponential in its depth.
const int MAX_INCLUDES_PER_RESTORE = 1000;

// The normalised names being restored, outermost first: an "include" of one of
// them is a cycle.
std::vector<std::string> gRestoring;
int gIncludesOpened = 0;
bool gIncludeLimitReached = false;


// The key an include cycle is recognised by: the same file or resource under
// any spelling gives the same key.
std::string restoreKey(const std::string& name)
{
    std::string resourceName;
    if (stripResourcePrefix(name, resourceName))
    {
        // Archive entries are found by their lower-case names.
        return "res://" + OgreExt::PlainText::lowered(resourceName);
    }
    std::error_code error;
    const std::filesystem::path normal = std::filesystem::weakly_canonical(name, error);
    return error ? std::filesystem::path(name).lexically_normal().string() : normal.string();
}

std::string base36(unsigned value)
{
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string text;
    do
    {
        text.insert(text.begin(), digits[value % 36]);
        value /= 36;
    } while (value);
    return text;
}

std::string nextName(int& counter, int id, const char* prefix)
{
    if (id != QMCC::NEXT_NAME)
    {
        counter = id;
        return std::string();
    }
    return prefix + base36(static_cast<unsigned>(counter++));
}

std::string limitFileName(std::string name)
{
    if (name.size() > MAX_FILE_NAME)
        name.resize(MAX_FILE_NAME);
    return name;
}

std::vector<std::string> splitExtensions(const std::string& list)
{
    std::vector<std::string> extensions;
    std::string current;
    for (char c : list)
    {
        if (c == ' ' || c == ',' || c == '\t' || c == '\n')
        {
            if (!current.empty())
                extensions.push_back(current);
            current.clear();
        }
        else
            current += c;
    }
    if (!current.empty())
        extensions.push_back(current);
    return extensions;
}

// Only regular files are read: an include may name any path, and a pipe or
// device there would make the reader wait for ever or read without end.  The
// file is checked once open (without waiting for a pipe's writer), so nothing
// can be swapped in between.
gzFile openRegularFile(const std::string& path, bool& regular)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info;
    regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    gzFile file = regular ? gzdopen(fd, "rb") : nullptr;
    if (!file)
        ::close(fd);
    return file;
}

// zlib's reader passes plain files through unchanged, so one open serves both forms.
gzFile openFirst(const std::string& name, const std::string& extensions, std::string& opened)
{
    std::vector<std::string> candidates{limitFileName(name), limitFileName(name + ".gz")};
    const std::vector<std::string> list = splitExtensions(extensions);
    if (!list.empty())
    {
        std::string directory, base;
        splitPath(name, &directory, &base, nullptr);
        for (const std::string& extension : list)
            candidates.push_back(limitFileName(directory + base + "." + extension));
    }
    for (const std::string& candidate : candidates)
    {
        opened = candidate;
        bool regular = true;
        if (gzFile file = openRegularFile(candidate, regular))
            return file;
        if (!regular)
            logWarning("QMCC::restoreObject", "'" + candidate + "' is no regular file; it is not read");
    }
    return nullptr;
}

bool readAll(gzFile file, std::string& text)
{
    gzbuffer(file, 256 * 1024);
    // The text grows by what each read brought: growing it by a whole block
    // before every read cleared a megabyte for a file of a few hundred bytes.
    char chunk[64 * 1024];
    for (;;)
    {
        const int got = gzread(file, chunk, sizeof chunk);
        if (got <= 0)
            break;
        text.append(chunk, static_cast<std::size_t>(got));
    }
    // A stream cut short reads what it held and then reports "unexpected end of file".
    int error = Z_OK;
    gzerror(file, &error);
    return error == Z_OK;
}


// The document's top attribute; `error` says why there is none.
AttributeRef parseDocument(const char* text, std::string& error)
{
    std::string repaired;
    if (XmlTextGuard::repairUtf8(text, repaired))
    {
        logWarning("QMCC::parseText", "the text is not valid UTF-8; its faulty bytes are read as U+FFFD");
        text = repaired.c_str();
    }
    error = XmlTextGuard::refusal(text);
    if (!error.empty())
    {
        error = "refused unparsed: " + error;
        return AttributeRef();
    }
    TiXmlDocument document;
    document.Parse(text, nullptr, TIXML_ENCODING_UTF8);
    if (document.Error())
    {
        error = std::string(document.ErrorDesc()) + " at line " + std::to_string(document.ErrorRow());
        return AttributeRef();
    }
    const TiXmlElement* root = document.RootElement();
    const TiXmlElement* top = root ? root->FirstChildElement("object") : nullptr;
    if (!top)
    {
        error = "no 'object' element under the root";
        return AttributeRef();
    }
    return QMCC::parseTree(top);
}

AttributeRef restoreFile(const std::string& name, const std::string& extensions)
{
    std::string opened;
    gzFile file = openFirst(name, extensions, opened);
    if (!file)
    {
        logWarning("QMCC::restoreObject", "Cannot open XML file '" + opened + "'!");
        return AttributeRef();
    }
    std::string text;
    const bool ok = readAll(file, text);
    gzclose(file);
    if (!ok)
    {
        logWarning("QMCC::restoreObject", "An error has occured while reading file.");
        return AttributeRef();
    }
    std::string error;
    AttributeRef tree = parseDocument(text.c_str(), error);
    if (!tree && !error.empty())
        logWarning("QMCC::restoreObject", "XML file '" + opened + "' is not a data tree: " + error);
    return tree;
}

AttributeRef restoreResource(const std::string& resourceName, bool merge)
{
    const std::string notFound = "Resource " + resourceName + " is not found!";
    ResourceProvider* provider = getResourceProvider();
    try
    {
        if (!merge)
        {
            std::string bytes;
            if (!provider || !provider->readResource(resourceName, bytes))
            {
                logWarning("QMCC::restoreObject", notFound);
                return AttributeRef();
            }
            std::string error;
            AttributeRef tree = parseDocument(bytes.c_str(), error);
            if (!tree && !error.empty())
                logWarning("QMCC::restoreObject", "Resource " + resourceName + " is not a data tree: " + error);
            return tree;
        }
        const std::vector<std::string> copies = provider ? provider->readAllCopies(resourceName)
                                                         : std::vector<std::string>();
        if (copies.empty())
        {
            logWarning("QMCC::restoreObject", notFound);
            return AttributeRef();
        }
        std::string error;
        const AttributeRef result = parseDocument(copies.front().c_str(), error);
        if (!result || result->typeCode() != ATTR_OBJECT)
            throw std::runtime_error("first copy: " + error);
        for (std::size_t i = 1; i < copies.size(); ++i)
        {
            // A broken mod copy is left out; the copies before and after it still count.
            const AttributeRef copy = parseDocument(copies[i].c_str(), error);
            if (copy && copy->typeCode() == ATTR_OBJECT)
                QMCC::mergeTree(result, copy, true);
            else
                logWarning("QMCC::restoreObject", "Copy " + std::to_string(i + 1) + " of resource "
                           + resourceName + " is skipped: " + error);
        }
        return result;
    }
    catch (...)
    {
        logWarning("QMCC::restoreObject", "An error has occured while loading resource " + resourceName + "!");
        return AttributeRef();
    }
}

AttributeRef restoreNamed(const std::string& name, const std::string& extensions, bool merge)
{
    std::string resourceName;
    if (stripResourcePrefix(name, resourceName))
        return restoreResource(resourceName, merge);
    try
    {
        return restoreFile(name, extensions);
    }
    catch (...)
    {
        // Out of memory on a huge file: reading never throws into the caller.
        logWarning("QMCC::restoreObject", "An error has occured while reading file.");
        return AttributeRef();
    }
}

std::unique_ptr<TiXmlDocument> makeDocument(const AttributeRef& tree)
{
    auto document = std::make_unique<TiXmlDocument>();
    document->LinkEndChild(new TiXmlDeclaration("1.0", "", "yes"));
    auto* root = new TiXmlElement("root");
    document->LinkEndChild(root);
    QMCC::writeAttribute(root, tree);
    return document;
}

std::string printDocument(const TiXmlDocument& document, bool compact)
{
    TiXmlPrinter printer;
    if (compact)
        printer.SetStreamPrinting();
    document.Accept(&printer);
    return std::string(printer.CStr(), printer.Size());
}
}

std::string QMCC::makeUniqueName(int id, bool query, int* counterOut)
{
    if (query)
    {
        if (counterOut)
            *counterOut = gUniqueNameCounter;
        return std::string();
    }
    return nextName(gUniqueNameCounter, id, "u");
}

std::string QMCC::makeUniqueNumberedName(int id)
{
    return nextName(gUniqueNumberedNameCounter, id, "un");
}

std::string QMCC::toBase36(unsigned value)
{
    return base36(value);
}

AttributeRef QMCC::restoreObject(const std::string& name, const std::string& extensions, bool merge)
{
    const std::string key = restoreKey(name);
    if (std::find(gRestoring.begin(), gRestoring.end(), key) != gRestoring.end())
    {
        logWarning("QMCC::restoreObject", "'" + name + "' includes itself; the include is left out");
        return AttributeRef();
    }
    if (gRestoring.size() >= MAX_INCLUDE_DEPTH)
    {
        logWarning("QMCC::restoreObject", "'" + name + "' is included too deeply; the include is left out");
        return AttributeRef();
    }
    const bool outermost = gRestoring.empty();
    if (outermost)
    {
        gIncludesOpened = 0;
        gIncludeLimitReached = false;
    }
    else if (gIncludeLimitReached)
        return AttributeRef();
    else if (++gIncludesOpened > MAX_INCLUDES_PER_RESTORE)
    {
        gIncludeLimitReached = true;
        logWarning("QMCC::restoreObject", "more than " + std::to_string(MAX_INCLUDES_PER_RESTORE)
                   + " includes; the restore stops at '" + name + "'");
        return AttributeRef();
    }
    struct Restoring
    {
        explicit Restoring(const std::string& key) { gRestoring.push_back(key); }
        ~Restoring() { gRestoring.pop_back(); }
    } restoring(key);
    AttributeRef tree = restoreNamed(name, extensions, merge);
    // A restore cut short by the include limit is incomplete: no part of it is kept.
    return outermost && gIncludeLimitReached ? AttributeRef() : tree;
}

AttributeRef loadTree(const std::string& name, const std::string& extensions)
{
    return QMCC::restoreObject(name, extensions, false);
}

AttributeRef QMCC::parseText(const char* text)
{
    if (!text)
        return AttributeRef();
    std::string error;
    AttributeRef tree = parseDocument(text, error);
    // Text that is merely malformed stays quiet; text refused unparsed is worth a line.
    if (error.rfind("refused unparsed: ", 0) == 0)
        logWarning("QMCC::parseText", "Text " + error);
    return tree;
}

AttributeRef QMCC::parseTree(const TiXmlElement* element, std::size_t* unrestored)
{
    if (!element)
        return AttributeRef();
    const std::string type = element->ValueStr();
    if (type == "include")
    {
        const char* file = element->Attribute("file");
        return file ? restoreObject(file, std::string(), false) : AttributeRef();
    }
    const char* name = element->Attribute("name");
    if (!name)
        return AttributeRef();
    AttributeRef attribute = createAttributeByTypeName(type, name);
    if (!attribute)
        return attribute;
    if (attribute->typeCode() != ATTR_OBJECT)
    {
        const char* value = element->Attribute("value");
        if (!value)
            return AttributeRef();
        attribute->fromString(value);
        return attribute;
    }
    auto* object = static_cast<ObjectAttribute*>(attribute.get());
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        const AttributeRef parsed = parseTree(child, unrestored);
        if (parsed)
            object->addChild(parsed);
        else if (unrestored)
            ++*unrestored;
        else
            logWarning("QMCC::parseTree", "Cannot restore attribute from XML element <" + child->ValueStr() + ">");
    }
    return attribute;
}

void QMCC::mergeTree(const ObjectAttributeRef& destination, const ObjectAttributeRef& source, bool replace)
{
    if (!destination || !source || destination == source)
        return;
    // A copy of the child list: moving leaves must not disturb the iteration.
    const AttributeMap sourceChildren = source->children();
    for (const auto& [name, child] : sourceChildren)
    {
        try
        {
            if (child->typeCode() == ATTR_OBJECT)
            {
                const AttributeRef target = destination->getChildOrCreate(name, ATTR_OBJECT);
                // A leaf where the source has an object: the merge is defined for objects only.
                if (target && target->typeCode() == ATTR_OBJECT)
                    mergeTree(ObjectAttributeRef(target), ObjectAttributeRef(child), replace);
                continue;
            }
            if (replace)
                destination->removeChild(name);
            destination->addChild(child);
        }
        catch (const std::exception&)
        {
            // One bad child does not stop the merge of the others.
        }
    }
}

bool QMCC::saveTree(const std::string& fileName, const AttributeRef& tree, bool compress, bool libraryWriter)
{
    const std::string path = limitFileName(fileName);
    const std::unique_ptr<TiXmlDocument> document = makeDocument(tree);
    if (compress)
    {
        const std::string text = printDocument(*document, true);
        gzFile file = gzopen(path.c_str(), "wb9");
        if (!file)
            return false;
        // The compressed form carries the text's terminating zero byte.
        const unsigned length = static_cast<unsigned>(text.size() + 1);
        const bool written = gzwrite(file, text.c_str(), length) == static_cast<int>(length);
        return gzclose(file) == Z_OK && written;
    }
    if (libraryWriter)
        return document->SaveFile(path.c_str());
    std::ofstream out(path, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out)
        return false;
    out << printDocument(*document, false);
    out.close();
    return !out.bad() && !out.fail();
}

bool QMCC::saveTreeToStream(std::ostream& out, const AttributeRef& tree)
{
    out << saveTreeToText(tree);
    return !out.fail();
}

std::string QMCC::saveTreeToText(const AttributeRef& tree)
{
    return printDocument(*makeDocument(tree), true);
}

void QMCC::writeAttribute(TiXmlElement* element, const AttributeRef& attribute)
{
    if (!element || !attribute || !attribute->getSave())
        return;
    auto* own = new TiXmlElement(attribute->typeName());
    element->LinkEndChild(own);
    own->SetAttribute("name", attribute->getName());
    if (attribute->typeCode() != ATTR_OBJECT)
    {
        own->SetAttribute("value", attribute->toString());
        return;
    }
    const auto* object = static_cast<const ObjectAttribute*>(attribute.get());
    for (const auto& entry : object->children())
        writeAttribute(own, entry.second);
}

void detachTree(const AttributeRef& attribute)
{
    if (!attribute)
        return;
    if (attribute->typeCode() != ATTR_OBJECT)
    {
        attribute->detach();
        return;
    }
    for (const auto& entry : static_cast<const ObjectAttribute&>(*attribute).children())
        detachTree(entry.second);
}

void splitPath(const std::string& path, std::string* directory, std::string* name, std::string* extension)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < nameStart)
        dot = path.size();
    if (directory)
        *directory = path.substr(0, nameStart);
    if (name)
        *name = path.substr(nameStart, dot - nameStart);
    if (extension)
        *extension = path.substr(dot);
}

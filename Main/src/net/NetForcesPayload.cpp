#include "NetForcesPayload.h"

#include "Log.h"
#include "NetField.h"
#include "QMCC.h"

#include <tinyxml.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>

namespace
{
// An element's name starts as the XML reader decides it: an ASCII letter, an
// underscore or any byte from 0x7F up.
bool isNameStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x7F;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The declaration a data tree's text begins with: "<?xml", then name="value"
// pairs whose values hold no blanks, quotes or angle brackets, then "?>".  In
// that strict form the reader and this check agree on where it ends.  Returns
// the position behind it, 0 when the text has none, npos when it is malformed.
std::size_t skipDeclaration(const std::string& text)
{
    if (text.compare(0, 2, "<?") != 0)
        return 0;
    if (text.compare(0, 5, "<?xml") != 0)
        return std::string::npos;
    const auto isNameChar = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':' || c == '.' || c == '-';
    };
    const auto isValueChar = [](char c) { return !isBlank(c) && c != '"' && c != '\'' && c != '<' && c != '>'; };
    std::size_t i = 5;
    for (;;)
    {
        const std::size_t blanks = i;
        while (i < text.size() && isBlank(text[i]))
            ++i;
        if (text.compare(i, 2, "?>") == 0)
            return i + 2;
        if (i == blanks || i >= text.size() || !isNameStart(static_cast<unsigned char>(text[i])))
            return std::string::npos;
        while (i < text.size() && isNameChar(text[i]))
            ++i;
        if (text.compare(i, 2, "=\"") != 0)
            return std::string::npos;
        i += 2;
        while (i < text.size() && isValueChar(text[i]))
            ++i;
        if (i >= text.size() || text[i] != '"')
            return std::string::npos;
        ++i;
    }
}

// Whether the text holds only a declaration, elements and text, nested no
// deeper than `limit`.  Comments, processing instructions and other markup are
// refused: a data tree's text never has them, and each would need the
// reader's own rules to tell where it ends.  Errors that the reader itself
// stops at pass here; the reader rejects them before going deeper.
bool isPlainTreeText(const std::string& text, int limit)
{
    std::size_t i = skipDeclaration(text);
    if (i == std::string::npos)
        return false;
    int depth = 0;
    while ((i = text.find('<', i)) != std::string::npos)
    {
        const unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (next == '/')
        {
            depth = std::max(0, depth - 1);
            i = text.find('>', i);
            if (i == std::string::npos)
                return true;
            continue;
        }
        if (!isNameStart(next))
            return false;
        char quote = 0;
        std::size_t j = i + 1;
        for (; j < text.size(); ++j)
        {
            const char c = text[j];
            if (quote)
                quote = c == quote ? 0 : quote;
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
                break;
        }
        if (j >= text.size())
            return true;
        if (text[j - 1] != '/' && ++depth > limit)
            return false;
        i = j + 1;
    }
    return true;
}

// An "include" element makes the tree reader open a file or resource by name.
bool hasInclude(const TiXmlElement* element)
{
    for (; element; element = element->NextSiblingElement())
    {
        if (element->ValueStr() == "include" || hasInclude(element->FirstChildElement()))
            return true;
    }
    return false;
}
}

void NetForcesPayload::setTree(const AttributeRef& tree)
{
    mTree = tree;
    mChanged = true;
}

std::uint8_t* NetForcesPayload::write(std::uint8_t* out)
{
    compressIfChanged();
    out = NetVarIntField::encode(out, mTextLength);
    if (mTextLength == 0)
        return out;
    out = NetVarIntField::encode(out, static_cast<std::uint32_t>(mCompressed.size()));
    return std::copy(mCompressed.begin(), mCompressed.end(), out);
}

const std::uint8_t* NetForcesPayload::read(const std::uint8_t* in, const std::uint8_t* end)
{
    mTree.setNull();
    mChanged = false;
    mTextLength = 0;
    mCompressed.clear();
    std::uint32_t length = 0;
    in = NetVarIntField::decode(in, end, length);
    if (!in || length == 0)
        return in;
    std::uint32_t packedSize = 0;
    in = NetVarIntField::decode(in, end, packedSize);
    if (length > MAX_TEXT_LENGTH || !NetRaw::fits(in, end, packedSize, 1))
        return nullptr;
    std::string text(length, '\0');
    uLongf produced = length;
    if (uncompress(reinterpret_cast<Bytef*>(&text[0]), &produced, in, packedSize) != Z_OK || produced != length)
        return nullptr;
    mTextLength = length;
    mCompressed.assign(in, in + packedSize);
    mTree = parseForcesText(text);
    return in + packedSize;
}

std::size_t NetForcesPayload::getSize()
{
    compressIfChanged();
    if (mTextLength == 0)
        return 1;
    return NetVarIntField::sizeOf(mTextLength)
           + NetVarIntField::sizeOf(static_cast<std::uint32_t>(mCompressed.size())) + mCompressed.size();
}

AttributeRef NetForcesPayload::parseForcesText(const std::string& text)
{
    // The text is exactly the received length: a zero byte inside would end
    // the reader's view of it early.
    if (text.find('\0') != std::string::npos || !isPlainTreeText(text, MAX_TREE_DEPTH))
    {
        logWarning("NetForcesPayload::read", "forces text is no plain data tree; the player has no forces");
        return AttributeRef();
    }
    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    const TiXmlElement* root = document.Error() ? nullptr : document.RootElement();
    const TiXmlElement* top = root ? root->FirstChildElement("object") : nullptr;
    if (!top)
    {
        logWarning("NetForcesPayload::read", "forces text holds no data tree; the player has no forces");
        return AttributeRef();
    }
    // A peer's tree must never make this machine read its own files.
    if (hasInclude(top))
    {
        logWarning("NetForcesPayload::read", "forces text names a file to include; the player has no forces");
        return AttributeRef();
    }
    return QMCC::parseTree(top);
}

void NetForcesPayload::compressIfChanged()
{
    if (!mChanged)
        return;
    mChanged = false;
    mTextLength = 0;
    mCompressed.clear();
    if (!mTree)
        return;
    const std::string text = QMCC::saveTreeToText(mTree);
    if (text.size() > MAX_TEXT_LENGTH)
        logWarning("NetForcesPayload::write",
                   "forces text of " + std::to_string(text.size()) + " bytes is longer than peers accept");
    uLongf packedSize = text.size() + text.size() / 512 + 12;
    std::vector<std::uint8_t> scratch(packedSize);
    if (compress(scratch.data(), &packedSize, reinterpret_cast<const Bytef*>(text.data()), text.size()) != Z_OK)
    {
        logError("NetForcesPayload::write", "cannot compress the forces text; the forces are sent empty");
        return;
    }
    mTextLength = static_cast<std::uint32_t>(text.size());
    mCompressed.assign(scratch.begin(), scratch.begin() + packedSize);
}

#include "XmlTextGuard.h"

#include "TextConvert.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
// TinyXML parses elements recursively: text nested much deeper than any real
// tree would overflow the stack, so it is refused before parsing.
const int MAX_ELEMENT_DEPTH = 256;

// Text is checked before TinyXML sees it: the parser recurses once per level of
// elements, and it reads a character cut short at the end of the text past the
// text's end.  The check reads markup as the parser does (where a quote ends a
// value, which bytes form one character, what ends a comment), so no text can
// hide elements or end tags from it: at every point it has seen at least the
// elements the parser will have opened, or the parser stops there with an error.
class MarkupCheck
{
public:
    enum class Result { Fine, TooDeep, CharacterCut };

    Result run(const char* text)
    {
        int depth = 0;
        const char* p = text;
        while (p && *p)
        {
            if (*p != '<')
            {
                p = nextChar(p);   // text: a character may swallow a '<'
                continue;
            }
            const char* end = nullptr;
            if (startsNoCase(p, "<?xml"))
                end = declarationEnd(p + 5);
            else if (std::strncmp(p, "<!--", 4) == 0)
                end = std::strstr(p + 4, "-->");
            else if (std::strncmp(p, "<![CDATA[", 9) == 0)
                end = std::strstr(p + 9, "]]>");
            else if (p[1] == '/')
            {
                // An end tag closes the element, or the parse stops at it.
                depth = std::max(depth - 1, 0);
                end = std::strchr(p, '>');
            }
            else if (startsElement(p))
            {
                end = tagEnd(p + 1);
                ++mCount.elements;
                if (end && end[-1] != '/' && ++depth > MAX_ELEMENT_DEPTH)
                    return Result::TooDeep;
            }
            else
                end = std::strchr(p, '>');   // anything else runs to the first '>'
            p = end ? std::strchr(end, '>') : nullptr;
            if (p)
                ++p;
        }
        return mCut ? Result::CharacterCut : Result::Fine;
    }

    const XmlTextGuard::MarkupCount& count() const { return mCount; }

private:
    // One character as the parser steps over text and quoted values: a UTF-8
    // lead byte takes the bytes its sequence claims.  Null at a sequence the end
    // of the text cuts short, which the parser would read past.
    const char* nextChar(const char* p)
    {
        const int length = std::max(TiXmlBase::utf8ByteTable[static_cast<unsigned char>(*p)], 1);
        for (int i = 1; i < length; ++i)
            if (p[i] == '\0')
            {
                mCut = true;
                return nullptr;
            }
        return p + length;
    }

    // Past the closing quote of a value that starts at `quote`; null where the
    // text ends first.
    const char* quotedEnd(const char* quote)
    {
        for (const char* p = quote + 1; p && *p; p = nextChar(p))
            if (*p == *quote)
                return p + 1;
        return nullptr;
    }

    static bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

    // White space as the parser skips it between the parts of an attribute: in
    // UTF-8 it also passes over byte-order marks.
    static const char* skipBlanks(const char* p)
    {
        for (;;)
        {
            const auto* u = reinterpret_cast<const unsigned char*>(p);
            if (u[0] == 0xEF && ((u[1] == 0xBB && u[2] == 0xBF) || (u[1] == 0xBF && (u[2] == 0xBE || u[2] == 0xBF))))
                p += 3;
            else if (isBlank(*p))
                ++p;
            else
                return p;
        }
    }

    static bool startsNoCase(const char* p, const char* word)
    {
        for (; *word; ++p, ++word)
            if (std::tolower(static_cast<unsigned char>(*p)) != *word)
                return false;
        return true;
    }

    static bool isNameChar(char c)
    {
        const auto u = static_cast<unsigned char>(c);
        return u >= 127 || std::isalnum(u) || c == '_' || c == '-' || c == '.' || c == ':';
    }

    static bool startsElement(const char* p)
    {
        const auto next = static_cast<unsigned char>(p[1]);
        return next >= 127 || std::isalpha(next) || next == '_';
    }

    // Past one `name = value` of a declaration; null where the parser gives up.
    const char* attributeEnd(const char* p)
    {
        while (isNameChar(*p))
            ++p;
        p = skipBlanks(p);
        if (*p != '=')
            return nullptr;
        p = skipBlanks(p + 1);
        if (*p == '"' || *p == '\'')
            return quotedEnd(p);
        for (; *p && !isBlank(*p) && *p != '/' && *p != '>'; ++p)
            if (*p == '"' || *p == '\'')
                return nullptr;
        return p;
    }

    // The '>' that ends "<?xml …" from just after its name: quotes count only in
    // the values of its three attributes.  Null where the parser gives up.
    const char* declarationEnd(const char* p)
    {
        while (p && *p)
        {
            if (*p == '>')
                return p;
            p = skipBlanks(p);
            if (startsNoCase(p, "version") || startsNoCase(p, "encoding") || startsNoCase(p, "standalone"))
                p = attributeEnd(p);
            else
                while (*p && *p != '>' && !isBlank(*p))
                    ++p;
        }
        return nullptr;
    }

    // The '>' that ends an element's start tag, from just after its '<': quotes
    // count around attribute values (a quote anywhere else in a tag is an error
    // that ends the parse).  Null when the text ends first.  Every attribute
    // the parser reads has an '=' outside quotes, so counting those bounds them.
    const char* tagEnd(const char* p)
    {
        std::size_t attributes = 0;
        while (p && *p && *p != '>')
        {
            attributes += *p == '=' ? 1 : 0;
            p = *p == '"' || *p == '\'' ? quotedEnd(p) : p + 1;
        }
        mCount.attributes += attributes;
        mCount.mostAttributesOnOneElement = std::max(mCount.mostAttributesOnOneElement, attributes);
        return p && *p ? p : nullptr;
    }

    bool mCut = false;
    XmlTextGuard::MarkupCount mCount;
};

}

std::string XmlTextGuard::refusal(const char* text, MarkupCount* count)
{
    MarkupCheck check;
    const MarkupCheck::Result result = check.run(text);
    if (count)
        *count = check.count();
    switch (result)
    {
    case MarkupCheck::Result::TooDeep:
        return "elements nested deeper than " + std::to_string(MAX_ELEMENT_DEPTH) + " levels";
    case MarkupCheck::Result::CharacterCut:
        return "a character cut short at the end of the text";
    case MarkupCheck::Result::Fine:
        break;
    }
    return std::string();
}

// TinyXML takes a UTF-8 lead byte's length on trust: a lead byte just before
// the end steps over the terminating zero and the parser reads on past the
// text, and a lead byte before an escaped character swallows part of the
// escape, so the tree would not read back as it was written.  Faulty
// sequences are read as U+FFFD instead, as everywhere else in the game.
bool XmlTextGuard::repairUtf8(const char* text, std::string& repaired)
{
    const std::size_t length = std::strlen(text);
    if (std::all_of(text, text + length, [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; }))
        return false;
    repaired = utf16ToUtf8(utf8ToUtf16(std::string(text, length)));
    return repaired.compare(0, std::string::npos, text, length) != 0;
}

#include "XmlTextGuard.h"

#include "TextConvert.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// TinyXML parses elements recursively: text nested much deeper than any real
// tree would overflow the stack, so it is refused before parsing.
const std::size_t MAX_ELEMENT_DEPTH = 256;

// Walks a text as TinyXML's parser reads it in UTF-8 (the one encoding every
// reader of the game asks for), without recursing: where a quoted value ends,
// how far a character reference or a UTF-8 lead byte reaches, what ends a
// comment, CDATA, a declaration or an unknown tag, and which end tag closes
// an element.  The walk stops where the parser would give up.
//
// A mistake in that reading could hide elements from it.  The likeliest, a
// stretch read as running further than the parser reads it (as a character
// reference once hid a quote), refuses the text instead: every '<' that could
// start an element inside a stretch the walk steps over (a value, a reference,
// a comment, the text after the point where the parse stops) counts as one
// more level on top of the depth there.  The fuzz program xml_guard holds the
// walk's counts against what the parser really builds.
class MarkupCheck
{
public:
    enum class Result { Fine, TooDeep, CharacterCut };

    Result run(const char* text)
    {
        if (endsInsideCharacter(text))
            return Result::CharacterCut;
        const char* stop = walk(text);
        if (!mTooDeep && stop)
            skipOver(stop, stop + std::strlen(stop));
        return mTooDeep ? Result::TooDeep : Result::Fine;
    }

    const XmlTextGuard::MarkupCount& count() const { return mCount; }

private:
    struct Name
    {
        const char* start;
        std::size_t length;
    };

    // Null when the whole text was read; else where the parser stops reading.
    const char* walk(const char* p)
    {
        p = skipBlanks(p);
        while (p && *p && !mTooDeep)
        {
            const char* next = nullptr;
            if (*p != '<')
                next = mOpen.empty() ? nullptr : textEnd(p);   // text outside the root ends the parse
            else if (p[1] == '/' && !mOpen.empty())
                next = endTagEnd(p);
            else
                next = nodeEnd(p);
            if (!next)
                return p;
            p = skipBlanks(next);
        }
        return nullptr;
    }

    // The parser takes a UTF-8 lead byte's length on trust: one cut short by the
    // end of the text makes it read past the text.
    static bool endsInsideCharacter(const char* text)
    {
        const std::size_t length = std::strlen(text);
        for (std::size_t back = 1; back <= std::min<std::size_t>(3, length); ++back)
            if (characterLength(text[length - back]) > static_cast<int>(back))
                return true;
        return false;
    }

    static int characterLength(char c) { return TiXmlBase::utf8ByteTable[static_cast<unsigned char>(c)]; }

    static bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

    static bool startsNameChar(char c)
    {
        const auto u = static_cast<unsigned char>(c);
        return u >= 127 || std::isalpha(u) || c == '_';
    }

    static bool isNameChar(char c)
    {
        const auto u = static_cast<unsigned char>(c);
        return u >= 127 || std::isalnum(u) || c == '_' || c == '-' || c == '.' || c == ':';
    }

    static bool startsNoCase(const char* p, const char* word)
    {
        for (; *word; ++p, ++word)
            if (std::tolower(static_cast<unsigned char>(*p)) != *word)
                return false;
        return true;
    }

    static bool isHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // White space as the parser skips it: in UTF-8 it also passes over
    // byte-order marks.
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

    // A stretch the walk steps over: whatever could start an element in it is
    // counted as nested one level deeper each.
    void skipOver(const char* from, const char* to)
    {
        std::size_t hidden = 0;
        for (const char* p = from; p < to; ++p)
            if (*p == '<' && startsNameChar(p[1]))
                ++hidden;
        noteDepth(mOpen.size() + hidden);
    }

    void noteDepth(std::size_t depth)
    {
        mCount.deepest = std::max(mCount.deepest, depth);
        mTooDeep = mTooDeep || depth > MAX_ELEMENT_DEPTH;
    }

    // Past one character of text or of a quoted value; null where the parser
    // gives up.  A lead byte takes the bytes its sequence claims, a character
    // reference runs to the first ';' behind it.
    const char* nextChar(const char* p)
    {
        const int length = characterLength(*p);
        if (length > 1)
        {
            skipOver(p, p + length);
            return p + length;
        }
        if (*p == '&' && p[1] == '#' && p[2])
            return referenceEnd(p);
        return p + 1;   // named references hold no markup: stepping through them is the same
    }

    // "&#…;" from its '&': the parser reads the digits back from the first ';'
    // to the 'x' or '#' nearest it, wherever they are, and gives up at any
    // other character.
    const char* referenceEnd(const char* p)
    {
        const bool hex = p[2] == 'x';
        if (hex && !p[3])
            return nullptr;
        const char* semicolon = std::strchr(p + (hex ? 3 : 2), ';');
        if (!semicolon)
            return nullptr;
        for (const char* q = semicolon - 1; *q != (hex ? 'x' : '#'); --q)
            if (!(hex ? isHexDigit(*q) : isDigit(*q)))
                return nullptr;
        skipOver(p, semicolon);
        return semicolon + 1;
    }

    // Text inside an element: it ends at the next '<' the parser meets.
    const char* textEnd(const char* p)
    {
        while (p && *p && *p != '<')
            p = isBlank(*p) ? p + 1 : nextChar(p);
        return p && *p ? p : nullptr;
    }

    // Past the closing quote of a value whose quote is at `quote`.
    const char* quotedEnd(const char* quote)
    {
        const char* p = quote + 1;
        while (p && *p && *p != *quote)
            p = nextChar(p);
        if (!p || !*p)
            return nullptr;
        skipOver(quote + 1, p);
        return p[1] ? p + 1 : nullptr;
    }

    // Past one `name = value`, from its name; null where the parser gives up.
    const char* attributeEnd(const char* p)
    {
        if (!startsNameChar(*p))
            return nullptr;
        while (isNameChar(*p))
            ++p;
        p = skipBlanks(p);
        if (*p != '=')
            return nullptr;
        p = skipBlanks(p + 1);
        if (*p == '"' || *p == '\'')
            return quotedEnd(p);
        const char* value = p;
        for (; *p && !isBlank(*p) && *p != '/' && *p != '>'; ++p)
            if (*p == '"' || *p == '\'')
                return nullptr;
        skipOver(value, p);
        return *p ? p : nullptr;
    }

    // Everything the parser takes at a '<' that is no end tag.
    const char* nodeEnd(const char* p)
    {
        if (startsNoCase(p, "<?xml"))
            return declarationEnd(p + 5);
        if (std::strncmp(p, "<!--", 4) == 0)
            return closedBy(p + 4, "-->");
        if (std::strncmp(p, "<![CDATA[", 9) == 0)
        {
            const char* end = closedBy(p + 9, "]]>");
            return end && *end ? end : nullptr;
        }
        if (std::strncmp(p, "<!", 2) != 0 && startsNameChar(p[1]))
            return elementEnd(p);
        return closedBy(p + 1, ">");   // anything else runs to the first '>'
    }

    // Past the first `end` from `p`, read byte by byte.
    const char* closedBy(const char* p, const char* end)
    {
        const char* found = std::strstr(p, end);
        if (!found)
            return nullptr;
        skipOver(p, found);
        return found + std::strlen(end);
    }

    // "<?xml …>" from just after its name: quotes count only in the values of
    // its three attributes.
    const char* declarationEnd(const char* p)
    {
        while (p && *p)
        {
            if (*p == '>')
                return p + 1;
            p = skipBlanks(p);
            if (startsNoCase(p, "version") || startsNoCase(p, "encoding") || startsNoCase(p, "standalone"))
                p = attributeEnd(p);
            else
            {
                const char* word = p;
                while (*p && *p != '>' && !isBlank(*p))
                    ++p;
                skipOver(word, p);
            }
        }
        return nullptr;
    }

    // An element's start tag from its '<': past its '>', where its content
    // begins and it is nested one deeper, or past its "/>".
    const char* elementEnd(const char* p)
    {
        ++mCount.elements;
        noteDepth(mOpen.size() + 1);
        // The parser skips white space and byte-order marks before the name.
        const char* name = skipBlanks(p + 1);
        if (!startsNameChar(*name))
            return nullptr;
        for (p = name; isNameChar(*p); ++p)
        {
        }
        const Name tag{name, static_cast<std::size_t>(p - name)};
        p = attributesEnd(p);
        if (!p || *p == '/')
            return p && p[1] == '>' ? p + 2 : nullptr;
        mOpen.push_back(tag);
        return p + 1;
    }

    // From behind an element's name to the '/' or '>' after its attributes.
    const char* attributesEnd(const char* p)
    {
        std::size_t attributes = 0;
        for (p = skipBlanks(p); *p != '/' && *p != '>'; p = skipBlanks(p))
        {
            p = *p ? attributeEnd(p) : nullptr;
            if (!p)
                return nullptr;
            ++mCount.attributes;
            mCount.mostAttributesOnOneElement = std::max(mCount.mostAttributesOnOneElement, ++attributes);
        }
        return p;
    }

    // "</name>" closes the innermost element; any other end tag ends the parse.
    const char* endTagEnd(const char* p)
    {
        const Name& name = mOpen.back();
        if (std::strncmp(p + 2, name.start, name.length) != 0)
            return nullptr;
        p = skipBlanks(p + 2 + name.length);
        if (*p != '>')
            return nullptr;
        mOpen.pop_back();
        return p + 1;
    }

    std::vector<Name> mOpen;
    bool mTooDeep = false;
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

/*
 * Converts text between UTF-8, UTF-16 and wide strings, and folds ASCII case for comparing names
 * and keys. The UTF conversions go one code point at a time: a decoder reads it from the input and
 * an append helper writes it in the target form. Malformed input never stops a conversion; each
 * fault turns into U+FFFD and reading goes on behind it. No state is kept between calls.
 */
#include "OgreExt/PlainText.h"

#include <algorithm>

namespace OgreExt
{
namespace PlainText
{
namespace
{
constexpr char32_t REPLACEMENT = 0xFFFD;

// Whatever locale the process runs in: names and keys compare the same everywhere.
char lowerAscii(char c)
{
    // Bytes of multi-byte UTF-8 characters lie at 0x80 and above, outside A to Z, so folding
    // leaves them intact.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

void appendUtf16(std::u16string& out, char32_t c)
{
    if (c >= 0x10000)
    {
        // The 20 bits left are split in two halves of ten: U+1F600 gives 0xF600, hence the pair
        // D83D DE00.
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
    else
        out.push_back(static_cast<char16_t>(c));
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80)
        out.push_back(static_cast<char>(c));
    else if (c < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else if (c < 0x10000)
    {
        // U+20AC, for example, comes out as E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Decodes one UTF-8 sequence at text[i]; advances i past it (or past the one
// faulty byte) and returns the code point or U+FFFD.
char32_t decodeUtf8(const std::string& text, std::size_t& i)
{
    const unsigned char lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80)
        return lead;
    int extra;
    char32_t c;
    // The smallest code point that needs this length; anything below it is an overlong form and is
    // refused.
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) { extra = 1; c = lead & 0x1F; minimum = 0x80; }
    else if ((lead & 0xF0) == 0xE0) { extra = 2; c = lead & 0x0F; minimum = 0x800; }
    else if ((lead & 0xF8) == 0xF0) { extra = 3; c = lead & 0x07; minimum = 0x10000; }
    else return REPLACEMENT;
    std::size_t j = i;
    for (int k = 0; k < extra; ++k, ++j)
    {
        if (j >= text.size() || (static_cast<unsigned char>(text[j]) & 0xC0) != 0x80)
        {
            // The byte that broke the sequence is not consumed: E2 82 41 gives one U+FFFD and then
            // the letter A.
            i = j;   // a truncated sequence is one fault, not one per byte
            return REPLACEMENT;
        }
        c = (c << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
    }
    // Here i still stands just behind the lead byte, so the continuation bytes are decoded again
    // as faults of their own: C0 80 gives two U+FFFD.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return REPLACEMENT;
    i = j;
    return c;
}
}

std::u16string utf8ToUtf16(const std::string& text)
{
    std::u16string out;
    // Enough for any input, as no sequence yields more UTF-16 units than it has bytes.
    out.reserve(text.size());
    // The decoder moves i itself, by at least one byte, so the loop ends.
    for (std::size_t i = 0; i < text.size();)
        appendUtf16(out, decodeUtf8(text, i));
    return out;
}

namespace
{
// The code point starting at text[i]; i moves past a surrogate pair.
char32_t nextCodePoint(const std::u16string& text, std::size_t& i)
{
    // On return i stands on the last unit used, the low half of a pair; the caller's own ++i steps
    // off it.
    const char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
        return 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    return c >= 0xD800 && c <= 0xDFFF ? REPLACEMENT : c;
}
}

std::string utf16ToUtf8(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        appendUtf8(out, nextCodePoint(text, i));
    return out;
}

std::wstring utf16ToWide(const std::u16string& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        out.push_back(static_cast<wchar_t>(nextCodePoint(text, i)));
    return out;
}

std::u16string wideToUtf16(const std::wstring& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (const wchar_t c : text)
    {
        const auto point = static_cast<char32_t>(c);
        // Surrogates and values past Unicode cannot stand alone in UTF-16.
        const bool valid = point <= 0x10FFFF && (point < 0xD800 || point > 0xDFFF);
        appendUtf16(out, valid ? point : REPLACEMENT);
    }
    return out;
}

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), lowerAscii);
    return text;
}

bool equalsNoCase(const std::string& a, const std::string& b)
{
    // The sizes must be compared first, since std::equal reads as many characters from b as a
    // holds.
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}
}
}

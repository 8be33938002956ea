/*
 * Fetches the raw bytes of table files and turns them into UTF-16 lines. readTableData takes a
 * path from the resource provider or from disk and delivers one byte string per copy;
 * decodeTableText turns such a string into code units, and readWideLine then cuts the text line by
 * line, each call starting at the position the last one returned.
 */
#include "TableFileReader.h"

#include "Log.h"
#include "ResourceProvider.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
bool readResourceCopies(const std::string& name, bool merge, std::vector<std::string>& copies)
{
    ResourceProvider* provider = getResourceProvider();
    if (!provider)
        return false;
    if (merge)
    {
        // With merge, an empty result counts as not found.
        copies = provider->readAllCopies(name);
        return !copies.empty();
    }
    std::string bytes;
    if (!provider->readResource(name, bytes))
        return false;
    copies.push_back(std::move(bytes));
    return true;
}
}

bool readTableData(const std::string& path, bool merge, const char* function,
                   std::vector<std::string>& copies)
{
    copies.clear();
    std::string name;
    if (stripResourcePrefix(path, name))
    {
        try
        {
            if (readResourceCopies(name, merge, copies))
                return true;
        }
        catch (const std::exception&)
        {
            logWarning(function, "An error has occured while loading resource " + name + "!");
            copies.clear();
            return false;
        }
        logWarning(function, "Resource " + name + " is not found!");
        return false;
    }
    std::error_code code;
    // The overloads with an error code report trouble without throwing; a path that cannot be
    // examined counts as missing.
    if (!std::filesystem::exists(path, code))
        return false;
    // A folder opens like a file and then fails on the first read, which the
    // stream library reports by throwing.
    if (!std::filesystem::is_regular_file(path, code))
    {
        logWarning(function, "'" + path + "' is not a file; the table stays empty");
        return false;
    }
    try
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
        {
            logWarning(function, "Cannot open '" + path + "'; the table stays empty");
            return false;
        }
        copies.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return true;
    }
    catch (const std::exception& error)
    {
        logWarning(function, "Cannot read '" + path + "' (" + error.what() + "); the table stays empty");
        copies.clear();
        return false;
    }
}

namespace
{
// Table files are UTF-16LE.  Text saved in another encoding would read as a
// table without entries (every caption showing its key), so it is named.
const char* foreignEncoding(const std::string& bytes)
{
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return "UTF-8";
    if (bytes.compare(0, 2, "\xFE\xFF") == 0)
        return "UTF-16BE";
    // Without a byte-order mark the line ends decide. A line feed is 0A 00 in UTF-16LE, with the
    // 0A at an even offset, and 00 0A in UTF-16BE, with the 0A at an odd offset after a zero. In
    // UTF-8 text such as "a\nb" the 0A has no zero beside it.
    bool lineEndUnit = false;
    bool lineEndByte = false;
    bool bigEndianLineEnd = false;
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        if (bytes[i] != '\n' && bytes[i] != '\r')
            continue;
        lineEndByte = true;
        const bool evenOffset = i % 2 == 0;
        if (evenOffset && i + 1 < bytes.size() && bytes[i + 1] == '\0')
            lineEndUnit = true;
        if (!evenOffset && bytes[i - 1] == '\0')
            bigEndianLineEnd = true;
    }
    // One proper UTF-16LE line end is enough to accept the text, and data without any line end
    // byte gives no evidence either way.
    if (!lineEndByte || lineEndUnit)
        return nullptr;
    return bigEndianLineEnd ? "UTF-16BE" : "UTF-8";
}
}

StringW decodeTableText(const std::string& bytes, const char* function, const std::string& path)
{
    // One warning per file: the encoding explains an odd byte count too.
    if (const char* encoding = foreignEncoding(bytes))
        logWarning(function, "'" + path + "' looks like " + encoding + " text; tables must be UTF-16LE");
    else if (bytes.size() % 2 != 0)
        logWarning(function, "'" + path + "' has an odd number of bytes (" +
                                 std::to_string(bytes.size()) +
                                 ") for UTF-16 text; the last byte is ignored");
    StringW text;
    text.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    {
        // Unsigned first, because a negative char would spread its sign into the upper bits. The
        // bytes 41 00 give 0x0041.
        const auto low = static_cast<unsigned char>(bytes[i]);
        const auto high = static_cast<unsigned char>(bytes[i + 1]);
        text.push_back(static_cast<char16_t>(low | (high << 8)));
    }
    return text;
}

std::size_t readWideLine(const StringW& text, std::size_t pos, StringW& line)
{
    // `pos` may equal the text's size, which gives an empty line, but must not exceed it: assign
    // would throw.
    std::size_t end = pos;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
        ++end;
    line.assign(text, pos, end - pos);
    if (end >= text.size())
        return text.size();
    // After a carriage return the next unit is taken for the line feed, unread.
    const std::size_t after = end + (text[end] == u'\r' ? 2 : 1);
    // A carriage return as the last unit would lead past the end: at index 4 of 5 units `after` is
    // 6, and 5 is returned.
    return after < text.size() ? after : text.size();
}

/*
 * Loads keyed texts and looks them up. readFile decodes each copy of a table and hands it to
 * parseData, which reads line by line and files every record it gets through under its key in
 * mBlocks, with a one-line value going to mOneLine as well. That makes mBlocks the full list of
 * keys.
 */
#include "TextTable.h"

#include "Log.h"
#include "TableFileReader.h"

#include <vector>

namespace
{
const StringW NEW_REC = u"##NEW_REC##";
const StringW TEXT_BEGIN = u"##TEXT_BEGIN##";
const StringW TEXT_END = u"##TEXT_END##";
}

TextTable::TextTable(const std::string& path, bool merge)
{
    readFile(path, merge);
}

bool TextTable::readFile(const std::string& path, bool merge)
{
    std::vector<std::string> copies;
    if (!readTableData(path, merge, "TextTable::readFile", copies))
        return false;
    for (const std::string& bytes : copies)
        parseData(decodeTableText(bytes, "TextTable::readFile", path));
    return true;
}

void TextTable::parseData(const StringW& text)
{
    StringW line;
    std::size_t pos = readWideLine(text, 0, line);   // the first line is never data
    bool recordStarted = false;   // a "##NEW_REC##" that closed the last record
    // The second condition lets a marker that was the very last line reach the warning below.
    while (pos < text.size() || recordStarted)
    {
        if (!recordStarted)
        {
            pos = readWideLine(text, pos, line);
            if (line != NEW_REC)
                continue;   // lines between records are comments
        }
        recordStarted = false;
        if (pos >= text.size())
        {
            logWarning("TextTable::parseData", "a record marker ends the data without a key");
            return;
        }
        StringW keyLine;
        pos = readWideLine(text, pos, keyLine);
        const std::string key = utf16ToUtf8(keyLine);
        if (pos >= text.size())
        {
            logWarning("TextTable::parseData", "record '" + key + "' ends the data without a text");
            return;
        }

        // This line decides the kind of record; it may also already be the closing marker or the
        // next record's marker.
        StringW first;
        pos = readWideLine(text, pos, first);
        const bool isBlock = first == TEXT_BEGIN;
        bool closed = first == TEXT_END;          // a key with an empty one-line text
        recordStarted = first == NEW_REC;
        StringW block;
        while (!closed && !recordStarted && pos < text.size())
        {
            // Each line kept gets its own line feed, so "a" and "b" become "a\nb\n".
            pos = readWideLine(text, pos, line);
            if (line == TEXT_END)
                closed = true;
            else if (line == NEW_REC)
                recordStarted = true;
            else if (line != TEXT_BEGIN)
                block += line + u'\n';
        }
        if (!closed)
            logWarning("TextTable::parseData",
                       "record '" + key + "' is not closed by '##TEXT_END##'");
        // emplace leaves an existing value alone, even an empty one.
        if (!isBlock)
            mOneLine.emplace(key, first == TEXT_END || first == NEW_REC ? StringW() : first);
        // Plain assignment, so a later one-line record of the same key also replaces an earlier
        // block.
        mBlocks[key] = block;
    }
}

StringW TextTable::getString(const std::string& key) const
{
    auto found = mOneLine.find(key);
    return found == mOneLine.end() ? StringW() : found->second;
}

StringW TextTable::getText(const std::string& key) const
{
    auto found = mBlocks.find(key);
    return found == mBlocks.end() ? StringW() : found->second;
}

std::vector<std::string> TextTable::getKeys() const
{
    // Every record leaves its key here, one-line records with an empty block.
    std::vector<std::string> keys;
    keys.reserve(mBlocks.size());
    for (const auto& entry : mBlocks)
        keys.push_back(entry.first);
    return keys;
}

void TextTable::clear()
{
    mOneLine.clear();
    mBlocks.clear();
}

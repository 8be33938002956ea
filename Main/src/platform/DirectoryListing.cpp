/*
 * Splits the pattern into folder and wildcard, then walks the folder once, keeping the names that
 * pass first the wildcard and then the attribute mask. Errors in opening or advancing the walk end
 * it without throwing, and the names gathered so far are sorted and returned.
 */
#include "DirectoryListing.h"

#include <fnmatch.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace
{
std::uint32_t attributesOf(const fs::directory_entry& entry, const std::string& name)
{
    std::error_code error;
    std::uint32_t attributes = 0;
    if (entry.is_directory(error))
        attributes |= FILE_ATTR_DIRECTORY;
    if (!name.empty() && name[0] == '.')
        attributes |= FILE_ATTR_HIDDEN;
    const fs::file_status status = entry.status(error);
    if (!error && (status.permissions() & fs::perms::owner_write) == fs::perms::none)
        attributes |= FILE_ATTR_READONLY;
    return attributes;
}

bool lessNoCase(const std::string& a, const std::string& b)
{
    // Taken as unsigned char because tolower is undefined for negative values other than EOF.
    const auto folded = [](unsigned char c) { return std::tolower(c); };
    const bool less = std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [&](char x, char y) { return folded(x) < folded(y); });
    const bool greater = std::lexicographical_compare(
        b.begin(), b.end(), a.begin(), a.end(),
        [&](char x, char y) { return folded(x) < folded(y); });
    // Names equal but for case fall back to plain order, "Save" before "save", so the result does
    // not depend on the order the folder is read in.
    return less || (!greater && a < b);
}
}

std::vector<std::string> listDirectory(const std::string& pattern, std::uint32_t attributeMask)
{
    std::string path = pattern;
    std::replace(path.begin(), path.end(), '\\', '/');
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string wildcard = slash == std::string::npos ? path : path.substr(slash + 1);
    // fnmatch would insist on a dot and miss a name such as "readme".
    if (wildcard == "*.*")
        wildcard = "*";

    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator it(folder.empty() ? "/" : folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error))
    {
        const std::string name = it->path().filename().string();
        if (name == "." || name == "..")
            continue;
        if (fnmatch(wildcard.c_str(), name.c_str(), FNM_CASEFOLD) != 0)
            continue;
        // A mask of 0 lets every entry through.
        if ((attributesOf(*it, name) & attributeMask) != attributeMask)
            continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end(), lessNoCase);
    return names;
}

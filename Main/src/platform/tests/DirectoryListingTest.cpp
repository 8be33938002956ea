/*
 * Checks directory listing against a temporary folder of mixed files and subfolders that is
 * removed after each test. A table pairs patterns and attribute masks with the exact names
 * expected, order included.
 */
#include "DirectoryListing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
class TempFolder
{
public:
    TempFolder()
    {
        // mkdtemp writes the final name over the X characters, so it needs a writable buffer.
        std::string templ = (fs::temp_directory_path() / "qm-listing-XXXXXX").string();
        path = mkdtemp(templ.data());
    }
    ~TempFolder()
    {
        // The error code overload reports a failure without throwing from the destructor.
        std::error_code error;
        fs::remove_all(path, error);
    }
    void file(const std::string& name) const { std::ofstream(path / name) << "x"; }
    void folder(const std::string& name) const { fs::create_directory(path / name); }
    fs::path path;
};
}

TEST(DirectoryListing, patternsAndAttributeMasks)
{
    TempFolder temp;
    temp.folder("Bob");
    temp.folder("alice");
    temp.folder(".hidden");
    temp.file("save1.XML");
    temp.file("notes.txt");
    temp.file("Readme");

    struct Case { std::string pattern; std::uint32_t mask; std::vector<std::string> names; };
    const std::string base = temp.path.string();
    // Names come sorted without regard to case, "*.*" also matches "Readme", which has no dot, and
    // a backslash works as a separator. Mask bits must all be present: of three folders, directory
    // plus hidden leaves only ".hidden".
    const Case cases[] = {
        {base + "/*", 0, {".hidden", "alice", "Bob", "notes.txt", "Readme", "save1.XML"}},
        {base + "/*.*", 0, {".hidden", "alice", "Bob", "notes.txt", "Readme", "save1.XML"}},
        {base + "/*", FILE_ATTR_DIRECTORY, {".hidden", "alice", "Bob"}},
        {base + "/*", FILE_ATTR_DIRECTORY | FILE_ATTR_HIDDEN, {".hidden"}},
        {base + "/*.xml", 0, {"save1.XML"}},
        {base + "\\*.TXT", 0, {"notes.txt"}},
        {base + "/nothing*", 0, {}},
        {base + "/missing/*", 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(c.names, listDirectory(c.pattern, c.mask));
    }
}

TEST(DirectoryListing, currentDirectoryIsLeftAlone)
{
    TempFolder temp;
    temp.file("a.txt");
    const fs::path before = fs::current_path();
    listDirectory((temp.path / "*").string(), 0);
    EXPECT_EQ(before, fs::current_path());
}

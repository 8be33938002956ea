/*
 * Runs QuillmarApplication in an empty temporary installation, once through a setup that must fail
 * and once through its message table. Each test builds an EmptyInstallation first, because the
 * application finds its log and data relative to the working directory, and that object restores
 * the old directory at the end.
 */
#include "QuillmarApplication.h"

#include "TextConvert.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// An empty installation whose program folder is the working directory for
// the test's length: the application's relative paths land inside it.
class EmptyInstallation
{
public:
    EmptyInstallation()
    {
        // mkdtemp replaces the six X in place, so it needs a writable buffer.
        std::string pattern = (fs::temp_directory_path() / "qm-app-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        fs::create_directories(root / "bin");
        mPrevious = fs::current_path();
        fs::current_path(root / "bin");
    }
    ~EmptyInstallation()
    {
        // The folder is left before it is removed. The error_code overload keeps a failed removal
        // from throwing out of the destructor.
        fs::current_path(mPrevious);
        std::error_code error;
        fs::remove_all(root, error);
    }
    fs::path root;

private:
    fs::path mPrevious;
};
}

TEST(QuillmarApplication, setupWithoutConfigurationFailsAndTheObjectStillGoes)
{
    EmptyInstallation installation;
    auto* application = new QuillmarApplication();
    EXPECT_EQ(application, theQMApp);
    EXPECT_FALSE(application->setup(true));
    EXPECT_EQ(nullptr, application->getWindow());
    delete application;
    EXPECT_EQ(nullptr, theQMApp);

    // Read only after the delete, when the application is gone.
    std::ifstream log(installation.root / "Quillmar.log");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, text.find("ERROR: In function QuillmarApplication::setup: Can't read config!!!"));
}

TEST(QuillmarApplication, commonMessageOfAMissingKeyIsTheKey)
{
    EmptyInstallation installation;
    fs::create_directories(installation.root / "data" / "text");
    // Lines are UTF-16: a header, then a key and its text in turn. The byte count is twice the
    // number of characters.
    std::u16string table = u"header\r\nIDS_KNOWN\r\nKnown text\r\n";
    std::ofstream(installation.root / "data" / "text" / "CommonMessages.st", std::ios::binary)
        .write(reinterpret_cast<const char*>(table.data()), static_cast<std::streamsize>(table.size() * 2));
    EXPECT_EQ(u"Known text", QuillmarApplication::getCommonMessage("IDS_KNOWN"));
    EXPECT_EQ(u"IDS_MISSING", QuillmarApplication::getCommonMessage("IDS_MISSING"));
}

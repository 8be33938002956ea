/*
 * Checks that data written as gzip comes back byte for byte, and that damaged, missing or foreign
 * files are reported instead of passing for whole ones. The fixture gives each test an empty
 * folder and helpers for raw bytes, so that a test can look at or cut the compressed file behind
 * the back of GzipFile.
 */
#include "GzipFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace
{
class GzipFileTest : public ::testing::Test
{
protected:
    // The process number in the name keeps test programs running side by side out of each other's
    // folder.
    GzipFileTest() : dir(fs::temp_directory_path() / ("gzipfile_" + std::to_string(::getpid()))) { fs::create_directories(dir); }
    ~GzipFileTest() override { fs::remove_all(dir); }

    std::string path(const char* name) const { return (dir / name).string(); }
    static std::string bytesOf(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void put(const std::string& file, const std::string& bytes)
    {
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before anyone reads it.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }

    fs::path dir;
};

std::string sample()
{
    std::string text;
    // Every third number is followed by a zero byte, the others by a semicolon: the text starts
    // with 0, a zero byte, then "828;". Code that stops at a zero byte would lose nearly
    // everything.
    for (int i = 0; i < 300; ++i)
        text += std::to_string(i * 7919 % 1013) + (i % 3 == 0 ? std::string(1, '\0') : std::string(";"));
    return text;
}
}

TEST_F(GzipFileTest, whatIsWrittenIsReadBackWholeAndCompressed)
{
    // The same file is written in each round, so a longer text must also fully replace a shorter
    // one.
    for (const std::string& data : {std::string(), std::string("a"), sample()})
    {
        std::string error;
        ASSERT_TRUE(GzipFile::write(path("x.gz"), data, error)) << error;
        const GzipFile::ReadResult back = GzipFile::read(path("x.gz"));
        EXPECT_TRUE(back.opened);
        EXPECT_TRUE(back.complete) << back.error;
        EXPECT_EQ(data, back.data);
        const std::string raw = bytesOf(path("x.gz"));
        // The size is tested before the first two bytes are indexed; 1f 8b is the mark that opens
        // a gzip file.
        ASSERT_GE(raw.size(), 2u);
        EXPECT_EQ('\x1f', raw[0]);
        EXPECT_EQ('\x8b', raw[1]);
    }
}

TEST_F(GzipFileTest, aFileCutAtAnyByteIsReportedShortAndGivesAPrefix)
{
    const std::string data = sample();
    std::string error;
    ASSERT_TRUE(GzipFile::write(path("whole.gz"), data, error));
    const std::string raw = bytesOf(path("whole.gz"));
    // The cuts run from an empty file to one lacking just its last byte. That byte belongs to the
    // gzip trailer, so even with the data already unpacked the file must not count as complete.
    for (std::size_t cut = 0; cut < raw.size(); ++cut)
    {
        put(path("cut.gz"), raw.substr(0, cut));
        const GzipFile::ReadResult back = GzipFile::read(path("cut.gz"));
        EXPECT_FALSE(back.complete) << "cut at " << cut;
        EXPECT_FALSE(back.error.empty()) << "cut at " << cut;
        // What was unpacked before the cut must be a true beginning of the data, without garbage
        // at its end.
        EXPECT_EQ(data.substr(0, back.data.size()), back.data) << "cut at " << cut;
    }
}

TEST_F(GzipFileTest, missingPlainAndUnwritableFilesAreRefused)
{
    const GzipFile::ReadResult missing = GzipFile::read(path("none.gz"));
    EXPECT_FALSE(missing.opened);
    EXPECT_FALSE(missing.complete);

    put(path("plain.txt"), "plain text, never compressed");
    const GzipFile::ReadResult plain = GzipFile::read(path("plain.txt"));
    EXPECT_FALSE(plain.complete);
    EXPECT_TRUE(plain.data.empty());

    std::string error;
    // The parent folders do not exist, and write must report this rather than create them.
    EXPECT_FALSE(GzipFile::write(path("no/such/folder/x.gz"), "x", error));
    EXPECT_FALSE(error.empty());
}

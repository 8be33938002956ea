/*
 * Checks QMArchiveWriter by the bytes and files it leaves on disk. Content is queued with addData,
 * addFile or addFolder, and write then produces the archive; a byte-for-byte comparison pins the
 * layout, and QMArchiveEntry reads one record back to show that both sides agree. The other tests
 * cover refused writes with their reason text, a requested total size, and packing a folder that
 * holds the archive itself. The tests that create files work in a temporary directory named after
 * the process id.
 */
#include "QMArchiveWriter.h"

#include "QMArchiveEntry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
std::string slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
}

TEST(QMArchiveWriter, writesHeaderDirectoryAndDataInTheArchiveLayout)
{
    const fs::path dir = fs::temp_directory_path() / ("writer_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    QMArchiveWriter writer;
    writer.addData("Meshes/Ship.mesh", "abc");
    writer.addData("x", "");
    ASSERT_TRUE(writer.write((dir / "t.qma").string()));
    const std::string bytes = slurp(dir / "t.qma");
    // The lengths are passed explicitly because the pieces contain zero bytes, which would end a
    // plain C string. The offsets follow from the sizes: 9 header bytes, 26 for the first record
    // (2 + 16 + 8) and 11 for the second (2 + 1 + 8) put the data at 46, and its three bytes put
    // the empty entry at 49.
    const std::string expected = std::string("QMA\x01\x00\x02\x00\x00\x00", 9)
                                 + std::string("\x10\x00", 2) + "Meshes/Ship.mesh"
                                 + std::string("\x03\x00\x00\x00\x2e\x00\x00\x00", 8)   // data at 46
                                 + std::string("\x01\x00", 2) + "x"
                                 + std::string("\x00\x00\x00\x00\x31\x00\x00\x00", 8)   // empty, at 49
                                 + "abc";
    EXPECT_EQ(expected, bytes);

    QMArchiveEntry entry;
    const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // The first record starts right behind the 9 header bytes; a successful read returns a
    // non-null position.
    const std::uint8_t* next = entry.read(begin + 9, begin + bytes.size());
    ASSERT_NE(nullptr, next);
    EXPECT_EQ("Ship.mesh", entry.getFileName());
    EXPECT_EQ("ship.mesh", entry.getKey());
    EXPECT_EQ(26u, entry.writtenSize());
    EXPECT_EQ(nullptr, entry.read(begin + 9, begin + 9 + 25));   // cut one byte short
    fs::remove_all(dir);
}

TEST(QMArchiveWriter, missingSourceFileFailsWithReason)
{
    QMArchiveWriter writer;
    writer.addFile("a", "/nonexistent/file");
    std::string error;
    EXPECT_FALSE(writer.write((fs::temp_directory_path() / "never.qma").string(), 0, &error));
    // The reason has to name the source that could not be read.
    EXPECT_NE(std::string::npos, error.find("/nonexistent/file"));
    EXPECT_FALSE(writer.addFolder("/nonexistent", &error));
}

TEST(QMArchiveWriter, sizeBelowTheContentWritesNothing)
{
    const fs::path dir = fs::temp_directory_path() / ("writer_small_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    QMArchiveWriter writer;
    writer.addData("a", std::string(100, 'x'));
    const fs::path archive = dir / "small.qma";
    std::string error;
    // One record of 11 bytes, the 9 header bytes and 100 bytes of content need 120, so 50 cannot
    // hold them.
    EXPECT_FALSE(writer.write(archive.string(), 50, &error));
    EXPECT_NE(std::string::npos, error.find("50"));
    EXPECT_FALSE(fs::exists(archive));

    ASSERT_TRUE(writer.write(archive.string(), 4096, &error));
    // With room to spare the file gets exactly the requested size, not the 120 bytes it needs.
    EXPECT_EQ(4096u, fs::file_size(archive));
    fs::remove_all(dir);
}

TEST(QMArchiveWriter, archiveInsideThePackedFolderIsLeftOut)
{
    const fs::path dir = fs::temp_directory_path() / ("writer_self_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "a.txt") << "hello";
    const fs::path archive = dir / "self.qma";
    std::uintmax_t firstSize = 0;
    // The first run finds no archive in the folder, the later two do, so a self-packed archive
    // would make the size grow from the second run on.
    for (int run = 0; run < 3; ++run)
    {
        SCOPED_TRACE(run);
        QMArchiveWriter writer;
        ASSERT_TRUE(writer.addFolder(dir.string()));
        ASSERT_TRUE(writer.write(archive.string()));
        // The same content every time: the archive never packs its earlier self.
        if (run == 0)
            firstSize = fs::file_size(archive);
        EXPECT_EQ(firstSize, fs::file_size(archive));
        EXPECT_EQ(std::string::npos, slurp(archive).find("self.qma"));
    }
    fs::remove_all(dir);
}

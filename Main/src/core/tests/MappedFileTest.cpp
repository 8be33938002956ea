/*
 * Checks mapped views of a file: that they point at the exact byte asked for, stay inside the
 * file, carry writes to disk and end with close. Each test makes its files in the fixture's
 * folder, opens them through MappedFile and compares what the views show with known contents. A
 * failed open or a range outside the file must show as false or null, not as a crash.
 */
#include "MappedFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace
{
class MappedFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("mapped_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const char* name) const { return (dir / name).string(); }
    // A file whose byte i is i % 251, so any offset shows whether it was hit exactly.
    std::string patterned(const char* name, std::size_t size) const
    {
        // Because 251 divides no power of two, an offset wrongly rounded down to such a boundary
        // shows another value: byte 4096 holds 80, while byte 0 holds 0.
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(i % 251);
        std::ofstream(path(name), std::ios::binary) << bytes;
        return path(name);
    }
    fs::path dir;
};
}

TEST_F(MappedFileTest, viewsAtUnalignedOffsetsPointAtThatByte)
{
    MappedFile file;
    // Three full units and a part of a fourth, so that the offsets below can lie in different
    // units and the file does not end on a boundary.
    const std::size_t size = file.granularity() * 3 + 100;
    ASSERT_TRUE(file.open(patterned("p.bin", size), MappedFile::MF_READ));
    EXPECT_EQ(size, file.size());
    // These cover the start, the last byte before a boundary, a place inside the third unit and
    // the last byte of the file.
    const std::uint32_t offsets[] = {0, 1, 250, static_cast<std::uint32_t>(file.granularity() - 1),
                                     static_cast<std::uint32_t>(file.granularity() * 2 + 7),
                                     static_cast<std::uint32_t>(size - 1)};
    for (std::uint32_t offset : offsets)
    {
        SCOPED_TRACE(offset);
        const std::uint8_t* p = file.mapView(offset, 1);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(offset % 251, *p);
    }
    const std::uint8_t* rest = file.mapView(static_cast<std::uint32_t>(size - 3));   // length 0: to the end
    ASSERT_NE(nullptr, rest);
    EXPECT_EQ((size - 1) % 251, rest[2]);
}

TEST_F(MappedFileTest, sameOffsetTwiceGivesTwoLiveViews)
{
    MappedFile file(patterned("p.bin", 5000), MappedFile::MF_READ);
    // The same range is mapped twice, and each call must give a view of its own at another
    // address. The contents are compared before close, since after it neither pointer may be used.
    const std::uint8_t* a = file.mapView(4097, 10);
    const std::uint8_t* b = file.mapView(4097, 10);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_NE(a, b);
    EXPECT_EQ(2u, file.viewCount());
    EXPECT_EQ(0, std::memcmp(a, b, 10));
    file.close();
    EXPECT_EQ(0u, file.viewCount());
    EXPECT_EQ(0u, file.size());
}

TEST_F(MappedFileTest, createdFileIsWrittenThroughViews)
{
    {
        // The inner block destroys this object before the file is measured and opened again; a
        // second opener would be refused while it is still open.
        MappedFile file(path("new.bin"), MappedFile::MF_CREATE, 10000);
        ASSERT_FALSE(file.hasError());
        std::uint8_t* p = file.mapView(9000, 4);
        ASSERT_NE(nullptr, p);
        std::memcpy(p, "WXYZ", 4);
    }
    // The file has the full size asked for at creation, though only bytes 9000 to 9003 were
    // written.
    EXPECT_EQ(10000u, fs::file_size(path("new.bin")));
    MappedFile again(path("new.bin"), MappedFile::MF_READ_WRITE);
    const std::uint8_t* q = again.mapView(9000, 4);
    ASSERT_NE(nullptr, q);
    EXPECT_EQ(0, std::memcmp(q, "WXYZ", 4));
}

TEST_F(MappedFileTest, failedOpensSetTheErrorFlag)
{
    patterned("exists.bin", 10);
    std::ofstream(path("empty.bin")).close();
    struct Case { std::string path; int kind; std::uint32_t size; };
    // Kinds 3 and -1 match none of the named ones. A file of size 0 cannot be mapped, which rules
    // out both creating one and opening an empty one.
    const Case cases[] = {
        {path("missing.bin"), MappedFile::MF_READ, 0},
        {path("missing.bin"), MappedFile::MF_READ_WRITE, 0},
        {path("zero.bin"), MappedFile::MF_CREATE, 0},
        {path("exists.bin"), 3, 0},
        {path("exists.bin"), -1, 0},
        {path("empty.bin"), MappedFile::MF_READ, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path + " kind " + std::to_string(c.kind));
        MappedFile file;
        EXPECT_FALSE(file.open(c.path, c.kind, c.size));
        EXPECT_TRUE(file.hasError());
        EXPECT_EQ(nullptr, file.mapView(0, 1));
    }
    // The refused creation must not leave an empty file behind.
    EXPECT_FALSE(fs::exists(path("zero.bin")));
}

TEST_F(MappedFileTest, rangesOutsideTheFileGiveNull)
{
    MappedFile file(patterned("p.bin", 100), MappedFile::MF_READ);
    // The file has 100 bytes. Offset 100 is just past the end, and 90 + 11 = 101 is one byte too
    // many, while 90 + 10 = 100 fits exactly.
    EXPECT_EQ(nullptr, file.mapView(100, 1));
    EXPECT_EQ(nullptr, file.mapView(90, 11));
    EXPECT_NE(nullptr, file.mapView(90, 10));
}

TEST_F(MappedFileTest, secondOpenerIsRefused)
{
    MappedFile first(patterned("p.bin", 100), MappedFile::MF_READ);
    ASSERT_TRUE(first.isOpen());
    // The refusal holds even inside one process. The same object opens the file once the first has
    // closed it, so a failed open does not spoil it for later use.
    MappedFile second;
    EXPECT_FALSE(second.open(path("p.bin"), MappedFile::MF_READ));
    first.close();
    EXPECT_TRUE(second.open(path("p.bin"), MappedFile::MF_READ));
}

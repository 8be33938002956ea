/*
 * Checks how pictures are judged by their alpha: whether a whole picture is clear, and which cells
 * of a square raster it covers. The test pictures are built in memory pixel by pixel, and in one
 * test also saved and read back by name through the resource groups. Where alpha is absent or
 * cannot be read the expected answer is the cautious one: the picture counts as covering.
 */
#include "ClearPicture.h"

#include "HeadlessEngine.h"

#include <OgreImage.h>
#include <OgreResourceGroupManager.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

namespace
{
// A picture of the given size and format, every pixel that colour.
Ogre::Image filled(Ogre::PixelFormat format, std::uint32_t width, std::uint32_t height, const Ogre::ColourValue& colour)
{
    Ogre::Image picture(format, width, height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            picture.setColourAt(colour, x, y, 0);
    return picture;
}

// Alpha is zero but the colour is not, so a test that looked at colour instead of alpha would give
// the wrong answer.
const Ogre::ColourValue CLEAR_SAND(0.8f, 0.7f, 0.5f, 0.0f);
}

TEST(ClearPicture, onlyAPictureWithoutAnyCoveringPixelIsClear)
{
    HeadlessEngine engine;
    Ogre::Image lastPixelShows = filled(Ogre::PF_A8R8G8B8, 8, 4, CLEAR_SAND);
    // 1/255 is the smallest alpha above zero that eight bits can store, and (7, 3) is the last
    // pixel of the 8 x 4 picture, so the search may neither round it away nor stop early.
    lastPixelShows.setColourAt(Ogre::ColourValue(0.8f, 0.7f, 0.5f, 1.0f / 255.0f), 7, 3, 0);
    Ogre::Image compressed(Ogre::PF_DXT5, 4, 4);
    // A DXT5 block of zero bytes decodes to alpha zero, so the picture would be clear if it were
    // decompressed. The expected false shows that compressed data is not judged at all.
    std::memset(compressed.getData(), 0, compressed.getSize());
    struct Case
    {
        const char* name;
        // The cases hold references, so the pictures are named variables that outlive the table.
        const Ogre::Image& picture;
        bool clear;
    };
    const Ogre::Image clearSea = filled(Ogre::PF_A8R8G8B8, 8, 4, CLEAR_SAND);
    const Ogre::Image clearBytes = filled(Ogre::PF_BYTE_RGBA, 3, 5, Ogre::ColourValue::ZERO);
    const Ogre::Image opaqueBlack = filled(Ogre::PF_R8G8B8, 8, 4, Ogre::ColourValue::Black);
    const Ogre::Image empty;
    const Case cases[] = {
        {"every pixel's alpha zero, whatever its colour", clearSea, true},
        {"another layout of the bytes", clearBytes, true},
        {"one faint pixel in the last corner", lastPixelShows, false},
        {"no alpha: every pixel covers", opaqueBlack, false},
        {"compressed: not read, so drawn", compressed, false},
        {"no pixels", empty, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.clear, ClearPicture::isClear(c.picture));
    }
}

TEST(ClearPicture, aPictureByNameIsReadAsTheEngineReadsIt)
{
    HeadlessEngine engine;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qm_clear_picture_test";
    std::filesystem::create_directories(folder);
    filled(Ogre::PF_A8R8G8B8, 8, 8, CLEAR_SAND).save((folder / "sea.dds").string());
    Ogre::Image land = filled(Ogre::PF_A8R8G8B8, 8, 8, CLEAR_SAND);
    // A single opaque pixel in the middle is the only difference between the two files.
    land.setColourAt(Ogre::ColourValue(0.8f, 0.7f, 0.5f, 1.0f), 4, 4, 0);
    land.save((folder / "land.dds").string());
    Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
    groups.addResourceLocation(folder.string(), "FileSystem", Ogre::RGN_DEFAULT);

    Ogre::Image read;
    ASSERT_TRUE(ClearPicture::load("sea.dds", Ogre::RGN_DEFAULT, read));
    EXPECT_TRUE(ClearPicture::isClear(read));
    ASSERT_TRUE(ClearPicture::load("land.dds", Ogre::RGN_DEFAULT, read));
    EXPECT_FALSE(ClearPicture::isClear(read));
    EXPECT_FALSE(ClearPicture::load("missing.dds", Ogre::RGN_DEFAULT, read));
    // The width of 8 comes from the land picture read before; the missing file must not empty it.
    EXPECT_EQ(8u, read.getWidth()) << "a failed read leaves the picture as it was";

    // The location leaves the resource group before its folder is deleted, so the group does not
    // keep pointing at a folder that is gone.
    groups.removeResourceLocation(folder.string(), Ogre::RGN_DEFAULT);
    std::filesystem::remove_all(folder);
}

// A 32-pixel picture in 8 × 8 cells of 4 pixels: a cell is drawn when a pixel
// with alpha lies within 5 pixels of it, since the filter and the smaller
// mipmaps read the neighbours.
TEST(ClearPicture, onlyCellsThePictureCanChangeAreCovered)
{
    HeadlessEngine engine;
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> landPixels;   // x, y
        std::vector<int> coveredRows;
        std::vector<int> coveredColumns;
    };
    const Case cases[] = {
        {"one pixel inside", {{20, 5}}, {0, 1, 2}, {3, 4, 5, 6}},
        {"the last corner", {{31, 31}}, {6, 7}, {6, 7}},
        {"the first pixel", {{0, 0}}, {0, 1}, {0, 1}},
        {"open sea", {}, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ogre::Image picture = filled(Ogre::PF_A8R8G8B8, 32, 32, CLEAR_SAND);
        for (const auto& pixel : c.landPixels)
            picture.setColourAt(Ogre::ColourValue(0.8f, 0.7f, 0.5f, 1.0f), std::size_t(pixel.first),
                                std::size_t(pixel.second), 0);
        const std::vector<bool> covered = ClearPicture::coveredCells(picture, 8);
        ASSERT_EQ(64u, covered.size());
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column)
            {
                // A single pixel covers a full rectangle of cells, so a cell is expected exactly
                // when both its row and its column are listed; empty lists cover nothing.
                const bool expected =
                    std::count(c.coveredRows.begin(), c.coveredRows.end(), row) != 0
                    && std::count(c.coveredColumns.begin(), c.coveredColumns.end(), column) != 0;
                EXPECT_EQ(expected, bool(covered[std::size_t(row * 8 + column)])) << row << ", " << column;
            }
    }
    // The sand colour's zero alpha is lost in a format without an alpha channel, so all 64 cells
    // count as covered.
    const std::vector<bool> unread = ClearPicture::coveredCells(filled(Ogre::PF_R8G8B8, 32, 32, CLEAR_SAND), 8);
    EXPECT_EQ(64, std::count(unread.begin(), unread.end(), true)) << "a picture without alpha covers everything";
}

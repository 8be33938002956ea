#include "ClearPicture.h"

#include "HeadlessEngine.h"

#include <OgreImage.h>
#include <OgreResourceGroupManager.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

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

const Ogre::ColourValue CLEAR_SAND(0.8f, 0.7f, 0.5f, 0.0f);
}

TEST(ClearPicture, onlyAPictureWithoutAnyCoveringPixelIsClear)
{
    HeadlessEngine engine;
    Ogre::Image lastPixelShows = filled(Ogre::PF_A8R8G8B8, 8, 4, CLEAR_SAND);
    lastPixelShows.setColourAt(Ogre::ColourValue(0.8f, 0.7f, 0.5f, 1.0f / 255.0f), 7, 3, 0);
    Ogre::Image compressed(Ogre::PF_DXT5, 4, 4);
    std::memset(compressed.getData(), 0, compressed.getSize());
    struct Case
    {
        const char* name;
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
    land.setColourAt(Ogre::ColourValue(0.8f, 0.7f, 0.5f, 1.0f), 4, 4, 0);
    land.save((folder / "land.dds").string());
    Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
    groups.addResourceLocation(folder.string(), "FileSystem", Ogre::RGN_DEFAULT);

    EXPECT_TRUE(ClearPicture::isClear("sea.dds", Ogre::RGN_DEFAULT));
    EXPECT_FALSE(ClearPicture::isClear("land.dds", Ogre::RGN_DEFAULT));
    EXPECT_FALSE(ClearPicture::isClear("missing.dds", Ogre::RGN_DEFAULT));

    groups.removeResourceLocation(folder.string(), Ogre::RGN_DEFAULT);
    std::filesystem::remove_all(folder);
}

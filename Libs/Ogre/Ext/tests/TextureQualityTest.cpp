/*
 * Checks the shrinking of images by a quality factor, first on encoded streams in memory and then
 * on a texture loaded through the engine. The fixture starts Ogre with an image codec but no
 * window, makes PNG data and reads the size back by decoding the result. The last test needs a
 * real window, so it brings its own engine and skips itself without a display.
 */
#include "OgreExt/TextureQuality.h"

#include "GlWindowEngine.h"
#include "ScratchFolder.h"

#include <OgreDataStream.h>
#include <OgreTextureManager.h>
#include <OgreImage.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using OgreExt::TextureQuality;

namespace
{
// The engine without a window, with the image codecs.
class TextureQualityTest : public ::testing::Test
{
protected:
    TextureQualityTest()
    {
        // The log manager has to exist before the root, which would otherwise make its own. The
        // last argument keeps the log from being written to a file.
        mLogs.createLog("texture-quality-test.log", true, false, true);
        mRoot = new Ogre::Root("", "", "");
        mRoot->loadPlugin("/usr/lib/x86_64-linux-gnu/OGRE/Codec_STBI");
    }
    // The root goes first, in the destructor body, and the log manager member after it, so the
    // root can still log while it shuts down.
    ~TextureQualityTest() override { delete mRoot; }

    static Ogre::DataStreamPtr png(Ogre::uint32 width, Ogre::uint32 height)
    {
        Ogre::Image image(Ogre::PF_BYTE_RGBA, width, height);
        for (Ogre::uint32 y = 0; y < height; ++y)
            for (Ogre::uint32 x = 0; x < width; ++x)
                image.setColourAt(Ogre::ColourValue(x / float(width), y / float(height), 0.5f), x, y, 0);
        return image.encode("png");
    }
    static std::pair<Ogre::uint32, Ogre::uint32> sizeOf(Ogre::DataStreamPtr stream)
    {
        Ogre::Image image;
        image.load(stream, "png");
        return {image.getWidth(), image.getHeight()};
    }

    Ogre::LogManager mLogs;
    Ogre::Root* mRoot;
};
}

TEST_F(TextureQualityTest, halvesEachSideAsOftenAsTheFactorHoldsATwo)
{
    using Size = std::pair<Ogre::uint32, Ogre::uint32>;
    struct Case { Size original; int factor; bool scaled; Size result; };
    // The factor is halved in whole numbers until it reaches 1, and each step halves the image: 3
    // gives one step, 16 gives four, so 64 by 32 becomes 4 by 2. A side stops at 1, as in 4 by 2
    // with factor 16. Factors 0 and 1 give no step, and the call reports false.
    const Case cases[] = {
        {{64, 32}, 1, false, {64, 32}}, {{64, 32}, 2, true, {32, 16}}, {{64, 32}, 4, true, {16, 8}},
        {{64, 32}, 3, true, {32, 16}}, {{64, 32}, 16, true, {4, 2}},   {{4, 2}, 16, true, {1, 1}},
        {{64, 32}, 0, false, {64, 32}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.factor);
        // The call may replace the stream it is given, so each case starts from a fresh one.
        Ogre::DataStreamPtr stream = png(c.original.first, c.original.second);
        EXPECT_EQ(c.scaled, TextureQuality::scaleImageStream(stream, "png", c.factor));
        EXPECT_EQ(c.result, sizeOf(stream));
    }
}

TEST_F(TextureQualityTest, undecodableDataIsLeftReadableFromTheStart)
{
    const char junk[] = "not an image at all";
    // The stream reads the local array in place and does not free it. Its size includes the
    // closing zero, which is why the comparison below goes through c_str to drop it.
    Ogre::DataStreamPtr stream(new Ogre::MemoryDataStream(const_cast<char*>(junk), sizeof(junk)));
    EXPECT_FALSE(TextureQuality::scaleImageStream(stream, "png", 4));
    // The failed attempt to decode must not leave the stream part way through, or the start of the
    // text would be absent here.
    EXPECT_EQ(std::string(junk), stream->getAsString().c_str());
}

// Not part of the fixture above, because only one Ogre root can exist at a time and this engine
// has its own.
TEST(TextureQualityWindow, texturesLoadAtTheReducedSize)
{
    GlWindowEngine engine;
    if (!engine.available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    engine.root().loadPlugin("/usr/lib/x86_64-linux-gnu/OGRE/Codec_STBI");
    const ScratchFolder scratch("ogreext-texture-quality");
    const std::filesystem::path& folder = scratch.path();
    {
        Ogre::Image image(Ogre::PF_BYTE_RGBA, 64, 64);
        image.save((folder / "checker.png").string());
    }
    TextureQuality quality;
    // The factor has to be set before the texture is loaded, since the reduction happens while
    // loading: 64 / 4 = 16.
    quality.setQualityCoef(4);
    Ogre::ResourceGroupManager::getSingleton().addResourceLocation(folder.string(), "FileSystem", "QualityTest");
    Ogre::TexturePtr texture = Ogre::TextureManager::getSingleton().load("checker.png", "QualityTest");
    EXPECT_EQ(16u, texture->getWidth());
    EXPECT_EQ(16u, texture->getHeight());
}

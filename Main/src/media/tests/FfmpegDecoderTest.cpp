/*
 * Decodes a small generated AVI picture by picture, checking size, time and brightness, then
 * checks that files without pictures are refused. The refusals are tried on a new decoder and on
 * one that already holds a video, because open must also clear what an earlier call left.
 */
#include "FfmpegDecoder.h"

#include "TestMedia.h"
#include "TestVideo.h"

#include <gtest/gtest.h>

TEST(FfmpegDecoder, readsEveryPictureWithItsTime)
{
    testmedia::TempFolder folder;
    ASSERT_TRUE(testmedia::makeAvi(folder.file("tiny.avi"), 5, 10));
    FfmpegDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.open(folder.file("tiny.avi"), error)) << error;
    EXPECT_EQ(32, decoder.getWidth());
    EXPECT_EQ(32, decoder.getHeight());
    EXPECT_NEAR(0.5, decoder.getDuration(), 1e-6);
    std::vector<std::uint8_t> picture;
    double seconds = -1.0;
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_TRUE(decoder.nextFrame(picture, seconds));
        // Times start at 0, so the fifth picture stands at 0.4 although the video lasts 0.5.
        EXPECT_NEAR(0.1 * i, seconds, 1e-6);
        ASSERT_EQ(32u * 32u * 4u, picture.size());
        // 4 bytes per pixel and 32 pixels per row put row 16, column 16 at byte 2112, and its
        // green at 2113.
        const int grey = picture[16 * 32 * 4 + 16 * 4 + 1];   // green of a middle pixel
        // Odd pictures are bright and even ones dark, so a skipped or repeated picture shows up;
        // the wide limits leave room for inexact colours.
        if (i % 2)
            EXPECT_GT(grey, 180);
        else
            EXPECT_LT(grey, 70);
    }
    // Asked twice because the end must stay the end on further calls.
    EXPECT_FALSE(decoder.nextFrame(picture, seconds));
    EXPECT_FALSE(decoder.nextFrame(picture, seconds));
}

TEST(FfmpegDecoder, refusesWhatIsNoVideo)
{
    testmedia::TempFolder folder;
    ASSERT_TRUE(testmedia::makeAvi(folder.file("tiny.avi"), 5, 10));
    // A readable media file, but with sound only, unlike the broken and the absent one.
    testmedia::writeFile(folder.file("sound.wav"), testmedia::makeWave(1000));
    testmedia::writeFile(folder.file("junk.avi"), {'R', 'I', 'F', 'F', 1, 2, 3});
    for (const char* name : {"sound.wav", "junk.avi", "missing.avi"})
        for (bool hadAVideo : {false, true})
        {
            SCOPED_TRACE(std::string(name) + (hadAVideo ? " after a video" : ""));
            FfmpegDecoder decoder;
            std::string error;
            if (hadAVideo)
            {
                ASSERT_TRUE(decoder.open(folder.file("tiny.avi"), error)) << error;
            }
            EXPECT_FALSE(decoder.open(folder.file(name), error));
            EXPECT_FALSE(error.empty());
            // Nothing is left of the video opened before.
            EXPECT_EQ(0, decoder.getWidth());
            EXPECT_EQ(0, decoder.getHeight());
            EXPECT_EQ(0.0, decoder.getDuration());
            std::vector<std::uint8_t> picture;
            double seconds = 0.0;
            EXPECT_FALSE(decoder.nextFrame(picture, seconds));
        }
}

/*
 * Checks that an input opened for one kind of stream finds that stream, decodes it to its end and
 * drops its state when an open fails. The tests write small AVI and WAV files into a temporary
 * folder, open them as audio or video and pull frames until nextFrame() returns null. After a
 * failed open the object must still answer questions about its state, with null for what it does
 * not have.
 */
#include "FfmpegInput.h"

#include "TestMedia.h"
#include "TestVideo.h"

#include <gtest/gtest.h>

TEST(FfmpegInput, opensOnlyAStreamOfTheKindAsked)
{
    testmedia::TempFolder folder;
    ASSERT_TRUE(testmedia::makeAvi(folder.file("sine.avi"), 3, 10, 22050));
    ASSERT_TRUE(testmedia::makeAvi(folder.file("silent.avi"), 3, 10));
    testmedia::writeFile(folder.file("sound.wav"), testmedia::makeWave(1000));
    testmedia::writeFile(folder.file("junk.avi"), {'R', 'I', 'F', 'F', 1, 2, 3});
    const struct
    {
        const char* name;
        FfmpegStreamKind kind;
        AVMediaType opened;   // AVMEDIA_TYPE_UNKNOWN: the open fails
        const char* error;    // null: any text
    } cases[] = {
        {"sine.avi", FSK_AUDIO, AVMEDIA_TYPE_AUDIO, ""},
        {"sine.avi", FSK_VIDEO, AVMEDIA_TYPE_VIDEO, ""},
        {"silent.avi", FSK_AUDIO, AVMEDIA_TYPE_UNKNOWN, "no audio stream"},
        {"sound.wav", FSK_VIDEO, AVMEDIA_TYPE_UNKNOWN, "no video stream"},
        {"junk.avi", FSK_VIDEO, AVMEDIA_TYPE_UNKNOWN, nullptr},
        {"missing.avi", FSK_AUDIO, AVMEDIA_TYPE_UNKNOWN, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + (c.kind == FSK_AUDIO ? " audio" : " video"));
        FfmpegInput input;
        std::string error;
        const bool opened = c.opened != AVMEDIA_TYPE_UNKNOWN;
        ASSERT_EQ(opened, input.open(folder.file(c.name), c.kind, error)) << error;
        // An empty string in the table demands an empty error text, so a successful open must
        // leave none behind; null accepts whatever text came back, as long as there is some.
        if (c.error)
            EXPECT_EQ(c.error, error);
        else
            EXPECT_FALSE(error.empty());
        EXPECT_EQ(opened, input.isOpen());
        EXPECT_EQ(opened, input.getFormat() != nullptr);
        if (opened)
        {
            // Stops the test on null, since the next lines dereference the stream.
            ASSERT_NE(nullptr, input.getStream());
            EXPECT_EQ(c.opened, input.getStream()->codecpar->codec_type);
            EXPECT_EQ(c.opened, input.getCodec()->codec_type);
        }
        else
        {
            EXPECT_EQ(nullptr, input.getStream());
            EXPECT_EQ(nullptr, input.nextFrame());
        }
    }
}

TEST(FfmpegInput, decodesItsOwnStreamToTheEndAndPassesOverTheOther)
{
    testmedia::TempFolder folder;
    ASSERT_TRUE(testmedia::makeAvi(folder.file("sine.avi"), 5, 10, 22050));
    std::string error;

    FfmpegInput video;
    ASSERT_TRUE(video.open(folder.file("sine.avi"), FSK_VIDEO, error)) << error;
    int pictures = 0;
    while (const AVFrame* frame = video.nextFrame())
    {
        EXPECT_EQ(32, frame->width);
        ++pictures;
    }
    EXPECT_EQ(5, pictures);
    EXPECT_EQ(nullptr, video.nextFrame());   // the end stays the end

    FfmpegInput audio;
    ASSERT_TRUE(audio.open(folder.file("sine.avi"), FSK_AUDIO, error)) << error;
    int samples = 0;
    while (const AVFrame* frame = audio.nextFrame())
    {
        // Audio frames have no width, so a picture slipping in from the other stream would show
        // here.
        EXPECT_EQ(0, frame->width);
        samples += frame->nb_samples;
    }
    // Five pictures at 10 per second last half a second, and 0.5 * 22050 gives 11025 samples.
    // Frames lost at the end would make the sum too small.
    EXPECT_EQ(11025, samples);
    EXPECT_EQ(nullptr, audio.nextFrame());
}

TEST(FfmpegInput, aFailedOpenLetsGoOfTheFileBefore)
{
    testmedia::TempFolder folder;
    ASSERT_TRUE(testmedia::makeAvi(folder.file("tiny.avi"), 3, 10));
    FfmpegInput input;
    std::string error;
    ASSERT_TRUE(input.open(folder.file("tiny.avi"), FSK_VIDEO, error)) << error;
    ASSERT_NE(nullptr, input.nextFrame());
    // The file holds no sound, so this open fails after the first one has already decoded a
    // picture; nothing of the video may stay reachable.
    EXPECT_FALSE(input.open(folder.file("tiny.avi"), FSK_AUDIO, error));
    EXPECT_FALSE(input.isOpen());
    EXPECT_EQ(nullptr, input.getFormat());
    EXPECT_EQ(nullptr, input.nextFrame());
}

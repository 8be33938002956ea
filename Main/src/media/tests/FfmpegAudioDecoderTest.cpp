/*
 * Decodes small generated AVI files and compares the samples with the sine they were made from,
 * then checks that files without usable sound are refused with a reason.
 */
#include "FfmpegAudioDecoder.h"

#include "TestMedia.h"
#include "TestVideo.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(FfmpegAudioDecoder, readsTheSoundTrackAsSixteenBitSamples)
{
    testmedia::TempFolder folder;
    ASSERT_TRUE(testmedia::makeAvi(folder.file("sine.avi"), 5, 10, 22050));
    FfmpegAudioDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.open(folder.file("sine.avi"), error)) << error;
    EXPECT_EQ(1, decoder.getChannels());
    EXPECT_EQ(22050, decoder.getRate());
    std::vector<std::int16_t> all;
    std::vector<std::int16_t> piece;
    // The pieces may have any size, so they are joined before the check. 5 pictures at 10 per
    // second last 0.5 s, and 0.5 x 22050 gives 11025 samples.
    while (decoder.read(piece))
        all.insert(all.end(), piece.begin(), piece.end());
    ASSERT_EQ(11025u, all.size());   // half a second, as long as the pictures
    // The float sine at half scale, converted sample for sample.
    int worst = 0;
    for (std::size_t i = 0; i < all.size(); ++i)
    {
        const double expected = 0.5 * 32767.0 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / 22050.0);
        worst = std::max(worst, static_cast<int>(std::abs(all[i] - expected)));
    }
    // Allows for rounding on the way from float to 16 bits, but not for a shift by a sample or a
    // wrong scale.
    EXPECT_LE(worst, 2);
    EXPECT_FALSE(decoder.read(piece));
}

TEST(FfmpegAudioDecoder, refusesFilesWithoutSound)
{
    testmedia::TempFolder folder;
    ASSERT_TRUE(testmedia::makeAvi(folder.file("silent.avi"), 3, 10));
    testmedia::writeFile(folder.file("junk.avi"), {'R', 'I', 'F', 'F', 1, 2, 3});
    const struct
    {
        const char* name;
        bool silent;   // readable, only without a sound track
    } cases[] = {{"silent.avi", true}, {"junk.avi", false}, {"missing.avi", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FfmpegAudioDecoder decoder;
        std::string error;
        EXPECT_FALSE(decoder.open(folder.file(c.name), error));
        // Checked both ways: the silent file must give exactly this text, and the unreadable ones
        // must give another.
        EXPECT_EQ(c.silent, error == "no audio stream") << error;
        EXPECT_FALSE(error.empty());
        std::vector<std::int16_t> piece;
        EXPECT_FALSE(decoder.read(piece));
    }
}

#include "CWave.h"

#include "CaptureLog.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

TEST(CWave, readsFormatAndSamples)
{
    struct Case { const char* what; std::uint16_t channels; std::uint16_t fmtSize; bool extraChunk; };
    const Case cases[] = {{"plain 16-byte fmt", 1, 16, false}, {"18-byte fmt", 2, 18, false},
                          {"odd chunk before fmt", 1, 16, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        testmedia::TempFolder folder;
        testmedia::writeFile(folder.file("a.wav"), testmedia::makeWave(100, c.channels, 11025, c.fmtSize, c.extraChunk));
        CWave wave(folder.file("a.wav"));
        ASSERT_TRUE(wave.isLoaded());
        EXPECT_EQ(100u * c.channels * 2, wave.getSize());
        EXPECT_EQ(1, wave.getFormat().formatTag);
        EXPECT_EQ(c.channels, wave.getFormat().channels);
        EXPECT_EQ(11025u, wave.getFormat().samplesPerSec);
        EXPECT_EQ(16, wave.getFormat().bitsPerSample);
        EXPECT_EQ(0, wave.getFormat().extraSize);
        EXPECT_EQ(0xD000, wave.getData()[0] | wave.getData()[1] << 8);
    }
}

TEST(CWave, damagedFilesAreLoggedAndNotLoaded)
{
    const std::vector<std::uint8_t> good = testmedia::makeWave(100);
    struct Case { const char* what; std::vector<std::uint8_t> bytes; const char* logged; };
    std::vector<std::uint8_t> notWave = good;
    notWave[8] = 'X';
    std::vector<std::uint8_t> noData(good.begin(), good.begin() + 36);   // RIFF header and fmt only
    std::vector<std::uint8_t> truncated(good.begin(), good.end() - 10);  // data chunk claims more than is there
    std::vector<std::uint8_t> shortFmt = good;
    shortFmt[16] = 8;   // fmt chunk of 8 bytes
    const Case cases[] = {
        {"not WAVE", notWave, "result != MMSYSERR_NOERROR"},
        {"no data chunk", noData, "result != MMSYSERR_NOERROR"},
        {"truncated data", truncated, "result != MMSYSERR_NOERROR"},
        {"empty file", {}, "result != MMSYSERR_NOERROR"},
        {"short fmt", shortFmt, "bytesRead == -1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        testmedia::TempFolder folder;
        testmedia::writeFile(folder.file("a.wav"), c.bytes);
        CaptureLog log;
        CWave wave(folder.file("a.wav"));
        EXPECT_FALSE(wave.isLoaded());
        EXPECT_TRUE(log.contains(c.logged));
        EXPECT_TRUE(log.contains("CWave::LoadWaveFile"));
    }
}

TEST(CWave, missingFile)
{
    CaptureLog log;
    CWave wave("/nonexistent/x.wav");
    EXPECT_FALSE(wave.isLoaded());
    EXPECT_TRUE(log.contains("hMMIO == NULL"));
}

TEST(CWave, sampleFormatsTheDeviceCannotPlayAreRefusedWithAWarning)
{
    // Offsets into makeWave's file: the "fmt " fields after the 20-byte lead.
    const std::size_t TAG = 20, CHANNELS = 22, RATE = 24, ALIGN = 32, BITS = 34;
    struct Edit { std::size_t field; std::uint32_t value; std::size_t bytes; };
    struct Case { const char* what; std::vector<Edit> edits; bool playable; };
    const Case cases[] = {
        {"24-bit", {{BITS, 24, 2}, {ALIGN, 3, 2}}, false},
        {"float", {{TAG, 3, 2}}, false},
        {"no channels", {{CHANNELS, 0, 2}, {ALIGN, 0, 2}}, false},
        {"six channels", {{CHANNELS, 6, 2}, {ALIGN, 12, 2}}, false},
        {"three gigahertz", {{RATE, 3000000000u, 4}}, false},
        {"no rate", {{RATE, 0, 4}}, false},
        {"8-bit in 16-bit blocks", {{BITS, 8, 2}}, false},
        {"stereo in mono blocks", {{CHANNELS, 2, 2}}, false},
        {"blocks of 1000 bytes", {{ALIGN, 1000, 2}}, false},
        {"8-bit", {{BITS, 8, 2}, {ALIGN, 1, 2}}, true},
        {"stereo", {{CHANNELS, 2, 2}, {ALIGN, 4, 2}}, true},
        {"96 kHz", {{RATE, 96000, 4}}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = testmedia::makeWave(100);
        for (const Edit& edit : c.edits)
            for (std::size_t i = 0; i < edit.bytes; ++i)
                bytes[edit.field + i] = static_cast<std::uint8_t>(edit.value >> (8 * i));
        testmedia::TempFolder folder;
        testmedia::writeFile(folder.file("a.wav"), bytes);
        CaptureLog log;
        CWave wave(folder.file("a.wav"));
        EXPECT_EQ(c.playable, wave.isLoaded());
        EXPECT_EQ(c.playable ? 0 : 1, log.count(2));
        EXPECT_EQ(!c.playable, log.contains(folder.file("a.wav")));
    }
}

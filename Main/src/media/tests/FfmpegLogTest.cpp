/*
 * Sends messages through FFmpeg's av_log and checks what arrives in the application's log. A
 * CaptureLog collects the lines while it is in scope, and the tests compare their level and text.
 * They cover how severities are mapped, how fragments are joined up to a newline, and that
 * decoding a valid file adds no FFmpeg lines.
 */
#include "FfmpegInput.h"
#include "FfmpegLog.h"

#include "CaptureLog.h"
#include "TestMedia.h"
#include "TestVideo.h"

#include <gtest/gtest.h>

extern "C"
{
#include <libavutil/log.h>
}

TEST(FfmpegLog, errorsBecomeWarningsWarningsNormalLinesAndTheRestNothing)
{
    FfmpegLog::install();
    struct Case { int ffmpegLevel; const char* text; int logLevel; };   // 0: not logged
    const Case cases[] = {{AV_LOG_PANIC, "panic", 2},      {AV_LOG_FATAL, "fatal", 2},
                          {AV_LOG_ERROR, "error", 2},      {AV_LOG_WARNING, "warning", 1},
                          {AV_LOG_INFO, "information", 0}, {AV_LOG_VERBOSE, "verbose", 0},
                          {AV_LOG_DEBUG, "debug", 0},      {AV_LOG_TRACE, "trace", 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        CaptureLog log;
        // The trailing newline completes the line, and the 7 shows that format arguments are
        // filled in: the first case must read "FFmpeg: panic 7".
        av_log(nullptr, c.ffmpegLevel, "%s %d\n", c.text, 7);
        if (c.logLevel == 0)
        {
            EXPECT_TRUE(log.lines.empty());
            continue;
        }
        ASSERT_EQ(1u, log.lines.size());
        EXPECT_EQ(c.logLevel, log.lines[0].level);
        EXPECT_NE(std::string::npos, log.lines[0].text.find(std::string("FFmpeg: ") + c.text + " 7"))
            << log.lines[0].text;
    }
}

TEST(FfmpegLog, aMessageSentInFragmentsIsOneLine)
{
    FfmpegLog::install();
    CaptureLog log;
    av_log(nullptr, AV_LOG_WARNING, "first ");
    // The error sits in the middle, so neither the first nor the last fragment's level would give
    // the 2 expected below.
    av_log(nullptr, AV_LOG_ERROR, "second ");
    EXPECT_TRUE(log.lines.empty());
    av_log(nullptr, AV_LOG_WARNING, "third\n");
    ASSERT_EQ(1u, log.lines.size());
    EXPECT_NE(std::string::npos, log.lines[0].text.find("first second third"));
    // The most severe fragment decides.
    EXPECT_EQ(2, log.lines[0].level);
}

TEST(FfmpegLog, aSoundVideoLeavesTheLogQuiet)
{
    testmedia::TempFolder folder;
    ASSERT_TRUE(testmedia::makeAvi(folder.file("sine.avi"), 5, 10, 22050));
    CaptureLog log;
    for (FfmpegStreamKind kind : {FSK_VIDEO, FSK_AUDIO})
    {
        FfmpegInput input;
        std::string error;
        ASSERT_TRUE(input.open(folder.file("sine.avi"), kind, error)) << error;
        // Decodes to the end so that messages about later frames count too. The log outlives the
        // input and also catches what is said while it closes.
        while (input.nextFrame() != nullptr)
        {
        }
    }
    for (const auto& line : log.lines)
        EXPECT_EQ(std::string::npos, line.text.find("FFmpeg")) << line.text;
}

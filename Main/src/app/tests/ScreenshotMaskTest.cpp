/*
 * Checks that a file name mask is accepted only with exactly one plain integer conversion, which
 * makes it fit for a single int argument, and that the mask for numbers past the limit keeps that
 * rule.
 */
#include "ScreenshotMask.h"

#include <gtest/gtest.h>

TEST(ScreenshotMask, onlyOneIntegerConversionIsAccepted)
{
    struct Case { const char* mask; bool valid; const char* formatted; };
    // Flags, a small width and "%%" are fine. "%*d" would need a second argument, and "%n" writes
    // to memory. A refused mask formats to an empty string.
    const Case cases[] = {
        {"shot%04d.png", true, "shot0003.png"},
        {"../screenshots/shot%d.png", true, "../screenshots/shot3.png"},
        {"100%%_%i.png", true, "100%_3.png"},
        {"%-5d.png", true, "3    .png"},
        {"shot.png", false, ""},
        {"%d_%d.png", false, ""},
        {"%s.png", false, ""},
        {"%n.png", false, ""},
        {"%d%n.png", false, ""},
        {"shot%.png", false, ""},
        {"shot%", false, ""},
        {"%*d.png", false, ""},
        {"%ld.png", false, ""},
        {"%99999d.png", false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(c.valid, ScreenshotMask::isValid(c.mask));
        EXPECT_EQ(c.formatted, ScreenshotMask::format(c.mask, 3));
    }
}

TEST(ScreenshotMask, overflowMaskKeepsOneConversion)
{
    struct Case { const char* mask; const char* overflow; };
    // The conversion becomes "10000_%d", dropping its width. A dot in a folder name is harmless,
    // but "shot.%d", with its conversion after the name's dot, gives an empty result.
    const Case cases[] = {
        {"../screenshots/shot%04d.png", "../screenshots/shot10000_%d.png"},
        {"..\\shots.d\\s%d", "..\\shots.d\\s10000_%d"},
        {"a%%b%d.p%%g", "a%%b10000_%d.p%%g"},
        {"bad%s.png", ""},
        {"shot.%d", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mask);
        const std::string overflow = ScreenshotMask::overflowMask(c.mask, 10000);
        EXPECT_EQ(c.overflow, overflow);
        EXPECT_EQ(!overflow.empty(), ScreenshotMask::isValid(overflow));
    }
}

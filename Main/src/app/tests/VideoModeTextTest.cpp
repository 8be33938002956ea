/*
 * Pins down parseVideoMode, which matches a display-mode text against a list of offered ones and
 * reads width, height and colour depth from it. One test covers the accepted spellings and the
 * rejections, the other the exceptions for offered texts that lack a number. Both walk a case
 * table and print the mode text on failure, so a broken row can be told apart.
 */
#include "VideoModeText.h"

#include "OgreExt/Exception.h"

#include <gtest/gtest.h>

TEST(VideoModeText, parseCases)
{
    const std::vector<std::string> offered = {"800 x 600 @ 32-bit colour", "1024 x 768 @ 16-bit colour",
                                              "1280x1024@24", "640 x 480"};
    struct Case
    {
        const char* mode;
        bool listed;
        int width, height, depth;
    };
    const Case cases[] = {
        {"800 x 600 @ 32-bit colour", true, 800, 600, 32},
        {"1024 x 768 @ 16-bit colour", true, 1024, 768, 16},
        {"1280x1024@24", true, 1280, 1024, 24},
        {"1024 x 768 @ 32-bit colour", false, 0, 0, 0},   // well formed but not offered
        {"800 x 600 @ 32-bit colour ", false, 0, 0, 0},   // exact comparison
    };
    for (const Case& c : cases)
    {
        // Zeroed for each row, so a rejected mode must leave 0, 0, 0 and cannot pass on numbers
        // from the row before.
        int width = 0, height = 0, depth = 0;
        EXPECT_EQ(parseVideoMode(c.mode, offered, width, height, depth), c.listed) << c.mode;
        EXPECT_EQ(width, c.width) << c.mode;
        EXPECT_EQ(height, c.height) << c.mode;
        EXPECT_EQ(depth, c.depth) << c.mode;
    }
}

TEST(VideoModeText, offeredTextMissingANumberThrowsNine)
{
    OgreExt::ScopedSilentMode silent;
    struct Case
    {
        const char* mode;
        const char* description;
    };
    // The first number not found names the error: "800 wide" yields a width of 800, then fails on
    // the height.
    const Case cases[] = {{"windowed", "No width"}, {"800 wide", "No height"}, {"640 x 480", "No colour"}};
    const std::vector<std::string> offered = {"windowed", "800 wide", "640 x 480"};
    for (const Case& c : cases)
    {
        int width = 0, height = 0, depth = 0;
        try
        {
            parseVideoMode(c.mode, offered, width, height, depth);
            ADD_FAILURE() << "no exception for " << c.mode;
        }
        catch (const OgreExt::Exception& exception)
        {
            EXPECT_EQ(exception.getNumber(), 9) << c.mode;
            EXPECT_EQ(exception.getDescription(), c.description) << c.mode;
        }
    }
}

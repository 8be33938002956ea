/*
 * Checks that the clipboard works within the process without SDL video: reading fails and leaves
 * the output alone until a text is set, and an empty text counts as set.
 */
#include "Clipboard.h"

#include <SDL.h>
#include <gtest/gtest.h>

TEST(Clipboard, withoutTheVideoSubsystemTextStaysInsideTheProcess)
{
    ASSERT_EQ(0u, SDL_WasInit(SDL_INIT_VIDEO));
    SystemClipboard clipboard;
    std::u16string text = u"untouched";
    EXPECT_FALSE(clipboard.getText(text));
    EXPECT_EQ(u"untouched", text);
    EXPECT_TRUE(clipboard.setText(u"x = \u00e9t\u00e9"));
    EXPECT_TRUE(clipboard.getText(text));
    EXPECT_EQ(u"x = \u00e9t\u00e9", text);
    EXPECT_TRUE(clipboard.setText(u""));
    EXPECT_TRUE(clipboard.getText(text));
    EXPECT_EQ(u"", text);
}

/*
 * Checks the helpers that format numbers and fit text to a pixel width. The plain string helpers
 * are tested without a window; the fitting ones need real fonts, so their fixture opens a window
 * and loads the sample screens. Those tests share one pattern: the result must fit the width, and
 * one more filler must exceed it, which proves that the number of fillers is the largest possible.
 */
#include "SLTextHelpers.h"

#include "SampleGuiData.h"
#include "ScriptTestSupport.h"

#include <OgreExt/GuiManager.h>
#include <OgreExt/TextAreaGuiElement.h>

#include <gtest/gtest.h>

namespace
{
const char* const FONT_TEMPLATE = "SL/Templates/ArialBold10";

// A real window with the sample screens, whose fonts the helpers measure.
class SLTextHelpersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp also skips the test body, so the tests below can rely on loaded fonts.
        if (!window.available())
            GTEST_SKIP() << "no window";
        samplegui::load(window, {"Dialogs.overlay", "StrategLevel.overlay"});
    }
    // A text area of the windows' template, pixel-metric.
    OgreExt::TextAreaGuiElement* area(const std::string& name, float width)
    {
        // The cast gives null if the template is not a text area. Ogre refuses a second element of
        // the same name, so a caller passes a name not yet in use.
        auto* made = dynamic_cast<OgreExt::TextAreaGuiElement*>(
            OgreExt::GuiManager::getSingleton().createGuiElementFromTemplate(FONT_TEMPLATE, "", name)
                ->getOverlayElement());
        made->setWidth(width);
        return made;
    }
    float width(OgreExt::TextAreaGuiElement* measure, const StringW& text)
    {
        Ogre::Real w = 0;
        Ogre::Real h = 0;
        // Measures the given text and not the area's caption, so one area can measure any string
        // in its font.
        measure->getApproxTextBox(text, w, h);
        return w;
    }

    ScriptTestEnvironment env;
    // Declared after the environment and therefore destroyed before it, so the log is still there
    // while the window closes.
    GuiTestWindow window{GuiTestWindow::Options{1024, 768}};
};
}

TEST(SLTextHelpers, formatNumberCutsTheDigitsAfterLiftingTheValue)
{
    struct Case { float value; int digits; const char* text; };
    // Zero digits still leave the point, as in "12.", and negative values are cut towards zero:
    // -1.25 gives "-1.2".
    const Case cases[] = {
        {3.14159f, 2, "3.14"}, {0.05f, 3, "0.050"}, {12.0f, 0, "12."}, {-1.25f, 1, "-1.2"},
        // 0.03 is stored a little below 0.03: the lift brings it back.
        {0.03f, 2, "0.03"},
        // Cut, never rounded: 0.2999999 lies 1e-7 below the step, beyond the lift.
        {0.2999999f, 1, "0.2"}, {1.999f, 2, "1.99"}, {0.0f, 2, "0.00"}, {123456.0f, 1, "123456.0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.text, formatNumber(c.value, std::uint8_t(c.digits)));
        EXPECT_EQ(utf8ToUtf16(c.text), formatNumberW(c.value, std::uint8_t(c.digits)));
    }
}

TEST(SLTextHelpers, slashToUnderscoreReplacesEverySlash)
{
    std::string text = "SL/A/b";
    slashToUnderscore(text);
    EXPECT_EQ("SL_A_b", text);
}

TEST_F(SLTextHelpersTest, setFilledCaptionPutsAsManyFillersAsFitBetweenLeftAndRight)
{
    OgreExt::TextAreaGuiElement* line = area("TH/Line", 200);
    setFilledCaption(line, u"Oil", u"12", u".");
    const StringW caption = line->getCaptionW();
    // "Oil" and "12" take five characters, so a longer caption holds at least one filler.
    ASSERT_GT(caption.size(), 5u);
    EXPECT_EQ(u"Oil", caption.substr(0, 3));
    EXPECT_EQ(u"12", caption.substr(caption.size() - 2));
    EXPECT_EQ(StringW(caption.size() - 5, u'.'), caption.substr(3, caption.size() - 5));
    EXPECT_LE(width(line, caption), 200.0f);
    EXPECT_GT(width(line, caption + u"."), 200.0f);
}

TEST_F(SLTextHelpersTest, setFilledCaptionWithoutRoomGivesLeftAndRightAlone)
{
    // At 20 pixels even the two texts do not fit. They are joined uncut, with neither filler nor
    // blank between them.
    OgreExt::TextAreaGuiElement* line = area("TH/Narrow", 20);
    setFilledCaption(line, u"A long left text", u"and the right", u".");
    EXPECT_EQ(u"A long left textand the right", line->getCaptionW());
}

TEST_F(SLTextHelpersTest, fillLineToWidthFillsAMessageHeaderToItsWidth)
{
    const StringW header = u"--- [1 December 1940 - 06:00] ";
    // The right text and the filler are both a dash, so everything after the header must be
    // dashes.
    const StringW line = fillLineToWidth(header, u"-", u"-", 330, FONT_TEMPLATE);
    OgreExt::TextAreaGuiElement* measure = area("TH/Measure", 330);
    ASSERT_GT(line.size(), header.size());
    EXPECT_EQ(header, line.substr(0, header.size()));
    EXPECT_EQ(StringW(line.size() - header.size(), u'-'), line.substr(header.size()));
    EXPECT_LE(width(measure, line), 330.0f);
    EXPECT_GT(width(measure, line + u"-"), 330.0f);
    // The measuring area is gone again.
    EXPECT_FALSE(Ogre::OverlayManager::getSingleton().hasOverlayElement("SL/TempTA"));
}

TEST_F(SLTextHelpersTest, padTextToWidthAppendsFillersWhileTheyFit)
{
    StringW text = u"Name";
    padTextToWidth(text, u".", 120, FONT_TEMPLATE);
    // The area is 300 wide while the text was padded to 120; the measurement depends on the font
    // and not on the area's width.
    OgreExt::TextAreaGuiElement* measure = area("TH/Pad", 300);
    EXPECT_EQ(u"Name", text.substr(0, 4));
    EXPECT_LE(width(measure, text), 120.0f);
    EXPECT_GT(width(measure, text + u"."), 120.0f);
    // getTextWidth measures the area's own caption, so the caption must be set first.
    measure->setCaptionW(text);
    EXPECT_FLOAT_EQ(width(measure, text), getTextWidth(measure));
}

TEST_F(SLTextHelpersTest, aMissingTemplateIsLoggedAndChangesNothing)
{
    StringW text = u"Name";
    padTextToWidth(text, u".", 200, "No/Such/Template");
    EXPECT_EQ(u"Name", text);
    // Without a font to measure with, left and right are still joined, just without fillers.
    EXPECT_EQ(u"ab", fillLineToWidth(u"a", u"b", u".", 200, "No/Such/Template"));
    EXPECT_TRUE(env.log.contains("No/Such/Template"));
}

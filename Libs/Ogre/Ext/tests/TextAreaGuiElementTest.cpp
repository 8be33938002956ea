#include "GuiHeadless.h"

#include "OgreExt/TextAreaGuiElement.h"

#include <OgreOverlayManager.h>

#include <gtest/gtest.h>

using namespace OgreExt;

// Elements made from a template keep the template's way of measuring a
// blank: one that never set a width measures it by its font, one that did
// keeps that width.
TEST(TextAreaGuiElement, aCopyOfATemplateMeasuresItsBlankAsTheTemplateDoes)
{
    GuiHeadless gui;
    GuiHeadless::parse(R"(
template element TextArea(Templates/PlainText)
{
    metrics_mode pixels
    char_height 14
}
template element TextArea(Templates/WideBlanks)
{
    metrics_mode pixels
    char_height 14
    space_width 7
}
)", "texts.overlay");
    Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
    auto* plain = dynamic_cast<TextAreaGuiElement*>(
        overlays.createOverlayElementFromTemplate("Templates/PlainText", "", "Plain"));
    auto* wide = dynamic_cast<TextAreaGuiElement*>(
        overlays.createOverlayElementFromTemplate("Templates/WideBlanks", "", "Wide"));
    ASSERT_NE(nullptr, plain);
    ASSERT_NE(nullptr, wide);
    EXPECT_FALSE(plain->hasOwnSpaceWidth());
    EXPECT_TRUE(wide->hasOwnSpaceWidth());
    EXPECT_FLOAT_EQ(7.0f, wide->pixelSpaceWidth());
}

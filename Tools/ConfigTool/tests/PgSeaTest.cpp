/*
 * Tests the sea page on its own, mainly how one stored number, the water technique, is split over
 * two boxes and put together again on saving. Value 0 means both boxes are off, 1 is reflection
 * alone, and 2 is pixel shaders, which force reflection on and lock its box. The reflection
 * options are enabled only while reflection is on. The texture size has its own buttons, and
 * saving it depends on that same state.
 */
#include "PgSea.h"

#include "ConfigTestSupport.h"

#include <QCheckBox>
#include <QRadioButton>

namespace
{
class PgSeaTest : public ::testing::Test
{
protected:
    void SetUp() override { testApplication(); }
};
}

// Unknown techniques such as 3 or -1 leave both boxes off and are therefore saved as 0, so the odd
// value does not survive a save.
TEST_F(PgSeaTest, waterTechniqueSetsTheTwoBoxes)
{
    struct Case { int technique; bool reflection; bool reflectionEnabled; bool pixelShaders; bool optionsEnabled; int written; };
    const Case cases[] = {
        {0, false, true, false, false, 0},
        {1, true, true, false, true, 1},
        {2, true, false, true, true, 2},
        {3, false, true, false, false, 0},   // unknown: the boxes stay as built
        {-1, false, true, false, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.technique);
        const ObjectAttributeRef root = makeConfigTree();
        putInt(root, "TLevel.WaterTechnique", c.technique);
        PgSea page(root);
        page.initialise();
        QCheckBox* reflection = control<QCheckBox>(&page, "reflection");
        EXPECT_EQ(c.reflection, reflection->isChecked());
        EXPECT_EQ(c.reflectionEnabled, reflection->isEnabled());
        EXPECT_EQ(c.pixelShaders, control<QCheckBox>(&page, "pixelShaders")->isChecked());
        // The size buttons and the two extra reflection boxes are enabled and disabled together,
        // following the reflection box.
        for (const char* name : {"reflectionGood", "reflectionHigh", "reflectionMaximum"})
            EXPECT_EQ(c.optionsEnabled, control<QRadioButton>(&page, name)->isEnabled()) << name;
        EXPECT_EQ(c.optionsEnabled, control<QCheckBox>(&page, "reflectLandscape")->isEnabled());
        EXPECT_EQ(c.optionsEnabled, control<QCheckBox>(&page, "reflectEffects")->isEnabled());
        page.saveToConfig();
        EXPECT_EQ(c.written, intAt(root, "TLevel.WaterTechnique"));
    }
}

// Leaving technique 2 unlocks the reflection box but keeps it checked, so the result is 1 and not
// 0.
TEST_F(PgSeaTest, clearingPixelShadersFreesTheReflectionBox)
{
    const ObjectAttributeRef root = makeConfigTree();
    putInt(root, "TLevel.WaterTechnique", 2);
    PgSea page(root);
    page.initialise();
    control<QCheckBox>(&page, "pixelShaders")->click();
    QCheckBox* reflection = control<QCheckBox>(&page, "reflection");
    EXPECT_TRUE(reflection->isEnabled());
    EXPECT_TRUE(reflection->isChecked());
    page.saveToConfig();
    EXPECT_EQ(1, intAt(root, "TLevel.WaterTechnique"));

    reflection->click();   // off: the options go grey
    EXPECT_FALSE(control<QRadioButton>(&page, "reflectionHigh")->isEnabled());
    // Reflection was switched off just before, so this shows that pixel shaders check and lock it
    // again and bring the options back.
    control<QCheckBox>(&page, "pixelShaders")->click();   // on again: reflection forced on
    EXPECT_TRUE(reflection->isChecked());
    EXPECT_FALSE(reflection->isEnabled());
    EXPECT_TRUE(control<QRadioButton>(&page, "reflectionHigh")->isEnabled());
}

// The width alone picks the button, and saving writes that button's size to both keys. A width of
// 100 becomes 128 x 128, and 256 x 64 becomes 256 x 256 because the stored height is ignored. With
// reflection off the button is still shown, but 1024 x 64 stays as stored.
TEST_F(PgSeaTest, reflectionSizeFollowsTheWidth)
{
    struct Case { int technique; int width; int height; const char* shown; int writtenW; int writtenH; };
    const Case cases[] = {
        {1, 100, 100, "reflectionGood", 128, 128},
        {1, 200, 200, "reflectionHigh", 256, 256},
        {1, 256, 64, "reflectionHigh", 256, 256},   // the height follows the width
        {1, 1024, 1024, "reflectionMaximum", 512, 512},
        {0, 1024, 64, "reflectionMaximum", 1024, 64},   // reflection off: sizes kept
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        const ObjectAttributeRef root = makeConfigTree();
        putInt(root, "TLevel.WaterTechnique", c.technique);
        putInt(root, "TLevel.ReflectionTexW", c.width);
        putInt(root, "TLevel.ReflectionTexH", c.height);
        PgSea page(root);
        page.initialise();
        EXPECT_TRUE(control<QRadioButton>(&page, c.shown)->isChecked());
        page.saveToConfig();
        EXPECT_EQ(c.writtenW, intAt(root, "TLevel.ReflectionTexW"));
        EXPECT_EQ(c.writtenH, intAt(root, "TLevel.ReflectionTexH"));
    }
}

// Without a width key, choosing a size must neither create that key nor change the height, which
// keeps the 256 from the test tree.
TEST_F(PgSeaTest, withoutAWidthNoSizeIsWritten)
{
    const ObjectAttributeRef root = makeConfigTree();
    removeKey(root, "TLevel", "ReflectionTexW");
    PgSea page(root);
    page.initialise();
    control<QRadioButton>(&page, "reflectionMaximum")->click();
    page.saveToConfig();
    EXPECT_EQ(256, intAt(root, "TLevel.ReflectionTexH"));
    EXPECT_FALSE(root->findByPath(AttributePath("TLevel.ReflectionTexW")));
}

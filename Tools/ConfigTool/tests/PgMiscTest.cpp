/*
 * Tests the page with quality sliders, drop-down lists and switches, on its own and without the
 * dialog. The usual path is to store a value in a fresh tree, call initialise(), look at the
 * control, call saveToConfig() and read the key again. Several stored values are expected to
 * change on the way, because a control can hold only what its range or list allows.
 */
#include "PgMisc.h"

#include "ConfigTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSlider>

namespace
{
class PgMiscTest : public ::testing::Test
{
protected:
    void SetUp() override { testApplication(); }
};
}

// Both sliders use 10000 steps for 1.0 but have different lower limits. An emission of 0.2 would
// be 2000, is raised to 2500 and is saved as 0.25; a LOD factor of 0.1 is raised to 6000 and is
// saved as 0.6. The written values are compared exactly, so 0.57 fails if the position is
// truncated to 5699.
TEST_F(PgMiscTest, qualitySlidersRoundTrip)
{
    struct Case { const char* slider; const char* path; double stored; int position; double written; };
    const Case cases[] = {
        {"effectsQuality", "TLevel.ParticleSystemsEmission", 0.2, 2500, 0.25},
        {"effectsQuality", "TLevel.ParticleSystemsEmission", 0.5, 5000, 0.5},
        {"effectsQuality", "TLevel.ParticleSystemsEmission", 0.57, 5700, 0.57},
        {"effectsQuality", "TLevel.ParticleSystemsEmission", 0.29, 2900, 0.29},
        {"effectsQuality", "TLevel.ParticleSystemsEmission", 3.0, 10000, 1.0},
        {"modelsQuality", "TLevel.LODFactor", 1.0, 10000, 1.0},
        {"modelsQuality", "TLevel.LODFactor", 0.1, 6000, 0.6},
        {"modelsQuality", "TLevel.LODFactor", 4.33, 43300, 4.33},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.stored));
        const ObjectAttributeRef root = makeConfigTree();
        putFloat(root, c.path, c.stored);
        PgMisc page(root);
        page.initialise();
        EXPECT_EQ(c.position, control<QSlider>(&page, c.slider)->value());
        page.saveToConfig();
        EXPECT_EQ(c.written, floatAt(root, c.path));
    }
}

// A stored value is matched to a list item, and saving writes that item's own value. A texture
// quality of 3 selects item 1 and is saved as 2, and 0 selects the first item and is saved as 1. A
// screenshot path in another folder matches no item, so the first one is used and the path is
// replaced.
TEST_F(PgMiscTest, listsNormaliseTheirKeys)
{
    struct Case { const char* path; bool isText; const char* text; int number; const char* list; int item; const char* writtenText; int writtenNumber; };
    const Case cases[] = {
        {"Loader.TextureQuality", false, "", 3, "textureQuality", 1, "", 2},
        {"Loader.TextureQuality", false, "", 16, "textureQuality", 4, "", 16},
        {"Loader.TextureQuality", false, "", 0, "textureQuality", 0, "", 1},
        {"Loader.TextureQuality", false, "", 64, "textureQuality", -1, "", 64},   // no item fits: kept
        {"Loader.ScreenshotFile", true, "../screenshots/shot%04d.bmp", 0, "screenshotFormat", 3, "../screenshots/shot%04d.bmp", 0},
        {"Loader.ScreenshotFile", true, "shots/shot%04d.bmp", 0, "screenshotFormat", 0, "../screenshots/shot%04d.png", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.isText ? c.text : std::to_string(c.number));
        const ObjectAttributeRef root = makeConfigTree();
        // Only one of the text and number columns applies to a case; the other is filler.
        if (c.isText)
            putString(root, c.path, c.text);
        else
            putInt(root, c.path, c.number);
        PgMisc page(root);
        page.initialise();
        // Index -1 is how Qt reports that no item is selected. Saving in that state leaves the
        // stored 64 alone.
        EXPECT_EQ(c.item, control<QComboBox>(&page, c.list)->currentIndex());
        page.saveToConfig();
        if (c.isText)
            EXPECT_EQ(c.writtenText, stringAt(root, c.path));
        else
            EXPECT_EQ(c.writtenNumber, intAt(root, c.path));
    }
}

// Both switches default to on, so they are first shown as off from stored keys. That way the later
// true can come only from the missing key.
TEST_F(PgMiscTest, missingSwitchesShowTheirDefaults)
{
    const ObjectAttributeRef root = makeConfigTree();   // both stored as false
    PgMisc stored(root);
    stored.initialise();
    EXPECT_FALSE(control<QCheckBox>(&stored, "multithreading")->isChecked());
    EXPECT_FALSE(control<QCheckBox>(&stored, "compressSave")->isChecked());

    removeKey(root, "TLevel", "UseMultithreading");
    removeKey(root, "Loader", "CompressSave");
    removeKey(root, "Loader", "TextureQuality");
    PgMisc missing(root);
    missing.initialise();
    EXPECT_TRUE(control<QCheckBox>(&missing, "multithreading")->isChecked());
    EXPECT_TRUE(control<QCheckBox>(&missing, "compressSave")->isChecked());
    EXPECT_EQ(0, control<QComboBox>(&missing, "textureQuality")->currentIndex());
    missing.saveToConfig();
    // Showing a default must not add the key to the tree on saving.
    EXPECT_FALSE(root->findByPath(AttributePath("Loader.CompressSave")));
}

TEST_F(PgMiscTest, checkBoxesWriteTheirKeys)
{
    struct Case { const char* box; const char* path; };
    const Case cases[] = {
        {"shadows", "TLevel.ShowShadows"},
        {"radioTransmissions", "TLevel.PilotsVoicesEnabled"},
        {"detailedShips", "TLevel.UnitDPortsEnabled"},
        {"multithreading", "TLevel.UseMultithreading"},
        {"shellTrails", "TLevel.SFXBombUnitPathEnabled"},
        {"compressSave", "Loader.CompressSave"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.box);
        const ObjectAttributeRef root = makeConfigTree();
        // Read from the tree and not hard-coded, so the test holds whatever value the helper
        // stores. The click must then save the opposite.
        const bool before = boolAt(root, c.path);
        PgMisc page(root);
        page.initialise();
        EXPECT_EQ(before, control<QCheckBox>(&page, c.box)->isChecked());
        control<QCheckBox>(&page, c.box)->click();
        page.saveToConfig();
        EXPECT_EQ(!before, boolAt(root, c.path));
    }
}

/*
 * Tests the general page inside the full dialog, because its presets change the tree and make the
 * other pages reload. A test builds a config tree, opens QMConfigPS on it, works the controls, and
 * calls accept() to save them into that same tree. Ordinary controls reach the tree on accept(),
 * whereas a preset button writes to it at once. The preset marks are worked out from the tree and
 * not from what the controls show.
 */
#include "PgGeneral.h"

#include "ConfigTestSupport.h"
#include "PresetRules.h"
#include "QMConfigPS.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

namespace
{
class PgGeneralTest : public ::testing::Test
{
protected:
    void SetUp() override { testApplication(); }
    FakeServices fakes;
};

// Gives the index of the marked preset button, or -1 if none is marked. Two marks at once fail the
// test from in here.
int checkedPreset(const QMConfigPS& sheet)
{
    // The order must match the ConfigPreset values, because tests cast between this index and that
    // enum.
    const char* names[] = {"presetBestPerformance", "presetOptimalQuality", "presetBestQuality"};
    int checked = -1;
    for (int preset = 0; preset < CONFIG_PRESET_COUNT; ++preset)
    {
        if (control<QRadioButton>(&sheet, names[preset])->isChecked())
        {
            EXPECT_EQ(-1, checked) << "two presets marked";
            checked = preset;
        }
    }
    return checked;
}
}

// Mouse sensitivity is scaled by 1000 and hint delay by 10. A stored 0.1 would be position 100, is
// raised to the minimum of 200 and is saved as 0.2; a delay of 9.0 would be 90, is cut to 50 and
// is saved as 5.0. Out-of-range values therefore change even if the slider is not touched.
TEST_F(PgGeneralTest, slidersConvertTheirKeys)
{
    struct Case { const char* slider; const char* path; double stored; int position; double written; };
    const Case cases[] = {
        {"mouseSensitivity", "TLevel.MouseSensitivity", 0.25, 250, 0.25},
        {"mouseSensitivity", "TLevel.MouseSensitivity", 0.1, 200, 0.2},   // clamped to the range
        {"mouseSensitivity", "TLevel.MouseSensitivity", 1.234, 1234, 1.234},
        {"hintDelay", "HintDelay", 2.5, 25, 2.5},
        {"hintDelay", "HintDelay", 0.7, 7, 0.7},
        {"hintDelay", "HintDelay", 9.0, 50, 5.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.stored));
        const ObjectAttributeRef root = makeConfigTree();
        putFloat(root, c.path, c.stored);
        QMConfigPS sheet(root, fakes.services(), ".");
        EXPECT_EQ(c.position, control<QSlider>(&sheet, c.slider)->value());
        sheet.accept();
        EXPECT_EQ(c.written, floatAt(root, c.path));
    }
}

// Captions follow the slider immediately, before anything is saved: position 45 shows as 4.5. The
// mouse sensitivity caption carries no number.
TEST_F(PgGeneralTest, placerSlidersAndCaptions)
{
    const ObjectAttributeRef root = makeConfigTree();
    QMConfigPS sheet(root, fakes.services(), ".");
    EXPECT_EQ(12, control<QSlider>(&sheet, "maxShips")->value());
    EXPECT_EQ(40, control<QSlider>(&sheet, "maxPlanes")->value());
    EXPECT_EQ("Hint delay (seconds):  1.5", control<QGroupBox>(&sheet, "hintDelayGroup")->title());
    EXPECT_EQ("Max ships in placer: 12", control<QGroupBox>(&sheet, "maxShipsGroup")->title());
    EXPECT_EQ("Mouse sensitivity", control<QGroupBox>(&sheet, "mouseSensitivityGroup")->title());

    control<QSlider>(&sheet, "maxPlanes")->setValue(77);
    control<QSlider>(&sheet, "hintDelay")->setValue(45);
    EXPECT_EQ("Max planes in placer: 77", control<QGroupBox>(&sheet, "maxPlanesGroup")->title());
    EXPECT_EQ("Hint delay (seconds):  4.5", control<QGroupBox>(&sheet, "hintDelayGroup")->title());
    sheet.accept();
    EXPECT_EQ(77, intAt(root, "TLevel.MaxPlanesInPlacer"));
    EXPECT_EQ(4.5, floatAt(root, "HintDelay"));
}

// A missing key gives its slider a default (10, which is 1.0 seconds, then 5 ships and 30 planes),
// but saving must not add the key to the tree.
TEST_F(PgGeneralTest, missingKeysShowDefaultsAndAreNotWritten)
{
    const ObjectAttributeRef root = makeConfigTree();
    root->removeChild("HintDelay");
    removeKey(root, "TLevel", "MaxShipsInPlacer");
    removeKey(root, "TLevel", "MaxPlanesInPlacer");
    removeKey(root, "TLevel", "MouseSensitivity");
    QMConfigPS sheet(root, fakes.services(), ".");
    EXPECT_EQ(10, control<QSlider>(&sheet, "hintDelay")->value());
    EXPECT_EQ("Hint delay (seconds):  1.0", control<QGroupBox>(&sheet, "hintDelayGroup")->title());
    EXPECT_EQ(5, control<QSlider>(&sheet, "maxShips")->value());
    EXPECT_EQ(30, control<QSlider>(&sheet, "maxPlanes")->value());
    sheet.accept();
    EXPECT_FALSE(root->getChild("HintDelay"));
    const ObjectAttributeRef tLevel = getChildObject(root, "TLevel", false);
    EXPECT_FALSE(tLevel->getChild("MaxShipsInPlacer"));
    EXPECT_FALSE(tLevel->getChild("MaxPlanesInPlacer"));
    EXPECT_FALSE(tLevel->getChild("MouseSensitivity"));
}

TEST_F(PgGeneralTest, presetWritesTheTreeAndReloadsTheOtherPages)
{
    const ObjectAttributeRef root = makeConfigTree();
    putString(root, "Loader.Release.Direct3D9.RendererOptions.Anti aliasing", "Level 1");
    QMConfigPS sheet(root, fakes.services(), ".");
    // An unsaved edit that differs from the tree. The reload caused by the preset must not
    // overwrite it.
    control<QCheckBox>(&sheet, "intro")->setChecked(false);
    control<QRadioButton>(&sheet, "presetBestQuality")->click();

    // True before accept() is called, so the click itself wrote the preset to the tree.
    EXPECT_TRUE(configMatchesPreset(root, CP_BEST_QUALITY));
    EXPECT_TRUE(control<QCheckBox>(&sheet, "vsync")->isChecked());
    EXPECT_TRUE(control<QCheckBox>(&sheet, "coastLine")->isChecked());
    EXPECT_TRUE(control<QCheckBox>(&sheet, "pixelShaders")->isChecked());
    EXPECT_TRUE(control<QRadioButton>(&sheet, "reflectionMaximum")->isChecked());
    EXPECT_TRUE(control<QCheckBox>(&sheet, "detailedShips")->isChecked());
    EXPECT_EQ(10000, control<QSlider>(&sheet, "effectsQuality")->value());
    EXPECT_FALSE(control<QCheckBox>(&sheet, "lodSwitching")->isChecked());
    EXPECT_EQ(0, control<QSpinBox>(&sheet, "lodBias")->value());
    // Not part of the preset: left as the player set them.
    EXPECT_FALSE(control<QCheckBox>(&sheet, "intro")->isChecked());
    // Index 1 comes from the "Level 1" stored before the dialog opened.
    EXPECT_EQ(1, control<QComboBox>(&sheet, "antialiasing")->currentIndex());
    EXPECT_EQ(2, checkedPreset(sheet));

    // Choosing a second preset must replace the values of the first, on the other pages too.
    control<QRadioButton>(&sheet, "presetBestPerformance")->click();
    EXPECT_EQ(1500, control<QSpinBox>(&sheet, "lodBias")->value());
    EXPECT_EQ(5000, control<QSlider>(&sheet, "effectsQuality")->value());
    EXPECT_FALSE(control<QCheckBox>(&sheet, "pixelShaders")->isChecked());
    EXPECT_EQ(0, checkedPreset(sheet));
}

// Shows when the marks are recalculated and from what. The plain test tree matches no preset,
// hence the -1 at the start.
TEST_F(PgGeneralTest, marksFollowTheTreeNotTheControls)
{
    const ObjectAttributeRef root = makeConfigTree();
    QMConfigPS noMatch(root, fakes.services(), ".");
    EXPECT_EQ(-1, checkedPreset(noMatch));

    applyConfigPreset(root, CP_OPTIMAL_QUALITY);
    QMConfigPS sheet(root, fakes.services(), ".");
    EXPECT_EQ(1, checkedPreset(sheet));
    // A box changed by hand reaches the tree only on OK: the mark stays.
    control<QCheckBox>(&sheet, "clouds")->click();
    EXPECT_EQ(1, checkedPreset(sheet));
    // A tree changed behind the dialog is seen at the next refresh.
    putBool(root, "TLevel.ShowClouds", false);
    // This second click puts the box back where it started, so the lost mark can come only from
    // the changed tree.
    control<QCheckBox>(&sheet, "clouds")->click();
    EXPECT_EQ(-1, checkedPreset(sheet));
}

// Saving sends each preset value through its control and back. One rounding or clamping error on
// any page would stop the tree from matching, and the reopened dialog would show no mark.
TEST_F(PgGeneralTest, untouchedPagesKeepEveryPresetAfterOk)
{
    for (int preset = 0; preset < CONFIG_PRESET_COUNT; ++preset)
    {
        SCOPED_TRACE(preset);
        const ObjectAttributeRef root = makeConfigTree();
        {
            // The inner scope destroys this dialog before the second one opens, so the mark found
            // later is derived from the tree alone.
            QMConfigPS sheet(root, fakes.services(), ".");
            control<QRadioButton>(&sheet, preset == 0   ? "presetBestPerformance"
                                          : preset == 1 ? "presetOptimalQuality"
                                                        : "presetBestQuality")
                ->click();
            sheet.accept();
        }
        EXPECT_TRUE(configMatchesPreset(root, static_cast<ConfigPreset>(preset)));
        QMConfigPS reopened(root, fakes.services(), ".");
        EXPECT_EQ(preset, checkedPreset(reopened));
    }
}

/*
 * Checks that applying a preset writes one column of the preset table into a config tree, and that
 * matching compares a tree with such a column. The tests start from a fresh tree, apply a preset,
 * perhaps change single keys, and then read values or ask configMatchesPreset. Writing and
 * matching do not cover the same keys: a preset may write a key whose later change still leaves
 * the match intact.
 */
#include "PresetRules.h"

#include "ConfigTestSupport.h"

namespace
{
// Walks the whole table and reads each key back by the row's type, with the preset's number as the
// column index. A Boolean cell is kept as a number, where anything but 0 means true.
void expectPresetValues(const ObjectAttributeRef& root, ConfigPreset preset)
{
    for (const PresetRow& row : CONFIG_PRESET_ROWS)
    {
        const std::string path = std::string(row.section) + "." + row.key;
        SCOPED_TRACE(path);
        switch (row.type)
        {
        case PresetValueType::Boolean: EXPECT_EQ(row.numbers[preset] != 0, boolAt(root, path.c_str())); break;
        case PresetValueType::Integer: EXPECT_EQ(row.numbers[preset], intAt(root, path.c_str())); break;
        case PresetValueType::Float: EXPECT_EQ(row.numbers[preset], floatAt(root, path.c_str())); break;
        case PresetValueType::String: EXPECT_EQ(row.texts[preset], stringAt(root, path.c_str())); break;
        }
    }
}
}

TEST(PresetRules, eachPresetWritesItsColumnAndThenMatchesOnlyItself)
{
    for (int preset = 0; preset < CONFIG_PRESET_COUNT; ++preset)
    {
        SCOPED_TRACE(preset);
        const ObjectAttributeRef root = makeConfigTree();
        applyConfigPreset(root, static_cast<ConfigPreset>(preset));
        expectPresetValues(root, static_cast<ConfigPreset>(preset));
        // The tree is compared with the other presets as well, so two presets that agree in all
        // compared keys would fail here.
        for (int other = 0; other < CONFIG_PRESET_COUNT; ++other)
            EXPECT_EQ(other == preset, configMatchesPreset(root, static_cast<ConfigPreset>(other))) << other;
    }
}

TEST(PresetRules, spotValuesOfTheTable)
{
    const ObjectAttributeRef root = makeConfigTree();
    applyConfigPreset(root, CP_BEST_PERFORMANCE);
    EXPECT_EQ(1500.0, floatAt(root, "TLevel.SOLODBias"));
    EXPECT_EQ(0.5, floatAt(root, "TLevel.ParticleSystemsEmission"));
    EXPECT_EQ(128, intAt(root, "TLevel.ReflectionTexH"));
    EXPECT_EQ("No", stringAt(root, "Loader.Release.Direct3D9.RendererOptions.VSync"));
    // Applied over the first preset without a new tree, so values already written must be
    // replaced, as VSync goes from "No" to "Yes".
    applyConfigPreset(root, CP_BEST_QUALITY);
    EXPECT_EQ("Yes", stringAt(root, "Loader.Release.Direct3D9.RendererOptions.VSync"));
    EXPECT_EQ(2, intAt(root, "TLevel.WaterTechnique"));
    EXPECT_FALSE(boolAt(root, "TLevel.SOLODSwitchingEnabled"));
}

TEST(PresetRules, presetLeavesOtherKeysAlone)
{
    const ObjectAttributeRef root = makeConfigTree();
    applyConfigPreset(root, CP_BEST_QUALITY);
    EXPECT_EQ(12, intAt(root, "TLevel.MaxShipsInPlacer"));
    EXPECT_EQ(1.5, floatAt(root, "HintDelay"));
    EXPECT_TRUE(boolAt(root, "TLevel.ShowCraters"));
    EXPECT_EQ(4, intAt(root, "Loader.TextureQuality"));
}

TEST(PresetRules, presetNeverCreatesOrRetypesKeys)
{
    const ObjectAttributeRef root = makeConfigTree();
    removeKey(root, "TLevel", "ShowCoast");
    removeKey(root, "TLevel", "WaterTechnique");
    // The key returns as a string, so the preset's integer 2 must not replace it. ShowShadows
    // further down shows that an absent or mistyped key does not stop the other rows.
    putString(root, "TLevel.WaterTechnique", "1");
    applyConfigPreset(root, CP_BEST_QUALITY);
    EXPECT_FALSE(root->findByPath(AttributePath("TLevel.ShowCoast")));
    EXPECT_EQ("1", stringAt(root, "TLevel.WaterTechnique"));
    EXPECT_TRUE(boolAt(root, "TLevel.ShowShadows"));
    EXPECT_FALSE(configMatchesPreset(root, CP_BEST_QUALITY));   // a missing key is no match
}

TEST(PresetRules, keysOutsideTheTestsDoNotSpoilAMatch)
{
    // `matches` tells whether the tree still counts as the preset after one change. The compared
    // keys depend on the preset: FireableTrees may be changed under best performance but not under
    // optimal quality. Numbers get little leeway, as 0.50001 no longer passes for 0.5.
    struct Case { const char* what; ConfigPreset preset; void (*change)(const ObjectAttributeRef&); bool matches; };
    const Case cases[] = {
        {"fireable trees on", CP_BEST_PERFORMANCE, [](const ObjectAttributeRef& r) { putBool(r, "TLevel.FireableTrees", true); }, true},
        {"other LOD bias", CP_BEST_PERFORMANCE, [](const ObjectAttributeRef& r) { putFloat(r, "TLevel.SOLODBias", 3.0); }, true},
        {"LOD switching off", CP_OPTIMAL_QUALITY, [](const ObjectAttributeRef& r) { putBool(r, "TLevel.SOLODSwitchingEnabled", false); }, true},
        {"fireable trees off", CP_OPTIMAL_QUALITY, [](const ObjectAttributeRef& r) { putBool(r, "TLevel.FireableTrees", false); }, false},
        {"emission 0.5 plus a little", CP_BEST_PERFORMANCE, [](const ObjectAttributeRef& r) { putFloat(r, "TLevel.ParticleSystemsEmission", 0.50001); }, false},
        {"reflection height", CP_BEST_QUALITY, [](const ObjectAttributeRef& r) { putInt(r, "TLevel.ReflectionTexH", 256); }, false},
        {"craters", CP_BEST_QUALITY, [](const ObjectAttributeRef& r) { putBool(r, "TLevel.ShowCraters", false); }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const ObjectAttributeRef root = makeConfigTree();
        applyConfigPreset(root, c.preset);
        c.change(root);
        EXPECT_EQ(c.matches, configMatchesPreset(root, c.preset));
    }
}

TEST(PresetRules, vsyncLowerCaseMatchesNoPreset)
{
    for (int preset = 0; preset < CONFIG_PRESET_COUNT; ++preset)
    {
        const ObjectAttributeRef root = makeConfigTree();
        applyConfigPreset(root, static_cast<ConfigPreset>(preset));
        // For best quality only the case differs from the "Yes" it wrote, yet that already loses
        // the match, and no other preset may match instead.
        putString(root, "Loader.Release.Direct3D9.RendererOptions.VSync", preset == CP_BEST_QUALITY ? "yes" : "no");
        for (int other = 0; other < CONFIG_PRESET_COUNT; ++other)
            EXPECT_FALSE(configMatchesPreset(root, static_cast<ConfigPreset>(other))) << preset << " " << other;
    }
}

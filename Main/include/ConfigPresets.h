#pragma once

// The quality presets and the stored texts of the graphics options, shared by
// the configuration tool and the game's advanced options menu: both edit the
// same keys of "../config/currentcfg.xgz", and a preset chosen in one must set
// exactly what the same preset sets in the other.  Header-only, no dependencies.

#include <cstddef>
#include <string>

enum ConfigPreset
{
    CP_BEST_PERFORMANCE = 0,
    CP_OPTIMAL_QUALITY = 1,
    CP_BEST_QUALITY = 2
};

constexpr int CONFIG_PRESET_COUNT = 3;

// Where a preset key lives: direct children of the root or a dotted path.
constexpr const char* CONFIG_SECTION_TLEVEL = "TLevel";
constexpr const char* CONFIG_SECTION_LOADER = "Loader";
constexpr const char* CONFIG_SECTION_MAIN_MENU = "MainMenu";
constexpr const char* CONFIG_SECTION_MEDIA = "Loader.Media";
constexpr const char* CONFIG_SECTION_RENDERER = "Loader.Release.Direct3D9.RendererOptions";

enum class PresetValueType
{
    Boolean,
    Integer,
    Float,
    String
};

// One key that the presets set.  Booleans are 0 or 1 in `numbers`; strings are in `texts`.
struct PresetRow
{
    const char* section;
    const char* key;
    PresetValueType type;
    double numbers[CONFIG_PRESET_COUNT];
    const char* texts[CONFIG_PRESET_COUNT];
    // Whether the key takes part in recognising that preset in a configuration.
    bool matched[CONFIG_PRESET_COUNT];
};

// In the order in which a preset writes its keys.  The LOD keys are set but
// never recognised, and fireable trees do not count for best performance: a
// configuration edited only in those still shows its preset.
constexpr PresetRow CONFIG_PRESET_ROWS[] = {
    {CONFIG_SECTION_MAIN_MENU, "BackMission", PresetValueType::Boolean, {0, 1, 1}, {}, {true, true, true}},
    {CONFIG_SECTION_RENDERER, "VSync", PresetValueType::String, {}, {"No", "No", "Yes"}, {true, true, true}},
    {CONFIG_SECTION_TLEVEL, "SOFastUpdateEnabled", PresetValueType::Boolean, {1, 1, 1}, {}, {true, true, true}},
    {CONFIG_SECTION_TLEVEL, "SOLODSwitchingEnabled", PresetValueType::Boolean, {1, 1, 0}, {}, {false, false, false}},
    {CONFIG_SECTION_TLEVEL, "SOLODBias", PresetValueType::Float, {1500.0, 500.0, 0.0}, {}, {false, false, false}},
    {CONFIG_SECTION_TLEVEL, "ShowShadows", PresetValueType::Boolean, {0, 0, 1}, {}, {true, true, true}},
    {CONFIG_SECTION_TLEVEL, "UnitDPortsEnabled", PresetValueType::Boolean, {0, 0, 1}, {}, {true, true, true}},
    {CONFIG_SECTION_TLEVEL, "ParticleSystemsEmission", PresetValueType::Float, {0.5, 0.75, 1.0}, {}, {true, true, true}},
    {CONFIG_SECTION_TLEVEL, "ShowCoast", PresetValueType::Boolean, {0, 0, 1}, {}, {true, true, true}},
    {CONFIG_SECTION_TLEVEL, "WaterTechnique", PresetValueType::Integer, {1, 1, 2}, {}, {true, true, true}},
    {CONFIG_SECTION_TLEVEL, "ReflectLandscape", PresetValueType::Boolean, {0, 1, 1}, {}, {true, true, true}},
    {CONFIG_SECTION_TLEVEL, "ReflectExplosionsAndOtherShit", PresetValueType::Boolean, {0, 0, 1}, {}, {true, true, true}},
    {CONFIG_SECTION_TLEVEL, "ReflectionTexW", PresetValueType::Integer, {128, 256, 512}, {}, {true, true, true}},
    {CONFIG_SECTION_TLEVEL, "ReflectionTexH", PresetValueType::Integer, {128, 256, 512}, {}, {true, true, true}},
    {CONFIG_SECTION_TLEVEL, "ShowClouds", PresetValueType::Boolean, {0, 1, 1}, {}, {true, true, true}},
    {CONFIG_SECTION_TLEVEL, "SFXBombUnitPathEnabled", PresetValueType::Boolean, {0, 0, 1}, {}, {true, true, true}},
    {CONFIG_SECTION_TLEVEL, "ShowTrees", PresetValueType::Boolean, {0, 1, 1}, {}, {true, true, true}},
    {CONFIG_SECTION_TLEVEL, "FireableTrees", PresetValueType::Boolean, {0, 1, 1}, {}, {false, true, true}},
    {CONFIG_SECTION_TLEVEL, "OcclusionTest", PresetValueType::Boolean, {0, 1, 1}, {}, {true, true, true}},
};

constexpr std::size_t CONFIG_PRESET_ROW_COUNT = sizeof(CONFIG_PRESET_ROWS) / sizeof(CONFIG_PRESET_ROWS[0]);

// Stored values of "Loader.Release.Direct3D9.RendererOptions.Preferred Fog Type",
// in list order.  The texts shown differ ("Vertex fog"); these are what the file holds.
constexpr const char* CONFIG_FOG_TYPE_NAMES[] = {"Default", "Vertex Fog", "Pixel Fog"};
constexpr int CONFIG_FOG_TYPE_COUNT = 3;

// Stored values of "Loader.ScreenshotFile", in list order: PNG, JPEG, Targa, bitmap.
constexpr const char* CONFIG_SCREENSHOT_FILES[] = {
    "../screenshots/shot%04d.png",
    "../screenshots/shot%04d.jpg",
    "../screenshots/shot%04d.tga",
    "../screenshots/shot%04d.bmp",
};
constexpr int CONFIG_SCREENSHOT_FORMAT_COUNT = 4;

// "Loader.TextureQuality": list item i stands for 2 to the power i (1 = best).
constexpr int CONFIG_TEXTURE_QUALITY_COUNT = 5;
constexpr int textureQualityValue(int item) { return 1 << item; }
// How many times the value can be halved while above 1: 1 → 0, 2 and 3 → 1,
// 16 → 4; 0 or less → 0.  Values above 16 give items past the list.
constexpr int textureQualityItem(int value)
{
    int item = 0;
    while (value > 1)
    {
        value /= 2;
        ++item;
    }
    return item;
}

// "Loader.Release.Direct3D9.RendererOptions.Anti aliasing": "None", or "Level"
// and the sample count minus one for the multisample levels 2 to 4.
constexpr const char* CONFIG_ANTIALIASING_NONE = "None";
constexpr int CONFIG_MIN_MULTISAMPLES = 2;
constexpr int CONFIG_MAX_MULTISAMPLES = 4;
inline std::string multisampleLevelName(int samples) { return "Level " + std::to_string(samples - 1); }
inline std::string multisampleShownText(int samples) { return "x" + std::to_string(samples); }

// Reflection texture sizes of the three reflection qualities (good, high, maximum).
constexpr int CONFIG_REFLECTION_SIZES[] = {128, 256, 512};

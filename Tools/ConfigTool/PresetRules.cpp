/*
 * Applies and recognises presets by walking one table, CONFIG_PRESET_ROWS, whose rows give a
 * section, a key, a type and one value per preset. Writing covers every row, while matching looks
 * only at rows flagged for that preset. The row's type selects the typed accessor and whether the
 * value comes from numbers or texts.
 */
#include "PresetRules.h"

#include "ConfigKeys.h"

namespace
{
void writeRow(const ObjectAttributeRef& section, const PresetRow& row, int preset)
{
    switch (row.type)
    {
    // Numbers serve three types: nonzero means true for a boolean, and an integer drops any
    // fraction, here and in rowMatches alike.
    case PresetValueType::Boolean: writeConfigBool(section, row.key, row.numbers[preset] != 0); break;
    case PresetValueType::Integer: writeConfigInt(section, row.key, static_cast<int>(row.numbers[preset])); break;
    case PresetValueType::Float: writeConfigFloat(section, row.key, row.numbers[preset]); break;
    case PresetValueType::String: writeConfigString(section, row.key, row.texts[preset]); break;
    }
}

bool rowMatches(const ObjectAttributeRef& section, const PresetRow& row, int preset)
{
    switch (row.type)
    {
    case PresetValueType::Boolean:
    {
        bool value = false;
        return readConfigBool(section, row.key, value) && value == (row.numbers[preset] != 0);
    }
    case PresetValueType::Integer:
    {
        int value = 0;
        return readConfigInt(section, row.key, value) && value == static_cast<int>(row.numbers[preset]);
    }
    case PresetValueType::Float:
    {
        double value = 0.0;
        return readConfigFloat(section, row.key, value) && value == row.numbers[preset];
    }
    case PresetValueType::String:
    {
        std::string value;
        return readConfigString(section, row.key, value) && value == row.texts[preset];
    }
    }
    // Reached only if the row's type is none of the four cases; such a row never matches.
    return false;
}
}

void applyConfigPreset(const ObjectAttributeRef& root, ConfigPreset preset)
{
    for (const PresetRow& row : CONFIG_PRESET_ROWS)
        writeRow(findConfigSection(root, row.section), row, preset);
}

bool configMatchesPreset(const ObjectAttributeRef& root, ConfigPreset preset)
{
    for (const PresetRow& row : CONFIG_PRESET_ROWS)
    {
        // Unflagged rows are skipped before any lookup, so their keys may differ or be absent. The
        // first flagged mismatch ends the search.
        if (row.matched[preset] && !rowMatches(findConfigSection(root, row.section), row, preset))
            return false;
    }
    return true;
}

/*
 * Turns rows of angle text into a flat table of direction vectors and looks map points up in it.
 * Text passes through parseRow into rows of angles, and setAngles alone builds the table, whether
 * the angles come from readWind or straight from a caller. An empty table is the calm state, so
 * getWind tests for it before it works out a cell.
 */
#include "SLWindField.h"

#include "Log.h"

#include <OgreMath.h>
#include <OgreStringConverter.h>
#include <OgreStringVector.h>

#include <algorithm>
#include <cmath>

namespace
{
const char* const WIND_READER = "SLWindField::readWind";
const std::size_t WIND_MAX_CELLS = 255;
}

void SLWindField::readWind(const ObjectAttributeRef& params)
{
    const ObjectAttributeRef wind = getChildObject(params, "Wind", false);
    std::vector<std::vector<float>> rows;
    // No "Wind" is a calm map: weather keeps the direction it was born with.
    if (!wind)
    {
        setAngles(rows);
        return;
    }
    for (auto it = wind->childrenBegin(); it != wind->childrenEnd(); ++it)
        rows.push_back(parseRow(it->second ? it->second->toString() : std::string()));
    if (!rows.empty())
    {
        // Derived as in setAngles, so the warning tells what happens to the row: with 4 angles in
        // the last row, a row of 3 gets one 0 and a row of 6 loses two.
        const std::size_t columns = std::min(rows.back().size(), WIND_MAX_CELLS);
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].size() != columns)
                logWarning(WIND_READER, "wind row " + std::to_string(i) + " has " + std::to_string(rows[i].size())
                                            + " angles, not " + std::to_string(columns) + "; filled with 0 or cut");
    }
    setAngles(rows);
}

std::vector<float> SLWindField::parseRow(const std::string& text)
{
    std::vector<float> angles;
    // Either character separates, and a run of them gives no empty piece.
    for (const Ogre::String& part : Ogre::StringUtil::split(text, "; "))
    {
        float angle = 0.0f;
        if (!Ogre::StringConverter::parse(part, angle) || !std::isfinite(angle))
        {
            logWarning(WIND_READER, "the wind angle '" + part + "' is no number; 0 is taken");
            angle = 0.0f;
        }
        angles.push_back(angle);
    }
    return angles;
}

void SLWindField::setAngles(const std::vector<std::vector<float>>& rows)
{
    mDirections.clear();
    // The caps keep both counts within their uint8_t members; rows past the 255th are dropped.
    const std::size_t rowCount = std::min(rows.size(), WIND_MAX_CELLS);
    const std::size_t columns = rows.empty() ? 0 : std::min(rows.back().size(), WIND_MAX_CELLS);
    if (rowCount == 0 || columns == 0)
    {
        mRows = 0;
        mColumns = 0;
        return;
    }
    mRows = static_cast<std::uint8_t>(rowCount);
    mColumns = static_cast<std::uint8_t>(columns);
    for (std::size_t row = 0; row < rowCount; ++row)
        for (std::size_t column = 0; column < columns; ++column)
        {
            const float angle = column < rows[row].size() ? rows[row][column] : 0.0f;
            const float radians = Ogre::Math::AngleUnitsToRadians(angle);
            // Angle 0 points along +x and a quarter turn along -z.
            mDirections.emplace_back(std::cos(radians), 0.0f, -std::sin(radians));
        }
}

// With 4 columns on a map 100 wide, x = 60 gives 2.4 and so column 2; x = 100 gives 4 and is held
// at 3.
std::size_t SLWindField::clampedCell(float value, std::int32_t extent, std::uint8_t count) const
{
    if (extent <= 0)
        return 0;
    // Clamped as a real first: a point far off the map has no integer cell.
    const float cell = std::trunc(static_cast<float>(count) * value / static_cast<float>(extent));
    // Written as a negation so that NaN, too, ends in cell 0 and never reaches the integer cast.
    if (!(cell > 0.0f))
        return 0;
    return static_cast<std::size_t>(std::min(cell, static_cast<float>(count - 1)));
}

Ogre::Vector3 SLWindField::getWind(float x, float y) const
{
    if (mDirections.empty())
        return Ogre::Vector3::ZERO;
    const std::size_t column = clampedCell(x, mWidth, mColumns);
    const std::size_t row = clampedCell(y, mHeight, mRows);
    return mDirections[row * mColumns + column];
}

bool SLWindField::contains(float x, float y) const
{
    return x >= 0.0f && x < static_cast<float>(mWidth) && y >= 0.0f && y < static_cast<float>(mHeight);
}

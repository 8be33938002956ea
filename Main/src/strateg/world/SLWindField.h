#pragma once

#include "ObjectAttribute.h"

#include <OgreVector.h>

#include <cstdint>
#include <vector>

// The strategic map's extent and the wind that blows over it: a table of
// directions, rows over the map's height and columns over its width.  The
// weather reads it for every move of a cloud or cyclone.  Main thread only.
class SLWindField
{
public:
    SLWindField(std::int32_t width = 0, std::int32_t height = 0) : mWidth(width), mHeight(height) {}

    // The children of "Wind", in the order of their names, are the rows; each
    // holds angles in the engine's angle units separated by ';' and blanks.
    // The last row sets the column count; a shorter row is filled up with
    // angle 0 and longer ones lose their extra angles (both logged).  Without
    // "Wind" the map is calm: the field has no wind.
    void readWind(const ObjectAttributeRef& params);
    // Angles in the engine's angle units, one row per vector.
    void setAngles(const std::vector<std::vector<float>>& rows);

    bool hasWind() const { return !mDirections.empty(); }
    std::uint8_t getRows() const { return mRows; }
    std::uint8_t getColumns() const { return mColumns; }
    // The direction of the cell under the point, the cell clamped into the
    // table; zero without wind.
    Ogre::Vector3 getWind(float x, float y) const;

    std::int32_t getWidth() const { return mWidth; }
    std::int32_t getHeight() const { return mHeight; }
    // 0 ≤ x < width and 0 ≤ y < height: the right and lower edges are off.
    bool contains(float x, float y) const;

private:
    static std::vector<float> parseRow(const std::string& text);
    std::size_t clampedCell(float value, std::int32_t extent, std::uint8_t count) const;

    std::int32_t mWidth;
    std::int32_t mHeight;
    std::uint8_t mRows = 0;
    std::uint8_t mColumns = 0;
    std::vector<Ogre::Vector3> mDirections;   // rows × columns, row-major
};

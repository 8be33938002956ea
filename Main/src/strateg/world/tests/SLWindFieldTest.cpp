/*
 * Checks how the wind field turns rows of angles into a grid of directions and finds the cell of a
 * map point. The grid is stretched over the map, whatever its number of rows and columns, and an
 * angle in degrees becomes (cos, 0, -sin), so 0 is east and 90 is north. Reading the configuration
 * logs through the script test environment.
 */
#include "SLWindField.h"

#include "ScriptTestSupport.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Builds the parameter tree that readWind expects: a "Wind" child with one text attribute for each
// row.
ObjectAttributeRef windParams(const std::vector<std::pair<std::string, std::string>>& rows)
{
    const ObjectAttributeRef params = makeObjectAttribute("GameParams");
    const ObjectAttributeRef wind = getChildObject(params, "Wind", true);
    for (const auto& [name, text] : rows)
        writeChildValue<StringAttribute>(wind, name, text);
    return params;
}

void expectDirection(const Ogre::Vector3& expected, const Ogre::Vector3& actual, const std::string& where)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-5f) << where;
    EXPECT_NEAR(expected.y, actual.y, 1e-5f) << where;
    EXPECT_NEAR(expected.z, actual.z, 1e-5f) << where;
}
}

TEST(SLWindField, windPicksTheClampedCellOfThePoint)
{
    ScriptTestEnvironment env;
    SLWindField field(100, 100);
    field.readWind(windParams({{"Row0", "0; 90"}, {"Row1", "180; 270"}}));
    ASSERT_EQ(2, field.getRows());
    ASSERT_EQ(2, field.getColumns());
    const Ogre::Vector3 east(1, 0, 0), north(0, 0, -1), west(-1, 0, 0), south(0, 0, 1);
    // Cells are 50 wide and high. Points off the map take the nearest cell: x = 100 would be
    // column 2 and becomes 1, x = -5 becomes column 0.
    const struct
    {
        float x, y;
        Ogre::Vector3 wind;
    } cases[] = {
        {10, 10, east},    {60, 10, north},    {10, 60, west},  {60, 60, south},
        {100, 0, north},   {250, 250, south},  {-5, 99, west},  {49.9f, 49.9f, east},
    };
    for (const auto& c : cases)
        expectDirection(c.wind, field.getWind(c.x, c.y), std::to_string(c.x) + ", " + std::to_string(c.y));
}

TEST(SLWindField, rowsFollowTheOrderOfTheirNames)
{
    ScriptTestEnvironment env;
    SLWindField field(100, 100);
    field.readWind(windParams({{"B", "90"}, {"A", "180"}}));
    // Row "A" was added last but sorts first, so its 180 applies at the top.
    expectDirection(Ogre::Vector3(-1, 0, 0), field.getWind(0, 0), "first row");
    expectDirection(Ogre::Vector3(0, 0, -1), field.getWind(0, 99), "second row");
}

TEST(SLWindField, shorterRowsAreFilledWithAngleZeroAndLogged)
{
    ScriptTestEnvironment env;
    SLWindField field(100, 100);
    field.readWind(windParams({{"Row0", "90"}, {"Row1", "180; 270; 90"}}));
    // The longest row sets the column count, so columns are 33.3 wide and x = 50 falls into the
    // second. A filled cell blows east; it is not calm.
    ASSERT_EQ(3, field.getColumns());
    expectDirection(Ogre::Vector3(0, 0, -1), field.getWind(0, 0), "given angle");
    expectDirection(Ogre::Vector3(1, 0, 0), field.getWind(50, 0), "filled angle");
    expectDirection(Ogre::Vector3(1, 0, 0), field.getWind(99, 0), "filled angle");
    EXPECT_TRUE(env.log.contains("wind row 0 has 1 angles, not 3"));
}

TEST(SLWindField, withoutWindTheMapIsCalm)
{
    ScriptTestEnvironment env;
    SLWindField field(100, 100);
    field.readWind(makeObjectAttribute("GameParams"));
    EXPECT_FALSE(field.hasWind());
    EXPECT_EQ(Ogre::Vector3::ZERO, field.getWind(10, 10));
    EXPECT_TRUE(env.log.lines.empty());
}

// Lower bounds belong to the map and upper bounds do not, so x = 200 on a map 200 wide is outside.
TEST(SLWindField, theRightAndLowerEdgesAreOffTheMap)
{
    const SLWindField field(200, 100);
    const struct
    {
        float x, y;
        bool inside;
    } cases[] = {{0, 0, true}, {199.9f, 99.9f, true}, {200, 50, false}, {50, 100, false}, {-0.1f, 50, false},
                 {50, -0.1f, false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.inside, field.contains(c.x, c.y)) << c.x << ", " << c.y;
}

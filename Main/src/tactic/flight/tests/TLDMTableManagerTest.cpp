/*
 * Checks how the polar tables are loaded from the game parameters and how lift and drag
 * coefficients are read from them. The helpers build small parameter trees, initTables() loads
 * them, and getCoef() answers for a polar id, an angle and a choice of coefficient. A log sink
 * placed before the load catches the warnings, which are part of the checked behaviour.
 */
#include "TLDMTableManager.h"

#include "PlaneTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Polar rows as the game parameters hold them: objects named for their
// order, with the angle and the two coefficients.
void addPolarRow(const ObjectAttributeRef& params, const std::string& polar, const std::string& row, double alpha,
                 double cx, double cy)
{
    // Child by child: a polar's name may hold a dot.
    const ObjectAttributeRef entry =
        getChildObject(getChildObject(getChildObject(params, "Polares", true), polar, true), row, true);
    setTreeNumber(entry, "Alpha", alpha);
    setTreeNumber(entry, "Cx", cx);
    setTreeNumber(entry, "Cy", cy);
}

ObjectAttributeRef twoRowPolar(const std::string& polar)
{
    // Both coefficients run in a straight line, so expected values are easy to work out: each
    // degree adds 0.1 to Cy and 0.003 to Cx. At 9 degrees that makes 0.9 and 0.02 + 0.027 = 0.047.
    ObjectAttributeRef params = makeObjectAttribute("GameParams");
    addPolarRow(params, polar, "01", 0.0, 0.02, 0.0);
    addPolarRow(params, polar, "02", 10.0, 0.05, 1.0);
    return params;
}
}

TEST(TLDMTableManager, coefficientsInterpolateOnlyBetweenBracketingRows)
{
    TLDMTableManager tables;
    ASSERT_TRUE(tables.initTables(twoRowPolar("1")));
    struct Case
    {
        float alpha;
        float cy;
        float cx;
    };
    const Case cases[] = {
        {5.0f, 0.5f, 0.035f},
        {0.0f, 0.0f, 0.02f},
        // The last row's angle is outside the table, as is anything below the first.
        {10.0f, 0.0f, 0.0f},
        {-1.0f, 0.0f, 0.0f},
        {9.0f, 0.9f, 0.047f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.alpha);
        EXPECT_NEAR(c.cy, tables.getCoef(1, c.alpha, TLDMTableManager::CF_LIFT), 1e-6f);
        EXPECT_NEAR(c.cx, tables.getCoef(1, c.alpha, TLDMTableManager::CF_DRAG), 1e-6f);
        // Any other choice than lift reads the drag.
        EXPECT_NEAR(c.cx, tables.getCoef(1, c.alpha, 7), 1e-6f);
    }
}

TEST(TLDMTableManager, polarIdsAreTheWholePartOfTheNameAndTheLastOfOneIdWins)
{
    RecordingLogSink log;
    // Only the whole part of the name counts, so this polar gets the id 3.
    ObjectAttributeRef params = twoRowPolar("3.7");
    // "3.9" comes after "3.7" in name order and replaces it.
    addPolarRow(params, "3.9", "01", 0.0, 0.1, 2.0);
    // Equal rows make the replacement easy to see: at 5 degrees this polar answers 2.0 where the
    // one it replaces would answer 0.5.
    addPolarRow(params, "3.9", "02", 10.0, 0.1, 2.0);
    addPolarRow(params, "wing", "01", 0.0, 0.1, 2.0);
    TLDMTableManager tables;
    ASSERT_TRUE(tables.initTables(params));
    // Five rows under three names leave one polar, as two names share an id and the third gives
    // none.
    EXPECT_EQ(1u, tables.getPolarCount());
    ASSERT_NE(nullptr, tables.getPolar(3));
    EXPECT_FLOAT_EQ(2.0f, tables.getCoef(3, 5.0f, TLDMTableManager::CF_LIFT));
    EXPECT_EQ(1, log.countContaining("polar 'wing' is not named by a number"));
}

TEST(TLDMTableManager, withoutPolaresTheLoadFailsAndEveryCoefficientIsZero)
{
    RecordingLogSink log;
    TLDMTableManager tables;
    EXPECT_FALSE(tables.initTables(makeObjectAttribute("GameParams")));
    EXPECT_EQ(1, log.countContaining("Planedynamic Polares not found in GameParams !"));
    // A failed load leaves the table usable, and lookups still answer zero.
    EXPECT_EQ(0.0f, tables.getCoef(1, 5.0f, TLDMTableManager::CF_LIFT));
}

TEST(TLDMTableManager, aMissingIdWarnsOnceAndAnswersZero)
{
    RecordingLogSink log;
    TLDMTableManager tables;
    ASSERT_TRUE(tables.initTables(twoRowPolar("1")));
    // Six lookups of the same id, for either coefficient, must leave a single line in the log.
    for (int step = 0; step < 3; ++step)
    {
        EXPECT_EQ(0.0f, tables.getCoef(4, 5.0f, TLDMTableManager::CF_LIFT));
        EXPECT_EQ(0.0f, tables.getCoef(4, 5.0f, TLDMTableManager::CF_DRAG));
    }
    EXPECT_EQ(1, log.countContaining("Polare ID 4 not found."));
    // The warning is remembered for each id separately, so another missing id is still reported.
    tables.getCoef(5, 5.0f, TLDMTableManager::CF_LIFT);
    EXPECT_EQ(1, log.countContaining("Polare ID 5 not found."));
}

/*
 * Pins down the record of named amounts that prices and stocks are kept in: its arithmetic, its
 * access by name and its text form. The text is a run of name and amount pairs, each part closed
 * by an underscore, stored as a string child of an attribute node. Loading writes over the amounts
 * it can read and leaves the others as they were, so several tests start from known values and
 * look at what survives.
 */
#include "SLEconomicResources.h"

#include "ScriptTestSupport.h"

#include <OgreException.h>

#include <gtest/gtest.h>

namespace
{
SLEconomicResources resourcesOf(float money, float iron, float aluminium, float oil)
{
    SLEconomicResources record;
    // getResource returns a reference, so an amount is set by assigning to the call. The name has
    // to be one the record holds, or the call throws.
    record.getResource("Money") = money;
    record.getResource("Iron") = iron;
    record.getResource("Aluminium") = aluminium;
    record.getResource("Oil") = oil;
    return record;
}
}

TEST(SLEconomicResources, aFreshRecordHoldsTheFourResourcesAtZeroInNameOrder)
{
    const SLEconomicResources record;
    EXPECT_EQ(4, record.getCount());
    EXPECT_EQ("Aluminium_0_Iron_0_Money_0_Oil_0_", record.toText());
}

TEST(SLEconomicResources, anUnknownNameThrowsTheEnginesInvalidParameters)
{
    SLEconomicResources record;
    try
    {
        record.getResource("Gold");
        FAIL() << "no exception";
    }
    catch (const Ogre::InvalidParametersException& error)
    {
        EXPECT_EQ("Can't find economic resource Gold", error.getDescription());
    }
}

TEST(SLEconomicResources, arithmeticWorksEntryByEntry)
{
    SLEconomicResources stock = resourcesOf(250, 10, 20, 30);
    SLEconomicResources cost = resourcesOf(100, 1, 2, 3);
    // Scaling by -1 and adding is how a cost is taken off a stock: 250 - 100 leaves 150 money, and
    // 10 - 1 leaves 9 iron.
    cost.scale(-1.0f);
    stock.add(cost);
    EXPECT_EQ(resourcesOf(150, 9, 18, 27).getAmounts(), stock.getAmounts());
    EXPECT_EQ(SLEconomicResources().getAmounts(), stock.difference(stock).getAmounts());
    EXPECT_EQ(resourcesOf(50, 8, 16, 24).getAmounts(), stock.difference(resourcesOf(100, 1, 2, 3)).getAmounts());
    stock.scale(0.0f);
    EXPECT_EQ(SLEconomicResources().getAmounts(), stock.getAmounts());
}

TEST(SLEconomicResources, addingANameThisRecordLacksEntersIt)
{
    SLEconomicResources stock;
    const ObjectAttributeRef node = makeObjectAttribute("Node");
    node->addChild(AttributeRef(new StringAttribute("R", "Gold_7_Iron_0_Money_0_Oil_0_")));
    SLEconomicResources gold;
    EXPECT_TRUE(gold.load(node, "R"));
    stock.add(gold);
    EXPECT_EQ(5, stock.getCount());
    EXPECT_FLOAT_EQ(7.0f, stock.getResource("Gold"));
}

// A saved stock must spend as the live one would: no amount may come back
// rounded, while short amounts keep their short text.
TEST(SLEconomicResources, theTextFormRoundTripsExactly)
{
    // 1234567.5 needs eight digits, so text cut to six would not bring it back, while 0.1 must not
    // grow into the long expansion of its float value.
    const SLEconomicResources record = resourcesOf(1234567.5f, 0.1f, -2.0f, 10.7f);
    EXPECT_EQ("Aluminium_-2_Iron_0.1_Money_1234567.5_Oil_10.7_", record.toText());
    const ObjectAttributeRef node = makeObjectAttribute("Node");
    ASSERT_TRUE(record.save(node, "Resources"));
    SLEconomicResources loaded;
    ASSERT_TRUE(loaded.load(node, "Resources"));
    EXPECT_EQ(record.getAmounts(), loaded.getAmounts());
    EXPECT_FALSE(loaded.load(node, "Missing"));
    // Texts of six digits, as older saves hold them, still load.
    node->addChild(AttributeRef(new StringAttribute("Old", "Aluminium_0_Iron_0_Money_1.23457e+006_Oil_0_")));
    ASSERT_TRUE(loaded.load(node, "Old"));
    EXPECT_EQ(1234570.0f, loaded.getResource("Money"));
}

TEST(SLEconomicResources, anAmountThatIsNoNumberARecordHoldsIsSkipped)
{
    // The first three are not finite, and 1e39 is beyond the largest float, about 3.4e38.
    for (const char* amount : {"nan", "inf", "-inf", "1e39"})
    {
        SCOPED_TRACE(amount);
        ScriptTestEnvironment env;
        const ObjectAttributeRef node = makeObjectAttribute("Node");
        node->addChild(AttributeRef(
            new StringAttribute("R", std::string("Aluminium_1_Iron_") + amount + "_Money_3_Oil_4_")));
        // Iron starts at 7 so that a skipped amount can be told from one set to zero. The load
        // still succeeds and takes the other three pairs.
        SLEconomicResources record = resourcesOf(0, 7, 0, 0);
        EXPECT_TRUE(record.load(node, "R"));
        EXPECT_EQ(resourcesOf(3, 7, 1, 4).getAmounts(), record.getAmounts());
        EXPECT_TRUE(env.log.contains(std::string("'Iron' has the amount '") + amount + "'"));
    }
}

TEST(SLEconomicResources, aShortTextLoadsThePairsItHoldsAndFails)
{
    struct Case
    {
        const char* text;
        float aluminium, iron;
    };
    // In the first text Iron has a name but no amount, so it stays 0. The second holds two whole
    // pairs, which are kept although the load reports failure for having fewer than four.
    const Case cases[] = {{"Aluminium_3_Iron", 3, 0}, {"Aluminium_3_Iron_4_", 3, 4}, {"", 0, 0}, {"___", 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        ScriptTestEnvironment env;
        const ObjectAttributeRef node = makeObjectAttribute("Node");
        node->addChild(AttributeRef(new StringAttribute("R", c.text)));
        SLEconomicResources record;
        EXPECT_FALSE(record.load(node, "R"));
        EXPECT_EQ(c.aluminium, record.getResource("Aluminium"));
        EXPECT_EQ(c.iron, record.getResource("Iron"));
        EXPECT_EQ(0.0f, record.getResource("Money"));
        EXPECT_TRUE(env.log.contains(c.text));
    }
}

TEST(SLEconomicResources, onlyTheFirstCountPairsOfALongerTextAreRead)
{
    const ObjectAttributeRef node = makeObjectAttribute("Node");
    // A fresh record counts four resources, so four pairs are read: Gold, Aluminium, Iron and
    // Money. Oil_5 is the fifth and is not reached, which leaves Oil at 0.
    node->addChild(AttributeRef(new StringAttribute("R", "Gold_1_Aluminium_2_Iron_3_Money_4_Oil_5_")));
    SLEconomicResources record;
    EXPECT_TRUE(record.load(node, "R"));
    // The count stays at four after the load, although both Gold and Oil can be read from the
    // record.
    EXPECT_EQ(4, record.getCount());
    EXPECT_EQ(1.0f, record.getResource("Gold"));
    EXPECT_EQ(4.0f, record.getResource("Money"));
    EXPECT_EQ(0.0f, record.getResource("Oil"));
}

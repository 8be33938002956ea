/*
 * Checks two separate random streams, the synchronised one and the NoNet one, each read from a
 * table at a moving position. Building a table from a seed rewinds its stream, which lets the
 * tests compare draws exactly. The tables are static and shared by all tests, so a test that
 * compares values first builds the table it reads.
 */
#include "OgreExt/Math.h"

#include <gtest/gtest.h>

using OgreExt::Math;

TEST(Math, rebuildingTheSynchronisedTableRepeatsItsSequence)
{
    Math::buildRandTable(42);
    EXPECT_EQ(0, Math::GetRandomPos());
    std::vector<float> first;
    for (int i = 0; i < 50; ++i)
        first.push_back(Math::UnitRandom());
    EXPECT_EQ(50, Math::GetRandomPos());
    Math::buildRandTable(42);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(first[i], Math::UnitRandom());
}

TEST(Math, aTableRebuiltFromItsSeedAndPositionGoesOnWithTheSameDraws)
{
    Math::buildRandTable(1234);
    // Each draw moves the 16-bit position by one, so 70000 draws end at 70000 - 65536 = 4464.
    for (int i = 0; i < 70000; ++i)   // past the wrap of the position
        Math::UnitRandom();
    const std::uint32_t seed = Math::GetRandSeed();
    const std::uint16_t position = Math::GetRandomPos();
    EXPECT_EQ(1234u, seed);
    std::vector<float> next;
    for (int i = 0; i < 20; ++i)
        next.push_back(Math::UnitRandom());

    // Another seed and a draw disturb both parts of the state. The position is restored after the
    // table, because building sets it back to 0.
    Math::buildRandTable(99);
    Math::UnitRandom();
    Math::buildRandTable(seed);
    Math::SetRandomPos(position);
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(next[i], Math::UnitRandom()) << i;
}

TEST(Math, rangeAndSymmetricDrawsFollowTheEnginesFormulas)
{
    struct Case { float low; float high; };
    // The last two cases are an empty range, which gives 10 for any draw, and a reversed one,
    // where 4 - 2 * unit runs downwards from 4. The comparison is exact, so the order of the float
    // operations matters.
    const Case cases[] = {{0.0f, 1.0f}, {-3.0f, 5.0f}, {0.001f, 6.999f}, {10.0f, 10.0f}, {4.0f, 2.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.low);
        Math::buildRandTable(9);
        const float unit = Math::UnitRandom();
        Math::buildRandTable(9);
        EXPECT_EQ((c.high - c.low) * unit + c.low, Math::RangeRandom(c.low, c.high));
    }
    Math::buildRandTable(9);
    const float unit = Math::UnitRandom();
    Math::buildRandTable(9);
    EXPECT_EQ(2.0f * unit - 1.0f, Math::SymmetricRandom());
}

TEST(Math, nonNetworkedDrawsNeverMoveTheSynchronisedTable)
{
    Math::buildRandTable(5);
    Math::UnitRandom();
    const std::uint16_t position = Math::GetRandomPos();
    Math::UnitRandomNoNet();
    Math::RangeRandomNoNet(1.0f, 2.0f);
    Math::SymmetricRandomNoNet();
    Math::randomDeviantNoNet(Ogre::Vector3::UNIT_Y, Ogre::Radian(0.5f));
    EXPECT_EQ(position, Math::GetRandomPos());
}

TEST(Math, engineRandomProviderDrawsFromTheNonNetworkedTable)
{
    Math::installEngineRandomProvider();
    Math::buildRandTable(5);
    Math::buildRandTableNoNet(77);
    // A draw moves the position first and reads afterwards, so the first draw after a build
    // returns entry 1, not entry 0.
    const float expected = Math::getRandTableNoNet()[1];
    const float engine = Ogre::Math::UnitRandom();
    Ogre::Vector3::UNIT_Z.randomDeviant(Ogre::Radian(0.2f));
    Ogre::Math::RangeRandom(0.0f, 3.0f);
    EXPECT_EQ(expected, engine);
    EXPECT_EQ(0, Math::GetRandomPos());
    // One step for each of the three engine calls above.
    EXPECT_EQ(3, Math::getRandPosNoNet());
    // The provider is installed for the whole engine, so it is taken out again before other tests
    // run.
    Math::uninstallEngineRandomProvider();
}

TEST(Math, randomDeviantSyncTakesOneDrawAndKeepsTheAngle)
{
    Math::buildRandTable(3);
    const Ogre::Vector3 result =
        Math::randomDeviantSync(Ogre::Vector3::UNIT_Y, Ogre::Radian(0.3f), Ogre::Vector3::UNIT_X);
    EXPECT_EQ(1, Math::GetRandomPos());
    EXPECT_NEAR(0.3f, Ogre::Vector3::UNIT_Y.angleBetween(result).valueRadians(), 1e-5f);
    Math::buildRandTable(3);
    EXPECT_EQ(result, Math::randomDeviantSync(Ogre::Vector3::UNIT_Y, Ogre::Radian(0.3f),
                                              Ogre::Vector3::UNIT_X));
}

TEST(Math, nonNetworkedTableIsReadByMovingItsPositionOn)
{
    Math::buildRandTableNoNet(11);
    // From the last position the step wraps to 0, and the draw returns entry 0.
    Math::getRandPosNoNet() = 65535;
    EXPECT_EQ(Math::getRandTableNoNet()[0], Math::UnitRandomNoNet());
    EXPECT_EQ(0, Math::getRandPosNoNet());
}

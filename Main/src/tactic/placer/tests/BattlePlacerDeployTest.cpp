// The parts of the automatic deployment that need no battle: the first
// creation's limits, the formation offsets, the records' player check and
// the state line the peers compare.

#include "PlacerTestSupport.h"

#include "OgreExt/Exception.h"

#include <OgreException.h>

#include <gtest/gtest.h>

#include <sstream>

namespace
{
class BattlePlacerDeployTest : public ::testing::Test, public PlacerFixture
{
protected:
    // A negative count leaves its setting unwritten, so the rows with -1 run on the placer's
    // built-in minimum.
    void reinforcementMinimums(int ships, int planes)
    {
        const ObjectAttributeRef level = getChildObject(host.units.config, "TLevel", true);
        if (ships >= 0)
            setChild(level, ATTR_INTEGER, "ReinfMinShipsCount", std::to_string(ships));
        if (planes >= 0)
            setChild(level, ATTR_INTEGER, "ReinfMinPlanesCount", std::to_string(planes));
    }
    // Files a formation under its id, the key by which a child's parent id finds it; -1 stands for
    // no parent. An id that was not filed can be given as parent too, which leaves the chain open
    // at that point.
    SharedRef<FormationInfo> formation(int id, int parent, const Ogre::Vector3& at)
    {
        SharedRef<FormationInfo> made(new FormationInfo(0, parent, "Division"));
        made->mRelativePosition = at;
        placer->mFormationsInfo[id] = made;
        return made;
    }
};
}

TEST_F(BattlePlacerDeployTest, theFirstCreationsLimitsByGameAndPlayer)
{
    struct Case
    {
        const char* label;
        bool network;
        int maxShips;
        int maxPlanes;
        int minShips;    // -1: the default
        int minPlanes;
        int player;
        std::pair<int, int> limits;
    };
    // The expected pairs fit half the limit, rounded down, plus a minimum, with the sum held to
    // the limit. The defaults come out as 3 ships and 10 planes: limits 7 and 21 give 3 + 3 = 6
    // and 10 + 10 = 20. With minimums 20 and 40 the sums 25 and 55 are cut to 10 and 30. The local
    // player in single play gets half plus one: 6 and 16.
    const Case cases[] = {
        {"single play, local", false, 10, 30, -1, -1, 0, {6, 16}},
        {"single play, other", false, 10, 30, -1, -1, 1, {8, 25}},
        {"single play, other, odd limits", false, 7, 21, -1, -1, 3, {6, 20}},
        // The configured minimums never lift another player over the limit.
        {"single play, other, big minimums", false, 10, 30, 20, 40, 1, {10, 30}},
        {"single play, local ignores the minimums", false, 10, 30, 20, 40, 0, {6, 16}},
        // The network game's own limits, 10 and 50, for every player.
        {"network, local", true, 99, 99, -1, -1, 0, {8, 35}},
        {"network, other", true, 99, 99, -1, -1, 5, {8, 35}},
        {"network, own minimums", true, 99, 99, 1, 2, 2, {6, 27}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        host.units.network = c.network;
        limits(c.maxShips, c.maxPlanes);
        reinforcementMinimums(c.minShips, c.minPlanes);
        // Each row gets a new placer, made after the row's settings are written, so that no limits
        // of the row before remain in it.
        placer.reset();
        make().initFromBattleInfo(false);
        EXPECT_EQ(c.limits, placer->initialLimits(c.player));
    }
}

TEST_F(BattlePlacerDeployTest, aFormationsOffsetAddsItsAncestorsUpToTheFirstUnknown)
{
    make();
    formation(1, -1, {100, 200, 5});
    formation(2, 1, {10, 20, 0});
    formation(3, 2, {1, 2, 0});
    formation(4, 77, {1000, 0, 0});
    // Formation 3 adds 2 and then 1: x is 1 + 10 + 100 and y is 2 + 20 + 200, while the 5 in z
    // comes from formation 1 alone.
    EXPECT_EQ(Ogre::Vector3(111, 222, 5), placer->getFormationOffset(3));
    EXPECT_EQ(Ogre::Vector3(100, 200, 5), placer->getFormationOffset(1));
    // Parent 77 is not filed: the sum ends there and keeps formation 4's own offset. An unknown
    // formation to start from gives zero.
    EXPECT_EQ(Ogre::Vector3(1000, 0, 0), placer->getFormationOffset(4));
    EXPECT_EQ(Ogre::Vector3::ZERO, placer->getFormationOffset(99));
    // A chain that comes back to itself counts each formation once.
    formation(5, 6, {1, 0, 0});
    formation(6, 5, {0, 1, 0});
    EXPECT_EQ(Ogre::Vector3(1, 1, 0), placer->getFormationOffset(5));
}

TEST_F(BattlePlacerDeployTest, aRecordFiledUnderAnotherPlayerIsFatalAndPlacementsWithoutUnitGo)
{
    make();
    addRecord(2, "Right", "Ships.A.B");
    // Placements with a null unit are dropped without an exception, in contrast to the wrong
    // player below.
    placer->mUnits.emplace(1, SharedRef<UnitPlacement>(new UnitPlacement(nullptr, "Zone")));
    placer->mUnits.emplace(2, SharedRef<UnitPlacement>(new UnitPlacement(nullptr, "Zone")));
    EXPECT_NO_THROW(placer->checkUnitsMapErrors());
    EXPECT_TRUE(placer->mUnits.empty());

    // The record carries player 3 but goes into the table of player 2, which is the mismatch the
    // check looks for.
    SharedRef<DelayedUnitInfo> wrong(new DelayedUnitInfo(unitRecord("Wrong", "Ships.A.B"), 3, nullptr));
    placer->mDelayedUnitsByPlayer[2].emplace("Ships.A.B", wrong);
    try
    {
        placer->checkUnitsMapErrors();
        FAIL() << "no exception";
    }
    catch (const Ogre::Exception& failure)
    {
        EXPECT_NE(std::string::npos, failure.getDescription().find(" Unit have wrong player "));
    }
}

TEST_F(BattlePlacerDeployTest, theStateLineCountsSlotsLinksPlacementsAirGroupsLimitsAndStock)
{
    make();
    // The slot counts are summed over zones and groups, 3 + 2 = 5. The links count by entry, so
    // the null one still gives links=1.
    placer->mCurrentFormationsCount["Attack1"]["1"] = 3;
    placer->mCurrentFormationsCount["Defend1"]["0"] = 2;
    placer->mAirgroupsLinks[4] = nullptr;
    placer->mUnits.emplace(1, SharedRef<UnitPlacement>(new UnitPlacement(nullptr, "Attack1")));
    placer->mAirgroups = {4, 5};
    placer->mMaxShipsCount = 7;
    placer->mMaxPlanesCount = 9;
    placer->mUnitsQuantityByPlayer[1]["AB"] = 2;   // 'A' + 'B' = 131
    placer->mUnitsQuantityByPlayer[1]["C"] = 0;    // 67
    std::string expected = " fc=5 links=1 u=1 ag=2 iu=2 Pos = 0 ms=7 mp=9 byTypes: ";
    // The line has a part for each of the eight players, with 0 for those without stock, so its
    // form does not depend on who plays.
    for (int player = 0; player < 8; ++player)
        expected += " player=" + std::to_string(player) + " " + (player == 1 ? "398" : "0") + " ";
    EXPECT_EQ(expected, placer->getStateString());
    // The digest carries the same text on a line of its own; the expected string already begins
    // with the space after the label.
    std::ostringstream digest;
    placer->writeDigest(digest);
    EXPECT_NE(std::string::npos, digest.str().find("\nplacer state" + expected + "\n"));
}

TEST_F(BattlePlacerDeployTest, withNetworkLoggingTheStateBeforeThePlanesIsLoggedAndSentForEveryRun)
{
    make().initFromBattleInfo(false);
    placer->deployUnits(3);
    EXPECT_TRUE(host.synchroLines.empty()) << "no network logging";
    host.units.networkLogging = true;
    // Changed after the set-up, so the " ms=4 " looked for at the end proves that the line is
    // built from the placer's state at the time of the run.
    placer->mMaxShipsCount = 4;
    placer->deployUnits(3);
    placer->deployUnits(8);
    // Two runs leave one line, because player 8 lies outside 0..7.
    ASSERT_EQ(1u, host.synchroLines.size()) << "player 8 is none";
    EXPECT_EQ("before tryToPlaceAirplanes: " + placer->getStateString(), host.synchroLines.front().first);
    // The second value is the request to send the random state along with the text.
    EXPECT_TRUE(host.synchroLines.front().second);
    EXPECT_NE(std::string::npos, host.synchroLines.front().first.find(" ms=4 "));
}

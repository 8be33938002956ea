/*
 * Builds plane formations through the manager's formation object and checks what comes out:
 * positions, the one move each plane gets, group ids, templates and the loading bar. The fixture
 * supplies the plane maker, so every plane a builder asks for is either a scripted unit already
 * added to the manager or null for a request a test wants to fail. Builders fill an optional list
 * in the order of the requests, and the tests find single planes in it by index. The request
 * counter belongs to the fixture, so it runs on when a test starts a new battle.
 */
#include "ControlTestUnits.h"
#include "TLGroupManager.h"
#include "TLPlaneFormation.h"
#include "UnitManagerTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace
{
// The planes are scripted units made where the builder asks, in order.
class TLPlaneFormationTest : public UnitManagerFixture
{
protected:
    TLPlaneFormationTest() { restart(); }

    // A new battle without groups.
    void restart()
    {
        manager.reset();
        make();
        // The maker is set on the formation object of the new manager, so it has to be set again
        // after each make().
        formation().setPlaneMaker([this](const std::string& templateName, std::int32_t player,
                                         const Ogre::Vector3& point) -> TLUnit* {
            // Counted before the failure check, so the numbers in `failing` start at 1 and a
            // failed request still uses one up.
            ++asked;
            if (failing.count(asked) != 0)
                return nullptr;
            SharedRef<ScriptedUnit> plane(
                new ScriptedUnit("p" + std::to_string(asked), makeObjectAttribute("plain"), world.root()));
            plane->Flags = TLUnit::UF_UPDATEABLE | TLUnit::UF_IS_PLANE;
            plane->PlayerID = player;
            plane->TemplateName = templateName;
            plane->setPosition(point);
            // The manager has to take the plane before the local reference ends, as the tests go
            // on using the raw pointer returned below.
            manager->add(plane);
            return plane.get();
        });
    }
    TLPlaneFormation& formation() { return *manager->getPlaneFormation(); }
    // The cast is unchecked and holds only for units that come from the plane maker above.
    static ScriptedUnit& planeOf(TLUnit* unit) { return static_cast<ScriptedUnit&>(*unit); }
    // Equal ids fall together: 27 planes in three groups give three entries, and planes without a
    // group give just -1.
    static std::set<std::int32_t> groupsOf(const TLPlaneFormation::UnitList& planes)
    {
        std::set<std::int32_t> groups;
        for (TLUnit* plane : planes)
            groups.insert(plane->getGroupID());
        return groups;
    }

    int asked = 0;
    std::set<int> failing;
    const Ogre::Vector3 anchor{0, 300, 0};
    const Ogre::Vector3 north{0, 0, 1};
};

void expectNear(const Ogre::Vector3& expected, const Ogre::Vector3& actual)
{
    EXPECT_TRUE(expected.positionEquals(actual, 1e-3f)) << expected << " but " << actual;
}
}

TEST_F(TLPlaneFormationTest, aTriangleFliesAgainstItsDirectionWithTheWingmenLevelBehindTheLeader)
{
    host.myPlayer = 5;
    TLPlaneFormation::UnitList planes;
    const Ogre::Quaternion turn = formation().addTriangle("T", 0, anchor, north, 20.0f, 1000.0f, &planes);
    ASSERT_EQ(3u, planes.size());
    // The move goes towards -Z, so the wingmen at +20 on Z are behind the leader, one spacing to
    // each side.
    const Ogre::Vector3 expected[] = {{0, 300, 0}, {-20, 300, 20}, {20, 300, 20}};
    for (std::size_t i = 0; i < planes.size(); ++i)
    {
        SCOPED_TRACE(i);
        expectNear(expected[i], planes[i]->getPosition());
        ASSERT_EQ(1u, planeOf(planes[i]).relativeMoves.size());
        expectNear(Ogre::Vector3(0, 0, -1000), planeOf(planes[i]).relativeMoves[0]);
    }
    // The returned turn takes +X to -Z, the way the planes move.
    expectNear(Ogre::Vector3(0, 0, -1), turn * Ogre::Vector3::UNIT_X);

    // Heading along +X keeps the planes as they are built; a climbing
    // direction still keeps the wingmen at the leader's height.
    EXPECT_EQ(Ogre::Quaternion::IDENTITY,
              formation().addTriangle("T", 0, anchor, Ogre::Vector3(1, 0, 0), 20.0f, 1000.0f, nullptr));
    planes.clear();
    formation().addRomb("T", 0, anchor, Ogre::Vector3(0, 1, 1), 20.0f, 1000.0f, &planes);
    ASSERT_EQ(4u, planes.size());
    for (TLUnit* plane : planes)
        EXPECT_FLOAT_EQ(300.0f, plane->getPosition().y);
}

TEST_F(TLPlaneFormationTest, aNineIsThreeTrianglesAndAFailedPlaneLeavesAGap)
{
    // The second request is the first wingman of the first triangle, the one that would stand at
    // -20 on X.
    failing = {2};
    TLPlaneFormation::UnitList planes;
    formation().addNine("T", 0, anchor, north, 20.0f, 1000.0f, &planes);
    // The failed plane is left out instead of being listed as null, so later planes move down one
    // index: the leaders of the second and third triangle, requests 4 and 7, are at 2 and 5.
    ASSERT_EQ(8u, planes.size());
    expectNear(Ogre::Vector3(0, 300, 0), planes[0]->getPosition());
    expectNear(Ogre::Vector3(20, 300, 20), planes[1]->getPosition());
    expectNear(Ogre::Vector3(-40, 300, 40), planes[2]->getPosition());
    expectNear(Ogre::Vector3(40, 300, 40), planes[5]->getPosition());
    EXPECT_EQ(9, asked);
}

TEST_F(TLPlaneFormationTest, theLocalPlayersFormationsFlyInGroupsOthersInNone)
{
    struct Case
    {
        const char* name;
        std::int32_t player;
        bool threeNines, ownGroups;
        std::set<std::int32_t> groups;
    };
    // Each case has a new manager, so the first group is 10001 every time; -1 stands for no group.
    const Case cases[] = {
        {"a nine of the local player", 0, false, false, {10001}},
        {"a nine of another player", 1, false, false, {-1}},
        {"three nines in one group", 0, true, false, {10001}},
        {"three nines in groups of their own", 0, true, true, {10001, 10002, 10003}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        restart();
        host.myPlayer = 0;
        TLPlaneFormation::UnitList planes;
        if (c.threeNines)
            formation().addThreeNines("T", c.player, anchor, north, 20.0f, 1000.0f, c.ownGroups, &planes);
        else
            formation().addNine("T", c.player, anchor, north, 20.0f, 1000.0f, &planes);
        EXPECT_EQ(c.threeNines ? 27u : 9u, planes.size());
        EXPECT_EQ(c.groups, groupsOf(planes));
        // No group stays current once a formation is complete, whether or not its planes were
        // given one.
        EXPECT_EQ(-1, formation().getCurrentGroupId());
    }
}

TEST_F(TLPlaneFormationTest, theLargeFormationsUseTheirTemplatesInTurn)
{
    TLPlaneFormation::UnitList planes;
    formation().addSixNines("T1", "T2", "T3", 1, anchor, north, 20.0f, 1000.0f, false, &planes);
    ASSERT_EQ(54u, planes.size());
    std::map<std::string, int> byTemplate;
    for (TLUnit* plane : planes)
        ++byTemplate[plane->TemplateName];
    // One nine of T1, three of T2 and two of T3 make 9 + 27 + 18 = 54 planes; the last nine is of
    // T2, so the templates don't simply follow one another.
    EXPECT_EQ((std::map<std::string, int>{{"T1", 9}, {"T2", 27}, {"T3", 18}}), byTemplate);
    EXPECT_EQ("T1", planes.front()->TemplateName);
    EXPECT_EQ("T2", planes.back()->TemplateName);

    planes.clear();
    formation().addEightNines("T1", "T2", "T3", 1, anchor, north, 20.0f, 1000.0f, false, &planes);
    EXPECT_EQ(72u, planes.size());
    planes.clear();
    formation().addTwoTrianglesAndPair("P", "T", 1, anchor, north, 20.0f, 1000.0f, false, &planes);
    ASSERT_EQ(8u, planes.size());
    // The pair's template is the first argument, but its planes come last, at 6 and 7, after the
    // six of the two triangles.
    EXPECT_EQ("P", planes[6]->TemplateName);
    // The triangles fly 100 above and behind the pair.
    expectNear(Ogre::Vector3(40, 400, -40), planes[0]->getPosition());
    planes.clear();
    formation().addThreeRombsAndTwo("R", 1, anchor, north, 20.0f, 1000.0f, false, &planes);
    // Three rhombuses of four and two single planes: 3 * 4 + 2 = 14.
    EXPECT_EQ(14u, planes.size());
}

TEST_F(TLPlaneFormationTest, aFullLoadingBarRestartsForEveryFormationButTheRhombus)
{
    struct Case
    {
        const char* name;
        std::function<void(TLPlaneFormation&)> build;
        float expected;
    };
    const Ogre::Vector3 a = anchor;
    const Ogre::Vector3 d = north;
    // Starting from a full bar, the value after the whole build is one over the number of planes,
    // 1/9 for a nine, while the rhombus leaves the bar full.
    const Case cases[] = {
        {"triangle", [&](TLPlaneFormation& f) { f.addTriangle("T", 1, a, d, 20, 1000, nullptr); }, 1.0f / 3},
        {"rhombus", [&](TLPlaneFormation& f) { f.addRomb("T", 1, a, d, 20, 1000, nullptr); }, 1.0f},
        {"nine", [&](TLPlaneFormation& f) { f.addNine("T", 1, a, d, 20, 1000, nullptr); }, 1.0f / 9},
        {"three rhombuses and two",
         [&](TLPlaneFormation& f) { f.addThreeRombsAndTwo("T", 1, a, d, 20, 1000, false, nullptr); }, 1.0f / 14},
        {"six nines",
         [&](TLPlaneFormation& f) { f.addSixNines("A", "B", "C", 1, a, d, 20, 1000, false, nullptr); }, 1.0f / 54},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        host.loadingShown = true;
        host.loading = 1.0f;
        c.build(formation());
        EXPECT_FLOAT_EQ(c.expected, host.loading);
    }
    // A bar that isn't full is left where it stands, even by a nine.
    host.loading = 0.5f;
    formation().addNine("T", 1, anchor, north, 20.0f, 1000.0f, nullptr);
    EXPECT_FLOAT_EQ(0.5f, host.loading);
}

/*
 * Places scripted ships, planes and submarines on a plain map, runs the manager's visibility pass
 * and reads back which players see which unit. The units are kept out of the update list, so the
 * results come from the pass and not from unit behaviour. Most checks put a target just inside and
 * just outside a limit. The last test runs whole steps and follows the shared random sequence to
 * learn when a pass is due.
 */
#include "ControlTestUnits.h"
#include "OgreExt/Math.h"
#include "TLPlayerUnits.h"
#include "TLUnitTemplateInfo.h"
#include "UnitManagerTestSupport.h"

#include <gtest/gtest.h>

namespace
{
class TLUnitManagerVisibilityTest : public UnitManagerFixture
{
protected:
    enum Kind { PLANE, SHIP, SUBMARINE };

    TLUnitManagerVisibilityTest()
    {
        // A manager exists before each test body starts; tests that loop over cases reset it and
        // make a new one, so no unit of one case is seen in the next.
        make();
        submarineInfo.Icon = "Submarine";
    }

    // A unit in the registry, the active list and its player's list; not
    // updatable, so that a step visits none.
    ScriptedUnit& put(const std::string& name, std::int32_t player, Kind kind, const Ogre::Vector3& position,
                      float range = 2000.0f)
    {
        SharedRef<ScriptedUnit> built(new ScriptedUnit(name, makeObjectAttribute("plain"), world.root()));
        built->Flags = kind == PLANE ? TLUnit::UF_IS_PLANE : TLUnit::UF_SHIP;
        built->IsShip = kind != PLANE;
        // Ships and submarines carry the same flags; the template info with its icon is all that
        // sets a submarine apart.
        if (kind == SUBMARINE)
            built->setTemplateParams(&submarineInfo);
        built->PlayerID = player;
        // No size means no extra sight, so the given range counts as it stands until a test sets a
        // height.
        built->UnitHeight = 0.0f;
        built->EnemyVisibilityRange = range;
        built->setPosition(position);
        manager->add(built);
        manager->addActiveUnit(built.get());
        manager->getPlayerUnits(player)->addUnit(built.get());
        return *built;
    }
    std::vector<bool> seenBy(const TLUnit& unit) const
    {
        std::vector<bool> result;
        for (int player = 0; player < TLUnitManager::PLAYER_SLOTS; ++player)
            result.push_back(unit.isVisibleForPlayer(player));
        return result;
    }

    TLUnitTemplateInfo submarineInfo;
};

// Builds the expected answer for seenBy: only({0, 1}) is true in slots 0 and 1 and false in the
// rest.
std::vector<bool> only(std::initializer_list<int> players)
{
    std::vector<bool> result(TLUnitManager::PLAYER_SLOTS, false);
    for (int player : players)
        result[static_cast<std::size_t>(player)] = true;
    return result;
}
}

TEST_F(TLUnitManagerVisibilityTest, submarinesAreFoundBySonarOrDepthChargesAndNotAtAllWhenDeep)
{
    struct Case
    {
        const char* name;
        float depth, distance;
        float sonar;
        bool depthCharges;
        bool cooperative;
        std::vector<bool> expected;
    };
    // Slot 0 owns the submarine and sees it in every row. At -20 the hunter's default surface
    // range of 2000 does not help at distance 500: sonar must reach it, or depth charges, which
    // find it at 150 but not at 500. At -50 even a sonar range of 3000 fails, and at -2 surface
    // sight is enough.
    const Case cases[] = {
        {"deep, within sonar", -50, 500, 3000, false, false, only({0})},
        {"deep, cooperative player 0", -50, 500, 3000, false, true, only({0, 1, 2, 3, 4, 5, 6, 7, 8})},
        {"submerged, within sonar", -20, 500, 3000, false, false, only({0, 1})},
        {"submerged, only surface sight", -20, 500, 0, false, false, only({0})},
        {"submerged, near depth charges", -20, 150, 5, true, false, only({0, 1})},
        {"submerged, beyond depth charges", -20, 500, 5, true, false, only({0})},
        {"surfaced, surface sight", -2, 500, 0, false, false, only({0, 1})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        manager.reset();
        make();
        host.cooperative = c.cooperative;
        ScriptedUnit& submarine = put("submarine", 0, SUBMARINE, {c.distance, c.depth, 0});
        ScriptedUnit& hunter = put("hunter", 1, SHIP, {0, 0, 0});
        hunter.EnemySubmarinesVisibilityRange = c.sonar;
        hunter.depthCharges = c.depthCharges;
        manager->updateVisibility();
        EXPECT_EQ(c.expected, seenBy(submarine));
    }
}

TEST_F(TLUnitManagerVisibilityTest, shipsSeeFartherByTheirSizeAndAircraftByTheirHeight)
{
    struct Case
    {
        const char* name;
        Kind observer;
        float observerHeight, size, range;
        float targetDistance;
        bool seen;
    };
    // The aircraft rows measure along the surface. A slanted line from height 1000 to a target
    // 3990 away would be about 4113 long, beyond the 4000 reach, and the row would fail. The
    // submarine rows show that diving overrides a range of 5000: 15 is seen, 25 is not.
    const Case cases[] = {
        // 1000 + sqrt(20 x 0.001) x 5000 = 1707.1
        {"ship within its size's reach", SHIP, 0, 20, 1000, 1700, true},
        {"ship beyond it", SHIP, 0, 20, 1000, 1715, false},
        {"ship without size", SHIP, 0, 0, 1000, 1001, false},
        // 1000 + sqrt(1000 x 0.001) x 3000 = 4000 from the point below it.
        {"aircraft within its height's reach", PLANE, 1000, 0, 1000, 3990, true},
        {"aircraft beyond it", PLANE, 1000, 0, 1000, 4010, false},
        {"submerged submarine sees little", SUBMARINE, -30, 20, 5000, 25, false},
        {"submerged submarine close by", SUBMARINE, -30, 20, 5000, 15, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        manager.reset();
        make();
        ScriptedUnit& observer = put("observer", 1, c.observer, {0, c.observerHeight, 0}, c.range);
        observer.UnitHeight = c.size;
        ScriptedUnit& target = put("target", 0, SHIP, {0, 0, c.targetDistance});
        manager->updateVisibility();
        EXPECT_EQ(c.seen, target.isVisibleForPlayer(1));
    }
}

TEST_F(TLUnitManagerVisibilityTest, debugControlShowsEverythingButDeepSubmarines)
{
    host.debugControls = true;
    // Every target is at least 70000 away and every range is 10, so only the debug control can
    // explain a sighting by another player.
    ScriptedUnit& far = put("far", 0, SHIP, {90000, 0, 0}, 10);
    ScriptedUnit& submerged = put("submerged", 0, SUBMARINE, {80000, -20, 0}, 10);
    ScriptedUnit& deep = put("deep", 0, SUBMARINE, {70000, -50, 0}, 10);
    put("other", 1, PLANE, {0, 100, 0}, 10);
    manager->updateVisibility();
    const std::vector<bool> everyone(TLUnitManager::PLAYER_SLOTS, true);
    EXPECT_EQ(everyone, seenBy(far));
    EXPECT_EQ(everyone, seenBy(submerged));
    EXPECT_EQ(only({0}), seenBy(deep));
}

TEST_F(TLUnitManagerVisibilityTest, theSummarySwitchesAreWorkedOutAfreshByEveryPass)
{
    host.mySide = 0;
    // At distance 1000 my range of 2000 reaches the enemy, while his 500 falls short.
    ScriptedUnit& mine = put("mine", 0, SHIP, {0, 0, 0}, 2000);
    ScriptedUnit& enemy = put("enemy", 1, SHIP, {1000, 0, 0}, 500);
    manager->updateVisibility();
    EXPECT_TRUE(manager->HaveVisibleEnemyUnits);
    EXPECT_FALSE(manager->EnemyHaveVisibleMyUnits);

    // Now the distance is 5000, his range 10000 and mine 100, so both switches must flip. A pass
    // that set them without clearing them first would fail here.
    enemy.setPosition(Ogre::Vector3(5000, 0, 0));
    enemy.EnemyVisibilityRange = 10000;
    mine.EnemyVisibilityRange = 100;
    manager->updateVisibility();
    EXPECT_FALSE(manager->HaveVisibleEnemyUnits);
    EXPECT_TRUE(manager->EnemyHaveVisibleMyUnits);
}

TEST_F(TLUnitManagerVisibilityTest, theDistanceToTheFirstEnemyIsHorizontalAndCappedAt10000)
{
    ScriptedUnit& lonely = put("lonely", 0, SHIP, {0, 0, 0});
    manager->updateDistanceToFirstEnemy();
    // With no enemy on the map the distance is -1, which cannot be mistaken for a real one.
    EXPECT_EQ(-1.0f, lonely.DistanceToFirstEnemy);

    ScriptedUnit& far = put("far", 1, SHIP, {20000, 0, 0});
    manager->updateDistanceToFirstEnemy();
    EXPECT_EQ(10000.0f, lonely.DistanceToFirstEnemy);
    EXPECT_EQ(10000.0f, far.DistanceToFirstEnemy);

    // Horizontally this is the root of 300² + 400² = 500; counting the height of 4000 would give
    // about 4031. The ally at distance 10 is closer still and must be ignored.
    put("near", 1, PLANE, {300, 4000, 400});
    put("ally", 0, SHIP, {10, 0, 0});
    manager->updateDistanceToFirstEnemy();
    EXPECT_FLOAT_EQ(500.0f, lonely.DistanceToFirstEnemy);
}

TEST_F(TLUnitManagerVisibilityTest, thePassRunsInTheStepsWhoseDrawIsBelowOneTenthOutsideTheEditor)
{
    host.mySide = 0;
    put("mine", 0, SHIP, {0, 0, 0});
    put("enemy", 1, SHIP, {100, 0, 0});
    for (bool editor : {false, true})
    {
        SCOPED_TRACE(editor);
        host.editor = editor;
        int passes = 0;
        for (int step = 0; step < 300; ++step)
        {
            // Draws the number that update will draw next and then puts the position back, so the
            // test knows in advance whether this step holds a pass.
            const std::uint16_t start = OgreExt::Math::GetRandomPos();
            const bool due = OgreExt::Math::UnitRandom() < 0.1f && !editor;
            OgreExt::Math::SetRandomPos(start);
            // Cleared by hand because the enemy is in range: a pass sets it to true again, and a
            // step without one leaves it false.
            manager->HaveVisibleEnemyUnits = false;
            manager->update(0.03f);
            ASSERT_EQ(due, manager->HaveVisibleEnemyUnits) << step;
            // A pass draws once more, for the nearest-enemy distances.
            EXPECT_EQ(due ? 2 : 1, static_cast<std::uint16_t>(OgreExt::Math::GetRandomPos() - start));
            passes += due ? 1 : 0;
        }
        // Guards against an empty test: outside the editor at least one of the 300 steps must have
        // held a pass, and in the editor none.
        EXPECT_EQ(editor, passes == 0);
    }
}

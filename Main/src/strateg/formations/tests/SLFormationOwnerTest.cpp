/*
 * Checks what happens to a formation when it changes owner, and how it gathers the problem flags
 * of its units. The ownership tests call setPlayerId and read back the owner, the numbers, both
 * players' formation lists, the air strike switch and the enemy finder. The problem tests set
 * flags on single units, call updateProblems and compare what each formation of the tree then
 * holds. Where a tree is needed, units and children go in first and updateParams runs before the
 * call under test.
 */
#include "SLFormation.h"

#include "SLEnemyFinder.h"
#include "SLFormationPlayersTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

// Only the root is handed over, and the child and both ships must follow. A player's forces keep
// two lists: getFormations holds root and child alike, getRootFormations just the root. A handover
// therefore has to take the tree out of both lists of the old side and enter it in those of the
// new one.
TEST(SLFormation, setPlayerIdHandsTheWholeTreeToTheNewOwner)
{
    SLFormationTestWorld world;
    const std::unique_ptr<SLMainAI> ai = makeFormationTestPlayers(world);
    SLFormation& root = world.formation();
    const std::int32_t rootShip = world.unit("Ships.Cruiser");
    root.addUnit(rootShip, false);
    const std::int32_t childShip = world.unit("Ships.Cruiser");
    SLFormation& child = world.child(root, {childShip});
    root.updateParams();

    root.setPlayerId(1);
    for (const SLFormation* formation : {&root, &child})
    {
        EXPECT_EQ(1, formation->getPlayerId());
        EXPECT_TRUE(formationTestForces(*ai, 1).getFormations().contains(formation));
        EXPECT_FALSE(formationTestForces(*ai, 0).getFormations().contains(formation));
    }
    EXPECT_TRUE(formationTestForces(*ai, 1).getRootFormations().contains(&root));
    EXPECT_FALSE(formationTestForces(*ai, 1).getRootFormations().contains(&child));
    EXPECT_EQ(1, world.get(rootShip)->getPlayerId());
    EXPECT_EQ(1, world.get(childShip)->getPlayerId());
    // Children are numbered on the way down, before their root.
    EXPECT_EQ(1, child.getNumber());
    EXPECT_EQ(2, root.getNumber());

    // The way back shows the removal more strictly: player 1 owned nothing but this tree, so both
    // of its lists must end up empty. The numbers come out as before, 1 for the child and 2 for
    // the root.
    root.setPlayerId(0);
    EXPECT_TRUE(formationTestForces(*ai, 0).getRootFormations().contains(&root));
    EXPECT_TRUE(formationTestForces(*ai, 0).getFormations().contains(&child));
    // The formation left the other side: it is no longer stepped or saved there.
    EXPECT_TRUE(formationTestForces(*ai, 1).getFormations().empty());
    EXPECT_TRUE(formationTestForces(*ai, 1).getRootFormations().empty());
    EXPECT_EQ(2, root.getNumber());
    EXPECT_EQ(1, child.getNumber());
}

// The switch starts off and works as a latch. Owner 0 alone leaves it off, and 1 or 7 turns it on,
// although no player 7 exists. After {1, 0} the formation belongs to player 0 again and the switch
// is still on, because a return to the local player does not clear it.
TEST(SLFormation, setPlayerIdAllowsAirStrikesOnceAnyoneButTheLocalPlayerOwnsIt)
{
    struct Case
    {
        const char* what;
        // Applied in this order, one setPlayerId call each. The last entry is the expected final
        // owner, so the list must not be empty.
        std::vector<std::uint8_t> owners;
        bool enabled;
    };
    const Case cases[] = {
        {"the local player's", {0}, false},
        {"the computer player's", {1}, true},
        {"back to the local player", {1, 0}, true},
        {"a player that does not exist", {7}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each row needs a new world, since a switch turned on by one row would still be on in the
        // next.
        SLFormationTestWorld world;
        const std::unique_ptr<SLMainAI> ai = makeFormationTestPlayers(world);
        SLFormation& formation = world.formation();
        ASSERT_FALSE(formation.isAirAttackEnable());
        for (std::uint8_t owner : c.owners)
            formation.setPlayerId(owner);
        EXPECT_EQ(c.enabled, formation.isAirAttackEnable());
        EXPECT_EQ(c.owners.back(), formation.getPlayerId());
    }
}

// A handover must not carry over what the finder saw for the old owner: the found list is emptied,
// the enemy in it drops from visibility 1 to 0, and both ranges hold the values of the formation's
// ship.
TEST(SLFormation, setPlayerIdStartsTheEnemyFinderAfreshForTheOwner)
{
    SLFormationTestWorld world;
    const std::unique_ptr<SLMainAI> ai = makeFormationTestPlayers(world);
    SLFormation& formation = world.formation();
    formation.addUnit(world.unit("Ships.Cruiser"), false);
    formation.updateParams();
    SLFormation& enemy = world.formation();
    enemy.setVisibleForEnemy(1);
    // Linking the enemy by hand fills the found list without running a search. The visibility of 1
    // set above stands for this one sighting, which the handover has to take back.
    formation.getEnemyFinder().getFound().link(&enemy);

    formation.setPlayerId(1);
    EXPECT_EQ(1, formation.getEnemyFinder().getPlayerId());
    EXPECT_TRUE(formation.getEnemyFinder().getFound().empty());
    EXPECT_EQ(0, enemy.getVisibleForEnemy());
    // Without a map one map unit is one geographic unit: the ship range 40
    // and the cruiser's radar 12.
    EXPECT_FLOAT_EQ(40.0f, formation.getEnemyFinder().getVisualDistance());
    EXPECT_FLOAT_EQ(12.0f, formation.getEnemyFinder().getRadarDistance());
}

// No SLMainAI is made here, unlike in the tests above. The ship still takes the owner and the
// formation still gets number 1, but the steps that need players are left out: the air strike
// switch stays off although 3 is not the local player's index, and the enemy finder reports 255
// instead of 3.
TEST(SLFormation, setPlayerIdWithoutPlayersOnlyHandsOverUnitsAndNumbers)
{
    SLFormationTestWorld world;
    SLFormation& formation = world.formation();
    const std::int32_t ship = world.unit("Ships.Cruiser");
    formation.addUnit(ship, false);
    formation.setPlayerId(3);
    EXPECT_EQ(3, world.get(ship)->getPlayerId());
    EXPECT_EQ(1, formation.getNumber());
    EXPECT_FALSE(formation.isAirAttackEnable());
    EXPECT_EQ(255, formation.getEnemyFinder().getPlayerId());
}

// A formation's problems are the flags of its own units joined by OR with those of its children.
// The mode decides which formations are brought up to date: 0 covers the whole tree even when a
// child is asked, 1 goes from the asked formation up to the root, and 2 goes downwards.
TEST(SLFormation, updateProblemsMergesTheUnitsFlagsThroughTheTree)
{
    struct Case
    {
        const char* what;
        // The child's unit flags, the sibling's, the root's own unit's.
        std::uint32_t childUnit;
        std::uint32_t siblingUnit;
        std::uint32_t rootUnit;
        // Which formation is asked (0 root, 1 child), and in which mode.
        int asked;
        std::int32_t mode;
        std::uint32_t root;
        std::uint32_t child;
        std::uint32_t sibling;
    };
    // In the first row the child's 0x03 loses 0x02 and leaves 0x01, which with the root unit's
    // 0x40 makes 0x41. In the second the sibling is not visited, so its ship's 0x20 shows up
    // neither there nor in the root. The third asks the same child in mode 0 and the root gets
    // 0x01 | 0x20 = 0x21. The last gives 0x10 | 0x20 | 0x01 = 0x31.
    const Case cases[] = {
        {"naval: the ammunition change is dropped, the rest kept", 0x03, 0, 0x40, 0, 0, 0x41, 0x01, 0},
        {"mode 1 climbs from the child to the root only", 0x01, 0x20, 0, 1, 1, 0x01, 0x01, 0},
        {"mode 0 from a child starts at the root and reaches the sibling", 0x01, 0x20, 0, 1, 0, 0x21, 0x01, 0x20},
        {"mode 2 goes down from the root", 0x10, 0x20, 0x01, 0, 2, 0x31, 0x10, 0x20},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFormationTestWorld world;
        SLFormation& root = world.formation();
        const std::int32_t rootShip = world.unit("Ships.Cruiser");
        root.addUnit(rootShip, false);
        const std::int32_t childShip = world.unit("Ships.Cruiser");
        SLFormation& child = world.child(root, {childShip});
        const std::int32_t siblingShip = world.unit("Ships.Cruiser");
        SLFormation& sibling = world.child(root, {siblingShip});
        root.updateParams();
        // A mask of 0 sets no flag, which is how a row leaves a ship without problems.
        world.get(rootShip)->setProblem(c.rootUnit, true);
        world.get(childShip)->setProblem(c.childUnit, true);
        world.get(siblingShip)->setProblem(c.siblingUnit, true);

        (c.asked == 0 ? root : child).updateProblems(c.mode);
        EXPECT_EQ(c.root, root.getProblems());
        EXPECT_EQ(c.child, child.getProblems());
        EXPECT_EQ(c.sibling, sibling.getProblems());
    }
}

// The flag 0x02 is the one a ship formation drops in the first row above; a Fighter_Group has to
// keep it. The check also relies on updateProblems returning the merged flags of the asked
// formation.
TEST(SLFormation, updateProblemsKeepsTheAmmunitionChangeOfAnAirGroup)
{
    SLFormationTestWorld world;
    SLFormation& group = world.formation("Fighter_Group");
    const std::int32_t fighter = world.unit("Airplanes.Fighter");
    group.addUnit(fighter, false);
    group.updateParams();
    world.get(fighter)->setProblem(0x02, true);
    EXPECT_EQ(0x02u, group.updateProblems(0));
}

// A child without units marks itself as empty, but that must not make a root that has a ship look
// empty. Only when the root has no unit of its own do both emptiness flags appear on it.
TEST(SLFormation, updateProblemsLetsAnEmptyChildMarkOnlyARootWithoutUnits)
{
    struct Case
    {
        const char* what;
        bool rootHasUnit;
        std::uint32_t rootEmptyFlags;
    };
    const Case cases[] = {
        {"a root with a unit keeps clear of the child's emptiness", true, 0},
        {"a root without any unit takes it whole", false, SLFormation::PROBLEM_NO_UNITS | SLFormation::PROBLEM_EMPTY_ROOT},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFormationTestWorld world;
        SLFormation& root = world.formation();
        if (c.rootHasUnit)
            root.addUnit(world.unit("Ships.Cruiser"), false);
        world.child(root, {});
        root.updateParams();
        root.updateProblems(2);
        // Just the two emptiness flags are compared, so any other problem the root may report does
        // not affect the result.
        EXPECT_EQ(c.rootEmptyFlags,
                  root.getProblems() & (SLFormation::PROBLEM_NO_UNITS | SLFormation::PROBLEM_EMPTY_ROOT));
    }
}

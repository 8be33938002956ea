// A mission script orders the staged battle's units about through their
// script objects and reads their state: moves, routes, targets, fire,
// flags, health and crew.  Lua runs between frames as a mission script runs.

#include "StagedScriptFixture.h"
#include "TLSceneChecks.h"

#include "TLAirUnit.h"
#include "TLScriptFunctions.h"
#include "TLShip.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitScriptClass.h"

#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// Lua and C++ look at the same battle here. The globals c, d and f reach the units that unit()
// returns as C++ references, so a test can give an order from Lua and read the fields it changed,
// or set a field and ask Lua for it. Lua-side checks do not stop a test: they collect in the
// script, which is why the tests end by asking script->passed().
class TacticLevelUnitScriptMethodsTest : public StagedScriptFixture
{
protected:
    void SetUp() override
    {
        StagedScriptFixture::SetUp();
        // The base set-up may skip the test or fail fatally, and gtest still returns here in both
        // cases. Without this return the script below would run on a battle that was not staged.
        if (IsSkipped() || HasFatalFailure())
            return;
        // c the cruiser, d a destroyer, f a fighter, all of player 0.
        script->run("c = tl_get_unit ('Cruiser1') d = tl_get_unit ('Destroyer1') f = tl_get_unit ('Fighter1') "
                    "check (c and d and f, 'a sample unit is missing')");
        // A fatal failure in SetUp keeps the test body from running, so the tests may use c, d and
        // f without checking them for nil.
        ASSERT_TRUE(script->passed()) << script->failures();
    }

    // Throws for a unit the battle does not hold, which fails the test.
    TLUnit& unit(const std::string& name) const
    {
        // The reference handed back is good only as long as the battle holds the unit. A frame can
        // take a unit away, as the flag test shows, so look the unit up again after such an order.
        TLUnit* found = units().getUnit(name).get();
        if (found == nullptr)
            throw std::runtime_error("the battle holds no unit " + name);
        return *found;
    }
    // The first gun mounted on the unit.
    TLUnit* gunOf(const TLUnit& carrier) const
    {
        // Null entries are passed over, and a carrier without a cannon gives null. The tests that
        // need a gun therefore assert the result before using it.
        const auto gun = std::find_if(carrier.SubUnits.begin(), carrier.SubUnits.end(),
                                      [](const TLUnit* sub) { return sub != nullptr && sub->isCannon(); });
        return gun != carrier.SubUnits.end() ? *gun : nullptr;
    }
    // Hands a unit to the scripts under a global name, as tl_get_unit would.
    void give(const std::string& global, TLUnit* unit)
    {
        script->context().setGlobal(global, facade().getUnitScriptClass()->makeScriptObject(unit));
    }
    double number(const std::string& expression)
    {
        // The expression is evaluated by assigning it to one Lua global and reading that back, so
        // the next call overwrites it. A plain variable name such as r works as well as a method
        // call.
        script->run("staged_value = " + expression);
        return script->global("staged_value").getNumber();
    }
    // Writes a float so that it can be spliced into Lua source. std::to_string gives six decimals,
    // 3000 becoming 3000.000000, which is much finer than the margins of 0.1 used below.
    static std::string text(float value) { return std::to_string(value); }
    // Leaves the height out, as the order to move and the reach test do, so a ship at sea level
    // can be compared with a point at another height.
    static float horizontalDistance(const Ogre::Vector3& a, const Ogre::Vector3& b)
    {
        return Ogre::Vector2(a.x - b.x, a.z - b.z).length();
    }
};
}

TEST_F(TacticLevelUnitScriptMethodsTest, storedOrderValuesFollowTheScriptsArgumentsAndClamps)
{
    TLUnit& cruiser = unit("Cruiser1");
    struct Case
    {
        const char* call;
        std::size_t index;
        int priority;
    };
    // The class index is held to 0..7 and the priority to 1..9: (12, 0) lands in entry 7 with
    // priority 1, and (-3, 20) in entry 0 with priority 9. Fractions are cut off, not rounded, so
    // (2.9, 3.7) stores 3 in entry 2.
    const Case priorities[] = {
        {"c:set_priority_target (12, 0)", 7, 1}, {"c:set_priority_target (-3, 20)", 0, 9},
        {"c:set_priority_target (4, 5)", 4, 5},  {"c:set_priority_target (2.9, 3.7)", 2, 3},
    };
    for (const Case& c : priorities)
    {
        SCOPED_TRACE(c.call);
        // Refilling for each call keeps the entry written by the previous case from showing up as
        // a stray change in this one.
        cruiser.PriorityTargets.fill(4);
        script->run(c.call);
        for (std::size_t i = 0; i < cruiser.PriorityTargets.size(); ++i)
            EXPECT_EQ(i == c.index ? c.priority : 4, cruiser.PriorityTargets[i]) << "class " << i;
    }
    // The script's numbers run against the stored ones: 0 is stored as 3 and 1 as 2. Other numbers
    // fall to 1, both above the range (5) and below it (-1).
    const std::pair<const char*, int> distances[] = {{"0", 3}, {"1", 2}, {"5", 1}, {"-1", 1}};
    for (const auto& [argument, stored] : distances)
    {
        // No case expects 0, so a call that stored nothing would be noticed instead of passing on
        // the value left by the case before.
        cruiser.DistanceType = 0;
        script->run(std::string("c:set_distance_type (") + argument + ")");
        EXPECT_EQ(stored, cruiser.DistanceType) << argument;
    }
    // A ship protects nobody, whatever the name; an aircraft keeps it.
    script->run("d:set_protected_unit ('Cruiser1') f:set_protected_unit ('Cruiser1') "
                "check (d:get_protected_unit () == '', 'destroyer protects ' .. tostring (d:get_protected_unit ())) "
                "check (d:is_protection_command () == false, 'destroyer protection command') "
                "check (f:get_protected_unit () == 'Cruiser1', "
                "  'fighter protects ' .. tostring (f:get_protected_unit ())) "
                "check (f:is_protection_command () == true, 'fighter protection command') "
                "f:set_protected_unit ('') check (f:is_protection_command () == false, 'cleared protection')");
    // The AI's handicap reaches the whole tree; the order to stand only the unit.
    TLUnit* gun = gunOf(cruiser);
    ASSERT_NE(nullptr, gun);
    script->run("c:setFoolKoef (0.25) c:setFoolCannotMove (true) "
                "check (c:getFoolKoef () == 0.25, 'fool koef ' .. c:getFoolKoef ()) "
                "check (c:getFoolCannotMove () == true, 'cannot move') "
                "check (c:is_stay () == true, 'a stopped ship stays')");
    // The gun was not named in the call, so its coefficient shows that the value went down the
    // tree. The flag on the next line must not have followed it.
    EXPECT_FLOAT_EQ(0.25f, gun->FoolKoef);
    EXPECT_FALSE(gun->FoolCannotMove);
    EXPECT_TRUE(script->passed()) << script->failures();
}

TEST_F(TacticLevelUnitScriptMethodsTest, attackTargetsStoresTheNamesAndDropsTheOldTargetAndPoint)
{
    TLUnit& cruiser = unit("Cruiser1");
    // The point and the target are both set first; otherwise finding them empty after
    // attack_targets would prove nothing.
    script->run("c:attack_pos ({x = 3000, z = 0})");
    cruiser.Target = &unit("Destroyer2");
    ASSERT_NE(Ogre::Vector3::ZERO, cruiser.PointAttack);
    // The list is split at the bars, and empty pieces are dropped: 'a|b||c|' has five pieces, two
    // of them empty, and leaves three names.
    script->run("c:attack_targets ('a|b||c|')");
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), cruiser.EnemiesNames);
    EXPECT_EQ(nullptr, cruiser.Target.get());
    EXPECT_EQ(Ogre::Vector3::ZERO, cruiser.PointAttack);
    // The old point has to go from the mounted units too, or the guns would keep an aim their
    // carrier has given up.
    for (const TLUnit* sub : cruiser.SubUnits)
        EXPECT_EQ(Ogre::Vector3::ZERO, sub->PointAttack) << sub->getName();
    // An empty list is a valid order: it clears the stored names instead of leaving the old ones.
    script->run("c:attack_targets ('')");
    EXPECT_TRUE(cruiser.EnemiesNames.empty());
    EXPECT_TRUE(script->passed()) << script->failures();
}

TEST_F(TacticLevelUnitScriptMethodsTest, theReachTestIsStrictAndWithoutARadiusUsesTheUnitsSize)
{
    const TLUnit& cruiser = unit("Cruiser1");
    // The radius the unit falls back on when the script gives none or a negative one: its bounding
    // radius plus 20.
    const float size = cruiser.BoundingRadius + 20.0f;
    // p is read once and stays true for the cases below, because no frame runs in this test and
    // the cruiser does not move.
    script->run("p = c:get_position ()");
    // In the first case the offsets 30 and 40 make a distance of exactly 50, and 50 is not less
    // than 50, so the point is not reached; 49.9 is. A radius of 0 is taken as given, unlike -1,
    // and a distance of 5 is not below it. Without a position the answer is false even for a
    // radius of 1e9.
    struct Case
    {
        std::string call;
        bool reached;
    };
    // Heights differ by far more than any radius: only the horizontal distance counts.
    const Case cases[] = {
        {"{pos = {x = p.x + 30, y = p.y + 900, z = p.z + 40}, radius = 50}", false},
        {"{pos = {x = p.x, y = p.y - 900, z = p.z + 49.9}, radius = 50}", true},
        {"{pos = {x = p.x + " + text(size - 0.1f) + ", y = p.y, z = p.z}}", true},
        {"{pos = {x = p.x + " + text(size + 0.1f) + ", y = p.y, z = p.z}}", false},
        {"{pos = {x = p.x + " + text(size - 0.1f) + ", y = p.y, z = p.z}, radius = -1}", true},
        {"{pos = {x = p.x + 5, y = p.y, z = p.z}, radius = 0}", false},
        {"{}", false},
        {"{radius = 1e9}", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        script->run("reached = c:is_reach_point (" + c.call + ")");
        EXPECT_EQ(c.reached, script->global("reached").getBoolean());
    }
    EXPECT_TRUE(script->passed()) << script->failures();
}

TEST_F(TacticLevelUnitScriptMethodsTest, theReachScriptRunsOnceWhenTheCruiserComesWithinItsSizeOfThePoint)
{
    TLUnit& cruiser = unit("Cruiser1");
    // The same fallback radius that the -1 in the script call below asks for, so this test can
    // tell from outside when the cruiser should count as arrived.
    const float size = cruiser.BoundingRadius + 20.0f;
    // A point a little ahead, on the way to where the cruiser is sent.
    Ogre::Vector3 heading = cruiser.getOrientation() * Ogre::Vector3::UNIT_X;
    // Flattened before it is normalised, so that the lengths multiplied in below are true
    // horizontal distances even if the ship is pitched.
    heading.y = 0.0f;
    heading.normalise();
    const Ogre::Vector3 start = cruiser.getPosition();
    // The cruiser starts 40 outside the radius. Its destination lies 100 beyond the point on the
    // same line, so it should sail into the radius and not stop short of it.
    const Ogre::Vector3 point = start + heading * (size + 40.0f);
    const Ogre::Vector3 destination = heading * (size + 140.0f);
    // Terrain below 0 means water at the destination; over land the ship could not be expected to
    // get there.
    ASSERT_LT(TLUnitHost::get()->getTerrainHeight(start.x + destination.x, start.z + destination.z), 0.0f);
    // The counter takes nil as 0, so r goes from nil to 1 on the first run and would reach 2 on a
    // second. While r is nil the script has not run, which the loop below uses as its condition.
    script->run("c:set_script_on_reach_point ('r = (r or 0) + 1', {x = " + text(point.x) + ", y = 0, z = " +
                text(point.z) + "}, -1) c:move_relative ({x = " + text(destination.x) + ", z = " +
                text(destination.z) + "}, true)");
    // The script runs in the frame the cruiser is within, or the next one.
    bool wasWithin = false;
    int frame = 0;
    for (; frame < 3000 && script->global("r").isNil(); ++frame)
    {
        // The distance is measured before the step, so a script due in this frame has that step to
        // run in. If the loop comes round with r still nil after the cruiser was within, the
        // script is late.
        ASSERT_FALSE(wasWithin) << "within since the frame before, and the script did not run";
        wasWithin = horizontalDistance(cruiser.getPosition(), point) < size;
        ASSERT_TRUE(game.step());
    }
    ASSERT_LT(frame, 3000) << "never came within " << size << " of " << point << "; at " << cruiser.getPosition();
    EXPECT_EQ(1, number("r"));
    // The stored script is emptied once it has run. That is what keeps r at 1 in the frames that
    // follow, although the cruiser sails on inside the radius.
    EXPECT_TRUE(cruiser.ScriptOnReachPoint.empty());
    ASSERT_TRUE(game.run(100, 100));
    EXPECT_EQ(1, number("r"));
    EXPECT_TRUE(script->passed()) << script->failures();
}

TEST_F(TacticLevelUnitScriptMethodsTest, movesRoutesAndAttackPointsReachTheUnitsThatTakeThem)
{
    // A cast to a reference throws when the unit is of another class, so a changed sample battle
    // fails here and not in the checks below.
    auto& destroyer = dynamic_cast<TLShip&>(unit("Destroyer1"));
    auto& fighter = dynamic_cast<TLAirUnit&>(unit("Fighter1"));
    // A move by the script's order, and 0 counts as true in Lua.
    const Ogre::Vector3 start = destroyer.getPosition();
    // Only x is given; the missing z counts as 0, so the target is 500 along x from the start. The
    // second argument marks the order as the user's.
    script->run("d:move_relative ({x = 500}, 0)");
    EXPECT_TRUE(destroyer.IsUserTarget);
    // A ship sails on the water whatever height its point has.
    EXPECT_NEAR(0.0f, horizontalDistance(destroyer.getFinalTargetPoint(), start + Ogre::Vector3(500, 0, 0)), 0.01f)
        << destroyer.getFinalTargetPoint();
    script->run("d:path_point_clear_when_attack (true)");
    EXPECT_TRUE(destroyer.ConcrettePathPointsSetClearWhenAttack);

    // Pitched 60 degrees up, the fighter is sent half the distance.
    script->run("f:set_orient_by_x (1, math.sqrt (3), 0) f:clear_user_target () f:move_by_direction (100, true) "
                "check (f:is_have_user_target () == true, 'no user target')");
    // No frame has run since the order, so this is still the place the move was reckoned from. The
    // direction (1, √3, 0) has length 2, its horizontal part is 1/2, and 100 becomes 50 along x.
    const Ogre::Vector3 from = fighter.getPosition();
    EXPECT_NEAR(50.0f, fighter.MovePoint.x - from.x, 0.01f);
    EXPECT_NEAR(0.0f, fighter.MovePoint.z - from.z, 0.01f);
    script->run("f:clear_user_target () check (f:is_have_user_target () == false, 'user target kept')");

    // The attack point lies on the sea or the ground, whatever height is given.
    const TLUnitHost* host = TLUnitHost::get();
    ASSERT_NE(nullptr, host);
    // Makes sure the point is over water, where the attack point must come out at height 0 and the
    // 900 given by the script is dropped.
    ASSERT_LT(host->getTerrainHeight(3100.0f, -1200.0f), 0.0f);
    script->run("f:attack_pos ({x = 3100, y = 900, z = -1200})");
    EXPECT_EQ(Ogre::Vector3(3100, 0, -1200), fighter.PointAttack);
    // Over land the terrain height replaces the given one, here -50, which would lie under the
    // plateau. The assert below keeps this case apart from the one at sea.
    const float ground = host->getTerrainHeight(PLATEAU.x, PLATEAU.z);
    ASSERT_GT(ground, 0.0f);
    script->run("f:attack_pos ({x = " + text(PLATEAU.x) + ", y = -50, z = " + text(PLATEAU.z) + "})");
    EXPECT_EQ(Ogre::Vector3(PLATEAU.x, ground, PLATEAU.z), fighter.PointAttack);

    // A route: the fighter flies to its first point at once.
    script->run("f:path_point_add ({x = 1000, y = 500, z = -3000}, true)");
    EXPECT_FLOAT_EQ(1000.0f, fighter.TargetPos.x);
    EXPECT_FLOAT_EQ(-3000.0f, fighter.TargetPos.z);
    // Reading the point into TargetPos does not take it off the route: it still counts as the one
    // stored point until the route is cleared.
    EXPECT_EQ(1u, fighter.ConcretePathPoints.size());
    script->run("f:path_point_clear ()");
    EXPECT_TRUE(fighter.ConcretePathPoints.empty());
    EXPECT_TRUE(script->passed()) << script->failures();
}

TEST_F(TacticLevelUnitScriptMethodsTest, gunsAndBombsTakeNoRouteAndFireCanBeForbidden)
{
    TLUnit& cruiser = unit("Cruiser1");
    TLUnit* gun = gunOf(cruiser);
    ASSERT_NE(nullptr, gun);
    give("g", gun);
    // The bomb is made by name from Lua so that unit() can find the same one on the C++ side.
    script->run("b = tl_create_unit ('sample_bomb', 'ScriptBomb', 3000, 400, 1000) check (b ~= nil, 'no bomb')");
    TLUnit& bomb = unit("ScriptBomb");
    for (TLUnit* taker : {gun, &bomb})
    {
        SCOPED_TRACE(taker->getName());
        // The state is noted before the two route calls and compared after them. No frame runs in
        // between, so any difference would come from the calls themselves.
        const std::uint32_t flags = taker->Flags;
        const Ogre::Vector3 place = taker->getPosition();
        const Ogre::Vector3 movePoint = taker->MovePoint;
        const bool user = taker->IsUserTarget;
        give("taker", taker);
        script->run("taker:path_point_add ({x = 10, y = 0, z = 10}, true) taker:path_point_clear ()");
        EXPECT_EQ(flags, taker->Flags);
        EXPECT_EQ(place, taker->getPosition());
        EXPECT_EQ(movePoint, taker->MovePoint);
        EXPECT_EQ(user, taker->IsUserTarget);
    }
    // A plain unit's speeds are 2; a ship's slowest is a third of its fastest.
    const auto& destroyer = dynamic_cast<const TLShip&>(unit("Destroyer1"));
    ASSERT_GT(destroyer.MaxSpeed, 0.0f);
    // The slowest speed is worked out from MaxSpeed, so it follows the ship's own value; the
    // assert above rules out a ship whose two speeds would both be 0.
    EXPECT_FLOAT_EQ(destroyer.MaxSpeed * 0.33333334f, number("d:get_my_min_speed ()"));
    EXPECT_FLOAT_EQ(destroyer.MaxSpeed, number("d:get_my_max_speed ()"));
    EXPECT_EQ(2.0, number("g:get_my_min_speed ()"));
    EXPECT_EQ(2.0, number("g:get_my_max_speed ()"));

    // Forbidden fire silences the guns and drops the attack point.
    script->run("c:attack_pos ({x = 3000, z = 0}) c:set_can_fire (false) "
                "check (c:can_fire () == false, 'the cruiser may fire')");
    // The order was given to the cruiser alone; the gun's answer shows that the ban goes down to
    // the mounted units, and so does the dropped attack point.
    EXPECT_FALSE(gun->canFire());
    EXPECT_EQ(Ogre::Vector3::ZERO, cruiser.PointAttack);
    EXPECT_EQ(Ogre::Vector3::ZERO, gun->PointAttack);
    // 0 counts as true in Lua, so this allows fire again. A script that means to forbid it has to
    // pass false.
    script->run("c:set_can_fire (0) check (c:can_fire () == true, 'fire not allowed again')");
    EXPECT_TRUE(gun->canFire());
    EXPECT_TRUE(script->passed()) << script->failures();
}

TEST_F(TacticLevelUnitScriptMethodsTest, healthExperienceAndMoraleAreClampedAndStored)
{
    TLUnit& cruiser = unit("Cruiser1");
    // The setter takes 0 to 100 while the getter answers a share of 0 to 1. With a maximum of 200,
    // 150 is held to 200 points and share 1, -5 to 0, and 25 gives 50 points and 0.25. Setting the
    // maximum to 50 then leaves both values at 50.
    script->run("c:set_maxhealth (200) c:set_health_percent (150) "
                "check (c:get_health () == 200, 'health ' .. c:get_health ()) "
                "check (c:get_health_percent () == 1, 'share ' .. c:get_health_percent ()) "
                "c:set_health_percent (-5) check (c:get_health () == 0, 'negative percent') "
                "c:set_health_percent (25) "
                "check (c:get_health () == 50 and c:get_health_percent () == 0.25, 'quarter') "
                "c:set_maxhealth (50) check (c:get_health () == 50 and c:get_maxhealth () == 50, 'restored to 50')");
    EXPECT_EQ(50.0f, cruiser.Health);
    EXPECT_EQ(50.0f, cruiser.MaxHealth);
    // Zeroed so that the value checked below comes from the call and not from the experience the
    // sample cruiser brought along.
    cruiser.Experience = 0.0f;
    script->run("c:set_experience (2) check (c:get_experience () == 2.5, 'experience ' .. c:get_experience ())");
    // One call feeds two fields with different results: the argument 2 is held to 0.99 in
    // ProfessionalismPercent, while Experience ends at 2.5.
    EXPECT_FLOAT_EQ(0.99f, cruiser.ProfessionalismPercent);
    EXPECT_EQ(2.5f, cruiser.Experience);
    // Both settings have 0.01 as their floor, never 0. Morale may reach 1.0, but experience stops
    // at 0.99, as shown above.
    const std::pair<const char*, float> clamps[] = {
        {"c:set_experience (-1)", 0.01f}, {"c:set_experience (0.5)", 0.5f},
        {"c:set_moral (0)", 0.01f},       {"c:set_moral (3)", 1.0f}, {"c:set_moral (0.4)", 0.4f},
    };
    for (const auto& [call, value] : clamps)
    {
        script->run(call);
        // The text of the call decides which field is compared, so a new row has to contain
        // "moral" if it is meant for Mood.
        EXPECT_FLOAT_EQ(value, std::string(call).find("moral") != std::string::npos ? cruiser.Mood
                                                                                     : cruiser.ProfessionalismPercent)
            << call;
    }
    EXPECT_TRUE(script->passed()) << script->failures();
}

TEST_F(TacticLevelUnitScriptMethodsTest, flagsVisibilityAndTargetOnlyReachTheUnitAndItsSubUnits)
{
    TLUnit& cruiser = unit("Cruiser1");
    TLUnit* gun = gunOf(cruiser);
    ASSERT_NE(nullptr, gun);
    // Out of the battle and back, from a unit that was not selectable.
    cruiser.Flags &= ~TLUnit::UF_SELECTABLE;
    script->run("c:set_visible (false)");
    // The list is fetched anew at each call, because hiding and showing a unit changes its
    // contents.
    const auto active = [this](const TLUnit* u) {
        const std::vector<TLUnit*>& list = units().getActiveUnits();
        return std::find(list.begin(), list.end(), u) != list.end();
    };
    EXPECT_FALSE(cruiser.GlobalVisible);
    const std::uint32_t states = TLUnit::UF_INACTIVE | TLUnit::UF_UPDATEABLE | TLUnit::UF_SELECTABLE;
    // Hiding leaves the inactive flag alone of the three on the cruiser. The gun also becomes
    // inactive but keeps its updateable flag, so the two must not be expected to match.
    EXPECT_EQ(TLUnit::UF_INACTIVE, cruiser.Flags & states);
    EXPECT_NE(0u, gun->Flags & TLUnit::UF_INACTIVE);
    EXPECT_NE(0u, gun->Flags & TLUnit::UF_UPDATEABLE);
    EXPECT_FALSE(active(&cruiser));
    script->run("c:set_visible (true)");
    EXPECT_TRUE(cruiser.GlobalVisible);
    // Showing sets the selectable flag as well, although the cruiser did not have it before it was
    // hidden: the old flags are not remembered.
    EXPECT_EQ(TLUnit::UF_UPDATEABLE | TLUnit::UF_SELECTABLE, cruiser.Flags & states);
    EXPECT_EQ(TLUnit::UF_UPDATEABLE, gun->Flags & (TLUnit::UF_INACTIVE | TLUnit::UF_UPDATEABLE));
    EXPECT_TRUE(active(&cruiser));

    // A passive target sleeps with its guns and attacks nothing.
    script->run("c:attack_pos ({x = 3000, z = 0})");
    // Set directly, with no order from the script, so that there is a target for set_is_target to
    // drop along with the attack point.
    cruiser.Target = &unit("Destroyer2");
    script->run("c:set_is_target (true)");
    EXPECT_TRUE(cruiser.IsTarget);
    EXPECT_EQ(nullptr, cruiser.Target.get());
    for (const TLUnit* u : {static_cast<const TLUnit*>(&cruiser), static_cast<const TLUnit*>(gun)})
    {
        // Unlike hiding, this takes the updateable flag from the gun too, which is why carrier and
        // gun can share one check here.
        EXPECT_EQ(TLUnit::UF_INACTIVE, u->Flags & (TLUnit::UF_INACTIVE | TLUnit::UF_UPDATEABLE)) << u->getName();
        EXPECT_EQ(Ogre::Vector3::ZERO, u->PointAttack) << u->getName();
    }
    script->run("c:set_is_target (false)");
    EXPECT_EQ(TLUnit::UF_UPDATEABLE, gun->Flags & (TLUnit::UF_INACTIVE | TLUnit::UF_UPDATEABLE));

    // The flag word of the unit alone.
    const std::uint32_t gunFlags = gun->Flags;
    // With the bits all cleared the fighter no longer answers as an aircraft, so is_air goes by
    // the flag word. 128 + 2 sets just those two bits: is_air is true again, 2 is found and 4 is
    // not.
    script->run("f:reset_flags (-1) check (f:is_air () == false, 'still an aircraft') "
                "check (f:is_set_flags (-1) == false, 'a flag left') "
                "f:set_flags (128 + 2) check (f:is_air () and f:is_set_flags (2) and not f:is_set_flags (4), 'set')");
    // Only entry 8 is false, so a false answer shows that entry 8 was read. Player numbers off
    // either end, 12 and -1, both lead there, while 7 reads its own entry.
    cruiser.IsVisibleForPlayer.fill(true);
    cruiser.IsVisibleForPlayer[8] = false;
    script->run("check (c:is_visible_for_player (12) == false, 'entry 8') "
                "check (c:is_visible_for_player (-1) == false, 'entry 8 below') "
                "check (c:is_visible_for_player (7) == true, 'entry 7')");
    // -1 sets every bit in the cruiser's word and leaves the gun's alone. The unit can still be
    // found right after the call; it is the next step that takes it out of the battle, and the
    // cruiser reference must not be used after that.
    script->run("c:set_flags (-1)");
    EXPECT_EQ(TLUnit::UF_ALL, cruiser.Flags);
    EXPECT_EQ(gunFlags, gun->Flags);
    EXPECT_NE(nullptr, units().getUnit("Cruiser1").get());
    ASSERT_TRUE(game.step());
    EXPECT_EQ(nullptr, units().getUnit("Cruiser1").get());

    // A mounted gun flagged away leaves, and its carrier fights on without it.
    TLUnit& destroyer = unit("Destroyer1");
    TLUnit* destroyerGun = gunOf(destroyer);
    ASSERT_NE(nullptr, destroyerGun);
    // The name is copied now, because the gun itself is gone by the time it is looked up again.
    const std::string gunName = destroyerGun->getName();
    give("dg", destroyerGun);
    script->run("dg:set_flags (4)");
    ASSERT_TRUE(frames(5));
    EXPECT_EQ(nullptr, units().getUnit(gunName, true).get());
    // The script object outlives its gun and answers nil for the name, so a script can ask a kept
    // object whether its unit is still there.
    script->run("check (dg:get_name () == nil, 'the gun is still there') "
                "check (d:get_name () == 'Destroyer1', 'the destroyer went too')");
    EXPECT_TRUE(script->passed()) << script->failures();
}

TEST_F(TacticLevelUnitScriptMethodsTest, kindsSelectionDeathAndSteeringAreAnswered)
{
    script->run("check (d:is_ship () == true and f:is_ship () == false, 'is_ship') "
                "check (d:is_air () == false and f:is_air () == true, 'is_air') "
                "check (c:is_selected () == false, 'selected before') tl_select_unit (0, 'Cruiser1') "
                "check (c:is_selected () == true, 'not selected') "
                "check (d:is_direct_control () == false, 'the destroyer is steered') "
                "e = tl_get_unit ('Fighter3') check (e:is_dead () == false, 'dead before')");
    TLUnit& enemy = unit("Fighter3");
    // The health is brought to 0 first, components included, and only then is the unit declared
    // dead. No frame runs afterwards, so the dying fighter is still in the battle to be asked.
    enemy.setHealthWithComponents(0.0f);
    enemy.makeMeDead(false, "killed by the test", -1, 0);
    // e was fetched before the death and still answers. A falling aircraft counts as steered,
    // backed by the controller checked below, though nobody took it over.
    script->run("check (e:is_dead () == true, 'not dead') "
                "check (e:is_direct_control () == true, 'the falling fighter is not steered')");
    EXPECT_NE(nullptr, enemy.getController());
    EXPECT_TRUE(script->passed()) << script->failures();
}

TEST_F(TacticLevelUnitScriptMethodsTest, aRemovedUnitsObjectGivesNeutralResultsAndWrongCallsChangeNothing)
{
    // The object is fetched before the removal and kept, as a mission script may do. The frames
    // below let the removal take effect before it is asked.
    script->run("gone = tl_get_unit ('Destroyer3') tl_remove_unit ('Destroyer3')");
    ASSERT_TRUE(frames(3));
    ASSERT_EQ(nullptr, units().getUnit("Destroyer3", true).get());
    // The neutral value depends on the method: 1 for the coefficient, -1 for the speeds, nil for
    // the name, 0 for health. A unit that is gone has no health yet is not reported dead, so
    // health alone does not tell the two apart.
    script->run("check (gone:getFoolKoef () == 1, 'fool koef') "
                "check (gone:get_my_min_speed () == -1 and gone:get_my_max_speed () == -1, 'speeds') "
                "check (gone:get_protected_unit () == nil, 'protected unit') "
                "check (gone:is_reach_point ({pos = {x = 0}, radius = 1e9}) == false, 'reached') "
                "check (gone:get_health () == 0 and gone:is_dead () == false, 'health') "
                "gone:set_flags (-1) gone:set_visible (true) gone:attack_pos ({x = 1}) gone:set_is_target (true) "
                "gone:move_relative ({x = 1}, true) gone:path_point_add ({x = 1}, true)");

    // Refused by their arguments, with the method's name, and nothing changes.
    TLUnit& cruiser = unit("Cruiser1");
    const auto priorities = cruiser.PriorityTargets;
    const Ogre::Vector3 point = cruiser.PointAttack;
    const float health = cruiser.Health;
    // The argument numbers leave out the object itself: c and 1 are passed, and argument 2 is the
    // one missing. The final true makes find look for plain text and not for a Lua pattern.
    script->run("e = expect_error (c.set_priority_target, c, 1) "
                "check (e and e:find ('set_priority_target: argument 2 missing', 1, true), tostring (e)) "
                "e = expect_error (c.attack_pos, c, 5) "
                "check (e and e:find ('attack_pos: argument 1: table expected, got number', 1, true), tostring (e)) "
                "e = expect_error (c.set_health, c, 'much') "
                "check (e and e:find ('set_health: argument 1: number expected', 1, true), tostring (e)) "
                "c:set_health (0/0) c:move_relative ({x = 1/0}, true) c:attack_pos ({x = 1e30}) "
                "c:set_script_on_reach_point ('x = 1', {x = 0/0}, 1)");
    // Compared with the copies taken above. NaN and infinity are turned down, and so is 1e30,
    // which is finite but far outside any battle.
    EXPECT_EQ(priorities, cruiser.PriorityTargets);
    EXPECT_EQ(point, cruiser.PointAttack);
    EXPECT_EQ(health, cruiser.Health);
    EXPECT_TRUE(cruiser.ScriptOnReachPoint.empty());
    EXPECT_TRUE(script->passed()) << script->failures();
    // A few more frames show that the refused calls left nothing behind to upset the battle later
    // on.
    EXPECT_TRUE(frames(5));
}

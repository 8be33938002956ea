/*
 * Checks the manager's lookups, counts and switches over units of chosen shape, player, template
 * and state. A common set of ten units mixes living, dead and departed ones of three players, and
 * a helper runs a lookup with and without a result list, since both must give the same count. The
 * local side comes from the host, so a test sets it before asking for "my" or "enemy" units. The
 * other tests build small sets of their own and read the effect from the units' flags and fields.
 */
#include "ControlTestUnits.h"
#include "UnitManagerTestSupport.h"

#include <OgreEntity.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <functional>

namespace
{
enum class Shape
{
    SHIP,
    PLANE,
    GROUND,
    OTHER
};

// A manager whose units are registered straight from the test, each of a
// shape, a player and a template name.
class TLUnitManagerQueriesTest : public UnitManagerFixture
{
protected:
    TLUnitManagerQueriesTest() { make(); }

    TLUnitRef put(const std::string& name, Shape shape, std::int32_t player, const std::string& templateName = "T",
                  std::uint32_t flags = 0)
    {
        TLUnitRef built = unit(name, TLUnit::UF_UPDATEABLE | TLUnit::UF_SELECTABLE | flags);
        // A ground unit counts as a ship too, with a second mark to tell it apart. That is why
        // lookups for ships return "e_ground2" as well.
        built->IsShip = shape == Shape::SHIP || shape == Shape::GROUND;
        built->IsGround = shape == Shape::GROUND;
        if (shape == Shape::PLANE)
            built->Flags |= TLUnit::UF_IS_PLANE;
        built->PlayerID = player;
        built->TemplateName = templateName;
        // With a maximum of 100 the health values in the tests read as percentages.
        built->setMaxHealth(100.0f);
        manager->add(built);
        return built;
    }
    // The order is kept, so comparing with a list of names also checks the order of the result.
    // Entries must not be null.
    static std::vector<std::string> names(const TLUnitManager::UnitVector& units)
    {
        std::vector<std::string> result;
        for (const TLUnit* unit : units)
            result.push_back(unit->getNameRef());
        return result;
    }
    // Both forms of a lookup: the names found, and the count without a list.
    using Lookup = std::function<std::int32_t(TLUnitManager&, TLUnitManager::UnitVector*)>;
    void expectLookup(const Lookup& lookup, const std::vector<std::string>& expected)
    {
        // The list starts with three null entries. A lookup that appended without clearing would
        // leave them in, and reading the names would fail on them.
        TLUnitManager::UnitVector found(3, nullptr);
        EXPECT_EQ(static_cast<std::int32_t>(expected.size()), lookup(*manager, &found));
        EXPECT_EQ(expected, names(found));
        EXPECT_EQ(static_cast<std::int32_t>(expected.size()), lookup(*manager, nullptr));
    }
    // Player 2 is the local side.  Player 0 and 1 have a ship and a plane
    // each; units that left the battle or are dead sit among them.
    void putMixedSides()
    {
        // Side 2 is local, so "mine" and player 0 are different things here and a lookup that
        // confuses them is caught.
        host.mySide = 2;
        put("a_ship0", Shape::SHIP, 0);
        put("b_plane0", Shape::PLANE, 0);
        put("c_ship2", Shape::SHIP, 2, "Yamato");
        put("d_plane2", Shape::PLANE, 2);
        put("e_ground2", Shape::GROUND, 2);
        put("f_left2", Shape::SHIP, 2, "Yamato", TLUnit::UF_LEFT_BATTLE);
        put("g_dead2", Shape::SHIP, 2, "Yamato")->setDead(true);
        put("h_ship1", Shape::SHIP, 1, "Yamato");
        put("i_left1", Shape::SHIP, 1, "Yamato", TLUnit::UF_LEFT_BATTLE);
        // This one shares the template "Yamato" but is neither ship nor plane, and the template
        // lookup leaves it out.
        put("j_other2", Shape::OTHER, 2, "Yamato");
    }
};
}

TEST_F(TLUnitManagerQueriesTest, typeLookupsAnswerForTheLocalSideExceptAllAndKeepRetreatedEnemiesByTemplate)
{
    putMixedSides();
    struct Case
    {
        const char* type;
        bool enemy;
        std::vector<std::string> expected;
    };
    // "All" ignores the local side 2: it yields player 0's units as mine and player 1's as the
    // enemy's. The class words "ship" and "air" match in any case, while a template name must
    // match exactly, so "yamato" finds nothing. By template, the departed "i_left1" is still
    // listed among the enemies, but the departed "f_left2" is not listed among my own.
    const Case cases[] = {
        {"All", false, {"a_ship0", "b_plane0"}},
        {"ship", false, {"c_ship2", "e_ground2"}},
        {"SHIP", false, {"c_ship2", "e_ground2"}},
        {"Air", false, {"d_plane2"}},
        {"Yamato", false, {"c_ship2"}},
        {"yamato", false, {}},
        {"Ship", true, {"a_ship0", "h_ship1"}},
        {"air", true, {"b_plane0"}},
        {"All", true, {"h_ship1"}},
        {"Yamato", true, {"h_ship1", "i_left1"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + (c.enemy ? " enemy" : " my"));
        const std::string type = c.type;
        // Each case is asked twice, with and without a list, so the lambda must pass the list on
        // even when it is null.
        expectLookup(
            [&](TLUnitManager& m, TLUnitManager::UnitVector* out) {
                return c.enemy ? m.getAllEnemyUnitsWithType(type, out) : m.getAllMyUnitsWithType(type, out);
            },
            c.expected);
    }
}

TEST_F(TLUnitManagerQueriesTest, playerLookupsAndAliveCountsLeaveRetreatedAndDeadUnitsOut)
{
    putMixedSides();
    // Being inactive hides the plane from some lookups and not from others: the two expectations
    // for ships and planes and for planes by type miss it, the one for enemy aircraft finds it.
    manager->getUnit("b_plane0")->Flags |= TLUnit::UF_INACTIVE;
    // The plain lookup by player takes no notice of departure, so "i_left1" is in.
    expectLookup([](TLUnitManager& m, TLUnitManager::UnitVector* out) { return m.getAllUnits(out, 1); },
                 {"h_ship1", "i_left1"});
    // With -1 the player is not looked at. Departed and dead units are left out, and so is the
    // ground unit, although it counts as a ship elsewhere.
    expectLookup([](TLUnitManager& m, TLUnitManager::UnitVector* out) { return m.getShipsAndPlanes(out, -1); },
                 {"a_ship0", "c_ship2", "d_plane2", "h_ship1"});
    expectLookup([](TLUnitManager& m, TLUnitManager::UnitVector* out) { return m.getAllEnemyAirUnits(out, ""); },
                 {"b_plane0"});
    expectLookup(
        [](TLUnitManager& m, TLUnitManager::UnitVector* out) { return m.getPlanesByType(out, "", false, 0); }, {});
    // Ten is the whole set: dead, departed and inactive units are included when no player is
    // named.
    EXPECT_EQ(10, manager->getAllUnits(nullptr, -1));
    // Player 2 has four units that are neither dead nor departed. Two of them count with the
    // switch off and three with it on, so one unit stays out either way.
    EXPECT_EQ(2, manager->countAliveUnits(2, false));
    EXPECT_EQ(3, manager->countAliveUnits(2, true));
    EXPECT_EQ(1, manager->countAliveUnits(1, true));
}

TEST_F(TLUnitManagerQueriesTest, selectableOnlyCountsEveryUnitAndListsTheSelectableOnes)
{
    put("a", Shape::SHIP, 0);
    put("b", Shape::SHIP, 0)->Flags &= ~TLUnit::UF_SELECTABLE;
    put("c", Shape::PLANE, 0);
    put("d", Shape::PLANE, 0)->Flags &= ~TLUnit::UF_SELECTABLE;
    TLUnitManager::UnitVector found;
    // The count and the list differ on purpose: both ships are counted, but the unselectable "b"
    // is not put into the list. The size of the list must not be used in place of the count, or
    // the other way round.
    EXPECT_EQ(2, manager->getMyShips(&found, true));
    EXPECT_EQ(std::vector<std::string>{"a"}, names(found));
    EXPECT_EQ(2, manager->getPlanesByType(&found, "", true, -1));
    EXPECT_EQ(std::vector<std::string>{"c"}, names(found));
}

TEST_F(TLUnitManagerQueriesTest, localSideLookupsLogThreeLinesInANetworkGame)
{
    putMixedSides();
    // The manager frames its message with two rows of exactly 54 stars.
    const std::string stars(54, '*');
    const std::pair<const char*, std::function<void()>> lookups[] = {
        {"TLUnitManager::getAllMyUnitsWithType", [&] { manager->getAllMyUnitsWithType("Yamato", nullptr); }},
        {"TLUnitManager::getAllEnemyUnitsWithType", [&] { manager->getAllEnemyUnitsWithType("Yamato", nullptr); }},
        {"TLUnitManager::getAllEnemyShipUnits", [&] { manager->getAllEnemyShipUnits(nullptr); }},
        {"TLUnitManager::getAllEnemyAirUnits", [&] { manager->getAllEnemyAirUnits(nullptr, ""); }},
    };
    for (const auto& [function, lookup] : lookups)
    {
        SCOPED_TRACE(function);
        const std::string name = function;
        host.netClient = false;
        // The log is shared by the four lookups, so each round has to begin with an empty one.
        world.log.lines.clear();
        lookup();
        EXPECT_TRUE(world.log.lines.empty());
        // The same lookup runs again with nothing changed but this flag, so the three lines are
        // owed to the network game.
        host.netClient = true;
        lookup();
        const std::string prefix = "ERROR: In function " + name + ": ";
        const std::vector<std::string> expected = {prefix + stars, prefix + name + " used myPlayer", prefix + stars};
        EXPECT_EQ(expected, world.log.lines);
    }
}

TEST_F(TLUnitManagerQueriesTest, damagedUnitsAreThoseBelowHalfHealth)
{
    // Exactly half of the maximum is not yet damaged; the limit itself is excluded, and 49.9 is
    // the first value here below it.
    put("half", Shape::SHIP, 0)->setHealth(50.0f);
    put("less", Shape::SHIP, 0)->setHealth(49.9f);
    put("enemyLess", Shape::SHIP, 1)->setHealth(10.0f);
    put("enemyFull", Shape::SHIP, 1);
    TLUnitManager::UnitVector found(2, nullptr);
    // The last argument picks the side: false asks for my own units and true for the enemy's.
    EXPECT_EQ(1, manager->getDamagedUnitsWithType("Ship", &found, false));
    EXPECT_EQ(std::vector<std::string>{"less"}, names(found));
    EXPECT_EQ(1, manager->getDamagedUnitsWithType("Ship", nullptr, true));
    manager->getDamagedUnitsWithType("All", &found, true);
    EXPECT_EQ(std::vector<std::string>{"enemyLess"}, names(found));
}

TEST_F(TLUnitManagerQueriesTest, damageMultiplierFollowsTheProfileOnlyBeforeAMissionScript)
{
    struct Case
    {
        bool profile;
        std::int32_t difficulty;
        bool scriptRan;
        float expected;
    };
    // With a profile, difficulty 1 gives 0.7 and difficulty 2 gives 0.4; difficulty 0 leaves 1.
    // Without a profile, or once a mission script has run, the difficulty has no say and the
    // manager's own value of 1 comes back.
    const Case cases[] = {
        {false, 2, false, 1.0f}, {true, 0, false, 1.0f}, {true, 1, false, 0.7f},
        {true, 2, false, 0.4f},  {true, 2, true, 1.0f},  {true, 1, true, 1.0f},
    };
    manager->PlayerDamageMultiplier = 1.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.difficulty) + (c.profile ? " profile" : "") + (c.scriptRan ? " script" : ""));
        host.hasProfile = c.profile;
        host.difficulty = c.difficulty;
        host.missionScriptRan = c.scriptRan;
        EXPECT_FLOAT_EQ(c.expected, manager->getPlayerDamageMultiplier());
    }
}

TEST_F(TLUnitManagerQueriesTest, directControlMarkersAreFoundByName)
{
    // The markers must exist as soon as the manager has been made, before any unit is added. The
    // assertion ends the test on a null pointer, which the next line would otherwise follow.
    ASSERT_NE(nullptr, manager->getDirectUnitArrow());
    EXPECT_EQ("DirectUnitArrow", manager->getDirectUnitArrow()->getName());
    ASSERT_NE(nullptr, manager->getDirectSubUnitTargetArrow());
    EXPECT_EQ("DirectSubUnitTargetArrow", manager->getDirectSubUnitTargetArrow()->getName());
}

TEST_F(TLUnitManagerQueriesTest, enmityFollowsTheNetworkBattleParameters)
{
    struct Case
    {
        const char* label;
        bool client;
        bool mainMenu;
        bool cooperative;
        std::int32_t a;
        std::int32_t b;
        bool enemies;
    };
    // Outside a network game, and in the main menu's battle, any two different players are
    // enemies, even -1 and 0. In a network game a negative player is nobody's enemy. Cooperative
    // play compares players; otherwise the teams decide, so players 0 and 1 are friends.
    const Case cases[] = {
        {"single play, players differ", false, false, false, 0, 3, true},
        {"single play, one player", false, false, false, 3, 3, false},
        {"single play, a negative player", false, false, false, -1, 0, true},
        {"main menu's battle", true, true, false, 0, 1, true},
        {"network, a negative player", true, false, false, -1, 2, false},
        {"cooperative, players differ", true, false, true, 0, 2, true},
        {"cooperative, one player", true, false, true, 2, 2, false},
        {"planner, one team", true, false, false, 0, 1, false},
        {"planner, teams differ", true, false, false, 0, 2, true},
    };
    // Players 0 and 1 share team 1. The main menu's case uses the same pair and expects enemies,
    // which shows that teams are not consulted there.
    host.teams = {{0, 1}, {1, 1}, {2, 2}};
    TLUnitRef a = put("a", Shape::SHIP, 0);
    TLUnitRef b = put("b", Shape::SHIP, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        host.netClient = c.client;
        host.mainMenu = c.mainMenu;
        host.cooperative = c.cooperative;
        // The two units are reused and just change hands, so the answer must come from their
        // present players.
        a->PlayerID = c.a;
        b->PlayerID = c.b;
        EXPECT_EQ(c.enemies, manager->areUnitsEnemies(*a, *b));
    }
}

TEST_F(TLUnitManagerQueriesTest, hidingAUnitTakesItsTreeOutOfTheBattleAndShowingBringsItBack)
{
    TLUnitRef carrier = put("carrier", Shape::SHIP, 1);
    TLUnitRef gun = put("gun", Shape::OTHER, 1);
    carrier->addSubUnit(gun.get());
    TLUnitRef other = put("other", Shape::SHIP, 2);
    // The units are made active first, so that hiding has something to take out of the battle.
    for (TLUnit* u : {carrier.get(), gun.get(), other.get()})
        manager->addActiveUnit(u);

    manager->setUnitsVisible(1, false);
    EXPECT_NE(0u, carrier->Flags & TLUnit::UF_INACTIVE);
    EXPECT_NE(0u, gun->Flags & TLUnit::UF_INACTIVE);
    // The carrier loses both flags, while the gun keeps UF_UPDATEABLE and its part in
    // intersections: inactivity goes down the tree, the rest stops at the carrier.
    EXPECT_EQ(0u, carrier->Flags & (TLUnit::UF_SELECTABLE | TLUnit::UF_UPDATEABLE));
    EXPECT_NE(0u, gun->Flags & TLUnit::UF_UPDATEABLE);
    EXPECT_FALSE(carrier->IsIntersectionUnit);
    EXPECT_TRUE(gun->IsIntersectionUnit);
    EXPECT_FALSE(carrier->GlobalVisible);
    EXPECT_TRUE(other->GlobalVisible);
    EXPECT_EQ(0u, other->Flags & TLUnit::UF_INACTIVE);

    // Hiding left this flag on the gun, so it is cleared by hand to see that showing sets it
    // throughout the tree.
    gun->Flags &= ~TLUnit::UF_UPDATEABLE;
    // Here -1 reaches the units whatever their player, so the gun and carrier of player 1 come
    // back.
    manager->setUnitsVisible(-1, true);
    for (TLUnit* u : {carrier.get(), gun.get()})
    {
        EXPECT_EQ(0u, u->Flags & TLUnit::UF_INACTIVE);
        EXPECT_NE(0u, u->Flags & TLUnit::UF_UPDATEABLE);
    }
    EXPECT_NE(0u, carrier->Flags & TLUnit::UF_SELECTABLE);
    EXPECT_TRUE(carrier->IsIntersectionUnit);
    EXPECT_TRUE(carrier->GlobalVisible);

    // Not just -1 stands for everybody: -3 hides the units of players 1 and 2 alike.
    manager->setUnitsVisible(-3, false);
    EXPECT_FALSE(other->GlobalVisible);
    EXPECT_FALSE(carrier->GlobalVisible);
}

TEST_F(TLUnitManagerQueriesTest, switchesReachTheChosenPlayersUnits)
{
    TLUnitRef ship1 = put("ship1", Shape::SHIP, 1);
    TLUnitRef ground1 = put("ground1", Shape::GROUND, 1);
    TLUnitRef dead1 = put("dead1", Shape::GROUND, 1);
    dead1->setDead(true);
    TLUnitRef ground2 = put("ground2", Shape::GROUND, 2);

    manager->setGroundUnitsFire(-1, false);
    EXPECT_TRUE(ship1->canFire());
    EXPECT_FALSE(ground1->canFire());
    EXPECT_FALSE(ground2->canFire());
    // Each switch overwrites the state of the units it reaches and leaves the others, so "ground1"
    // stays silent from the call before.
    manager->setUnitsCanFire(2, true);
    EXPECT_FALSE(ground1->canFire());
    EXPECT_TRUE(ground2->canFire());
    // This switch goes by player and not by shape; the ship, passed over by the one for ground
    // units, is now silenced too.
    manager->setUnitsCanFire(1, false);
    EXPECT_FALSE(ship1->canFire());

    manager->setFoolKoef(1, 0.25f);
    manager->setFoolNoMove(-1, true);
    EXPECT_FLOAT_EQ(0.25f, ground1->FoolKoef);
    // The dead unit belongs to player 1 as well but keeps its factor, and below it keeps its
    // freedom to move: these two settings pass the dead by.
    EXPECT_FLOAT_EQ(1.0f, dead1->FoolKoef);
    EXPECT_FLOAT_EQ(1.0f, ground2->FoolKoef);
    EXPECT_TRUE(ground1->FoolCannotMove);
    EXPECT_TRUE(ground2->FoolCannotMove);
    EXPECT_FALSE(dead1->FoolCannotMove);

    // One unit starts out on, so the test can tell flipping each unit's own state from setting
    // them all alike. The dead unit is flipped with the rest.
    ship1->DisplaySwitch = true;
    manager->toggleUnitsSwitch();
    EXPECT_FALSE(ship1->DisplaySwitch);
    EXPECT_TRUE(ground1->DisplaySwitch);
    EXPECT_TRUE(dead1->DisplaySwitch);
}

TEST_F(TLUnitManagerQueriesTest, aircraftQueriesReadTheTypeIgnoringCaseAndWhetherAnArmedPlaneHasRoundsLeft)
{
    struct Plane
    {
        const char* name;
        std::int32_t player;
        const char* type;
        bool armed, ammo, dead;
        std::uint32_t flags;
    };
    // The types are spelled with mixed capitals, and "armed" and "ammo" vary apart from each
    // other, so a lookup that tests one of them alone gives a wrong list.
    const Plane planes[] = {
        {"a_empty0", 0, "B5n", true, false, false, 0},
        {"b_full0", 0, "b5N", true, true, false, 0},
        {"c_fighter0", 0, "A6m", false, true, false, 0},
        {"d_deadEmpty0", 0, "B5n", true, false, true, 0},
        {"e_deadFull1", 1, "B5n", true, true, true, 0},
        {"f_goneEmpty1", 1, "B5n", true, false, false, TLUnit::UF_LEFT_BATTLE},
        {"g_empty1", 1, "D3a", true, false, false, 0},
        {"h_unarmedEmpty1", 1, "A6m", false, false, false, 0},
    };
    for (const Plane& p : planes)
    {
        SharedRef<ScriptedUnit> plane(new ScriptedUnit(p.name, makeObjectAttribute("plain"), world.root()));
        // The flags are replaced as a whole, so the marks for planes and for departure depend on
        // this line.
        plane->Flags = TLUnit::UF_UPDATEABLE | TLUnit::UF_SELECTABLE | TLUnit::UF_IS_PLANE | p.flags;
        plane->PlayerID = p.player;
        plane->TemplateName = p.type;
        plane->armed = p.armed;
        plane->hasAmmo = p.ammo;
        plane->setMaxHealth(100.0f);
        plane->setDead(p.dead);
        manager->add(plane);
    }
    // A ship bearing a plane's type name, to show that the lookups by type ask for a plane first.
    put("i_ship0", Shape::SHIP, 0, "B5n");
    // With side 1 local, the enemy's aircraft in the last two lookups are player 0's.
    host.mySide = 1;

    // A plane must be armed, empty, alive and still in the battle to be listed. That drops the
    // dead "d_deadEmpty0", the departed "f_goneEmpty1" and the unarmed "h_unarmedEmpty1".
    expectLookup([](TLUnitManager& m, TLUnitManager::UnitVector* out) { return m.getPlanesWithoutAmmo(-1, out); },
                 {"a_empty0", "g_empty1"});
    expectLookup([](TLUnitManager& m, TLUnitManager::UnitVector* out) { return m.getPlanesWithoutAmmo(1, out); },
                 {"g_empty1"});
    // Dead and departed planes still count with their rounds.
    EXPECT_EQ(2, manager->countPlanesWithAmmo(-1));
    // Player 0's one is "b_full0". "c_fighter0" has its rounds set but is unarmed, so it does not
    // count.
    EXPECT_EQ(1, manager->countPlanesWithAmmo(0));
    EXPECT_EQ(1, manager->countPlanesWithAmmo(1));
    // "d_deadEmpty0" has the right type and player too, but the dead are left out here, unlike in
    // the count of rounds above.
    expectLookup(
        [](TLUnitManager& m, TLUnitManager::UnitVector* out) { return m.getPlanesByType(out, "B5N", false, 0); },
        {"a_empty0", "b_full0"});
    expectLookup(
        [](TLUnitManager& m, TLUnitManager::UnitVector* out) { return m.getPlanesByType(out, "d3a", false, -1); },
        {"g_empty1"});
    expectLookup([](TLUnitManager& m, TLUnitManager::UnitVector* out) { return m.getAllEnemyAirUnits(out, "a6M"); },
                 {"c_fighter0"});
    // Capitals do not matter for an aircraft's type here, whereas the general lookup by template
    // name tells "Yamato" from "yamato".
    expectLookup([](TLUnitManager& m, TLUnitManager::UnitVector* out) { return m.getAllEnemyAirUnits(out, "b5n"); },
                 {"a_empty0", "b_full0"});
}

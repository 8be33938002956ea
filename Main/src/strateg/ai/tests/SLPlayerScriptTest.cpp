/*
 * Calls the player's script methods from Lua and checks the effect on the C++ side. Each test
 * binds the players as the globals usa and japan, runs a piece of script and reads back the
 * globals it set, or looks at zones, bases and formations directly. A run returns 0 when the
 * script went through, and the alerts hold the error text otherwise. Names that fit nothing are
 * mostly answered with false, nil or no effect, while wrongly shaped calls are Lua errors.
 */
#include "SLPlayerScriptTestWorld.h"

#include "CargoHold.h"
#include "QMCC.h"
#include "SLEconomicResources.h"
#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLPerson.h"
#include "SLPersonManager.h"
#include "SLZoneCaptureTask.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
const char* const SCRIPT_PERSONS = "<root><object name=\"Persons\">"
                                   "<object name=\"Spruance\"><integer name=\"Country\" value=\"1\"/></object>"
                                   "</object></root>";

SLPlayer& usaOf(const PlayerScriptWorld& world)
{
    return *world.ai->getPlayer(0);
}
}

TEST(SLPlayerScript, aGeneralCommanderIsAppointedByNameAndAStrangerIsRefused)
{
    PlayerScriptWorld world;
    // Not passed to the world; the script call finds the persons by name as long as this manager
    // lives.
    SLPersonManager persons(ObjectAttributeRef(QMCC::parseText(SCRIPT_PERSONS)));
    world.bindPlayers();
    ASSERT_EQ(0, world.run("stranger = usa:appoint_general_commander ('Nimitz')")) << world.alerts();
    // An unknown name is an ordinary false, not a script error, so the run above still returns 0.
    EXPECT_FALSE(world.global("stranger").getBoolean());
    EXPECT_EQ(nullptr, usaOf(world).getGeneralCommander());

    ASSERT_EQ(0, world.run("known = usa:appoint_general_commander ('Spruance')")) << world.alerts();
    EXPECT_TRUE(world.global("known").getBoolean());
    EXPECT_EQ(persons.getPerson("Spruance"), usaOf(world).getGeneralCommander());
    EXPECT_EQ(4, persons.getPerson("Spruance")->getRank());
}

TEST(SLPlayerScript, theCountsAreOfTheZonesTheHomeZonesAndEveryFormationOfThePlayer)
{
    PlayerScriptWorld world;
    world.bindPlayers();
    // A second zone outside the home country, which makes the zone count 2 while the home count
    // stays 1.
    world.zone(1).setPlayer(0);
    SLFormation& root = world.at(1500.0f, 500.0f, 0);
    SLFormation& child = world.at(1500.0f, 500.0f, 0);
    usaOf(world).getArmedForces().registerFormation(&root, true);
    // The child is registered as well, with false where its parent has true, and the count takes
    // in both.
    usaOf(world).getArmedForces().registerFormation(&child, false);
    root.attachChild(&child);
    ASSERT_EQ(0, world.run("zones = usa:get_zones_count () home = usa:get_metropoly_zones_count () "
                           "formations = usa:get_formations_count () japanese = japan:get_formations_count ()"))
        << world.alerts();
    EXPECT_EQ(2, world.global("zones").getNumber());
    EXPECT_EQ(1, world.global("home").getNumber());
    EXPECT_EQ(2, world.global("formations").getNumber());
    EXPECT_EQ(0, world.global("japanese").getNumber());
}

// The children go with their parent; each formation is destroyed once.
TEST(SLPlayerScript, destroyingAllFormationsEmptiesTheRegisterAtOnce)
{
    PlayerScriptWorld world;
    world.bindPlayers();
    SLStrategist& forces = usaOf(world).getArmedForces();
    SLFormation& root = world.at(1500.0f, 500.0f, 0);
    SLFormation& child = world.at(1500.0f, 500.0f, 0);
    forces.registerFormation(&root, true);
    forces.registerFormation(&child, false);
    root.attachChild(&child);
    SLFormation& japanese = world.at(2500.0f, 500.0f, 1);
    world.ai->getPlayer(1)->getArmedForces().registerFormation(&japanese, true);
    // Ids are kept because a formation can be looked up by id even after it is gone, when a
    // reference would no longer be valid.
    const std::int32_t japaneseId = japanese.getId();

    ASSERT_EQ(0, world.run("usa:destroy_all_formations () left = usa:get_formations_count ()")) << world.alerts();

    // The script reads the count right after the destruction in the same run, so the register has
    // to be empty without waiting for an update.
    EXPECT_EQ(0, world.global("left").getNumber());
    EXPECT_TRUE(forces.getFormations().empty());
    EXPECT_NE(nullptr, SLFormation::find(japaneseId));
    EXPECT_TRUE(world.env.log.contains("SLDestroyFormation: SLPlayerScriptClass::test_destroyAllFormationsImpl"));
}

TEST(SLPlayerScript, destroyFormationDestroysTheOneAtOnceAndAStrangeIdChangesNothing)
{
    PlayerScriptWorld world;
    world.bindPlayers();
    SLFormation& doomed = world.at(1500.0f, 500.0f, 0);
    // The reference dangles once the script has run, so the id is taken first.
    const std::int32_t id = doomed.getId();
    // The second call has an id that no formation bears; the run must still end with 0.
    ASSERT_EQ(0, world.run("usa:destroy_formation (" + std::to_string(id) + ") usa:destroy_formation (99999)"))
        << world.alerts();
    EXPECT_EQ(nullptr, SLFormation::find(id));
    EXPECT_TRUE(world.env.log.contains("SLDestroyFormation: SLPlayerScriptClass::destroyFormationImpl"));
}

TEST(SLPlayerScript, theHomeZonesGoToTheNamedPlayerOrToNobodyAndThePlayersAreTold)
{
    struct Case
    {
        const char* name;
        std::uint8_t owner;
    };
    const Case cases[] = {{"nobody", 255}, {"Japan", 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlayerScriptWorld world;
        world.bindPlayers();
        // Zone2 is the USA's, but not of its home country.
        world.zone(1).setPlayer(0);
        ASSERT_EQ(0, world.run(std::string("usa:set_player_for_metropoly_zones ('") + c.name + "')"))
            << world.alerts();
        EXPECT_EQ(c.owner, world.zone(0).getPlayerId());
        EXPECT_EQ(0, world.zone(1).getPlayerId());
        // The player's own set of zones has to follow the change of owner: zone 0 is gone from it
        // and zone 1 stays.
        EXPECT_EQ(std::set<std::int32_t>{1}, usaOf(world).getZones());
        // Japan gains zone 0 only when named; with nobody as the owner, 255, the zone is in
        // neither player's set.
        EXPECT_EQ(c.owner == 1, world.ai->getPlayer(1)->getZones().count(0) != 0);
    }
}

namespace
{
// Counts one player's formations only, since the test must tell whose formation landed on which
// base.
std::size_t formationsOf(SLBase& base, std::uint8_t player)
{
    std::size_t count = 0;
    for (const SLFormation* formation : base.getFormations().getTargetsAs<SLFormation>())
        count += formation->getPlayerId() == player ? 1 : 0;
    return count;
}
}

TEST(SLPlayerScript, aFormationIsMadeOnANamedBaseOrOnTheCallersOwnMainBase)
{
    PlayerScriptWorld world;
    world.bindPlayers();
    // The second home base of the USA has the highest id.
    writeChildValue<StringAttribute>(world.zone(1).getConfig(), "Metropoly", "USA");
    world.siteAt(1, 1500.0f, 1000.0f);
    // The base is built from the zone's config, so the country and the site are written before
    // this call.
    world.zone(1).createBaseFromConfig();
    world.zone(1).setPlayer(0);
    world.baseOf(1).setOwner(0);
    const std::string second = world.baseOf(1).getName();
    ASSERT_EQ(0, world.run("stranger = usa:create_formation_on_base ('Division_usa', 'Atlantis') "
                           "nothing = usa:create_formation_on_base ('NoSuchTemplate', '" + second + "') "
                           "made = usa:create_formation_on_base ('Division_usa', '" + second + "') "
                           "madeId = made:get_id ()"))
        << world.alerts();
    // An unknown base and an unknown template both give nil, while the main base variant below
    // answers with true or false.
    EXPECT_TRUE(world.global("stranger").isNil());
    EXPECT_TRUE(world.global("nothing").isNil());
    const SLFormation* made = SLFormation::find(std::int32_t(world.global("madeId").getNumber()));
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(world.baseOf(1).getId(), made->getBaseId());
    EXPECT_EQ(0, made->getPlayerId());

    // The USA's capital is the first flagged base in id order; Japan's
    // formation still goes to Japan's own.
    ASSERT_EQ(0, world.run("atHome = usa:create_formation_on_main_base ('Division_usa') "
                           "japanAtHome = japan:create_formation_on_main_base ('Division_usa') "
                           "bad = usa:create_formation_on_main_base ('NoSuchTemplate')"))
        << world.alerts();
    EXPECT_TRUE(world.global("atHome").getBoolean());
    EXPECT_TRUE(world.global("japanAtHome").getBoolean());
    EXPECT_FALSE(world.global("bad").getBoolean());
    EXPECT_EQ(1u, formationsOf(world.baseOf(0), 0));
    // This is still the formation made by name above; the main base call added none here.
    EXPECT_EQ(1u, formationsOf(world.baseOf(1), 0));
    EXPECT_EQ(1u, formationsOf(world.baseOf(3), 1));
    EXPECT_EQ(0u, formationsOf(world.baseOf(0), 1));

    // With both home zones taken away the USA has no main base left, and the call answers false
    // instead of raising an error.
    world.zone(0).setPlayer(255);
    world.zone(1).setPlayer(255);
    ASSERT_EQ(0, world.run("homeless = usa:create_formation_on_main_base ('Division_usa')")) << world.alerts();
    EXPECT_FALSE(world.global("homeless").getBoolean());
}

// An attack takes the nearest free group of two levels at once, where a
// capture would look for a founder and gather an escort first.
TEST(SLPlayerScript, attackZoneStartsAnAttackTaskOnANamedZoneOnly)
{
    PlayerScriptWorld world;
    world.bindPlayers();
    SLFormation& group = world.at(1500.0f, 500.0f, 1);
    // The child gives the group its second level, which the attack asks for.
    group.attachChild(&world.force(1500.0f, 500.0f, 1, 1));
    // Called after attaching, so that the group's figures take in the child.
    group.updateParams();
    SLStrategist& forces = world.ai->getPlayer(1)->getArmedForces();
    forces.registerFormation(&group, true);
    ASSERT_EQ(0, world.run("japan:attack_zone ('Atlantis')")) << world.alerts();
    // An unknown zone name is passed over without an error and without a task.
    EXPECT_EQ(0u, forces.getTaskCount());

    ASSERT_EQ(0, world.run("japan:attack_zone ('Zone2')")) << world.alerts();
    ASSERT_EQ(1u, forces.getTaskCount());
    const SLAITask& task = *forces.getTasks().getTasks().front();
    EXPECT_EQ(SLZoneCaptureTask::TYPE_NAME, task.getTypeName());
    // No subtasks tells the attack from a capture, as both have the same task type; the group
    // itself is already marked as being on a task.
    EXPECT_TRUE(task.getSubtasks().empty());
    EXPECT_TRUE(forces.isZoneUnderCapture(1));
    EXPECT_EQ(FT_TASK, group.getTask());
}

TEST(SLPlayerScript, oilGoesIntoTheMainBaseAndTheResourcesAreReadByName)
{
    PlayerScriptWorld world;
    world.bindPlayers();
    SLEconomist& economist = usaOf(world).getEconomist();
    economist.getResources().getResource("Money") = 1234.0f;
    CargoHold& tank = *world.baseOf(0).getCargoStore(CargoHold::LIQUID);
    // The tank may already hold oil, so the test compares the difference and not the total.
    const float oilBefore = tank.getAmount("Resources", "Oil");
    ASSERT_EQ(0, world.run("usa:add_oil_on_main_base (50) money = usa:get_resources ('Money')")) << world.alerts();
    EXPECT_FLOAT_EQ(50.0f, tank.getAmount("Resources", "Oil") - oilBefore);
    EXPECT_FLOAT_EQ(1234.0f, float(world.global("money").getNumber()));

    // A resource name that is not known is an error whose text names it, unlike the unknown zones
    // and persons, which raise none.
    EXPECT_NE(0, world.run("gold = usa:get_resources ('Gold')"));
    EXPECT_NE(std::string::npos, world.alerts().find("Gold")) << world.alerts();
    ASSERT_EQ(0, world.run("iron = usa:get_resources ('Iron')"));
    EXPECT_TRUE(world.global("iron").isNumber());
}

TEST(SLPlayerScript, aMethodOfTheWrongShapeOrCalledWithADotIsALuaErrorAndTheScriptGoesOn)
{
    // With a dot the object is not passed, so the first argument lands in its place. The rest have
    // missing, surplus or wrongly typed arguments. In Lua 0/0 is not a number and 1/0 is infinity;
    // both have the number type and must be refused all the same.
    const char* const calls[] = {
        "usa.get_resources ('Money')",
        "usa.get_formations_count ()",
        "usa:get_resources ()",
        "usa:get_resources ({})",
        "usa:appoint_general_commander ()",
        "usa:add_to_production ('Ships.X.Y', 'many', 0)",
        "usa:create_formation_on_base ('Division_usa')",
        "usa:destroy_formation ('first')",
        "usa:attack_zone ()",
        "usa:add_oil_on_main_base ('lots')",
        "usa:add_oil_on_main_base (0/0)",
        "usa:add_to_production ('Ships.X.Y', 1, 1/0)",
        "usa:get_zones_count (1)",
    };
    // One world serves all the calls, so that damage done by one error would show in the calls
    // after it.
    PlayerScriptWorld world;
    world.bindPlayers();
    for (const char* call : calls)
    {
        SCOPED_TRACE(call);
        EXPECT_NE(0, world.run(call));
        // A good call after each bad one shows that the script state still works and the player
        // still has his one zone.
        ASSERT_EQ(0, world.run("zones = usa:get_zones_count ()"));
        EXPECT_EQ(1, world.global("zones").getNumber());
    }
}

/*
 * Checks how a strategist keeps its formations: one set of those it owns and a second of the root
 * formations among them, which are the ones stepped each minute. Both sets listen to their
 * members, so a destroyed formation drops out, and the end of a strategist takes its listeners
 * away. The first tests use FakeFormation to try the sets alone; later ones build a world with a
 * formation manager and work through SLMainAI, a script or a saved section. The formation step is
 * shared by the strategists, so a test that replaces it must put the previous one back.
 */
#include "SLAITestSupport.h"

#include "QMCC.h"
#include "SLFormationMapTestSupport.h"
#include "SLFormationPlayersTestSupport.h"
#include "SLFormationSampleWorld.h"
#include "SLMarkerTestSupport.h"
#include "SLMainAI.h"
#include "SLPlayer.h"
#include "SLStrategist.h"
#include "TrackingTarget.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A target with nothing but a key, enough to be linked into the strategist's sets without a
// formation manager or a map.
struct FakeFormation : TrackingTarget
{
    explicit FakeFormation(int id) : id(id) {}
    // The listeners are released here and not left to the base class, because once a base
    // destructor runs, getTrackingKey no longer reaches this override.
    ~FakeFormation() override { releaseListeners(); }
    int getTrackingKey() const override { return id; }
    int id;
};
}

TEST(SLStrategist, aFormationLeavesTheRootSetOnlyWhenItWasThere)
{
    SLAITestWorld world;
    SLMainAI ai;
    ai.createPlayer("USA");
    SLStrategist& forces = ai.getPlayer(0)->getArmedForces();
    FakeFormation root(3);
    FakeFormation child(4);
    forces.getFormations().link(&root);
    // The child is linked to the full set alone, so removing it as a root must fail although the
    // strategist owns it.
    forces.getFormations().link(&child);
    forces.getRootFormations().link(&root);
    EXPECT_FALSE(forces.removeRootFormation(&child));
    EXPECT_FALSE(forces.removeRootFormation(nullptr));
    EXPECT_TRUE(forces.removeRootFormation(&root));
    EXPECT_FALSE(forces.getRootFormations().contains(&root));
    // Removal has to work in both directions: the set forgets the formation, and the formation no
    // longer has the set as a listener. A listener left behind would still be told of the
    // formation's end.
    EXPECT_FALSE(root.hasListener(&forces.getRootFormations()));
    // Ceasing to be a root does not end ownership, so the full set still holds it.
    EXPECT_TRUE(forces.getFormations().contains(&root));
    EXPECT_FALSE(forces.removeRootFormation(&root));
}

TEST(SLStrategist, aDestroyedFormationDropsOutAndTheStrategistsEndUnlinksTheRest)
{
    SLAITestWorld world;
    // Declared outside the scope of the players so that it outlives them and can show which
    // listeners remain.
    FakeFormation kept(1);
    {
        SLMainAI ai;
        ai.createPlayer("USA");
        SLStrategist& forces = ai.getPlayer(0)->getArmedForces();
        {
            // Ends before the strategist does, while it is linked to both sets; its destructor
            // alone must empty them.
            FakeFormation lost(2);
            forces.getFormations().link(&lost);
            forces.getRootFormations().link(&lost);
        }
        EXPECT_TRUE(forces.getFormations().empty());
        EXPECT_TRUE(forces.getRootFormations().empty());
        forces.getFormations().link(&kept);
        EXPECT_EQ(1u, kept.listenerCount());
        EXPECT_EQ("FormLinks0", forces.getLinkName());
        EXPECT_EQ(nullptr, forces.getLinkBatch());
    }
    // The strategist went first this time, so its set had to take itself off the formation.
    // Otherwise the formation would keep a listener that no longer exists.
    EXPECT_EQ(0u, kept.listenerCount());
}

TEST(SLStrategist, readsItsPlayersLandingSuperiority)
{
    SLAITestWorld world;
    SLMainAI ai;
    ai.createPlayer("USA");
    ai.createPlayer("Japan");
    // Ids follow the order of creation, so 0 is USA and 1 is Japan. Both values are exact in
    // binary, which allows a plain comparison of floats.
    EXPECT_EQ(1.0f, ai.getPlayer(0)->getArmedForces().getLandingSuperiority());
    EXPECT_EQ(1.5f, ai.getPlayer(1)->getArmedForces().getLandingSuperiority());
}

namespace
{
// A calendar that grants one game minute each frame.
struct OneMinuteClock : SLGameClock
{
    std::int32_t getScale() const override { return 1; }
    double getGameDuration() const override { return 1.0; }
};

// Records which formations stepped, for as long as it lives.
struct RecordingFormationStep
{
    RecordingFormationStep()
    {
        // setFormationStep returns the step it replaces, which is kept for the destructor. While
        // the recorder lives the real step does not run, so formations are noted but do not move
        // on. The lambda holds `this`, hence the deleted copies and the need to restore the step
        // before the object is gone.
        previous = SLStrategist::setFormationStep([this](SLFormation& formation) { stepped.push_back(formation.getId()); });
    }
    ~RecordingFormationStep() { SLStrategist::setFormationStep(previous); }
    RecordingFormationStep(const RecordingFormationStep&) = delete;
    RecordingFormationStep& operator=(const RecordingFormationStep&) = delete;

    std::vector<std::int32_t> stepped;
    SLStrategist::FormationStep previous;
};
}

TEST(SLStrategist, theMinuteLoopStepsEachRootFormationOnceAMinuteAndNoChild)
{
    SLFormationTestWorld world;
    const std::unique_ptr<SLMainAI> ai = makeFormationTestPlayers(world);
    RecordingFormationStep steps;
    SLFormation& first = world.formation();
    SLFormation& second = world.formation();
    SLFormation& child = world.child(first, {});
    SLFormation& japanese = world.formation();
    // The second formation joins the player before the first, so the expected order below cannot
    // come from the order of joining.
    second.setPlayerId(0);
    first.setPlayerId(0);
    japanese.setPlayerId(1);
    // Makes sure that the child belongs to the player. Its absence from the recorded steps then
    // means that children are passed over, not that it was never known.
    ASSERT_TRUE(formationTestForces(*ai, 0).getFormations().contains(&child));

    const OneMinuteClock clock;
    ai->update(clock);
    ai->update(clock);
    // One round for each of the two updates: the formations of player 0 come first, in ascending
    // order of id, then the one of player 1.
    const std::vector<std::int32_t> expected = {first.getId(),    second.getId(), japanese.getId(),
                                                first.getId(),    second.getId(), japanese.getId()};
    EXPECT_EQ(expected, steps.stepped);
}

TEST(SLStrategist, aStepThatEndsAFormationLeavesItToTheEndOfThePlayersStep)
{
    SLFormationTestWorld world;
    const std::unique_ptr<SLMainAI> ai = makeFormationTestPlayers(world);
    SLFormation& killer = world.formation();
    SLFormation& victim = world.formation();
    killer.setPlayerId(0);
    victim.setPlayerId(0);
    std::vector<std::int32_t> stepped;
    // The lambda refers to locals of this test, so the previous step has to be back in place
    // before they go. The killer has the lower id and is stepped first, which means that the
    // victim is destroyed while its own turn is still to come.
    const SLStrategist::FormationStep previous = SLStrategist::setFormationStep([&](SLFormation& formation) {
        stepped.push_back(formation.getId());
        if (formation.getId() == killer.getId())
            world.formations->destroyFormation(victim.getId(), false);
    });
    // Read before the update, as the victim must not be touched afterwards.
    const std::int32_t victimId = victim.getId();
    ai->update(OneMinuteClock());
    SLStrategist::setFormationStep(previous);
    // The destroyed formation gets no turn, even though it was still a root when the minute began.
    EXPECT_EQ(std::vector<std::int32_t>{killer.getId()}, stepped);
    // By the end of the update the slot is free, so the removal is put off no further than that.
    EXPECT_EQ(nullptr, world.formations->getSlot(victimId));
}

TEST(SLStrategist, aDestroyedFormationDropsOutOfBothSets)
{
    SLFormationTestWorld world;
    const std::unique_ptr<SLMainAI> ai = makeFormationTestPlayers(world);
    SLFormation& formation = world.formation();
    formation.setPlayerId(0);
    SLStrategist& forces = formationTestForces(*ai, 0);
    ASSERT_TRUE(forces.getRootFormations().contains(&formation));
    // Destroyed outside a minute step and without a later update, so the sets must be empty as
    // soon as the call returns.
    world.formations->destroyFormation(formation.getId(), false);
    EXPECT_TRUE(forces.getFormations().empty());
    EXPECT_TRUE(forces.getRootFormations().empty());
}

TEST(SLStrategist, addNewFormationMakesAnUnplacedFormationOfThePlayer)
{
    struct Case
    {
        const char* what;
        std::uint8_t player;
        bool visible;
    };
    const Case cases[] = {{"the local player's is shown", 0, true}, {"an unseen enemy is hidden", 1, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFormationTestWorld world;
        const std::unique_ptr<SLMainAI> ai = makeFormationTestPlayers(world);
        // Contents of a child group and a cruiser: left to the filling.
        const ObjectAttributeRef contents =
            getChildObject(getChildObject(world.host.params, "FormationsContents", true), "Division_usa", true);
        // The prototype asks for a child group and a unit, yet the counts below stay 0. A
        // formation from addNewFormation is an empty shell, and a caller must not expect it to
        // hold what its prototype lists.
        const ObjectAttributeRef groupLine = getChildObject(contents, "Fighter_Group", true);
        writeChildValue<StringAttribute>(groupLine, "ChildTable", "Formations");
        writeChildValue<IntegerAttribute>(groupLine, "Count", 1);
        writeChildValue<IntegerAttribute>(getChildObject(contents, "Cruiser", true), "Count", 1);
        SLStrategist& forces = formationTestForces(*ai, c.player);
        SLFormation* formation = forces.addNewFormation("Division_usa");
        ASSERT_NE(nullptr, formation);
        EXPECT_EQ(0, formation->getChildsCount());
        EXPECT_EQ(0, formation->getUnitsCount());
        EXPECT_EQ(0, formation->getStaffCount());
        EXPECT_EQ("Division_usa", formation->getFormationTypeName());
        EXPECT_EQ(c.player, formation->getPlayerId());
        EXPECT_EQ(MovableFormation::SEA_PATH_PROFILE, formation->getPathProfileIndex());
        // Visibility follows the owner: shown for player 0, hidden for player 1, whose formation
        // has not been seen yet.
        EXPECT_EQ(c.visible, formation->isVisible());
        EXPECT_TRUE(forces.getFormations().contains(formation));
        EXPECT_TRUE(forces.getRootFormations().contains(formation));
        // No place is given to the call, so the formation carries NO_POSITION until it is set
        // down; createFormation, tested further below, does both.
        EXPECT_EQ(AbstractFormation::NO_POSITION, formation->getPosX());
    }
}

TEST(SLStrategist, addNewFormationOfAnUnknownPrototypeMakesNothing)
{
    SLFormationTestWorld world;
    const std::unique_ptr<SLMainAI> ai = makeFormationTestPlayers(world);
    SLStrategist& forces = formationTestForces(*ai, 0);
    EXPECT_EQ(nullptr, forces.addNewFormation("NoSuchPrototype"));
    // The last id is still -1, so the refused call has not used up an id either.
    EXPECT_EQ(-1, world.formations->getLastId());
    EXPECT_TRUE(forces.getFormations().empty());
}

TEST(SLStrategist, saveListsItsFormationsAscendingWithTheRunScriptsAndTasks)
{
    SLFormationTestWorld world;
    const std::unique_ptr<SLMainAI> ai = makeFormationTestPlayers(world);
    SLStrategist& forces = formationTestForces(*ai, 0);
    SLFormation& low = world.formation();
    SLFormation& middle = world.formation();
    SLFormation& high = world.formation();
    // A formation of the other player, which must not turn up in the saved list.
    world.formation().setPlayerId(1);
    // The formations join in the order high, low, middle and the scripts are added as b, then a,
    // so the ascending lists below must come from sorting and not from the order of entry.
    high.setPlayerId(0);
    low.setPlayerId(0);
    middle.setPlayerId(0);
    forces.addExecutedScript("zone_b");
    forces.addExecutedScript("zone_a");

    const ObjectAttributeRef player = makeObjectAttribute("0");
    ASSERT_TRUE(forces.save(player));
    const ObjectAttributeRef section = getChildObject(player, "Strategist", false);
    ASSERT_TRUE(section);
    // Each id is followed by the separator, the last one too, and the script names below are
    // written in the same way with semicolons.
    EXPECT_EQ("0_1_2_", getChildAttribute<StringAttribute>(section, "Formations", false)->readValue());
    EXPECT_EQ("zone_a;zone_b;", getChildAttribute<StringAttribute>(section, "ExecutedScripts", false)->readValue());
    // The Tasks object is written even when there are no tasks.
    const ObjectAttributeRef tasks = getChildObject(section, "Tasks", false);
    ASSERT_TRUE(tasks);
    EXPECT_EQ(0u, tasks->childCount());
}

TEST(SLStrategist, loadRefusesASectionThatIsMissingOrIncomplete)
{
    struct Case
    {
        const char* what;
        const char* xml;
        bool result;
        std::size_t formations;
        std::size_t scripts;
    };
    // A failed load is not undone: in the second case the result is false, but the formation read
    // before the missing scripts stays linked. In the third, id 5 names no formation and is passed
    // over without making the load fail.
    const Case cases[] = {
        {"no section", "<object name=\"0\"/>", false, 0, 0},
        {"formations but no scripts",
         "<object name=\"0\"><object name=\"Strategist\"><string name=\"Formations\" value=\"0_\"/></object></object>",
         false, 1, 0},
        {"an id naming no formation is skipped",
         "<object name=\"0\"><object name=\"Strategist\"><string name=\"Formations\" value=\"0_5_\"/>"
         "<string name=\"ExecutedScripts\" value=\"a;b;\"/><object name=\"Tasks\"/></object></object>",
         true, 1, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFormationTestWorld world;
        const std::unique_ptr<SLMainAI> ai = makeFormationTestPlayers(world);
        // The only formation in the manager, with id 0. It is given to no player, so a count of 1
        // can only come from the load.
        world.formation();
        SLStrategist& forces = formationTestForces(*ai, 0);
        const ObjectAttributeRef player(QMCC::parseText(std::string("<root>") + c.xml + "</root>"));
        ASSERT_TRUE(player);
        EXPECT_EQ(c.result, forces.load(player));
        EXPECT_EQ(c.formations, forces.getFormations().size());
        EXPECT_EQ(c.scripts, forces.getExecutedScripts().size());
    }
}

namespace
{
std::string strategistSavedText(const ObjectAttributeRef& tree)
{
    // Takes the whole tree it is given, so two saves can be compared in one step.
    return QMCC::saveTreeToText(AttributeRef(tree));
}
}

TEST(SLStrategist, createFormationPlacesAMarkedFormationOfThePlayer)
{
    struct Case
    {
        const char* what;
        std::uint8_t player;
        bool visible;
    };
    const Case cases[] = {{"the local player's is shown", 0, true}, {"an unseen enemy is hidden", 1, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFormationMapWorld world;
        const std::unique_ptr<SLMainAI> ai = makeFormationTestPlayers(world);
        SLStrategist& forces = formationTestForces(*ai, c.player);
        SLFormation* formation = forces.createFormation("Division_usa", 100.0f, 120.0f);
        ASSERT_NE(nullptr, formation);
        EXPECT_EQ(c.player, formation->getPlayerId());
        // Only the lowest bit is looked at; the other properties are free to differ.
        EXPECT_EQ(1, formation->getProperties() & 1);
        EXPECT_FLOAT_EQ(100.0f, formation->getPosX());
        EXPECT_FLOAT_EQ(120.0f, formation->getPosY());
        EXPECT_EQ(0, formation->getZoneId());
        // The link between zone and formation is checked from both ends: the formation knows its
        // zone id, and the zone lists the formation.
        EXPECT_TRUE(world.zones->getZone(0)->getFormations().contains(formation));
        EXPECT_EQ(c.visible, formation->isVisible());
        EXPECT_TRUE(forces.getRootFormations().contains(formation));
        EXPECT_EQ(1, formation->getNumber());
    }
}

TEST(SLStrategist, createFormationOfAnUnknownPrototypeOrOffTheMap)
{
    SLFormationMapWorld world;
    const std::unique_ptr<SLMainAI> ai = makeFormationTestPlayers(world);
    SLStrategist& forces = formationTestForces(*ai, 0);
    // Without a prototype there is nothing to build, so the result is null, a line goes to the log
    // and the sets stay as they were.
    EXPECT_EQ(nullptr, forces.createFormation("NoSuchPrototype", 100.0f, 100.0f));
    EXPECT_TRUE(world.env.log.contains("Can't create formation NoSuchPrototype"));
    EXPECT_TRUE(forces.getFormations().empty());

    // An x of 3000 lies off this map. The formation is made and owned all the same, just not
    // placed, so a pointer that is not null does not yet mean that it stands anywhere. A caller
    // has to look at the position for that.
    SLFormation* lost = forces.createFormation("Division_usa", 3000.0f, 100.0f);
    ASSERT_NE(nullptr, lost);
    EXPECT_EQ(AbstractFormation::NO_POSITION, lost->getPosX());
    EXPECT_TRUE(world.env.log.contains("cannot stand at"));
    EXPECT_TRUE(forces.getFormations().contains(lost));
}

TEST(SLStrategist, theScriptCreatesFormationsOfANamedPlayerOnly)
{
    SLFormationMapWorld world;
    const std::unique_ptr<SLMainAI> ai = makeFormationTestPlayers(world);
    ScriptContext& lua = *world.scripts.getCurrentContext();
    // The 0 covers four calls in one chunk, so an unknown player, an unknown prototype or a
    // coordinate that is out of range gives nil and raises no error. 1e300 is a valid Lua number
    // but far beyond the largest float, about 3.4e38.
    ASSERT_EQ(0, lua.doString("made = sl_create_formation ('Japan', 'Division_usa', 100, 120) "
                              "nobody = sl_create_formation ('Germany', 'Division_usa', 100, 120) "
                              "nothing = sl_create_formation ('usa', 'NoSuchPrototype', 100, 120) "
                              "huge = sl_create_formation ('usa', 'Division_usa', 1e300, 0)"));
    EXPECT_TRUE(lua.getGlobal("made").isTable());
    EXPECT_TRUE(lua.getGlobal("nobody").isNil());
    EXPECT_TRUE(lua.getGlobal("nothing").isNil());
    EXPECT_TRUE(lua.getGlobal("huge").isNil());
    // Of the four calls one made a formation, and it went to player 1; the refused calls for usa
    // left nothing behind.
    ASSERT_EQ(1u, formationTestForces(*ai, 1).getFormations().size());
    EXPECT_TRUE(formationTestForces(*ai, 0).getFormations().empty());

    // Arguments missing or of the wrong kinds are refused as Lua errors
    // before anything is made; the script goes on.
    for (const char* call : {"none = sl_create_formation ()", "table = sl_create_formation ('usa', {}, 1, 2)",
                             "corner = sl_create_formation ('usa', 'Division_usa', 'x', 2)"})
        EXPECT_NE(0, lua.doString(call)) << call;
    EXPECT_TRUE(formationTestForces(*ai, 0).getFormations().empty());
    // The context still works after the errors above, and a correct call succeeds for the same
    // player.
    ASSERT_EQ(0, lua.doString("again = sl_create_formation ('usa', 'Division_usa', 100, 120)"));
    EXPECT_TRUE(lua.getGlobal("again").isTable());
}

TEST(SLStrategist, saveLoadSaveGivesTheSameSection)
{
    SLFormationSampleWorld world;
    SLStrategist& forces = world.ai->getPlayer(0)->getArmedForces();
    SLFormation& root = world.formation("Fleet_usa");
    // A ship inside a child formation, so that the save has to carry the nesting and not just the
    // roots.
    world.child(root, {world.unit("Ships.SampleTanker")});
    SLFormation& other = world.formation("Division_usa");
    other.addUnit(world.unit("Ships.SampleCruiser"), false);
    other.setTask(FT_MARCH);
    other.setPlayerId(0);
    root.setPlayerId(0);
    root.updateParams();
    other.updateParams();
    forces.addExecutedScript("capture_wake");
    const std::size_t listed = forces.getFormations().size();
    // The id is kept because `other` ends with its manager below, and the loaded formation is
    // found again by it.
    const std::int32_t marching = other.getId();
    ASSERT_EQ(3u, listed);

    const ObjectAttributeRef campaign = makeObjectAttribute("Campaign");
    const ObjectAttributeRef player = makeObjectAttribute("0");
    world.formations->save(campaign);
    ASSERT_TRUE(forces.save(player));
    EXPECT_EQ("0_1_2_", getChildAttribute<StringAttribute>(getChildObject(player, "Strategist", false), "Formations",
                                                           false)->readValue());

    // The strategists go before the formations, and both are made anew, so what the checks below
    // find must have come from the saved trees.
    world.ai.reset();
    world.formations.reset();
    world.formations = std::make_unique<SLFormationManager>();
    world.ai = std::make_unique<SLMainAI>();
    // Created in the same order as before, since the players' ids follow from it and the section
    // belongs to player 0.
    world.ai->createPlayer("usa");
    world.ai->createPlayer("japan");
    world.ai->setMyPlayer("usa");
    // The manager has to bring back the formations first, because the strategist's section holds
    // no more than their ids.
    ASSERT_TRUE(world.formations->load(campaign));
    ASSERT_TRUE(world.formations->loadFormations(campaign));
    SLStrategist& loaded = world.ai->getPlayer(0)->getArmedForces();
    ASSERT_TRUE(loaded.load(player));
    EXPECT_EQ(listed, loaded.getFormations().size());
    // The saved list names three formations without telling roots from children. The two roots are
    // worked out from the loaded formations, where the child has its parent again.
    EXPECT_EQ(2u, loaded.getRootFormations().size());
    EXPECT_EQ(FT_MARCH, world.made(marching).getTask());
    // The tanker counts for formation 0 although it sits in the child.
    EXPECT_EQ(1, world.made(0).getShipCount());

    const ObjectAttributeRef again = makeObjectAttribute("0");
    ASSERT_TRUE(loaded.save(again));
    // A value lost or altered on the way through the load shows as a difference between the two
    // texts.
    EXPECT_EQ(strategistSavedText(player), strategistSavedText(again));
}

TEST(SLStrategist, loadGivesRootFormationsNewMarkersAndHidesUnseenEnemies)
{
    MarkerBoard board;
    board.host.params = makeObjectAttribute("GameParams");
    const ObjectAttributeRef type = getChildObject(getChildObject(board.host.params, "Formations", true), "Division_usa", true);
    writeChildValue<StringAttribute>(type, "FishType", "Surface");
    std::unique_ptr<SLFormationManager> manager = std::make_unique<SLFormationManager>();
    SLFormation& root = *manager->createEmptyFormation(type);
    SLFormation& child = *manager->createEmptyFormation(type);
    SLFormation& enemy = *manager->createEmptyFormation(type);
    root.attachChild(&child);
    root.setPlayerId(0);
    enemy.setPlayerId(1);
    root.setPosition(200.0f, 200.0f);
    enemy.setPosition(300.0f, 300.0f);
    root.show();
    // The enemy is shown before the save, so finding it hidden afterwards is the work of the load.
    enemy.show();
    ASSERT_NE(-1, root.getFishId());

    const ObjectAttributeRef campaign = makeObjectAttribute("Campaign");
    const ObjectAttributeRef players = makeObjectAttribute("Players");
    manager->save(campaign);
    for (std::uint8_t player : {0, 1})
        ASSERT_TRUE(board.ai->getPlayer(player)->save(players));
    // Ending the manager destroys its formations, which drop out of the players' sets. The same
    // players can therefore load into sets that are empty again.
    manager.reset();
    manager = std::make_unique<SLFormationManager>();
    ASSERT_TRUE(manager->load(campaign));
    ASSERT_TRUE(manager->loadFormations(campaign));
    for (std::uint8_t player : {0, 1})
        ASSERT_TRUE(board.ai->getPlayer(player)->getArmedForces().load(
            getChildObject(players, std::to_string(player), false)));

    SLFormation& loadedRoot = *manager->getFormation(0);
    SLFormation& loadedChild = *manager->getFormation(1);
    SLFormation& loadedEnemy = *manager->getFormation(2);
    ASSERT_NE(nullptr, loadedRoot.getFish());
    EXPECT_TRUE(loadedRoot.getFish()->isVisible());
    // A child gets no marker of its own, and -1 says so.
    EXPECT_EQ(-1, loadedChild.getFishId());
    // The unseen enemy does get a marker, but a hidden one. Formation and marker are checked
    // separately, since both have to be out of sight.
    ASSERT_NE(nullptr, loadedEnemy.getFish());
    EXPECT_FALSE(loadedEnemy.isVisible());
    EXPECT_FALSE(loadedEnemy.getFish()->isVisible());
    EXPECT_TRUE(formationTestForces(*board.ai, 0).getRootFormations().contains(&loadedRoot));
    // The child must come back into the full set alone; as a root it would be stepped by itself in
    // the minute loop.
    EXPECT_FALSE(formationTestForces(*board.ai, 0).getRootFormations().contains(&loadedChild));
    EXPECT_TRUE(formationTestForces(*board.ai, 0).getFormations().contains(&loadedChild));
    EXPECT_TRUE(formationTestForces(*board.ai, 1).getRootFormations().contains(&loadedEnemy));
    manager.reset();
}

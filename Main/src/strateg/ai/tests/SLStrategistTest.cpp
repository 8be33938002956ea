#include "SLAITestSupport.h"

#include "QMCC.h"
#include "SLFormationPlayersTestSupport.h"
#include "SLMainAI.h"
#include "SLPlayer.h"
#include "SLStrategist.h"
#include "TrackingTarget.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct FakeFormation : TrackingTarget
{
    explicit FakeFormation(int id) : id(id) {}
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
    forces.getFormations().link(&child);
    forces.getRootFormations().link(&root);
    EXPECT_FALSE(forces.removeRootFormation(&child));
    EXPECT_FALSE(forces.removeRootFormation(nullptr));
    EXPECT_TRUE(forces.removeRootFormation(&root));
    EXPECT_FALSE(forces.getRootFormations().contains(&root));
    EXPECT_FALSE(root.hasListener(&forces.getRootFormations()));
    EXPECT_TRUE(forces.getFormations().contains(&root));
    EXPECT_FALSE(forces.removeRootFormation(&root));
}

TEST(SLStrategist, aDestroyedFormationDropsOutAndTheStrategistsEndUnlinksTheRest)
{
    SLAITestWorld world;
    FakeFormation kept(1);
    {
        SLMainAI ai;
        ai.createPlayer("USA");
        SLStrategist& forces = ai.getPlayer(0)->getArmedForces();
        {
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
    EXPECT_EQ(0u, kept.listenerCount());
}

TEST(SLStrategist, readsItsPlayersLandingSuperiority)
{
    SLAITestWorld world;
    SLMainAI ai;
    ai.createPlayer("USA");
    ai.createPlayer("Japan");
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
    second.setPlayerId(0);
    first.setPlayerId(0);
    japanese.setPlayerId(1);
    ASSERT_TRUE(formationTestForces(*ai, 0).getFormations().contains(&child));

    const OneMinuteClock clock;
    ai->update(clock);
    ai->update(clock);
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
    const SLStrategist::FormationStep previous = SLStrategist::setFormationStep([&](SLFormation& formation) {
        stepped.push_back(formation.getId());
        if (formation.getId() == killer.getId())
            world.formations->destroyFormation(victim.getId(), false);
    });
    const std::int32_t victimId = victim.getId();
    ai->update(OneMinuteClock());
    SLStrategist::setFormationStep(previous);
    EXPECT_EQ(std::vector<std::int32_t>{killer.getId()}, stepped);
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
        SLStrategist& forces = formationTestForces(*ai, c.player);
        SLFormation* formation = forces.addNewFormation("Division_usa");
        ASSERT_NE(nullptr, formation);
        EXPECT_EQ("Division_usa", formation->getFormationTypeName());
        EXPECT_EQ(c.player, formation->getPlayerId());
        EXPECT_EQ(MovableFormation::SEA_PATH_PROFILE, formation->getPathProfileIndex());
        EXPECT_EQ(c.visible, formation->isVisible());
        EXPECT_TRUE(forces.getFormations().contains(formation));
        EXPECT_TRUE(forces.getRootFormations().contains(formation));
        EXPECT_EQ(AbstractFormation::NO_POSITION, formation->getPosX());
    }
}

TEST(SLStrategist, addNewFormationOfAnUnknownPrototypeMakesNothing)
{
    SLFormationTestWorld world;
    const std::unique_ptr<SLMainAI> ai = makeFormationTestPlayers(world);
    SLStrategist& forces = formationTestForces(*ai, 0);
    EXPECT_EQ(nullptr, forces.addNewFormation("NoSuchPrototype"));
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
    world.formation().setPlayerId(1);
    high.setPlayerId(0);
    low.setPlayerId(0);
    middle.setPlayerId(0);
    forces.addExecutedScript("zone_b");
    forces.addExecutedScript("zone_a");

    const ObjectAttributeRef player = makeObjectAttribute("0");
    ASSERT_TRUE(forces.save(player));
    const ObjectAttributeRef section = getChildObject(player, "Strategist", false);
    ASSERT_TRUE(section);
    EXPECT_EQ("0_1_2_", getChildAttribute<StringAttribute>(section, "Formations", false)->readValue());
    EXPECT_EQ("zone_a;zone_b;", getChildAttribute<StringAttribute>(section, "ExecutedScripts", false)->readValue());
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
        world.formation();
        SLStrategist& forces = formationTestForces(*ai, 0);
        const ObjectAttributeRef player(QMCC::parseText(std::string("<root>") + c.xml + "</root>"));
        ASSERT_TRUE(player);
        EXPECT_EQ(c.result, forces.load(player));
        EXPECT_EQ(c.formations, forces.getFormations().size());
        EXPECT_EQ(c.scripts, forces.getExecutedScripts().size());
    }
}

/*
 * Checks what happens to formations under way when a base changes hands. LostBaseWorld gives the
 * user both bases, the tests queue orders towards Base2 or its zone, and then the base passes to
 * japan through setPlayerId or the loss is reported straight to a player's forces through
 * onBaseLost. The results are read back from the action queues and, for founders, from the number
 * of tasks the forces still hold.
 */
#include "SLStrategist.h"

#include "FoundBaseAction.h"
#include "SLAITask.h"
#include "GoToBaseAction.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLMainAI.h"
#include "SLPlayer.h"
#include "SLRandom.h"
#include "SLUnitManager.h"
#include "SLZone.h"
#include "SLZoneManager.h"
#include "SLZoneTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// A task carried out by one formation.
struct FormationTask : SLAITask
{
    explicit FormationTask(AbstractFormation& formation) : formation(formation) {}
    std::string getTypeName() const override { return "FormationTask"; }
    // Does nothing by itself, so a task that disappears in a test was dropped by the forces
    // holding it.
    bool update() override { return false; }
    // Ties the task to its formation. The task holds only a reference and does not own the
    // formation, so this must not be used once the formation is gone.
    AbstractFormation* getFormation() const override { return &formation; }
    AbstractFormation& formation;
};

// The user owns both zones (Base1, its main base, and Base2); japan takes
// Base2.  Formations have no units and stand off the map.
struct LostBaseWorld : ZoneTestWorld
{
    LostBaseWorld()
    {
        makePlayers();
        ai->setMyPlayer("usa");
        bases = std::make_unique<SLBaseManager>(getChildObject(host.params, "Bases", false));
        makeZones();
        ai->init();
        ai->getPlayer(0)->addZone(1);
        main = bases->getBase(ai->getPlayer(0)->getMainBaseId());
        lost = bases->getBase(zones->getZone(1)->getBaseId());
        // The base's owner is set apart from the zone's, so that Base2 is the user's before a test
        // takes it away.
        lost->setOwner(0);
    }
    ~LostBaseWorld()
    {
        // Formations go first, then units, then bases, all while the players and zones of the
        // underlying world still exist.
        formations.reset();
        units.reset();
        bases.reset();
    }
    // A root of the player whose queue heads for the base.
    SLFormation& boundFor(std::uint8_t player, const SLBase& base, bool transporter = false)
    {
        SLFormation& made = *formations->createEmptyFormation(ObjectAttributeRef());
        made.setPlayerId(player);
        made.setTransporter(transporter);
        // The order names the base by id, so a test can read the goal back as a number and see
        // whether it was changed.
        made.addAction(std::make_unique<GoToBaseAction>(&made, base.getId()), false);
        return made;
    }
    static std::int32_t goal(const SLFormation& formation)
    {
        // Gives -1 when no such order is queued, which keeps a removed order apart from a
        // redirected one.
        const auto* going = dynamic_cast<const GoToBaseAction*>(formation.findAction(GoToBaseAction::NAME));
        return going != nullptr ? going->getBaseId() : -1;
    }

    // Declared ahead of the managers, so it is constructed before them and destroyed after them.
    SLRandom random{1};
    std::unique_ptr<SLBaseManager> bases;
    std::unique_ptr<SLUnitManager> units = std::make_unique<SLUnitManager>();
    std::unique_ptr<SLFormationManager> formations = std::make_unique<SLFormationManager>();
    SLBase* main = nullptr;
    SLBase* lost = nullptr;
};
}

// Sets up one formation for each reason to turn away or to keep going, then lets the base change
// hands once and compares all the queues. Turning away takes a formation of the losing player that
// is bound for this base, is not lying on a base and is not a child.
TEST(SLStrategist, formationsOfTheOtherPlayersBoundForALostBaseTurnAway)
{
    LostBaseWorld world;
    ASSERT_NE(nullptr, world.main);
    ASSERT_NE(nullptr, world.lost);
    ASSERT_NE(world.main, world.lost);
    SLFormation& transporter = world.boundFor(0, *world.lost, true);
    SLFormation& warship = world.boundFor(0, *world.lost);
    SLFormation& elsewhere = world.boundFor(0, *world.main);
    SLFormation& lying = world.boundFor(0, *world.lost);
    lying.setBaseId(world.main->getId());
    SLFormation& child = world.boundFor(0, *world.lost);
    // Attached after its own order was queued, so the child still has a goal of its own that must
    // stay as it was.
    warship.attachChild(&child);
    SLFormation& taker = world.boundFor(1, *world.lost);

    // The takeover is the only trigger; no formation or player is updated between it and the
    // checks.
    world.lost->setPlayerId(1);

    struct Case
    {
        const char* what;
        const SLFormation& formation;
        std::int32_t goal;
        bool unloads;
    };
    // With Base2 gone the user has only Base1 left, so the main base and the nearest base are the
    // same one here. The unload order is what tells the transporter's row from the warship's.
    const Case cases[] = {
        {"a transporter goes to unload at the main base", transporter, world.main->getId(), true},
        {"another formation goes to the nearest base", warship, world.main->getId(), false},
        {"a formation bound elsewhere", elsewhere, world.main->getId(), false},
        {"a formation lying on a base", lying, world.lost->getId(), false},
        {"a child", child, world.lost->getId(), false},
        {"the new owner's", taker, world.lost->getId(), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.goal, LostBaseWorld::goal(c.formation));
        EXPECT_EQ(c.unloads, c.formation.findAction("UnloadCargo") != nullptr);
    }
}

// A formation that cannot be redirected must keep even an order to the lost base, and a
// transporter must not get an unload order without a new goal.
TEST(SLStrategist, aFormationWithNowhereToGoKeepsItsOrders)
{
    LostBaseWorld world;
    SLFormation& japanese = world.boundFor(1, *world.lost, true);
    // Japan's only base is the one it loses.
    world.ai->getPlayer(1)->getArmedForces().onBaseLost(*world.lost);
    EXPECT_EQ(world.lost->getId(), LostBaseWorld::goal(japanese));
    EXPECT_EQ(nullptr, japanese.findAction("UnloadCargo"));
}

// Unlike a formation bound for a base, a founder gets no new goal: its queue is emptied and its
// task is dropped from the forces.
TEST(SLStrategist, aFounderBoundForTheLostBasesZoneStopsAndGivesUpItsTask)
{
    LostBaseWorld world;
    struct Founder
    {
        const char* what;
        std::uint8_t player;
        std::int32_t zone;
        bool onBase;
        bool stops;
    };
    // Each of the last three rows changes one condition of the first: the zone, lying on a base,
    // or the player.
    const Founder founders[] = {
        {"a founder at sea bound for the zone", 0, 1, false, true},
        {"a founder bound for another zone", 0, 2, false, false},
        {"a founder lying on a base", 0, 1, true, false},
        {"the new owner's founder", 1, 1, false, false},
    };
    std::vector<SLFormation*> made;
    for (const Founder& f : founders)
    {
        SLFormation& formation = *world.formations->createEmptyFormation(ObjectAttributeRef());
        formation.setPlayerId(f.player);
        formation.addAction(std::make_unique<FoundBaseAction>(&formation, f.zone), false);
        if (f.onBase)
            formation.setBaseId(world.main->getId());
        made.push_back(&formation);
    }
    SLStrategist& forces = world.ai->getPlayer(0)->getArmedForces();
    // Only the first three founders belong to player 0, so only they get tasks in that player's
    // forces. The fourth is player 1's and has none.
    for (std::size_t k = 0; k < 3; ++k)
        forces.addTask(std::make_unique<FormationTask>(*made[k]));

    world.lost->setPlayerId(1);

    for (std::size_t k = 0; k < made.size(); ++k)
    {
        SCOPED_TRACE(founders[k].what);
        EXPECT_EQ(founders[k].stops, made[k]->findAction(FoundBaseAction::NAME) == nullptr);
        if (founders[k].stops)
        {
            // Checks that the founding order was not exchanged for another one.
            EXPECT_EQ(0u, made[k]->getActionCount());
        }
    }
    // Only the stopped founder's task is given up.
    EXPECT_EQ(2u, forces.getTaskCount());
}

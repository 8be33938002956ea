/*
 * Builds small worlds with two players and checks which zone and doer a capture task picks, what
 * its steps order and what its saved record restores. The choice falls in the task's constructor,
 * which also marks the doer FT_TASK, so sites, bases, men and fuel that should sway it are set up
 * before the task is made. Changes made after that are seen by update(), which answers true once
 * the task is over. Marks stay on the formations, so tests that make several tasks in one world
 * set them back to FT_NONE between rounds.
 */
#include "SLZoneCaptureTestWorld.h"

#include "FoundBaseAction.h"
#include "GoToPointAction.h"
#include "QMCC.h"
#include "SLUnit.h"

#include "OgreExt/Math.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace zone_capture_task_test
{
constexpr std::uint8_t USA = 0;   // the local player
constexpr std::uint8_t JAPAN = 1; // the computer
constexpr std::int32_t TARGET = 1;

// Gives -1 for a task without a doer, so "nobody was fit" can be compared in the same check as a
// formation's id.
std::int32_t doerId(const SLZoneCaptureTask& task)
{
    return task.getDoer() != nullptr ? task.getDoer()->getId() : -1;
}

// An escort shows as exactly one subtask of the forces type. The size is tested first, so an empty
// list is never indexed, and a second subtask makes the answer false as well.
bool hasForcesSubtask(const SLAITask& task)
{
    const std::vector<SLAITask*> subtasks = task.getSubtasks().getTasks();
    return subtasks.size() == 1 && subtasks[0]->getTypeName() == SLForcesAccumulationTask::TYPE_NAME;
}

// With no formation given, the task searches for itself. Both groups are fit until the case spoils
// the nearer one, so a change of choice can come from that one defect alone.
TEST(SLZoneCaptureTask, anAttackTakesTheNearestFitGroupOfTwoLevelsAndGathersNoEscort)
{
    struct Case
    {
        const char* what;
        // Runs when both groups stand but before the task is made, because the constructor has
        // already chosen by the time it returns.
        std::function<void(CaptureWorld&, SLFormation& near)> spoil;
        bool nearChosen;
    };
    const Case cases[] = {
        {"the nearer group is fit", [](CaptureWorld&, SLFormation&) {}, true},
        {"the nearer group is busy", [](CaptureWorld&, SLFormation& near) { near.setRole(2); }, false},
        {"the nearer group is a transporter", [](CaptureWorld&, SLFormation& near) { near.setTransporter(true); },
         false},
        {"the nearer group has no fuel",
         [](CaptureWorld& w, SLFormation& near) {
             // Emptying the first unit is enough to rule the whole group out. The fuel is set on
             // the unit, so updateParams() has to follow for the formation to take it into
             // account.
             w.get(near.getAllUnits().front())->setFuel(0.0f);
             near.updateParams();
         },
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CaptureWorld world;
        world.site(TARGET, TASK_ZONE_X, 100);
        // A fit formation of one level nearer still is no choice.
        world.force(TASK_ZONE_X, 150, JAPAN, 1);
        // The farther group is made before the nearer one, so the first case cannot pass by taking
        // whichever fit group was made first.
        SLFormation& far = world.group(100, 100, JAPAN);
        SLFormation& near = world.group(TASK_ZONE_X, 400, JAPAN);
        c.spoil(world, near);
        SLZoneCaptureTask task(world.player(JAPAN), TARGET, "attack", nullptr);
        const SLFormation& chosen = c.nearChosen ? near : far;
        EXPECT_EQ(chosen.getId(), doerId(task));
        EXPECT_EQ(FT_TASK, chosen.getTask());
        EXPECT_TRUE(task.getSubtasks().empty());
    }
}

// Founding takes 400 engineers aboard, and a base keeps 400 for itself. With 100 aboard and 700
// ashore the base can spare 300, which just fills the need; with none aboard and 500 ashore it can
// spare 100, and the formation is passed over.
TEST(SLZoneCaptureTask, aFreeZonesFounderIsTheFirstWithFourHundredEngineersAboardOrLoadableFromItsBase)
{
    struct Case
    {
        const char* what;
        std::int32_t aboard;
        bool onBase;
        std::int32_t ashore;
        bool chosen;
    };
    const Case cases[] = {
        {"400 aboard", 400, false, 0, true},
        {"399 aboard at sea", 399, false, 0, false},
        {"the base can spare 400", 0, true, 800, true},
        {"the base can spare only 100", 0, true, 500, false},
        {"the base can spare 300 more", 100, true, 700, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CaptureWorld world;
        world.site(TARGET, TASK_ZONE_X, 100);
        SLBase& home = world.baseAt("Home", 100, 100, JAPAN);
        home.getMen().addMen(CAPTURE_ENGINEERS, 0, c.ashore, 0.5f);
        // A busy formation before it with engineers enough is passed over.
        SLFormation& busy = world.force(100, 200, JAPAN, 1);
        world.addMen(busy, CAPTURE_ENGINEERS, 400);
        // The march alone makes this formation unfit, since its 400 engineers would otherwise be
        // enough.
        busy.setTask(FT_MARCH);
        SLFormation& candidate = world.force(100, 100, JAPAN, 1);
        world.addMen(candidate, CAPTURE_ENGINEERS, c.aboard);
        // Being on the base is what opens its engineers to the formation. It must be settled
        // before the task is made, because the loading is part of the choice.
        if (c.onBase)
            world.onBase(candidate, home);
        SLZoneCaptureTask task(world.player(JAPAN), TARGET, "capture", nullptr);
        EXPECT_EQ(c.chosen ? candidate.getId() : -1, doerId(task));
        // A formation that was looked at and refused must not keep the task's mark, or later
        // searches would take it for busy.
        EXPECT_EQ(c.chosen ? FT_TASK : FT_NONE, candidate.getTask());
        const std::int32_t aboard = world.menAboard(candidate, CAPTURE_ENGINEERS);
        const std::int32_t ashore = home.getMen().getKindCount(CAPTURE_ENGINEERS);
        if (c.chosen)
        {
            EXPECT_EQ(SLZoneCaptureTask::FOUNDING_ENGINEERS, aboard);
        }
        // In the last case 100 + 700 becomes 400 + 400. The sum is checked for refused formations
        // too, so a failed attempt to load may not lose anyone either.
        EXPECT_EQ(c.aboard + c.ashore, aboard + ashore) << "no engineer is lost or made";
        if (c.onBase)
        {
            // Holds for the refused case as well: of the 500 ashore, at least 400 must still be
            // there.
            EXPECT_LE(SLZoneCaptureTask::FOUNDING_ENGINEERS, ashore) << "the base keeps engineers to found one";
        }
        // The computer's capture gathers its escort as soon as it has a doer, and gathers none
        // without one.
        EXPECT_EQ(c.chosen, hasForcesSubtask(task));
        if (!c.chosen)
        {
            EXPECT_TRUE(task.update()) << "a task without doer ends at its first step";
        }
    }
}

// Against a defended zone it is the room for passengers that counts, not the men already aboard:
// the party carries 30 soldiers in each case, yet is accepted when its full room equals the number
// of defenders and refused when they are one more.
TEST(SLZoneCaptureTask, anOwnedZonesPartyIsFilledWithPreparedSoldiersWhenItsRoomMatchesTheDefenders)
{
    struct Case
    {
        const char* what;
        std::int32_t defenders;
        bool baseless;
        bool chosen;
    };
    const Case cases[] = {
        {"room for every defender", CRUISER_PASSENGERS, false, true},
        {"one defender too many", CRUISER_PASSENGERS + 1, false, false},
        {"a zone without a base has nobody to defend it", 0, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CaptureWorld world;
        if (c.baseless)
            world.site(TARGET, TASK_ZONE_X, 100, USA);
        else
            world.ownedBase(TARGET, TASK_ZONE_X, 100, USA, c.defenders);
        // Transporters may found bases but never land against defenders.
        SLFormation& transporter = world.force(100, 300, JAPAN, 1);
        // The transporter is made before the party, so an order of search that ignored the flag
        // would meet it first.
        transporter.setTransporter(true);
        SLFormation& party = world.force(100, 100, JAPAN, 1);
        world.addMen(party, CAPTURE_SOLDIERS, 30);
        SLZoneCaptureTask task(world.player(JAPAN), TARGET, "capture", nullptr);
        EXPECT_EQ(FT_NONE, transporter.getTask());
        EXPECT_EQ(c.chosen ? party.getId() : -1, doerId(task));
        // A chosen party is filled up to its last place. The test gives Japan no base of its own,
        // so these men are not drawn from a garrison as the founding engineers are. A refused
        // party keeps its 30.
        EXPECT_EQ(c.chosen ? CRUISER_PASSENGERS : 30, world.menAboard(party, CAPTURE_SOLDIERS));
        if (c.chosen)
        {
            // The 30 men put aboard by the test do not count under level 1, as the refused case
            // shows, so a number above zero here must come from the filling.
            EXPECT_LT(0, world.menAboard(party, CAPTURE_SOLDIERS, 1)) << "the new men are prepared";
        }
        else
        {
            EXPECT_EQ(0, world.menAboard(party, CAPTURE_SOLDIERS, 1));
        }
    }
}

// A formation handed over by the caller skips the search and its demands: no engineers or soldiers
// are put aboard here, and it is still taken.
TEST(SLZoneCaptureTask, aGivenFormationIsTheDoerWhateverItCarriesAndOnlyTheComputerGathersAnEscort)
{
    struct Case
    {
        std::uint8_t player;
        const char* kind;
        bool escort;
    };
    // The second and third case each change one thing of the first, the kind or the player, and
    // either change alone is enough to drop the escort.
    const Case cases[] = {{JAPAN, "capture", true}, {JAPAN, "attack", false}, {USA, "capture", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.kind) + " for player " + std::to_string(c.player));
        CaptureWorld world;
        world.site(TARGET, TASK_ZONE_X, 100);
        SLFormation& given = world.at(100, 100, c.player);
        SLZoneCaptureTask task(world.player(c.player), TARGET, c.kind, &given);
        EXPECT_EQ(given.getId(), doerId(task));
        EXPECT_EQ(FT_TASK, given.getTask());
        EXPECT_EQ(c.escort, hasForcesSubtask(task));
    }
}

// Each case makes a sound task, alters the world and then takes a single step. Ending must leave
// the doer without actions, task or role; going on must leave it with its orders and its role.
TEST(SLZoneCaptureTask, eachStepSendsTheDoerToFoundTheBaseUntilTheTaskEndsAndThenFreesIt)
{
    struct Case
    {
        const char* what;
        std::uint8_t player;
        // Called between the constructor and update(), so it plays the part of what happens in the
        // world while a task is running.
        std::function<void(CaptureWorld&, SLFormation& doer)> prepare;
        bool finished;
        std::vector<std::string> actions;
        std::int32_t properties = 0;
    };
    // The order is part of the check: the doer has to arrive before it can found the base.
    const std::vector<std::string> founding = {GoToPointAction::NAME, FoundBaseAction::NAME};
    const Case cases[] = {
        {"a free zone and an idle doer", USA, [](CaptureWorld&, SLFormation&) {}, false, founding},
        {"a doer still busy waits",
         USA,
         [](CaptureWorld&, SLFormation& doer) {
             // The expected list holds this one move and nothing more, so the step neither
             // replaced the order nor queued the founding behind it.
             doer.addAction(std::make_unique<GoToPointAction>(&doer, Ogre::Vector2(300, 300), 1), false);
         },
         false,
         {GoToPointAction::NAME}},
        {"an enemy zone in war", JAPAN,
         [](CaptureWorld& w, SLFormation&) {
             // Both calls are needed. An enemy owner without a war ends the task, as the test of
             // the zone in peace shows.
             w.zone(TARGET).setPlayer(USA);
             w.player(JAPAN)->beginWar();
         },
         false, founding},
        {"the zone became the player's", USA, [](CaptureWorld& w, SLFormation&) { w.zone(TARGET).setPlayer(USA); },
         true, {}},
        {"the doer fought at a base", USA, [](CaptureWorld&, SLFormation& doer) { doer.setProperties(9); }, true, {}, 1},
        {"a computer's unready doer against an enemy zone", JAPAN,
         [](CaptureWorld& w, SLFormation& doer) {
             // The war is begun so that peace cannot be what ends the task; what remains is the
             // doer without fuel.
             w.zone(TARGET).setPlayer(USA);
             w.player(JAPAN)->beginWar();
             w.get(doer.getAllUnits().front())->setFuel(0.0f);
             doer.updateParams();
         },
         true, {}},
        {"a local unready doer against a free zone", USA,
         [](CaptureWorld& w, SLFormation& doer) {
             w.get(doer.getAllUnits().front())->setFuel(0.0f);
             doer.updateParams();
         },
         false, founding},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CaptureWorld world;
        world.site(TARGET, TASK_ZONE_X, 100);
        SLFormation& doer = world.force(100, 100, c.player, 1);
        // A role other than zero makes the release visible: it is 0 after the end and still 4
        // while the task goes on.
        doer.setRole(4);
        SLZoneCaptureTask task(world.player(c.player), TARGET, "attack", &doer);
        c.prepare(world, doer);
        EXPECT_EQ(c.finished, task.update());
        EXPECT_EQ(c.actions, actionNames(doer));
        // Orders mark the doer as marching; only the end of the task frees it.
        if (c.finished)
        {
            EXPECT_EQ(FT_NONE, doer.getTask());
        }
        EXPECT_EQ(c.finished ? 0 : 4, doer.getRole());
        // The doer that fought carries 9, that is 8 + 1. The task ends on the mark 8 and clears
        // it, while the unrelated 1 survives; the other cases start and stay at 0.
        EXPECT_EQ(c.properties, doer.getProperties()) << "only the mark of the battle is cleared";
    }
}

TEST(SLZoneCaptureTask, anEnemyZoneInPeaceEndsTheTaskAndOnlyTheLocalPlayerHearsOfIt)
{
    for (std::uint8_t player : {USA, JAPAN})
    {
        SCOPED_TRACE(int(player));
        CaptureWorld world;
        world.site(TARGET, TASK_ZONE_X, 100);
        SLFormation& doer = world.force(100, 100, player, 1);
        SLZoneCaptureTask task(world.player(player), TARGET, "attack", &doer);
        // The first step, with the zone still free, gives the doer its orders, so the later check
        // for an empty list proves that they were withdrawn.
        ASSERT_FALSE(task.update());
        ASSERT_FALSE(doer.getActions().empty());
        // The zone goes to the other side and no war is begun, which is the state the next step
        // has to refuse.
        world.zone(TARGET).setPlayer(player == USA ? JAPAN : USA);

        EXPECT_TRUE(task.update());
        EXPECT_TRUE(doer.getActions().empty());
        const std::u16string text = world.zone(TARGET).getName() + u" is the enemy's; " + doer.getDisplayName(true)
                                    + u" turns back";
        // For the computer the same text must be absent, though its doer turns back in the same
        // way.
        EXPECT_EQ(player == USA, world.logged(text));
    }
}

TEST(SLZoneCaptureTask, aDoerThatJoinedAnotherFormationLandsItselfWhileTheTaskFollowsItsRoot)
{
    CaptureWorld world;
    world.site(TARGET, TASK_ZONE_X, 100);
    SLFormation& doer = world.force(100, 100, USA, 1);
    SLZoneCaptureTask task(world.player(USA), TARGET, "capture", &doer);
    SLFormation& root = world.at(100, 100, USA);
    // Joined after the task was made, so the task still holds the child it was given and has to
    // find the root by itself.
    root.attachChild(&doer);
    root.updateParams();

    EXPECT_FALSE(task.update());
    EXPECT_EQ(root.getId(), doerId(task));
    // The two views differ on purpose: getDoer() answers with the root, while the orders go to the
    // child. Giving them to the root would send the whole formation to the landing.
    EXPECT_EQ((std::vector<std::string>{GoToPointAction::NAME, FoundBaseAction::NAME}), actionNames(doer));
    EXPECT_TRUE(root.getActions().empty());
}

TEST(SLZoneCaptureTask, aTaskWithoutZoneOrWhoseDoerIsGoneEndsAtItsFirstStep)
{
    CaptureWorld world;
    world.site(TARGET, TASK_ZONE_X, 100);
    SLFormation& doer = world.force(100, 100, USA, 1);
    SLZoneCaptureTask lost(world.player(USA), TARGET, "capture", &doer);
    // The formation is destroyed while the task still refers to it, so the step has to notice the
    // loss and end instead of using the doer.
    world.formations->destroyFormation(doer.getId(), false);
    EXPECT_TRUE(lost.update());

    // -1 stands for no zone, and 42 is an id for which this test makes no site. Both must end the
    // task although its doer is alive and idle.
    for (std::int32_t zoneId : {-1, 42})
    {
        SCOPED_TRACE(zoneId);
        SLFormation& other = world.force(100, 300, USA, 1);
        const ObjectAttributeRef record = makeObjectAttribute("0");
        writeChildValue<StringAttribute>(record, "Type", SLZoneCaptureTask::TYPE_NAME);
        writeChildValue<IntegerAttribute>(record, "PlayerID", USA);
        writeChildValue<IntegerAttribute>(record, "ZoneID", zoneId);
        writeChildValue<IntegerAttribute>(record, "FormationId", other.getId());
        // The record is written by hand because a constructor would choose or check its own
        // values. createTask() picks the class by the "Type" text.
        std::unique_ptr<SLAITask> loaded = SLAITask::createTask(record);
        ASSERT_NE(nullptr, loaded);
        EXPECT_TRUE(loaded->update());
        EXPECT_TRUE(other.getActions().empty());
    }
}

// Being under capture is not part of the record: it is kept by the player's armed forces, so
// loading must enter it again and the task's end must take it out.
TEST(SLZoneCaptureTask, aLoadedTaskPutsItsZoneBackUnderCaptureAndSavesAsItWasSaved)
{
    for (const char* type : {SLZoneCaptureTask::TYPE_NAME, SLZoneCaptureTask_ForRandomZone::TYPE_NAME,
                             SLZoneCaptureTask_ForWeakZone::TYPE_NAME})
    {
        SCOPED_TRACE(type);
        CaptureWorld world;
        SLFormation& doer = world.force(100, 100, JAPAN, 1);
        const ObjectAttributeRef record = makeObjectAttribute("0");
        writeChildValue<StringAttribute>(record, "Type", type);
        writeChildValue<IntegerAttribute>(record, "PlayerID", JAPAN);
        writeChildValue<IntegerAttribute>(record, "ZoneID", TARGET);
        writeChildValue<IntegerAttribute>(record, "FormationId", doer.getId());
        SLStrategist& forces = world.player(JAPAN)->getArmedForces();
        {
            // The block sets the lifetime of both loaded tasks. The zone is released when they are
            // destroyed, which the check after the block relies on.
            std::unique_ptr<SLAITask> loaded = SLAITask::createTask(record);
            ASSERT_NE(nullptr, loaded);
            EXPECT_EQ(type, loaded->getTypeName());
            EXPECT_EQ(&doer, loaded->getFormation());
            EXPECT_TRUE(forces.isZoneUnderCapture(TARGET));
            const ObjectAttributeRef saved = makeObjectAttribute("0");
            loaded->save(saved);
            std::unique_ptr<SLAITask> again = SLAITask::createTask(saved);
            ASSERT_NE(nullptr, again);
            const ObjectAttributeRef resaved = makeObjectAttribute("0");
            again->save(resaved);
            EXPECT_EQ(QMCC::saveTreeToText(AttributeRef(saved)), QMCC::saveTreeToText(AttributeRef(resaved)));
            // Comparing two saves would also pass if both left a value out, so the zone and the
            // doer are read back by name, with -1 as the answer for a missing one.
            EXPECT_EQ(TARGET, readChildValue<IntegerAttribute>(saved, "ZoneID", -1, false, "test"));
            EXPECT_EQ(doer.getId(), readChildValue<IntegerAttribute>(saved, "FormationId", -1, false, "test"));
        }
        EXPECT_FALSE(forces.isZoneUnderCapture(TARGET)) << "an ended task's zone is free to be taken";
    }
}
namespace
{
// Japan owns zone 0 with its site at (170, 100); eleven zones of the USA
// have their sites ever farther from it, within 600.  `strength` makes each
// site a base and gives it that many aircraft, the nearest the most.
struct VariantWorld : CaptureWorld
{
    // Distance and strength run against each other, so one layout serves both variants: with ten
    // places for eleven enemy zones, the random choice must leave out zone 11, the farthest, and
    // the weak choice zone 1, the strongest.
    explicit VariantWorld(bool bases = false) : CaptureWorld(12)
    {
        site(0, 170, 100, JAPAN);
        for (std::int32_t id = 1; id <= 11; ++id)
        {
            // Zone 1 lies at (190, 180), about 82 from Japan's site, and zone 11 at (390, 480),
            // about 439 from it, so all eleven stay within 600.
            const float x = 170.0f + 20.0f * float(id);
            const float y = 150.0f + 30.0f * float(id);
            if (!bases)
            {
                site(id, x, y, USA);
                continue;
            }
            SLBase& base = ownedBase(id, x, y, USA);
            // Zone 1 gets 100 aircraft, zone 10 gets 10 and zone 11 none. Even the strongest stays
            // below the 200 at which the weak variant gives up, so rank alone decides.
            for (int i = 0; i < 10 * (11 - id); ++i)
                base.addUnformedUnit(unit("Airplanes.Fighter"));
        }
    }
};

// Collects the zones picked over 198 fixed positions of the random numbers, 0 to 65207 in steps of
// 331, so that the result is the same in each run.
template <class Variant>
std::set<std::int32_t> zonesChosen(VariantWorld& world, const std::vector<SLFormation*>& doers)
{
    std::set<std::int32_t> chosen;
    // The counter needs more than 16 bits: a 16-bit one would wrap past 65535 and stay below the
    // limit for ever.
    for (std::uint32_t position = 0; position < 65536; position += 331)
    {
        OgreExt::Math::SetRandomPos(std::uint16_t(position));
        Variant task(world.player(JAPAN), -1, "capture", nullptr);
        chosen.insert(task.getZoneId());
        // A doer still marked as busy would be passed over in the next round, which would then
        // have nobody to send.
        for (SLFormation* doer : doers)
            doer->setTask(FT_NONE);
    }
    return chosen;
}
}

TEST(SLZoneCaptureTask, theRandomZoneIsOneOfTheTenNearestEnemyZones)
{
    VariantWorld world;
    SLFormation& doer = world.force(170, 100, JAPAN, 1);
    const std::set<std::int32_t> chosen = zonesChosen<SLZoneCaptureTask_ForRandomZone>(world, {&doer});
    EXPECT_EQ(0u, chosen.count(11)) << "the farthest of eleven";
    EXPECT_EQ(0u, chosen.count(-1));
    // Eight of ten leaves room for a zone that the fixed positions happen to miss, yet fails if
    // the choice clings to a few.
    EXPECT_LE(8u, chosen.size()) << "about every one of the ten";
}

TEST(SLZoneCaptureTask, theWeakZoneIsOneOfTheTenWeakestAndTheRandomPartsFormationIsFreedAgain)
{
    VariantWorld world(true);
    // The random part takes one of them, the weak part the other.
    SLFormation& one = world.force(170, 100, JAPAN, 1);
    // A second formation is needed because the first is still marked when the weak part makes its
    // own search.
    SLFormation& other = world.force(170, 120, JAPAN, 1);
    std::set<std::int32_t> chosen;
    for (std::uint32_t position = 0; position < 65536; position += 331)
    {
        OgreExt::Math::SetRandomPos(std::uint16_t(position));
        SLZoneCaptureTask_ForWeakZone task(world.player(JAPAN), -1, "capture", nullptr);
        chosen.insert(task.getZoneId());
        ASSERT_NE(nullptr, task.getDoer());
        // Whichever of the two is not the doer must be the one the random part had taken and given
        // back.
        const SLFormation& freed = task.getDoer() == &one ? other : one;
        EXPECT_EQ(FT_NONE, freed.getTask());
        EXPECT_EQ(FT_TASK, task.getDoer()->getTask());
        one.setTask(FT_NONE);
        other.setTask(FT_NONE);
    }
    EXPECT_EQ(0u, chosen.count(1)) << "the strongest of eleven";
    EXPECT_EQ(0u, chosen.count(-1));
    EXPECT_LE(8u, chosen.size());
}

// Both limits are inclusive: 10 ships or 200 aircraft are still attacked, one more is not. There
// is a single enemy zone, so a refusal cannot fall back on another and shows as -1.
TEST(SLZoneCaptureTask, theWeakVariantNeverAttacksMoreThanTenShipsOrTwoHundredAircraft)
{
    struct Case
    {
        int ships;
        int aircraft;
        bool attacked;
    };
    const Case cases[] = {{10, 0, true}, {11, 0, false}, {0, 200, true}, {0, 201, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.ships) + " ships, " + std::to_string(c.aircraft) + " aircraft");
        CaptureWorld world;
        world.site(0, 100, 100, JAPAN);
        SLBase& base = world.ownedBase(TARGET, 300, 100, USA);
        for (int i = 0; i < c.ships; ++i)
            base.addUnformedUnit(world.unit("Ships.Cruiser"));
        for (int i = 0; i < c.aircraft; ++i)
            base.addUnformedUnit(world.unit("Airplanes.Fighter"));
        SLFormation& one = world.force(100, 100, JAPAN, 1);
        SLFormation& other = world.force(100, 120, JAPAN, 1);
        // With one target the draw must not matter, so several positions have to give the same
        // result.
        for (std::uint16_t position : {0, 1000, 2000, 3000})
        {
            OgreExt::Math::SetRandomPos(position);
            SLZoneCaptureTask_ForWeakZone task(world.player(JAPAN), -1, "capture", nullptr);
            EXPECT_EQ(c.attacked ? TARGET : -1, task.getZoneId());
            // Counts the marks on both formations: exactly one for an attack, whichever it is, and
            // none for a dropped task, including the one taken by the random part.
            EXPECT_EQ(c.attacked ? 1 : 0, int(one.getTask() == FT_TASK) + int(other.getTask() == FT_TASK))
                << "a dropped task leaves no formation busy";
            one.setTask(FT_NONE);
            other.setTask(FT_NONE);
        }
    }
}

// The variants expect to find their own doer. Being handed one is reported in the log as a failed
// condition, but the task goes on with it and still picks a zone.
TEST(SLZoneCaptureTask, aVariantGivenAFormationSaysSoAndUsesIt)
{
    struct Case
    {
        const char* function;
        std::function<std::unique_ptr<SLZoneCaptureTask>(SLPlayer*, SLFormation*)> make;
    };
    const Case cases[] = {
        {"SLZoneCaptureTask_ForRandomZone::SLZoneCaptureTask_ForRandomZone",
         [](SLPlayer* p, SLFormation* f) {
             return std::make_unique<SLZoneCaptureTask_ForRandomZone>(p, -1, "capture", f);
         }},
        {"SLZoneCaptureTask_ForWeakZone::SLZoneCaptureTask_ForWeakZone",
         [](SLPlayer* p, SLFormation* f) { return std::make_unique<SLZoneCaptureTask_ForWeakZone>(p, -1, "capture", f); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.function);
        VariantWorld world(true);
        SLFormation& given = world.at(100, 100, JAPAN);
        const std::unique_ptr<SLZoneCaptureTask> task = c.make(world.player(JAPAN), &given);
        EXPECT_TRUE(world.env.log.contains(std::string("In function ") + c.function + ": doer != NULL"));
        EXPECT_EQ(&given, task->getDoer());
        EXPECT_EQ(FT_TASK, given.getTask());
        EXPECT_NE(-1, task->getZoneId());
    }
}

TEST(SLZoneCaptureTask, aVariantGivesUpAnUnreadyDoerWhereThePlainTaskGoesOn)
{
    // The local player is at war with the zone's owner here, so the plain task shows that its
    // doer's lack of fuel does not stop it even against an enemy zone.
    for (bool variant : {false, true})
    {
        SCOPED_TRACE(variant ? "random zone" : "plain");
        CaptureWorld world;
        world.site(0, 100, 100, USA);
        world.site(TARGET, 300, 100, JAPAN);
        world.player(USA)->beginWar();
        SLFormation& doer = world.force(100, 100, USA, 1);
        std::unique_ptr<SLZoneCaptureTask> task =
            variant ? std::make_unique<SLZoneCaptureTask_ForRandomZone>(world.player(USA), -1, "capture", &doer)
                    : std::make_unique<SLZoneCaptureTask>(world.player(USA), TARGET, "capture", &doer);
        // The variant has a single enemy zone to choose from. Making sure of it here means both
        // tasks face the same target and differ in their class alone.
        ASSERT_EQ(TARGET, task->getZoneId());
        // The fuel is taken away after the constructor, so the doer was ready when the task began
        // and the step is what discovers the change.
        world.get(doer.getAllUnits().front())->setFuel(0.0f);
        doer.updateParams();
        EXPECT_EQ(variant, task->update());
        EXPECT_EQ(variant, doer.getActions().empty());
    }
}

TEST(SLZoneCaptureTask, aVariantsDoerTakesSoldiersAboardAndOnlyTheComputersIsFuelledUp)
{
    for (std::uint8_t player : {USA, JAPAN})
    {
        SCOPED_TRACE(int(player));
        const std::uint8_t enemy = player == USA ? JAPAN : USA;
        CaptureWorld world;
        world.site(0, 100, 100, player);
        world.site(TARGET, 300, 100, enemy);
        SLBase& home = world.baseAt("Home", 100, 100, player);
        home.getMen().addMen(CAPTURE_SOLDIERS, 0, 100, 0.5f);
        SLFormation& doer = world.force(100, 100, player, 1);
        world.onBase(doer, home);
        SLUnit& ship = *world.get(doer.getAllUnits().front());
        // At 0.6 of its fuel the ship is still ready enough to be chosen, while a refill remains
        // easy to tell from no refill.
        ship.setFuel(0.6f * ship.getMaxFuel());
        doer.updateParams();
        SLZoneCaptureTask_ForRandomZone task(world.player(player), -1, "capture", nullptr);
        ASSERT_EQ(&doer, task.getDoer());
        // The doer starts with no soldiers and the base with 100, so the constructor has brought
        // all of them aboard, for either player.
        EXPECT_EQ(100, world.menAboard(doer, CAPTURE_SOLDIERS));
        EXPECT_FLOAT_EQ(player == JAPAN ? ship.getMaxFuel() : 0.6f * ship.getMaxFuel(), ship.getFuel());
    }
}

} // namespace zone_capture_task_test

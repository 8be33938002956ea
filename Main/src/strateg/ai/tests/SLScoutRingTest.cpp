/*
 * Drives an SLScoutManager through its two steps and compares the results with hand-computed
 * numbers: update picks scouts when a sending is due, and updateScouts moves the ring, searches
 * from it and releases scouts. Each test builds a fresh ScoutWorld and takes the manager of a
 * carrier group, an air group or a base; where a ring in mid-flight is needed, setRing loads it
 * before updateScouts runs. The random stream theSLRandom is shared state: its draws decide the
 * jitter of a sending and the loss of a scout, so some tests peek at the next draw or reseed the
 * stream just before the step.
 */
#include "SLScoutManager.h"

#include "SLRandom.h"
#include "SLScoutTestSupport.h"
#include "SLUnitManager.h"

#include <OgreMath.h>

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace
{
const std::uint32_t RING_SCOUTING = SLScoutManager::SCOUTING_PROBLEM;
// The test map's scale.
const float RING_MAP_SCALE = 0.512f;
// A Recon's speed per minute and a quarter of its full tank's reach.
const float RING_RECON_SPEED = 300.0f * RING_MAP_SCALE / 60.0f;
// The speed comes to 2.56 map units a minute. A tank of 100 burnt at 50 an hour lasts 2 hours,
// which is 2 * 300 * 0.512 = 307.2 map units, and a quarter of that is 76.8.
const float RING_RECON_RANGE = 100.0f / 50.0f * 300.0f * RING_MAP_SCALE * 0.25f;

// Puts an underscore after each id, the last one included, so 4 and 9 become 4_9_. This is the
// text form in which the tests load both the scouts and the scouted enemies.
std::string ringIds(const std::vector<std::int32_t>& ids)
{
    std::string text;
    for (std::int32_t id : ids)
        text += std::to_string(id) + "_";
    return text;
}

// The scouts of a carrier group: the units of its air group.
std::vector<std::int32_t> ringScoutsOf(const SLFormation& carrierGroup)
{
    // The air group is taken to be the first child, so the group must have at least one.
    return carrierGroup.getChildren().front()->getAllUnits();
}

// The angle is in radians from the positive x axis: for an owner at (64, 200), angle 0 and
// distance 15 give (79, 200).
Ogre::Vector2 ringPoint(const SLFormation& owner, float angle, float distance)
{
    return Ogre::Vector2(owner.getPosX(), owner.getPosY()) + distance * Ogre::Vector2(std::cos(angle), std::sin(angle));
}

// The strategic stream's next draw and the state after it, the stream left
// where it was.
std::pair<std::int32_t, std::uint64_t> peekRingDraw()
{
    const std::uint64_t before = theSLRandom->getState();
    const std::int32_t draw = theSLRandom->next();
    const std::uint64_t after = theSLRandom->getState();
    // Seeding with the saved state puts the stream back. Without it the peek would use up the very
    // draw that the tested call is about to make.
    theSLRandom->seed(before);
    return {draw, after};
}

bool ringScouted(const SLScoutManager& scouts, const SLFormation& enemy)
{
    return scouts.getScoutedEnemies().count(enemy.getId()) != 0;
}
}

// Calls update for minutes 1 to 3000 and predicts each result from the peeked draw: a sending is
// due when the minute is a multiple of period plus jitter. With period 720 and a draw of 15 the
// jitter is 15 % 7 = 1, so that call sends only on a multiple of 721.
TEST(SLScoutRing, sendingWaitsForThePeriodPlusAJitterDrawnAtEveryCall)
{
    struct Case
    {
        const char* what;
        std::int32_t period;
        bool enabled;
        // Draws from the strategic stream at each call, and the jitter's span.
        bool draws;
        // Used as the divisor of the remainder, so 7 gives jitters 0 to 6 and 1 gives 0. In the
        // two drawing rows it equals the period divided by 100 in integers: 720 gives 7 and 150
        // gives 1.
        std::int32_t spread;
    };
    const Case cases[] = {
        {"720: a jitter of 0 to 6", 720, true, true, 7},
        {"150: one draw, no jitter", 150, true, true, 1},
        {"50: no draw, no jitter", 50, true, false, 1},
        {"disabled", 720, false, false, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScoutWorld world;
        SLFormation& group = world.carrierGroup(64.0f, 200.0f, 0, 1);
        SLScoutManager& scouts = group.getScoutManager();
        scouts.setPeriod(c.period);
        scouts.setEnable(c.enabled);
        int sendings = 0;
        // Counts the sendings on minutes that are no multiple of the bare period, such as 721.
        // Only a jitter above 0 can cause them.
        int offPeriod = 0;
        for (std::uint32_t minute = 1; minute <= 3000; ++minute)
        {
            // Peeked afresh each minute and before update, because update consumes the draw and
            // the next minute gets a different jitter.
            const auto [draw, stateAfterDraw] = peekRingDraw();
            const std::int32_t jitter = c.draws ? draw % c.spread : 0;
            const std::uint64_t expectedState = c.draws ? stateAfterDraw : theSLRandom->getState();
            scouts.update(minute);
            // A drawing call must leave the stream exactly one draw further and the others must
            // not touch it. This is checked on minutes without a sending too, since the draw does
            // not depend on one being due.
            ASSERT_EQ(expectedState, theSLRandom->getState()) << minute;
            const bool due = c.enabled && minute % std::uint32_t(c.period + jitter) == 0;
            ASSERT_EQ(due, !scouts.getScouts().empty()) << minute;
            if (!due)
                continue;
            ++sendings;
            offPeriod += minute % std::uint32_t(c.period) != 0 ? 1 : 0;
            // Empties the list so that scouts seen in a later minute must come from a new sending.
            // Left in place, they would fail the check above on the next minute that is not due.
            scouts.clearScouts();
        }
        // Guards against a loop that proves nothing: an enabled manager must have sent at least
        // once, and a span above 1 must have moved at least one sending off the bare period.
        EXPECT_EQ(c.enabled, sendings > 0);
        EXPECT_EQ(c.spread > 1, offPeriod > 0);
    }
}

TEST(SLScoutRing, theChosenScoutsAreIdleScoutAircraftWithFuelEnoughAndSetTheRing)
{
    // REMOTE_CHILD asks the launched air group's own manager, while SEA asks the manager of the
    // carrier group above it.
    enum Owner { BASE, SEA, REMOTE_CHILD };
    struct Case
    {
        const char* what;
        Owner owner;
        const char* type;
        float fuel;
        bool alreadyScouting;
        bool chosen;
        // Differs from the starting fuel only for a scout chosen at sea, where 5 becomes 100. One
        // refused at sea keeps its 5.
        float fuelAfter;
        float maxRange;
    };
    // The reach expected when no scout is taken, 12800. A chosen scout brings it down in
    // proportion to its tank: 100 fuel gives 76.8, 50 gives 38.4 and 10 gives 7.68. The fuel limit
    // on a base includes 10 itself, as 9.9 is refused.
    const float unbounded = 100000.0f * RING_MAP_SCALE * 0.25f;
    const Case cases[] = {
        {"on a base, a full tank", BASE, "Recon_Group", 100.0f, false, true, 100.0f, RING_RECON_RANGE},
        {"on a base, half a tank", BASE, "Recon_Group", 50.0f, false, true, 50.0f, RING_RECON_RANGE / 2.0f},
        {"on a base, a tenth of a tank", BASE, "Recon_Group", 10.0f, false, true, 10.0f, RING_RECON_RANGE / 10.0f},
        {"on a base, below a tenth", BASE, "Recon_Group", 9.9f, false, false, 9.9f, unbounded},
        {"on a base, a group without the scout role", BASE, "Fighter_Group", 100.0f, false, false, 100.0f, unbounded},
        {"on a base, already scouting", BASE, "Recon_Group", 100.0f, true, false, 100.0f, unbounded},
        {"at sea the tank is filled", SEA, "Recon_Group", 5.0f, false, true, 100.0f, RING_RECON_RANGE},
        {"at sea, already scouting", SEA, "Recon_Group", 5.0f, true, false, 5.0f, unbounded},
        {"a remote child", REMOTE_CHILD, "Recon_Group", 100.0f, false, false, 100.0f, unbounded},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScoutWorld world;
        SLFormation* group = nullptr;
        SLScoutManager* scouts = nullptr;
        if (c.owner == BASE)
        {
            SLBase& base = world.base("A", 0);
            group = &world.scoutGroup(1, c.type, c.fuel);
            group->setOwner(0);
            group->enterBase(base.getId(), true);
            ASSERT_EQ(base.getId(), group->getBaseId());
            scouts = &base.getScoutManager();
        }
        else
        {
            SLFormation& carrier = world.carrierGroup(64.0f, 200.0f, 0, 1);
            group = carrier.getChildren().front();
            scouts = &carrier.getScoutManager();
            if (c.owner == REMOTE_CHILD)
            {
                group->launchAsRemoteChild();
                ASSERT_TRUE(group->isRemoteChild());
                scouts = &group->getScoutManager();
            }
        }
        const std::int32_t id = group->getAllUnits().front();
        // Set on the unit once its group stands, because carrierGroup builds its scouts with 100
        // fuel and the rows at sea have to start at 5.
        world.get(id)->setFuel(c.fuel);
        world.get(id)->setProblem(RING_SCOUTING, c.alreadyScouting);

        // Minute 0 is a multiple of any period plus jitter, so the sending is due whatever the
        // stream draws.
        scouts->update(0);

        EXPECT_EQ(c.chosen, scouts->getScouts().count(id) != 0);
        EXPECT_FLOAT_EQ(c.fuelAfter, world.get(id)->getFuel());
        EXPECT_NEAR(c.maxRange, scouts->getMaxScoutRange(), 1e-3f);
        // The ring flies at the chosen scout's 2.56 a minute; with no scout the speed is 10000 *
        // 0.512 / 60, about 85.3.
        EXPECT_NEAR(c.chosen ? RING_RECON_SPEED : 10000.0f * RING_MAP_SCALE / 60.0f, scouts->getScoutSpeed(), 1e-3f);
        if (!c.chosen)
            continue;
        EXPECT_TRUE(world.get(id)->getProblems() & RING_SCOUTING);
        EXPECT_EQ("IDS_Scouting", world.get(id)->getStatusKey());
        EXPECT_TRUE(group->getProblems() & RING_SCOUTING);
        scouts->removeScout(id);
        EXPECT_EQ("IDS_FT_None", world.get(id)->getStatusKey());
    }
}

// Lets one of three scouts search and places a single enemy, so that this scout's search point
// alone decides the result. Neighbouring points on a ring of 15 are about 26 apart, too far for
// one scout to find an enemy at the next one's point.
TEST(SLScoutRing, theScoutsSearchAroundTheRingInIdOrderInsideItOnceItIsWide)
{
    struct Case
    {
        const char* what;
        std::size_t searching;
        std::size_t enemyAt;
        float range;
        float enemyDistance;
        bool found;
    };
    // The rows with a range of 35 tell the ring from the search point. An enemy at 45 is only 10
    // off the ring but 30 from the point searched at 15, so it is missed.
    const Case cases[] = {
        {"the first at angle 0", 0, 0, 15.0f, 15.0f, true},
        {"the second at 2π/3", 1, 1, 15.0f, 15.0f, true},
        {"the third at 4π/3", 2, 2, 15.0f, 15.0f, true},
        {"the second not at angle 0", 1, 0, 15.0f, 15.0f, false},
        {"the third not at 2π/3", 2, 1, 15.0f, 15.0f, false},
        {"a ring of 35 searches at 15", 0, 0, 35.0f, 15.0f, true},
        {"a ring of 35 not on the ring", 0, 0, 35.0f, 45.0f, false},
        {"a ring of 15 not 25 beyond", 0, 0, 15.0f, 40.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScoutWorld world;
        SLFormation& owner = world.carrierGroup(64.0f, 200.0f, 0, 3);
        const std::vector<std::int32_t> scoutIds = ringScoutsOf(owner);
        ASSERT_EQ(3u, scoutIds.size());
        // Scouts in a battle do not search.
        for (std::size_t k = 0; k < scoutIds.size(); ++k)
            world.get(scoutIds[k])->setBattleId(k == c.searching ? -1 : 7);
        // enemyAt counts thirds of a turn, so 2 gives 4π/3, the bearing of the third scout.
        const Ogre::Vector2 at = ringPoint(owner, float(c.enemyAt) * Ogre::Math::TWO_PI / 3.0f, c.enemyDistance);
        SLFormation& enemy = world.ship(at.x, at.y, 1);
        SLScoutManager& scouts = owner.getScoutManager();
        // Speed 0 keeps the range unchanged through the step, and a reach of 1000 keeps the ring
        // from turning.
        setRing(scouts, c.range, 0.0f, 1000.0f, ringIds(scoutIds));

        scouts.updateScouts(5.0f);
        EXPECT_EQ(c.found, ringScouted(scouts, enemy));
    }
}

TEST(SLScoutRing, theRingTurnsAtItsReachAndComesHome)
{
    ScoutWorld world;
    SLFormation& owner = world.carrierGroup(64.0f, 200.0f, 0, 1);
    SLScoutManager& scouts = owner.getScoutManager();
    const std::int32_t id = ringScoutsOf(owner).back();
    world.get(id)->setProblem(RING_SCOUTING, true);
    setRing(scouts, 70.0f, RING_RECON_SPEED, RING_RECON_RANGE, ringIds({id}));

    scouts.updateScouts(5.0f);
    EXPECT_NEAR(70.0f + 5.0f * RING_RECON_SPEED, scouts.getScoutRange(), 1e-3f);
    EXPECT_FLOAT_EQ(-RING_RECON_SPEED, scouts.getScoutSpeed());
    scouts.updateScouts(5.0f);
    EXPECT_NEAR(70.0f, scouts.getScoutRange(), 1e-3f);
    EXPECT_FLOAT_EQ(-RING_RECON_SPEED, scouts.getScoutSpeed());
    // Flying burns fuel, but the tank is not empty, so the scout must still be in the list.
    EXPECT_LT(world.get(id)->getFuel(), 100.0f);
    EXPECT_EQ(1u, scouts.getScouts().size());
}

// Fixes the order inside one step: the search comes before the release, so a scout without fuel
// still records the enemy at its point.
TEST(SLScoutRing, anEmptiedTankReleasesTheScoutAfterItsSearch)
{
    ScoutWorld world;
    SLFormation& owner = world.carrierGroup(64.0f, 200.0f, 0, 1);
    SLScoutManager& scouts = owner.getScoutManager();
    const std::int32_t id = ringScoutsOf(owner).back();
    world.get(id)->setFuel(0.0f);
    world.get(id)->setProblem(RING_SCOUTING, true);
    const Ogre::Vector2 at = ringPoint(owner, 0.0f, 15.0f);
    SLFormation& enemy = world.ship(at.x, at.y, 1);
    // Seen before: no roll that could lose the scout.
    enemy.setVisibleForEnemy(1);
    setRing(scouts, 15.0f, 0.0f, 1000.0f, ringIds({id}));

    scouts.updateScouts(5.0f);
    EXPECT_TRUE(scouts.getScouts().empty());
    EXPECT_FALSE(world.get(id)->getProblems() & RING_SCOUTING);
    EXPECT_TRUE(ringScouted(scouts, enemy));
}

// Five minutes at -2 would take the range from 5 to -5. It stops at 0 instead, which ends the
// scouting and here destroys the air group too.
TEST(SLScoutRing, atRangeZeroTheScoutsComeHomeAndACarrierGroupTakesItsGroupsBack)
{
    ScoutWorld world;
    SLFormation& owner = world.carrierGroup(64.0f, 200.0f, 0, 2);
    SLFormation& air = *owner.getChildren().front();
    // Kept as a number because the step destroys the formation, after which air must not be
    // touched.
    const std::int32_t airId = air.getId();
    // A cruiser carries no air group: the group cannot land on a carrier of its own.
    ASSERT_FALSE(owner.existEmptyCarrier(air));
    const std::vector<std::int32_t> ids(air.getAllUnits().begin(), air.getAllUnits().end());
    for (std::int32_t id : ids)
        world.get(id)->setProblem(RING_SCOUTING, true);
    SLScoutManager& scouts = owner.getScoutManager();
    setRing(scouts, 5.0f, -2.0f, RING_RECON_RANGE, ringIds(ids));

    scouts.updateScouts(5.0f);
    EXPECT_TRUE(scouts.getScouts().empty());
    EXPECT_FLOAT_EQ(0.0f, scouts.getScoutRange());
    EXPECT_EQ(nullptr, SLFormation::find(airId));
    EXPECT_TRUE(world.env.log.contains(
        "SLDestroyFormation:  SLScoutManager::updateScouts in parentForm->existEmptyCarrier(scoutForm)"));
}

// The counterpart of the carrier group's return: with the same range of 5 and speed of -2, the
// group on a base goes on existing and only loses its scouting flags.
TEST(SLScoutRing, aBaseRingBackAtZeroOnlyReleasesItsScouts)
{
    ScoutWorld world;
    SLBase& base = world.base("A", 0);
    SLFormation& group = world.scoutGroup(2);
    group.setOwner(0);
    group.enterBase(base.getId(), true);
    SLScoutManager& scouts = base.getScoutManager();
    // A regular sending comes first, so that the manager itself takes the scouts; setRing then
    // puts the ring one step from home.
    scouts.update(0);
    ASSERT_EQ(2u, scouts.getScouts().size());
    setRing(scouts, 5.0f, -2.0f, RING_RECON_RANGE, ringIds(group.getAllUnits()));

    scouts.updateScouts(5.0f);
    EXPECT_TRUE(scouts.getScouts().empty());
    EXPECT_EQ(&group, SLFormation::find(group.getId()));
    for (std::int32_t id : group.getAllUnits())
        EXPECT_FALSE(world.get(id)->getProblems() & RING_SCOUTING);
    EXPECT_FALSE(group.getProblems() & RING_SCOUTING);
}

// Puts one enemy within reach of two scouts, so a second report or a second loss roll in the same
// step would show up.
TEST(SLScoutRing, aNewEnemyIsReportedOnceAndOneSeenBeforeOnlyRecorded)
{
    struct Case
    {
        const char* what;
        std::int32_t seenBy;
        bool outsideZones;
        // Null when no message is expected; the test then also expects no loss roll and no new
        // detection.
        const char16_t* report;
    };
    const Case cases[] = {
        {"unseen, in a zone", 0, false, u"enemy near IDS_Zone1"},
        {"unseen, its zone unknown", 0, true, u"enemy near Unknow"},
        {"seen by another finder", 1, false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScoutWorld world;
        SLFormation& owner = world.carrierGroup(64.0f, 200.0f, 0, 2);
        const std::vector<std::int32_t> ids = ringScoutsOf(owner);
        // The two scouts search at ±15: the enemy beside the group lies within both searches.
        SLFormation& enemy = world.ship(64.0f, 200.0f, 1);
        enemy.setVisibleForEnemy(c.seenBy);
        if (c.outsideZones)
            enemy.setZoneId(-1);
        SLScoutManager& scouts = owner.getScoutManager();
        setRing(scouts, 15.0f, 0.0f, 1000.0f, ringIds(ids));
        // Only the first finder of a new enemy is rolled for its loss.
        const std::uint64_t expectedState = c.report != nullptr ? peekRingDraw().second : theSLRandom->getState();

        scouts.updateScouts(5.0f);
        EXPECT_TRUE(ringScouted(scouts, enemy));
        EXPECT_EQ(c.report != nullptr, scouts.hasNewDetection());
        EXPECT_EQ(expectedState, theSLRandom->getState());
        // The step leaves this value as the test set it, for a new enemy as well as for one seen
        // before.
        EXPECT_EQ(c.seenBy, enemy.getVisibleForEnemy());
        EXPECT_EQ(c.report != nullptr ? 1u : 0u, world.enemyReports());
        if (c.report != nullptr)
        {
            // The count above accepts a report with any zone name; this one also demands the right
            // name, which is Unknow for a zone id of -1.
            EXPECT_EQ(1u, world.enemyReports(c.report));
        }
        // Found again in the next step of the period: no new report.
        scouts.updateScouts(5.0f);
        EXPECT_FALSE(scouts.hasNewDetection());
        EXPECT_EQ(c.report != nullptr ? 1u : 0u, world.enemyReports());
    }
}

// Picks seeds by the remainder of their first draw, so both outcomes are forced and not left to
// chance. The scout is its air group's only unit: when it is lost the group goes too, and the
// owner drops from two units to one.
TEST(SLScoutRing, aScoutThatFindsANewEnemyIsLostOnAThirdOfTheDraws)
{
    // Seeds whose first draw loses the scout and seeds whose first keeps it.
    std::vector<std::uint64_t> lost;
    std::vector<std::uint64_t> kept;
    // Runs until both lists hold at least two seeds. One of them may be longer by then, and only
    // the first two of each are used.
    for (std::uint64_t seed = 1; lost.size() < 2 || kept.size() < 2; ++seed)
        (SLRandom(seed).next() % 3 == 0 ? lost : kept).push_back(seed);
    for (const auto& [seeds, loses] : {std::pair{lost, true}, std::pair{kept, false}})
        for (std::size_t k = 0; k < 2; ++k)
        {
            SCOPED_TRACE(std::to_string(seeds[k]) + (loses ? " loses" : " keeps"));
            ScoutWorld world;
            SLFormation& owner = world.carrierGroup(64.0f, 200.0f, 0, 1);
            SLFormation& air = *owner.getChildren().front();
            const std::int32_t airId = air.getId();
            const std::int32_t id = air.getAllUnits().front();
            const Ogre::Vector2 at = ringPoint(owner, 0.0f, 15.0f);
            world.ship(at.x, at.y, 1);
            SLScoutManager& scouts = owner.getScoutManager();
            setRing(scouts, 15.0f, 0.0f, 1000.0f, ringIds({id}));
            // Seeded after the world and the ring are built, so that the loss roll is the first
            // draw from this seed.
            theSLRandom->seed(seeds[k]);

            scouts.updateScouts(5.0f);
            EXPECT_EQ(loses, !world.get(id));
            EXPECT_EQ(loses, scouts.getScouts().empty());
            EXPECT_EQ(loses, SLFormation::find(airId) == nullptr);
            EXPECT_EQ(loses, world.env.log.contains("SLDestroyFormation: SLScoutManager::updateScouts"));
            EXPECT_EQ(loses ? 1u : 2u, owner.getAllUnits().size());
        }
}

// The sort keys are squared distances: the two ships 10 away get 100 and the one 40 away gets
// 1600. Entries with equal keys must both be kept.
TEST(SLScoutRing, theScoutedEnemiesSortByDistanceAndSkipDestroyedOnes)
{
    ScoutWorld world;
    SLFormation& owner = world.carrierGroup(64.0f, 200.0f, 0, 1);
    SLFormation& far = world.ship(64.0f, 240.0f, 1);
    SLFormation& gone = world.ship(64.0f, 210.0f, 1);
    SLFormation& near = world.ship(74.0f, 200.0f, 1);
    SLFormation& alsoNear = world.ship(54.0f, 200.0f, 1);
    const ObjectAttributeRef parent(QMCC::parseText(
        "<root><object name=\"Owner\"><object name=\"ScoutManager\"><string name=\"ScoutedEnemies\" value=\""
        + ringIds({far.getId(), gone.getId(), near.getId(), alsoNear.getId()}) + "\"/></object></object></root>"));
    SLScoutManager& scouts = owner.getScoutManager();
    scouts.load(parent);
    // Destroyed only after its id has been loaded. It stood 10 away, so an entry left for it would
    // appear as a third one at 100.
    world.formations->destroyFormation(gone.getId(), false);

    SLScoutManager::ScoutedByDistance sorted;
    scouts.sortScoutedByDistance(Ogre::Vector2(64.0f, 200.0f), sorted);
    // Copied to a vector so that the order of the entries is compared along with their contents.
    std::vector<std::pair<float, SLFormation*>> entries(sorted.begin(), sorted.end());
    const std::vector<std::pair<float, SLFormation*>> expected = {
        {100.0f, &near}, {100.0f, &alsoNear}, {1600.0f, &far}};
    EXPECT_EQ(expected, entries);
}

#include "StrategFiveDayCampaign.h"

#include "AttackFormationAction.h"
#include "GoToBaseAction.h"
#include "SLCommander.h"
#include "QMCC.h"
#include "SLScoutManager.h"

#include <set>
#include <string>
#include <vector>

// The sample campaign at war: Yokosuka's scouts, its commander and its
// patrols, run headless.

namespace samplewar
{
using namespace fiveday;

constexpr int WAR_RUN_HOURS = 10 * 24;

// The test's switch for what the options window would set: both sides at
// war and every sample base answering scouted enemies and striking on its
// own.
void beginSampleWar()
{
    theSLMainAI->beginWar();
    for (std::uint8_t id = 0; id < theSLMainAI->getPlayerCount(); ++id)
        if (SLPlayer* player = theSLMainAI->getPlayer(id))
            player->beginWar();
    for (const auto& entry : theSLBaseManager->getBases())
    {
        entry.second->getCommander().setAirAttackEnable(true);
        entry.second->getCommander().setBaseAirAttackEnable(true);
    }
}

SLFormation* firstFormationOfType(const std::string& type)
{
    for (std::size_t id = 0; id < theSLFormationManager->getSlotCount(); ++id)
    {
        SLFormation* formation = theSLFormationManager->getFormation(std::int32_t(id));
        if (formation != nullptr && formation->getFormationTypeName() == type)
            return formation;
    }
    return nullptr;
}

// Japan's submarine division joins Yokosuka's forces: the one formation
// type of Japan's sample forces its bases send on patrol.
bool giveYokosukaSubmarines()
{
    ScriptContext& lua = *ScriptManager::getSingleton().getCurrentContext();
    return lua.doString("sl_japan_player:create_formation_on_base (\"Submarine_Division_japan\", \"Yokosuka\")") == 0
           && firstFormationOfType("Submarine_Division_japan") != nullptr;
}

// The USA's tanker division sails for a point 90 east of Yokosuka, through
// Japan's waters and into its scouts' ring.
SLFormation* sendConvoyToYokosuka()
{
    const SLBase* yokosuka = theSLBaseManager->getBaseByName("Yokosuka");
    SLFormation* convoy = firstFormationOfType("Tanker_Ship_Division_usa");
    if (yokosuka == nullptr || convoy == nullptr)
        return nullptr;
    convoy->addAction(std::make_unique<GoToPointAction>(convoy, yokosuka->getPosition() + Ogre::Vector2(90.0f, 0.0f), 1),
                      false);
    return convoy;
}

// The American convoy waits in the neutral waters; Japan's carrier group
// puts to sea from Yokosuka with its scouts aboard, sails north to the
// convoy's latitude and then east past it, so that the scout flying east
// searches along the group's course.
SLFormation* sendCarrierGroupAgainst(SLFormation& convoy)
{
    const Ogre::Vector2 waiting(2600.0f, 1238.0f);
    convoy.clearActions();
    convoy.addAction(std::make_unique<GoToPointAction>(&convoy, waiting, 1), false);
    ScriptContext& lua = *ScriptManager::getSingleton().getCurrentContext();
    if (lua.doString("sl_japan_player:create_formation_on_base (\"Carrier_Group_japan\", \"Yokosuka\")") != 0)
        return nullptr;
    SLFormation* group = firstFormationOfType("Carrier_Group_japan");
    if (group == nullptr)
        return nullptr;
    for (const Ogre::Vector2& point : {Ogre::Vector2(1450.0f, waiting.y), waiting + Ogre::Vector2(300.0f, 0.0f)})
        group->addAction(std::make_unique<GoToPointAction>(group, point, 3), false);
    return group;
}

// The American bombers are made on Midway in the minute they get their
// orders, so that Midway's own commander never sends them anywhere; Yokosuka
// gets the rounds and bombs its fighters are armed from.
SLFormation* makeBombersOnMidway()
{
    ScriptContext& lua = *ScriptManager::getSingleton().getCurrentContext();
    if (lua.doString("get_base (\"Yokosuka\"):add_cargo (\"Ammos\", \"Ammo\", 3000, 0)") != 0
        || lua.doString("get_base (\"Yokosuka\"):add_cargo (\"Ammos\", \"sample_bomb\", 0, 100)") != 0
        || lua.doString("sl_usa_player:create_formation_on_base (\"Bomber_Squadron_usa\", \"Midway\")") != 0)
        return nullptr;
    return firstFormationOfType("Bomber_Squadron_usa");
}

// Legs enough to keep the bombers up and down the line for longer than the
// scouts' period.
constexpr int SHUTTLE_LEGS = 40;

// The bombers fly to the line Yokosuka's eastern scout searches (the first
// scout always flies at angle 0) and up and down it, between about half and
// most of the scouts' reach: far beyond the base's own eyes, so only the
// scouts can find them.  The line passes the corner where Japan's patrolling
// squadron turns, which may fall on them by itself; the test tells the two
// apart by the squadron that is sent.
void sendBombersAlongTheEasternSearch(SLFormation& bombers, const SLBase& yokosuka, float scoutReach)
{
    for (int leg = 0; leg < SHUTTLE_LEGS; ++leg)
    {
        const float east = scoutReach * (leg % 2 == 0 ? 0.85f : 0.45f);
        bombers.addAction(
            std::make_unique<GoToPointAction>(&bombers, yokosuka.getPosition() + Ogre::Vector2(east, 0.0f), 1), false);
    }
}

// The Japanese fighter squadrons ordered to attack `target`.
std::set<std::int32_t> japaneseFightersAgainst(std::int32_t target)
{
    std::set<std::int32_t> fighters;
    for (std::size_t id = 0; id < theSLFormationManager->getSlotCount(); ++id)
    {
        const SLFormation* formation = theSLFormationManager->getFormation(std::int32_t(id));
        if (formation == nullptr || formation->getFormationTypeName() != "Fighter_Squadron_japan")
            continue;
        for (const SLFormationAction* order : formation->getActions())
            if (const auto* attack = dynamic_cast<const AttackFormationAction*>(order))
                if (attack->getTargetFormationId() == target)
                    fighters.insert(formation->getId());
    }
    return fighters;
}

std::set<std::int32_t> formationsOn(SLBase& base)
{
    std::set<std::int32_t> ids;
    for (const SLFormation* formation : base.getFormations().getTargetsAs<SLFormation>())
        ids.insert(formation->getId());
    return ids;
}

// What a run of the bombers' raid showed in the minute Japanese fighters
// were first ordered against them.
struct BomberRaid
{
    std::vector<std::uint64_t> digests;
    int orderedHour = -1;
    std::set<std::int32_t> fighters;
    std::set<std::int32_t> onYokosukaBefore;
    bool scoutsOut = false;
    bool scouted = false;
    bool heardByCommander = false;
    bool inBattle = false;
    std::int32_t bombersId = -1;
};

// At war from the seeds; once Yokosuka's scouts are first out the bombers
// are made and sent, and the run goes on until Japanese fighters are
// ordered against them or ten days have passed.
::testing::AssertionResult runBomberRaid(StrategStagedGame& game, BomberRaid& raid)
{
    const ::testing::AssertionResult started = startFiveDayCampaign(game, {7, 11});
    if (!started)
        return started;
    beginSampleWar();
    SLBase* yokosuka = theSLBaseManager->getBaseByName("Yokosuka");
    if (yokosuka == nullptr)
        return ::testing::AssertionFailure() << "no Yokosuka";
    const SLScoutManager& scouts = yokosuka->getScoutManager();
    int hour = 0;
    for (; hour < WAR_RUN_HOURS && scouts.getScouts().empty(); ++hour)
        for (std::uint64_t digest : runFiveDayHours(hour, hour + 1))
            raid.digests.push_back(digest);
    SLFormation* bombers = makeBombersOnMidway();
    if (bombers == nullptr)
        return ::testing::AssertionFailure() << "no American bombers on Midway by hour " << hour;
    raid.bombersId = bombers->getId();
    sendBombersAlongTheEasternSearch(*bombers, *yokosuka, scouts.getMaxScoutRange());
    std::set<std::int32_t> onYokosuka = formationsOn(*yokosuka);
    for (; hour < WAR_RUN_HOURS && raid.orderedHour == -1; ++hour)
    {
        const std::vector<std::uint64_t> digests = runFiveDayHours(hour, hour + 1, [&] {
            if (raid.orderedHour != -1)
                return;
            raid.fighters = japaneseFightersAgainst(raid.bombersId);
            if (raid.fighters.empty())
            {
                onYokosuka = formationsOn(*yokosuka);
                return;
            }
            raid.orderedHour = hour;
            raid.onYokosukaBefore = onYokosuka;
            raid.scoutsOut = !scouts.getScouts().empty();
            raid.scouted = scouts.getScoutedEnemies().count(raid.bombersId) == 1;
            const std::vector<std::int32_t>& heard = yokosuka->getCommander().getScouted();
            raid.heardByCommander = std::find(heard.begin(), heard.end(), raid.bombersId) != heard.end();
            const SLFormation* target = SLFormation::find(raid.bombersId);
            raid.inBattle = target == nullptr || target->getBattleId() != SLFormation::invalid_battle_id;
        });
        raid.digests.insert(raid.digests.end(), digests.begin(), digests.end());
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult startSampleWar(StrategStagedGame& game)
{
    const ::testing::AssertionResult started = startFiveDayCampaign(game, {7, 11});
    if (!started)
        return started;
    beginSampleWar();
    if (!giveYokosukaSubmarines())
        return ::testing::AssertionFailure() << "no submarine division on Yokosuka";
    if (sendConvoyToYokosuka() == nullptr)
        return ::testing::AssertionFailure() << "no American convoy";
    return ::testing::AssertionSuccess();
}

const SLFormation* firstPatrolOf(const SLBase& base)
{
    const std::vector<SLFormation*> patrols = base.getCommander().getPatrols().getTargetsAs<SLFormation>();
    return patrols.empty() ? nullptr : patrols.front();
}

// The radius the base's ring is drawn with, measured against the ring the
// base showed with its own visible range.
struct RingRadius
{
    explicit RingRadius(const SLBase& base)
        : base(base), unitScale(base.getMarker().getRangeNode()->getScale().x / base.getVisibleRange())
    {
    }
    float operator()() const { return base.getMarker().getRangeNode()->getScale().x / unitScale; }

    const SLBase& base;
    float unitScale;
};
}

using namespace samplewar;

TEST(StrategLevelModuleWar, yokosukasScoutsDrawTheirRingAsTheBasesRangeAndTheirFindReachesTheCommander)
{
    FIVE_DAY_CAMPAIGN(game);
    ASSERT_TRUE(startSampleWar(game));
    SLBase* yokosuka = theSLBaseManager->getBaseByName("Yokosuka");
    ASSERT_NE(nullptr, yokosuka);
    yokosuka->showVisibleRange(yokosuka->getVisibleRange());
    const RingRadius ring(*yokosuka);
    SLFormation* convoy = firstFormationOfType("Tanker_Ship_Division_usa");
    ASSERT_NE(nullptr, convoy);
    const std::int32_t convoyId = convoy->getId();
    const SLScoutManager& scouts = yokosuka->getScoutManager();
    int widerMinutes = 0;
    int wrongRing = 0;
    int heardHour = -1;
    for (int hour = 0; hour < WAR_RUN_HOURS && heardHour == -1; ++hour)
        runFiveDayHours(hour, hour + 1, [&] {
            if (scouts.getScoutRange() > yokosuka->getVisibleRange())
            {
                ++widerMinutes;
                if (std::abs(ring() - scouts.getScoutRange()) > 1e-3f)
                    ++wrongRing;
            }
            const std::vector<std::int32_t>& heard = yokosuka->getCommander().getScouted();
            if (heardHour == -1 && std::find(heard.begin(), heard.end(), convoyId) != heard.end())
            {
                heardHour = hour;
                EXPECT_EQ(1u, scouts.getScoutedEnemies().count(convoyId));
            }
        });
    EXPECT_GT(widerMinutes, 0) << "the scouts never flew beyond the base's own range";
    EXPECT_EQ(0, wrongRing) << "of " << widerMinutes << " minutes";
    ASSERT_NE(-1, heardHour) << "the commander never heard of the convoy";
    EXPECT_TRUE(yokosuka->isVisibleRangeShown());
    EXPECT_EQ(std::string::npos, game.log().find("ERROR")) << game.log();
    game.deactivate();
}

// With the convoy in Japan's waters the submarine division sails its first
// patrol within ten days; the hour it is out the campaign is saved, and two
// runs and the loaded one agree.
TEST(StrategLevelModuleWar, aPatrolLeavesYokosukaAndRunsWithItOutAgreeTwiceAndThroughASave)
{
    std::vector<std::uint64_t> first;
    int patrolHour = -1;
    {
        FIVE_DAY_CAMPAIGN(game);
        ASSERT_TRUE(startSampleWar(game));
        const SLBase* yokosuka = theSLBaseManager->getBaseByName("Yokosuka");
        ASSERT_NE(nullptr, yokosuka);
        for (int hour = 0; hour < WAR_RUN_HOURS && patrolHour == -1; ++hour)
        {
            const std::vector<std::uint64_t> digests = runFiveDayHours(hour, hour + 1);
            first.insert(first.end(), digests.begin(), digests.end());
            if (firstPatrolOf(*yokosuka) != nullptr)
                patrolHour = hour;
        }
        ASSERT_NE(-1, patrolHour) << "no patrol left Yokosuka in ten days";
        const SLFormation* patrol = firstPatrolOf(*yokosuka);
        EXPECT_EQ("Submarine_Division_japan", patrol->getFormationTypeName());
        EXPECT_EQ(-1, patrol->getBaseId());
        // Out on its legs and home again at the end.
        const std::vector<SLFormationAction*> orders = patrol->getActions();
        ASSERT_FALSE(orders.empty());
        EXPECT_NE(nullptr, dynamic_cast<const GoToBaseAction*>(orders.back()));
        const std::set<std::int32_t> patrols = {patrol->getId()};

        const std::int32_t speed = theSLDateTime->getScale();
        const ObjectAttributeRef saved = pauseAndSave(*game.campaign);
        const std::vector<std::uint64_t> unsaved = runFiveDayHours(patrolHour + 1, patrolHour + 25);
        game.campaign->loadAll(saved);
        EXPECT_EQ(QMCC::saveTreeToText(AttributeRef(saved)), QMCC::saveTreeToText(AttributeRef(game.campaign->saveAll())));
        // A loaded game waits paused; the player lets it run on.
        theSLDateTime->setTimeScale(speed);
        yokosuka = theSLBaseManager->getBaseByName("Yokosuka");
        ASSERT_NE(nullptr, firstPatrolOf(*yokosuka));
        EXPECT_EQ(patrols, std::set<std::int32_t>{firstPatrolOf(*yokosuka)->getId()});
        const std::vector<std::uint64_t> loaded = runFiveDayHours(patrolHour + 1, patrolHour + 25);
        EXPECT_EQ(-1, firstDifferingHour(unsaved, loaded, patrolHour + 1));
        EXPECT_EQ(std::string::npos, game.log().find("ERROR")) << game.log();
        game.deactivate();
    }
    FIVE_DAY_CAMPAIGN(again);
    ASSERT_TRUE(startSampleWar(again));
    EXPECT_EQ(-1, firstDifferingHour(first, runFiveDayHours(0, patrolHour + 1), 0));
    again.deactivate();
}

// At war the scouts' finds drive the commander; a save on the second day
// taken in an hour that ends with Yokosuka's scouts out goes on as the
// unsaved run.
TEST(StrategLevelModuleWar, aRunSavedOnTheSecondDayWithScoutsOutGoesOnAlike)
{
    FIVE_DAY_CAMPAIGN(game);
    ASSERT_TRUE(startSampleWar(game));
    const SLBase* yokosuka = theSLBaseManager->getBaseByName("Yokosuka");
    ASSERT_NE(nullptr, yokosuka);
    runFiveDayHours(0, 24);
    const int hour = runUntilScoutsOut(*yokosuka, 24, 2 * 24);
    ASSERT_LT(hour, 2 * 24) << "no scouts were out at the end of an hour of the second day";
    const std::set<std::int32_t> scouts = yokosuka->getScoutManager().getScouts();
    const std::int32_t speed = theSLDateTime->getScale();
    const ObjectAttributeRef saved = pauseAndSave(*game.campaign);
    const std::vector<std::uint64_t> unsaved = runFiveDayHours(hour, FIVE_DAYS_HOURS);

    game.campaign->loadAll(saved);
    theSLDateTime->setTimeScale(speed);
    yokosuka = theSLBaseManager->getBaseByName("Yokosuka");
    EXPECT_EQ(scouts, yokosuka->getScoutManager().getScouts());
    EXPECT_EQ(-1, firstDifferingHour(unsaved, runFiveDayHours(hour, FIVE_DAYS_HOURS), hour));
    EXPECT_EQ(std::string::npos, game.log().find("ERROR")) << game.log();
    game.deactivate();
}

// When the carrier group's scouts find the convoy, weaker than the group,
// the group drops its course and steers for the convoy's place.
TEST(StrategLevelModuleWar, japansCarrierGroupTurnsTowardsTheWeakerConvoyItsScoutsFind)
{
    FIVE_DAY_CAMPAIGN(game);
    ASSERT_TRUE(startSampleWar(game));
    SLFormation* convoy = firstFormationOfType("Tanker_Ship_Division_usa");
    ASSERT_NE(nullptr, convoy);
    SLFormation* group = sendCarrierGroupAgainst(*convoy);
    ASSERT_NE(nullptr, group);
    ASSERT_EQ(FK_CARRIER_GROUP, group->getKind());
    ASSERT_GT(group->getCombatAdvantage(*convoy), 0.0f);
    const SLScoutManager& scouts = group->getScoutManager();
    int turnedHour = -1;
    for (int hour = 0; hour < WAR_RUN_HOURS && turnedHour == -1; ++hour)
        runFiveDayHours(hour, hour + 1, [&] {
            const auto* order = dynamic_cast<const GoToPointAction*>(group->getCurrentAction());
            if (turnedHour != -1 || !scouts.hasNewDetection() || order == nullptr || order->getTolerance() != 1)
                return;
            turnedHour = hour;
            EXPECT_EQ(1u, group->getActionCount());
            Ogre::Vector2 goal;
            ASSERT_TRUE(order->getGoalPosition(goal));
            EXPECT_LT(goal.distance(Ogre::Vector2(convoy->getPosX(), convoy->getPosY())), 1e-3f);
            EXPECT_EQ(1u, scouts.getScoutedEnemies().count(convoy->getId()));
        });
    ASSERT_NE(-1, turnedHour) << "the carrier group never turned towards a find";
    EXPECT_EQ(std::string::npos, game.log().find("ERROR")) << game.log();
    game.deactivate();
}

// American bombers fly up and down the line Yokosuka's eastern scout
// searches; when a sortie finds them, Yokosuka's commander sends a fighter
// squadron from the base against them, and a second run from the seeds
// does the same in the same hour.
TEST(StrategLevelModuleWar, yokosukaSendsItsFightersAgainstTheBombersItsScoutsFindAndTwoRunsAgree)
{
    BomberRaid first;
    {
        FIVE_DAY_CAMPAIGN(game);
        ASSERT_TRUE(runBomberRaid(game, first));
        ASSERT_NE(-1, first.orderedHour) << "no Japanese fighters were sent against the bombers in ten days";
        EXPECT_TRUE(first.scoutsOut);
        EXPECT_TRUE(first.scouted) << "the bombers were attacked before the scouts found them";
        EXPECT_TRUE(first.heardByCommander);
        EXPECT_FALSE(first.inBattle);
        // Launched from the base, not the squadron already out on patrol.
        for (std::int32_t fighter : first.fighters)
            EXPECT_EQ(1u, first.onYokosukaBefore.count(fighter)) << "squadron " << fighter;
        EXPECT_EQ(std::string::npos, game.log().find("ERROR")) << game.log();
        game.deactivate();
    }
    FIVE_DAY_CAMPAIGN(again);
    BomberRaid second;
    ASSERT_TRUE(runBomberRaid(again, second));
    EXPECT_EQ(first.orderedHour, second.orderedHour);
    EXPECT_EQ(first.bombersId, second.bombersId);
    EXPECT_EQ(first.fighters, second.fighters);
    EXPECT_EQ(-1, firstDifferingHour(first.digests, second.digests, 0));
    again.deactivate();
}

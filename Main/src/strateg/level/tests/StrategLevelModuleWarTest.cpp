#include "StrategFiveDayCampaign.h"

#include "AttackFormationAction.h"
#include "GoToBaseAction.h"
#include "Profile.h"
#include "ProfileManager.h"
#include "SLReinforcementPlanner.h"
#include "SLCommander.h"
#include "QMCC.h"
#include "SLBaseMarker.h"
#include "SLScoutManager.h"

#include <map>
#include <set>
#include <string>
#include <vector>

// The sample campaign at war, run headless: Yokosuka's scouts, its commander
// and its patrols, and Midway manned from the USA's main base.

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

namespace samplewar
{
// The user plays Japan's arcade campaign: the USA's bases are the
// computer's, and they keep themselves manned.
void playJapan(StrategStagedGame& game)
{
    ProfileManager& profiles = *game.application->getProfileManager();
    Profile* admiral = profiles.createProfile(u"Admiral", true);
    admiral->putUserValue("Nation", std::int32_t(2));
    admiral->putUserValue("Type", std::int32_t(1));
    profiles.setCurrentProfile(admiral);
}

// Fighters wait unformed on Pearl Harbor, the USA's main base, for the
// bases that ask for them.
constexpr int RESERVE_FIGHTERS = 6;
// Under these seeds the battalion for Midway is under way on the fourth day.
constexpr FiveDaySeeds REINFORCEMENT_SEEDS = {16, 11};

std::set<std::int32_t> unformedOf(const SLBase& base)
{
    return std::set<std::int32_t>(base.getUnformedUnits().begin(), base.getUnformedUnits().end());
}

// Japan's war as the user starts it, with fighters in reserve at Pearl
// Harbor; their ids in `reserve`.
::testing::AssertionResult startWarAsJapan(StrategStagedGame& game, std::set<std::int32_t>& reserve)
{
    playJapan(game);
    const ::testing::AssertionResult started = startFiveDayCampaign(game, REINFORCEMENT_SEEDS);
    if (!started)
        return started;
    beginSampleWar();
    const SLBase* home = theSLBaseManager->getBaseByName("PearlHarbor");
    const SLPlayer* usa = theSLMainAI->getPlayerByName("usa");
    if (home == nullptr || usa == nullptr || usa->getMainBaseId() != home->getId()
        || theSLMainAI->getMyPlayerId() == usa->getId())
        return ::testing::AssertionFailure() << "the USA is not the computer's with Pearl Harbor its main base";
    const std::set<std::int32_t> before = unformedOf(*home);
    ScriptContext& lua = *ScriptManager::getSingleton().getCurrentContext();
    if (lua.doString("get_base ('PearlHarbor'):add_units ('Airplanes.SampleRocketFighter.Prototype', "
                     + std::to_string(RESERVE_FIGHTERS) + ")")
        != 0)
        return ::testing::AssertionFailure() << "no fighters for Pearl Harbor";
    reserve.clear();
    for (std::int32_t id : unformedOf(*home))
        if (before.count(id) == 0)
            reserve.insert(id);
    if (reserve.size() != std::size_t(RESERVE_FIGHTERS))
        return ::testing::AssertionFailure() << reserve.size() << " fighters reached Pearl Harbor";
    return ::testing::AssertionSuccess();
}

// Midway's squadron, or null.
SLFormation* midwaySquadron(SLBase& midway)
{
    for (SLFormation* formation : midway.getRegFormations().getTargetsAs<SLFormation>())
        if (formation->getFormationTypeName() == "Fighter_Squadron_usa")
            return formation;
    return nullptr;
}

// The battalions Midway awaits that are under way.
std::set<std::int32_t> battalionsUnderWay(SLBase& midway)
{
    std::set<std::int32_t> ids;
    for (const SLFormation* formation : midway.getPlanner().getAwaitedFormations().getTargetsAs<SLFormation>())
        if (formation->getBaseId() == -1)
            ids.insert(formation->getId());
    return ids;
}
}

// Midway asks the main base for its squadron's fighters; a battalion flies
// out to it and is disbanded there, and the squadron fills from the
// reserve.  Two runs agree, and so does one saved with the battalion under
// way.
TEST(StrategLevelModuleWar, midwayGainsItsSquadronFromTheMainBaseAlikeTwiceAndThroughASave)
{
    std::vector<std::uint64_t> first;
    int flyingHour = -1;
    {
        FIVE_DAY_CAMPAIGN(game);
        std::set<std::int32_t> reserve;
        ASSERT_TRUE(startWarAsJapan(game, reserve));
        SLBase* midway = theSLBaseManager->getBaseByName("Midway");
        ASSERT_NE(nullptr, midway);
        std::set<std::int32_t> flying;
        for (int hour = 0; hour < WAR_RUN_HOURS && flyingHour == -1; ++hour)
        {
            const std::vector<std::uint64_t> digests = runFiveDayHours(hour, hour + 1);
            first.insert(first.end(), digests.begin(), digests.end());
            flying = battalionsUnderWay(*midway);
            if (!flying.empty())
                flyingHour = hour;
        }
        ASSERT_NE(-1, flyingHour) << "no battalion left for Midway in ten days";
        EXPECT_EQ(3, flyingHour / 24) << "saved in hour " << flyingHour << ", not on the fourth day";
        const SLFormation* battalion = theSLFormationManager->getFormation(*flying.begin());
        EXPECT_EQ("Fighter_Battalion_usa", battalion->getFormationTypeName());
        std::vector<std::int32_t> aboard(battalion->getUnitsId().begin(), battalion->getUnitsId().end());
        for (std::int32_t id : aboard)
            EXPECT_EQ(1u, reserve.count(id)) << id;

        const std::int32_t speed = theSLDateTime->getScale();
        const ObjectAttributeRef saved = pauseAndSave(*game.campaign);
        int landedHour = -1;
        std::vector<std::uint64_t> unsaved;
        for (int hour = flyingHour + 1; hour < WAR_RUN_HOURS && landedHour == -1; ++hour)
        {
            const std::vector<std::uint64_t> digests = runFiveDayHours(hour, hour + 1);
            unsaved.insert(unsaved.end(), digests.begin(), digests.end());
            if (theSLFormationManager->getFormation(*flying.begin()) == nullptr)
                landedHour = hour;
        }
        ASSERT_NE(-1, landedHour) << "the battalion never arrived";
        midway = theSLBaseManager->getBaseByName("Midway");
        EXPECT_TRUE(battalionsUnderWay(*midway).empty());
        // Disbanded into the base, from where the squadron takes them.
        const SLFormation* squadron = midwaySquadron(*midway);
        ASSERT_NE(nullptr, squadron);
        for (std::int32_t id : aboard)
            EXPECT_TRUE(unformedOf(*midway).count(id) == 1 || squadron->getUnitsId().count(id) == 1) << id;

        game.campaign->loadAll(saved);
        theSLDateTime->setTimeScale(speed);
        midway = theSLBaseManager->getBaseByName("Midway");
        EXPECT_EQ(flying, battalionsUnderWay(*midway));
        EXPECT_EQ(-1, firstDifferingHour(unsaved, runFiveDayHours(flyingHour + 1, landedHour + 1), flyingHour + 1));
        midway = theSLBaseManager->getBaseByName("Midway");
        EXPECT_EQ(nullptr, theSLFormationManager->getFormation(*flying.begin()));
        EXPECT_EQ(std::string::npos, game.log().find("ERROR")) << game.log();
        game.deactivate();
    }
    FIVE_DAY_CAMPAIGN(again);
    std::set<std::int32_t> reserve;
    ASSERT_TRUE(startWarAsJapan(again, reserve));
    EXPECT_EQ(-1, firstDifferingHour(first, runFiveDayHours(0, flyingHour + 1), 0));
    again.deactivate();
}

// Within ten days Midway's squadron is full of the fighters Pearl Harbor
// held in reserve.
TEST(StrategLevelModuleWar, midwaysSquadronIsFullOfTheMainBasesFightersWithinTenDays)
{
    FIVE_DAY_CAMPAIGN(game);
    std::set<std::int32_t> reserve;
    ASSERT_TRUE(startWarAsJapan(game, reserve));
    SLBase* midway = theSLBaseManager->getBaseByName("Midway");
    ASSERT_NE(nullptr, midway);
    int fullHour = -1;
    for (int hour = 0; hour < WAR_RUN_HOURS && fullHour == -1; ++hour)
    {
        runFiveDayHours(hour, hour + 1);
        const SLFormation* squadron = midwaySquadron(*midway);
        std::map<std::string, std::int32_t> lacking;
        if (squadron != nullptr)
            squadron->getMissingUnits(lacking);
        if (squadron != nullptr && !squadron->getUnitsId().empty() && lacking["Fighter"] == 0)
            fullHour = hour;
    }
    ASSERT_NE(-1, fullHour) << "Midway's squadron was not full within ten days";
    const SLFormation* squadron = midwaySquadron(*midway);
    EXPECT_EQ(3u, squadron->getUnitsId().size());
    for (std::int32_t id : squadron->getUnitsId())
        EXPECT_EQ(1u, reserve.count(id)) << id;
    EXPECT_EQ(std::string::npos, game.log().find("ERROR")) << game.log();
    game.deactivate();
}

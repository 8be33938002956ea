#include "SLCommanderStrikeTestSupport.h"

#include "AttackBaseAction.h"
#include "AttackFormationAction.h"
#include "SLBaseBuilder.h"
#include "SLHelpers.h"
#include "SLCommander.h"
#include "SLRandom.h"

#include "OgreExt/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
std::int32_t attackedFormation(const SLFormation& formation)
{
    const auto* attack = dynamic_cast<const AttackFormationAction*>(formation.getCurrentAction());
    return attack != nullptr ? attack->getTargetFormationId() : -1;
}

// The attack goes by a march to the base, put in front of it.
std::int32_t attackedBase(const SLFormation& formation)
{
    const auto* attack = dynamic_cast<const AttackBaseAction*>(formation.findAction(AttackBaseAction::NAME));
    return attack != nullptr ? attack->getTargetBaseId() : -1;
}

float ammunition(const SLFormation& formation)
{
    float ammo = 0.0f;
    formation.getFAH(nullptr, &ammo, nullptr);
    return ammo;
}

// A building of a kind the base makes up, enough for a base to count as
// worth a strike.
void addBuilding(SLBase& base)
{
    getChildObject(getChildObject(getChildObject(base.getBuildings(), "House", true), "Buildings", true), "1", true);
}
}

TEST(SLCommanderStrikes, squadronsWithinAThirdOfTheirRangeLaunchWithTheRacksForTheirTarget)
{
    struct Case
    {
        const char* what;
        const char* squadron;
        const char* enemy;
        float thirds;  // the enemy's distance in thirds of the squadron's range
        bool bombers;  // launchBombers, else launchFighters
        bool launched;
        std::int32_t rack;
    };
    const Case cases[] = {
        {"a fighter at two thirds of its reach", "Fighter_Squadron", "Recon_Group", 2.0f / 3.0f, false, true, 2},
        {"a fighter at just beyond its reach", "Fighter_Squadron", "Recon_Group", 1.01f, false, false, -1},
        {"a bomber against a ship", "Bomber_Squadron", "Division_usa", 2.0f / 3.0f, true, true, 1},
        {"a bomber against a submarine", "Bomber_Squadron", "Sub_Division", 2.0f / 3.0f, true, true, 5},
        {"a bomber asked for fighters", "Bomber_Squadron", "Recon_Group", 2.0f / 3.0f, false, false, -1},
        {"a fighter asked for bombers", "Fighter_Squadron", "Division_usa", 2.0f / 3.0f, true, false, -1},
        {"a squadron without role", "Recon_Group", "Recon_Group", 2.0f / 3.0f, false, false, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StrikeWorld world;
        SLFormation& squadron = world.squadron(c.squadron);
        const std::int32_t rackBefore = world.rackOf(squadron);
        SLFormation& enemy = world.enemy(squadron.getFuelRange() * 0.33333334f * c.thirds, c.enemy);

        const bool launched =
            c.bombers ? world.commander().launchBombers(enemy) : world.commander().launchFighters(enemy);

        EXPECT_EQ(c.launched, launched);
        EXPECT_EQ(c.launched ? std::vector<std::string>{"AttackFormation"} : std::vector<std::string>(),
                  StrikeWorld::orders(squadron));
        EXPECT_EQ(c.launched ? enemy.getId() : -1, attackedFormation(squadron));
        EXPECT_EQ(c.launched ? c.rack : rackBefore, world.rackOf(squadron));
    }
}

TEST(SLCommanderStrikes, everyReadySquadronLaunches)
{
    StrikeWorld world;
    SLFormation& first = world.squadron("Fighter_Squadron");
    SLFormation& second = world.squadron("Fighter_Squadron", 2);
    SLFormation& enemy = world.enemy(50.0f, "Recon_Group");
    ASSERT_TRUE(world.commander().launchFighters(enemy));
    for (const SLFormation* squadron : {&first, &second})
    {
        EXPECT_EQ(std::vector<std::string>{"AttackFormation"}, StrikeWorld::orders(*squadron));
        EXPECT_EQ(enemy.getId(), attackedFormation(*squadron));
    }

}

TEST(SLCommanderStrikes, aSquadronShortOfAmmunitionStaysHome)
{
    // No rockets and 24 rounds of its hundred: a fifth of the weight it
    // should carry (100 of rounds and 20 of rockets).
    StrikeWorld shortWorld;
    shortWorld.dry().takeCount("Ammos", "Rocket", 8);
    shortWorld.dry().take("Ammos", "Ammo", 976.0);
    SLFormation& starved = shortWorld.squadron("Fighter_Squadron");
    SLFormation& target = shortWorld.enemy(50.0f, "Recon_Group");
    EXPECT_FALSE(shortWorld.commander().launchFighters(target));
    EXPECT_NEAR(0.2f, ammunition(starved), 1e-4f);
    EXPECT_TRUE(StrikeWorld::orders(starved).empty());
}

TEST(SLCommanderStrikes, scoutedEnemiesAreAnsweredUntilNeitherFightersNorBombersCanLaunch)
{
    struct Case
    {
        const char* what;
        bool enabled;
        float firstAirDistance;
        std::int32_t longTarget;   // the enemy the long-range fighters attack; -1 none
        std::int32_t shortTarget;  // the same for the short-range fighters
    };
    // The scouts' list: aircraft, a ship beyond every bomber, aircraft at 40.
    // The long-range fighters reach 100, the short-range ones 50; a
    // squadron that took off is no longer on the base.
    const Case cases[] = {
        {"the switch off", false, 80.0f, -1, -1},
        {"neither kind can launch after the ship", true, 150.0f, -1, -1},
        {"the fighters launch at both aircraft", true, 80.0f, 0, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StrikeWorld world;
        world.commander().setAirAttackEnable(c.enabled);
        SLFormation& longRange = world.squadron("Fighter_Squadron");
        SLFormation& shortRange = world.squadron("Fighter_Squadron", 1, StrikeWorld::JAPAN, 0.5f);
        world.squadron("Bomber_Squadron");
        SLFormation* enemies[] = {&world.enemy(c.firstAirDistance, "Recon_Group"), &world.enemy(180.0f),
                                  &world.enemy(40.0f, "Recon_Group")};
        const std::multimap<float, SLFormation*> scouted = {{1.0f, enemies[0]}, {2.0f, enemies[1]}, {3.0f, enemies[2]}};

        world.commander().respondToScouted(scouted);

        EXPECT_EQ(c.longTarget == -1 ? -1 : enemies[c.longTarget]->getId(), attackedFormation(longRange));
        EXPECT_EQ(c.shortTarget == -1 ? -1 : enemies[c.shortTarget]->getId(), attackedFormation(shortRange));
        EXPECT_EQ(3u, world.commander().getScouted().size());
    }
}

namespace
{
// The next draw of the base's strike period, the stream left as it was.
std::int32_t nextJitter(StrikeWorld& world)
{
    const std::uint64_t state = world.random.getState();
    const std::int32_t jitter = world.random.next() % 60;
    world.random.seed(state);
    return jitter;
}
}

TEST(SLCommanderStrikes, theBaseStrikesTheNearestSeenEnemiesAtItsOwnPeriodOnly)
{
    struct Case
    {
        const char* what;
        bool enabled;
        bool atWar;
        bool onPeriod;
        bool strikes;
        bool draws;
        bool squadrons = true;
    };
    const Case cases[] = {
        {"the switch off", false, true, true, false, false},
        {"at peace", true, false, true, false, false},
        {"off the drawn period", true, true, false, false, true},
        {"on the drawn period", true, true, true, true, true},
        // The period is drawn before the base looks at what it holds.
        {"a base without formations", true, true, true, false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StrikeWorld world(c.atWar);
        world.commander().setBaseAirAttackEnable(c.enabled);
        // Without squadrons the strikers stand off the base, ready all the same.
        SLFormation& fighters = world.squadron("Fighter_Squadron");
        SLFormation& bombers = world.squadron("Bomber_Squadron");
        if (!c.squadrons)
            for (SLFormation* squadron : {&fighters, &bombers})
                squadron->leaveBase();
        ASSERT_EQ(c.squadrons ? 2u : 0u, world.home->getFormations().size());
        SLFormation& farShip = world.enemy(80.0f);
        SLFormation& nearShip = world.enemy(50.0f);
        SLFormation& nearAir = world.enemy(40.0f, "Recon_Group");
        SLFormation& farAir = world.enemy(90.0f, "Recon_Group");
        for (SLFormation* enemy : {&farShip, &nearShip, &nearAir, &farAir})
            enemy->setVisibleForEnemy(1);
        const std::uint64_t before = world.random.getState();
        const std::uint32_t period = std::uint32_t(SLCommander::DEFAULT_AIR_ATTACK_PERIOD + nextJitter(world));

        world.commander().baseAirStrike(c.onPeriod ? 3 * period : 3 * period + 1);

        EXPECT_EQ(c.draws, world.random.getState() != before);
        EXPECT_EQ(c.strikes ? nearAir.getId() : -1, attackedFormation(fighters));
        EXPECT_EQ(c.strikes ? nearShip.getId() : -1, attackedFormation(bombers));
    }
}

// A period the base's options made negative would divide by a sum not above
// 0: the base then strikes every minute.
TEST(SLCommanderStrikes, aPeriodNotAboveZeroStrikesEveryMinute)
{
    StrikeWorld world;
    world.commander().setBaseAirAttackEnable(true);
    world.commander().setBaseAirAttackPeriod(-1000);
    SLFormation& fighters = world.squadron("Fighter_Squadron");
    SLFormation& enemy = world.enemy(40.0f, "Recon_Group");
    enemy.setVisibleForEnemy(1);
    world.commander().baseAirStrike(7);
    EXPECT_EQ(enemy.getId(), attackedFormation(fighters));
}

namespace
{
// The draw position of the synchronised table at which the next
// UnitRandom is at most 0.1 or above it, as asked.
void placeLongStrikeDraw(bool dares)
{
    for (std::uint16_t position = 0;; ++position)
    {
        OgreExt::Math::SetRandomPos(position);
        const bool low = OgreExt::Math::UnitRandom() <= 0.1f;
        OgreExt::Math::SetRandomPos(position);
        if (low == dares)
            return;
    }
}

// Enemy bases "B" without and "C" with a building, at the distances (in
// thirds of the bombers' range) east of base "A"; base "B" is the nearer.
struct BaseStrikeWorld : StrikeWorld
{
    explicit BaseStrikeWorld(std::size_t aircraft)
    {
        bombers = &squadron("Bomber_Squadron", aircraft);
        commander().setBaseAirAttackEnable(true);
    }
    // Returns the base "C" with a building at `thirds` of the reach.
    SLBase& targets(float thirds)
    {
        const float third = bombers->getFuelRange() * 0.33333334f;
        SLBase& empty = base("B", USA, home->getPosition() + Ogre::Vector2(third * thirds * 0.5f, 0.0f));
        SLBase& built = base("C", USA, home->getPosition() + Ogre::Vector2(third * thirds, 0.0f));
        addBuilding(built);
        EXPECT_EQ(0, empty.getBuilder().getAllBuildingCount());
        return built;
    }
    // A minute on the base's period.
    std::uint32_t strikeMinute() { return std::uint32_t(SLCommander::DEFAULT_AIR_ATTACK_PERIOD + nextJitter(*this)); }
    SLFormation* bombers = nullptr;
};
}

TEST(SLCommanderStrikes, theNearestEnemyBaseWithBuildingsIsStruckWithinTheBombersDaringReach)
{
    struct Case
    {
        const char* what;
        std::size_t aircraft;
        bool local;
        float thirds;  // the distance of the built base in thirds of the reach
        bool dares;    // the table's next draw is at most 0.1
        bool strikes;
    };
    const Case cases[] = {
        {"within a third", 1, false, 0.9f, false, true},
        {"beyond a third without daring", 1, false, 1.5f, false, false},
        {"beyond a third daring", 16, false, 1.5f, true, true},
        {"daring with seventeen aircraft", 17, false, 1.5f, true, false},
        {"daring never beyond 0.7692308 of the range", 1, false, 2.4f, true, false},
        {"the local player's bombers need the third", 1, true, 1.5f, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BaseStrikeWorld world(c.aircraft);
        if (c.local)
            world.ai->setMyPlayer("Japan");
        SLBase& built = world.targets(c.thirds);
        placeLongStrikeDraw(c.dares);
        const std::uint16_t position = OgreExt::Math::GetRandomPos();

        world.commander().baseAirStrike(world.strikeMinute());

        EXPECT_EQ(c.strikes ? built.getId() : -1, attackedBase(*world.bombers));
        // One draw of the table for a bomber that is not the local player's.
        EXPECT_EQ(c.local ? position : std::uint16_t(position + 1), OgreExt::Math::GetRandomPos());
    }
}

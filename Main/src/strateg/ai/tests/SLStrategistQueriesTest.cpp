/*
 * Checks the questions a strategist asks of the map: foreign bases, seen enemy formations, zones
 * with hidden enemy activity and own zones, and also the change of mood across its formations.
 * Each test lays out a QueryWorld by hand and compares the answer with distances that can be
 * worked out on paper. The collecting queries fill a multimap keyed by distance, so reading it
 * from the start gives the nearest first. Some keys are squared distances and some plain ones,
 * which a caller must not mix.
 */
#include "SLStrategistQueryWorld.h"

#include "SLMen.h"
#include "SLStrategist.h"
#include "SLZone.h"
#include "SLZoneDrawing.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
std::int32_t zoneIdOf(const std::shared_ptr<SLZone>& zone)
{
    // No zone becomes -1, the value the cases below use for "none found".
    return zone ? zone->getId() : -1;
}
}

TEST(SLStrategistQueries, foreignBasesComeBySquaredDistance)
{
    QueryWorld world;
    SLBase& own = world.baseAt("Own", 100.0f, 100.0f, 0);
    SLBase& enemy = world.baseAt("Enemy", 500.0f, 100.0f, 1);
    SLBase& free = world.baseAt("Free", 300.0f, 100.0f, SLBase::NO_PLAYER);
    struct Case
    {
        std::uint8_t player;
        std::vector<SLBase*> order;
    };
    // From x 0 the squared distances are 10000 for Own, 90000 for Free and 250000 for Enemy. A
    // base without a player is foreign to both sides.
    const Case cases[] = {{0, {&free, &enemy}}, {1, {&own, &free}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.player));
        std::multimap<float, SLBase*> found;
        formationTestForces(*world.ai, c.player).collectForeignBases(Ogre::Vector2(0.0f, 100.0f), found);
        const std::vector<std::pair<float, SLBase*>> listed(found.begin(), found.end());
        // The sizes must agree before the loop, which indexes the expected order by the place in
        // the found list.
        ASSERT_EQ(c.order.size(), listed.size());
        for (std::size_t k = 0; k < listed.size(); ++k)
        {
            EXPECT_EQ(c.order[k], listed[k].second);
            EXPECT_FLOAT_EQ(Ogre::Vector2(0.0f, 100.0f).squaredDistance(c.order[k]->getPosition()), listed[k].first);
        }
    }
}

TEST(SLStrategistQueries, visibleEnemyFormationsAreOnlyTheOtherPlayersSeenRoots)
{
    QueryWorld world;
    SLFormation& seenFar = world.at(300.0f, 400.0f, 1);
    SLFormation& seenNear = world.at(60.0f, 80.0f, 1);
    // Left out of the loop that marks formations as seen, so it must be missing from the result
    // although it is the nearest enemy root.
    world.at(10.0f, 0.0f, 1);
    SLFormation& seenChild = world.at(20.0f, 0.0f, 1);
    seenFar.attachChild(&seenChild);
    SLFormation& own = world.at(5.0f, 0.0f, 0);
    for (SLFormation* formation : {&seenFar, &seenNear, &seenChild, &own})
        formation->setVisibleForEnemy(1);

    std::multimap<float, SLFormation*> found;
    world.usa().collectVisibleEnemyFormations(Ogre::Vector2(0.0f, 0.0f), found);
    std::vector<std::pair<float, SLFormation*>> listed(found.begin(), found.end());
    // The keys here are plain distances, unlike those of the bases: 60 and 80 give 100, and 300
    // and 400 give 500.
    EXPECT_EQ((std::vector<std::pair<float, SLFormation*>>{{100.0f, &seenNear}, {500.0f, &seenFar}}), listed);
}

TEST(SLStrategistQueries, hiddenEnemyActivityPrefersAnOwnedZoneAndThenTheOwnerlessOneNearestTheBases)
{
    struct Case
    {
        const char* what;
        std::function<void(QueryWorld&)> arrange;
        std::int32_t activity;
        std::int32_t threatened;
    };
    // Zone 3 is the USA's, with its base at the east; zones 0 and 1 are
    // ownerless, drawn around x 500 and 1500; zone 2 belongs to Japan.
    const Case cases[] = {
        {"nothing moves unseen", [](QueryWorld&) {}, -1, -1},
        {"ownerless zones: the nearer one to the base, or the first one",
         [](QueryWorld& w) {
             // The two queries answer differently for the same layout. Zone 1, centred 2000 from
             // the base site at x 3500, beats zone 0 at 3000 in findEnemyActivityZone, while
             // findThreatenedZone gives zone 0.
             w.at(500.0f, 100.0f, 1);
             w.at(1500.0f, 100.0f, 1);
         },
         1, 0},
        {"an owned zone beats any ownerless one, however far",
         [](QueryWorld& w) {
             w.at(500.0f, 100.0f, 1);
             w.at(1500.0f, 100.0f, 1);
             w.at(3900.0f, 100.0f, 1);
         },
         3, 3},
        {"a seen formation is no hidden activity",
         [](QueryWorld& w) { w.at(3900.0f, 100.0f, 1).setVisibleForEnemy(2); }, -1, -1},
        {"the player's own formations are no enemy", [](QueryWorld& w) { w.at(500.0f, 100.0f, 0); }, -1, -1},
        {"a zone of another player is not looked at", [](QueryWorld& w) { w.at(2500.0f, 100.0f, 1); }, -1, -1},
        {"without a base of its own no ownerless zone counts",
         [](QueryWorld& w) {
             w.zones->getZone(3)->getConfig()->removeChild("Base");
             w.at(1500.0f, 100.0f, 1);
         },
         -1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        QueryWorld world;
        world.zones->getZone(3)->setPlayer(0);
        world.zones->getZone(2)->setPlayer(1);
        world.siteAt(3, 3500.0f, 100.0f);
        world.drawCentres({500.0f, 1500.0f, 2500.0f, 3500.0f});
        // Arranged last, because one case takes away the Base value that siteAt has just written.
        c.arrange(world);
        EXPECT_EQ(c.activity, zoneIdOf(world.usa().findEnemyActivityZone()));
        EXPECT_EQ(c.threatened, zoneIdOf(world.usa().findThreatenedZone(Ogre::Vector2(0.0f, 0.0f))));
    }
}

TEST(SLStrategistQueries, ownZonesWithABaseSiteComeBySquaredDistanceOfTheSite)
{
    QueryWorld world;
    for (std::int32_t zone : {0, 1, 3})
        world.zones->getZone(zone)->setPlayer(0);
    world.siteAt(0, 600.0f, 100.0f);
    world.siteAt(3, 3500.0f, 100.0f);
    std::multimap<float, std::int32_t> found;
    world.usa().collectOwnZones(Ogre::Vector2(0.0f, 100.0f), found, 0);
    std::vector<std::int32_t> ids;
    for (const auto& [key, zone] : found)
        ids.push_back(zone);
    // Zone 1 is owned too but has no base site, so it is left out.
    EXPECT_EQ((std::vector<std::int32_t>{0, 3}), ids);
    ASSERT_EQ(2u, found.size());
    // The key is the squared distance 360000, give or take one percent, which is 3600.
    EXPECT_NEAR(600.0f * 600.0f, found.begin()->first, 600.0f * 600.0f * 0.01f);
    // Emptied so that the check below tells of the second call alone.
    found.clear();
    world.usa().collectOwnZones(Ogre::Vector2(0.0f, 100.0f), found, 1);
    EXPECT_TRUE(found.empty());
}

TEST(SLStrategistQueries, formationsMoodChangesByPercentWithinBounds)
{
    struct Case
    {
        float percent;
        std::vector<float> moods;   // root's unit, child's unit, the enemy's unit
    };
    // The percentage is added to the mood as a share of the full scale, not multiplied with it,
    // and the sum is held between 0.01 and 1. At -50 the moods 0.3 and 0.9 become -0.2, raised to
    // 0.01, and 0.4; at 50 they become 0.8 and 1.4, cut to 1.
    const Case cases[] = {{-50.0f, {0.01f, 0.4f, 0.9f}}, {50.0f, {0.8f, 1.0f, 0.9f}}, {0.0f, {0.3f, 0.9f, 0.9f}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.percent);
        QueryWorld world;
        SLFormation& root = world.at(100.0f, 100.0f, 0);
        const std::int32_t rootUnit = world.unit("Ships.Cruiser");
        root.addUnit(rootUnit, false);
        const std::int32_t childUnit = world.unit("Ships.Cruiser");
        // A unit in a child formation has to be reached as well, not only those directly in the
        // root.
        SLFormation& child = world.child(root, {childUnit});
        child.setPlayerId(0);
        SLFormation& enemy = world.at(200.0f, 100.0f, 1);
        const std::int32_t enemyUnit = world.unit("Ships.Cruiser");
        enemy.addUnit(enemyUnit, false);
        world.get(rootUnit)->getMen().setMood(0.3f);
        world.get(childUnit)->getMen().setMood(0.9f);
        world.get(enemyUnit)->getMen().setMood(0.9f);

        world.usa().changeFormationsMood(c.percent);

        EXPECT_FLOAT_EQ(c.moods[0], world.get(rootUnit)->getMen().getMood());
        EXPECT_FLOAT_EQ(c.moods[1], world.get(childUnit)->getMen().getMood());
        EXPECT_FLOAT_EQ(c.moods[2], world.get(enemyUnit)->getMen().getMood());
    }
}

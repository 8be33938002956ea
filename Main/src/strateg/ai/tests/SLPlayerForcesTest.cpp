/*
 * Covers how a player gains a formation on a base and how he lists the formations of others.
 * Creation is followed through all its effects: the formation is tied to base and player, its
 * units are crewed and armed, and the host is told to refresh the base's list. Listing fills a map
 * keyed by distance, with two flags that leave out formations on a base or in battle.
 */
#include "SLBaseSampleWorld.h"
#include "SLFormationMapTestSupport.h"
#include "SLFormationPlayersTestSupport.h"

#include "AttributePath.h"
#include "SLBase.h"
#include "SLEconomist.h"
#include "SLFormation.h"
#include "SLMainAI.h"
#include "SLMen.h"
#include "SLPlayer.h"
#include "SLUnit.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

TEST(SLPlayerForces, aFormationMadeOnABaseLiesThereCrewedAndFilledUp)
{
    SLBaseSampleWorld world;
    // Every ship carries torpedoes in a hold with room, so that filling up
    // shows.
    const ObjectAttributeRef ships = world.node("Ships");
    for (auto it = ships->childrenBegin(); it != ships->childrenEnd(); ++it)
    {
        const ObjectAttributeRef model = getChildObject(ships, it->first, false);
        writeChildValue<StringAttribute>(model, "AmmoLoadingTemplate", "sample_torpedo, 2");
        writeChildValue<FloatAttribute>(model, "StoreCapacity", 100.0f);
    }
    SLBase& base = world.base("PearlHarbor", 0);
    SLPlayer& usa = *world.ai->getPlayer(0);
    usa.getEconomist().getModifications()->getOrCreateByPath(AttributePath("Ammos.sample_torpedo.sample_torpedo"),
                                                             ATTR_OBJECT);

    const std::int32_t id = usa.createFormationOnBase("Division_usa", &base);

    ASSERT_NE(-1, id);
    SLFormation& made = world.made(id);
    EXPECT_EQ(0, made.getPlayerId());
    EXPECT_EQ(base.getId(), made.getBaseId());
    EXPECT_TRUE(base.getFormations().contains(&made));
    EXPECT_TRUE(usa.getArmedForces().getFormations().contains(&made));
    EXPECT_FALSE(made.isVisible());
    ASSERT_FALSE(made.getAllUnits().empty());
    int armed = 0;
    for (std::int32_t unitId : made.getAllUnits())
    {
        const SharedRef<SLUnit> unit = world.get(unitId);
        EXPECT_GT(unit->getCrew(), 0) << unitId;
        if (unit->getAmmoTemplate().empty())
            continue;
        ++armed;
        EXPECT_GT(unit->getAmmoFraction(), 0.0f) << unitId;
    }
    // Units without an ammo template are skipped above, so this keeps the test from passing with
    // no ammunition checked at all.
    EXPECT_GT(armed, 0);
    // One refresh, for this base only, however many units were made.
    EXPECT_EQ(std::vector<std::int32_t>{base.getId()}, world.host.baseListRefreshes);
}

TEST(SLPlayerForces, noBaseOrATemplateThatMakesNothingGivesNoFormation)
{
    SLBaseSampleWorld world;
    SLBase& base = world.base("PearlHarbor", 0);
    SLPlayer& usa = *world.ai->getPlayer(0);
    EXPECT_EQ(-1, usa.createFormationOnBase("Division_usa", nullptr));
    EXPECT_EQ(-1, usa.createFormationOnBase("NoSuchTemplate", &base));
    EXPECT_TRUE(base.getFormations().empty());
    // A failed attempt leaves no trace, so the host is not asked to refresh anything.
    EXPECT_TRUE(world.host.baseListRefreshes.empty());
}

TEST(SLPlayerForces, foreignFormationsComeNearestFirstAndTheFlagsLeaveSomeOut)
{
    SLFormationMapWorld world;
    const std::unique_ptr<SLMainAI> ai = makeFormationTestPlayers(world);
    const auto japanese = [&world](float x, float y) -> SLFormation& {
        SLFormation& made = world.placed(x, y, 1);
        made.setPlayerId(1);
        return made;
    };
    // Distances are taken from the origin, so this one lies at 200.
    SLFormation& far = japanese(200.0f, 0.0f);
    // The distance is the root of 900 + 1600, exactly 50, which ties it with the formation at (0,
    // 50).
    SLFormation& onBase = japanese(30.0f, 40.0f);
    onBase.setBaseId(3);
    SLFormation& fighting = japanese(100.0f, 0.0f);
    fighting.setBattleId(2);
    SLFormation& tied = japanese(0.0f, 50.0f);
    // At distance 1 the child would head every list if children were collected; only its parent is
    // expected.
    far.attachChild(&japanese(1.0f, 0.0f));
    // The player's own formation, also close to the origin, must not appear either.
    world.placed(1.0f, 1.0f, 0).setPlayerId(0);

    using Listed = std::vector<std::pair<float, SLFormation*>>;
    struct Case
    {
        bool offBaseOnly;
        bool notInBattleOnly;
        Listed listed;
    };
    // A multimap keeps equal keys in the order of insertion, so the two at 50 are expected in the
    // order they were made. With both flags set only the tied and the far one remain.
    const Case cases[] = {
        {false, false, Listed{{50.0f, &onBase}, {50.0f, &tied}, {100.0f, &fighting}, {200.0f, &far}}},
        {true, false, Listed{{50.0f, &tied}, {100.0f, &fighting}, {200.0f, &far}}},
        {false, true, Listed{{50.0f, &onBase}, {50.0f, &tied}, {200.0f, &far}}},
        {true, true, Listed{{50.0f, &tied}, {200.0f, &far}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.offBaseOnly ? "off base" : "any place") + ", "
                     + (c.notInBattleOnly ? "not in battle" : "any battle"));
        // A fresh map for each case, since the call adds its finds to the one it is given.
        std::multimap<float, SLFormation*> found;
        ai->getPlayer(0)->collectForeignFormations(Ogre::Vector2(0.0f, 0.0f), c.offBaseOnly, c.notInBattleOnly,
                                                   found);
        // Copied into a vector so that the order is compared along with the contents.
        EXPECT_EQ(c.listed, Listed(found.begin(), found.end()));
    }
}

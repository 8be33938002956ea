/*
 * Checks what a battle answers when asked: the profile of a unit, whether the other side has run
 * out of time, the battle's title, the number of soldiers, and whether a landing may go ahead and
 * what it costs. Each case gets a fresh SLBattleWorld, so cases can't influence one another. The
 * landing tests share the Landing fixture, which fills base and ship with people first and only
 * then starts the battle.
 */
#include "SLBattleTestSupport.h"

#include "SLBaseBuilder.h"
#include "SLMen.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
constexpr int SOLDIERS = 2;

// Every man of the pool leaves it.
void emptyMen(SLMen& men)
{
    // Works through a copy, so that remove() isn't given the very pool it is changing.
    SLMen everyone;
    everyone.add(men);
    men.remove(everyone);
}
}

TEST(SLBattleProfile, isMadeOnceFromTheTypeWithItsDefaults)
{
    SLBattleWorld world;
    const ObjectAttributeRef cruiserType = world.node(CRUISER);
    // Takes these values off the type so that the profile has to use its defaults: 7 for EPR,
    // 10000 for FireRisk and 1 for Length.
    for (const char* name : {"EPR", "FireRisk", "Length"})
        cruiserType->removeChild(name);
    writeChildValue<FloatAttribute>(cruiserType, "MaxSpeed", 33.0f);
    writeChildValue<IntegerAttribute>(cruiserType, "HullArmorSide", 120);
    const SharedRef<SLUnit> unit = world.get(world.owned(SLBattleWorld::FIRST, CRUISER));
    SLBattle battle(0);
    SLUnitProfile& profile = battle.getUnitProfile(unit);
    EXPECT_FLOAT_EQ(profile.maxSpeed, 33.0f);
    EXPECT_FLOAT_EQ(profile.epr, 7.0f);
    EXPECT_FLOAT_EQ(profile.fireRisk, 10000.0f);
    EXPECT_EQ(profile.length, 1);
    EXPECT_EQ(profile.hullArmorSide, 120);
    // The type changes after the first request. The second must return the same object with the
    // old values, so a profile isn't refreshed during the battle.
    writeChildValue<FloatAttribute>(cruiserType, "MaxSpeed", 5.0f);
    writeChildValue<FloatAttribute>(cruiserType, "EPR", 2.0f);
    SLUnitProfile& again = battle.getUnitProfile(unit);
    EXPECT_EQ(&again, &profile);
    EXPECT_FLOAT_EQ(again.maxSpeed, 33.0f);
    EXPECT_FLOAT_EQ(again.epr, 7.0f);
}

// The formation joins at minute 100 and may stay 250. At 349 it has stayed 249 and still has time;
// at 350 the limit is reached. Asking as side 1 gives true even at minute 100, because that is the
// formation's own side and no other formation is listed.
TEST(SLBattleTime, othersAreOutOfTimeOnceEveryListedFormationStayedItsTime)
{
    struct Case
    {
        std::uint8_t asking;
        std::uint32_t minute;
        bool outOfTime;
    };
    for (const Case& c : {Case{0, 349, false}, Case{0, 350, true}, Case{1, 349, true}, Case{1, 100, true}})
    {
        SCOPED_TRACE(std::to_string(c.asking) + " at " + std::to_string(c.minute));
        SLBattleWorld world;
        SLFormation& late = world.force(SLBattleWorld::SECOND, {CRUISER});
        SLBattle battle(0);
        // The clock is set before addFormation(), because the stay is counted from the minute of
        // joining.
        world.ai->setUpdateCount(100);
        battle.addFormation(late.getId(), false);
        battle.MaxTime[late.getId()] = 250;
        world.ai->setUpdateCount(c.minute);
        EXPECT_EQ(battle.othersOutOfTime(c.asking), c.outOfTime);
    }
}

TEST(SLBattleTitle, namesTheBattleTheBaseAndTheZoneWhereThereAreAny)
{
    struct Case
    {
        const char* name;
        bool atBase;
        float x;
        const char16_t* title;
    };
    // The small map's first two columns of cells are its first zone; past
    // the fourth lies no zone.
    const std::vector<Case> cases = {
        {"at a base in a zone", true, 10.0f, u"IDS_Battle 5, Base SampleBase, Zone1"},
        {"at a base at sea", true, 4000.0f, u"IDS_Battle 5, Base SampleBase"},
        {"at sea in a zone", false, 10.0f, u"IDS_Battle 5, Zone1"},
        {"nowhere", false, 4000.0f, u"IDS_Battle 5"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SLBattleWorld world;
        // The title shows the id plus one, so battle 4 is called 5.
        SLBattle battle(4);
        if (c.atBase)
            battle.setBase(world.force(SLBattleWorld::FIRST, {CRUISER}).getId(),
                           world.base("SampleBase", SLBattleWorld::SECOND).getId());
        // Has to come after setBase(), which moves the battle to the base's position and would
        // overwrite these values.
        battle.PosX = c.x;
        battle.PosY = 10.0f;
        EXPECT_EQ(utf16ToUtf8(makeBattleTitle(battle)), utf16ToUtf8(c.title));
    }
}

namespace
{
// A landing party of FIRST against the sample base of SECOND, whose people
// are `garrison` seamen; the landing ship carries `soldiers` at level 1.
struct Landing
{
    // `beforeBattle` readies the base before the battle counts what it holds.
    Landing(std::int32_t garrison, std::int32_t soldiers, const std::function<void(SLBase&)>& beforeBattle = {})
        : base(world.base("SampleBase", SLBattleWorld::SECOND)),
          attackers(world.force(SLBattleWorld::FIRST, {CRUISER}))
    {
        // The base may come with people of its own. They are removed so that the garrison is
        // exactly the number given.
        emptyMen(base.getMen());
        base.getMen().addMen(0, 1, garrison, 0.5f);
        ship = world.get(*attackers.getUnitsId().begin());
        ship->getMen().addMen(SOLDIERS, 1, soldiers, 0.5f);
        // Runs before setBase(), so buildings added here are part of the battle's own count.
        if (beforeBattle)
            beforeBattle(base);
        battle = std::make_unique<SLBattle>(0);
        battle->setBase(attackers.getId(), base.getId());
    }
    // Adds bare defence buildings named d0, d1 and so on to the base's tree. The tests call this
    // when the battle has already started, and the landing still takes them into account.
    void defences(std::int32_t count)
    {
        for (std::int32_t i = 0; i < count; ++i)
            getAttributeByPath<ObjectAttribute>(base.getBuildings(),
                                                AttributePath("Defence.Buildings.d" + std::to_string(i)), true);
    }

    SLBattleWorld world;
    SLBase& base;
    SLFormation& attackers;
    SharedRef<SLUnit> ship;
    std::unique_ptr<SLBattle> battle;
};
}

TEST(SLBattleGarrison, noLandingWithoutAChanceOfTakingTheBase)
{
    struct Case
    {
        const char* name;
        std::int32_t garrison;
        std::int32_t soldiers;
        std::function<void(Landing&)> prepare;
        bool lands;
    };
    // Each refused case differs from a possible landing in one point. In the case without soldiers
    // the garrison is empty too, so the missing soldiers are the only obstacle left.
    const std::vector<Case> cases = {
        {"enough soldiers", 10, 20, [](Landing&) {}, true},
        {"owner still fighting", 10, 20,
         [](Landing& l) {
             // One unit of the owner in the battle is enough to rule out a landing.
             l.battle->addUnit(SLBattleWorld::SECOND, l.world.get(l.world.owned(SLBattleWorld::SECOND, CRUISER)));
         },
         false},
        {"no soldiers aboard", 0, 0, [](Landing&) {}, false},
        {"capture off", 10, 20, [](Landing& l) { l.base.setCaptureEnabled(false); }, false},
        // The attacker's superiority of 2 asks for 20 against 10.
        {"too few soldiers", 10, 19, [](Landing&) {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Landing landing(c.garrison, c.soldiers);
        c.prepare(landing);
        const std::int32_t aboard = landing.ship->getMen().getKindCount(SOLDIERS);
        EXPECT_EQ(landing.battle->attackBaseGarrison(SLBattleWorld::FIRST, *landing.ship), c.lands);
        // A refused landing must not cost the ship any soldiers.
        EXPECT_TRUE(c.lands || landing.ship->getMen().getKindCount(SOLDIERS) == aboard);
    }
}

TEST(SLBattleGarrison, theBaseDefencesHitTheLandingPartyBeforeTheFight)
{
    struct Case
    {
        std::int32_t defences;
        std::int32_t left;
    };
    // Each defence at its lowest level costs 0.03 of the party: ten take 0.3, so 3 of the 10
    // soldiers fall and 7 are left.
    for (const Case& c : {Case{0, 10}, Case{10, 7}})
    {
        SCOPED_TRACE(c.defences);
        // A garrison without soldiers takes nobody in the fight.
        Landing landing(1, 10);
        landing.defences(c.defences);
        ASSERT_TRUE(landing.battle->attackBaseGarrison(SLBattleWorld::FIRST, *landing.ship));
        EXPECT_EQ(landing.ship->getMen().getKindCount(SOLDIERS), c.left);
    }
}

// The sample base as shipped: as many defences as its allowance, at the
// lowest level and at the highest its kind may reach.
TEST(SLBattleGarrison, theSampleBasesShippedDefencesCountInItsBattleAndHitTheLandingParty)
{
    struct Case
    {
        const char* name;
        bool upgraded;
        std::int32_t left;
    };
    // Two defences: 0.06 of the party at level 0, twice that at level 2.
    for (const Case& c : {Case{"level 0", false, 94}, Case{"highest level", true, 88}})
    {
        SCOPED_TRACE(c.name);
        std::int32_t allowed = 0;
        // The constructor runs this before it creates the battle, so `allowed` is filled in when
        // the checks below read it.
        Landing landing(1, 100, [&](SLBase& base) {
            SLBaseBuilder& builder = base.getBuilder();
            allowed = builder.getMaxBuildingCount("Defence");
            for (std::int32_t i = 0; i < allowed; ++i)
                builder.addBuilding("Defence", "");
            if (c.upgraded)
                builder.setUpgradeLevel("Defence", builder.getMaxUpgrade("Defence"));
        });
        EXPECT_EQ(allowed, 2);
        EXPECT_EQ(landing.base.getBuilder().getUpgradeLevel("Defence"), c.upgraded ? 2 : 0);
        // Comparing the whole map also shows that no other kind of building was counted.
        EXPECT_EQ(landing.battle->Buildings, (std::map<std::string, std::int32_t>{{"Defence", 2}}));
        ASSERT_TRUE(landing.battle->attackBaseGarrison(SLBattleWorld::FIRST, *landing.ship));
        EXPECT_EQ(landing.ship->getMen().getKindCount(SOLDIERS), c.left);
    }
}

// Each ship's 35,000 fits into 16 unsigned bits, but the sum of 70,000 doesn't: a 16-bit total
// would wrap round to 4464.
TEST(SLBattleGarrison, soldiersAreCountedBeyondSixteenBits)
{
    SLBattleWorld world;
    SLBattle battle(0);
    for (int i = 0; i < 2; ++i)
    {
        const SharedRef<SLUnit> ship = world.get(world.owned(SLBattleWorld::FIRST, CRUISER));
        ship->getMen().addMen(SOLDIERS, 1, 35000, 0.5f);
        ASSERT_TRUE(battle.addUnit(SLBattleWorld::FIRST, ship));
    }
    EXPECT_EQ(battle.countSoldiers(SLBattleWorld::FIRST), 70000);
    EXPECT_EQ(battle.countSoldiers(SLBattleWorld::SECOND), 0);
}

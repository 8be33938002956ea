/*
 * Checks how damage spreads from a unit to its parts and back: retreat losses, damage to all
 * parts, the random walk, breaking apart, and gun bursts with their debris and explosions. Units
 * are built from short tables of parts that count their own destruction and stay in place, so a
 * test can see how far a loop went. The synchronised random table is compared before and after
 * calls, because the number of draws is part of the behaviour. Local draws for debris come from a
 * separate table.
 */
#include "DeathTestSupport.h"
#include "TLPlaneUnitData.h"
#include "TLUnitSceneComponent.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
// A part that counts how often it is destroyed and stays in its tree.
class CountingPart : public TLUnitSceneComponent
{
public:
    // Writes the health straight into the field, so a part can start at 3 or even 0 without
    // setHealth passing the loss on to a unit.
    CountingPart(const std::string& name, std::int32_t kind, bool damageable, double health)
        : TLUnitSceneComponent(makeObjectAttribute(name))
    {
        mPortKind = kind;
        mDamageable = damageable;
        mHealth = health;
    }
    // Does not call the base method, so the part stays in its tree and may be destroyed again. The
    // breakup test relies on this to count ten times.
    void onDestroy(const std::shared_ptr<void>&) override { ++destroyed; }
    int destroyed = 0;
};

class TLUnitDamageTest : public DeathFixture
{
protected:
    // Parts of `unit` by name, built from (name, parent, kind, damageable,
    // health) in order; a parent must come before its children.
    struct PartPlan
    {
        const char* name;
        // Null puts the part at the top level of the unit.
        const char* parent;
        std::int32_t kind;
        bool damageable;
        double health;
    };
    // Creates the parts in table order, which is also the order the damage loops are expected to
    // follow.
    void build(TLUnit& unit, const std::vector<PartPlan>& plans)
    {
        for (const PartPlan& plan : plans)
        {
            auto* part = new CountingPart(plan.name, plan.kind, plan.damageable, plan.health);
            // A repeated name replaces the older pointer, so tests that build several units clear
            // the map between them.
            parts[plan.name] = part;
            if (plan.parent == nullptr)
                unit.addComponent(part);
            else
                parts[plan.parent]->addSubComponent(part);
        }
        // Runs after the tree is complete, so each top part is given its unit with its children
        // already attached.
        for (TLUnitComponent* top : unit.Components)
            top->setUnit(&unit);
    }
    // The name must have been built before; a lookup of an unknown name would insert a null
    // pointer and read through it.
    double health(const std::string& name) { return parts[name]->mHealth; }
    // Positions the non-networked table so that its next draw is below
    // `bound` or, with `high`, at least `bound`.
    static void seekLocalDraw(bool high, float bound)
    {
        // Searches in two passes, because the draw that ends the search has been used up. If the
        // third draw is the first to fit, two are skipped; the table is then rebuilt from the same
        // seed and two are drawn, which leaves the third as the next.
        OgreExt::Math::buildRandTableNoNet(7);
        int skipped = 0;
        while (high ? OgreExt::Math::UnitRandomNoNet() < bound : OgreExt::Math::UnitRandomNoNet() >= bound)
            ++skipped;
        OgreExt::Math::buildRandTableNoNet(7);
        for (int i = 0; i < skipped; ++i)
            OgreExt::Math::UnitRandomNoNet();
    }

    // Plain pointers to parts that live in the units' trees; the map owns nothing.
    std::map<std::string, CountingPart*> parts;
};

// Mesh parts take the spread damage in these tests. P ports are put beside them to show that they
// are passed over even when damageable.
constexpr std::int32_t DAMAGE_MESH = TLUnitComponent::PORT_MESH;
constexpr std::int32_t DAMAGE_P_PORT = TLUnitComponent::PORT_P;
}

// A draw of at least 0.96 must cost more than 95 health, and a draw below 0.5 must leave a full
// unit above 50.
TEST_F(TLUnitDamageTest, retreatDamageCanKillAndADeadUnitEndsAtZero)
{
    struct Case
    {
        const char* label;
        bool dead;
        float start;
        bool highDraw;
        bool dies;
    };
    // The table never draws 1 itself: a unit a little below its maximum
    // stands for the full one.
    const Case cases[] = {
        {"dead", true, 60.0f, false, false},
        {"high draw", false, 95.0f, true, true},
        {"low draw", false, 100.0f, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLUnit& unit = living(c.label, 2);
        unit.setHealth(c.start);
        // Comes after setHealth, so the dead row enters the call with health 60 and the dead flag
        // set. The call must bring it to zero.
        unit.setDead(c.dead);
        seekDraw(c.highDraw, c.highDraw ? 0.96f : 0.5f);
        unit.makeRandomDamageOnRetreatToSelf();
        if (c.dead || c.dies)
        {
            EXPECT_EQ(0.0f, unit.getHealth());
        }
        else
        {
            EXPECT_GT(unit.getHealth(), 50.0f);
            EXPECT_LT(unit.getHealth(), 100.0f);
        }
        EXPECT_EQ(c.dies || c.dead, unit.isDead());
        // The log gets a line only when this call kills; a unit that was already dead adds none.
        EXPECT_EQ(c.dies ? 1 : 0, world.log.countContaining(std::string("makeRandomDamageOnRetreatToSelf")));
        // Emptied for each row, so that the count above covers a single call.
        world.log.lines.clear();
    }
}

TEST_F(TLUnitDamageTest, damageToAllPartsHitsTheUnitWithoutPartsElseTheDamageableMeshParts)
{
    TLUnit& bare = living("bare", 1);
    // Without parts the unit takes the loss itself, here between 10 and 30 of its 100.
    bare.makeDamageToAllComponents(30.0f, 10.0f, false);
    EXPECT_GE(bare.getHealth(), 70.0f);
    EXPECT_LE(bare.getHealth(), 90.0f);
    bare.makeDamageToAllComponents(300.0f, 200.0f, false);
    EXPECT_TRUE(bare.isDead());

    TLUnit& bareByParts = living("bareByParts", 1);
    // With the last argument true a unit without parts loses nothing. The call still kills it if
    // its health is already below zero, as the -1 below shows.
    bareByParts.makeDamageToAllComponents(30.0f, 10.0f, true);
    EXPECT_EQ(100.0f, bareByParts.getHealth());
    bareByParts.setHealth(-1.0f);
    bareByParts.makeDamageToAllComponents(30.0f, 10.0f, true);
    EXPECT_TRUE(bareByParts.isDead());
    EXPECT_EQ(1, world.log.countContaining("TLUnit::makeDamageToAllComponents - 3"));

    TLUnit& ship = living("ship", 1);
    // Hull and its child Deck are both hit, so nested parts count. Armour is spared because it is
    // not damageable, and Port because of its kind.
    build(ship, {{"Hull", nullptr, DAMAGE_MESH, true, 100.0},
                 {"Deck", "Hull", DAMAGE_MESH, true, 100.0},
                 {"Armour", nullptr, DAMAGE_MESH, false, 100.0},
                 {"Port", nullptr, DAMAGE_P_PORT, true, 100.0}});
    ship.makeDamageToAllComponents(10.0f, 5.0f, false);
    for (const char* name : {"Hull", "Deck"})
    {
        EXPECT_GE(health(name), 90.0) << name;
        EXPECT_LE(health(name), 95.0) << name;
    }
    EXPECT_EQ(100.0, health("Armour"));
    EXPECT_EQ(100.0, health("Port"));
    // The unit ends at the health of its worst part. Parts hold doubles and the unit a float,
    // hence the cast.
    EXPECT_FLOAT_EQ(static_cast<float>(std::min(health("Hull"), health("Deck"))), ship.getHealth());
    EXPECT_FALSE(ship.isDead());
}

TEST_F(TLUnitDamageTest, aPartBelowZeroIsDestroyedAndKillsTheUnitBeforeLaterParts)
{
    TLUnit& ship = living("ship", 1);
    // Bridge has 3 and loses at least 5, so it falls below zero for certain. Bow stands before it
    // and is damaged; Stern stands after it and must keep its 100.
    build(ship, {{"Bow", nullptr, DAMAGE_MESH, true, 100.0},
                 {"Bridge", nullptr, DAMAGE_MESH, true, 3.0},
                 {"Stern", nullptr, DAMAGE_MESH, true, 100.0}});
    ship.makeDamageToAllComponents(10.0f, 5.0f, false);
    EXPECT_LT(health("Bow"), 100.0);
    EXPECT_EQ(1, parts["Bridge"]->destroyed);
    EXPECT_EQ(100.0, health("Stern"));
    EXPECT_TRUE(ship.isDead());
    // The number at the end of the logged text tells which branch killed the unit; this one is a
    // destroyed part.
    EXPECT_EQ(1, world.log.countContaining("TLUnit::makeDamageToAllComponents - 2"));
}

TEST_F(TLUnitDamageTest, theRandomWalkSparesTheSafeHullAndKillsAtTheFirstPartBelowZero)
{
    struct Case
    {
        const char* label;
        double bridge;
        bool dies;
    };
    // Equal bounds take exactly 5 off every part the walk damages.
    const Case cases[] = {
        {"ends at zero", 5.0, false},
        {"below zero", 4.0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        parts.clear();
        TLUnit& ship = living(c.label, 1);
        // Hull_Safe is a damageable mesh part like the others, so its name is what spares it.
        build(ship, {{"Hull_Safe", nullptr, DAMAGE_MESH, true, 100.0},
                     {"Bridge", nullptr, DAMAGE_MESH, true, c.bridge},
                     {"Stern", nullptr, DAMAGE_MESH, true, 100.0}});
        // Bounds of 500 take 5 off a part, so the arguments count in hundredths of a health point.
        ship.debugMakeRandomDamageToComponents(500.0f, 500.0f, nullptr, 4);
        EXPECT_EQ(100.0, health("Hull_Safe"));
        // From 5 the bridge ends at exactly 0 and survives, and the walk goes on to the stern.
        // From 4 it ends at -1, is destroyed, and the stern keeps 100.
        EXPECT_EQ(c.bridge - 5.0, health("Bridge"));
        EXPECT_EQ(c.dies ? 1 : 0, parts["Bridge"]->destroyed);
        EXPECT_EQ(c.dies ? 100.0 : 95.0, health("Stern"));
        EXPECT_EQ(c.dies, ship.isDead());
    }
    // The log is not cleared between the rows, so this shows that only one of the two wrote the
    // line.
    EXPECT_EQ(1, world.log.countContaining("TLUnit::debugMakeRandomDamageToComponents - 3"));
}

TEST_F(TLUnitDamageTest, aGivenPartOfAnyKindDiesAtExactlyZero)
{
    TLUnit& ship = living("ship", 1);
    // The part has the spared name, the wrong kind and is not damageable. Naming it in the call
    // overrides all three.
    build(ship, {{"Hull_Safe", nullptr, DAMAGE_P_PORT, false, 0.0}, {"Other", nullptr, DAMAGE_MESH, true, 50.0}});
    // No damage is dealt, yet the part dies because its health is 0. The random walk above lets a
    // part at 0 live, so the two paths use different limits.
    ship.debugMakeRandomDamageToComponents(0.0f, 0.0f, parts["Hull_Safe"], 3);
    EXPECT_EQ(0.0, health("Hull_Safe"));
    EXPECT_EQ(1, parts["Hull_Safe"]->destroyed);
    EXPECT_TRUE(ship.isDead());

    TLUnit& bare = living("bare", 1);
    // Even counted in hundredths this is 200, more than the unit's 100, so a unit without parts
    // dies.
    bare.debugMakeRandomDamageToComponents(20000.0f, 20000.0f, nullptr, 3);
    EXPECT_TRUE(bare.isDead());
    EXPECT_EQ(1, world.log.countContaining("TLUnit::debugMakeRandomDamageToComponents - 2"));
}

TEST_F(TLUnitDamageTest, breakingApartGivesEveryMeshPartTenChancesOfATenth)
{
    TLUnit& wreck = living("wreck", 1);
    build(wreck, {{"Hull", nullptr, DAMAGE_MESH, false, 100.0},
                  {"Deck", "Hull", DAMAGE_MESH, true, 100.0},
                  {"Port", nullptr, DAMAGE_P_PORT, true, 100.0},
                  {"Mast", nullptr, DAMAGE_MESH, true, 100.0}});
    // Replays the expected draws first: ten passes over Hull, Deck and Mast, with one draw per
    // part and a destruction when it is below 0.1. The parts must be visited within each pass, or
    // the draws would fall to other parts.
    OgreExt::Math::buildRandTable(9);
    std::vector<int> expected(3, 0);
    for (int pass = 0; pass < 10; ++pass)
        for (int& count : expected)
            count += OgreExt::Math::UnitRandom() < 0.1f ? 1 : 0;
    // The same seed again, so that breakApart meets the very draws just counted.
    OgreExt::Math::buildRandTable(9);
    const std::uint16_t before = OgreExt::Math::GetRandomPos();
    wreck.breakApart(false);
    // Ten passes over three mesh parts make 30 draws; Port takes none. The cast follows the 16-bit
    // wrap of the position. Hull takes part although it is not damageable.
    EXPECT_EQ(std::uint16_t(before + 30), OgreExt::Math::GetRandomPos());
    EXPECT_EQ(expected, (std::vector<int>{parts["Hull"]->destroyed, parts["Deck"]->destroyed, parts["Mast"]->destroyed}));
    EXPECT_EQ(0, parts["Port"]->destroyed);
    EXPECT_TRUE(wreck.TotalAnnih);

    parts.clear();
    TLUnit& leaves = living("leaves", 1);
    // With true there is no chance involved: no number is drawn, the part with a child is spared,
    // and the leaf is destroyed in each of the ten passes.
    build(leaves, {{"Hull", nullptr, DAMAGE_MESH, true, 100.0}, {"Deck", "Hull", DAMAGE_MESH, true, 100.0}});
    const std::uint16_t still = OgreExt::Math::GetRandomPos();
    leaves.breakApart(true);
    EXPECT_EQ(still, OgreExt::Math::GetRandomPos());
    EXPECT_EQ(0, parts["Hull"]->destroyed);
    EXPECT_EQ(10, parts["Deck"]->destroyed);
}

TEST_F(TLUnitDamageTest, aBurstTakesHalfToAllOfItsDamageFromEachPartUntilOneIsDestroyed)
{
    struct Case
    {
        const char* label;
        // A burst of 10 takes at least 5, so a bridge with 4 falls at any draw and one with 100
        // survives at any draw.
        double bridge;
        bool destroyed;
    };
    const Case cases[] = {{"all survive", 100.0, false}, {"bridge destroyed", 4.0, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        parts.clear();
        TLUnit& target = living(c.label, 1);
        build(target, {{"Bow", nullptr, DAMAGE_MESH, true, 100.0},
                       {"Port", nullptr, DAMAGE_P_PORT, true, 100.0},
                       {"Bridge", nullptr, DAMAGE_MESH, true, c.bridge},
                       {"Stern", nullptr, DAMAGE_MESH, true, 100.0}});
        TLUnit& shooter = living(std::string(c.label) + "_gun", 2);
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        const bool answer = shooter.bulletHit(&target, 10.0f, Ogre::Ray(), false, 2);
        // The answer tells whether the burst destroyed a part, not whether it did damage.
        EXPECT_EQ(c.destroyed, answer);
        EXPECT_EQ(2, target.LastPlayerWhoMakeDamage);
        EXPECT_GE(100.0 - health("Bow"), 5.0);
        EXPECT_LE(100.0 - health("Bow"), 10.0);
        EXPECT_EQ(100.0, health("Port"));
        EXPECT_EQ(c.destroyed ? 1 : 0, parts["Bridge"]->destroyed);
        if (c.destroyed)
        {
            EXPECT_EQ(100.0, health("Stern"));
            // Bow and Bridge each took one draw, and the loop ended before Stern. In the other
            // case all three mesh parts draw, which makes three.
            EXPECT_EQ(std::uint16_t(before + 2), OgreExt::Math::GetRandomPos());
        }
        else
        {
            EXPECT_GE(100.0 - health("Stern"), 5.0);
            EXPECT_LE(100.0 - health("Stern"), 10.0);
            EXPECT_EQ(std::uint16_t(before + 3), OgreExt::Math::GetRandomPos());
        }
        // The unit may be no healthier than its worst part. A destroyed part lies below zero, so
        // the limit is raised to 0; the small margin covers the step from double to float.
        double worst = 100.0;
        for (const char* name : {"Bow", "Bridge", "Stern"})
            worst = std::min(worst, health(name));
        EXPECT_LE(target.getHealth(), static_cast<float>(std::max(worst, 0.0)) + 1e-4f);
    }
}

TEST_F(TLUnitDamageTest, aBurstOnAUnitWithoutDamageablePartsChangesNothing)
{
    TLUnit& target = living("target", 1);
    build(target, {{"Armour", nullptr, DAMAGE_MESH, false, 100.0}, {"Port", nullptr, DAMAGE_P_PORT, true, 100.0}});
    TLUnit& shooter = living("gun", 2);
    const std::uint16_t before = OgreExt::Math::GetRandomPos();
    // Debris is asked for here, and still neither the random table nor any health changes, since
    // no part qualifies.
    EXPECT_FALSE(shooter.bulletHit(&target, 10.0f, Ogre::Ray(), true, 2));
    EXPECT_EQ(before, OgreExt::Math::GetRandomPos());
    EXPECT_EQ(100.0f, target.getHealth());
    EXPECT_EQ(100.0, health("Armour"));
    EXPECT_EQ(100.0, health("Port"));
}

TEST_F(TLUnitDamageTest, aBurstThrowsDebrisOffThePartItStrikesOnlyOnARareLocalDraw)
{
    struct Case
    {
        const char* label;
        bool withDebris;
        // Whether the next local draw is put below 0.04 or at 0.04 and above.
        bool lowDraw;
        bool aimedAtThePart;
        std::size_t debris;
    };
    const Case cases[] = {
        {"rare draw", true, true, true, 1},
        {"common draw", true, false, true, 0},
        {"no debris asked for", false, true, true, 0},
        // The ray misses the part's bubble: there is no point to throw from.
        {"ray misses", true, true, false, 0},
    };
    // The target's position (100, 0, 40) plus the bow bubble's offset of 10 along z.
    const Ogre::Vector3 bowCentre(100.0f, 0.0f, 50.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        parts.clear();
        deathHost.explosions.clear();
        TLUnit& target = living(c.label, 1);
        target.setPosition(Ogre::Vector3(100.0f, 0.0f, 40.0f));
        build(target, {{"Bow", nullptr, DAMAGE_MESH, true, 100.0}, {"Stern", nullptr, DAMAGE_MESH, true, 100.0}});
        parts["Bow"]->mHitBubbles = {{3.0f, Ogre::Vector3(0.0f, 0.0f, 10.0f)}};
        parts["Stern"]->mHitBubbles = {{3.0f, Ogre::Vector3(0.0f, 0.0f, -10.0f)}};
        // The aimed ray starts 40 above the bow's centre and goes straight down. The other starts
        // at x = 0 and passes the target 100 to the side.
        const Ogre::Vector3 from = c.aimedAtThePart ? bowCentre + Ogre::Vector3(0.0f, 40.0f, 0.0f)
                                                    : Ogre::Vector3(0.0f, 40.0f, 0.0f);
        // Only the bow's draw is rare: the stern's comes after it.
        TLUnit& shooter = living(std::string(c.label) + "_gun", 2);
        // Done after both units are built, right before the shot, so that nothing in the setup
        // uses up the chosen draw.
        seekLocalDraw(!c.lowDraw, 0.04f);
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        shooter.bulletHit(&target, 10.0f, Ogre::Ray(from, Ogre::Vector3::NEGATIVE_UNIT_Y), c.withDebris, 2);

        // The debris never touches the synchronised stream: one draw per
        // damaged part, as without it.
        EXPECT_EQ(std::uint16_t(before + 2), OgreExt::Math::GetRandomPos());
        std::size_t debris = 0;
        // The debris appears at the centre of the struck bubble, not on its surface, as
        // hitPointOnRay gives it.
        for (const DeathTestHost::Explosion& made : deathHost.explosions)
        {
            ASSERT_EQ("DamageDebris", made.templateName);
            EXPECT_TRUE(made.where.positionEquals(bowCentre, 1e-3f));
            EXPECT_FLOAT_EQ(1.0f, made.scale);
            ++debris;
        }
        EXPECT_EQ(c.debris, debris);
    }
}

TEST_F(TLUnitDamageTest, theFirstPartABurstDestroysBurstsByWhatItBelongedTo)
{
    struct Case
    {
        const char* label;
        bool aircraft;
        bool planeData;
        // Chooses between the two aircraft bursts: 8000 gives the small one and 20000 the big one.
        float skr;
        const char* burst;   // null: none
        float scale;
    };
    const Case cases[] = {
        {"light fighter", true, true, 8000.0f, "AirplaneSmallExpl", 0.7f},
        {"heavy aircraft", true, true, 20000.0f, "AirplaneBigExpl", 1.0f},
        {"cruiser", false, false, 0.0f, "ComponentsDead", 1.0f},
        {"aircraft without flight data", true, false, 0.0f, nullptr, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        parts.clear();
        deathHost.explosions.clear();
        // The plane flag and the flight data are set separately, so the last row can be an
        // aircraft without data. Its part is still destroyed, but no explosion follows.
        const std::uint32_t flags = TLUnit::UF_UPDATEABLE | (c.aircraft ? TLUnit::UF_IS_PLANE : 0u);
        TLUnit& target = living(c.label, 1, flags);
        target.setPosition(Ogre::Vector3(-30.0f, 200.0f, 75.0f));
        if (c.planeData)
        {
            target.PlaneData = new TLPlaneUnitData();
            target.PlaneData->staticValues.skr = c.skr;
        }
        // Both parts would fall to this burst; the first one ends it.
        build(target, {{"Wing", nullptr, DAMAGE_MESH, true, 4.0}, {"Tail", nullptr, DAMAGE_MESH, true, 4.0}});
        TLUnit& shooter = living(std::string(c.label) + "_gun", 2);
        EXPECT_TRUE(shooter.bulletHit(&target, 10.0f, Ogre::Ray(), false, 2));

        // Tail has 4 as well and would not survive a hit, so its untouched health shows that the
        // loop stopped at Wing.
        EXPECT_EQ(4.0, health("Tail"));
        if (c.burst == nullptr)
        {
            EXPECT_TRUE(deathHost.explosions.empty());
            // Nothing was thrown in this row, so the checks on the first explosion must be
            // skipped.
            continue;
        }
        ASSERT_EQ(1u, deathHost.explosions.size());
        const DeathTestHost::Explosion& made = deathHost.explosions.front();
        EXPECT_EQ(c.burst, made.templateName);
        EXPECT_FLOAT_EQ(c.scale, made.scale);
        // The parts have no bubbles here, and the burst appears at the unit's own position.
        EXPECT_TRUE(made.where.positionEquals(Ogre::Vector3(-30.0f, 200.0f, 75.0f), 1e-3f));
    }
}

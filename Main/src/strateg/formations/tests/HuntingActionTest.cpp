/*
 * Tests the order by which a formation picks an enemy to attack by itself. A hunt needs a war and
 * a lucky draw; it then sorts out who counts as prey, takes the nearest and puts an attack at the
 * front of the hunter's queue. The action finishes whether or not it found anything, so the tests
 * read the choice through attacked. HuntWorld sets the chance to 1, which keeps the tests about
 * prey independent of the draw.
 */
#include "HuntingAction.h"

#include "AttackFormationAction.h"
#include "FormationOrderTestSupport.h"

#include <OgreExt/Math.h>
#include <gtest/gtest.h>

#include <memory>

namespace
{
constexpr std::uint8_t HUNTER = 1;
constexpr std::uint8_t PREY = 0;

// The next draw of the synchronised stream, left to be drawn again.
float peekDraw()
{
    const std::uint16_t position = OgreExt::Math::GetRandomPos();
    const float draw = OgreExt::Math::UnitRandom();
    // Without going back, the hunt would draw the following number and a chance set close to this
    // one would prove nothing.
    OgreExt::Math::SetRandomPos(position);
    return draw;
}

// A Japanese cruiser at war hunts from (60, 1000) in zone 0, whose
// neighbour is zone 1.  Cruisers hit transports (0.3); tankers hit
// cruisers (0.9).  Every hunt is drawn.
struct HuntWorld : OrderWorld
{
    explicit HuntWorld(bool war = true) : hunter(ships(60.0f, 1000.0f, HUNTER, {"Ships.Cruiser"}))
    {
        const ObjectAttributeRef table = getChildObject(host.params, "DamageProbability", true);
        // The outer key is the type that shoots and the inner one its target, so 0 is the cruiser,
        // 3 the transport and 2 the tanker.
        writeChildValue<FloatAttribute>(getChildObject(table, "0", true), "3", 0.3f);
        writeChildValue<FloatAttribute>(getChildObject(table, "2", true), "0", 0.9f);
        // Entered for zone 0 alone, which is enough because the hunter stands there.
        zones->getZone(0)->getNeighbourList().push_back(1);
        if (war)
            ai->getPlayer(HUNTER)->beginWar();
        host.setFloat("StrategLevel.Strategist.HunterAttackProb", 1.0);
    }
    // Its own kind of prey at the point.
    SLFormation& prey(float x, float y, const char* model = "Ships.Transport", std::uint8_t owner = PREY)
    {
        return ships(x, y, owner, {model});
    }
    int hunt()
    {
        // The action is never queued, so what the hunter's queue holds afterwards comes from the
        // hunt or from the test's own setup.
        HuntingAction hunting(&hunter);
        return hunting.execute(10);
    }
    // The formation the hunter now attacks; null for none.
    SLFormation* attacked() const
    {
        // A cast of a null pointer gives null, so a hunter without an attack needs no check of its
        // own.
        const auto* attack = dynamic_cast<const AttackFormationAction*>(hunter.findAction("AttackFormation"));
        return attack != nullptr ? attack->getTarget() : nullptr;
    }

    SLFormation& hunter;
};
}

TEST(HuntingAction, aDrawAboveTheChanceOrAPlayerAtPeaceHuntsNothing)
{
    struct Case
    {
        const char* what;
        float aboveDraw;
        bool war;
        bool hunts;
    };
    const Case cases[] = {
        {"a chance just above the draw", 0.01f, true, true},
        {"a chance just below the draw", -0.01f, true, false},
        {"a player at peace", 0.01f, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        HuntWorld world(c.war);
        SLFormation& prey = world.prey(100.0f, 1000.0f);
        // Seeded after the ships are made, so their creation cannot use up draws between the peek
        // and the hunt.
        OgreExt::Math::buildRandTable(7);
        // A draw of 0.40, for example, gives a chance of 0.41, which hunts, or 0.39, which does
        // not.
        world.host.setFloat("StrategLevel.Strategist.HunterAttackProb", peekDraw() + c.aboveDraw);

        EXPECT_EQ(SLFormationAction::FINISHED, world.hunt());

        EXPECT_EQ(c.hunts ? &prey : nullptr, world.attacked());
    }
}

TEST(HuntingAction, whoQualifiesAsPrey)
{
    // The values index the places array below, so both must keep the same order.
    enum Where
    {
        SAME_ZONE,
        NEIGHBOUR_ZONE,
        NO_ZONE,
        BEYOND_REACH
    };
    struct Case
    {
        const char* what;
        Where where;
        const char* model;
        std::uint8_t owner;
        bool air;
        bool inBattle;
        bool homeBase;
        bool hunted;
    };
    const Case cases[] = {
        {"a weaker enemy in the zone", SAME_ZONE, "Ships.Transport", PREY, false, false, true, true},
        {"an even enemy in the zone", SAME_ZONE, "Ships.Cruiser", PREY, false, false, true, true},
        {"a weaker enemy in a neighbour zone", NEIGHBOUR_ZONE, "Ships.Transport", PREY, false, false, true, true},
        {"a weaker enemy in no zone", NO_ZONE, "Ships.Transport", PREY, false, false, true, false},
        {"a stronger enemy", SAME_ZONE, "Ships.Tanker", PREY, false, false, true, false},
        {"an own formation", SAME_ZONE, "Ships.Transport", HUNTER, false, false, true, false},
        {"an air formation", SAME_ZONE, "Ships.Transport", PREY, true, false, true, false},
        {"a formation in a battle", SAME_ZONE, "Ships.Transport", PREY, false, true, true, false},
        {"beyond the reach the way home leaves", BEYOND_REACH, "Ships.Transport", PREY, false, false, true, false},
        {"as far, with no base to go home to", BEYOND_REACH, "Ships.Transport", PREY, false, false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        HuntWorld world;
        // Home 150 away leaves a reach of the range less 225.
        const float home = 150.0f;
        if (c.homeBase)
            world.hunter.setRegBaseId(world.baseAt("Home", 60.0f, 1000.0f - home, HUNTER).getId());
        // A range of 1000 would give (1000 - 225) / 2 + 20 = 407.5, which is 20 past the limit of
        // 387.5. Without a home nothing is set aside for the way back to it, and the same place is
        // within reach.
        const float beyond = (world.hunter.getFuelRange() - 1.5f * home) / 2.0f + 20.0f;
        ASSERT_LT(beyond, 1500.0f);
        const Ogre::Vector2 places[] = {{100.0f, 1000.0f}, {200.0f, 1000.0f}, {400.0f, 1000.0f},
                                        {60.0f, 1000.0f + beyond}};
        const Ogre::Vector2 at = places[c.where];
        // An air group is placed empty and given a fighter below; the model named in the case is
        // not used for it.
        SLFormation& prey =
            c.air ? world.placed(at.x, at.y, c.owner, "Fighter_Group") : world.prey(at.x, at.y, c.model, c.owner);
        if (c.air)
        {
            prey.addUnit(world.unit("Airplanes.Fighter"), false);
            prey.updateParams();
        }
        if (c.inBattle)
            prey.setBattleId(3);

        EXPECT_EQ(SLFormationAction::FINISHED, world.hunt());

        // The world holds a single candidate, so null means that it was turned down and not that
        // another was preferred.
        EXPECT_EQ(c.hunted ? &prey : nullptr, world.attacked());
    }
}

// From (60, 1000) the four stand about 56.6, 40, 56.6 and 140 away. The nearest is placed second,
// so taking simply the first or the last one found would fail.
TEST(HuntingAction, theNearestPreyIsAttackedFromTheFront)
{
    HuntWorld world;
    // An order already in the queue shows that the attack is put before it and not behind.
    world.hunter.addAction(std::make_unique<StandInOrder>("Patrol"), false);
    world.prey(100.0f, 1040.0f);
    SLFormation& nearest = world.prey(100.0f, 1000.0f);
    world.prey(100.0f, 960.0f);
    world.prey(200.0f, 1000.0f);

    EXPECT_EQ(SLFormationAction::FINISHED, world.hunt());

    EXPECT_EQ(&nearest, world.attacked());
    EXPECT_EQ("AttackFormation", OrderWorld::names(world.hunter).front());
}

// Both stand 40 away, one along x and one along y, so a later find must be strictly nearer to
// replace an earlier one.
TEST(HuntingAction, amongEqualDistancesTheFirstFoundIsAttacked)
{
    HuntWorld world;
    SLFormation& first = world.prey(100.0f, 1000.0f);
    world.prey(60.0f, 1040.0f);

    world.hunt();

    EXPECT_EQ(&first, world.attacked());
}

TEST(HuntingAction, theChanceComesFromTheConfigurationOrTheDefaults)
{
    HuntWorld world;
    world.host.setFloat("StrategLevel.Strategist.HunterAttackProb", 0.25);
    // A new action is made for each reading, so each sees the configuration as it stands at that
    // moment.
    EXPECT_FLOAT_EQ(0.25f, HuntingAction(&world.hunter).getAttackProbability());
    world.host.removeKey("StrategLevel.Strategist", "HunterAttackProb");
    EXPECT_FLOAT_EQ(0.4f, HuntingAction(&world.hunter).getAttackProbability());
    // An action without a formation has its own default, different from the 0.4 used when the key
    // is absent.
    EXPECT_FLOAT_EQ(0.5f, HuntingAction().getAttackProbability());
}

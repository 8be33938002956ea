/*
 * Drives damaged, dying and sinking ships through single steps and checks the health, fires, guns,
 * sounds, explosions and log lines that result. The fixture base builds the ships and records
 * their effects in `damage`; wreck() adds ships that are already dead, so the sinking can be tried
 * by itself. Several tests seed the shared random table, run the ship, seed it again and take the
 * same draws by hand, which makes the number and order of draws part of the checked behaviour. The
 * fleet test at the end compares two whole runs state by state.
 */
#include "ShipDamageTestSupport.h"
#include "TLUnitMeshComponent.h"
#include "TLUnitSceneComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Angles in the sinking tests are radians built from this value; a capsizing wreck counts as
// turned over once its lean reaches it.
constexpr float DAMAGE_PI = 3.14159265f;

// A hull part that only records what destroyed it.
class CauseRecordingPart : public TLUnitMeshComponent
{
public:
    explicit CauseRecordingPart(const ObjectAttributeRef& port) : TLUnitMeshComponent(port) {}
    void onDestroy(const std::shared_ptr<void>& cause) override { causes.push_back(cause); }
    // Holding the shared pointers keeps each cause alive after the death, so two parts can be
    // compared for having received the same object. The size also shows how often a part was
    // destroyed.
    std::vector<std::shared_ptr<void>> causes;
};

// A fire port with a node of its own under the hull's, as a model's
// effect ports have.
class NodeFirePort : public TLUnitSceneComponent
{
public:
    explicit NodeFirePort(const std::string& name) : TLUnitSceneComponent(makeObjectAttribute(name))
    {
        mName = name;
        // The bubble code has to see this part as one of the ship's effect ports, so the kind is
        // set here by hand instead of being read from a model.
        mPortKind = PORT_EFFECT;
    }
};

// Counts random draws from two table positions. The cast back to 16 bits keeps the count right
// when the position wraps: from 65534 to 3 the difference is -65531, which becomes 5.
int damageDrawsSince(std::uint16_t before)
{
    return static_cast<std::uint16_t>(OgreExt::Math::GetRandomPos() - before);
}

class TLShipDamageTest : public ShipDamageFixture
{
protected:
    // A ship that died without drawing: only the sinking runs.
    TLShip& wreck(std::int32_t deadType, const std::vector<float>& ports = {})
    {
        // The running number gives each wreck of a test a name of its own, since the manager looks
        // units up by name.
        TLShip& ship = firePortShip("wreck" + std::to_string(wrecks++), ports);
        // Setting the flag directly skips makeMeDead and the draws it takes for the spin and the
        // way of sinking; the caller chooses that way through deadType instead.
        ship.setDead(true);
        ship.DeadType = deadType;
        // With a cap of zero no fire can be lit, so fire draws do not mix with the draws of the
        // sinking.
        ship.MaxFireCount = 0;
        return ship;
    }
    int wrecks = 0;
};
}

// The anti-air vitality is split evenly over the light guns: 40 over 4 guns is 10 a share. Each
// full share lost costs one gun, and a heavy gun neither counts nor falls.
TEST_F(TLShipDamageTest, eachShareOfAntiAirVitalityLostDetachesOneLightGun)
{
    TLShip& ship = firePortShip("aa", {});
    ship.AAVitality = ship.AAVitalityMax = 40.0f;
    TLCannonUnit& heavy = mountGun(ship, "aa_heavy", 152.0f);
    std::vector<TLCannonUnit*> light;
    for (int i = 0; i < 4; ++i)
        light.push_back(&mountGun(ship, "aa_light" + std::to_string(i), i == 0 ? 127.0f : 25.0f));
    // The first step counts the light guns and works out the share, so the guns must be mounted
    // before it. The 127 gun is still counted as light, the 152 one is not.
    ship.update();
    EXPECT_EQ(4, ship.AACount);
    EXPECT_FLOAT_EQ(10.0f, ship.AANeedDamage);
    // Set to a value the loss of a gun does not leave behind, so the 2 expected further down must
    // come from the detaching.
    ship.RangeCirclesCountdown = -1;

    struct Step
    {
        float health;
        float vitality;
        std::int32_t count;
        std::size_t detached;  // light guns gone, in mounting order
    };
    // Vitality falls point for point with health. At 85 the ship has lost 15, one full share; at
    // 75 it has lost 25, two shares; at 74 it has lost 26, still two, so no third gun goes.
    const Step steps[] = {{85.0f, 25.0f, 3, 1}, {75.0f, 15.0f, 2, 2}, {74.0f, 14.0f, 2, 2}};
    for (const Step& step : steps)
    {
        ship.setHealth(step.health);
        EXPECT_FLOAT_EQ(step.vitality, ship.AAVitality) << step.health;
        EXPECT_EQ(step.count, ship.AACount) << step.health;
        for (std::size_t i = 0; i < light.size(); ++i)
            EXPECT_EQ(i < step.detached ? nullptr : &ship, light[i]->Parent) << step.health << " gun " << i;
    }
    EXPECT_EQ(2, ship.RangeCirclesCountdown);
    EXPECT_EQ(&ship, heavy.Parent);
    // A detached gun falls free under the death rules of every unit.
    EXPECT_TRUE(light[0]->isDead());
    EXPECT_EQ(gravity, light[0]->getController());
    EXPECT_NE(Ogre::Vector3::ZERO, light[0]->InitialVelocityByDead);

    // Once the ship is dead, losing the rest of its health must leave the vitality at 14 and the
    // two remaining guns mounted.
    ship.makeMeDead(false, "test", -1, 0);
    ship.setHealth(0.0f);
    EXPECT_FLOAT_EQ(14.0f, ship.AAVitality);
    EXPECT_EQ(2, ship.AACount);
    EXPECT_EQ(&ship, light[2]->Parent);
}

// The first step makes every part as whole as the ship; the ship itself
// keeps the health it came into the battle with, unless it had none or more
// than its maximum.
TEST_F(TLShipDamageTest, theFirstStepMakesThePartsWholeButLeavesAShipThatCameHurtHurt)
{
    struct Case
    {
        float before;
        float after;
    };
    // Health above zero and up to the maximum is kept, even 0.5; zero and 250 both become the
    // maximum of 100.
    const Case cases[] = {{100.0f, 100.0f}, {40.0f, 40.0f}, {0.5f, 0.5f}, {0.0f, 100.0f}, {250.0f, 100.0f}};
    int made = 0;
    for (const Case& c : cases)
    {
        TLShip& ship = firePortShip("first" + std::to_string(made++), {6.0f});
        ship.setHealth(c.before);
        // Seven matches no expected result, so a part that the first step failed to set would show
        // up.
        for (TLUnitComponent* part : ship.Components)
            part->mHealth = 7.0;
        ship.update();
        // Within the crew's repair of a step below half strength.
        EXPECT_NEAR(c.after, ship.getHealth(), 0.01f) << c.before;
        for (const TLUnitComponent* part : ship.Components)
            EXPECT_NEAR(c.after, part->mHealth, 0.01) << c.before;
        // Later steps leave the health to the damage and the crew's repairs.
        ship.setHealth(60.0f);
        // At 60 the hull is above half strength and gets no repair. The bounds would catch a step
        // that set the health anew, to 100 for instance.
        ship.update();
        EXPECT_LT(ship.getHealth(), 60.5f) << c.before;
        EXPECT_GE(ship.getHealth(), 60.0f) << c.before;
    }
}

// Hull and parts are judged separately, each against half strength and with a strict comparison: a
// hull at exactly 0.5 or a part at exactly 50 is not mended.
TEST_F(TLShipDamageTest, crewMendsHullAndPartsBelowHalfStrengthOnly)
{
    struct Case
    {
        float share;
        double partHealth;
        bool hullMended;
        bool partMended;
    };
    const Case cases[] = {
        {0.4999999f, 10.0, true, true},
        {0.6f, 49.9, false, true},
        {0.3f, 50.0, true, false},
        {0.5f, 80.0, false, false},
    };
    int made = 0;
    for (const Case& c : cases)
    {
        TLShip& ship = firePortShip("repair" + std::to_string(made++), {});
        ship.setMaxHealth(100.0f);
        ship.setHealth(c.share * 100.0f);
        ship.ProfessionalismPercent = 0.8f;
        ship.Mood = 0.5f;
        TLUnitComponent* part = ship.Components.front();
        part->mHealth = c.partHealth;
        // One repair step as a share of full strength: 0.8 * 0.5 * 0.00001 is 0.000004. A part
        // with 10 health therefore gains 100 times that and ends at 10.0004.
        const float r = 0.8f * 0.5f * 0.00001f;
        ship.repairStep();
        if (c.hullMended)
        {
            EXPECT_GT(ship.getHealthFraction(), c.share) << c.share;
            // A hull just under half may pass it by at most one repair step, because the limit is
            // tested before the repair is added.
            EXPECT_LE(ship.getHealthFraction(), 0.5f + r) << c.share;
        }
        else
            EXPECT_FLOAT_EQ(c.share, ship.getHealthFraction()) << c.share;
        EXPECT_NEAR(c.partMended ? c.partHealth + 100.0 * r : c.partHealth, part->mHealth, 1e-9) << c.share;
    }
}

TEST_F(TLShipDamageTest, livingShipIsMendedByItsStepAndAGroundUnitIsNot)
{
    for (bool ground : {false, true})
    {
        TLShip& ship = firePortShip(ground ? "repair_ground" : "repair_ship", {}, Ogre::Vector3::ZERO, ground);
        // This step settles the starting health of the hull and its parts before the damage, so
        // that the next one can show the repair alone.
        ship.update();
        ship.setHealth(30.0f);
        ship.update();
        if (ground)
            EXPECT_FLOAT_EQ(30.0f, ship.getHealth());
        else
            EXPECT_GT(ship.getHealth(), 30.0f);
    }
}

TEST_F(TLShipDamageTest, firesFollowTheDamageOnTheFirstPorts)
{
    const std::vector<float> ports(10, 6.0f);
    TLShip& ship = firePortShip("fires", ports);
    EXPECT_GE(ship.MaxFireCount, 3);
    EXPECT_LE(ship.MaxFireCount, 9);
    // The ship comes with a cap between 3 and 9, so it is fixed here to make the fire counts below
    // predictable. They match the cap times the lost share of health, rounded down: at 45 health 8
    // * 0.55 is 4.4, four fires; at 80 it is 1.6, one fire.
    ship.MaxFireCount = 8;
    struct Step
    {
        float health;
        std::size_t fires;
        int draws;
    };
    // One draw per fire lit; putting fires out draws nothing.
    const Step steps[] = {{100.0f, 0, 0}, {45.0f, 4, 4}, {30.0f, 5, 1}, {80.0f, 1, 0}, {100.0f, 0, 0}};
    for (const Step& step : steps)
    {
        ship.setHealth(step.health);
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        ship.updateFires();
        EXPECT_EQ(step.draws, damageDrawsSince(before)) << step.health;
        ASSERT_EQ(step.fires, ship.getFireCount()) << step.health;
        // Fires fill the ports from index 0 upwards and go out from the end, so fire i sits on
        // port i after growth and after repair alike.
        for (std::size_t i = 0; i < ship.getFireCount(); ++i)
            EXPECT_EQ(i, ship.getFirePortIndex(i)) << step.health;
    }
}

// Ports 2 and 3 lie under water but may still be lit at first: 5 * 0.9 is 4.5, four fires on ports
// 0 to 3. The next update is the one that puts out the drowned ones.
TEST_F(TLShipDamageTest, firesOnPortsUnderWaterGoOutAndLowerTheCap)
{
    TLShip& ship = firePortShip("drown", {6.0f, 6.0f, -3.0f, -4.0f, 6.0f});
    ship.MaxFireCount = 5;
    ship.setHealth(10.0f);
    ship.updateFires();
    ASSERT_EQ(4u, ship.getFireCount());
    // The two fires under water go out; the first one that goes lowers the
    // cap to the three ports above water, and no new fire is lit.
    ship.updateFires();
    EXPECT_EQ(3, ship.MaxFireCount);
    // The lowered cap of 3 at nine tenths damage gives 2.7, rounded down to the two fires left, so
    // the dry port 4 stays unlit.
    ASSERT_EQ(2u, ship.getFireCount());
    EXPECT_EQ(0u, ship.getFirePortIndex(0));
    EXPECT_EQ(1u, ship.getFirePortIndex(1));
}

TEST_F(TLShipDamageTest, fireSoundLoopsAtTheBasePositionUntilTheHullIsDeep)
{
    setConfig("Loader.Media.SoundFX.ShipBurn.Path", "sfx/ship_burn", ATTR_STRING);
    // The count gives the range of the number added to the path, so with 2 the name ends in _1 or
    // _2; which one is not fixed by the test.
    setConfig("Loader.Media.SoundFX.ShipBurn.SndCount", "2", ATTR_INTEGER);
    setConfig("Loader.Media.TacticLevelAttenuations.Misc.ShipBurn", "0.5", ATTR_FLOAT);
    damage.viewAttenuation = 0.8f;
    struct Case
    {
        float baseY;
        bool plays;
    };
    // The limit lies between 4.9 and 5.1 below the surface and goes by the ship's base height. The
    // fire itself is lit at all three heights; the sound alone depends on the depth.
    const Case cases[] = {{0.0f, true}, {-4.9f, true}, {-5.1f, false}};
    for (const Case& c : cases)
    {
        // The record is shared by all the ships of this loop, so it is emptied for front() to be
        // the sound of the ship at hand.
        damage.played.clear();
        TLShip& ship = firePortShip("burn" + std::to_string(c.baseY), {6.0f, 6.0f}, Ogre::Vector3(0, c.baseY, 0));
        ship.MaxFireCount = 2;
        ship.setHealth(40.0f);
        ship.updateFires();
        ASSERT_EQ(1u, ship.getFireCount());
        ASSERT_EQ(c.plays ? 1u : 0u, damage.played.size()) << c.baseY;
        // 41 is the handle the fixture gives for a started sound, and -1 marks that none is
        // playing. The same 41 has to turn up among the stopped sounds later.
        EXPECT_EQ(c.plays ? 41 : -1, ship.SoundsByName["Burn"]);
        if (!c.plays)
            continue;
        const auto& sound = damage.played.front();
        EXPECT_TRUE(sound.name == "sfx/ship_burn_1" || sound.name == "sfx/ship_burn_2") << sound.name;
        EXPECT_TRUE(sound.looping);
        // The view attenuation of 0.8 times the configured 0.5 gives 0.4.
        EXPECT_FLOAT_EQ(0.4f, sound.volume);
        EXPECT_EQ(ship.BasePos, sound.position);
        // Healed, the ship has no fire and its sound stops.
        ship.setHealth(100.0f);
        ship.updateFires();
        EXPECT_EQ(-1, ship.SoundsByName["Burn"]);
        EXPECT_EQ(41, damage.stoppedSounds.back());
    }
}

TEST_F(TLShipDamageTest, deathStopsAntiAirLossesClearsTheFallAndDestroysEveryHullPart)
{
    UnitTestScene::makeMesh("DamageHullMesh");
    TLShip& ship = firePortShip("dying", {});
    ObjectAttributeRef bowPort = makeObjectAttribute("Bow");
    bowPort->createChild(ATTR_STRING, "Mesh")->fromString("DamageHullMesh");
    ObjectAttributeRef sternPort = makeObjectAttribute("Stern");
    sternPort->createChild(ATTR_STRING, "Mesh")->fromString("DamageHullMesh");
    auto* bow = new CauseRecordingPart(bowPort);
    auto* stern = new CauseRecordingPart(sternPort);
    ship.addComponent(bow);
    ship.addComponent(stern);
    TLCannonUnit& gun = mountGun(ship, "dying_gun", 203.0f);
    // Starting from a slow interval makes it visible that the ship's death speeds its mounted guns
    // up to 0.02.
    gun.UpdateInterval = 0.5f;
    // Seeding right before the death lets the same draws be replayed below. Any draw added to the
    // death ahead of the sinking type breaks that replay.
    OgreExt::Math::buildRandTable(3);
    ship.makeMeDead(false, "test", -1, 0);
    EXPECT_TRUE(ship.NoDecAAVitalityNow);
    EXPECT_EQ(nullptr, ship.getController());
    EXPECT_FLOAT_EQ(0.02f, gun.UpdateInterval);
    EXPECT_FALSE(ship.ForwardTrailOn);
    EXPECT_FALSE(ship.BackTrailOn);
    ASSERT_EQ(1u, bow->causes.size());
    ASSERT_EQ(1u, stern->causes.size());
    EXPECT_EQ(bow->causes.front(), stern->causes.front());
    // Both parts get one shared cause, which the fixture fills with an int. The static cast checks
    // nothing, so the type here must stay the one the fixture stores.
    EXPECT_EQ(777, *std::static_pointer_cast<int>(bow->causes.front()));
    // The unit's death draws two numbers for its spin; the next one is the
    // way the hull goes down.
    OgreExt::Math::buildRandTable(3);
    OgreExt::Math::UnitRandom();
    OgreExt::Math::UnitRandom();
    // The draw is cut down to a whole number: 3.7 gives type 3. The range from 0.001 to 4.999
    // keeps the result within 0 to 4.
    EXPECT_EQ(static_cast<std::int32_t>(OgreExt::Math::RangeRandom(0.001f, 4.999f)), ship.DeadType);
    EXPECT_GE(ship.DeadType, 0);
    EXPECT_LE(ship.DeadType, 4);
    // A second death changes nothing.
    const std::uint16_t before = OgreExt::Math::GetRandomPos();
    ship.makeMeDead(false, "test", -1, 0);
    EXPECT_EQ(0, damageDrawsSince(before));
}

TEST_F(TLShipDamageTest, deadGroundUnitIsHiddenWithTwentyFramesToLive)
{
    TLShip& bunker = firePortShip("bunker", {}, Ogre::Vector3::ZERO, true);
    bunker.makeMeDead(false, "test", -1, 0);
    EXPECT_FALSE(bunker.IsVisible);
    EXPECT_EQ(20, bunker.FramesToDestroy);
    const float y = bunker.BasePos.y;
    // A dead ground unit has no sinking motion, so a step of the dead ship must leave its height
    // alone.
    bunker.updateDeadShip();
    EXPECT_FLOAT_EQ(y, bunker.BasePos.y);
}

TEST_F(TLShipDamageTest, blowOffThrowsTheFirstShareOfSmallPartsAboveWater)
{
    // Candidates are taken in mounting order and the share is rounded down: 0.3 of four is 1.2, so
    // just the radar goes. The 152 gun is too heavy and the part at height -3 is under water;
    // neither is a candidate.
    TLShip& ship = firePortShip("blow", {});
    std::vector<TLUnit*> small;
    small.push_back(&mountPart(ship, "blow_radar", Ogre::Vector3(0, 8, 0)));
    TLCannonUnit& heavy = mountGun(ship, "blow_heavy", 152.0f);
    TLUnit& sunk = mountPart(ship, "blow_sunk", Ogre::Vector3(0, -3, 0));
    for (int i = 0; i < 3; ++i)
        small.push_back(&mountGun(ship, "blow_aa" + std::to_string(i), 40.0f));
    // Dead with the ship, as its death leaves them.
    for (TLUnit* sub : ship.SubUnits)
        sub->setDead(true);
    // Four candidates: the radar and the three light guns.
    OgreExt::Math::buildRandTable(9);
    const std::uint16_t before = OgreExt::Math::GetRandomPos();
    ship.blowOffSubUnits(0.3f);
    // Each piece: two draws of its release, then the angle, the deviation,
    // the speed, three turns and the fire chance.
    EXPECT_EQ(9, damageDrawsSince(before));
    EXPECT_EQ(nullptr, small[0]->Parent);
    EXPECT_EQ(gravity, small[0]->getController());
    EXPECT_EQ(&ship, small[1]->Parent);
    // The same seed replays the draws of the first piece. The two numbers skipped first belong to
    // its release from the ship.
    OgreExt::Math::buildRandTable(9);
    OgreExt::Math::UnitRandom();
    OgreExt::Math::UnitRandom();
    const Ogre::Radian angle(2.0f * OgreExt::Math::UnitRandom());
    const Ogre::Vector3 direction =
        OgreExt::Math::randomDeviantSync(Ogre::Vector3::UNIT_Y, angle, Ogre::Vector3::UNIT_X);
    const float speed = OgreExt::Math::RangeRandom(20.0f, 30.0f);
    // The turns are drawn z first, then y, then x. Each stands in its own statement because C++
    // leaves the order of evaluating constructor arguments open.
    const float z = OgreExt::Math::RangeRandom(-290.0f, 290.0f);
    const float y = OgreExt::Math::RangeRandom(-290.0f, 290.0f);
    const float x = OgreExt::Math::RangeRandom(-290.0f, 290.0f);
    EXPECT_TRUE(small[0]->Speed.positionEquals(direction * speed, 1e-4f));
    EXPECT_TRUE(small[0]->Rotation.positionEquals(Ogre::Vector3(x, y, z), 1e-4f));
    EXPECT_GE(small[0]->Speed.length(), 20.0f - 1e-3f);
    EXPECT_LE(small[0]->Speed.length(), 30.0f + 1e-3f);

    // A full share clears the three light guns still mounted, while the heavy gun and the sunken
    // part stay even then.
    ship.blowOffSubUnits(1.0f);
    for (TLUnit* piece : small)
        EXPECT_EQ(nullptr, piece->Parent) << piece->Name;
    EXPECT_EQ(&ship, heavy.Parent);
    EXPECT_EQ(&ship, sunk.Parent);
}

TEST_F(TLShipDamageTest, withoutGravityNothingIsThrownOff)
{
    TLShip& ship = firePortShip("blow_nogravity", {});
    TLUnit& radar = mountPart(ship, "blow_radar2", Ogre::Vector3(0, 8, 0));
    radar.setDead(true);
    // Takes away the gravity controller that a loose piece needs. The radar is dead, light and
    // above water, so nothing else would keep it on, and the call must return before its first
    // draw.
    controllers.reset();
    const std::uint16_t before = OgreExt::Math::GetRandomPos();
    ship.blowOffSubUnits(1.0f);
    EXPECT_EQ(&ship, radar.Parent);
    EXPECT_EQ(0, damageDrawsSince(before));
}

TEST_F(TLShipDamageTest, networkLoggingWritesTheFiveStagesOfTheDeath)
{
    damage.netClient = true;
    damage.networkLogging = true;
    TLShip& ship = firePortShip("logged", {});
    // The log is attached after the ship is built, so it starts with the lines of the death.
    ShipInfoLog log(getLogSink());
    ship.makeMeDead(false, "test", -1, 0);
    std::vector<std::string> stages;
    for (const auto& [level, line] : log.lines)
        if (level == 1 && line.find("TLShip::makeMeDead") != std::string::npos)
            stages.push_back(line);
    const char* expected[] = {"ship un = ", "deadtype un = ", "components un = ", "deadshipexpl un = ", "end un = "};
    // Must be an assertion that stops the test, since the loop below reads five entries and would
    // run past the end of a shorter list. It also fixes the order of the stages.
    ASSERT_EQ(5u, stages.size());
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_NE(std::string::npos, stages[i].find(std::string(expected[i]) + "logged  templ = DamageShip "))
            << stages[i];
    // The last stage carries the position of the random table after all draws of the death, the
    // number two peers have to agree on.
    EXPECT_NE(std::string::npos, stages.back().find(" " + std::to_string(OgreExt::Math::GetRandomPos())));

    // The ship is still in network play here; turning off the logging switch alone has to silence
    // the stage lines.
    damage.networkLogging = false;
    ShipInfoLog quiet(getLogSink());
    firePortShip("unlogged", {}).makeMeDead(false, "test", -1, 0);
    for (const auto& [level, line] : quiet.lines)
        EXPECT_EQ(std::string::npos, line.find("un = ")) << line;
}

TEST_F(TLShipDamageTest, eachWayOfGoingDownSinksAtItsOwnPace)
{
    struct Case
    {
        std::int32_t type;
        float roll;       // MaximumDAngle before
        float pitch;      // MaximumDZAngle before
        float capsize;    // DeadShipWaveXAngle before
        float sunk;       // base height after one step
        bool swingsGrow;
    };
    const float limit = 0.1f * DAMAGE_PI;
    // Types 0 to 3 begin at 0.01 a step, and 1 and 2 sink faster with their swings at the limit.
    // For type 4 the lean decides: 0.01 at half of pi, 0.011 at 0.8 pi and 0.02 once turned over.
    // The unknown type 9 does not move.
    const Case cases[] = {
        {0, 0.0f, 0.0f, 0.001f, -0.01f, true},
        {1, limit, 0.0f, 0.001f, -0.0115f, true},
        {2, limit, limit, 0.001f, -0.013f, false},
        {3, 0.0f, 0.0f, 0.001f, -0.01f, false},
        {4, 0.0f, 0.0f, DAMAGE_PI, -0.02f, false},
        {4, 0.0f, 0.0f, -0.8f * DAMAGE_PI, -0.011f, false},
        {4, 0.0f, 0.0f, 0.5f * DAMAGE_PI, -0.01f, false},
        {9, 0.0f, 0.0f, 0.001f, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        TLShip& ship = wreck(c.type);
        ship.MaximumDAngle = c.roll;
        ship.MaximumDZAngle = c.pitch;
        ship.DeadShipWaveXAngle = c.capsize;
        ship.updateDeadShip();
        EXPECT_NEAR(c.sunk, ship.BasePos.y, 1e-6f) << c.type << " " << c.capsize;
        // Every step sets the frames left back to ten, for the unknown type too, so a wreck is not
        // removed while it is still going down in view.
        EXPECT_EQ(10, ship.FramesToDestroy);
        if (c.swingsGrow)
            EXPECT_GT(ship.MaximumDZAngle, c.pitch) << c.type;
        else
            EXPECT_FLOAT_EQ(c.pitch, ship.MaximumDZAngle) << c.type;
        EXPECT_LE(ship.MaximumDZAngle, c.pitch + 0.001f);
    }
    // Capsizing turns away from upright: a quarter of its angle per forty
    // steps once it leans far enough.
    TLShip& rolling = wreck(4);
    rolling.DeadShipWaveXAngle = -0.8f * DAMAGE_PI;
    rolling.updateDeadShip();
    // One step multiplies the lean by 1.025, from about -2.513 to -2.576. The sign is kept, so the
    // wreck goes on over the side it already leans to.
    EXPECT_NEAR(-0.8f * DAMAGE_PI * 1.025f, rolling.DeadShipWaveXAngle, 1e-5f);
}

TEST_F(TLShipDamageTest, capsizingWreckTurnsOverThenSinksTwiceAsFast)
{
    TLShip& ship = wreck(4);
    // A small negative lean starts the roll to that side; the check inside the loop makes sure it
    // never swings back through upright.
    ship.DeadShipWaveXAngle = -0.001f;
    int steps = 0;
    // The bound of 10000 steps turns a roll that never finishes into a failed assertion instead of
    // an endless loop.
    while (std::fabs(ship.DeadShipWaveXAngle) < DAMAGE_PI && steps < 10000)
    {
        ship.updateDeadShip();
        ++steps;
        EXPECT_LT(ship.DeadShipWaveXAngle, 0.0f);
    }
    ASSERT_LT(steps, 10000);
    const float y = ship.BasePos.y;
    ship.updateDeadShip();
    EXPECT_NEAR(y - 0.02f, ship.BasePos.y, 1e-5f);
}

TEST_F(TLShipDamageTest, unknownWayOfGoingDownIsLoggedEachStepAndStays)
{
    TLShip& ship = wreck(17);
    ShipInfoLog log(getLogSink());
    ship.updateDeadShip();
    ship.updateDeadShip();
    int lines = 0;
    for (const auto& [level, line] : log.lines)
        lines += line.find("TLShip::updateDeadShip: updateDeadShip error - unknown type") != std::string::npos;
    EXPECT_EQ(2, lines);
    EXPECT_FLOAT_EQ(0.0f, ship.BasePos.y);
}

TEST_F(TLShipDamageTest, hullDeeperThanItsRadiusIsHiddenAndRemovedWhenItsFramesRunOut)
{
    TLShip& ship = wreck(3);
    // Half a step above the hull radius of 10: one step of 0.01 brings it to -10.005. That step
    // still shows the ship, and the next one finds it too deep and hides it.
    ship.BasePos.y = -9.995f;
    // Copied because the loop below runs until the manager has let the ship go, when `ship` may no
    // longer be read.
    const std::string name = ship.Name;
    ship.update();
    EXPECT_LT(ship.BasePos.y, -10.0f);
    EXPECT_TRUE(ship.IsVisible);
    ship.update();
    EXPECT_FALSE(ship.IsVisible);
    EXPECT_LT(ship.BasePos.y, -10.0f);
    EXPECT_GT(ship.BasePos.y, -10.02f);
    int steps = 0;
    while (manager->getUnit(name) && steps < 100)
    {
        manager->update(0.03f);
        ++steps;
    }
    // Ten steps after it was last seen sinking: nine more after this one.
    EXPECT_FALSE(manager->getUnit(name));
    EXPECT_EQ(9, steps);
}

TEST_F(TLShipDamageTest, whatRunsIntoASinkingHullDiesOrExplodes)
{
    TLShip& ship = wreck(3);
    struct Case
    {
        std::uint32_t flags;
        Ogre::Vector3 at;
        bool struck;
    };
    // The last two are the counter-examples: a plane far above the hull, and a ship right beside
    // it that is of no kind the wreck strikes.
    const Case cases[] = {
        {TLUnit::UF_IS_PLANE, Ogre::Vector3(1, 1, 0), true},
        {TLUnit::UF_DROPPED_ROUND, Ogre::Vector3(0, 1, 1), true},
        {TLUnit::UF_DEPTH_CHARGE, Ogre::Vector3(-1, 0, 0), true},
        {TLUnit::UF_IS_PLANE, Ogre::Vector3(0, 200, 0), false},
        {TLUnit::UF_SHIP, Ogre::Vector3(1, 0, 0), false},
    };
    std::vector<TLUnit*> units;
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        TLUnitRef made = unit("crash" + std::to_string(i), TLUnit::UF_UPDATEABLE | cases[i].flags);
        made->setMaxHealth(10.0f);
        made->setHealth(10.0f);
        made->setPlayerId(1, false);
        made->addComponent(new ShipDamagePart("Body", Ogre::Vector3::ZERO, true));
        made->setPosition(cases[i].at);
        // The manager's reference keeps the unit alive after `made` goes out of scope, while
        // `units` holds plain pointers for the checks.
        manager->add(made);
        units.push_back(made.get());
    }
    world.log.lines.clear();
    world.log.setLowestLevel(1);   // a death is logged as news
    ship.updateDeadShip();
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        const bool projectile = (cases[i].flags & (TLUnit::UF_DROPPED_ROUND | TLUnit::UF_DEPTH_CHARGE)) != 0;
        EXPECT_EQ(cases[i].struck, units[i]->isDead()) << i;
        // Struck rounds and depth charges are also marked for removal, whereas the struck plane is
        // dead but stays in the battle for now.
        EXPECT_EQ(cases[i].struck && projectile, (units[i]->Flags & TLUnit::UF_REMOVE) != 0) << i;
    }
    // Three units are struck, yet just one line names the wreck's step.
    EXPECT_EQ(1, world.log.countContaining("TLShip::updateDeadShip"));
}

TEST_F(TLShipDamageTest, bubblesRiseAboveShallowFirePortsWithTheirSound)
{
    setConfig("Loader.Media.SoundFX.SinkingBubbles.Path", "sfx/bubbles", ATTR_STRING);
    setConfig("Loader.Media.SoundFX.SinkingBubbles.SndCount", "2", ATTR_INTEGER);
    damage.viewAttenuation = 0.5f;
    TLShip& ship = wreck(3, {-4.0f});
    // A chance of 1 lets each of the three bubbles through, so the count is certain even though
    // places and sizes are random.
    ship.spawnSinkingBubbles(1.0f, 3);
    ASSERT_EQ(3u, damage.explosions.size());
    // Component 0 is the hull part, so the first fire port is at index 1.
    const Ogre::Vector3 port = ship.Components[1]->getWorldPosition();
    Ogre::Vector3 last = port;
    for (const auto& blast : damage.explosions)
    {
        EXPECT_TRUE(blast.templateName == "ShipDeadWaterBulba" || blast.templateName == "ShipDeadWaterBulbaBig");
        EXPECT_FLOAT_EQ(0.0f, blast.where.y);
        EXPECT_LE(std::fabs(blast.where.x - port.x), 10.0f);
        EXPECT_LE(std::fabs(blast.where.z - port.z), 10.0f);
        last = blast.where;
    }
    ASSERT_EQ(3u, damage.played.size());
    for (const auto& sound : damage.played)
    {
        EXPECT_TRUE(sound.name == "sfx/bubbles_1" || sound.name == "sfx/bubbles_2") << sound.name;
        EXPECT_FALSE(sound.looping);
        // With a view attenuation of 0.5 the result of 0.4 leaves a factor of 0.8 for the sound
        // itself.
        EXPECT_FLOAT_EQ(0.4f, sound.volume);
    }
    EXPECT_EQ(last, damage.played.back().position);

    // Ports out of the water, too deep, or none at all: no bubble.
    for (const std::vector<float>& ports : {std::vector<float>{3.0f}, std::vector<float>{-30.0f}, std::vector<float>{}})
    {
        damage.explosions.clear();
        wreck(3, ports).spawnSinkingBubbles(1.0f, 3);
        EXPECT_TRUE(damage.explosions.empty());
    }
}

// The engine updates the places of the nodes below a hull when it draws a
// frame; the ports are found where the hull stands now, drawn or not, or a
// battle drawn on other steps would light other bubbles and draw otherwise.
TEST_F(TLShipDamageTest, aPortOnItsOwnNodeIsFoundWhereTheHullNowStandsThoughNoFrameWasDrawn)
{
    TLShip& ship = wreck(3);
    auto* port = new NodeFirePort("EPortFire0");
    ship.addComponent(port);
    ASSERT_TRUE(port->mOwnNode);
    port->mSceneNode->setPosition(0.0f, -4.0f, 0.0f);
    // Brings the cached node positions up to date once, with the port at -4. No later line does
    // so, which leaves that cache stale when the hull moves.
    world.root()->_update(true, false);
    // Hidden, the port's node is taken off the hull; far from the camera
    // its effects hang on the far model's node, which the full model's
    // return takes off the hull: it is found where it hangs when shown.
    Ogre::SceneNode* farModel = world.scene->createSceneNode("FarModelOffTheHull");
    // The order matters: showing the port again after "hidden" hangs its node back on the hull,
    // and the third case needs that parent to take it off.
    for (const char* where : {"shown", "hidden", "on the far model"})
    {
        SCOPED_TRACE(where);
        port->setVisible(std::string(where) != "hidden");
        if (std::string(where) == "on the far model")
        {
            port->mSceneNode->getParent()->removeChild(port->mSceneNode);
            farModel->addChild(port->mSceneNode);
        }
        // The hull goes down far enough to drown the port, no frame drawn.
        ship.setPosition(Ogre::Vector3(0.0f, -40.0f, 0.0f));
        // The port now lies at -44, too deep for a bubble. A stale position of -4 would light one
        // and fail the check.
        damage.explosions.clear();
        ship.spawnSinkingBubbles(1.0f, 1);
        EXPECT_TRUE(damage.explosions.empty()) << "a bubble above the port where the hull stood";
        // Back up where the port lies shallow.
        ship.setPosition(Ogre::Vector3(0.0f, 0.0f, 0.0f));
        ship.spawnSinkingBubbles(1.0f, 1);
        EXPECT_EQ(1u, damage.explosions.size());
    }
}

TEST_F(TLShipDamageTest, bubblesFarFromTheCameraAreShownInNetworkPlayOnlyButDrawAlikeEverywhere)
{
    Ogre::Camera* camera = world.scene->createCamera("DamageCamera");
    Ogre::SceneNode* eye = world.root()->createChildSceneNode(Ogre::Vector3(5000, 0, 0));
    eye->attachObject(camera);
    damage.camera = camera;
    std::vector<int> draws;
    for (const Ogre::Vector3& at : {Ogre::Vector3(5000, 0, 0), Ogre::Vector3(10, 0, 0)})
        for (bool network : {false, true})
        {
            SCOPED_TRACE(std::string(network ? "network" : "single") + " play, camera at " +
                         std::to_string(at.x));
            eye->setPosition(at);
            // No frame is drawn in this test, so the camera's place has to be updated by hand
            // after its node moves.
            eye->_update(true, false);
            damage.netClient = network;
            damage.explosions.clear();
            TLShip& ship = wreck(3, {-4.0f});
            OgreExt::Math::buildRandTable(21);
            ship.spawnSinkingBubbles(1.0f, 1);
            // The table was just rebuilt with the same seed, so equal positions mean equal numbers
            // of draws. Distance and network play may decide whether a bubble is shown, but not
            // how much is drawn.
            draws.push_back(damageDrawsSince(0));
            const bool near = at.x < 100.0f;
            EXPECT_EQ(network || near ? 1u : 0u, damage.explosions.size());
        }
    ASSERT_FALSE(draws.empty());
    // Without this the comparison below would also pass if no case drew anything.
    EXPECT_GT(draws.front(), 0);
    for (int count : draws)
        EXPECT_EQ(draws.front(), count) << "the camera changed the synchronised draws";
    damage.camera = nullptr;
}

namespace
{
// What two peers must agree on about a damaged fleet after each step.
struct FleetState
{
    std::vector<std::size_t> firePorts;
    std::vector<std::string> mounted;
    // Compared bit for bit, without tolerance: a tiny difference between peers would grow from
    // step to step.
    std::vector<float> heights;
    // A living ship is entered as -1, which no death can draw, so the step at which a ship dies is
    // compared as well.
    std::vector<std::int32_t> deadTypes;
    // Catches a run that drew more or fewer numbers even if nothing else differs yet.
    std::uint16_t tablePosition = 0;
    bool operator==(const FleetState& other) const
    {
        return firePorts == other.firePorts && mounted == other.mounted && heights == other.heights &&
               deadTypes == other.deadTypes && tablePosition == other.tablePosition;
    }
};

class TLShipDamageFleetTest : public ShipDamageFixture
{
protected:
    // Five ships hit harder and harder each step until they die and sink.
    std::vector<FleetState> runFleet()
    {
        OgreExt::Math::buildRandTable(11);
        std::vector<TLShip*> fleet;
        for (int i = 0; i < 5; ++i)
        {
            const std::string name = "fleet" + std::to_string(i);
            TLShip& ship = firePortShip(name, {6.0f, 4.0f, 2.0f, 1.0f, 0.5f, 3.0f},
                                        Ogre::Vector3(300.0f * static_cast<float>(i), 0, 0));
            // Shared by the two light guns this makes 15 each; the radar and the 203 gun take no
            // share.
            ship.AAVitality = ship.AAVitalityMax = 30.0f;
            mountGun(ship, name + "_aa0", 25.0f);
            mountGun(ship, name + "_aa1", 40.0f, Ogre::Vector3(3, 5, 0));
            mountPart(ship, name + "_radar", Ogre::Vector3(0, 12, 0));
            mountGun(ship, name + "_main", 203.0f);
            fleet.push_back(&ship);
        }
        std::vector<FleetState> states;
        for (int step = 0; step < 400; ++step)
        {
            for (std::size_t i = 0; i < fleet.size(); ++i)
            {
                TLShip& ship = *fleet[i];
                // The first two steps run without damage so that the ships settle their starting
                // health. A dead ship is left alone, since its sinking runs from the manager's
                // update.
                if (ship.isDead() || step < 2)
                    continue;
                // Ship 0 loses 0.4 a step and ship 4 loses 2, so from 100 health they die after
                // roughly 250 and 50 hits. The 400 steps leave each of them time to sink.
                const float health = ship.getHealth() - 0.4f * static_cast<float>(i + 1);
                if (health > 0.0f)
                    ship.setHealth(health);
                else
                    ship.makeMeDead(false, "test hit", -1, 0);
            }
            manager->update(0.03f);
            FleetState state;
            for (TLShip* ship : fleet)
            {
                for (std::size_t f = 0; f < ship->getFireCount(); ++f)
                    state.firePorts.push_back(ship->getFirePortIndex(f));
                // A gun that is shot or blown off leaves this list, so the names show both which
                // mounts are gone and when.
                for (const TLUnit* sub : ship->SubUnits)
                    state.mounted.push_back(sub->Name);
                state.heights.push_back(ship->BasePos.y);
                state.deadTypes.push_back(ship->isDead() ? ship->DeadType : -1);
            }
            state.tablePosition = OgreExt::Math::GetRandomPos();
            states.push_back(state);
        }
        return states;
    }
};
}

TEST_F(TLShipDamageFleetTest, twoRunsOfAFleetDamagedToDeathRunAlike)
{
    const std::vector<FleetState> first = runFleet();
    // The second run needs an empty battle, as it uses the same unit names; runFleet() itself
    // seeds the table anew.
    manager.reset();
    make();
    const std::vector<FleetState> second = runFleet();
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t step = 0; step < first.size(); ++step)
        ASSERT_TRUE(first[step] == second[step]) << "step " << step;
    // The run went through fires, losses, deaths and sinking.
    std::size_t mostFires = 0;
    for (const FleetState& state : first)
        mostFires = std::max(mostFires, state.firePorts.size());
    EXPECT_GT(mostFires, 5u);
    // Five ships with four mounts each start with 20, so fewer at the end proves that some were
    // lost.
    EXPECT_LT(first.back().mounted.size(), 20u);
    for (std::size_t i = 0; i < 5; ++i)
    {
        EXPECT_NE(-1, first.back().deadTypes[i]) << i;
        EXPECT_LT(first.back().heights[i], 0.0f) << i;
    }
}

TEST_F(TLShipDamageTest, sinkingDrawsInItsOwnOrder)
{
    struct Case
    {
        std::int32_t type;
        float roll;
        float capsize;
        int draws;  // without fire ports: the bubble chance, then the growths
    };
    const float limit = 0.1f * DAMAGE_PI;
    // The bubble chance is drawn first, then one number for each swing still growing: type 0 has
    // two, type 1 at its roll limit has one. Type 4 draws for its lean only near upright, and an
    // unknown type draws nothing, not even the chance.
    const Case cases[] = {
        {0, 0.0f, 0.001f, 3}, {1, limit, 0.001f, 2}, {3, 0.0f, 0.001f, 1},
        {4, 0.0f, 0.001f, 2}, {4, 0.0f, 0.5f * DAMAGE_PI, 1}, {4, 0.0f, DAMAGE_PI, 1},
        {6, 0.0f, 0.001f, 0},
    };
    for (const Case& c : cases)
    {
        TLShip& ship = wreck(c.type);
        ship.MaximumDAngle = c.roll;
        ship.DeadShipWaveXAngle = c.capsize;
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        ship.updateDeadShip();
        EXPECT_EQ(c.draws, damageDrawsSince(before)) << c.type << " " << c.roll << " " << c.capsize;
    }
}

TEST_F(TLShipDamageTest, bubbleTakesItsDrawsInOrder)
{
    TLShip& ship = wreck(3, {-4.0f});
    const Ogre::Vector3 port = ship.Components[1]->getWorldPosition();
    OgreExt::Math::buildRandTable(21);
    // The chance, then per try the port and its acceptance, then the two
    // offsets and the large bubble's chance.
    const float chance = OgreExt::Math::UnitRandom();
    bool found = false;
    // At most nine tries are made to find a port. A port that is refused costs its two draws all
    // the same, so the replay has to loop just as the ship does.
    for (int attempt = 0; attempt < 9 && !found; ++attempt)
    {
        // The port is drawn even when there is one to choose from; a value up to 0.99 cut to a
        // whole number gives index 0.
        EXPECT_EQ(0, static_cast<int>(OgreExt::Math::RangeRandom(0.001f, 0.99f)));
        // A port is accepted more readily the shallower it lies. At -4 about 22 of 26 draws pass,
        // below -26 none can.
        found = OgreExt::Math::RangeRandom(-26.0f, 0.0f) < port.y;
    }
    ASSERT_TRUE(found);
    const float x = OgreExt::Math::RangeRandom(-10.0f, 10.0f);
    const float z = OgreExt::Math::RangeRandom(-10.0f, 10.0f);
    const bool big = OgreExt::Math::UnitRandom() < 0.03f;
    OgreExt::Math::buildRandTable(21);
    // Passing the very number that will be drawn tests the edge: a draw equal to the chance still
    // gives a bubble.
    ship.spawnSinkingBubbles(chance, 1);
    ASSERT_EQ(1u, damage.explosions.size());
    EXPECT_EQ(big ? "ShipDeadWaterBulbaBig" : "ShipDeadWaterBulba", damage.explosions[0].templateName);
    EXPECT_TRUE(damage.explosions[0].where.positionEquals(Ogre::Vector3(port.x + x, 0.0f, port.z + z), 1e-4f));
    // Just above the chance drawn nothing comes.
    damage.explosions.clear();
    OgreExt::Math::buildRandTable(21);
    ship.spawnSinkingBubbles(chance - 1e-6f, 1);
    EXPECT_TRUE(damage.explosions.empty());
}

/*
 * Flies shipped aircraft against each other and against shipped ships by stepping the unit manager
 * 0.03 seconds at a time, and checks how the fights end: alike when repeated, with a fighter down,
 * with bombs on or near a destroyer, or with a torpedo bomber in its drop window. Each test builds
 * the random table from a fixed seed before it makes its units, so that its course can be
 * repeated. Units may leave the manager once they are down, so the tests look them up by name
 * before reading a target that could be gone. Tests that fight several rounds add a suffix to the
 * names and remove the round's units before the next one starts.
 */
#include "OgreExt/Math.h"
#include "SampleAircraftTestSupport.h"
#include "TLBombFall.h"
#include "TLShip.h"
#include "TLUnitAmmo.h"
#include "TLUnitManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
// What a battle left behind, unit by unit.
struct UnitState
{
    // Kept without the run's suffix, so that the same unit has the same name in both runs.
    std::string name;
    Ogre::Vector3 position;
    // The target's name without the suffix, empty when the unit has none, and "gone" when the unit
    // itself has left the battle.
    std::string target;
    float health;
    bool operator==(const UnitState& other) const
    {
        // Compared exactly and without a tolerance: two runs from the same seed must agree to the
        // last bit, and a small drift is already a difference.
        return name == other.name && position == other.position && target == other.target && health == other.health;
    }
};

// Shipped fighters and bombers of both sides over two shipped ships, flown
// by the battle's own logic step.
class SampleMeleeTest : public SampleAircraftFixture
{
protected:
    // Returns the ten aircraft first and the two ships after them, an order the melee test relies
    // on when it watches the first ten names. An entry may be null, which the caller has to check.
    std::vector<TLUnit*> meleeOf(const std::string& suffix)
    {
        struct Placed
        {
            const char* type;
            int side;
            Ogre::Vector3 position;
        };
        // Three fighters a side start 3000 metres apart along x, with side 0's four bombers 500 to
        // 600 metres behind its fighters. The ships added below lie beyond side 1's fighters.
        const Placed placed[] = {
            {"SampleFighter", 0, {0, 600, 0}},         {"SampleFighter", 0, {0, 650, 300}},
            {"SampleFighter", 0, {0, 700, -300}},      {"SampleFighter", 1, {3000, 600, 0}},
            {"SampleFighter", 1, {3000, 650, 300}},    {"SampleFighter", 1, {3000, 700, -300}},
            {"SampleBomber", 0, {-500, 800, 0}},       {"SampleBomber", 0, {-500, 800, 400}},
            {"SampleDivebomber", 0, {-600, 700, -400}}, {"SampleDivebomber", 0, {-600, 700, 800}},
        };
        std::vector<TLUnit*> units;
        int i = 0;
        for (const Placed& p : placed)
            units.push_back(shippedUnit<TLAirUnit>("Plane" + std::to_string(i++) + suffix, p.type, p.side, p.position,
                                                   Ogre::Quaternion::IDENTITY));
        units.push_back(shippedUnit<TLShip>("Destroyer" + suffix, "SampleDestroyer", 1, Ogre::Vector3(5000, 0, 0),
                                            Ogre::Quaternion::IDENTITY));
        units.push_back(shippedUnit<TLShip>("Cruiser" + suffix, "SampleCruiser", 1, Ogre::Vector3(5500, 0, 800),
                                            Ogre::Quaternion::IDENTITY));
        return units;
    }
    // Two dive bombers sent at `target`, with seasoned crews: the aim error
    // shrinks to a tenth of the accuracy per kilometre of height, less than
    // a destroyer's beam.  Fewer when one could not be made.
    std::vector<TLAirUnit*> seasonedDiveBombersAt(TLShip& target)
    {
        std::vector<TLAirUnit*> bombers;
        for (int i = 0; i < 2; ++i)
        {
            // The first bomber starts at x = 0 and the second at x = -400, so they come in one
            // behind the other.
            TLAirUnit* bomber = shippedUnit<TLAirUnit>("Bomber" + std::to_string(i), "SampleDivebomber", 0,
                                                       Ogre::Vector3(-400.0f * i, 700, 0), Ogre::Quaternion::IDENTITY);
            if (bomber == nullptr)
                continue;
            bomber->ProfessionalismPercent = 1.0f;
            bomber->Mood = 1.0f;
            bomber->attackUnit(&target, false);
            bombers.push_back(bomber);
        }
        return bombers;
    }
    static std::int32_t bombsLeft(const std::vector<TLAirUnit*>& bombers)
    {
        // Summed over all the bombers and taken before and after a run: a smaller total afterwards
        // shows a release, whichever aircraft made it.
        std::int32_t left = 0;
        for (TLAirUnit* bomber : bombers)
            left += bomber->getAmmo()->getAmmoCount("");
        return left;
    }
    // Runs the battle's logic step; false once the test says stop.
    void runSteps(int steps, const std::function<bool()>& goOn)
    {
        // The condition is asked before each step, the first included, so a lambda sees the state
        // the previous step left. The state after the last permitted step is not put to it. 3000
        // steps make 90 seconds of battle.
        for (int step = 0; step < steps && goOn(); ++step)
            manager->update(0.03f);
    }
    bool isDown(const std::string& name) const
    {
        // A unit the manager no longer knows counts as down, just like one that is still there but
        // dead.
        const TLUnit* unit = manager->getUnit(name).get();
        return unit == nullptr || unit->isDead();
    }
    // Units that went down may have left the battle: they are looked up by
    // name and count as gone.
    std::vector<UnitState> stateOf(const std::vector<std::string>& names, const std::string& suffix) const
    {
        std::vector<UnitState> states;
        for (const std::string& unitName : names)
        {
            const TLUnit* unit = manager->getUnit(unitName).get();
            if (unit == nullptr)
            {
                // The names passed in all end in the suffix, so "Plane3_0" and "Plane3_1" both
                // become "Plane3". The fixed position and health make two lost units compare
                // equal.
                states.push_back({unitName.substr(0, unitName.size() - suffix.size()), Ogre::Vector3::ZERO, "gone",
                                  0.0f});
                continue;
            }
            std::string target = unit->Target != nullptr ? unit->Target->getName() : std::string();
            // A unit without a target has an empty name here; taking the suffix's length from a
            // size of 0 would wrap round to a huge length.
            if (target.size() >= suffix.size())
                target.resize(target.size() - suffix.size());
            const std::string& name = unit->getNameRef();
            states.push_back({name.substr(0, name.size() - suffix.size()), unit->getPosition(), target,
                              unit->getHealth()});
        }
        return states;
    }
};
} // namespace

TEST_F(SampleMeleeTest, twoRunsOfTheSameMeleeEndAlike)
{
    // The two runs share one manager, whose computer-player control counts its
    // steps and withdrawals across them; the melee's own choices are under test.
    rackHost.computerPlayersSwitch = 0;
    std::vector<std::vector<UnitState>> runs;
    std::vector<std::uint16_t> tables;
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run);
        // The random table and the rack rotation are static, so both are put back at the start of
        // each run; otherwise the second run would carry on where the first one stopped.
        OgreExt::Math::buildRandTable(77);
        TLPlaneUnitData::restartRackRotation();
        const std::string suffix = "_" + std::to_string(run);
        std::vector<std::string> names;
        for (TLUnit* unit : meleeOf(suffix))
        {
            ASSERT_NE(nullptr, unit);
            names.push_back(unit->Name);
        }
        // Guards against an empty success: two runs in which nobody ever took a target could also
        // end alike.
        bool someoneFought = false;
        for (int step = 0; step < 3000; ++step)
        {
            manager->update(0.03f);
            for (int i = 0; i < 10; ++i)
            {
                // Looked up again at every step, because an aircraft may have left the manager
                // since the last one.
                const TLUnit* plane = manager->getUnit(names[i]).get();
                someoneFought = someoneFought || (plane != nullptr && plane->Target != nullptr);
            }
        }
        EXPECT_TRUE(someoneFought) << "nobody found an enemy";
        runs.push_back(stateOf(names, suffix));
        // Taken together with the units' states and before the removals below, so that both
        // describe the end of the battle.
        tables.push_back(OgreExt::Math::GetRandomPos());
        // Survivors must not take part in the next run. Units already gone are skipped.
        for (const std::string& name : names)
            if (manager->getUnit(name))
                manager->remove(name);
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (std::size_t i = 0; i < runs[0].size(); ++i)
    {
        SCOPED_TRACE(runs[0][i].name);
        EXPECT_TRUE(runs[0][i] == runs[1][i]) << runs[0][i].position << " / " << runs[1][i].position;
    }
    // Catches runs that used the random table differently even though their units ended alike.
    EXPECT_EQ(tables[0], tables[1]);
}

TEST_F(SampleMeleeTest, twoFightersOfTwoSidesFightUntilOneGoesDown)
{
    OgreExt::Math::buildRandTable(5);
    TLAirUnit* ours = shippedUnit<TLAirUnit>("Ours", "SampleFighter", 0, Ogre::Vector3(0, 600, 0),
                                             Ogre::Quaternion::IDENTITY);
    // An unturned aircraft points along +x, so the half turn brings this one almost head on, 3000
    // metres away and 200 metres to the side.
    TLAirUnit* theirs = shippedUnit<TLAirUnit>("Theirs", "SampleFighter", 1, Ogre::Vector3(3000, 600, 200),
                                               Ogre::Quaternion(Ogre::Degree(180.0f), Ogre::Vector3::UNIT_Y));
    ASSERT_NE(nullptr, ours);
    ASSERT_NE(nullptr, theirs);
    bool found = false;
    bool matched = false;
    runSteps(3000, [&] {
        // This check comes first because the lines after it read both aircraft through their
        // pointers, and a downed one may no longer exist.
        if (isDown("Ours") || isDown("Theirs"))
            return false;
        // Both flags stay set once they are true. Here each fighter must have the other as its
        // target in the same step.
        found = found || (ours->Target == theirs && theirs->Target == ours);
        // True once a fighter's own speed differs from the speed in its static values.
        matched = matched || ours->PlaneData->getLinSpeed() != ours->PlaneData->staticValues.speed;
        return true;
    });
    EXPECT_TRUE(found) << "they never took each other as targets";
    EXPECT_TRUE(matched) << "no speed was ever changed against the enemy";
    EXPECT_TRUE(isDown("Ours") || isDown("Theirs"));
}

// The destroyer is held at speed 0: attacked, it would take evasive
// courses, and while it backs away it does not count as moving, so the
// bombers would lead it by nothing.
TEST_F(SampleMeleeTest, twoDiveBombersHitTheDestroyer)
{
    OgreExt::Math::buildRandTable(9);
    TLShip* target = shippedUnit<TLShip>("Destroyer", "SampleDestroyer", 1, Ogre::Vector3(4000, 0, 0),
                                         Ogre::Quaternion::IDENTITY);
    ASSERT_NE(nullptr, target);
    target->setCommandedSpeed(0.0f);
    // Taken before the attack, since any drop below it ends the run and counts as a hit.
    const float health = target->getHealth();
    const std::vector<TLAirUnit*> bombers = seasonedDiveBombersAt(*target);
    ASSERT_EQ(2u, bombers.size());
    const std::int32_t bombs = bombsLeft(bombers);
    runSteps(3000, [&] {
        // The destroyer's health is read only after isDown has found it still in the battle; the
        // final check keeps the same order.
        return !isDown("Destroyer") && target->getHealth() >= health; });
    EXPECT_LT(bombsLeft(bombers), bombs);
    EXPECT_TRUE(isDown("Destroyer") || target->getHealth() < health) << "no bomb hit";
}


namespace
{
float levelDistanceOf(const Ogre::Vector3& a, const Ogre::Vector3& b)
{
    // Height is left out: from (0, 700, 0) to (30, 0, 40) the distance is 50.
    return Ogre::Vector2(a.x - b.x, a.z - b.z).length();
}

// What the accuracy test keeps of one bomb: the impact point predicted when the bomb was first
// seen, the crew's aim error at that moment, and the last position seen at or above the sea.
struct FallenBomb
{
    Ogre::Vector3 predicted;
    float aimError;
    Ogre::Vector3 last;
};
} // namespace

TEST_F(SampleMeleeTest, eachBombLandsWithinTheReleaseAccuracyOfItsAim)
{
    // Several seeds, each with a new destroyer and bomber, so that the bound is not met by one
    // lucky draw.
    for (std::uint16_t seed : {3, 9, 21, 40})
    {
        SCOPED_TRACE(seed);
        OgreExt::Math::buildRandTable(seed);
        TLPlaneUnitData::restartRackRotation();
        const std::string suffix = "_" + std::to_string(seed);
        TLShip* target = shippedUnit<TLShip>("Destroyer" + suffix, "SampleDestroyer", 1, Ogre::Vector3(4000, 0, 0),
                                             Ogre::Quaternion::IDENTITY);
        ASSERT_NE(nullptr, target);
        target->setCommandedSpeed(0.0f);
        TLAirUnit* bomber = shippedUnit<TLAirUnit>("Bomber" + suffix, "SampleDivebomber", 0, Ogre::Vector3(0, 700, 0),
                                                   Ogre::Quaternion::IDENTITY);
        ASSERT_NE(nullptr, bomber);
        bomber->ProfessionalismPercent = 1.0f;
        bomber->Mood = 1.0f;
        bomber->attackUnit(target, false);
        // Taken once, since the destroyer is held at speed 0 and its position serves as the aim
        // for the whole run.
        const Ogre::Vector3 aimedAt = target->getPosition();
        std::map<std::string, FallenBomb> bombs;
        for (int step = 0; step < 3000; ++step)
        {
            manager->update(0.03f);
            for (const TLUnitRef& unit : manager->getUpdateList())
            {
                // Keeps only dropped rounds that have not gone below the sea, so the last position
                // recorded is the one just before the bomb vanished or sank.
                if ((unit->Flags & TLUnit::UF_DROPPED_ROUND) == 0 || unit->getPosition().y < 0.0f)
                    continue;
                // A bomb is new in the first step it is seen. The prediction has to be taken then,
                // because the bomber flies on and its nose soon points elsewhere.
                auto known = bombs.find(unit->Name);
                if (known == bombs.end())
                {
                    // Seasoned crews aim a tenth of the accuracy per kilometre of height off.
                    const float error = manager->BomberAccuracy * bomber->getPosition().y * 0.1f * 0.001f;
                    // At a height of 700 metres the error is 0.07 of the accuracy: 3.5 metres if
                    // the accuracy were 50.
                    known = bombs.emplace(unit->Name, FallenBomb{noseImpactOf(*bomber), error, {}}).first;
                }
                known->second.last = unit->getPosition();
            }
        }
        // Without this a run that released nothing would pass, as the loop below would have no
        // bomb to check.
        EXPECT_FALSE(bombs.empty()) << "no bomb was released";
        for (const auto& [name, bomb] : bombs)
        {
            // The bound adds the release accuracy, the crew's aim error and the gap between
            // predicted and real fall, so that an inexact prediction is not held against the
            // release. With an accuracy of 50, an error of 3.5 and a gap of 10, a bomb may land
            // 63.5 metres off.
            const float allowed = manager->BomberAccuracy + bomb.aimError + levelDistanceOf(bomb.predicted, bomb.last);
            EXPECT_LE(levelDistanceOf(bomb.last, aimedAt), allowed) << name << " fell at " << bomb.last;
        }
        // Removed before the next seed, so that the next pair meets only each other.
        for (const std::string& name : {"Destroyer" + suffix, "Bomber" + suffix})
            if (manager->getUnit(name))
                manager->remove(name);
    }
}

TEST_F(SampleMeleeTest, aTorpedoBomberRunsInLowAtTheShipToItsDropDistance)
{
    OgreExt::Math::buildRandTable(13);
    TLShip* target = shippedUnit<TLShip>("Destroyer", "SampleDestroyer", 1, Ogre::Vector3(4000, 0, 0),
                                         Ogre::Quaternion::IDENTITY);
    TLAirUnit* plane = shippedUnit<TLAirUnit>("Kate", "SampleTorpedoBomber", 0, Ogre::Vector3(0, 300, 0),
                                              Ogre::Quaternion::IDENTITY);
    ASSERT_NE(nullptr, target);
    ASSERT_NE(nullptr, plane);
    target->setCommandedSpeed(0.0f);
    EXPECT_EQ("TorpedoBomber", plane->getClassName());
    // The run below makes sense only with a torpedo hung, so a different load stops the test here.
    ASSERT_EQ(TLUnitAmmo::AK_TORPEDO, plane->getAmmo()->getAmmoNameClass(false));
    ASSERT_EQ("sample_torpedo", plane->getCurrentBombName(false));
    // A torpedo is no dive: the aircraft keeps the target and flies the run
    // itself.
    plane->attackUnit(target, false);
    EXPECT_EQ(target, plane->Target);
    EXPECT_EQ(0u, plane->getOrdersQueue()->getSize()) << plane->getOrdersQueue()->getDescription();
    // The run ends in the window a torpedo is let go from: low, inside the
    // longest drop distance, the ship ahead, steering at the run's height.
    bool inDropWindow = false;
    runSteps(3000, [&] {
        // Ends the run when the aircraft is lost or gives up the ship. The flag is still false
        // then, since a true one would have stopped the run a step earlier, and the test fails.
        if (isDown("Kate") || plane->Target != target)
            return false;
        const Ogre::Vector3 between = target->getPosition() - plane->getPosition();
        // All four conditions must hold in the same step, as the flag is set anew each time: under
        // 1200 metres away on the level, a height between -253 and 251, the ship within the sector
        // of PI / 15, which is 12 degrees, and a steering point at 50 metres to within a
        // millimetre.
        inDropWindow = Ogre::Vector2(between.x, between.z).length() < 1200.0f
                       && std::fabs(plane->getPosition().y + 1.0f) < 252.0f
                       && plane->isTargetInSector(Ogre::Math::PI / 15.0f, Ogre::Vector3::ZERO)
                       && std::fabs(plane->TargetPos.y - 50.0f) < 1e-3f;
        return !inDropWindow;
    });
    EXPECT_TRUE(inDropWindow) << plane->getPosition() << " aiming at " << plane->TargetPos;
}

// The destroyer steams at the bombers: the bombs must be led by the way it
// makes while they fall, longer than the destroyer itself.
TEST_F(SampleMeleeTest, aDiveBomberStrikesADestroyerUnderWay)
{
    OgreExt::Math::buildRandTable(9);
    TLShip* target = shippedUnit<TLShip>("Destroyer", "SampleDestroyer", 1, Ogre::Vector3(4000, 0, 0),
                                         Ogre::Quaternion(Ogre::Degree(180.0f), Ogre::Vector3::UNIT_Y));
    ASSERT_NE(nullptr, target);
    target->IsNotMoving = false;
    // The point lies 44 kilometres off, past the bombers, so the ship does not arrive and stop
    // within the 90 seconds of the run.
    target->CurTargetPoints = {Ogre::Vector3(-40000, 0, 0)};
    const float health = target->getHealth();
    const std::vector<TLAirUnit*> bombers = seasonedDiveBombersAt(*target);
    ASSERT_EQ(2u, bombers.size());
    const std::int32_t bombs = bombsLeft(bombers);
    bool underWay = true;
    runSteps(3000, [&] {
        // One step at rest makes this false for good: a ship that stopped would no longer put the
        // lead to the test.
        underWay = underWay && target->isMoving();
        return !isDown("Destroyer") && target->getHealth() >= health;
    });
    EXPECT_TRUE(underWay);
    EXPECT_LT(bombsLeft(bombers), bombs);
    EXPECT_TRUE(isDown("Destroyer") || target->getHealth() < health) << "no bomb hit";
}

// A destroyer steams across the bomber's course, from either side: the
// lead is sideways, and the bomber must hold its nose on the release point
// to the end.  A bomb ends where it hits or where it meets the sea.
TEST_F(SampleMeleeTest, aDiveBomberHitsADestroyerCrossingItsCourse)
{
    struct Case
    {
        std::uint16_t seed;
        float startZ;
        float headingDegrees;
    };
    // The signs of position and heading go together. From z = -1500 a turn of -90 degrees points
    // the bow along +z, and from z = 1500 a turn of 90 degrees points it along -z, so the ship
    // heads for the bomber's course along z = 0 either way.
    const Case cases[] = {{9, -1500.0f, -90.0f}, {9, 1500.0f, 90.0f}, {21, -1500.0f, -90.0f}, {40, 1500.0f, 90.0f}};
    int run = 0;
    for (const Case& c : cases)
    {
        // Reads the number before the suffix below counts it up, so the trace and the unit names
        // show the same one.
        SCOPED_TRACE(run);
        OgreExt::Math::buildRandTable(c.seed);
        TLPlaneUnitData::restartRackRotation();
        const std::string suffix = "_" + std::to_string(run++);
        TLShip* target = shippedUnit<TLShip>("Destroyer" + suffix, "SampleDestroyer", 1,
                                             Ogre::Vector3(4000, 0, c.startZ),
                                             Ogre::Quaternion(Ogre::Degree(c.headingDegrees), Ogre::Vector3::UNIT_Y));
        TLAirUnit* bomber = shippedUnit<TLAirUnit>("Bomber" + suffix, "SampleDivebomber", 0, Ogre::Vector3(0, 700, 0),
                                                   Ogre::Quaternion::IDENTITY);
        ASSERT_NE(nullptr, target);
        ASSERT_NE(nullptr, bomber);
        target->IsNotMoving = false;
        // Across the course and far beyond it: a start at z = -1500 gives a point at z = 45000,
        // too far to reach during the run.
        target->CurTargetPoints = {Ogre::Vector3(4000, 0, -30.0f * c.startZ)};
        bomber->ProfessionalismPercent = 1.0f;
        bomber->Mood = 1.0f;
        bomber->attackUnit(target, false);
        const float health = target->getHealth();
        // Each bomb's miss from the destroyer's centre where it was last seen.
        std::map<std::string, float> misses;
        // Tells for each bomb seen so far whether it was in the air in the current step.
        std::map<std::string, bool> falling;
        bool underWay = true;
        bool salvoDown = false;
        for (int step = 0; step < 3000 && !salvoDown; ++step)
        {
            manager->update(0.03f);
            underWay = underWay && target->isMoving();
            // All marks are cleared first and set again only for bombs found in the update list,
            // so one that hit and was removed shows up as no longer falling.
            for (auto& [name, inFlight] : falling)
                inFlight = false;
            for (const TLUnitRef& unit : manager->getUpdateList())
            {
                if ((unit->Flags & TLUnit::UF_DROPPED_ROUND) == 0 || unit->getPosition().y < 0.0f)
                    continue;
                // Overwritten at each step, so the last value stays. Both positions come from the
                // same step, which measures the miss from where the moving ship is by then.
                misses[unit->Name] = levelDistanceOf(unit->getPosition(), target->getPosition());
                falling[unit->Name] = true;
            }
            // False until a first bomb has been seen, or the loop would end before the release.
            // After that it is true once none of the bombs seen is still falling.
            salvoDown = !falling.empty();
            for (const auto& [name, inFlight] : falling)
                salvoDown = salvoDown && !inFlight;
        }
        EXPECT_TRUE(underWay);
        ASSERT_FALSE(misses.empty()) << "no bomb was released";
        // Within half the destroyer's length of its centre, against 80 to
        // 110 metres astern and short when the nose swung off the release
        // point during the run.
        for (const auto& [name, miss] : misses)
            EXPECT_LT(miss, 40.0f) << name;
        EXPECT_LT(target->getHealth(), health) << "no bomb hit";
        // The next case puts a new destroyer and bomber into the same manager, so whatever is left
        // of this pair has to go.
        for (const std::string& name : {"Destroyer" + suffix, "Bomber" + suffix})
            if (manager->getUnit(name))
                manager->remove(name);
    }
}

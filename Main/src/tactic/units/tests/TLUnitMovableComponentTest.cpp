/*
 * Builds movable ports from a small parameter record, hangs them on units in a test scene and
 * checks how parsed timelines, signed states and named sets turn into node positions, rotations
 * and visibility. Control runs from a set's target state, through repeated manager updates that
 * step its current state, to the state applied to each part; several tests skip the manager and
 * apply a state to a part directly. Fractions are signed: positive ones scale the maximum
 * transform value, negative ones the minimum. Each test gets a new scene with its own log, so
 * counts of log lines start from nothing.
 */
#include "ModelTestScene.h"
#include "OgreExt/Exception.h"
#include "OgreExt/NodeVisibility.h"
#include "TLUnitMovableComponent.h"
#include "TLUnitMovableComponentManager.h"

#include <OgreEntity.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace
{
using S = ModelTestScene;

// The defaults describe a slide along x from the origin that lasts one second, reaching 8 at state
// 1 and -4 at state -1. A test overrides just the fields it is about, so changing a default shifts
// expected numbers in many tests.
struct Motion
{
    // The name pointers are borrowed, not copied. They must outlive the call to movablePort, which
    // string literals do.
    const char* type = "slide";
    float min = -4.0f;
    float max = 8.0f;
    float delay = 0.0f;
    float full = 1.0f;
    float after = 0.0f;
    const char* set = "gear";
    const char* timeline = nullptr;
    Ogre::Vector3 p1 = Ogre::Vector3::ZERO;
    Ogre::Vector3 p2 = Ogre::Vector3::UNIT_X;
};

// Starts from an ordinary mesh port and writes the motion into its SPort child. The attributes
// have to be in place before the port goes to the component, because the constructor already
// judges the move type and the range.
ObjectAttributeRef movablePort(const std::string& name, const Motion& m, const std::string& mesh = "Dummy_box.mesh")
{
    ObjectAttributeRef port = S::meshPort(name, mesh);
    const ObjectAttributeRef sport = getChildObject(port, "SPort", true);
    S::setText(sport, "PortMoType", m.type);
    S::setNumber(sport, "PortMinValue", m.min);
    S::setNumber(sport, "PortMaxValue", m.max);
    S::setNumber(sport, "DelayTime", m.delay);
    S::setNumber(sport, "FullTime", m.full);
    S::setNumber(sport, "DelayAfterTime", m.after);
    S::setText(sport, "MovableSet", m.set);
    S::setVector(sport, "Point1", m.p1);
    S::setVector(sport, "Point2", m.p2);
    // A null timeline leaves the attribute unwritten instead of writing an empty text, so such a
    // part takes its timing from DelayTime, FullTime and DelayAfterTime.
    if (m.timeline != nullptr)
        S::setText(sport, "OptionalTimeline", m.timeline);
    return port;
}

class TLUnitMovableComponentTest : public ::testing::Test
{
protected:
    // Returns the part so that a test can look into it after the unit has taken it on. The tests
    // never delete this pointer themselves.
    TLUnitMovableComponent* add(TLUnit& unit, const std::string& name, const Motion& motion,
                                const std::string& mesh = "Dummy_box.mesh")
    {
        auto* part = new TLUnitMovableComponent(movablePort(name, motion, mesh));
        unit.addComponent(part);
        return part;
    }

    // As a fixture member it is rebuilt for each test, so units, nodes and log lines do not carry
    // over.
    ModelTestScene world;
};
}

// Separates what the constructor refuses from what it merely logs. A missing SPort or an unusable
// move type throws, while equal minimum and maximum values leave one log line and a usable object.
TEST_F(TLUnitMovableComponentTest, constructionRefusesPortsItCannotMove)
{
    struct Case
    {
        const char* label;
        bool withSPort;
        const char* type;
        const char* text;
    };
    // "Spin" is reported as "spin", which shows that the type is lowered before it is compared.
    // The same rule lets "ROTATE" and "Visibility" through further down.
    const Case cases[] = {
        {"no SPort", false, "rotate", "Movable component Flap have not SPort !"},
        {"empty type", true, "", "Unknown or undefined SPort move type: \"\"!"},
        {"unknown type", true, "Spin", "Unknown or undefined SPort move type: \"spin\"!"},
    };
    for (const Case& c : cases)
    {
        Motion motion;
        motion.type = c.type;
        ObjectAttributeRef port = movablePort("Flap", motion);
        // The child is removed after the port was filled in with the valid type "rotate", so its
        // absence is the one thing left to complain about.
        if (!c.withSPort)
            port->removeChild("SPort");
        try
        {
            OgreExt::ScopedSilentMode silent;
            TLUnitMovableComponent part(port);
            // Reached when the constructor did not throw, which would otherwise let the case pass
            // unnoticed.
            ADD_FAILURE() << c.label;
        }
        catch (const OgreExt::Exception& error)
        {
            EXPECT_EQ(4, error.getNumber()) << c.label;
            EXPECT_EQ(c.text, error.getDescription()) << c.label;
        }
    }
    // With min and max both 5 the range is empty, yet construction goes on.
    Motion same;
    same.min = same.max = 5.0f;
    TLUnitMovableComponent part(movablePort("Same", same));
    EXPECT_EQ(1, world.log.countContaining("SPort max and min values are the same!!!"));
    for (const char* type : {"ROTATE", "slide", "Visibility"})
    {
        Motion motion;
        motion.type = type;
        EXPECT_NO_THROW(TLUnitMovableComponent(movablePort("Ok", motion))) << type;
    }
}

// Keys are separated by semicolons, and the number after the function letter is a duration, not a
// point in time. The map is keyed by the running sum: 0, then 0 + 0.5 = 0.5, then 0.5 + 1 = 1.5,
// then 1.5 + 0.5 = 2.
TEST_F(TLUnitMovableComponentTest, timelineParsesKeysAndFunctions)
{
    const TLUnitMovableComponent::Timeline timeline =
        TLUnitMovableComponent::parseTimeline("0; 1-l0.5; 1-w1; 0-p0.5");
    // Each entry is time, then state and function code. The letter l gives 1, p gives 2, and w
    // gives 0, the same code as the first key, which names no function at all.
    const std::vector<std::pair<float, std::pair<float, int>>> expected = {
        {0.0f, {0.0f, 0}}, {0.5f, {1.0f, 1}}, {1.5f, {1.0f, 0}}, {2.0f, {0.0f, 2}}};
    ASSERT_EQ(expected.size(), timeline.size());
    auto it = timeline.begin();
    for (const auto& key : expected)
    {
        EXPECT_FLOAT_EQ(key.first, it->first);
        EXPECT_FLOAT_EQ(key.second.first, it->second.mState);
        EXPECT_EQ(key.second.second, it->second.mFunc);
        ++it;
    }
    Motion motion;
    motion.timeline = "0; 1-l0.5; 1-w1; 0-p0.5";
    // The last key's time becomes the total time. Without the timeline the same motion would last
    // 0 + 1 + 0 = 1 second.
    EXPECT_FLOAT_EQ(2.0f, TLUnitMovableComponent(movablePort("T", motion)).getTotalTime());
}

// A bad piece of text costs at most its own keyframe and one log line; parsing neither throws nor
// drops the keys around it.
TEST_F(TLUnitMovableComponentTest, faultyKeyframesAreLoggedAndSkipped)
{
    struct Case
    {
        const char* text;
        const char* log;
        std::size_t keyframes;
    };
    // In the first case the empty piece between the two semicolons vanishes and both neighbours
    // stay, giving 2. The key with too many parts is logged but one keyframe still results. In the
    // last two the second key is lost and the leading 0 remains.
    const Case cases[] = {
        {"0;;1-l1", "Error parsing optional timeline: empty keyframe", 2},
        {"0-l1-x-y", "to much keyframe parts for keyframe: \"0-l1-x-y\"", 1},
        {"0; 1- ", "wrong function value: \"\"", 1},
        {"0; 1-q2", "wrong state value: \"1\"", 1},
    };
    for (const Case& c : cases)
    {
        // The log is shared by the cases, so it is emptied first; otherwise the count of exactly
        // one could include lines from an earlier case.
        world.log.lines.clear();
        EXPECT_EQ(c.keyframes, TLUnitMovableComponent::parseTimeline(c.text).size()) << c.text;
        EXPECT_EQ(1, world.log.countContaining(c.log)) << c.text;
    }
}

// A state is a signed share of the total time, here 1 + 2 + 1 = 4 seconds. The part rests during
// the delay, moves during the two middle seconds and then holds its end position.
TEST_F(TLUnitMovableComponentTest, stateMovesThePartThroughItsWindow)
{
    auto unit = world.unit("apply");
    Motion motion;
    motion.delay = 1.0f;
    motion.full = 2.0f;
    motion.after = 1.0f;
    TLUnitMovableComponent* part = add(*unit, "Slider", motion);
    ASSERT_FLOAT_EQ(4.0f, part->getTotalTime());
    struct Case
    {
        float state;
        float k;
        float x;
    };
    // Slides along x from the pivot: 8 × k ahead, 4 × |k| behind.
    const Case cases[] = {
        {0.25f, 0.0f, 0.0f}, {0.5f, 0.5f, 4.0f}, {0.75f, 1.0f, 8.0f},
        {-0.5f, -0.5f, -2.0f}, {-0.9f, -1.0f, -4.0f}, {1.0005f, 1.0f, 8.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(c.k, part->motionFraction(c.state)) << c.state;
        part->applyState(c.state);
        EXPECT_NEAR(c.x, part->getSceneNode()->getPosition().x, 1e-4) << c.state;
    }
    // The part is first put at -2, so that an applied 1.002 would show up as a jump to 8. From the
    // end position the two outcomes would look alike.
    part->applyState(-0.5f);
    part->applyState(1.002f);
    EXPECT_NEAR(-2.0f, part->getSceneNode()->getPosition().x, 1e-4) << "beyond 1.001 nothing is applied";
}

// With a timeline the fraction comes from the keys instead of the delay and full times, and a
// negative state mirrors the result of its positive twin.
TEST_F(TLUnitMovableComponentTest, timelineShapesTheMotion)
{
    Motion motion;
    motion.timeline = "0; 1-l0.5; 1-w1; 0-p0.5";
    TLUnitMovableComponent part(movablePort("T", motion));
    struct Case
    {
        float state;
        float k;
    };
    // p = |s| × 2; linear up to 0.5, held to 1.5, parabolic down to 2.
    const Case cases[] = {{0.0f, 0.0f}, {0.125f, 0.5f}, {0.5f, 1.0f}, {0.875f, 0.75f},
                          {1.0f, 0.0f}, {-0.125f, -0.5f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.k, part.motionFraction(c.state)) << c.state;
}

// Parts of one set run on a common clock as long as the slowest part. The shorter one is padded
// after its motion, here with 3 - 2 = 1 second, so both finish the set's state range together
// while moving at their own pace.
TEST_F(TLUnitMovableComponentTest, setsShareTheLongestTimeAndMoveAtAFixedRate)
{
    auto unit = world.unit("sets");
    Motion two;
    two.full = 2.0f;
    Motion three;
    three.full = 3.0f;
    TLUnitMovableComponent* first = add(*unit, "A", two);
    TLUnitMovableComponent* second = add(*unit, "B", three);
    TLUnitMovableComponentManager::ComponentSet* set = unit->MovableComponents->getComponentSet("gear");
    ASSERT_NE(nullptr, set);
    EXPECT_FLOAT_EQ(3.0f, set->mFullTime);
    EXPECT_FLOAT_EQ(1.0f, first->mDelayAfter);
    EXPECT_FLOAT_EQ(3.0f, second->getTotalTime());

    // Idle: nothing is applied, so a node moved by hand stays.
    first->getSceneNode()->setPosition(Ogre::Vector3(99, 0, 0));
    // Current and target state are both still 0, so the set has no reason to place its parts.
    unit->MovableComponents->update();
    EXPECT_FLOAT_EQ(99.0f, first->getSceneNode()->getPosition().x);

    EXPECT_TRUE(unit->MovableComponents->setTargetState("gear", 1.0f));
    int steps = 0;
    // The step limit keeps the loop from hanging should the state never reach 1.
    while (unit->MovableComponents->getCurrentState("gear") < 1.0f && steps < 1000)
    {
        unit->MovableComponents->update();
        ++steps;
    }
    // One update advances 0.02 seconds, so three seconds take 3 / 0.02 = 150 steps. One more is
    // allowed because the rounded additions may end just short of 1.
    EXPECT_GE(steps, 150);
    EXPECT_LE(steps, 151);
    EXPECT_NEAR(8.0f, first->getSceneNode()->getPosition().x, 1e-4);

    // At rest the same target again changes nothing, so a node moved by
    // hand stays; a new target places the parts again.
    first->getSceneNode()->setPosition(Ogre::Vector3(99, 0, 0));
    EXPECT_TRUE(unit->MovableComponents->setTargetState("gear", 1.0f));
    unit->MovableComponents->update();
    EXPECT_FLOAT_EQ(99.0f, first->getSceneNode()->getPosition().x);
    EXPECT_TRUE(unit->MovableComponents->setTargetState("gear", 0.5f));
    // One step back gives a state of 1 - 1/150, or second 2.98. The first part's own motion ended
    // at second 2, so it is still at 8 although the set has left its end state.
    unit->MovableComponents->update();
    EXPECT_NEAR(8.0f, first->getSceneNode()->getPosition().x, 1e-4);
    EXPECT_LT(unit->MovableComponents->getCurrentState("gear"), 1.0f);
    // Set straight back, the parts are placed at once.
    first->getSceneNode()->setPosition(Ogre::Vector3(99, 0, 0));
    EXPECT_TRUE(unit->MovableComponents->setCurrentState("gear", 1.0f));
    EXPECT_TRUE(unit->MovableComponents->setTargetState("gear", 1.0f));
    unit->MovableComponents->update();
    EXPECT_NEAR(8.0f, first->getSceneNode()->getPosition().x, 1e-4);

    // An unknown set name is answered with false or a state of 0 and does not create the set.
    EXPECT_FALSE(unit->MovableComponents->setTargetState("doors", 1.0f));
    EXPECT_FLOAT_EQ(0.0f, unit->MovableComponents->getCurrentState("doors"));
    unit->removeComponent("A", false);
    unit->removeComponent("B", false);
    EXPECT_FALSE(unit->MovableComponents->hasComponentSet("gear")) << "a set goes with its last part";
}

// Point1 is the pivot and Point2 a second point on the axis, so this axis is vertical and passes
// through z = 10. An axis away from the origin is needed to tell a turn about the pivot from a
// turn about the mesh origin.
TEST_F(TLUnitMovableComponentTest, rotationTurnsTheMeshAboutThePivot)
{
    auto unit = world.unit("rotate");
    Motion motion;
    motion.type = "rotate";
    motion.min = -30.0f;
    motion.max = 30.0f;
    motion.p1 = Ogre::Vector3(0, 0, 10);
    motion.p2 = Ogre::Vector3(0, 1, 10);
    TLUnitMovableComponent* part = add(*unit, "Flap", motion);
    // Lies 5 along x from the pivot. At 30° it should end up near (4.33, 0, 7.5), and at 0° it
    // must not move.
    const Ogre::Vector3 vertex(5, 0, 10);
    for (float degrees : {-30.0f, 0.0f, 30.0f})
    {
        part->applyState(degrees / 30.0f);
        Ogre::Radian angle;
        Ogre::Vector3 axis;
        part->getSceneNode()->getOrientation().ToAngleAxis(angle, axis);
        // The angle read back from the quaternion is not negative, as a turn the other way shows
        // up as a flipped axis. The direction is therefore checked through the moved vertex below.
        EXPECT_NEAR(std::fabs(degrees), angle.valueDegrees(), 1e-3) << degrees;
        // Applying a state changes the node's local transform; the derived transforms have to be
        // brought up to date before the full one is read.
        world.scene->getRootSceneNode()->_update(true, false);
        const Ogre::Vector3 moved = part->getAttachNode()->_getFullTransform() * vertex;
        const Ogre::Vector3 expected =
            motion.p1 + Ogre::Quaternion(Ogre::Degree(degrees), Ogre::Vector3::UNIT_Y) * (vertex - motion.p1);
        EXPECT_LT(moved.distance(expected), 1e-3) << degrees;
    }
}

// A visibility part has no in-between: a state above zero shows it and zero or less hides it. A
// negative maximum turns the answer round, so such a part is shown at rest.
TEST_F(TLUnitMovableComponentTest, visibilityShowsAboveZeroUnlessInverted)
{
    // The mesh has to exist before a part asks for it, since the checks need a real entity.
    UnitTestScene::makeMesh("gear_leg.mesh");
    auto unit = world.unit("vis");
    struct Case
    {
        float max;
        float state;
        bool shown;
    };
    const Case cases[] = {{1, 0.5f, true}, {1, 0.0f, false}, {1, -0.5f, false}, {-1, 0.5f, false},
                          {-1, 0.0f, true}};
    // The parts all stay on one unit, so the counter gives each a name of its own.
    int n = 0;
    for (const Case& c : cases)
    {
        Motion motion;
        motion.type = "visibility";
        motion.min = 0.0f;
        motion.max = c.max;
        motion.set = "lights";
        TLUnitMovableComponent* part = add(*unit, "Leg" + std::to_string(n++), motion, "gear_leg.mesh");
        ASSERT_NE(nullptr, part->mEntity);
        // Applied to the part directly, so the other parts gathered in the same set have no
        // influence on the result.
        part->applyState(c.state);
        EXPECT_EQ(c.shown, OgreExt::NodeVisibility::isShown(part->mEntity)) << c.max << " " << c.state;
        EXPECT_TRUE(part->mEntity->getVisible()) << "the entity's own flag is left alone";
    }
}

// Covers both layers of saved data, the states of the set and the motion data of its parts. The
// set and part must already exist when loading, as the values are read back into the same objects.
TEST_F(TLUnitMovableComponentTest, setsSaveAndLoadThroughATree)
{
    auto unit = world.unit("saved");
    Motion motion;
    motion.timeline = "0; 1-l0.5";
    TLUnitMovableComponent* part = add(*unit, "Bay", motion);
    unit->MovableComponents->setTargetState("gear", 0.75f);
    // Target and current state are given different values, so that loading one in place of the
    // other would be noticed.
    unit->MovableComponents->setCurrentState("gear", 0.25f);
    const ObjectAttributeRef saved = makeObjectAttribute("Saved");
    ASSERT_TRUE(unit->MovableComponents->save(saved));

    // Everything checked later is overwritten first; a load that did nothing would otherwise pass.
    unit->MovableComponents->setTargetState("gear", 0.0f);
    unit->MovableComponents->setCurrentState("gear", 0.0f);
    part->mTimeline.clear();
    part->mMaxTransformValue = 0.0f;
    part->mPivotPoint = Ogre::Vector3(1, 2, 3);
    ASSERT_TRUE(unit->MovableComponents->load(saved));

    const TLUnitMovableComponentManager::ComponentSet* set = unit->MovableComponents->getComponentSet("gear");
    EXPECT_FLOAT_EQ(0.75f, set->mTargetState);
    EXPECT_FLOAT_EQ(0.25f, set->mCurrentState);
    // A loaded set is marked as changed, since its parts may stand somewhere else than the loaded
    // state says.
    EXPECT_TRUE(set->mChanged);
    ASSERT_EQ(2u, part->mTimeline.size());
    EXPECT_FLOAT_EQ(0.5f, std::prev(part->mTimeline.end())->first);
    EXPECT_EQ(1, std::prev(part->mTimeline.end())->second.mFunc);
    EXPECT_FLOAT_EQ(8.0f, part->mMaxTransformValue);
    EXPECT_EQ(Ogre::Vector3::ZERO, part->mPivotPoint);
    // A null tree counts as nothing to load and is reported as success.
    EXPECT_TRUE(unit->MovableComponents->load(ObjectAttributeRef()));
}

// Looks sets up by name while they join and leave in unsorted order. A lookup must find the set
// itself, never a neighbour, whatever positions the sets hold at the time.
TEST_F(TLUnitMovableComponentTest, eachSetIsFoundByItsOwnNameWhateverTheOrderTheyJoinedAndLeft)
{
    auto unit = world.unit("named");
    const char* const joined[] = {"rudders", "ailerons", "wheels", "bays", "elevators"};
    std::map<std::string, TLUnitMovableComponent*> parts;
    for (const char* name : joined)
    {
        Motion motion;
        motion.set = name;
        parts[name] = add(*unit, std::string("P_") + name, motion);
    }
    TLUnitMovableComponentManager& sets = *unit->MovableComponents;
    // Compares the whole part list, so a set that picked up a foreign part or kept a removed one
    // fails as well.
    auto holds = [&](const std::string& name, TLUnitMovableComponent* part) {
        const TLUnitMovableComponentManager::ComponentSet* set = sets.getComponentSet(name);
        return set != nullptr && set->mParts == std::vector<TLUnitMovableComponent*>{part};
    };
    for (const auto& [name, part] : parts)
        EXPECT_TRUE(holds(name, part)) << name;
    // Names before, between and after the sets'.
    for (const char* missing : {"a", "b", "elevator", "rudderss", "zz", ""})
    {
        EXPECT_FALSE(sets.hasComponentSet(missing)) << missing;
        EXPECT_FALSE(sets.setTargetState(missing, 1.0f)) << missing;
    }
    ASSERT_TRUE(sets.removeComponent("bays", parts["bays"]));
    EXPECT_FALSE(sets.hasComponentSet("bays"));
    // The set went with its last part, so asking a second time finds nothing to remove and returns
    // false.
    EXPECT_FALSE(sets.removeComponent("bays", parts["bays"]));
    parts.erase("bays");
    for (const auto& [name, part] : parts)
        EXPECT_TRUE(holds(name, part)) << name;
    // A set joining again takes its place among the others.
    Motion again;
    again.set = "bays";
    TLUnitMovableComponent* bay = add(*unit, "P_bays2", again);
    EXPECT_TRUE(holds("bays", bay));
    // Setting one target after all the shuffling shows that writes, too, land in the named set and
    // leave another at 0.
    EXPECT_TRUE(sets.setTargetState("elevators", 0.5f));
    EXPECT_FLOAT_EQ(0.5f, sets.getComponentSet("elevators")->mTargetState);
    EXPECT_FLOAT_EQ(0.0f, sets.getComponentSet("ailerons")->mTargetState);
}

// Compares access by FlightSet value with access by name. After each order the targets of all
// known sets are compared, so a value that reaches the wrong set fails twice: once for the missing
// change and once for the unexpected one.
TEST_F(TLUnitMovableComponentTest, aFlightSetIsReachedAsByItsNameThroughSetsJoiningAndLeaving)
{
    using Set = TLUnitMovableComponentManager::FlightSet;
    const Set flightSets[] = {Set::AILERONS, Set::RUDDERS, Set::ELEVATORS, Set::BAYS, Set::WHEELS};
    auto unit = world.unit("flying");
    // "wheels" is missing at first; "gear" is no flight set.
    std::map<std::string, TLUnitMovableComponent*> parts;
    for (const char* name : {"gear", "elevators", "bays", "ailerons", "rudders"})
    {
        Motion motion;
        motion.set = name;
        parts[name] = add(*unit, std::string("P_") + name, motion);
    }
    TLUnitMovableComponentManager& sets = *unit->MovableComponents;
    // Read through the name lookup, which makes it an independent check of the enum access. Sets
    // that do not exist are left out of the result.
    auto targets = [&] {
        std::map<std::string, float> all;
        for (const auto& [name, part] : parts)
            if (const auto* set = sets.getComponentSet(name))
                all[name] = set->mTargetState;
        return all;
    };
    // Whether the call should succeed is taken from the sets present right now, so the same helper
    // serves for present and missing sets.
    auto expectOnly = [&](Set set, float value) {
        const std::string& name = TLUnitMovableComponentManager::nameOf(set);
        std::map<std::string, float> expected = targets();
        const bool held = expected.count(name) != 0;
        if (held)
            expected[name] = value;
        EXPECT_EQ(held, sets.setTargetState(set, value)) << name;
        EXPECT_EQ(expected, targets()) << name;
    };
    // Grows with each order, so a target left from an earlier round cannot be mistaken for the new
    // one. It runs to about 1.6, and targets above 1 are expected to be stored as given.
    float value = 0.1f;
    for (const Set set : flightSets)
        expectOnly(set, value += 0.1f);
    // A set that leaves is no longer reached; one that joins is, and so is
    // the set that joins again in its place.
    ASSERT_TRUE(sets.removeComponent("bays", parts["bays"]));
    parts.erase("bays");
    Motion wheels;
    wheels.set = "wheels";
    parts["wheels"] = add(*unit, "P_wheels", wheels);
    for (const Set set : flightSets)
        expectOnly(set, value += 0.1f);
    Motion bays;
    bays.set = "bays";
    parts["bays"] = add(*unit, "P_bays2", bays);
    for (const Set set : flightSets)
        expectOnly(set, value += 0.1f);
    // COUNT is the end marker rather than a set, so it is refused and has an empty name.
    EXPECT_FALSE(sets.setTargetState(Set::COUNT, 1.0f));
    EXPECT_EQ("", TLUnitMovableComponentManager::nameOf(Set::COUNT));
}

// Follows sets through complete movements. Only sets that are away from their target need steps,
// so the cases are the ways to get into or out of that condition: a new target, removal, a state
// set by hand and loading.
TEST_F(TLUnitMovableComponentTest, everyMovedSetReachesItsTargetAndASetLeavingOnTheWayIsForgotten)
{
    auto unit = world.unit("moving");
    std::map<std::string, TLUnitMovableComponent*> parts;
    for (const char* name : {"ailerons", "rudders", "bays"})
    {
        Motion motion;
        motion.set = name;
        parts[name] = add(*unit, std::string("P_") + name, motion);
    }
    TLUnitMovableComponentManager& sets = *unit->MovableComponents;
    // Does not check for a missing set, so it must not be asked about "bays" after that set has
    // been removed.
    const auto current = [&](const char* name) { return sets.getComponentSet(name)->mCurrentState; };
    // With a full time of one second a step is 0.02 and the way from 0 to 1 takes about 50 steps;
    // 2000 leave ample room to come to rest.
    const auto settle = [&] {
        for (int step = 0; step < 2000; ++step)
            sets.update();
    };
    ASSERT_TRUE(sets.setTargetState("ailerons", 1.0f));
    ASSERT_TRUE(sets.setTargetState("bays", 1.0f));
    sets.update();
    // Deleted while still on its way: the step must not reach it again.
    ASSERT_TRUE(sets.removeComponent("bays", parts["bays"]));
    settle();
    EXPECT_FLOAT_EQ(1.0f, current("ailerons"));
    EXPECT_FLOAT_EQ(0.0f, current("rudders"));
    // A set put elsewhere by hand goes back to its target, the rest stay.
    ASSERT_TRUE(sets.setCurrentState("rudders", 0.5f));
    settle();
    EXPECT_FLOAT_EQ(0.0f, current("rudders"));
    EXPECT_FLOAT_EQ(1.0f, current("ailerons"));
    // A loaded set moves on from where it was saved.
    ASSERT_TRUE(sets.setTargetState("ailerons", 0.0f));
    const ObjectAttributeRef saved = makeObjectAttribute("Saved");
    // Saved before any step is taken, with the current state at 1 and the target at 0. The lines
    // after it bring the set to rest at 1, so reaching 0 in the end requires the load to set it
    // moving again.
    ASSERT_TRUE(sets.save(saved));
    settle();
    ASSERT_TRUE(sets.setTargetState("ailerons", 1.0f));
    ASSERT_TRUE(sets.setCurrentState("ailerons", 1.0f));
    settle();
    ASSERT_TRUE(sets.load(saved));
    settle();
    EXPECT_FLOAT_EQ(0.0f, current("ailerons"));
}

// The flight models read the sign of a control set's zero.  A set whose
// last step lands on +0 while its target is -0 (or the other way round)
// must still take its target's zero, as a set loaded in that state does
// in its first step; otherwise an unsaved and a loaded battle part.
TEST_F(TLUnitMovableComponentTest, aSetComingToRestTakesTheSignOfItsTargetsZero)
{
    auto unit = world.unit("signed");
    Motion motion;
    motion.set = "elevators";
    add(*unit, "P_elevators", motion);
    TLUnitMovableComponentManager& sets = *unit->MovableComponents;
    TLUnitMovableComponentManager::ComponentSet* set = sets.getComponentSet("elevators");
    ASSERT_NE(nullptr, set);
    // The distance the set covers in one update. Starting exactly this far from zero makes the
    // first update the one that arrives, from above or from below.
    const float step = 0.02f / set->mFullTime;
    struct Case
    {
        float from;
        float target;
    };
    for (const Case& c : {Case{step, -0.0f}, Case{-step, -0.0f}, Case{step, 0.0f}, Case{-step, 0.0f}})
    {
        // Zero and negative zero compare equal, so going over 0.5 makes the following target
        // differ from the one left by the previous case.
        ASSERT_TRUE(sets.setTargetState("elevators", 0.5f));
        ASSERT_TRUE(sets.setTargetState("elevators", c.target));
        ASSERT_TRUE(sets.setCurrentState("elevators", c.from));
        // The first update arrives at zero; the others show that the sign also holds while the set
        // is at rest.
        for (int i = 0; i < 5; ++i)
            sets.update();
        EXPECT_EQ(0.0f, set->mCurrentState) << c.from << " to " << c.target;
        // The comparison above accepts either zero, so the sign needs a check of its own.
        EXPECT_EQ(std::signbit(c.target), std::signbit(set->mCurrentState)) << c.from << " to " << c.target;
    }
}

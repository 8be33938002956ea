/*
 * Exercises the command that chases another plane, first alone and then in a full dogfight. The
 * small tests load it from saved attributes, check that it ends once its target has left the
 * battle, and check what it saves. The dogfight fixture replaces the manager's setup with real
 * game data, lets two pairs of fighters hunt each other twice from the same random table and
 * compares the results. It also counts random draws, so an extra or missing draw shows up even if
 * the planes end in the same places.
 */
#include "AICAttackPlane.h"
#include "OgreExt/ResourceLookup.h"
#include "OgreResourceProvider.h"
#include "QMCC.h"
#include "TLPlaneArcadeDynamicModel.h"
#include "SteeringTestSupport.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{
class AICAttackPlaneTest : public SteeringFixture
{
protected:
    // An attack as a saved queue names it.
    AICommand* loadedAttack(const std::string& target)
    {
        // The attributes have the shape that save() writes: the target's name, and beside it a
        // child for the autopilot, here left empty.
        const ObjectAttributeRef saved = makeObjectAttribute("0");
        writeChildValue<StringAttribute>(saved, "TargetPlane", target);
        getChildObject(saved, "AICMoveTo", true);
        AICommand* command = kinds.createCommand("AICAttackPlane");
        EXPECT_TRUE(command->load(saved));
        return command;
    }
};
}

TEST_F(AICAttackPlaneTest, chasesItsTargetUntilItIsOutOfTheBattle)
{
    struct Case
    {
        const char* name;
        std::function<void(TLUnit& target)> leave;
    };
    // Three ways out of the battle: the first two change the target while it is still registered,
    // the last takes it out of the manager, so that its name no longer leads to a unit.
    const Case cases[] = {
        {"dies", [](TLUnit& target) { target.setDead(true); }},
        {"withdraws", [](TLUnit& target) { target.leaveBattle(false); }},
        {"is removed", [this](TLUnit& target) { manager->remove(target.getNameRef()); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The case name is part of both unit names, which keeps the units of one case apart from
        // those of the next in the same manager.
        TLUnit& hunter = steerable(std::string("hunter ") + c.name, Ogre::Vector3(0.0f, 500.0f, 0.0f));
        TLUnit& target = steerable(std::string("target ") + c.name, Ogre::Vector3(3000.0f, 500.0f, 3000.0f));
        AICommandsQueue& queue = run(hunter, loadedAttack(target.getNameRef()), 3);
        EXPECT_EQ(1u, queue.getSize());
        // It steers at the target: to the right.
        EXPECT_GT(headingOf(hunter), 0.0f);
        c.leave(target);
        queue.update();
        EXPECT_EQ(0u, queue.getSize());
    }
}

TEST_F(AICAttackPlaneTest, savesItsTargetByNameBesideTheAutopilotsPart)
{
    // This command never enters a queue, so the test owns and frees it.
    std::unique_ptr<AICommand> attack(loadedAttack("Kate"));
    const ObjectAttributeRef saved = makeObjectAttribute("0");
    ASSERT_TRUE(attack->save(saved));
    EXPECT_EQ("Kate", readChildValue<StringAttribute>(saved, "TargetPlane", std::string(), false, "test"));
    const ObjectAttributeRef autopilot = getChildObject(saved, "AICMoveTo", false);
    ASSERT_TRUE(autopilot);
    // The default given here is false, so true can only come from what the autopilot saved.
    EXPECT_TRUE(readChildValue<BooleanAttribute>(autopilot, "IsCheckingHeight", false, false, "test"));
}

namespace
{
// Four sample fighters read from the shipped archive, each with the flight
// data the arcade model gives it, two pairs chasing each other.
class AICAttackPlaneDogfightTest : public SteeringFixture
{
protected:
    struct Pose
    {
        Ogre::Vector3 position;
        Ogre::Quaternion orientation;
    };
    struct Outcome
    {
        std::vector<Pose> poses;
        int draws = 0;
        int updates = 0;
        int sideDraws = 0;
    };

    // The order matters: archive, game parameters and the manager's own parameters are prepared
    // first, and only then is the fixture's manager dropped and a new one made.
    AICAttackPlaneDogfightTest()
    {
        setResourceProvider(&archives);
        OgreExt::addCommonArchiveEx(QM_DATA_DIR "/arch0000/units", "FileSystem");
        planeHost.gameParams = ObjectAttributeRef(QMCC::restoreObject(QM_DATA_DIR "/arch0000/params/GameParams.xml"));
        const ObjectAttributeRef config(QMCC::restoreObject(QM_CONFIG_DIR "/gamecfg.xml"));
        const ObjectAttributeRef section =
            getAttributeByPath<ObjectAttribute>(config, AttributePath("TLevel.UnitManager"), false);
        // The store of another test's manager must not serve these.
        params = ObjectAttributeRef(section->share(nullptr, true));
        params->removeChild("Templates");
        manager.reset();
        make();
    }

    TLUnit& fighter(const std::string& name, const Ogre::Vector3& position, float heading)
    {
        const TLUnitRef unit = manager->instantiate(world.root(), "SampleFighter", name, true);
        EXPECT_TRUE(unit);
        unit->setMaxHealth(100.0f);
        unit->setHealth(100.0f);
        // The model is attached before the speeds are written, so the values below replace what it
        // gave the plane and all four start alike.
        arcade.attachUnit(unit.get());
        unit->PlaneData->staticValues.maxSpeed = 200.0f;
        unit->PlaneData->setLinSpeed(90.0f, "test");
        unit->mRootUnitNode->setPosition(position);
        unit->mRootUnitNode->setOrientation(Ogre::Quaternion(Ogre::Degree(heading), Ogre::Vector3::UNIT_Y));
        return *unit;
    }
    void chase(TLUnit& hunter, const TLUnit& target)
    {
        const ObjectAttributeRef saved = makeObjectAttribute("0");
        writeChildValue<StringAttribute>(saved, "TargetPlane", target.getNameRef());
        getChildObject(saved, "AICMoveTo", true);
        AICommand* command = kinds.createCommand("AICAttackPlane");
        ASSERT_TRUE(command->load(saved));
        // The command goes in through an order, so updating the plane's orders queue drives the
        // chase as in a battle.
        auto* order = new AIOExecuteCommands();
        order->addCommand(command);
        hunter.getOrdersQueue()->setOrder(order, false);
    }
    // The prefix gives each run's planes names of their own, since both runs use one manager.
    Outcome fight(const std::string& run)
    {
        std::vector<TLUnit*> planes = {
            &fighter(run + "a", Ogre::Vector3(0.0f, 800.0f, 0.0f), 0.0f),
            &fighter(run + "b", Ogre::Vector3(1500.0f, 900.0f, 400.0f), 150.0f),
            &fighter(run + "c", Ogre::Vector3(-600.0f, 700.0f, 2000.0f), -60.0f),
            &fighter(run + "d", Ogre::Vector3(900.0f, 1000.0f, 2500.0f), 100.0f),
        };
        chase(*planes[0], *planes[1]);
        chase(*planes[1], *planes[0]);
        chase(*planes[2], *planes[3]);
        chase(*planes[3], *planes[2]);
        // The table is rebuilt only after planes and orders exist, so random numbers drawn while
        // making them do not shift the run or enter its count.
        OgreExt::Math::buildRandTable(TABLE_SEED);
        // The side counter keeps running from one fight to the next, so only the difference
        // belongs to this run.
        const std::uint64_t sidesBefore = AIFlightGeometry::getSideDraws();
        Outcome outcome;
        // The planes are updated in a fixed order within each step. They draw from one shared
        // table, so another order would hand them other numbers.
        for (int step = 0; step < 2000; ++step)
            for (TLUnit* plane : planes)
            {
                plane->getOrdersQueue()->update();
                outcome.updates += plane->getOrdersQueue()->getSize() > 0 ? 1 : 0;
            }
        // The position in the freshly built table serves as the number of draws made since then.
        outcome.draws = OgreExt::Math::GetRandomPos();
        outcome.sideDraws = static_cast<int>(AIFlightGeometry::getSideDraws() - sidesBefore);
        for (TLUnit* plane : planes)
            outcome.poses.push_back({plane->getPosition(), plane->getOrientation()});
        // Leaves the table freshly built for whatever draws next.
        OgreExt::Math::buildRandTable(TABLE_SEED);
        return outcome;
    }

    OgreResourceProvider archives;
    TLPlaneArcadeDynamicModel arcade;
};
}

TEST_F(AICAttackPlaneDogfightTest, twoRunsOfOneDogfightAgreeAndDrawOncePerStep)
{
    const Outcome first = fight("first");
    const Outcome second = fight("second");
    ASSERT_EQ(4u, first.poses.size());
    // 2000 steps with four planes make 8000, so no chase may end early.
    EXPECT_EQ(8000, first.updates);
    for (std::size_t i = 0; i < first.poses.size(); ++i)
    {
        SCOPED_TRACE(i);
        // Compared without a tolerance: the runs must agree to the last bit, not just closely.
        EXPECT_EQ(first.poses[i].position, second.poses[i].position);
        EXPECT_EQ(first.poses[i].orientation, second.poses[i].orientation);
        // They flew, and stayed in the air.
        EXPECT_GT(first.poses[i].position.y, 0.0f);
    }
    // One draw for each autopilot step's terrain check, and one for each
    // side drawn for a point straight ahead.
    EXPECT_EQ(first.updates + first.sideDraws, first.draws);
    EXPECT_EQ(first.draws, second.draws);
}

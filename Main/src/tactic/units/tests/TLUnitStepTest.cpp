/*
 * Steps single TLUnits frame by frame and checks what each step leaves behind. The fixture builds
 * a small Ogre scene with a camera, installs a fake host and creates units at the origin, so the
 * camera's x is its distance. Tests then set public fields or flags, call update for motion and
 * countdowns or graphUpdate for drawing, and read back the fields, the scene graph or what the
 * host recorded. Models are swapped by hanging one of several nodes under the unit's root node,
 * and hiding works through the visibility flags of the attached objects.
 */
#include "ScriptContext.h"
#include "TLUnit.h"
#include "TLUnitController.h"
#include "UnitTestScene.h"

#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreParticleSystem.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Counts what the unit tells it and moves the unit a step along x.
class RecordingController : public TLUnitController
{
public:
    RecordingController() : TLUnitController("Recording") {}
    void _notifyAdd(TLUnit*) override { ++added; }
    void _notifyRemove(TLUnit*) override { ++removed; }
    // Keeps the time step it was given before it moves the unit; with step at 0 the unit stays
    // where the test put it.
    void update(TLUnit* unit, float dt) override
    {
        steps.push_back(dt);
        unit->setPosition(unit->getPosition() + Ogre::Vector3(step, 0, 0));
    }

    int added = 0;
    int removed = 0;
    float step = 0.0f;
    std::vector<float> steps;
};

// Gives the units a real script context, so a test can let a script run and read its globals
// afterwards.
class StepHost : public FakeUnitHost
{
public:
    ScriptContext* getScriptContext() const override { return script.get(); }
    std::unique_ptr<ScriptContext> script = std::make_unique<ScriptContext>("unitstep");
};

class TLUnitStepTest : public ::testing::Test
{
protected:
    TLUnitStepTest()
    {
        // The host goes in before any unit is built, because units reach it through TLUnitHost.
        TLUnitHost::install(&host);
        camera = world.scene->createCamera("StepCamera");
        cameraNode = world.root()->createChildSceneNode("StepCameraNode");
        cameraNode->attachObject(camera);
        host.camera = camera;
        // The mesh manager is a singleton and refuses a second resource of the same name, so a
        // mesh is made only when it is not there yet.
        for (const char* mesh : {"step_hull.mesh", "step_far.mesh", "step_middle.mesh", "step_last_lod.mesh"})
            if (!Ogre::MeshManager::getSingleton().resourceExists(mesh))
                UnitTestScene::makeMesh(mesh);
        // The option is read once and then kept for the process. Forgetting it here and in the
        // destructor keeps one test's setting out of the next.
        TLUnit::forgetLodSwitchingOption();
    }
    ~TLUnitStepTest() override
    {
        // The units go while the scene and the host they use still exist.
        units.clear();
        TLUnit::forgetLodSwitchingOption();
    }

    // A unit with a far model of depth `farDepth` and, when asked, a middle
    // model of depth `middleDepth`.
    TLUnit& build(const std::string& name, float farDepth = 0.0f, float middleDepth = 0.0f)
    {
        // A depth of 0 leaves the model out of the template. LOD4 is the far model and LOD3 the
        // middle one; without either, the unit has a single node that serves as both root and
        // model.
        ObjectAttributeRef templateNode = makeObjectAttribute("step_" + name);
        if (farDepth > 0.0f)
            addLod(templateNode, "LOD4", "step_far.mesh", farDepth);
        if (middleDepth > 0.0f)
            addLod(templateNode, "LOD3", "step_middle.mesh", middleDepth);
        // The vector owns the units through pointers, so the returned reference stays valid when
        // later units make the vector grow. It ends with units.clear().
        units.push_back(std::make_unique<TLUnit>(name, templateNode, world.root()));
        TLUnit& unit = *units.back();
        unit.buildFromPrototype();
        unit.setPosition(Ogre::Vector3::ZERO);
        return unit;
    }
    static void addLod(const ObjectAttributeRef& templateNode, const std::string& key, const std::string& mesh,
                       float depth)
    {
        const ObjectAttributeRef lod = getChildObject(templateNode, key, true);
        lod->createChild(ATTR_STRING, "Mesh")->fromString(mesh);
        static_cast<FloatAttribute*>(lod->createChild(ATTR_FLOAT, "Depth").get())->setValue(depth);
    }
    // Hangs an entity on the full model's node, not on the root, so it leaves the scene graph when
    // another model is switched in. Entity names must be unique within the scene.
    Ogre::Entity* addEntity(TLUnit& unit, const std::string& name, const std::string& mesh)
    {
        Ogre::Entity* entity = world.scene->createEntity(name, mesh);
        unit.mUnitNode->attachObject(entity);
        return entity;
    }
    void setConfigBool(const std::string& path, bool value)
    {
        const ObjectAttributeRef level = getChildObject(host.config, "TLevel", true);
        static_cast<BooleanAttribute*>(level->getChildOrCreate(path, ATTR_BOOLEAN).get())->setValue(value);
    }
    // Looks at the flags and not at getVisible, because hiding a unit clears the flags and leaves
    // Ogre's own visible switch alone.
    static bool shown(const Ogre::MovableObject* object) { return object->getVisibilityFlags() != 0; }

    UnitTestScene world;
    StepHost host;
    Ogre::Camera* camera = nullptr;
    Ogre::SceneNode* cameraNode = nullptr;
    // Declared last so that it is destroyed first, ahead of the host and the scene.
    std::vector<std::unique_ptr<TLUnit>> units;
};
}

TEST_F(TLUnitStepTest, controllerStackCases)
{
    TLUnit& unit = build("Stacked");
    RecordingController a;
    RecordingController b;

    // Nothing waits: the current controller stays and hears nothing.
    unit.setController(&a);
    // The return value is the number of controllers brought back: 0 for an empty stack, 1 further
    // down.
    EXPECT_EQ(0, unit.popController());
    EXPECT_EQ(&a, unit.getController());
    EXPECT_EQ(1, a.added);
    EXPECT_EQ(0, a.removed);

    // Suspend A behind B, then bring it back.
    unit.saveController();
    ASSERT_EQ(1u, unit.ControllerStack.size());
    EXPECT_EQ(&a, unit.ControllerStack.back());
    EXPECT_EQ(1, a.added);
    unit.setController(&b);
    EXPECT_EQ(1u, unit.ControllerStack.size());
    // B hears that it was removed, but A is not told that it is back: its added count stays at 1.
    // A controller must not rely on a second _notifyAdd after it was suspended.
    EXPECT_EQ(1, unit.popController());
    EXPECT_EQ(&a, unit.getController());
    EXPECT_EQ(1, a.added);
    EXPECT_EQ(1, a.removed);
    EXPECT_EQ(1, b.added);
    EXPECT_EQ(1, b.removed);
    EXPECT_TRUE(unit.ControllerStack.empty());

    // Null ends the motion and tells the old controller.
    unit.setController(nullptr);
    EXPECT_EQ(nullptr, unit.getController());
    // A has now been removed twice for a single add, so the two notifications do not pair up.
    EXPECT_EQ(2, a.removed);
}

TEST_F(TLUnitStepTest, updateByFlags)
{
    struct Case
    {
        const char* name;
        std::uint32_t flags;
        bool result;
        std::int32_t counted;
        std::size_t controllerSteps;
    };
    // An inactive unit is kept but neither counted nor moved. One marked for removal still counts
    // the frame, then returns false before its controller gets a turn.
    for (const Case& c : {Case{"Plain", 0, true, 1, 1}, Case{"Inactive", TLUnit::UF_INACTIVE, true, 0, 0},
                          Case{"Removed", TLUnit::UF_REMOVE, false, 1, 0}})
    {
        SCOPED_TRACE(c.name);
        TLUnit& unit = build(c.name);
        RecordingController controller;
        unit.setController(&controller);
        // The controller receives this interval as its time step, not a measured time.
        unit.setUpdateInterval(0.25f);
        unit.Flags |= c.flags;
        EXPECT_EQ(c.result, unit.update());
        EXPECT_EQ(c.counted, unit.LifetimeFramesCount);
        ASSERT_EQ(c.controllerSteps, controller.steps.size());
        for (float dt : controller.steps)
            EXPECT_EQ(0.25f, dt);
    }
}

TEST_F(TLUnitStepTest, userTargetIsReachedBelow300)
{
    struct Case
    {
        float distance;
        bool kept;
    };
    // The limit is strict: 299 clears the flag, exactly 300 keeps it.
    for (const Case& c : {Case{299.0f, false}, Case{300.0f, true}, Case{1000.0f, true}})
    {
        SCOPED_TRACE(c.distance);
        TLUnit& unit = build("Mover" + std::to_string(static_cast<int>(c.distance)));
        RecordingController controller;
        unit.setController(&controller);
        // The target has the unit's own height of 50, so the whole distance lies along z. The
        // controller's step is 0, so the distance is the same after the move.
        unit.MovePoint = Ogre::Vector3(0, 50, c.distance);
        unit.setPosition(Ogre::Vector3(0, 50, 0));
        unit.IsUserTarget = true;
        unit.update();
        EXPECT_EQ(c.kept, unit.IsUserTarget);
    }
    // Without a controller nobody moved the unit: the flag is not looked at.
    TLUnit& idle = build("Idle");
    idle.IsUserTarget = true;
    idle.update();
    EXPECT_TRUE(idle.IsUserTarget);
}

TEST_F(TLUnitStepTest, reloadCountdownsStopAtZero)
{
    TLUnit& unit = build("Reloading");
    unit.TimeToReloadBomb = 2;
    unit.TimeToReloadTorpedo = 1;
    // One row per frame: the bomb goes 2, 1, 0, 0 and the torpedo 1, 0, 0, 0, never below zero.
    const std::vector<std::pair<int, int>> expected = {{1, 0}, {0, 0}, {0, 0}};
    for (const auto& [bomb, torpedo] : expected)
    {
        unit.update();
        EXPECT_EQ(bomb, unit.TimeToReloadBomb);
        EXPECT_EQ(torpedo, unit.TimeToReloadTorpedo);
    }
}

TEST_F(TLUnitStepTest, wreckIsDrawnUntilItsCountdownRunsOutAndPauseHoldsIt)
{
    TLUnit& unit = build("Wreck");
    unit.setDead(true);
    unit.FramesToDestroy = 3;
    // Paused frames hold the countdown.
    host.paused = true;
    // Ten frames are more than the countdown of 3, so a countdown that ran on would end the unit
    // within this loop.
    for (int frame = 0; frame < 10; ++frame)
        ASSERT_TRUE(unit.graphUpdate());
    EXPECT_EQ(3, unit.FramesToDestroy);
    host.paused = false;
    int drawn = 0;
    // Each frame takes one off: 3 becomes 2, 1 and 0 with the wreck still drawn, and the fourth
    // call reaches -1 and returns false. The bound of 100 only keeps a failing test from looping
    // forever.
    while (unit.graphUpdate() && drawn < 100)
        ++drawn;
    EXPECT_EQ(3, drawn);
    EXPECT_EQ(-1, unit.FramesToDestroy);
}

TEST_F(TLUnitStepTest, livingUnitCountsItsIntersectionPauseDown)
{
    TLUnit& unit = build("Living");
    unit.NotIntersectionTime = 2;
    const std::vector<std::int32_t> expected = {1, 0, 0};
    for (std::int32_t left : expected)
    {
        unit.graphUpdate();
        EXPECT_EQ(left, unit.NotIntersectionTime);
    }
}

TEST_F(TLUnitStepTest, levelOfDetailByDistance)
{
    // Depth 100: the boundary is exactly 10000 squared units.
    struct Case
    {
        const char* name;
        float distance;
        std::uint32_t flags;
        bool farModel;
    };
    // The comparison is strict and squared: 100 gives 10000 and keeps the full model, 100.01 gives
    // about 10002 and switches. Both flags hold the full model even at 5000.
    for (const Case& c : {Case{"Near", 50.0f, 0, false}, Case{"AtBoundary", 100.0f, 0, false},
                          Case{"Beyond", 100.01f, 0, true}, Case{"FullDetail", 5000.0f, TLUnit::UF_FULL_DETAIL, false},
                          Case{"PlayerFlown", 5000.0f, TLUnit::UF_PLAYER_FLOWN, false}})
    {
        SCOPED_TRACE(c.name);
        TLUnit& unit = build(c.name, 100.0f);
        ASSERT_NE(nullptr, unit.mLOD4Node);
        // With a far model in the template, the full model gets a node of its own below the root,
        // which is what makes it possible to swap it out.
        ASSERT_NE(unit.mRootUnitNode, unit.mUnitNode);
        // A huge range keeps the unit visible, so only the model choice is under test.
        unit.VisibilityRangeSq = 1e12f;
        unit.Flags |= c.flags;
        cameraNode->setPosition(c.distance, 0, 0);
        unit.graphUpdate();
        EXPECT_EQ(c.farModel ? unit.mLOD4Node : unit.mUnitNode, unit.CurrentLodNode);
        // The full model leaves when the far one comes: never both.
        EXPECT_EQ(c.farModel, unit.mLOD4Node->getParent() == unit.mRootUnitNode);
        EXPECT_EQ(!c.farModel, unit.mUnitNode->getParent() == unit.mRootUnitNode);
    }
}

TEST_F(TLUnitStepTest, modelSwitchedBackInShowsWhenTheUnitIsVisible)
{
    // Far model beyond 100, the unit itself hidden beyond 200.
    TLUnit& unit = build("Returning", 100.0f);
    unit.VisibilityRangeSq = 200.0f * 200.0f;
    Ogre::Entity* hull = addEntity(unit, "ReturningHull", "step_hull.mesh");
    struct Step
    {
        float distance;
        bool hullShown;
    };
    // Out of sight while the full model is in: it is hidden with the unit,
    // then switched out; coming back close it must show again.
    const Step steps[] = {{1000.0f, false}, {150.0f, false}, {50.0f, true}, {1000.0f, false}, {50.0f, true}};
    for (const Step& step : steps)
    {
        cameraNode->setPosition(step.distance, 0, 0);
        unit.graphUpdate();
        // The hull always hangs on the full model's node, so this holds only while that node is
        // the current one; flags alone would not tell whether it is drawn.
        const bool inScene = hull->getParentSceneNode() == unit.CurrentLodNode;
        EXPECT_EQ(step.hullShown, inScene && shown(hull)) << step.distance;
    }
}

TEST_F(TLUnitStepTest, playerFlownUnitKeepsItsLevelWhateverTheDistance)
{
    TLUnit& unit = build("Flown", 100.0f);
    // Level 2 is the far model. It is chosen before the flag is set, and at distance 0 an ordinary
    // unit would go back to full detail, so only the flag can hold it.
    unit.setLODLevel(2);
    unit.Flags |= TLUnit::UF_PLAYER_FLOWN;
    for (float distance : {0.0f, 50.0f, 1e5f})
    {
        cameraNode->setPosition(distance, 0, 0);
        unit.graphUpdate();
        EXPECT_EQ(unit.mLOD4Node, unit.CurrentLodNode) << distance;
    }
}

TEST_F(TLUnitStepTest, middleModelBetweenItsDepthAndTheFarOne)
{
    TLUnit& unit = build("Layered", 1000.0f, 100.0f);
    unit.VisibilityRangeSq = 1e12f;
    // The nodes are detached or attached but never replaced, so these pointers stay good. The last
    // step jumps from the far model straight to the full one, skipping the middle.
    const std::vector<std::pair<float, Ogre::SceneNode*>> cases = {
        {50.0f, unit.mUnitNode}, {500.0f, unit.mLOD3Node}, {2000.0f, unit.mLOD4Node}, {50.0f, unit.mUnitNode}};
    for (const auto& [distance, node] : cases)
    {
        cameraNode->setPosition(distance, 0, 0);
        unit.graphUpdate();
        EXPECT_EQ(node, unit.CurrentLodNode) << distance;
        // One child under the root means the previous model left before the new one was hung in.
        EXPECT_EQ(1u, unit.mRootUnitNode->numChildren()) << distance;
    }
}

TEST_F(TLUnitStepTest, disabledLodSwitchingShowsFullDetailAndIsReadOnce)
{
    // This must come before the first graphUpdate, which reads the option and keeps it.
    setConfigBool("DisableLodSwitching", true);
    TLUnit& unit = build("AlwaysFull", 100.0f);
    // The range is only 10 units, the unit lies 500 deep and the camera is 100000 away. Each of
    // these would hide an ordinary unit, yet this one stays visible.
    unit.VisibilityRangeSq = 100.0f;
    unit.setPosition(Ogre::Vector3(0, -500, 0));
    cameraNode->setPosition(1e5f, 0, 0);
    unit.graphUpdate();
    EXPECT_EQ(unit.mUnitNode, unit.CurrentLodNode);
    EXPECT_TRUE(unit.IsVisible);
    // Changing the option later has no effect on this process.
    setConfigBool("DisableLodSwitching", false);
    unit.graphUpdate();
    EXPECT_EQ(unit.mUnitNode, unit.CurrentLodNode);
    EXPECT_TRUE(unit.IsVisible);
}

TEST_F(TLUnitStepTest, visibilityByDepthRangeAndKind)
{
    struct Case
    {
        const char* name;
        float height;
        std::uint32_t flags;
        float cameraDistance;
        bool visible;
    };
    // Bounding radius 10: deeper than -15 is deep.
    for (const Case& c : {Case{"ShipAtSurface", 0.0f, 0, 10.0f, true}, Case{"ShipAtLimit", -15.0f, 0, 10.0f, true},
                          Case{"DeepShip", -16.0f, 0, 10.0f, false},
                          Case{"DeepTorpedo", -16.0f, TLUnit::UF_TORPEDO, 10.0f, true},
                          Case{"DeepCharge", -16.0f, TLUnit::UF_DEPTH_CHARGE, 10.0f, true},
                          Case{"OutOfRange", 0.0f, 0, 1001.0f, false}})
    {
        SCOPED_TRACE(c.name);
        TLUnit& unit = build(c.name);
        unit.BoundingRadius = 10.0f;
        unit.VisibilityRangeSq = 1000.0f * 1000.0f;
        // Pushes the far model's distance out of reach, so the depth and range rules act alone.
        unit.Lod4DistanceSq = 1e12f;
        unit.Flags |= c.flags;
        unit.setPosition(Ogre::Vector3(0, c.height, 0));
        // The camera takes the unit's height, so their distance is exactly cameraDistance; 1001 is
        // just past the range of 1000.
        cameraNode->setPosition(c.cameraDistance, c.height, 0);
        Ogre::Entity* hull = addEntity(unit, std::string(c.name) + "_hull", "step_hull.mesh");
        unit.graphUpdate();
        EXPECT_EQ(c.visible, unit.IsVisible);
        EXPECT_EQ(c.visible, shown(hull));
    }
}

TEST_F(TLUnitStepTest, reachPointScriptRunsOnceOnTheFirstFrameWithin)
{
    TLUnit& unit = build("Scout");
    // The script counts its own runs, so a second run would show as 2.
    unit.ScriptOnReachPoint = "reached = (reached or 0) + 1";
    unit.ScriptReachPoint = Ogre::Vector3(100, 0, 0);
    unit.ScriptReachRadius = 50.0f;
    // The point is at x 100 with a radius of 50: 49 is still 51 away, 60 is 40 away and runs the
    // script, and 100 is on the point but does not run it again.
    const std::vector<std::pair<float, double>> path = {{0.0f, 0.0}, {49.0f, 0.0}, {60.0f, 1.0}, {100.0f, 1.0}};
    for (const auto& [x, count] : path)
    {
        unit.setPosition(Ogre::Vector3(x, 0, 0));
        unit.graphUpdate();
        // The global is nil until the script has run, which counts as 0.
        const LuaObject reached = host.script->getGlobal("reached");
        EXPECT_EQ(count, reached.isNil() ? 0.0 : reached.getNumber()) << x;
    }
    // The unit empties the script once it has run; that is what keeps it from running in later
    // frames.
    EXPECT_TRUE(unit.ScriptOnReachPoint.empty());
}

TEST_F(TLUnitStepTest, reachPointIsHorizontal)
{
    TLUnit& unit = build("Reacher");
    unit.BoundingRadius = 10.0f;
    struct Case
    {
        float distance;
        float heightDifference;
        float radius;
        bool reached;
    };
    // A radius of -1 leaves the limit to the unit, which is 30 for a bounding radius of 10. Both
    // limits are strict, and a height difference of 5000 changes nothing.
    for (const Case& c : {Case{29.9f, 0.0f, -1.0f, true}, Case{29.9f, 5000.0f, -1.0f, true},
                          Case{30.0f, 0.0f, -1.0f, false}, Case{30.0f, -5000.0f, -1.0f, false},
                          Case{49.0f, 0.0f, 50.0f, true}, Case{50.0f, 0.0f, 50.0f, false}})
    {
        // The factors 0.6 and 0.8 spread the distance over both axes and keep its length: 50
        // becomes 30 and 40. A check along one axis alone would call that reached.
        const Ogre::Vector3 point(0.6f * c.distance, c.heightDifference, 0.8f * c.distance);
        EXPECT_EQ(c.reached, unit.isReachPoint(point, c.radius)) << c.distance << " " << c.heightDifference;
    }
}

TEST_F(TLUnitStepTest, unitSunkBelow1000IsFinished)
{
    TLUnit& unit = build("Sinking");
    // A return of false tells the caller that the unit is done, and it already comes at exactly
    // -1000.
    for (const auto& [height, kept] : std::vector<std::pair<float, bool>>{{-999.0f, true}, {-1000.0f, false}, {-1001.0f, false}})
    {
        unit.setPosition(Ogre::Vector3(0, height, 0));
        EXPECT_EQ(kept, unit.graphUpdate()) << height;
    }
}

TEST_F(TLUnitStepTest, graphicsUpdateResetsTheClockAndKeepsTheShadowInWorldValues)
{
    TLUnit& unit = build("Shadowed");
    // The shadow hangs on the scene root and not on the unit, so it does not inherit the unit's
    // motion; graphUpdate has to write the position and orientation into it.
    Ogre::SceneNode* shadow = world.root()->createChildSceneNode("TestShadowNode");
    unit.ShadowNode = shadow;
    unit.TimeSinceLastUpdate = 5.0f;
    unit.setPosition(Ogre::Vector3(100, -1, 200));
    // A turn away from the default orientation, so that a shadow left unturned would fail.
    unit.yaw(1.0f);
    unit.graphUpdate();
    EXPECT_EQ(0.0f, unit.TimeSinceLastUpdate);
    // The shadow takes x and z from the unit but lies at height 2, although the unit is at -1.
    EXPECT_EQ(Ogre::Vector3(100, 2, 200), shadow->_getDerivedPosition());
    EXPECT_TRUE(shadow->_getDerivedOrientation().equals(unit.mRootUnitNode->_getDerivedOrientation(), Ogre::Radian(1e-4f)));
    // The unit lives on until the fixture ends, so it must let go of the node before the node is
    // destroyed.
    unit.ShadowNode = nullptr;
    world.root()->removeAndDestroyChild(shadow);
}

TEST_F(TLUnitStepTest, modelSwitchCases)
{
    // No middle model: level 1 changes nothing.
    TLUnit& unit = build("Switcher", 100.0f);
    unit.setLODLevel(1);
    EXPECT_EQ(unit.mUnitNode, unit.CurrentLodNode);
    unit.setLODLevel(2);
    // Asking for the current level again must not hang the node a second time, as Ogre rejects a
    // child that already has a parent.
    unit.setLODLevel(2);
    EXPECT_EQ(unit.mLOD4Node, unit.CurrentLodNode);
    EXPECT_EQ(1u, unit.mRootUnitNode->numChildren());
    unit.setLODLevel(0);
    EXPECT_EQ(unit.mUnitNode, unit.CurrentLodNode);
    // The far model is only detached; the unit keeps the node for the next switch.
    EXPECT_EQ(nullptr, unit.mLOD4Node->getParent());

    // The unit's own node is never hung under itself.
    TLUnit& plain = build("PlainNode");
    // A template without far models gives one node both roles, so switching to it must leave its
    // parent and children alone.
    ASSERT_EQ(plain.mRootUnitNode, plain.mUnitNode);
    const Ogre::Node* parent = plain.mRootUnitNode->getParent();
    plain.setCurrentModelNode(plain.mRootUnitNode);
    EXPECT_EQ(plain.mRootUnitNode, plain.CurrentLodNode);
    EXPECT_EQ(parent, plain.mRootUnitNode->getParent());
    EXPECT_EQ(0u, plain.mRootUnitNode->numChildren());
}

TEST_F(TLUnitStepTest, farViewMeshesKeepTheirRenderQueue)
{
    TLUnit& unit = build("Queued");
    Ogre::Entity* hull = addEntity(unit, "Queued_hull", "step_hull.mesh");
    Ogre::Entity* far = addEntity(unit, "Queued_far", "step_last_lod.mesh");
    // One level further down, to show that the queue is set through the whole node tree and not
    // just on the unit's own node.
    Ogre::SceneNode* deeper = unit.mUnitNode->createChildSceneNode();
    Ogre::Entity* part = world.scene->createEntity("Queued_part", "step_hull.mesh");
    deeper->attachObject(part);
    const Ogre::uint8 before = far->getRenderQueueGroup();
    unit.setRenderQueue(96, false);
    EXPECT_EQ(96, hull->getRenderQueueGroup());
    EXPECT_EQ(96, part->getRenderQueueGroup());
    // The entity made from step_last_lod.mesh keeps the group it had, although it hangs on the
    // same node as the hull.
    EXPECT_EQ(before, far->getRenderQueueGroup());
    EXPECT_EQ(96, unit.RenderQueue);
    // A later call replaces the earlier queue, also with a lower one.
    unit.setRenderQueue(50, false);
    EXPECT_EQ(50, hull->getRenderQueueGroup());
    EXPECT_EQ(50, unit.RenderQueue);
}

TEST_F(TLUnitStepTest, hideAndShowCases)
{
    TLUnit& unit = build("Hider");
    Ogre::Entity* hull = addEntity(unit, "Hider_hull", "step_hull.mesh");
    unit.hide();
    EXPECT_FALSE(unit.IsVisible);
    EXPECT_FALSE(shown(hull));
    // Hiding a hidden unit touches nothing: a model added meanwhile stays.
    Ogre::Entity* late = addEntity(unit, "Hider_late", "step_hull.mesh");
    unit.hide();
    EXPECT_TRUE(shown(late));
    // Nothing but hide() kept the unit out of sight, so the visibility pass finds it visible and
    // brings its hull back.
    unit.updateVisibility();
    EXPECT_TRUE(unit.IsVisible);
    EXPECT_TRUE(shown(hull));

    // Hidden on purpose: the visibility pass does not bring it back.
    unit.setVisible(false);
    unit.updateVisibility();
    EXPECT_FALSE(unit.IsVisible);
    EXPECT_FALSE(shown(hull));
    EXPECT_FALSE(unit.GlobalVisible);

    // A unit the local player does not see is hidden.
    TLUnit& unseen = build("Unseen");
    Ogre::Entity* unseenHull = addEntity(unseen, "Unseen_hull", "step_hull.mesh");
    // The entries are indexed by player number, and the host names 3 as the local player below.
    unseen.IsVisibleForPlayer[3] = false;
    host.myPlayer = 3;
    unseen.updateVisibility();
    EXPECT_FALSE(unseen.IsVisible);
    EXPECT_FALSE(shown(unseenHull));
}

TEST_F(TLUnitStepTest, showingGivesBackTheFlagsAPartHad)
{
    TLUnit& unit = build("Flagged");
    Ogre::Entity* hull = addEntity(unit, "Flagged_hull", "step_hull.mesh");
    // A value other than the default, so that showing the part with all bits set would be noticed.
    hull->setVisibilityFlags(0x5);
    Ogre::Entity* off = addEntity(unit, "Flagged_off", "step_hull.mesh");
    // This part was switched off by Ogre's own flag before the unit was hidden, and showing the
    // unit must not switch it on.
    off->setVisible(false);
    unit.hide();
    unit.updateVisibility();
    EXPECT_EQ(0x5u, hull->getVisibilityFlags());
    EXPECT_FALSE(off->getVisible());
}

TEST_F(TLUnitStepTest, hiddenUnitSwitchingModelsStaysHidden)
{
    TLUnit& unit = build("HiddenFar", 100.0f);
    unit.hide();
    // The far model was not in the scene when hide() ran, so the switch itself has to hide what it
    // brings in.
    unit.setLODLevel(2);
    EXPECT_FALSE(shown(unit.Lod4Entity));
    unit.updateVisibility();
    EXPECT_TRUE(shown(unit.Lod4Entity));
}

TEST_F(TLUnitStepTest, heightOverLandCases)
{
    // A plateau 40 high within 500 of the origin, open water elsewhere.
    host.ground = [](float x, float z) { return x * x + z * z < 500.0f * 500.0f ? 40.0f : -1000.0f; };
    struct Case
    {
        Ogre::Vector3 position;
        bool onLand;
        float height;
    };
    TLUnit& unit = build("Flyer");
    // Over land the height counts from the ground: 120 - 40 = 80. Over water it counts from the
    // surface at 0 and not from the bottom at -1000, so 120 stays 120 and -5 stays negative.
    for (const Case& c : {Case{{2000, 120, 0}, false, 120.0f}, Case{{100, 120, 100}, true, 80.0f},
                          Case{{2000, -5, 0}, false, -5.0f}})
    {
        unit.setPosition(c.position);
        EXPECT_EQ(c.height, unit.updateHeightOverLand());
        EXPECT_EQ(c.height, unit.HeightOverLand);
        EXPECT_EQ(c.onLand, unit.OnLand);
    }
}

TEST_F(TLUnitStepTest, soundsFollowTheUnitAndARefusedBufferIsDropped)
{
    TLUnit& unit = build("Noisy");
    // A buffer of -1 means that no sound is held under that name, so it is not moved.
    unit.SoundsByName = {{"engine", 7}, {"gun", 9}, {"silent", -1}};
    host.refusedBuffer = 9;
    unit.setPosition(Ogre::Vector3(1, 2, 3));
    unit.graphUpdate();
    // Engine and gun are both offered to the host, the refused one included; the silent entry is
    // skipped.
    ASSERT_EQ(2u, host.soundMoves.size());
    for (const auto& move : host.soundMoves)
        EXPECT_EQ(Ogre::Vector3(1, 2, 3), Ogre::Vector3(move.x, move.y, move.z));
    EXPECT_EQ(7, unit.SoundsByName["engine"]);
    // The refused entry keeps its name but becomes -1, like the silent one.
    EXPECT_EQ(-1, unit.SoundsByName["gun"]);
}

TEST_F(TLUnitStepTest, destroyingUnitsWithModelsLeavesTheSceneAsItWas)
{
    // Both counts are taken before the first unit is built, so they are what the teardown has to
    // come back to.
    const std::size_t nodes = world.scene->nodeCount();
    const std::size_t entities = world.scene->objectCount("Entity");
    TLUnit& carrier = build("Teardown", 100.0f, 50.0f);
    TLUnit& mounted = build("TeardownGun", 100.0f);
    carrier.addSubUnit(&mounted);
    // The carrier shows its middle model and the gun its far one, so the other model nodes hang
    // under no parent. Destroying the root's children alone would leave those behind.
    carrier.setLODLevel(1);
    mounted.setLODLevel(2);
    // Drops what building and switching logged, so that each line left at the end comes from the
    // teardown and fails the test.
    world.log.lines.clear();
    // Makes sure the units did add nodes; without that, equal counts at the end would prove
    // nothing.
    EXPECT_GT(world.scene->nodeCount(), nodes);
    units.clear();
    EXPECT_EQ(nodes, world.scene->nodeCount());
    EXPECT_EQ(entities, world.scene->objectCount("Entity"));
    for (const std::string& line : world.log.lines)
        ADD_FAILURE() << line;
}

TEST_F(TLUnitStepTest, destroyedUnitStopsItsSounds)
{
    TLUnit& unit = build("Silenced");
    unit.SoundsByName = {{"engine", 7}, {"lost", -1}};
    unit.MoveSound = 3;
    unit.FireSound = 4;
    units.clear();
    // The order in which a unit stops its sounds does not matter, so the list is sorted first. The
    // -1 entry must not show up, while the move and fire sounds are stopped along with the named
    // ones.
    std::sort(host.stoppedSounds.begin(), host.stoppedSounds.end());
    EXPECT_EQ((std::vector<std::int32_t>{3, 4, 7}), host.stoppedSounds);
}

/*
 * Plays camera paths made of keys, each with a place, a view direction and a number of frames, and
 * checks the camera after single frames. A path runs along a spline from key to key, stands one
 * frame on its last key, then runs its closing script or starts over. CurrentPathPoint and the
 * CurrentFrame of that key hold the progress, and saving must carry both. Later tests save and
 * load paths and followed units, with a second controller that moves the same camera.
 */
#include "OverviewTestSupport.h"
#include "TreeValues.h"

#include "OgreExt/EngineUtil.h"

#include <OgreSimpleSpline.h>

namespace
{
using TLGodViewCameraPathTest = OverviewFixture;

const Ogre::Vector3 KEY0(0, 500, 0);
const Ogre::Vector3 KEY1(1000, 500, 0);
// Of unit length, as the controller stores directions; tests can compare with it directly.
const Ogre::Vector3 NORTH(0, 0, -1);

// What the script functions reach from a script: the camera under test.
TLGodViewCameraController* gScriptCamera = nullptr;
// Called from a script without arguments, so gScriptCamera has to be set before the script runs.
void buildNextPath()
{
    gScriptCamera->addPathPoint(Ogre::Vector3(0, 700, 0), NORTH, 10);
    gScriptCamera->addPathPoint(Ogre::Vector3(0, 700, -1000), NORTH, 10);
}
}

// The first key takes 50 frames to reach the second, the last key stands for one, and the frame
// after that ends the path. The end script must wait for that last frame.
TEST_F(TLGodViewCameraPathTest, twoKeysPlayFiftyFramesStandOneAndEndWithTheScript)
{
    overview->addPathPoint(KEY0, NORTH * 3.0f, 50);
    overview->addPathPoint(KEY1, NORTH, 1);
    overview->FuncOnPathIsOver = "pathOver = 'yes'";
    // The direction was given three times too long and is stored with length 1.
    EXPECT_EQ(NORTH, overview->getPathPoints()[0].Direction);
    // An independent spline through the same keys gives the expected places, for instance x = 500
    // at frame 25.
    Ogre::SimpleSpline expected;
    expected.addPoint(KEY0);
    expected.addPoint(KEY1);
    for (int frame = 1; frame <= 50; ++frame)
    {
        // Right is held throughout: if the keys still moved the camera, it would leave the spline.
        frameWith({SDL_SCANCODE_RIGHT});
        // Frame 50 would give u = 1, the end of the section. It is held just below, so the camera
        // is practically at KEY1 while the current key is still 0.
        const float u = frame < 50 ? frame / 50.0f : 0.99999f;
        EXPECT_TRUE(position().positionEquals(expected.interpolate(0, u), 0.01f)) << frame << ": " << position();
        ASSERT_EQ(0, overview->CurrentPathPoint);
    }
    frameWith({});
    EXPECT_TRUE(position().positionEquals(KEY1, 0.01f)) << position();
    EXPECT_EQ(1, overview->CurrentPathPoint);
    EXPECT_EQ("", world.global("pathOver"));
    // The path ends: the keys fly the camera again in the same frame.
    frameWith({SDL_SCANCODE_UP});
    EXPECT_FALSE(overview->hasPath());
    EXPECT_EQ("yes", world.global("pathOver"));
    EXPECT_LT(position().z, -1.0f);
}

// The old path has to be cleared before its script runs. Cleared afterwards, the new points would
// be lost; not cleared, there would be three points and not two.
TEST_F(TLGodViewCameraPathTest, aClosingScriptThatBuildsAPathStartsItInTheSameFrame)
{
    gScriptCamera = overview;
    world.script.registerFunction("nextPath", &buildNextPath);
    overview->addPathPoint(KEY0, NORTH, 1);
    overview->FuncOnPathIsOver = "nextPath()";
    // A lone point is shown for one frame before its path ends.
    frameWith({});
    EXPECT_TRUE(position().positionEquals(KEY0, 0.01f)) << position();
    ASSERT_EQ(1u, overview->getPathPoints().size());
    frameWith({});
    ASSERT_EQ(2u, overview->getPathPoints().size());
    EXPECT_EQ(0, overview->CurrentPathPoint);
    // A count of 1 shows that the new path has already played a frame, so no frame passes without
    // a path in between.
    EXPECT_EQ(1, overview->getPathPoints()[0].CurrentFrame);
}

// Closing a path means appending a copy of its first key, so the call belongs after the last
// addPathPoint. On an empty path there is nothing to copy and no point is added.
TEST_F(TLGodViewCameraPathTest, aCycledPathGetsItsFirstKeyAgainAndLoopsForever)
{
    overview->setPathCycled(true);
    EXPECT_TRUE(overview->getPathPoints().empty());
    overview->addPathPoint(KEY0, NORTH, 2);
    overview->addPathPoint(KEY1, NORTH, 2);
    overview->addPathPoint(Ogre::Vector3(500, 500, -800), NORTH, 0);
    // A count of 0 is raised to 1; a key of no frames would leave nothing to divide the way by.
    EXPECT_EQ(1u, overview->getPathPoints()[2].FrameCount);
    overview->setPathCycled(true);
    ASSERT_EQ(4u, overview->getPathPoints().size());
    EXPECT_EQ(KEY0, overview->getPathPoints()[3].Position);
    EXPECT_EQ(2u, overview->getPathPoints()[3].FrameCount);
    std::vector<int> keys;
    for (int frame = 0; frame < 12; ++frame)
    {
        frameWith({});
        keys.push_back(overview->CurrentPathPoint);
    }
    // The copy of the first key stands one frame before the loop starts again.
    EXPECT_EQ((std::vector<int>{0, 0, 1, 1, 2, 3, 0, 0, 1, 1, 2, 3}), keys);
    EXPECT_TRUE(overview->hasPath());
    // Without the loop the copy still brings the camera back to the start.
    overview->clearPathPoints();
    overview->addPathPoint(KEY0, NORTH, 1);
    // The argument decides about the loop alone; the closing copy is added either way.
    overview->setPathCycled(false);
    EXPECT_EQ(2u, overview->getPathPoints().size());
    EXPECT_FALSE(overview->LoopPath);
}

// Unskipped, this path would take about 200 frames. Space jumps to key 1, where the last way
// begins, and not to the final key.
TEST_F(TLGodViewCameraPathTest, spaceSkipsToTheLastWayAndThePathEndsAfterItIsReleased)
{
    overview->addPathPoint(KEY0, NORTH, 100);
    overview->addPathPoint(KEY1, NORTH, 100);
    overview->addPathPoint(Ogre::Vector3(1000, 500, -1000), NORTH, 1);
    frameWith({});
    world.hands.key(true, SDL_SCANCODE_SPACE);
    // The key stays down over several frames, so they are run by hand. The index must hold at 1: a
    // held key must not run the path past its end.
    for (int frame = 0; frame < 3; ++frame)
    {
        world.capture();
        overview->processFrameEvent(Ogre::FrameEvent{0.02f, 0.02f});
        EXPECT_EQ(1, overview->CurrentPathPoint);
        EXPECT_TRUE(overview->hasPath());
    }
    world.hands.key(false, SDL_SCANCODE_SPACE);
    frameWith({});
    frameWith({});
    EXPECT_FALSE(overview->hasPath());
}

TEST_F(TLGodViewCameraPathTest, savedInTheMiddleAPathResumesFromTheSameKeyAndFrame)
{
    overview->addPathPoint(KEY0, NORTH, 5);
    overview->addPathPoint(KEY1, Ogre::Vector3(1, 0, 0), 7);
    overview->addPathPoint(Ogre::Vector3(1000, 500, -1000), NORTH, 1);
    overview->FuncOnPathIsOver = "done = 1";
    // Five frames use up the first key and three fall to the second, so the save is made at key 1,
    // frame 3 of 7.
    for (int frame = 0; frame < 8; ++frame)
        frameWith({});
    const ObjectAttributeRef saved = makeObjectAttribute("CCGodView");
    ASSERT_TRUE(overview->save(saved));
    // The frame is stored once beside the points, as it matters for the current key alone.
    EXPECT_EQ(3, readChildValue<IntegerAttribute>(saved, "CurrentFrame", -1, false, "test"));

    TLGodViewCameraController loaded(&world.reader, world.camera);
    ASSERT_TRUE(loaded.load(saved));
    ASSERT_EQ(3u, loaded.getPathPoints().size());
    EXPECT_EQ(1, loaded.CurrentPathPoint);
    EXPECT_EQ(3, loaded.getPathPoints()[1].CurrentFrame);
    EXPECT_EQ(7u, loaded.getPathPoints()[1].FrameCount);
    EXPECT_EQ("done = 1", loaded.FuncOnPathIsOver);
    // Both controllers move the same camera, so the place reached by the first is kept before the
    // second plays its own fourth frame of key 1.
    frameWith({});
    const Ogre::Vector3 next = position();
    loaded.processFrameEvent(Ogre::FrameEvent{0.02f, 0.02f});
    EXPECT_TRUE(position().positionEquals(next, 0.01f)) << position() << " " << next;

    const ObjectAttributeRef again = makeObjectAttribute("CCGodView");
    ASSERT_TRUE(loaded.save(again));
    // Written again because the first controller has moved on a frame since; both now stand at the
    // same point of the path.
    ASSERT_TRUE(overview->save(saved));
    EXPECT_EQ(saved->toString(), again->toString());
}

TEST_F(TLGodViewCameraPathTest, aFollowedUnitIsSavedByNameAndFollowedAgain)
{
    TLUnit& ship = unitAt("Ship", Ogre::Vector3(0, 600, 0));
    overview->setFollowedUnit(&ship);
    const ObjectAttributeRef saved = makeObjectAttribute("CCGodView");
    ASSERT_TRUE(overview->save(saved));
    EXPECT_EQ("Ship", readChildValue<StringAttribute>(saved, "Unit", "", false, "test"));
    // Without a path its entries are left out of the save.
    EXPECT_FALSE(saved->getChild("PathPoints"));
    EXPECT_FALSE(saved->getChild("CurrentFrame"));

    TLGodViewCameraController loaded(&world.reader, world.camera);
    ASSERT_TRUE(loaded.load(saved));
    EXPECT_EQ(&ship, loaded.getFollowedUnit());
    // A name that no unit bears must not make the load fail; the camera then just follows none.
    writeChildValue<StringAttribute>(saved, "Unit", "Nobody");
    TLGodViewCameraController lost(&world.reader, world.camera);
    ASSERT_TRUE(lost.load(saved));
    EXPECT_EQ(nullptr, lost.getFollowedUnit());
    // The unit tells the loaded camera when it goes too.
    overview->setFollowedUnit(nullptr);
    units.reset();
    EXPECT_EQ(nullptr, loaded.getFollowedUnit());
}

// Loading repairs what it can and does not reject the file. A point that can't be read still
// counts as a point, and an index outside the list becomes -1, no current key.
TEST_F(TLGodViewCameraPathTest, malformedPathsLoadWithoutHarm)
{
    struct Case
    {
        const char* label;
        std::function<void(const ObjectAttributeRef&)> spoil;
        std::size_t points;
        int current;
    };
    const Case cases[] = {
        {"points not objects", [](const ObjectAttributeRef& n) {
             getChildObject(n, "PathPoints", true)->createChild(ATTR_STRING, "0");
             writeChildValue<IntegerAttribute>(n, "CurrentPathPoint", 0);
         }, 1, 0},
        {"index past the points", [](const ObjectAttributeRef& n) {
             getChildObject(getChildObject(n, "PathPoints", true), "0", true);
             writeChildValue<IntegerAttribute>(n, "CurrentPathPoint", 9);
         }, 1, -1},
        {"negative frame count", [](const ObjectAttributeRef& n) {
             const ObjectAttributeRef point = getChildObject(getChildObject(n, "PathPoints", true), "0", true);
             writeChildValue<IntegerAttribute>(point, "FrameCount", -5);
         }, 1, -1},
        {"a string for the index", [](const ObjectAttributeRef& n) {
             n->createChild(ATTR_STRING, "CurrentPathPoint");
         }, 0, -1},
        {"a place at infinity", [](const ObjectAttributeRef& n) {
             const ObjectAttributeRef point = getChildObject(getChildObject(n, "PathPoints", true), "0", true);
             // The value fits a double but not a float, whose largest is about 3.4e38. The second
             // point makes sure that a way to interpolate exists.
             writeChildValue<FloatAttribute>(getChildObject(point, "Position", true), "X", 1.0e300);
             getChildObject(getChildObject(n, "PathPoints", true), "1", true);
         }, 2, -1},
    };
    for (const Case& c : cases)
    {
        const ObjectAttributeRef node = makeObjectAttribute("CCGodView");
        // Starts from no current key; the cases about the index overwrite it.
        writeChildValue<IntegerAttribute>(node, "CurrentPathPoint", -1);
        c.spoil(node);
        TLGodViewCameraController loaded(&world.reader, world.camera);
        ASSERT_TRUE(loaded.load(node)) << c.label;
        EXPECT_EQ(c.points, loaded.getPathPoints().size()) << c.label;
        EXPECT_EQ(c.current, loaded.CurrentPathPoint) << c.label;
        // Played directly, several times, since bad values may show up just when a place is worked
        // out from them.
        for (int frame = 0; frame < 3; ++frame)
            loaded.playPath();
        EXPECT_TRUE(OgreExt::isFinite(world.node->getPosition())) << c.label;
    }
}

TEST_F(TLGodViewCameraPathTest, theManagersSaveLoadSaveOfTheOverviewGivesEqualSections)
{
    world.manager->activate("CCGodView");
    TLUnit& ship = unitAt("Ship", Ogre::Vector3(0, 600, 0));
    overview->addPathPoint(KEY0, NORTH, 4);
    overview->addPathPoint(KEY1, NORTH, 4);
    frameWith({});
    frameWith({});
    // Set after the frames, because a frame uses up the request and nothing would be left to save.
    overview->TargetForNextFrame = &ship;
    const ObjectAttributeRef first = makeObjectAttribute("CCM");
    ASSERT_TRUE(world.manager->saveAll(first));
    // Loads into the same controllers, so the second save shows what survived the round trip,
    // including the request and the two frames played.
    ASSERT_TRUE(world.manager->loadAll(first));
    const ObjectAttributeRef second = makeObjectAttribute("CCM");
    ASSERT_TRUE(world.manager->saveAll(second));
    EXPECT_EQ(first->toString(), second->toString());
    EXPECT_EQ(&ship, overview->TargetForNextFrame.get());
    EXPECT_EQ(2, overview->getPathPoints()[0].CurrentFrame);
}

/*
 * Checks the free-look camera by feeding it key, button, wheel and mouse input for one frame and
 * comparing the camera node's position and orientation afterwards. Input must be captured before
 * the frame is processed, and let go and captured again after it, so that no key stays held for
 * the next case. Other tests cover the limits on height and battle zone, direct moves past those
 * limits, the condition for activation, and the speeds taken from the configuration or from a
 * save.
 */
#include "CameraTestSupport.h"
#include "TLFreeLookCameraController.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace
{
class TLFreeLookCameraControllerTest : public ::testing::Test
{
protected:
    TLFreeLookCameraControllerTest()
    {
        // The manager takes ownership here; the fixture's pointer is borrowed and holds as long as
        // the controller stays registered.
        world.manager->registerController(SharedRef<TLCameraController>(freeLook));
        // A height of 1000 lies well within the allowed range, so the plain movement cases are not
        // undone.
        world.placeCamera(Ogre::Vector3(0, 1000, 0));
    }

    // One frame with the keys and buttons held and the mouse moved as given,
    // all of it let go afterwards.
    void frameWith(std::initializer_list<SDL_Scancode> keys, int dx = 0, int dy = 0, int notches = 0,
                   bool middle = false)
    {
        for (const SDL_Scancode key : keys)
            world.hands.key(true, key);
        if (middle)
            world.hands.button(true, SDL_BUTTON_MIDDLE);
        if (dx != 0 || dy != 0)
            world.hands.moveBy(dx, dy);
        if (notches != 0)
            world.hands.wheel(notches);
        // Takes in the input queued above, so that the controller finds it in this frame.
        world.capture();
        freeLook->processFrameEvent(Ogre::FrameEvent{0.02f, 0.02f});
        for (const SDL_Scancode key : keys)
            world.hands.key(false, key);
        if (middle)
            world.hands.button(false, SDL_BUTTON_MIDDLE);
        // Takes in the releases too; otherwise the next frame would still find the keys held.
        world.capture();
    }
    Ogre::Vector3 position() const { return world.node->getPosition(); }
    Ogre::Quaternion orientation() const { return world.node->getOrientation(); }
    static Ogre::Quaternion turned(float yawDegrees, float pitchDegrees)
    {
        // The pitch applies first, about the camera's own X, and then the yaw about the upright Y,
        // so the view never rolls.
        return Ogre::Quaternion(Ogre::Degree(yawDegrees), Ogre::Vector3::UNIT_Y)
               * Ogre::Quaternion(Ogre::Degree(pitchDegrees), Ogre::Vector3::UNIT_X);
    }

    CameraTestScene world;
    TLFreeLookCameraController* freeLook = new TLFreeLookCameraController(&world.reader, world.camera);
};
}

TEST_F(TLFreeLookCameraControllerTest, aFrameMovesTwoUnitsScaledByShiftOrCtrlAndTurnsWithTheMouse)
{
    struct Case
    {
        const char* label;
        std::initializer_list<SDL_Scancode> keys;
        int dx, dy, notches;
        bool middle;
        Ogre::Vector3 move;
        float yaw, pitch;
    };
    // A key moves 2 in a frame of 0.02 seconds; Shift makes it 0.2 and Ctrl 10, and Ctrl wins when
    // both are held. One wheel notch moves 240, as far as 120 such frames. With the middle button
    // or Ctrl held, 10 counts of the mouse turn the camera by 1.44 degrees, to the right for a
    // positive count.
    const Case cases[] = {
        {"forward", {SDL_SCANCODE_UP}, 0, 0, 0, false, {0, 0, -2}, 0, 0},
        {"back with Shift", {SDL_SCANCODE_DOWN, SDL_SCANCODE_LSHIFT}, 0, 0, 0, false, {0, 0, 0.2f}, 0, 0},
        {"forward with Ctrl", {SDL_SCANCODE_UP, SDL_SCANCODE_RCTRL}, 0, 0, 0, false, {0, 0, -10}, 0, 0},
        {"Ctrl before Shift", {SDL_SCANCODE_UP, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_LCTRL}, 0, 0, 0, false,
         {0, 0, -10}, 0, 0},
        {"left and right: right wins", {SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT}, 0, 0, 0, false, {2, 0, 0}, 0, 0},
        {"up and down", {SDL_SCANCODE_PAGEUP}, 0, 0, 0, false, {0, 2, 0}, 0, 0},
        {"down", {SDL_SCANCODE_PAGEDOWN}, 0, 0, 0, false, {0, -2, 0}, 0, 0},
        {"a wheel notch away", {}, 0, 0, 1, false, {0, 0, -240}, 0, 0},
        {"mouse without a button only moves the cursor", {}, 10, 5, 0, false, {0, 0, 0}, 0, 0},
        {"mouse with the middle button", {}, 10, 5, 0, true, {0, 0, 0}, -1.44f, -0.72f},
        {"mouse with Ctrl", {SDL_SCANCODE_LCTRL}, -10, 0, 0, false, {0, 0, 0}, 1.44f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Turns add up from frame to frame, and a turned camera would move along other axes than
        // the expected ones.
        world.node->setOrientation(Ogre::Quaternion::IDENTITY);
        world.placeCamera(Ogre::Vector3(0, 1000, 0));
        frameWith(c.keys, c.dx, c.dy, c.notches, c.middle);
        EXPECT_TRUE(position().positionEquals(Ogre::Vector3(0, 1000, 0) + c.move, 1e-3f)) << position();
        EXPECT_TRUE(orientation().equals(turned(c.yaw, c.pitch), Ogre::Degree(0.05f))) << orientation();
    }
}

TEST_F(TLFreeLookCameraControllerTest, aWiderViewTurnsFaster)
{
    world.camera->setFOVy(Ogre::Degree(90));
    frameWith({}, 10, 0, 0, true);
    // The same 10 counts turn 1.44 degrees in the cases above; with a view of 90 degrees they turn
    // twice as far.
    EXPECT_TRUE(orientation().equals(turned(-2.88f, 0), Ogre::Degree(0.05f))) << orientation();
}

TEST_F(TLFreeLookCameraControllerTest, qFreezesTheCameraButNotItsControlPoints)
{
    ASSERT_EQ("", world.run("reached = 0"));
    freeLook->ScriptForOnePoint = "reached = reached + 1";
    // The point lies at the camera itself, so it is reached without any movement.
    freeLook->addControlPoint(Ogre::Vector3(0, 1000, 0));
    frameWith({SDL_SCANCODE_Q, SDL_SCANCODE_UP}, 10, 0, 0, true);
    EXPECT_TRUE(position().positionEquals(Ogre::Vector3(0, 1000, 0))) << position();
    EXPECT_TRUE(orientation().equals(Ogre::Quaternion::IDENTITY, Ogre::Degree(0.05f)));
    // The point's script ran in the same frame whose keys and mouse were ignored.
    EXPECT_EQ("1", world.global("reached"));
}

TEST_F(TLFreeLookCameraControllerTest, aMoveOutOfTheAllowedSpaceIsUndoneWhileTheTurnStays)
{
    // With the ground at 100 the lowest allowed height is 140.
    world.host.ground = [](float, float) { return 100.0f; };
    world.host.insideZone = [](const Ogre::Vector3& p) { return p.x < 100.0f; };
    struct Case
    {
        const char* label;
        Ogre::Vector3 from;
        SDL_Scancode key;
        Ogre::Vector3 to;
    };
    // A step over a limit is dropped whole, not shortened to reach it: from 141 a step of 2 down
    // would end at 139, so the camera stays at 141 and not at 140. The upper limit itself is
    // allowed, so 2498 may go to 2500, but 2499 may not go to 2501.
    const Case cases[] = {
        {"down to the ground's 40", {0, 143, 0}, SDL_SCANCODE_PAGEDOWN, {0, 141, 0}},
        {"below the ground's 40", {0, 141, 0}, SDL_SCANCODE_PAGEDOWN, {0, 141, 0}},
        {"up to 2500", {0, 2498, 0}, SDL_SCANCODE_PAGEUP, {0, 2500, 0}},
        {"above 2500", {0, 2499, 0}, SDL_SCANCODE_PAGEUP, {0, 2499, 0}},
        {"out of the battle zone", {99, 1000, 0}, SDL_SCANCODE_RIGHT, {99, 1000, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        world.node->setOrientation(Ogre::Quaternion::IDENTITY);
        world.placeCamera(c.from);
        // The mouse turns the camera in the same frame, which shows that undoing the move leaves
        // the turn alone.
        frameWith({c.key}, 10, 0, 0, true);
        EXPECT_TRUE(position().positionEquals(c.to, 1e-3f)) << position();
        EXPECT_TRUE(orientation().equals(turned(-1.44f, 0), Ogre::Degree(0.05f))) << orientation();
    }
    // Over the sea the ground counts as 0: 40 is the lowest height.
    world.host.ground = [](float, float) { return -30.0f; };
    EXPECT_FALSE(TLFreeLookCameraController::isAllowedPosition(Ogre::Vector3(0, 39.9f, 0)));
    EXPECT_TRUE(TLFreeLookCameraController::isAllowedPosition(Ogre::Vector3(0, 40.0f, 0)));
}

TEST_F(TLFreeLookCameraControllerTest, moveToKeepsTheHeightForAZeroYAndAppliesNoLimits)
{
    freeLook->moveTo(5, 300, 7);
    EXPECT_TRUE(position().positionEquals(Ogre::Vector3(5, 300, 7)));
    // A y as small as 0.005 counts as zero, so the height stays at 300 while x and z change.
    freeLook->moveTo(-50, 0.005f, 70);
    EXPECT_TRUE(position().positionEquals(Ogre::Vector3(-50, 300, 70)));
    // Height 20 is under the lowest allowed 40, and moveTo goes there all the same.
    freeLook->moveTo(0, 20, 0);
    EXPECT_TRUE(position().positionEquals(Ogre::Vector3(0, 20, 0)));
    // A step up would end at 22, still under 40, so it is undone: from here the keys cannot bring
    // the camera back.
    frameWith({SDL_SCANCODE_PAGEUP});
    EXPECT_TRUE(position().positionEquals(Ogre::Vector3(0, 20, 0))) << position();
    // In the main menu the keys do not move the camera, even at a height that is allowed.
    world.host.mainMenu = true;
    freeLook->moveTo(0, 1000, 0);
    frameWith({SDL_SCANCODE_UP});
    EXPECT_TRUE(position().positionEquals(Ogre::Vector3(0, 1000, 0))) << position();
}

TEST_F(TLFreeLookCameraControllerTest, onlyTheDebugControlsLetItBeActivatedWhichSetsTheClipDistances)
{
    // Known distances to start from, to show below that activation without configured values
    // leaves them alone.
    world.camera->setNearClipDistance(20);
    world.camera->setFarClipDistance(25000);
    world.manager->activate("CCFreeLook");
    EXPECT_EQ(nullptr, world.manager->getActiveController());
    EXPECT_EQ(1, world.log.countContaining("Failed to activate camera controller 'CCFreeLook'"));

    // Without the configuration's distances the camera keeps its own.
    world.host.debugControls = true;
    world.manager->activate("CCFreeLook");
    EXPECT_EQ(freeLook, world.manager->getActiveController());
    EXPECT_FLOAT_EQ(20.0f, world.camera->getNearClipDistance());
    EXPECT_FLOAT_EQ(25000.0f, world.camera->getFarClipDistance());

    const ObjectAttributeRef defaults = getChildObject(getChildObject(world.host.config, "TLevel", true), "Defaults", true);
    writeChildValue<FloatAttribute>(defaults, "NearClipDist", 1.0);
    writeChildValue<FloatAttribute>(defaults, "FarClipDist", 15000.0);
    // Activating the active controller again would do nothing, so it has to be switched off before
    // the new distances can take effect.
    world.manager->deactivateActive();
    world.manager->activate("CCFreeLook");
    EXPECT_FLOAT_EQ(1.0f, world.camera->getNearClipDistance());
    EXPECT_FLOAT_EQ(15000.0f, world.camera->getFarClipDistance());
}

TEST_F(TLFreeLookCameraControllerTest, theConfigurationSetsOnlyTheSpeedsItGives)
{
    struct Case
    {
        const char* label;
        std::vector<std::pair<const char*, double>> given;
        float normal, shift, ctrl;
    };
    // A speed that is not given keeps its default: 1 for normal, 0.1 with Shift and 5 with Ctrl.
    const Case cases[] = {
        {"only Normal", {{"Normal", 3.0}}, 3.0f, 0.1f, 5.0f},
        {"all three", {{"Normal", 2.0}, {"+Shift", 0.5}, {"+Ctrl", 8.0}}, 2.0f, 0.5f, 8.0f},
        {"none", {}, 1.0f, 0.1f, 5.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const ObjectAttributeRef settings = makeObjectAttribute("CCFreeLook");
        for (const auto& [key, value] : c.given)
            writeChildValue<FloatAttribute>(settings, key, value);
        const TLFreeLookCameraController made(nullptr, world.camera, AttributeRef(settings));
        EXPECT_FLOAT_EQ(c.normal, made.NormalSpeed);
        EXPECT_FLOAT_EQ(c.shift, made.ShiftSpeed);
        EXPECT_FLOAT_EQ(c.ctrl, made.CtrlSpeed);
    }
}

TEST_F(TLFreeLookCameraControllerTest, itsSpeedsAndBaseAreSavedSideBySide)
{
    freeLook->NormalSpeed = 4.0f;
    freeLook->ControlRadius = 33.0f;
    const ObjectAttributeRef node = makeObjectAttribute("CCFreeLook");
    ASSERT_TRUE(freeLook->save(node));
    // The controller's own speeds lie directly in its node, while the base class keeps its values
    // in a child object, so their names cannot clash.
    EXPECT_EQ(4.0, readChildValue<FloatAttribute>(node, "NormalSpeed", 0.0, false, "test"));
    EXPECT_EQ(33.0, readChildValue<FloatAttribute>(getChildObject(node, "TLCameraController", false), "ControlRadius",
                                                   0.0, false, "test"));
    const ObjectAttributeRef loadedNode = makeObjectAttribute("CCFreeLook");
    // The base section is there but empty, so the radius is read as 0 instead of being kept.
    getChildObject(loadedNode, "TLCameraController", true);
    writeChildValue<FloatAttribute>(loadedNode, "ShiftSpeed", 0.25);
    TLFreeLookCameraController loaded(nullptr, world.camera);
    ASSERT_TRUE(loaded.load(loadedNode));
    // A speed missing from a save becomes 0, unlike one missing from the configuration, which
    // keeps its default of 1.
    EXPECT_FLOAT_EQ(0.0f, loaded.NormalSpeed);
    EXPECT_FLOAT_EQ(0.25f, loaded.ShiftSpeed);
    EXPECT_FLOAT_EQ(0.0f, loaded.ControlRadius);
}

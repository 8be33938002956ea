/*
 * Checks how the strategic camera resets, zooms, orbits, centres on a point and converts between
 * screen pixels and the ground plane y = 0. The fixture hangs a camera on its own scene node
 * without a window, gives the view a fixed size in pixels and a host that supplies the current
 * screen and the debug switch. Tests place the camera by moving that node, call the view, and read
 * the result from the camera's derived position and direction. Limits from the map are tested only
 * where a test builds a map of its own.
 */
#include "SLStrategCamera.h"

#include "GuiHeadless.h"
#include "SLLevelHost.h"
#include "SLMapTestSupport.h"
#include "SLStrategMap.h"
#include "ScriptTestSupport.h"

#include <OgreExt/CursorOverlay.h>
#include <OgreExt/GuiElement.h>
#include <OgreExt/GuiManager.h>
#include <OgreExt/GuiSystem.h>
#include <OgreExt/InputSystem.h>

#include <OgreCamera.h>
#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
// The screen and debug switches the camera reads from the module, and the
// sample board's measures for a map.
class CameraTestHost : public MapConfigHost
{
public:
    std::int32_t getScreen() const override { return screen; }
    bool isDebugMode() const override { return debug; }
    // Zoom and orbit work on screen 0. Tests set 1 or 2 to stand for another screen being up.
    std::int32_t screen = 0;
    bool debug = false;
};

// The camera as the module hangs it, in a scene without a window; the view is
// 1024 × 768 pixels.
class SLStrategCameraTest : public ::testing::Test
{
protected:
    static constexpr int WIDTH = 1024;
    static constexpr int HEIGHT = 768;
    // The cursor's offset from the centre is multiplied by these. 5.5 to 4.125 is 4 to 3, the same
    // ratio as the view's 1024 to 768 pixels and the camera's aspect ratio.
    static constexpr float WIDTH_FACTOR = 5.5f;
    static constexpr float HEIGHT_FACTOR = 4.125f;

    // The view needs its camera attached before it can be reset, so attaching comes first and the
    // reset last. Every test then begins at the start position with the cursor in the middle.
    SLStrategCameraTest()
    {
        scene = gui.engine.root()->createSceneManager();
        Ogre::Camera* camera = scene->createCamera("Camera");
        // The camera sits on a child node, and the tests move and turn that node, not the camera
        // itself. Derived positions are therefore the ones to compare.
        scene->getRootSceneNode()->createChildSceneNode("CameraNode")->attachObject(camera);
        camera->setAspectRatio(4.0f / 3.0f);
        camera->setNearClipDistance(5);
        camera->setFarClipDistance(10000);
        camera->getParentSceneNode()->setFixedYawAxis(false);
        view.attach(camera);
        view.setFrustumFactors(WIDTH_FACTOR, HEIGHT_FACTOR);
        view.setFixedViewportSize(WIDTH, HEIGHT);
        view.resetCamera();
        setCursor(0.5f, 0.5f);
    }
    ~SLStrategCameraTest() override
    {
        // The mouse factor is static and outlives the fixture. The orbit test sets it to 0.5,
        // which would halve the turns in later tests.
        OgreExt::InputSystem::setMouseMoveCoef(1.0f);
        // The cursor and the scene are taken down by hand while the engine inside gui still lives,
        // as the members are destroyed only after this body.
        cursor.reset();
        gui.engine.root()->destroySceneManager(scene);
    }

    // Positions are fractions of the screen counted from the top left, so (0.25, 0.75) is pixel
    // (256, 576).
    void setCursor(float x, float y) { cursor->getCursorGui()->setPosition(x, y); }
    // The start orientation at another height.
    void placeAt(float height)
    {
        // The reset is needed for the 45° orientation only, as the next line replaces the position
        // it sets. The x and z used there are those of the start point, which the zoom test counts
        // from.
        view.resetCamera();
        view.getCamera()->getParentSceneNode()->setPosition(2154, height, 3143);
    }
    static void expectNear(const Ogre::Vector3& expected, const Ogre::Vector3& actual, float tolerance)
    {
        EXPECT_NEAR(expected.x, actual.x, tolerance);
        EXPECT_NEAR(expected.y, actual.y, tolerance);
        EXPECT_NEAR(expected.z, actual.z, tolerance);
    }

    // Declared first, so it is built before the cursor overlay and the scene that need its engine,
    // and destroyed after them. Keep it at the top.
    GuiHeadless gui;
    std::unique_ptr<OgreExt::CursorOverlay> cursor = std::make_unique<OgreExt::CursorOverlay>();
    CameraTestHost host;
    Ogre::SceneManager* scene = nullptr;
    SLStrategCamera view;
};

// Sine and cosine of 45°, about 0.7071. The start view looks down at that angle, so a step along
// it changes height and z by this share of its length.
const float HALF_SQRT2 = std::sqrt(0.5f);
}

TEST_F(SLStrategCameraTest, resetStandsFiveHundredUnitsAlongTheViewFromTheStartPoint)
{
    // Moves and turns the camera away first, so the reset has to restore both the position and the
    // orientation.
    view.getCamera()->getParentSceneNode()->setPosition(1, 2, 3);
    view.getCamera()->getParentSceneNode()->yaw(Ogre::Degree(30));
    view.resetCamera();
    const Ogre::Vector3 direction = view.getCamera()->getDerivedDirection();
    expectNear(Ogre::Vector3(0, -HALF_SQRT2, -HALF_SQRT2), direction, 1e-5f);
    // The 500 units run along the view, down and towards -z, so each of the two axes changes by
    // 353.55: the height becomes 966.45 and z becomes 2789.45.
    expectNear(Ogre::Vector3(2154, 1320, 3143) + 500 * direction, view.getPosition(), 1e-2f);
    // Looking down 45°: the ground point lies as far ahead as the camera is high.
    const Ogre::Vector3 ground = view.getViewGroundPoint();
    EXPECT_NEAR(view.getPosition().y, view.getPosition().z - ground.z, 1e-2);
    EXPECT_NEAR(2154, ground.x, 1e-2);
}

TEST_F(SLStrategCameraTest, zoomKeepsToItsHeightsOutsideDebugMode)
{
    struct Case { const char* what; float height; float delta; bool debug; int screen; float expected; };
    // A zoom of 25 along the 45° view changes the height by about 17.68.
    const float step = 25 * HALF_SQRT2;
    // Outside debug mode the limits are checked before the step, not after it. From 1319 a step up
    // ends at 1336.68 and from 400 a step down ends at 382.32, while 1320 and 399 no longer move.
    // Below 390 the camera is lifted to 390 whatever the direction, even for a delta under one
    // unit that is otherwise ignored. Debug mode drops these limits, and another screen stops both
    // the zoom and the lift.
    const Case cases[] = {
        {"less than one unit", 800, 0.5f, false, 0, 800},
        {"down below 400", 399, -25, false, 0, 399},
        {"up below 1320", 1319, 25, false, 0, 1319 + step},
        {"up at 1320", 1320, 25, false, 0, 1320},
        {"down at 400", 400, -25, false, 0, 400 - step},
        {"below 390 goes up", 350, -25, false, 0, 390},
        {"below 390 with no step", 350, 0.2f, false, 0, 390},
        {"debug below 390", 350, -25, true, 0, 350 - step},
        {"debug above 1320", 1400, 25, true, 0, 1400 + step},
        {"debug small step", 800, 0.5f, true, 0, 800 + 0.5f * HALF_SQRT2},
        {"another screen", 800, 25, false, 1, 800},
        {"another screen below 390", 350, 25, false, 2, 350},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        host.debug = c.debug;
        host.screen = c.screen;
        // Each row starts from a fresh position, so the rows don't depend on each other.
        placeAt(c.height);
        view.zoomCamera(c.delta);
        EXPECT_NEAR(c.expected, view.getPosition().y, 1e-3);
        // Only a zoom step moves along the view; the lift keeps x and z.
        const float along = c.expected == 390 ? 0 : (c.expected - c.height);
        // At 45° height and z change by the same amount. The view runs towards -z, so backing up
        // raises both: a climb of 17.68 also adds 17.68 to z.
        EXPECT_NEAR(3143 + along, view.getPosition().z, 1e-3);
        EXPECT_NEAR(2154, view.getPosition().x, 1e-3);
    }
}

TEST_F(SLStrategCameraTest, zoomWaitsWhileAModalOverlayHasTheInput)
{
    Ogre::Overlay* overlay = Ogre::OverlayManager::getSingleton().create("CT/Modal");
    placeAt(800);
    OgreExt::GuiSystem::getSingleton().showModal(overlay);
    // The height of 800 is well inside the zoom limits, so only the modal overlay can hold the
    // camera back. The same call after hiding it must move the camera.
    view.zoomCamera(25);
    EXPECT_NEAR(800, view.getPosition().y, 1e-3);
    OgreExt::GuiSystem::getSingleton().hide(overlay);
    view.zoomCamera(25);
    EXPECT_NEAR(800 + 25 * HALF_SQRT2, view.getPosition().y, 1e-3);
}

TEST_F(SLStrategCameraTest, orbitKeepsTheGroundPointAndTheDistance)
{
    OgreExt::InputSystem::setMouseMoveCoef(0.5f);
    const Ogre::Vector3 ground = view.getViewGroundPoint();
    const float distance = view.getPosition().distance(ground);
    // The angle is multiplied by the mouse factor, so PI times 0.5 turns the camera by 90° about
    // the ground point.
    view.rotateCamera(Ogre::Math::PI);
    expectNear(ground, view.getViewGroundPoint(), 1e-2f);
    EXPECT_NEAR(distance, view.getPosition().distance(ground), 1e-2);
    // A quarter turn (the mouse factor halves the angle): the view that ran
    // towards -z now runs towards -x.
    const Ogre::Vector3 direction = view.getCamera()->getDerivedDirection();
    expectNear(Ogre::Vector3(-HALF_SQRT2, -HALF_SQRT2, 0), direction, 1e-4f);

    // On another screen the call must leave the camera where it is.
    host.screen = 1;
    const Ogre::Vector3 before = view.getPosition();
    view.rotateCamera(1);
    expectNear(before, view.getPosition(), 1e-4f);
}

TEST_F(SLStrategCameraTest, centringPutsTheGroundPointOfTheViewOnThePoint)
{
    // Without a map the call returns false, yet the view is still centred on the point.
    EXPECT_FALSE(view.centerCameraOn(Ogre::Vector3(700, 0, 900)));
    expectNear(Ogre::Vector3(700, 0, 900), view.getViewGroundPoint(), 1e-2f);
    const float height = view.getPosition().y;
    host.screen = 2;   // centring does not ask which screen is up
    // The point's own height is added to the camera's, so a point at y = 50 lifts the camera by
    // 50.
    view.centerCameraOn(Ogre::Vector3(100, 50, 100));
    EXPECT_NEAR(height + 50, view.getPosition().y, 1e-2);
}

TEST_F(SLStrategCameraTest, screenAndGroundConversionsAreInverse)
{
    // The centre and the four corners. The top corners are the hardest, as their rays run closest
    // to the horizon and must still meet the ground.
    const std::pair<float, float> pixels[] = {{512, 384}, {0, 0}, {WIDTH, 0}, {0, HEIGHT}, {WIDTH, HEIGHT}};
    for (const auto& [x, y] : pixels)
    {
        SCOPED_TRACE(std::to_string(x) + " " + std::to_string(y));
        const Ogre::Vector3 ground = view.screenToGround(x, y);
        EXPECT_NEAR(0, ground.y, 1e-3);
        const Ogre::Vector3 pixel = view.projectToScreen(ground);
        EXPECT_NEAR(x, pixel.x, 0.01);
        EXPECT_NEAR(y, pixel.y, 0.01);
        // Going from ground to pixel and back to ground checks the inverse in the other order as
        // well.
        expectNear(ground, view.screenToGround(pixel.x, pixel.y), 0.01f);
    }
    // The centre of the screen shows the ground point of the view.
    expectNear(view.getViewGroundPoint(), view.screenToGround(512, 384), 0.01f);
}

TEST_F(SLStrategCameraTest, theCursorIsMeasuredFromTheCentre)
{
    EXPECT_EQ(std::make_pair(0.0f, 0.0f), view.getCursorOffset());
    setCursor(1.0f, 0.0f);
    // The top right corner is half a screen from the centre each way. That gives 0.5 × 5.5 = 2.75
    // across and -0.5 × 4.125 = -2.0625 up, so up is negative.
    EXPECT_EQ(std::make_pair(0.5f * WIDTH_FACTOR, -0.5f * HEIGHT_FACTOR), view.getCursorOffset());
    setCursor(0.25f, 0.75f);
    // The same point given in pixels: 0.25 × 1024 = 256 and 0.75 × 768 = 576.
    const Ogre::Vector3 ground = view.screenToGround(256, 576);
    // The pair holds x and z. The height is left out, as the point lies on the ground.
    const std::pair<float, float> underCursor = view.cursorToGround();
    EXPECT_NEAR(ground.x, underCursor.first, 1e-3);
    EXPECT_NEAR(ground.z, underCursor.second, 1e-3);
}

TEST_F(SLStrategCameraTest, theCursorIsOverTheInterfaceOnAnotherScreenOrUnderAModalOverlay)
{
    EXPECT_FALSE(view.isCursorOverInterface());
    Ogre::Overlay* overlay = Ogre::OverlayManager::getSingleton().create("CT/Modal");
    OgreExt::GuiSystem::getSingleton().showModal(overlay);
    EXPECT_TRUE(view.isCursorOverInterface());
    OgreExt::GuiSystem::getSingleton().hide(overlay);
    EXPECT_FALSE(view.isCursorOverInterface());
    // The overlay is hidden by now, so the screen alone must make the answer true.
    host.screen = 1;
    EXPECT_TRUE(view.isCursorOverInterface());
}

TEST_F(SLStrategCameraTest, debugCaptionsAreWrittenOnlyWhileTheOverlayIsShown)
{
    OgreExt::GuiManager& manager = OgreExt::GuiManager::getSingleton();
    // The captions go to text elements found by these names, so they have to exist before
    // showDebugInfo is called.
    Ogre::OverlayElement* cursorText = manager.createGuiElement("TextArea", "SL/CursorPos")->getOverlayElement();
    Ogre::OverlayElement* cameraText = manager.createGuiElement("TextArea", "SL/CameraPos")->getOverlayElement();
    setCursor(0.25f, 0.75f);
    view.showDebugInfo(false);
    EXPECT_EQ("", cursorText->getCaption().asUTF8());
    EXPECT_EQ("", cameraText->getCaption().asUTF8());
    view.showDebugInfo(true);
    EXPECT_EQ("Cursor position:\nx: 256\ny: 576\n", cursorText->getCaption().asUTF8());
    // The reset position printed with six significant digits, so 2789.447 appears as 2789.45 while
    // 966.447 keeps three decimals.
    EXPECT_EQ("Camera position:\nx: 2154\ny: 966.447\nz: 2789.45\n", cameraText->getCaption().asUTF8());
}

TEST_F(SLStrategCameraTest, mapObjectsGrowWithTheCameraHeight)
{
    // Only the height differs between the two checks: 300 gives the plain size and 1600 gives
    // twice that size.
    placeAt(300);
    EXPECT_FLOAT_EQ(1.0f, view.getMapObjectScale());
    placeAt(1600);
    EXPECT_FLOAT_EQ(2.0f, view.getMapObjectScale());
}

namespace
{
// Straight down, so that the centre of the view is the camera's own x and z.
void lookStraightDownFrom(Ogre::SceneNode* node, float x, float z)
{
    // An Ogre camera looks along -z by default, and -90° about x turns that to -y. The ground
    // point is then straight below, whatever the height.
    node->setOrientation(Ogre::Quaternion(Ogre::Degree(-90), Ogre::Vector3::UNIT_X));
    node->setPosition(x, 1000, z);
}
}

TEST_F(SLStrategCameraTest, aMoveThatTakesTheCentreOfTheViewOffTheMapIsUndone)
{
    // Declared before the map, so the script environment is there when the map is built and is
    // destroyed after it.
    ScriptTestEnvironment env;
    SLStrategMap map(scene, nullptr);
    Ogre::SceneNode* node = view.getCamera()->getParentSceneNode();
    struct Case
    {
        float x;
        float z;
        float roll;   // degrees; turning about the view axis keeps the centre
        bool restored;
    };
    // The near edge belongs to the map and the far edge does not: x = 0 and 4095.5 stay, while
    // 4096 and -0.5 are undone. The rows with a roll show that the orientation is restored with
    // the position, and that a rolled view inside the map is left alone.
    const Case cases[] = {
        {2100, 1000, 0, false}, {0, 1000, 0, false},  {4095.5f, 1000, 0, false}, {4096, 1000, 0, true},
        {-0.5f, 1000, 0, true}, {2000, 2600, 0, true}, {2000, -1, 0, true},       {5000, 1000, 10, true},
        {2100, 1200, 10, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.z));
        lookStraightDownFrom(node, 2000, 1000);
        // The pose before the move is kept by value and handed to keepCameraOverMap, which can go
        // back only to what its caller passes.
        const Ogre::Vector3 position = node->_getDerivedPosition();
        const Ogre::Quaternion orientation = node->_getDerivedOrientation();
        lookStraightDownFrom(node, c.x, c.z);
        node->roll(Ogre::Degree(c.roll));
        EXPECT_EQ(c.restored, view.keepCameraOverMap(position, orientation));
        // No row ends at the starting point, so an equal position can only mean that the move was
        // undone.
        EXPECT_EQ(c.restored, node->_getDerivedPosition().positionEquals(position, 1e-3f));
        // Without a roll both orientations are the same, and comparing them would say nothing
        // about whether it was restored.
        if (c.roll != 0)
        {
            EXPECT_EQ(c.restored, node->_getDerivedOrientation().equals(orientation, Ogre::Degree(0.01f)));
        }
    }
    host.debug = true;
    lookStraightDownFrom(node, 5000, 1000);
    // In debug mode the call returns true although the camera stays at x = 5000 and the pose
    // passed in isn't used. A true result alone therefore doesn't show that the camera was put
    // back.
    EXPECT_TRUE(view.keepCameraOverMap(Ogre::Vector3::ZERO, Ogre::Quaternion::IDENTITY));
    EXPECT_EQ(5000, view.getPosition().x);
}

TEST_F(SLStrategCameraTest, centringKeepsThePointOnTheMap)
{
    ScriptTestEnvironment env;
    SLStrategMap map(scene, nullptr);
    // Each coordinate is limited by itself: -50 becomes 0 and 99999 becomes 2560, and in the
    // second call 5000 becomes 4096 and -3 becomes 0. The far edges themselves are allowed as
    // targets here.
    view.centerCameraOn(Ogre::Vector3(-50, 0, 99999));
    expectNear(Ogre::Vector3(0, 0, 2560), view.getViewGroundPoint(), 1e-2f);
    view.centerCameraOn(Ogre::Vector3(5000, 0, -3));
    expectNear(Ogre::Vector3(4096, 0, 0), view.getViewGroundPoint(), 1e-2f);
}

TEST_F(SLStrategCameraTest, theDebugCaptionsShowTheMapAndGeographicPointUnderTheCursor)
{
    OgreExt::GuiManager& manager = OgreExt::GuiManager::getSingleton();
    Ogre::OverlayElement* mapText = manager.createGuiElement("TextArea", "SL/CursorMapPos")->getOverlayElement();
    Ogre::OverlayElement* geoText = manager.createGuiElement("TextArea", "SL/CursorGeoPos")->getOverlayElement();
    ScriptTestEnvironment env;
    SLStrategMap map(scene, nullptr);
    // The middle of the 4096 by 2560 map. The fixture left the cursor at the centre of the screen,
    // so the point under it is the camera's own x and z.
    lookStraightDownFrom(view.getCamera()->getParentSceneNode(), 2048, 1280);
    view.showDebugInfo(true);
    EXPECT_EQ("Cursor MapPos:\nx: 2048\ny: 1280\n", mapText->getCaption().asUTF8());
    // The geographic caption gives degrees first and the map coordinate in brackets, so this also
    // fixes the middle of the sample map at 170 and 20.
    EXPECT_EQ("Cursor GeoPos:\nx: 170 (2048)\ny: 20 (1280)\n", geoText->getCaption().asUTF8());
}

/*
 * These tests drive the campaign module's frame handling through the real input system. Synthetic
 * SDL events and a chosen cursor position go in, one frame runs with a chosen frame time, and the
 * camera pose, key lock, message box or written files show what it did. INPUT_CAMPAIGN sets up the
 * staged game first and the feed second, so the feed is destroyed first, while the campaign it
 * refers to still exists. The key lock, mouse coefficient, console and key bindings outlive a
 * frame and are shared, so a test puts them in a known state before relying on them. Camera checks
 * record a pose, run a frame and compare poses, often moving the camera back before the next case.
 */
#include "StrategStagedGame.h"

#include "ByteGrid.h"
#include "GameConsole.h"
#include "KeyBinder.h"
#include "MessageBox.h"
#include "MouseButtonTracker.h"
#include "Profile.h"
#include "ProfileManager.h"
#include "QMCC.h"
#include "QuillmarApplication.h"
#include "SLDateTime.h"
#include "SLMainAI.h"
#include "SLPopupMenu.h"
#include "SLStrategMap.h"

#include "OgreExt/CursorOverlay.h"
#include "OgreExt/GuiElement.h"
#include "OgreExt/GuiManager.h"
#include "OgreExt/InputSystem.h"
#include "OgreExt/MouseEvent.h"

#include <OgreCamera.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayElement.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <SDL.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Frames of the campaign with frame times of the test's choosing and the
// keys, buttons, wheel and cursor fed to the input system as the window
// system would.
#define INPUT_CAMPAIGN(name)     \
    SKIP_WITHOUT_DISPLAY();      \
    StrategStagedGame name;      \
    ASSERT_TRUE(name.ready());   \
    name.activate();             \
    InputFeed feed(*name.campaign)

namespace
{
// Feeds one campaign and restores the shared input settings it changes. Keys pressed through key()
// are remembered for release at the end; the middle button is not, so a test that presses it must
// release it itself.
class InputFeed
{
public:
    // With a coefficient of 1 the expected scroll steps are plain numbers, and with the cursor in
    // the middle of the screen no edge scrolls. The previous coefficient is kept for the
    // destructor.
    explicit InputFeed(StrategLevelModule& campaign) : mCampaign(campaign)
    {
        mCoef = OgreExt::InputSystem::getMouseMoveCoef();
        OgreExt::InputSystem::setMouseMoveCoef(1.0f);
        StrategLevelModule::setKeyLock(0);
        cursorAt(0.5f, 0.5f);
    }
    ~InputFeed()
    {
        // Releasing a key does not add to mHeld, so the vector stays unchanged while it is walked.
        // A key the test has already released gets a second release event.
        for (SDL_Scancode code : mHeld)
            key(code, false);
        OgreExt::InputSystem::setMouseMoveCoef(mCoef);
        StrategLevelModule::setKeyLock(0);
    }

    static OgreExt::InputSystem& input() { return *OgreExt::InputSystem::getSingletonPtr(); }

    // The event goes straight to the input system without a pump or capture, so the key counts as
    // held from here until its release, over as many frames as the test runs.
    void key(SDL_Scancode code, bool down)
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = code;
        input().handleEvent(event);
        if (down)
            mHeld.push_back(code);
    }
    void middleButton(bool down)
    {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = SDL_BUTTON_MIDDLE;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        input().handleEvent(event);
    }
    // Motion and wheel reach the module with the next capture.
    void motion(int x)
    {
        // A call with 0 runs another pump and capture without movement, so that an earlier motion
        // or wheel notch is not read again by the next frame. frame() itself neither pumps nor
        // captures.
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.xrel = x;
        latch(event);
    }
    void wheel(int notches)
    {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.y = notches;
        latch(event);
    }
    // A pump starts the input system's frame; the capture latches the event.
    static void latch(const SDL_Event& event)
    {
        input().setPumpedExternally(true);
        input().pump();
        input().handleEvent(event);
        input().capture();
    }
    // Positions are fractions of the screen: 0 and 1 are the edges that scroll, 0.5 is the middle.
    static void cursorAt(float x, float y) { OgreExt::CursorOverlay::getSingletonPtr()->getCursorGui()->setPosition(x, y); }

    // Both times of the Ogre frame event get the same value. The module's answer is passed on
    // because false, which asks Ogre to stop rendering, is how the quick load ends the run.
    bool frame(float seconds) { return mCampaign.frameStarted(Ogre::FrameEvent{seconds, seconds}); }

private:
    StrategLevelModule& mCampaign;
    std::vector<SDL_Scancode> mHeld;
    float mCoef = 1.0f;
};

// The camera is moved through its parent node, so a pose is put back on the node and not on the
// camera.
Ogre::SceneNode& cameraNode(const StrategLevelModule& campaign)
{
    return *campaign.getCamera()->getParentSceneNode();
}

// The camera's movement since `from` in the camera's own axes.
Ogre::Vector3 localMove(const StrategLevelModule& campaign, const Ogre::Vector3& from)
{
    // The inverse orientation turns the world offset into camera axes, where x is to the right and
    // negative z is ahead. A scroll of 25 to the left gives x = -25. The orientation after the
    // move is used, so the result is meaningful for a frame that did not turn the camera.
    const Ogre::Camera& camera = *campaign.getCamera();
    return camera.getDerivedOrientation().Inverse() * (camera.getDerivedPosition() - from);
}

// World position and orientation of the camera, not those relative to its node.
struct Pose
{
    Ogre::Vector3 position;
    Ogre::Quaternion orientation;
};

Pose poseOf(const StrategLevelModule& campaign)
{
    return {campaign.getCamera()->getDerivedPosition(), campaign.getCamera()->getDerivedOrientation()};
}

// The node receives what was read from the camera, which restores the view as long as the camera
// has no offset or turn of its own relative to the node.
void putBack(StrategLevelModule& campaign, const Pose& pose)
{
    cameraNode(campaign)._setDerivedOrientation(pose.orientation);
    cameraNode(campaign)._setDerivedPosition(pose.position);
}

// The tolerance is 0.01 units on each axis and 0.0001 radians, enough for float rounding but far
// below the smallest step tested, a turn of 0.02.
bool samePose(const Pose& a, const Pose& b)
{
    return a.position.positionEquals(b.position, 1e-2f) && a.orientation.equals(b.orientation, Ogre::Radian(1e-4f));
}

// What one frame with the input does to the camera equals the operation.
void expectFrameDoes(StrategLevelModule& campaign, InputFeed& feed, const std::function<void()>& operation)
{
    const Pose start = poseOf(campaign);
    feed.frame(0.02f);
    const Pose moved = poseOf(campaign);
    // Without this check a frame that ignored the input would pass together with an operation that
    // did nothing.
    EXPECT_FALSE(samePose(start, moved));
    putBack(campaign, start);
    operation();
    // The camera is left where the operation put it, so a caller can go on to check the new
    // height.
    EXPECT_TRUE(samePose(moved, poseOf(campaign)));
}

// A click on a message box button as the event processor delivers it.
void clickBoxButton(const std::string& name)
{
    OgreExt::GuiElement* button = OgreExt::GuiManager::getSingleton().getGuiElement(name);
    // A failed ASSERT leaves this helper but not the test that called it, so the caller's own
    // checks still run.
    ASSERT_NE(nullptr, button) << name;
    for (int id : {OgreExt::MouseEvent::MOUSE_PRESSED, OgreExt::MouseEvent::MOUSE_RELEASED,
                   OgreExt::MouseEvent::MOUSE_CLICKED})
    {
        OgreExt::MouseEvent event(button, id, 0, OgreExt::InputEvent::BUTTON0_MASK, 0.5f, 0.5f,
                                  OgreExt::InputEvent::BUTTON0_MASK, 1);
        button->processEvent(&event);
    }
}

// One press of a quick key, through the key lock, as a frame sees it.
void pressOnce(InputFeed& feed, SDL_Scancode code)
{
    // An accepted quick key leaves the lock at 10, which would swallow the next press. Clearing it
    // here lets presses follow one another directly, and means that a press without effect was not
    // stopped by the lock.
    StrategLevelModule::setKeyLock(0);
    feed.key(code, true);
    feed.frame(0.02f);
    feed.key(code, false);
}

// Making a profile current changes where F5 saves: into the profile's autosave entry instead of
// data/modules/sl/save.xml.
Profile& currentPilot(StrategStagedGame& game)
{
    ProfileManager& profiles = *game.application->getProfileManager();
    Profile* pilot = profiles.createProfile(u"Pilot", true);
    profiles.setCurrentProfile(pilot);
    return *pilot;
}
}

TEST(StrategLevelModuleInput, theKeyLockRunsOutAfterTenShortFramesAndNeverAtAFrameTimeOfZero)
{
    INPUT_CAMPAIGN(game);
    struct Case
    {
        float frameTime;
        int frames;
        std::int32_t lock;
    };
    // The lock starts at 10. A frame of 0.034 s takes 1, so 9 frames leave 1 and 10 leave 0; a
    // single frame of 2.5 s takes 3 and leaves 7, which fits the time rounded up to whole steps. A
    // frame time of 0 takes nothing, and later tests use that to hold the lock still.
    for (const Case& c : {Case{0.034f, 9, 1}, Case{0.034f, 10, 0}, Case{0.9f, 10, 0}, Case{0.0f, 50, 10},
                          Case{2.5f, 1, 7}})
    {
        StrategLevelModule::setKeyLock(10);
        for (int i = 0; i < c.frames; ++i)
            feed.frame(c.frameTime);
        EXPECT_EQ(c.lock, StrategLevelModule::getKeyLock()) << c.frameTime << " × " << c.frames;
    }
    game.deactivate();
}

TEST(StrategLevelModuleInput, holdingF5SavesOncePerLockPeriod)
{
    INPUT_CAMPAIGN(game);
    const fs::path file = game.installation.path("data/modules/sl/save.xml");
    fs::remove(file);
    feed.key(SDL_SCANCODE_F5, true);
    std::vector<int> savedAt;
    // The save in frame 0 sets the lock to 10 and frames 1 to 10 take one step each, so frame 10
    // finds it at 0 and saves again, as does frame 20. The key stays down the whole time.
    for (int i = 0; i < 21; ++i)
    {
        feed.frame(0.034f);
        if (fs::exists(file))
            savedAt.push_back(i);
        // Removing the file after each frame makes its existence tell of that one frame.
        fs::remove(file);
    }
    EXPECT_EQ((std::vector<int>{0, 10, 20}), savedAt);
    game.deactivate();
}

TEST(StrategLevelModuleInput, aScrollStepIsTenTimesTheFrameFactorAndACornerScrollsTwoWays)
{
    INPUT_CAMPAIGN(game);
    StrategLevelModule& campaign = *game.campaign;
    // From an update count of 2 on, the step also depends on the average frame rate, which would
    // spoil the fixed numbers below.
    ASSERT_LT(campaign.getMainAI()->getUpdateCount(), 2u);
    // Cursor position and mouse coefficient, then the expected move in a frame of 0.025 s. An edge
    // gives 25 units at coefficient 1 and 50 at 2. A corner gives the full 25 on both axes; the
    // diagonal is not shortened to the length of a single step.
    struct Case
    {
        float x;
        float y;
        float coef;
        float sideways;
        float forward;
    };
    // Forward is measured along the view direction laid flat on the ground.
    for (const Case& c : {Case{0.0f, 0.5f, 1.0f, -25.0f, 0.0f}, Case{1.0f, 0.5f, 2.0f, 50.0f, 0.0f},
                          Case{0.5f, 0.0f, 1.0f, 0.0f, 25.0f}, Case{0.0f, 0.0f, 1.0f, -25.0f, 25.0f},
                          Case{1.0f, 1.0f, 1.0f, 25.0f, -25.0f}})
    {
        OgreExt::InputSystem::setMouseMoveCoef(c.coef);
        InputFeed::cursorAt(c.x, c.y);
        const Pose start = poseOf(campaign);
        Ogre::Vector3 ahead = start.orientation * Ogre::Vector3::NEGATIVE_UNIT_Z;
        ahead.y = 0.0f;
        // The camera looks down at the map, so flattening its view direction shortens it. Left at
        // that length, it would make the dot product report less than the 25 units really
        // travelled.
        ahead.normalise();
        const Ogre::Vector3 right = start.orientation * Ogre::Vector3::UNIT_X;
        feed.frame(0.025f);
        const Ogre::Vector3 world = campaign.getCamera()->getDerivedPosition() - start.position;
        EXPECT_NEAR(c.sideways, world.dotProduct(right), 1e-2f) << c.x << ", " << c.y;
        EXPECT_NEAR(c.forward, world.dotProduct(ahead), 1e-2f) << c.x << ", " << c.y;
        // Scrolling keeps the height; only zooming changes it.
        EXPECT_NEAR(0.0f, world.y, 1e-2f);
        putBack(campaign, start);
    }
    game.deactivate();
}

TEST(StrategLevelModuleInput, fromMinuteTwoTheScrollStepFollowsTheAverageFrameRate)
{
    INPUT_CAMPAIGN(game);
    StrategLevelModule& campaign = *game.campaign;
    float averageRate = 40.0f;
    // The source reads the local variable by reference, so each case changes the rate by assigning
    // to it.
    campaign.setFrameRateSource([&averageRate] { return averageRate; });
    // The expected step is 25 × 40 / rate: 50 at a rate of 20 and 12.5 at 80. In minute 1, and at
    // a rate of 0, where the division has no result, the plain 25 applies.
    struct Case
    {
        std::uint32_t minutes;
        float rate;
        float step;
    };
    // 40 frames a second is the rate the step is made for; before minute 2
    // the rate is not trusted, nor is a window that has counted nothing.
    for (const Case& c : {Case{2, 40.0f, 25.0f}, Case{5, 20.0f, 50.0f}, Case{5, 80.0f, 12.5f}, Case{1, 20.0f, 25.0f},
                          Case{5, 0.0f, 25.0f}})
    {
        campaign.getMainAI()->setUpdateCount(c.minutes);
        averageRate = c.rate;
        InputFeed::cursorAt(0.0f, 0.5f);
        const Pose start = poseOf(campaign);
        feed.frame(0.025f);
        // The cursor is on the left edge, so the move is along negative x.
        EXPECT_NEAR(-c.step, localMove(campaign, start.position).x, 1e-2f) << c.minutes << " min, " << c.rate;
        putBack(campaign, start);
    }
    // The lambda refers to a local variable of this test, so it is detached before that variable
    // goes out of scope.
    campaign.setFrameRateSource({});
    game.deactivate();
}

TEST(StrategLevelModuleInput, ctrlF1TogglesTheConsoleAndSwitchesTheKeyBindingsTheOtherWay)
{
    INPUT_CAMPAIGN(game);
    ASSERT_NE(nullptr, theGameConsole);
    ASSERT_NE(nullptr, theQMApp->getKeyBinder());
    KeyBinder& binder = *theQMApp->getKeyBinder();
    // Both keys stay down for the rest of the test, so the lock alone decides whether a frame
    // toggles.
    feed.key(SDL_SCANCODE_LCTRL, true);
    feed.key(SDL_SCANCODE_F1, true);
    // With console support off the shortcut does nothing at all: it does not touch the bindings or
    // start the lock.
    theGameConsole->setConsoleSupport(false);
    feed.frame(0.0f);
    EXPECT_FALSE(isConsoleVisible());
    EXPECT_TRUE(binder.isEnabled());
    EXPECT_EQ(0, StrategLevelModule::getKeyLock());

    theGameConsole->setConsoleSupport(true);
    // From hidden, lock 0 shows the console and starts the lock at 10; lock 5 leaves the console
    // shown and the lock at 5; the next two steps at 0 hide it and show it again. The bindings are
    // the opposite of the console, so typed text does not also trigger them.
    struct Step
    {
        std::int32_t lock;
        bool shown;
    };
    // A frame time of 0 keeps the lock where the step puts it.
    for (const Step& s : {Step{0, true}, Step{5, true}, Step{0, false}, Step{0, true}})
    {
        StrategLevelModule::setKeyLock(s.lock);
        feed.frame(0.0f);
        EXPECT_EQ(s.shown, isConsoleVisible()) << s.lock;
        EXPECT_EQ(!s.shown, binder.isEnabled()) << s.lock;
        EXPECT_EQ(s.lock == 0 ? 10 : s.lock, StrategLevelModule::getKeyLock());
    }
    // The last step leaves the console open and the bindings off, and both are shared beyond this
    // test.
    hideConsole();
    binder.setEnabled(true);
    game.deactivate();
}

TEST(StrategLevelModuleInput, theMiddleButtonTurnsByTheMouseAndTheKeysTurnAndZoomByTheirSteps)
{
    INPUT_CAMPAIGN(game);
    StrategLevelModule& campaign = *game.campaign;
    feed.middleButton(true);
    feed.motion(40);
    // A motion of 40 turns by -0.4, so one unit of mouse movement is 0.01 and a move to the right
    // turns negatively.
    expectFrameDoes(campaign, feed, [&] { campaign.rotateCamera(-0.4f); });
    feed.middleButton(false);
    feed.motion(0);

    feed.wheel(1);
    const float height = campaign.getCamera()->getDerivedPosition().y;
    // One notch of the wheel away from the user zooms by -120, and a negative zoom brings the
    // camera down towards the map, as the height check after it shows.
    expectFrameDoes(campaign, feed, [&] { campaign.zoomCamera(-120.0f); });
    EXPECT_LT(campaign.getCamera()->getDerivedPosition().y, height);
    feed.motion(0);

    struct Case
    {
        SDL_Scancode key;
        std::function<void()> operation;
    };
    // The comma and period keys turn by 0.02 in opposite directions; Page Up zooms in by 25, the
    // same way as a wheel notch up, and Page Down zooms out.
    const std::vector<Case> cases = {{SDL_SCANCODE_COMMA, [&] { campaign.rotateCamera(-0.02f); }},
                                     {SDL_SCANCODE_PERIOD, [&] { campaign.rotateCamera(0.02f); }},
                                     {SDL_SCANCODE_PAGEUP, [&] { campaign.zoomCamera(-25.0f); }},
                                     {SDL_SCANCODE_PAGEDOWN, [&] { campaign.zoomCamera(25.0f); }}};
    for (const Case& c : cases)
    {
        feed.key(c.key, true);
        expectFrameDoes(campaign, feed, c.operation);
        // The key is released before the next case, otherwise two operations would mix in one
        // frame.
        feed.key(c.key, false);
    }
    game.deactivate();
}

TEST(StrategLevelModuleInput, homeResetsTheCameraOnlyOnceTheLockHasRunOut)
{
    INPUT_CAMPAIGN(game);
    StrategLevelModule& campaign = *game.campaign;
    campaign.resetCamera();
    const Pose home = poseOf(campaign);
    // The camera has to be away from home first, or the check after the locked frame could not
    // tell a reset from no reset.
    campaign.centerCameraOn(Ogre::Vector3(1500, 0, 1200));
    const Pose away = poseOf(campaign);
    feed.key(SDL_SCANCODE_HOME, true);
    // The frame time of 0 keeps the lock at 5, so Home is held down but refused.
    StrategLevelModule::setKeyLock(5);
    feed.frame(0.0f);
    EXPECT_TRUE(samePose(away, poseOf(campaign)));
    StrategLevelModule::setKeyLock(0);
    feed.frame(0.0f);
    EXPECT_TRUE(samePose(home, poseOf(campaign)));
    EXPECT_EQ(10, StrategLevelModule::getKeyLock());
    game.deactivate();
}

TEST(StrategLevelModuleInput, nothingMovesTheCameraOffTheMapUnderAMessageBoxOrAnOpenPopup)
{
    INPUT_CAMPAIGN(game);
    StrategLevelModule& campaign = *game.campaign;
    struct Case
    {
        const char* blocker;
        std::function<void()> block;
        std::function<void()> unblock;
    };
    const std::vector<Case> cases = {
        {"screen 1", [&] { campaign.setScreen(1); }, [&] { campaign.setScreen(0); }},
        {"message box", [] { showMessageBox(u"Wait", 0, "MsgBox/OK"); }, [] { hideMessageBox(); }},
        {"popup", [] { getPopupMenu(nullptr); getPopupRoot()->show(); }, [] { getPopupRoot()->hide(); }}};
    // Arrow key, zoom key and a screen corner act at once, so one frame per blocker covers all
    // three ways of moving the camera.
    feed.key(SDL_SCANCODE_RIGHT, true);
    feed.key(SDL_SCANCODE_PAGEUP, true);
    InputFeed::cursorAt(0.0f, 0.0f);
    for (const Case& c : cases)
    {
        c.block();
        const Pose start = poseOf(campaign);
        feed.frame(0.025f);
        EXPECT_TRUE(samePose(start, poseOf(campaign))) << c.blocker;
        c.unblock();
    }
    // The same input without a blocker must move the camera; otherwise the cases above would pass
    // with input that never arrived.
    const Pose start = poseOf(campaign);
    feed.frame(0.025f);
    EXPECT_FALSE(samePose(start, poseOf(campaign)));
    game.deactivate();
}

TEST(StrategLevelModuleInput, whileANameIsEditedTheKeysStopButTheEdgesAndTheWheelStillMoveTheCamera)
{
    INPUT_CAMPAIGN(game);
    StrategLevelModule& campaign = *game.campaign;
    campaign.setNameEditing(true);
    feed.key(SDL_SCANCODE_RIGHT, true);
    feed.key(SDL_SCANCODE_PAGEUP, true);
    Pose start = poseOf(campaign);
    feed.frame(0.025f);
    EXPECT_TRUE(samePose(start, poseOf(campaign)));

    InputFeed::cursorAt(0.0f, 0.5f);
    feed.frame(0.025f);
    // Exactly one step to the left: the Right arrow is still held and would have cancelled or
    // changed it if it counted.
    EXPECT_NEAR(-25.0f, localMove(campaign, start.position).x, 1e-2f);
    // Back to the middle, so that the wheel alone accounts for the next change.
    InputFeed::cursorAt(0.5f, 0.5f);
    start = poseOf(campaign);
    feed.wheel(1);
    feed.frame(0.025f);
    EXPECT_LT(campaign.getCamera()->getDerivedPosition().y, start.position.y);
    campaign.setNameEditing(false);
    game.deactivate();
}

TEST(StrategLevelModuleInput, withThePassLayerOnAClickFlipsTheCellAndF5WritesAGridThatLoadsBackEqual)
{
    INPUT_CAMPAIGN(game);
    StrategLevelModule& campaign = *game.campaign;
    SLStrategMap& map = *campaign.getMap();
    map.setOption("PassMapOpt", 1);
    // The cell under the cursor is found as a click finds it: cursor offset to a point on the
    // ground, then to a grid cell, with the ground's z taking the place of y.
    const std::pair<float, float> offset = campaign.getCursorOffset();
    const Ogre::Vector3 ground = map.screenToMap(offset.first, offset.second);
    const SLGridCell cell = map.mapToGridCell(Ogre::Vector2(ground.x, ground.z));
    std::uint8_t before = 0;
    ASSERT_TRUE(map.getPassGrid().getCell(cell.x, cell.y, before));
    // A click turns a nonzero cell to 0 and a zero cell to 255. Two clicks therefore end on 255 or
    // 0, which need not be the value the cell had at the start.
    for (const std::uint8_t expected : {std::uint8_t(before != 0 ? 0 : 255), std::uint8_t(before != 0 ? 255 : 0)})
    {
        campaign.getMouseButtons()->leftPressed = true;
        feed.frame(0.02f);
        // Starts at 1, which is neither of the expected values, so a read that left it untouched
        // would fail.
        std::uint8_t value = 1;
        ASSERT_TRUE(map.getPassGrid().getCell(cell.x, cell.y, value));
        EXPECT_EQ(expected, value);
        // The frame uses the click up; otherwise the next frame would flip the cell back.
        EXPECT_FALSE(campaign.getMouseButtons()->leftPressed);
    }
    EXPECT_NE(nullptr, game.campaign->getSceneManager()->getRootSceneNode());

    const fs::path file = game.installation.path("data/maps/StrategPassMap.map");
    fs::remove(file);
    // One more click leaves an edited cell in the grid, so the file has to contain the edit and
    // not just the grid as it was loaded.
    campaign.getMouseButtons()->leftPressed = true;
    feed.frame(0.02f);
    feed.key(SDL_SCANCODE_F5, true);
    feed.frame(0.02f);
    ASSERT_TRUE(fs::exists(file));
    // The grid starts as a single cell, so its final width and height come from the file.
    ByteGrid loaded(1, 1);
    ASSERT_TRUE(loaded.load(file.string()));
    ASSERT_EQ(map.getPassGrid().getWidth(), loaded.getWidth());
    ASSERT_EQ(map.getPassGrid().getHeight(), loaded.getHeight());
    for (std::int32_t y = 0; y < loaded.getHeight(); ++y)
        for (std::int32_t x = 0; x < loaded.getWidth(); ++x)
        {
            std::uint8_t a = 0, b = 0;
            map.getPassGrid().getCell(x, y, a);
            loaded.getCell(x, y, b);
            ASSERT_EQ(a, b) << x << ", " << y;
        }
    // While the pass layer is shown, F5 writes the grid in place of the quick save.
    EXPECT_FALSE(fs::exists(game.installation.path("data/modules/sl/save.xml")));
    game.deactivate();
}

TEST(StrategLevelModuleInput, f9AsksBeforeTheQuickLoadAndCtrlSFlipsTheDebugDisplayOncePerLock)
{
    INPUT_CAMPAIGN(game);
    StrategLevelModule& campaign = *game.campaign;
    feed.key(SDL_SCANCODE_F9, true);
    feed.frame(0.02f);
    EXPECT_TRUE(msgBoxShown());
    EXPECT_EQ(10, StrategLevelModule::getKeyLock());
    hideMessageBox();
    feed.key(SDL_SCANCODE_F9, false);

    Ogre::SceneManager& scene = *campaign.getSceneManager();
    const bool shown = scene.getShowBoundingBoxes();
    feed.key(SDL_SCANCODE_LCTRL, true);
    feed.key(SDL_SCANCODE_S, true);
    // The accepted F9 left the lock at 10, which would have hidden the reason why nothing happens
    // here: debug mode is off.
    StrategLevelModule::setKeyLock(0);
    feed.frame(0.02f);
    EXPECT_EQ(shown, scene.getShowBoundingBoxes());
    campaign.setDebugMode(true);
    for (int i = 0; i < 5; ++i)
        feed.frame(0.02f);
    EXPECT_NE(shown, scene.getShowBoundingBoxes());
    campaign.setDebugMode(false);
    game.deactivate();
}

TEST(StrategLevelModuleInput, withAProfileF5SavesTheAutosaveEntryAndF9AnsweredYesLoadsItOnTheNextActivation)
{
    INPUT_CAMPAIGN(game);
    StrategLevelModule& campaign = *game.campaign;
    Profile& pilot = currentPilot(game);
    const StringW title = campaign.getText("IDS_AUTOSAVE");
    ASSERT_FALSE(title.empty());

    // Without the entry F9 neither asks nor loads.
    pressOnce(feed, SDL_SCANCODE_F9);
    EXPECT_FALSE(msgBoxShown());
    EXPECT_FALSE(campaign.getLoadTree());

    const fs::path plainSave = game.installation.path("data/modules/sl/save.xml");
    fs::remove(plainSave);
    // The date is saved as March 1942 and moved to January 1943 afterwards, so the loaded month
    // can be told from the running one.
    ASSERT_TRUE(theSLDateTime->setDate(1942, 3, 9));
    pressOnce(feed, SDL_SCANCODE_F5);
    ASSERT_TRUE(pilot.hasSave(title));
    EXPECT_FALSE(fs::exists(plainSave));
    const AttributeRef written = loadTree(pilot.getSavePath(title));
    ASSERT_TRUE(written);
    // The type is checked before the tree is treated as an object to look up its child.
    ASSERT_EQ(ATTR_OBJECT, written->typeCode());
    EXPECT_EQ("Quillmar", written->getName());
    EXPECT_TRUE(ObjectAttributeRef(written)->getChild("StrategLevelModule"));

    ASSERT_TRUE(theSLDateTime->setDate(1943, 1, 2));
    pressOnce(feed, SDL_SCANCODE_F9);
    ASSERT_TRUE(msgBoxShown());
    EXPECT_EQ(campaign.getText("IDS_LoadingWarning"),
              OgreExt::GuiManager::getSingleton().getGuiElement("MsgBox/MultiString")->getCaptionW());
    clickBoxButton("MsgBox/Yes");
    EXPECT_FALSE(msgBoxShown());
    // Yes does not load at once. It keeps the loaded tree and marks the module for another
    // activation; the next frame then returns false, and the tree is applied when the module is
    // activated again.
    EXPECT_TRUE(campaign.getLoadTree());
    EXPECT_EQ(StrategLevelModule::ACTIVATION_AGAIN, campaign.getActivationMode());
    EXPECT_FALSE(feed.frame(0.02f));
    EXPECT_EQ(StrategLevelModule::MODULE_NAME, game.activeModule());

    expectReactivationLoadsTheSavedMonth(game, 1942, 3);
}

TEST(StrategLevelModuleInput, withAProfileTheQuickKeysRestInMissionModeAndOnScreenOne)
{
    INPUT_CAMPAIGN(game);
    StrategLevelModule& campaign = *game.campaign;
    Profile& pilot = currentPilot(game);
    const StringW title = campaign.getText("IDS_AUTOSAVE");
    struct Case
    {
        const char* label;
        std::function<void(bool)> set;
    };
    const Case cases[] = {
        {"mission mode", [&campaign](bool on) { campaign.setMissionMode(on); }},
        {"screen 1", [&campaign](bool on) { campaign.setScreen(on ? 1 : 0); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        c.set(true);
        pressOnce(feed, SDL_SCANCODE_F5);
        EXPECT_FALSE(pilot.hasSave(title));
        c.set(false);
    }
    // An entry has to exist before F9 is tried, because without one F9 stays silent anyway and the
    // second loop would prove nothing.
    pressOnce(feed, SDL_SCANCODE_F5);
    ASSERT_TRUE(pilot.hasSave(title));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        c.set(true);
        pressOnce(feed, SDL_SCANCODE_F9);
        EXPECT_FALSE(msgBoxShown());
        c.set(false);
    }
    hideMessageBox();
    game.deactivate();
}

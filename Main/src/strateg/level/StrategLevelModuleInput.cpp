// The module's per-frame input: the key lock, the camera by screen edges,
// keys, wheel and middle button, the console key, the held keys of the map
// and the pass grid's editing.

#include "StrategLevelModule.h"

#include "GameConsole.h"
#include "KeyBinder.h"
#include "Log.h"
#include "MouseButtonTracker.h"
#include "QuillmarApplication.h"
#include "SLMainAI.h"
#include "SLMessageManager.h"
#include "SLPopupMenu.h"
#include "SLScreenHelpers.h"
#include "SLStrategMap.h"

#include "OgreExt/InputReader.h"
#include "OgreExt/InputSystem.h"
#include "OgreExt/KeyCode.h"

#include <OgreOverlayElement.h>
#include <OgreRenderTarget.h>
#include <OgreSceneManager.h>

#include <cmath>

// One lock for all the keys that act once per press: after F5, for instance, F9 and Home wait as
// well.
std::int32_t StrategLevelModule::msKeyLock = 0;

namespace
{
constexpr std::int32_t KEY_LOCK_FRAMES = 10;
constexpr float SCROLL_STEP = 10.0f;
// The frame rate the scroll speed is made for.
constexpr float SCROLL_FRAME_RATE = 40.0f;
constexpr int MIDDLE_BUTTON = 2;

// The popup root may not exist yet, which counts as no popup.
bool isPopupShown()
{
    const Ogre::OverlayElement* root = getPopupRoot();
    return root != nullptr && root->isVisible();
}

bool isMessageBoxUp()
{
    return theSLMessageManager != nullptr && theSLMessageManager->isMessageBoxShown();
}
}

// The cut to a whole number makes even a short frame cost one: 10 less 0.016 is 9.984 and becomes
// 9. At ordinary frame times the lock is therefore free again after ten frames.
void StrategLevelModule::countDownKeyLock(float frameTime)
{
    if (msKeyLock > 0)
        msKeyLock = std::int32_t(float(msKeyLock) - frameTime);
}

// A true answer also sets the lock, so ask for it last in a condition, after the keys have been
// found down; otherwise the lock would be spent with no key pressed.
bool StrategLevelModule::takeKeyLock()
{
    if (msKeyLock >= 1)
        return false;
    msKeyLock = KEY_LOCK_FRAMES;
    return true;
}

void StrategLevelModule::handleFrameInput(float frameTime)
{
    moveCameraByInput(frameTime);
    handleConsoleKey();
    if (!isConsoleVisible() && !mNameEditing)
        handleHeldKeys();
    // Comes before frameStarted looks at the mouse buttons, so a click used on the grid can be
    // taken away from the one-shot handler.
    editPassGrid();
}

float StrategLevelModule::averageFrameRate() const
{
    if (mFrameRateSource)
        return mFrameRateSource();
    // No window gives 0, which frameRateRatio reads as not measured.
    return mRenderWindow != nullptr ? mRenderWindow->getStatistics().avgFPS : 0.0f;
}

// A factor for the camera's steps: 80 frames a second give 0.5 and 20 give 2. It is 1 until the
// main AI has counted two updates.
float StrategLevelModule::frameRateRatio() const
{
    if (!mMainAI || mMainAI->getUpdateCount() < 2)
        return 1.0f;
    const float fps = averageFrameRate();
    // A window that has not counted its frames yet would give no step at all.
    return fps > 0.0f && std::isfinite(fps) ? SCROLL_FRAME_RATE / fps : 1.0f;
}

bool StrategLevelModule::isCameraFree() const
{
    return mScreen == 0 && !isMessageBoxUp() && !isPopupShown();
}

void StrategLevelModule::moveCameraByInput(float frameTime)
{
    if (!isCameraFree() || mInputReader == nullptr)
        return;
    // A frame time of 0 counts as factor 1, the same as 0.01 s. At 0.025 s, with ratio and mouse
    // coefficient both 1, the scroll step is 10 * 2.5 = 25.
    const float speed = (frameTime == 0.0f ? 1.0f : frameTime * 100.0f) * OgreExt::InputSystem::getMouseMoveCoef();
    const float ratio = frameRateRatio();
    scrollCamera(SCROLL_STEP * ratio * speed);
    // Taken after the scrolling, so keepCameraOverMap judges the rotation against the pose the
    // scrolling left.
    const Ogre::Vector3 position = mView.getPosition();
    const Ogre::Quaternion orientation = mView.getOrientation();
    if (mInputReader->getMouseButton(MIDDLE_BUTTON) || isKeyDown(OgreExt::KC_R) || isKeyDown(OgreExt::KC_NUMPAD0))
    {
        rotateCamera(-float(mInputReader->getMouseRelativeX()) * ratio * 0.01f);
        keepCameraOverMap(position, orientation);
    }
    zoomCamera(-float(mInputReader->getMouseRelativeZ()));
}

// The screen edges scroll always, the arrow keys not while the console takes
// the keys; corners scroll two ways at once.
void StrategLevelModule::scrollCamera(float step)
{
    const bool keys = !isConsoleVisible() && !mNameEditing;
    const std::pair<float, float> cursor = getCursorPosition();
    const SLScreenSize screen = getScreenSize();
    // The cut to whole pixels makes the first column count as the left edge: 0.001 of 800 is 0.8
    // and becomes 0. The right edge equals the width, which needs a cursor fraction of 1.
    const int x = int(cursor.first * float(screen.width));
    const int y = int(cursor.second * float(screen.height));
    const auto held = [this, keys](int key) { return keys && isKeyDown(key); };
    if (x == 0 || held(OgreExt::KC_LEFT))
        scrollCameraOnce(true, -step);
    if (x == screen.width || held(OgreExt::KC_RIGHT))
        scrollCameraOnce(true, step);
    if (y == 0 || held(OgreExt::KC_UP))
        scrollCameraOnce(false, step);
    if (y == screen.height || held(OgreExt::KC_DOWN))
        scrollCameraOnce(false, -step);
}

void StrategLevelModule::scrollCameraOnce(bool sideways, float distance)
{
    // Saved before the move, as keepCameraOverMap needs the earlier pose. Each direction is
    // checked by itself, so in a corner the second scroll starts from the corrected result of the
    // first.
    const Ogre::Vector3 position = mView.getPosition();
    const Ogre::Quaternion orientation = mView.getOrientation();
    if (sideways)
        mView.moveSideways(distance);
    else
        mView.moveAlongGround(distance);
    keepCameraOverMap(position, orientation);
    // The bases' flags follow the camera in the frame's update.
    movePanelsWithCamera();
}

void StrategLevelModule::handleConsoleKey()
{
    if (theGameConsole == nullptr || !theGameConsole->hasConsoleSupport())
        return;
    if (!isKeyDown(OgreExt::KC_LCONTROL) || !isKeyDown(OgreExt::KC_F1) || !takeKeyLock())
        return;
    KeyBinder* binder = theQMApp != nullptr ? theQMApp->getKeyBinder() : nullptr;
    const bool shown = isConsoleVisible();
    if (shown)
        hideConsole();
    else
        theGameConsole->show();
    // shown holds the state from before the switch: closing the console turns the key bindings
    // back on, opening it turns them off.
    if (binder != nullptr)
        binder->setEnabled(shown);
}

void StrategLevelModule::handleHeldKeys()
{
    if (mScreen == 0 && !isPopupShown())
        handleHeldCameraKeys();
    if (isKeyDown(OgreExt::KC_F5) && takeKeyLock())
        quickSave();
    if (isKeyDown(OgreExt::KC_F9) && takeKeyLock())
        askQuickLoad();
    // The debug mode test stands before takeKeyLock, so outside debug mode these keys do not use
    // up the lock.
    if (isKeyDown(OgreExt::KC_LCONTROL) && isKeyDown(OgreExt::KC_S) && mDebugMode && takeKeyLock()
        && mSceneManager != nullptr)
        mSceneManager->showBoundingBoxes(!mSceneManager->getShowBoundingBoxes());
}

void StrategLevelModule::handleHeldCameraKeys()
{
    for (const int key : {OgreExt::KC_COMMA, OgreExt::KC_PERIOD})
    {
        if (!isKeyDown(key))
            continue;
        const float sign = key == OgreExt::KC_COMMA ? -1.0f : 1.0f;
        // Debug mode turns the two keys into pitch, and this path skips the check against the
        // map's bounds.
        if (mDebugMode)
        {
            mView.pitch(sign);
            continue;
        }
        const Ogre::Vector3 position = mView.getPosition();
        const Ogre::Quaternion orientation = mView.getOrientation();
        rotateCamera(sign * 0.02f);
        keepCameraOverMap(position, orientation);
    }
    if (isKeyDown(OgreExt::KC_PGUP))
        zoomCamera(-25.0f);
    if (isKeyDown(OgreExt::KC_PGDOWN))
        zoomCamera(25.0f);
    // Unlike the keys above, which act in every frame they are held, a reset goes through the
    // lock.
    if (isKeyDown(OgreExt::KC_HOME) && takeKeyLock())
        resetCamera();
}

void StrategLevelModule::editPassGrid()
{
    if (mMap == nullptr || !mMap->getOption("PassMapOpt"))
        return;
    if (mMouseButtons && mMouseButtons->leftPressed)
    {
        // Cleared here so that frameStarted does not also fire the one-shot handler for this
        // click.
        mMouseButtons->leftPressed = false;
        const std::pair<float, float> offset = getCursorOffset();
        const Ogre::Vector3 ground = mMap->screenToMap(offset.first, offset.second);
        const SLGridCell cell = mMap->mapToGridCell(Ogre::Vector2(ground.x, ground.z));
        std::uint8_t value = 0;
        const bool readable = mMap->getPassGrid().getCell(cell.x, cell.y, value);
        // A passed click flips the cell: any value but 0 becomes 0, while 0 or a cell that cannot
        // be read is set to 255.
        mMap->getPassGrid().setCell(cell.x, cell.y, readable && value != 0 ? 0 : 255);
        // Toggled twice: the layer is built again from the changed grid.
        mMap->toggleOption("PassMapOpt");
        mMap->toggleOption("PassMapOpt");
    }
    // The key lock is not asked here: handleHeldKeys may have taken it for the same F5 earlier in
    // this frame, and the grid would then not be written.
    if (isKeyDown(OgreExt::KC_F5) && !mMap->getPassGrid().save(SLStrategMap::PASS_MAP_FILE))
        logError("StrategLevelModule::frameStarted",
                 std::string("Can't write the pass grid to ") + SLStrategMap::PASS_MAP_FILE);
}

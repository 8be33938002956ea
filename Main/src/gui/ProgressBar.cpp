/*
 * Builds a progress bar from a GUI template, places it on an overlay and redraws the render window
 * itself as the bar moves, so progress is seen while loading keeps the frame loop from running.
 * The setters and show mark a frame as due and go through updateProgress, which lays out the bar,
 * stores the progress and asks frameCanWait whether to draw now. Showing may also mute the sound,
 * and hiding restores it. The render window's name is shared by all bars.
 */
#include "ProgressBar.h"

#include "CloseRequest.h"
#include "GuiElementUtil.h"
#include "LoadingScreen.h"
#include "Log.h"
#include "OverlayAccess.h"
#include "QMCC.h"
#include "SoundVolumeControl.h"

#include <OgreExt/Clock.h>
#include <OgreExt/Exception.h>
#include <OgreExt/GuiManager.h>
#include <OgreExt/GuiSystem.h>
#include <OgreExt/GuiElement.h>
#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>
#include <OgreRenderSystem.h>
#include <OgreRenderWindow.h>
#include <OgreRoot.h>
#include <OgreViewport.h>

#include <vector>

namespace
{
std::string gRenderWindowName;

// Loading a battle moves the bar about a hundred times in a second or two;
// 25 frames a second of it look as smooth as all of them.
constexpr std::uint32_t GROWTH_FRAME_INTERVAL_MS = 40;

// While the loading screen covers the window, its opaque picture hides the
// scene: the loading frames then draw the overlays alone.  The scene is most
// of a frame's cost, and loading a battle draws a couple of hundred frames.
class SceneSkippedUnderLoadingScreen
{
public:
    explicit SceneSkippedUnderLoadingScreen(Ogre::RenderTarget& target)
    {
        if (!isSplashScreenVisible())
            return;
        // The mask stops scene objects but not the sky, which has its own switch. Both old values
        // are saved for each viewport, so the destructor can put back exactly what was there.
        for (unsigned short i = 0; i < target.getNumViewports(); ++i)
        {
            Ogre::Viewport* viewport = target.getViewport(i);
            mSaved.push_back({viewport, viewport->getVisibilityMask(), viewport->getSkiesEnabled()});
            viewport->setVisibilityMask(0);
            viewport->setSkiesEnabled(false);
        }
    }
    ~SceneSkippedUnderLoadingScreen()
    {
        for (const Saved& saved : mSaved)
        {
            saved.viewport->setVisibilityMask(saved.mask);
            saved.viewport->setSkiesEnabled(saved.skies);
        }
    }
    SceneSkippedUnderLoadingScreen(const SceneSkippedUnderLoadingScreen&) = delete;
    SceneSkippedUnderLoadingScreen& operator=(const SceneSkippedUnderLoadingScreen&) = delete;

private:
    struct Saved
    {
        Ogre::Viewport* viewport;
        Ogre::uint32 mask;
        bool skies;
    };
    std::vector<Saved> mSaved;
};
}

void CProgressBar::setRenderWindowName(const std::string& name)
{
    gRenderWindowName = name;
}

Ogre::RenderWindow* CProgressBar::findRenderWindow()
{
    Ogre::Root* root = Ogre::Root::getSingletonPtr();
    if (!root || !root->getRenderSystem())
        return nullptr;
    if (gRenderWindowName.empty())
        return root->getAutoCreatedWindow();
    // The cast gives null both for an unknown name and for a render target that is not a window.
    return dynamic_cast<Ogre::RenderWindow*>(root->getRenderSystem()->getRenderTarget(gRenderWindowName));
}

CProgressBar::CProgressBar(Ogre::Overlay* overlay) : mOverlay(overlay)
{
    initElements();
}

CProgressBar::CProgressBar(Ogre::Overlay* overlay, int width, int height, float x, float y) : mOverlay(overlay)
{
    // Size comes before position: a coordinate of 0 asks for centring, which is worked out once
    // from the size the bar has at that moment.
    initElements();
    setWidth(width);
    setHeight(height);
    setPosition(x, y);
}

void CProgressBar::initElements()
{
    if (!mOverlay)
        return;
    OgreExt::GuiManager& gui = OgreExt::GuiManager::getSingleton();
    // The unique name becomes the prefix of the template's inner elements, which lets several bars
    // exist at once and lets the parts be found below.
    const std::string name = QMCC::makeUniqueNumberedName(QMCC::NEXT_NAME);
    OgreExt::GuiElement* back = nullptr;
    try
    {
        OgreExt::ScopedSilentMode quiet;
        back = gui.createGuiElementFromTemplate("Common/ProgressBarBack", "BorderPanel", name);
    }
    catch (const Ogre::Exception&)
    {
    }
    if (!back)
    {
        logError("CProgressBar::initElements", "can not create progressbar back!!!");
        return;
    }
    Ogre::OverlayElement* bar = findOverlayElement(name + "/Common/ProgressBar");
    Ogre::OverlayElement* info = findOverlayElement(name + "/Common/ProgressBarInfo");
    if (!bar || !info)
    {
        logError("CProgressBar::initElements", "can not create progressbar!!!");
        // The members are set only once all three parts are found; until then the half-made tree
        // is destroyed here, since nothing else refers to it.
        destroyGuiElementTree(back->getOverlayElement());
        return;
    }
    mBack = back->getOverlayElement();
    mBar = bar;
    mInfo = info;
    mInfo->hide();
    if (OgreExt::GuiSystem* system = OgreExt::GuiSystem::getSingletonPtr())
        system->add2D(mOverlay, mBack);
    else
        mOverlay->add2D(static_cast<Ogre::OverlayContainer*>(mBack));
}

// Sets the progress to value times the scale, or with add moves it on by that much: at progress
// 0.3 and scale 0.4, adding 0.5 gives 0.3 + 0.2 = 0.5. Layout and progress are updated even when
// no frame is drawn.
void CProgressBar::updateProgress(float value, bool add, bool fullWidth)
{
    if (!hasElements())
        return;
    const float before = mProgress;
    if (mInfo)
    {
        if (mInfo->getCaption().empty())
            mInfo->hide();
        else
            mInfo->show();
    }
    if (mCentreHorizontally || mCentreVertically)
    {
        Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
        if (mCentreHorizontally)
            mBack->setLeft(Ogre::Real(overlays.getViewportWidth() / 2) - mBack->getWidth() / 2);
        if (mCentreVertically)
            mBack->setTop(Ogre::Real(overlays.getViewportHeight() / 2) - mBack->getHeight() / 2);
        // Centring is done once per request, so a later change of size does not centre the bar
        // again.
        mCentreHorizontally = false;
        mCentreVertically = false;
    }
    // The bar's left margin is kept on both sides. A back 400 wide with the bar at 4 leaves 392,
    // times 0.985 is 386.12, so half progress is about 193 pixels wide.
    float usable = mBack->getWidth() - 2 * mBar->getLeft();
    if (!fullWidth)
        usable *= 0.985f;
    float fraction = value * mScale + (add ? mProgress : 0.0f);
    if (fraction > 1.0f)
        fraction = 1.0f;
    // A bar narrower than one pixel counts as empty, and the stored progress becomes 0 with it.
    if (usable * fraction < 1.0f)
        fraction = 0.0f;
    mBar->setWidth(usable * fraction);
    mProgress = fraction;

    // Once the game is asked to close, loading only hurries to its end, where
    // the frame loop closes the game: drawing its steps would delay that.
    if (isCloseRequested())
        return;
    Ogre::RenderWindow* window = findRenderWindow();
    if (!window)
        QM_THROW(7, "Cannot find render window!!!", "CProgressBar::updateProgress");
    if (frameCanWait(before))
        return;
    // Lives until the end of the function, so the viewports get their settings back right after
    // this one frame, also if drawing throws.
    const SceneSkippedUnderLoadingScreen covered(*window);
    window->update();
}

// Tells whether this update's frame may be left out. A forced draw or a shrinking bar never waits;
// growth waits until 40 ms after the last growth frame. With one drawn at 1000, an update at 1030
// waits and one at 1040 draws. A skipped step is not lost, as the bar already has its new width
// and the next frame shows it.
bool CProgressBar::frameCanWait(float before)
{
    const bool mustDraw = mMustDraw || mProgress < before;
    mMustDraw = false;
    if (mustDraw)
    {
        // Forgets the last growth frame, so the first growth after a forced draw is shown at once.
        mGrowthDrawn = false;
        return false;
    }
    const std::uint32_t now = OgreExt::Clock::getTickCount();
    // The unsigned difference stays right when the tick counter wraps: from 4294967290 to 10 it
    // gives 16.
    if (mGrowthDrawn && now - mGrowthDrawnAt < GROWTH_FRAME_INTERVAL_MS)
        return true;
    // An update that changed nothing draws (a caller may want the screen
    // shown now) without holding back the growth after it.
    if (mProgress > before)
    {
        mGrowthDrawn = true;
        mGrowthDrawnAt = now;
    }
    return false;
}

void CProgressBar::show()
{
    if (!hasElements())
        return;
    mBack->show();
    // Without this the unchanged progress could be taken for a frame that can wait, and the bar
    // would not appear yet.
    mMustDraw = true;
    updateProgress(mProgress, false, false);
    if (mSilencesSound)
        if (SoundVolumeControl* sound = getSoundVolumeControl())
        {
            // Saved before muting, as hide needs this value to restore the volume.
            mSavedSoundVolume = sound->getSoundVolume();
            sound->setSoundVolume(0.0f);
        }
}

void CProgressBar::hide()
{
    if (!hasElements())
        return;
    // Tested before the back is hidden below: a second hide finds it invisible and does not
    // overwrite a volume set in the meantime.
    if (mBack->isVisible() && mSilencesSound)
        if (SoundVolumeControl* sound = getSoundVolumeControl())
            sound->setSoundVolume(mSavedSoundVolume);
    mBack->hide();
    // The next show starts from an empty bar with an unscaled step.
    mProgress = 0.0f;
    mScale = 1.0f;
}

bool CProgressBar::isVisible() const
{
    return hasElements() && mBack->isVisible();
}

void CProgressBar::setInfoText(const StringW& text)
{
    if (OgreExt::GuiElement* info = OgreExt::GuiElement::from(mInfo))
    {
        // Only a changed text forces a frame, and an earlier request is kept. Nothing is drawn
        // here; the next updateProgress draws, and also shows or hides the text element depending
        // on whether its caption is empty.
        mMustDraw = mMustDraw || info->getCaptionW() != text;
        info->setCaptionW(text);
    }
}

StringW CProgressBar::getInfoText() const
{
    const OgreExt::GuiElement* info = OgreExt::GuiElement::from(mInfo);
    return info != nullptr ? info->getCaptionW() : StringW();
}

void CProgressBar::setWidth(int width)
{
    if (!hasElements())
        return;
    mBack->setWidth(Ogre::Real(width));
    // The side margin is a hundredth of the width, at least 2 pixels: 4 for a width of 400, 2 for
    // 150.
    mBar->setLeft(Ogre::Real(width >= 200 ? width / 100 : 2));
    mMustDraw = true;
    updateProgress(mProgress, false, false);
}

void CProgressBar::setHeight(int height)
{
    if (!hasElements())
        return;
    mBack->setHeight(Ogre::Real(height));
    // The bar takes about two thirds of the height, with a sixth above it: a height of 24 gives a
    // bar of 16 at top 4, leaving 4 below.
    mBar->setHeight(Ogre::Real(height - height / 3));
    mBar->setTop(Ogre::Real(height / 6));
    mMustDraw = true;
    updateProgress(mProgress, false, false);
}

void CProgressBar::setPosition(float x, float y)
{
    if (!hasElements())
        return;
    // Zero means centred on that axis, not the screen's edge. The flag is carried out by the
    // updateProgress call below.
    if (x != 0.0f)
        mBack->setLeft(x);
    else
        mCentreHorizontally = true;
    if (y != 0.0f)
        mBack->setTop(y);
    else
        mCentreVertically = true;
    mMustDraw = true;
    updateProgress(mProgress, false, false);
}

void CProgressBar::setDimensions(int width, int height)
{
    // Each of the two calls forces its own frame.
    setWidth(width);
    setHeight(height);
}

void CProgressBar::setVisible(bool visible)
{
    if (visible)
        show();
    else
        hide();
}

void CProgressBar::destroyElements()
{
    if (!mBack)
        return;
    // Hidden first, while the elements still exist, so that a muted sound gets its volume back.
    hide();
    if (OgreExt::GuiSystem* system = OgreExt::GuiSystem::getSingletonPtr())
        system->remove2D(mOverlay, mBack);
    else if (mOverlay)
        mOverlay->remove2D(static_cast<Ogre::OverlayContainer*>(mBack));
    // Done after the back has left the overlay, which would otherwise keep a pointer to a
    // destroyed element. Bar and text belong to the same tree, so all three pointers are cleared,
    // and a second call returns at the top.
    destroyGuiElementTree(mBack);
    mBack = mBar = mInfo = nullptr;
}

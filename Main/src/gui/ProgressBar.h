#pragma once

#include "ScriptTarget.h"
#include "TextConvert.h"

#include <cstdint>
#include <string>

namespace Ogre
{
class Overlay;
class OverlayElement;
class RenderWindow;
}

// The progress bar of loading screens: a frame ("BorderPanel" from the
// template "Common/ProgressBarBack"), the growing bar and an info text, made
// on demand and added to an overlay.  Updates render frames of the main render
// window at once, so the bar moves while loading code blocks the main loop;
// a bar that only grew waits for a later update when one was drawn moments
// before (OgreExt::Clock), since each frame costs as much as a game frame on
// a slow renderer.  A bar whose elements could not be made ignores every call.
// Scripts hold bars as script objects, which tell a destroyed bar by its life
// token.  Main thread only.
class CProgressBar : public ScriptTarget
{
public:
    // Names the render window every update draws; empty: the engine's first
    // auto-created window.
    static void setRenderWindowName(const std::string& name);
    // Null when the engine has no such window.
    static Ogre::RenderWindow* findRenderWindow();

    explicit CProgressBar(Ogre::Overlay* overlay);
    // Sizes in pixels; a position of 0 centres on that axis.
    CProgressBar(Ogre::Overlay* overlay, int width, int height, float x, float y);
    ~CProgressBar() = default;
    CProgressBar(const CProgressBar&) = delete;
    CProgressBar& operator=(const CProgressBar&) = delete;

    bool hasElements() const { return mBack && mBar; }

    // Sets the bar to value × the current maximum, added to the present
    // progress with `add`, at most 1; without `fullWidth` the bar stops 1.5 %
    // short of the frame's end.  Renders the main render window (unless the
    // bar only grew since a frame drawn within the last 40 ms): the engine
    // exception 7 when there is none.
    void updateProgress(float value, bool add, bool fullWidth);
    float getProgress() const { return mProgress; }

    void show();
    // Resets progress to 0 and the maximum to 1.
    void hide();
    bool isVisible() const;

    void setInfoText(const StringW& text);
    // The line of text under the bar; empty before the elements exist.
    StringW getInfoText() const;
    void setWidth(int width);
    void setHeight(int height);
    void setPosition(float x, float y);

    // Factor applied to every new value ("set_current_max").
    void setCurrentMax(float scale) { mScale = scale; }
    float getCurrentMax() const { return mScale; }
    // What scripts call: an update that never fills the last 1.5 %.
    void scriptUpdateProgress(float value, bool add) { updateProgress(value, add, false); }
    void setDimensions(int width, int height);
    void setVisible(bool visible);

    // The tactical level's loading bar silences sound effects while shown.
    void setSilencesSound(bool silences) { mSilencesSound = silences; }

    // Hides the bar, takes the frame out of the overlay and destroys it.
    void destroyElements();

    Ogre::OverlayElement* getBackElement() const { return mBack; }
    Ogre::OverlayElement* getBarElement() const { return mBar; }
    Ogre::OverlayElement* getInfoElement() const { return mInfo; }

private:
    void initElements();
    // Whether this update's frame can be left to a later one; `before` is the
    // progress the update started from.
    bool frameCanWait(float before);

    Ogre::OverlayElement* mBack = nullptr;
    Ogre::OverlayElement* mBar = nullptr;
    Ogre::OverlayElement* mInfo = nullptr;
    float mProgress = 0.0f;
    Ogre::Overlay* mOverlay = nullptr;
    bool mCentreHorizontally = false;
    bool mCentreVertically = false;
    float mScale = 1.0f;
    bool mSilencesSound = false;
    float mSavedSoundVolume = 0.0f;
    // Set by what changes more than the bar's length: the next update draws.
    bool mMustDraw = true;
    bool mGrowthDrawn = false;
    std::uint32_t mGrowthDrawnAt = 0;
};

#pragma once

#include "TextConvert.h"

#include <cstdint>
#include <string>

namespace Ogre
{
class OverlayContainer;
}

namespace OgreExt
{
class TextAreaGuiElement;
}

// The hint that follows the mouse over the strategic map: a panel
// ("SL/GameHint") with one text area ("SL/GameHint/Hint") made from a
// template in an overlay.  A text waits until the cursor has
// rested 500 ms away from any overlay element, then shows above and right of
// the cursor (left of it at the right edge, below it at the top edge); any
// cursor move hides it.  Reached through theSLGameHint.  Times come from
// OgreExt::Clock.  Main thread only.
class SLGameHint
{
public:
    static constexpr std::uint32_t DELAY_MS = 500;
    static constexpr int WIDTH_LIMIT = 300;

    // A missing template or overlay is logged and leaves a hint that never
    // shows.  Sets theSLGameHint; the destructor destroys the panel and clears it.
    SLGameHint(const std::string& overlayName, const std::string& templateName);
    ~SLGameHint();
    SLGameHint(const SLGameHint&) = delete;
    SLGameHint& operator=(const SLGameHint&) = delete;

    // The same text again changes nothing; a new one hides the hint and waits.
    void setText(const StringW& text);
    void hide();
    // Once per frame, with the cursor element's relative position.
    void update(float x, float y);

    enum State
    {
        HIDDEN = 0,
        SHOWN = 1,
        WAITING = 2
    };
    State getState() const { return mState; }
    const StringW& getText() const { return mCaption; }
    Ogre::OverlayContainer* getPanel() const { return mPanel; }

private:
    Ogre::OverlayContainer* mPanel = nullptr;
    OgreExt::TextAreaGuiElement* mText = nullptr;
    std::uint32_t mSetTime = 0;
    State mState = HIDDEN;
    StringW mCaption;
    float mLastX = -1;
    float mLastY = -1;
};

extern SLGameHint* theSLGameHint;

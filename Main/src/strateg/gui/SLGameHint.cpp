/*
 * Shows one hint box beside the cursor after the mouse has rested. setText measures the text,
 * sizes the box and starts the wait; update, given the cursor position as fractions of the screen,
 * shows the box after the delay or hides it on movement. The state goes from HIDDEN to WAITING to
 * SHOWN. If the box could not be built, mPanel and mText are both null and only the state is
 * tracked.
 */
#include "SLGameHint.h"

#include "GuiElementUtil.h"
#include "Log.h"
#include "SLScreenHelpers.h"

#include <OgreExt/Clock.h>
#include <OgreExt/CursorOverlay.h>
#include <OgreExt/GuiManager.h>
#include <OgreExt/PanelGuiElement.h>
#include <OgreExt/TextAreaGuiElement.h>

#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>

#include <exception>

SLGameHint* theSLGameHint = nullptr;

namespace
{
const char* const HINT_PANEL = "SL/GameHint";
const char* const HINT_TEXT = "SL/GameHint/Hint";
}

SLGameHint::SLGameHint(const std::string& overlayName, const std::string& templateName)
{
    theSLGameHint = this;
    if (Ogre::OverlayManager::getSingletonPtr() == nullptr)
    {
        logError("SLGameHint::SLGameHint", "no overlay system");
        return;
    }
    Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
    Ogre::Overlay* overlay = overlays.getByName(overlayName);
    // The panel's name can be taken only once, so a second hint stops here without a box.
    if (overlay == nullptr || !overlays.hasOverlayElement(templateName, true) || overlays.hasOverlayElement(HINT_PANEL))
    {
        logError("SLGameHint::SLGameHint", "no overlay '" + overlayName + "' or template '" + templateName
                                               + "', or a hint exists already");
        return;
    }
    try
    {
        Ogre::OverlayElement* panel =
            OgreExt::GuiManager::getSingleton().createGuiElementFromTemplate(templateName, "", HINT_PANEL)
                ->getOverlayElement();
        mPanel = dynamic_cast<Ogre::OverlayContainer*>(panel);
        mText = overlays.hasOverlayElement(HINT_TEXT)
                    ? dynamic_cast<OgreExt::TextAreaGuiElement*>(overlays.getOverlayElement(HINT_TEXT))
                    : nullptr;
        if (mPanel == nullptr || mText == nullptr)
        {
            logError("SLGameHint::SLGameHint", "the template '" + templateName + "' is no panel with a text 'Hint'");
            // Taken down again, so that the panel's name does not stay in use and block a later
            // attempt.
            destroyGuiElementTree(panel);
            mPanel = nullptr;
            mText = nullptr;
            return;
        }
        mPanel->hide();
        overlay->add2D(mPanel);
    }
    catch (const std::exception& e)
    {
        logError("SLGameHint::SLGameHint", e.what());
        mPanel = nullptr;
        mText = nullptr;
    }
}

SLGameHint::~SLGameHint()
{
    destroyGuiElementTree(mPanel);
    theSLGameHint = nullptr;
}

void SLGameHint::setText(const StringW& text)
{
    if (mState != HIDDEN)
    {
        // Repeating the same text neither restarts the delay nor makes a shown box flicker.
        if (text == mCaption)
            return;
        hide();
    }
    mCaption = text;
    mState = WAITING;
    if (mText == nullptr)
        return;
    mText->setWidth(Ogre::Real(WIDTH_LIMIT));
    mText->setCaptionW(text);
    Ogre::Real width = 0;
    Ogre::Real height = 0;
    mText->getApproxTextBox(text, width, height);
    if (width > WIDTH_LIMIT)
        width = WIDTH_LIMIT;
    // A line wider than the limit breaks at its words; the box grows by the
    // lines that makes, measured at the width the text area wraps at.
    mText->setWordWrapMode(true);
    height = mText->getHeightBoxWithFixWidth(text, width + 3);
    // A text 80 wide, if under the limit, gets a text area of 83 and a panel of 86.
    mText->setDimensions(width + 3, height + 4);
    mPanel->setDimensions(width + 6, height + 5);
    mSetTime = OgreExt::Clock::getTickCount();
    if (auto* tiled = dynamic_cast<OgreExt::PanelGuiElement*>(mPanel))
        tiled->setNeedTiling(true);
}

void SLGameHint::hide()
{
    mState = HIDDEN;
    if (mPanel != nullptr)
        mPanel->hide();
}

void SLGameHint::update(float x, float y)
{
    if (mState != HIDDEN && (x != mLastX || y != mLastY))
    {
        mLastX = x;
        mLastY = y;
        // Movement cancels a waiting hint as well as a shown one, and only a new setText starts
        // the next.
        hide();
        return;
    }
    mLastX = x;
    mLastY = y;
    if (mState != WAITING || mPanel == nullptr)
        return;
    // A GUI element under the cursor merely holds the hint back: the state stays WAITING and the
    // next update tries again.
    if (OgreExt::Clock::getTickCount() - mSetTime < DELAY_MS || findElementUnderCursor() != nullptr)
        return;
    const SLScreenSize screen = getScreenSize();
    const float width = float(screen.width);
    const float height = float(screen.height);
    float px = x * width + 1;
    const float py = y * height - 1;
    float top = py - mPanel->getHeight();
    const OgreExt::CursorOverlay* cursorOverlay = OgreExt::CursorOverlay::getSingletonPtr();
    const Ogre::OverlayElement* cursor = cursorOverlay != nullptr ? cursorOverlay->getCursorGui() : nullptr;
    // The cursor element is relative: its size is scaled to pixels here.
    const float cursorWidth = cursor != nullptr ? cursor->getWidth() * width : 0;
    const float cursorHeight = cursor != nullptr ? cursor->getHeight() * height : 0;
    // The box normally sits to the right of the cursor and above it. On a screen 800 wide, with px
    // 781, a panel of 100 and a cursor of 32, it would reach 881, so it moves left to 649.
    if (width <= px + mPanel->getWidth())
        px = px - cursorWidth - mPanel->getWidth();
    // With py 10 and a panel 25 high the top would be -15, so the box goes below the cursor
    // instead.
    if (top < 0)
        top = py + cursorHeight;
    mPanel->setPosition(px, top);
    mPanel->show();
    mState = SHOWN;
}

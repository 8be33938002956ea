/*
 * Shows a tooltip for the GUI element under the cursor once the mouse has rested for a set delay.
 * Each frame, frameStarted() asks extractToolTip() for content, checks that the cursor is still
 * over the source element, and after the delay passes the content to showToolTip(). Any mouse
 * movement goes through hideToolTip(), which also restarts the delay. The content is either this
 * panel, filled from the source's own text, or an element supplied by the source's listener. The
 * source is remembered by name and looked up again at each use.
 */
#include "QMGuiCtrls/CTooltipGuiElement.h"

#include "OgreExt/LayerLog.h"

#include <OgreExt/Clock.h>
#include <OgreExt/CursorOverlay.h>
#include <OgreExt/FrameHub.h>
#include <OgreExt/GuiSystem.h>
#include <OgreExt/MouseEvent.h>
#include <OgreExt/TextAreaGuiElement.h>
#include <OgreExt/ToolTipListener.h>
#include <OgreExt/WideText.h>

#include <OgreException.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>

#include <algorithm>

namespace QM
{
namespace
{
// Border between the text and the tooltip's edge, in pixels.
constexpr Ogre::Real MARGIN = 4;

Ogre::Real viewWidth()
{
    return Ogre::Real(Ogre::OverlayManager::getSingleton().getViewportWidth());
}

Ogre::Real viewHeight()
{
    return Ogre::Real(Ogre::OverlayManager::getSingleton().getViewportHeight());
}

// Only GMM_PIXELS counts as pixels; the relative modes are both handled as fractions of the
// viewport.
bool inPixels(const Ogre::OverlayElement* element)
{
    return element->getMetricsMode() == Ogre::GMM_PIXELS;
}
}

CCmdString<CTooltipGuiElement> CTooltipGuiElement::msCmdSelectMaterialName(
    &CTooltipGuiElement::getTextAreaTemplateName, &CTooltipGuiElement::setTextAreaTemplateName);
CCmdReal<CTooltipGuiElement> CTooltipGuiElement::msCmdShowDelay(&CTooltipGuiElement::getShowDelay,
                                                                &CTooltipGuiElement::setShowDelay);

CTooltipGuiElement::CTooltipGuiElement(const Ogre::String& name)
    : CContainerHelper<OgreExt::BorderPanelGuiElement>(name), mLastReset(OgreExt::Clock::getTickCount())
{
    createParamDictionary("CTooltipGuiElement");
    // The frame hub runs the game's listeners in a fixed order; a template
    // is told apart in `frameStarted` (the flag is set after construction).
    if (OgreExt::FrameHub* hub = OgreExt::FrameHub::getSingletonPtr())
        hub->addFrameListener(this);
    hideToolTip();
}

CTooltipGuiElement::~CTooltipGuiElement()
{
    // Withdraw from the GUI system while still whole: its own notice comes from
    // the element base's destructor, when the mouse-listener part of this
    // object is already destroyed and must no longer be handed to a target.
    OgreExt::GuiSystem* gui = OgreExt::GuiSystem::getSingletonPtr();
    // Withdraws only its own registration, so destroying a template or a replaced tooltip leaves
    // the current one in place.
    if (gui != nullptr && gui->getTooltipListener() == static_cast<OgreExt::MouseMotionListener*>(this))
        gui->setTooltipGui(nullptr, nullptr);
    // The hub is asked for again rather than remembered, since it may have gone before this
    // element.
    if (OgreExt::FrameHub* hub = OgreExt::FrameHub::getSingletonPtr())
        hub->removeFrameListener(this);
}

const Ogre::String& CTooltipGuiElement::getTypeName() const
{
    static const Ogre::String typeName(TypeName);
    return typeName;
}

void CTooltipGuiElement::addParams(Ogre::ParamDictionary* dictionary)
{
    dictionary->addParameter(
        Ogre::ParameterDef("text_area", "Template name for displaying the tooltip.", Ogre::PT_STRING),
        &msCmdSelectMaterialName);
    dictionary->addParameter(
        Ogre::ParameterDef("tooltip_delay",
                           "Time for delay between user is stoping the mouse and displaying the tooltip.",
                           Ogre::PT_REAL),
        &msCmdShowDelay);
}

void CTooltipGuiElement::uninitialise()
{
    CContainerHelper<OgreExt::BorderPanelGuiElement>::uninitialise();
    destroy(mTextArea);
}

// Takes seconds and keeps whole milliseconds, so 0.5 is stored as 500 and read back as 0.5. Zero,
// negative and NaN values all give no delay, and a fraction of a millisecond is dropped.
void CTooltipGuiElement::setShowDelay(Ogre::Real seconds)
{
    mShowDelayMs = seconds > 0 ? std::uint32_t(seconds * 1000) : 0;
}

Ogre::Real CTooltipGuiElement::getShowDelay() const
{
    return Ogre::Real(mShowDelayMs) * 0.001f;
}

// Replaces the text area with a new instance of the named template. If the template can't be made,
// the name is still stored but mTextArea is null; setCaption() then stops after the base class
// call and layout() does nothing.
void CTooltipGuiElement::setTextAreaTemplateName(const Ogre::String& name)
{
    destroy(mTextArea);
    mTextAreaTemplate = name;
    try
    {
        mTextArea = create(name, "", "/TextArea", this);
    }
    catch (const Ogre::Exception& e)
    {
        OgreExt::LayerLog::warning("CTooltipGuiElement::setTextAreaTemplateName",
                           "cannot make the text area from '" + name + "': " + e.getDescription());
        mTextArea = nullptr;
    }
}

// Sizes the panel to its text: the text is measured unwrapped first, and only if it is wider than
// half the screen is it wrapped and perhaps narrowed. extractToolTip() must have set mShownForName
// before this, because the room beside the source limits the width.
void CTooltipGuiElement::setCaption(const Ogre::DisplayString& text)
{
    CContainerHelper<OgreExt::BorderPanelGuiElement>::setCaption(text);
    auto* area = dynamic_cast<OgreExt::TextAreaGuiElement*>(mTextArea);
    // The cast already turns a missing text area into null. The type name must match as well, so
    // an element derived from the text area under another type name is not used.
    if (area == nullptr || area->getTypeName() != OgreExt::TextAreaGuiElement::TYPE_NAME)
        return;
    const OgreExt::StringW wide = OgreExt::WideText::fromDisplay(text);
    // Wrapping may still be on from an earlier, longer caption and would spoil the single-line
    // measurement.
    area->setWordWrapMode(false);
    area->updateGeometry();
    Ogre::Real w = 0;
    Ogre::Real h = 0;
    area->getApproxTextBox(wide, w, h);
    const Ogre::Real screenWidth = viewWidth();
    if (w > screenWidth / 2)
    {
        // With no source element, half the screen is the limit for text that doesn't fit on the
        // screen: on a 1000-pixel screen, text 1200 wide becomes 500 - 4 = 496, while text 600
        // wide keeps its width.
        Ogre::Real leftSpace = screenWidth / 2;
        Ogre::Real rightSpace = screenWidth / 2;
        Ogre::Real rightEdge = 0;
        if (OgreExt::GuiElement* shownFor = getShownFor())
        {
            Ogre::OverlayElement* source = shownFor->getOverlayElement();
            leftSpace = source->_getDerivedLeft() * (inPixels(source) ? screenWidth : 1);
            rightEdge = leftSpace + source->getWidth();
            rightSpace = screenWidth - rightEdge;
        }
        area->setWordWrapMode(true);
        area->updateGeometry();
        // Narrows only when the text fits neither right nor left of the source. On a 1000-pixel
        // screen with a pixel-metric source from 300 to 400, text 600 wide needs 1004 on the right
        // and 604 on the left, so it becomes 600 - 4 = 596.
        if (rightEdge + w + MARGIN > screenWidth && w + MARGIN > leftSpace)
            w = std::max(leftSpace, rightSpace) - MARGIN;
        // The height has to be measured again, since the first one was for unwrapped text.
        h = area->getHeightBoxWithFixWidth(wide, w);
    }
    setDimensions(w + MARGIN, h + MARGIN);
    area->setCaption(text);
    doLayout();
    area->updateGeometry();
}

void CTooltipGuiElement::layout()
{
    if (mTextArea == nullptr)
        return;
    // The text starts 2 pixels in and its area runs to the panel's right edge: a panel 600 wide
    // gives an area 598 wide.
    mTextArea->setPosition(2, 0);
    mTextArea->setDimensions(getWidth() - 2, getHeight());
}

// Finds the source by name, so an element destroyed since the last call yields null instead of a
// dangling pointer. The stale name is cleared at the same time.
OgreExt::GuiElement* CTooltipGuiElement::getShownFor()
{
    if (mShownForName.empty())
        return nullptr;
    Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
    if (!overlays.hasOverlayElement(mShownForName))
    {
        mShownForName.clear();
        return nullptr;
    }
    return OgreExt::GuiElement::from(overlays.getOverlayElement(mShownForName));
}

// Walks from the element under the mouse up through its parents to the first one with a tooltip
// text or a tooltip listener, so a child without either inherits its container's tooltip.
OgreExt::GuiElement* CTooltipGuiElement::getTooltipSource()
{
    OgreExt::GuiSystem* gui = OgreExt::GuiSystem::getSingletonPtr();
    if (gui == nullptr)
        return nullptr;
    for (Ogre::OverlayElement* element = gui->pickElementAt(mMouseX, mMouseY, true); element != nullptr;
         element = element->getParent())
    {
        OgreExt::GuiElement* candidate = OgreExt::GuiElement::from(element);
        if (candidate == nullptr)
            continue;
        // A lone "|" blocks the search: an element carrying it shows no tooltip even if its
        // container has one.
        if (candidate->getToolTip() == u"|")
            return nullptr;
        if (!candidate->getToolTip().empty() || candidate->getToolTipSource() != nullptr)
            return candidate;
    }
    return nullptr;
}

// Returns the element to show for the source under the mouse, or null if there is no visible
// source or its tooltip is already up. Until something is shown it returns content on every frame,
// which lets frameStarted() wait out the delay.
OgreExt::GuiElement* CTooltipGuiElement::extractToolTip()
{
    OgreExt::GuiElement* source = getTooltipSource();
    if (source == nullptr || !source->getOverlayElement()->isVisible())
        return nullptr;
    if (getShownElement() != nullptr && source == getShownFor())
        return nullptr;
    // Must come before setCaption(), which reads the source through getShownFor() to work out the
    // available width.
    mShownForName = source->getOverlayElement()->getName();
    if (OgreExt::ToolTipListener* listener = source->getToolTipSource())
        return listener->getToolTipElement(source);
    setCaption(OgreExt::WideText::toDisplay(source->getToolTip()));
    return this;
}

// Also called when nothing is shown: the delay restarts before the early return, so each mouse
// movement postpones the tooltip.
void CTooltipGuiElement::hideToolTip()
{
    mLastReset = OgreExt::Clock::getTickCount();
    OgreExt::GuiElement* shown = getShownElement();
    // The record is cleared before the listener is told, so its callback runs with no tooltip
    // recorded as shown.
    mShown = nullptr;
    mShownLife.reset();
    if (shown == nullptr)
        return;
    shown->getOverlayElement()->hide();
    OgreExt::GuiElement* shownFor = getShownFor();
    if (shownFor != nullptr && shownFor->getToolTipSource() != nullptr)
        shownFor->getToolTipSource()->toolTipHidden(shownFor, shown);
}

// Places and shows the element with its top left corner at x, y, moving or narrowing it to stay on
// the screen. x, y and height come in pixels or viewport fractions, as the flag says, and are
// first converted to the units of the shown element.
void CTooltipGuiElement::showToolTip(OgreExt::GuiElement* element, Ogre::Real x, Ogre::Real y,
                                     Ogre::Real height, bool pixels)
{
    mShown = element;
    // The element may belong to a listener, which can destroy it at any time, so a weak life token
    // is kept beside the pointer.
    mShownLife = element != nullptr ? element->getLifeToken() : std::weak_ptr<const void>();
    if (element == nullptr)
        return;
    Ogre::OverlayElement* shown = element->getOverlayElement();
    const bool shownInPixels = inPixels(shown);
    if (shownInPixels && !pixels)
    {
        x *= viewWidth();
        y *= viewHeight();
        height *= viewHeight();
    }
    else if (!shownInPixels && pixels)
    {
        x /= viewWidth();
        y /= viewHeight();
        height /= viewHeight();
    }
    const Ogre::Real screenWidth = shownInPixels ? viewWidth() : 1;
    const Ogre::Real screenHeight = shownInPixels ? viewHeight() : 1;
    OgreExt::GuiElement* shownFor = getShownFor();
    Ogre::Real leftSpace = 0;
    Ogre::Real rightSpace = 0;
    if (shownFor != nullptr)
    {
        Ogre::OverlayElement* source = shownFor->getOverlayElement();
        const Ogre::Real toUnits = shownInPixels ? screenWidth : 1;
        leftSpace = source->_getDerivedLeft() * toUnits;
        rightSpace = screenWidth - leftSpace - source->_getRelativeWidth() * toUnits;
    }
    const Ogre::Real width = shown->getWidth();
    if (shownFor != nullptr && shownFor->getToolTipMode() == OgreExt::GuiElement::TTM_BESIDE_ELEMENT)
    {
        const Ogre::Real margin = shownInPixels ? MARGIN : MARGIN / viewWidth();
        if (width + x > screenWidth)
        {
            // Takes the left side if the tooltip fits there whole, otherwise narrows it into the
            // roomier side. On a 1000-pixel screen with a source from 700 to 800, a tooltip 300
            // wide moves to x = 400; one 750 wide shrinks to 696 at x = 4 and ends at the source's
            // left edge.
            if (width <= leftSpace)
                x = leftSpace - width;
            else if (leftSpace > rightSpace)
            {
                shown->setWidth(leftSpace - margin);
                x = margin;
            }
            else
                shown->setWidth(rightSpace - margin);
        }
    }
    else if (width + x > screenWidth)
        x = screenWidth - width;
    // Flips the tooltip above the cursor when it would run off the bottom. On a screen 600 high,
    // with the cursor's top at 580 and its height 32, y arrives as 612; a tooltip 40 high goes to
    // 612 - 32 - 40 = 540 and ends at the cursor's top.
    if (shown->getHeight() + y > screenHeight)
        y = y - height - shown->getHeight();
    // A tooltip larger than the screen keeps its top left corner visible.
    shown->setPosition(std::max<Ogre::Real>(0, x), std::max<Ogre::Real>(0, y));
    shown->show();
}

// A null event leaves the stored position alone but still hides the tooltip and restarts the
// delay.
void CTooltipGuiElement::mouseMoved(OgreExt::MouseEvent* event)
{
    if (event != nullptr)
    {
        mMouseX = event->getX();
        mMouseY = event->getY();
    }
    hideToolTip();
}

void CTooltipGuiElement::mouseDragged(OgreExt::MouseEvent* event)
{
    mouseMoved(event);
}

bool CTooltipGuiElement::frameStarted(const Ogre::FrameEvent& /*event*/)
{
    const OgreExt::GuiSystem* gui = OgreExt::GuiSystem::getSingletonPtr();
    // Every instance listens to frames, but only the one registered as the GUI system's tooltip
    // acts on them.
    if (isTemplate() || gui == nullptr || gui->getTooltipGui() != static_cast<OgreExt::GuiElement*>(this))
        return true;
    // This already points mShownForName at the new source, so the checks below test that one. The
    // content stays hidden until the delay has passed.
    OgreExt::GuiElement* content = extractToolTip();
    if (content != nullptr)
        content->getOverlayElement()->hide();
    const OgreExt::CursorOverlay* cursorOverlay = OgreExt::CursorOverlay::getSingletonPtr();
    Ogre::OverlayContainer* cursor = cursorOverlay != nullptr ? cursorOverlay->getCursorGui() : nullptr;
    // Without a cursor there is no anchor to show the tooltip at.
    if (cursor == nullptr || !cursor->isVisible())
    {
        hideToolTip();
        return true;
    }
    // Read after extractToolTip(), which therefore picked with the position from the last mouse
    // event or an earlier frame.
    mMouseX = cursor->_getDerivedLeft();
    mMouseY = cursor->_getDerivedTop();
    if (OgreExt::GuiElement* shownFor = getShownFor())
    {
        Ogre::OverlayElement* source = shownFor->getOverlayElement();
        // Catches a cursor that has left the source for a place without a tooltip, where
        // extractToolTip() keeps the old name.
        if (!source->isVisible() || !source->contains(mMouseX, mMouseY))
        {
            hideToolTip();
            return true;
        }
    }
    // Null content also means that the right tooltip is already showing, so it is left as it is.
    if (OgreExt::Clock::getTickCount() - mLastReset < mShowDelayMs || content == nullptr)
        return true;
    Ogre::Real x = cursor->_getDerivedLeft();
    const Ogre::Real cursorHeight = cursor->_getHeight();
    Ogre::Real y = cursor->_getDerivedTop() + cursorHeight;
    bool pixels = false;
    OgreExt::GuiElement* shownFor = getShownFor();
    if (shownFor != nullptr && shownFor->getToolTipMode() == OgreExt::GuiElement::TTM_BESIDE_ELEMENT)
    {
        Ogre::OverlayElement* source = shownFor->getOverlayElement();
        pixels = inPixels(source);
        // The derived position is a viewport fraction even for a pixel element, while getWidth()
        // is in the element's own units, so only the position is scaled.
        x = source->_getDerivedLeft() * (pixels ? viewWidth() : 1) + source->getWidth();
        y = source->_getDerivedTop() * (pixels ? viewHeight() : 1);
    }
    // Has to precede showToolTip(), because it clears the record of the shown element that
    // showToolTip() sets.
    hideToolTip();
    showToolTip(content, x, y, cursorHeight, pixels);
    return true;
}
}

#pragma once

#include "QMGuiCtrls/CCmdReal.h"
#include "QMGuiCtrls/CCmdString.h"
#include "QMGuiCtrls/CContainerHelper.h"

#include <OgreExt/BorderPanelGuiElement.h>
#include <OgreExt/FrameListener.h>
#include <OgreExt/MouseMotionListener.h>

#include <cstdint>
#include <memory>

namespace QM
{
// "ToolTip": the game's one tooltip element, a bordered panel with a text-area
// part.  Registered with the GUI system (`GuiSystem::setTooltipGui(tooltip,
// tooltip)`), it hears every mouse motion and runs each frame from the layer's
// frame hub: once the mouse has rested for the delay over an element with a
// tooltip text (or a tooltip source), it shows that text sized to fit, at most
// half the screen wide, below the cursor or beside the element, inside the
// screen; any movement hides it.  Sizes are pixels: the tooltip and its text
// area use pixel metrics.  Main thread only.
class CTooltipGuiElement : public CContainerHelper<OgreExt::BorderPanelGuiElement>,
                           public OgreExt::MouseMotionListener,
                           public OgreExt::FrameListener
{
public:
    static constexpr char TypeName[] = "ToolTip";

    explicit CTooltipGuiElement(const Ogre::String& name);
    ~CTooltipGuiElement() override;

    const Ogre::String& getTypeName() const override;
    void uninitialise() override;

    // Seconds; kept as whole milliseconds.
    void setShowDelay(Ogre::Real seconds);
    Ogre::Real getShowDelay() const;

    void setTextAreaTemplateName(const Ogre::String& name);
    Ogre::String getTextAreaTemplateName() const { return mTextAreaTemplate; }
    Ogre::OverlayElement* getTextArea() const { return mTextArea; }

    // The tooltip text; sizes the tooltip to it.
    void setCaption(const Ogre::DisplayString& text) override;

    // The tooltip is never the target of a hit test.
    using CContainerHelper<OgreExt::BorderPanelGuiElement>::findElementAt;
    using CContainerHelper<OgreExt::BorderPanelGuiElement>::pickElementAt;
    Ogre::OverlayElement* findElementAt(Ogre::Real, Ogre::Real) override { return nullptr; }
    Ogre::OverlayElement* pickElementAt(Ogre::Real, Ogre::Real) override { return nullptr; }

    // The element whose tooltip is prepared or shown; null once it is gone.
    OgreExt::GuiElement* getShownFor();
    // The element under the mouse that has a tooltip, null when none does or
    // a "|" tooltip on the way up forbids it.
    OgreExt::GuiElement* getTooltipSource();
    // The element to show for the source under the mouse; null when there is
    // nothing new.
    OgreExt::GuiElement* extractToolTip();
    void hideToolTip();
    // Anchor (x, y) below a cursor `height` high, in pixels or screen fractions.
    void showToolTip(OgreExt::GuiElement* element, Ogre::Real x, Ogre::Real y, Ogre::Real height, bool pixels);
    // Null once the shown element is gone (a tooltip source may destroy its own).
    OgreExt::GuiElement* getShownElement() const { return mShownLife.expired() ? nullptr : mShown; }

    void mouseMoved(OgreExt::MouseEvent* event) override;
    void mouseDragged(OgreExt::MouseEvent* event) override;

    bool frameStarted(const Ogre::FrameEvent& event) override;

protected:
    void addParams(Ogre::ParamDictionary* dictionary) override;
    void layout() override;

private:
    std::uint32_t mLastReset = 0;
    std::uint32_t mShowDelayMs = 3;
    Ogre::Real mMouseX = 0;
    Ogre::Real mMouseY = 0;
    Ogre::String mShownForName;
    Ogre::OverlayElement* mTextArea = nullptr;
    Ogre::String mTextAreaTemplate;
    OgreExt::GuiElement* mShown = nullptr;
    std::weak_ptr<const void> mShownLife;

    static CCmdString<CTooltipGuiElement> msCmdSelectMaterialName;
    static CCmdReal<CTooltipGuiElement> msCmdShowDelay;
};
}

#pragma once

#include "OgreExt/ActionTarget.h"
#include "OgreExt/EventElement.h"
#include "OgreExt/MouseMotionTarget.h"
#include "OgreExt/MouseTarget.h"
#include "OgreExt/WideText.h"

#include <OgreMaterial.h>
#include <OgreOverlayElement.h>

#include <memory>

namespace OgreExt
{
class ToolTipListener;

// What every element of the layer carries beyond the engine's overlay element:
// wide captions, tooltips, highlighting, event transparency, the template flag
// and the hit tests the event dispatcher and the tooltip use.  It is a mix-in
// next to the engine class (see OrderedContainer), so any engine element pointer
// turns into the layer's element with `GuiElement::from`.  Main thread only.
class GuiElement : public EventElement, public MouseTarget, public MouseMotionTarget, public ActionTarget
{
public:
    // Tooltip placement modes.
    enum ToolTipMode
    {
        TTM_BELOW_CURSOR = 0,
        TTM_BESIDE_ELEMENT = 1
    };

    GuiElement() = default;
    ~GuiElement() override;

    // Null for null or for an element that is not one of the layer's.
    static GuiElement* from(Ogre::OverlayElement* element);

    virtual Ogre::OverlayElement* getOverlayElement() = 0;
    const Ogre::OverlayElement* getOverlayElement() const;
    // The overlay the element lies in (through its parents), null when detached.
    virtual Ogre::Overlay* getOverlay() = 0;
    // The parent as a layer element (null at the top or under a foreign parent).
    GuiElement* getParentElement();

    // Wide captions; the engine keeps the same UTF-16 units.
    void setCaptionW(const StringW& caption);
    StringW getCaptionW() const;

    // Tooltips are stored as given; the tooltip control interprets them (an
    // empty text defers to the parent, "|" switches tooltips off for the
    // element and its parents).
    void setToolTip(const StringW& text) { mToolTip = text; }
    const StringW& getToolTip() const { return mToolTip; }
    // The source is not owned.
    void setToolTipSource(ToolTipListener* source) { mToolTipSource = source; }
    ToolTipListener* getToolTipSource() const { return mToolTipSource; }
    void setToolTipMode(int mode) { mToolTipMode = mode; }
    int getToolTipMode() const { return mToolTipMode; }

    // An event-transparent element is never the target of a hit test; its
    // children still are.
    void setEventTransparent(bool transparent) { mEventTransparent = transparent; }
    bool isEventTransparent() const { return mEventTransparent; }

    // True when the element was created as a template or flagged as one; for
    // elements that scripts defined inside templates the engine's template map
    // answers.
    bool isTemplate() const;
    void setTemplate(bool isTemplate) { mTemplate = isTemplate; }

    // Highlighting: while on, the element draws with a lit copy of its material
    // ("<material>/Lit") whose brightness pulses with the given period in
    // milliseconds (0: a steady brighter look).  The chosen material name is
    // kept; `getMaterial` gives the lit copy while lit.
    void setLighting(bool on, unsigned long periodMs);
    bool isLighting() const { return mLighting; }
    unsigned long getLightingPeriod() const { return mLightingPeriod; }

    // EventElement: mouse and motion events to the element's listeners, action
    // events to its action listeners.
    void processEvent(InputEvent* event) override;
    EventElement* getEventParent() const override;

    // Called by the GUI manager before it destroys the element; controls
    // release the parts they made.
    virtual void uninitialise() {}

    // Hit tests on screen fractions (0..1 from the top-left corner).  Event mode
    // (`findElementAt`): visible elements, children only where the container
    // lets them process events.  Tooltip mode (`pickElementAt`): also descends
    // into children kept from events.  Both return disabled elements (they cover
    // what lies below) and skip event-transparent ones themselves.  The flag is
    // accepted for the callers that pass one and changes nothing.
    Ogre::OverlayElement* findElementAt(Ogre::Real x, Ogre::Real y, bool flag);
    Ogre::OverlayElement* pickElementAt(Ogre::Real x, Ogre::Real y, bool flag);
    virtual Ogre::OverlayElement* pickElementAt(Ogre::Real x, Ogre::Real y);

    // True when the element must rebuild its geometry before it draws.
    virtual bool isGeometryOutOfDate() const = 0;

    // Holders that must not keep the element alive (script objects) keep this
    // weak reference: it expires when the element is destroyed, whoever
    // destroys it.
    std::weak_ptr<const void> getLifeToken() const
    {
        if (!mLifeToken)
            mLifeToken = std::make_shared<char>(0);
        return mLifeToken;
    }

protected:
    // The material to draw with, given the chosen one: the lit copy while lit.
    const Ogre::MaterialPtr& materialToDraw(const Ogre::MaterialPtr& chosen) const;
    // Registers the layer's common script parameters ("tooltip", "tooltip_mode",
    // "event_transparent") in the class's dictionary.
    static void addGuiParameters(Ogre::ParamDictionary* dictionary);
    // Copies a template's parameters in the order its class added them, one by
    // one: an empty material or font name means "none" and is skipped (the
    // engine would raise for it), and a value the element refuses is logged
    // instead of stopping the copy.
    static void copyParameters(const Ogre::OverlayElement* source, Ogre::OverlayElement* target);
    // Whether a class's dictionary already holds a parameter (subclasses add
    // theirs once, after their base filled the shared dictionary).
    static bool hasParameter(const Ogre::ParamDictionary* dictionary, const Ogre::String& name);

private:
    StringW mToolTip;
    ToolTipListener* mToolTipSource = nullptr;
    int mToolTipMode = TTM_BELOW_CURSOR;
    bool mEventTransparent = false;
    bool mTemplate = false;
    bool mLighting = false;
    unsigned long mLightingPeriod = 0;
    mutable Ogre::MaterialPtr mLitMaterial;
    mutable std::string mLitSourceName;
    mutable std::shared_ptr<const char> mLifeToken;
};
}

#pragma once

#include "OgreExt/ActionListener.h"
#include "OgreExt/MouseListener.h"
#include "OgreExt/MouseMotionListener.h"
#include "OgreExt/PanelGuiElement.h"
#include "OgreExt/ScrollRange.h"
#include "OgreExt/ScrollTarget.h"

namespace OgreExt
{
class ScrollEvent;

// The layer's "ScrollBar": a track (the bar's own material, "track_material")
// with two arrow buttons and a thumb, made from the templates named by "up_button",
// "down_button" and "thumb" (plain buttons and a plain panel when none is named),
// vertical or horizontal ("orientation").
//
// The position (`getTopVisible`) runs from 0 to total − range.  An arrow click
// moves it by one, a click on the track by one page (the range) towards the
// click, dragging the thumb moves it in proportion.  Every such move and every
// `processScrollEvent` clamps the position, stores it and sends a ScrollEvent
// (id 2001, the clamped values) to every scroll listener.  `setLimits` and
// `setTopVisible` only store and redraw: listeners call them from inside
// `scrollPerformed`.
class ScrollBarGuiElement : public PanelGuiElement,
                            public ScrollTarget,
                            public ActionListener,
                            public MouseListener,
                            public MouseMotionListener
{
public:
    static const Ogre::String TYPE_NAME;

    explicit ScrollBarGuiElement(const Ogre::String& name);
    ~ScrollBarGuiElement() override;

    const Ogre::String& getTypeName() const override { return TYPE_NAME; }

    void setLimits(unsigned top, unsigned range, unsigned total);
    void setTopVisible(unsigned top);
    unsigned getTopVisible() const { return mRange.getTop(); }
    unsigned getRange() const { return mRange.getRange(); }
    unsigned getTotal() const { return mRange.getTotal(); }

    void setHorizontal(bool horizontal);
    bool isHorizontal() const { return mHorizontal; }
    void setUpButtonTemplate(const Ogre::String& name);
    void setDownButtonTemplate(const Ogre::String& name);
    void setThumbTemplate(const Ogre::String& name);
    const Ogre::String& getUpButtonTemplate() const { return mUpTemplate; }
    const Ogre::String& getDownButtonTemplate() const { return mDownTemplate; }
    const Ogre::String& getThumbTemplate() const { return mThumbTemplate; }
    void setTrackMaterialName(const Ogre::String& name);
    Ogre::String getTrackMaterialName() const { return getMaterialName(); }

    Ogre::OverlayElement* getUpButton() const { return mUp; }
    Ogre::OverlayElement* getDownButton() const { return mDown; }
    Ogre::OverlayElement* getThumb() const { return mThumb; }

    // Moves the bar to the event's position (clamped) and tells the listeners.
    void processScrollEvent(ScrollEvent* event) override;
    void processEvent(InputEvent* event) override;
    void _update() override;

    // From the parts.
    void actionPerformed(ActionEvent* event) override;
    void mousePressed(MouseEvent* event) override;
    void mouseDragged(MouseEvent* event) override;

private:
    void rebuildPart(Ogre::OverlayElement*& part, const Ogre::String& templateName, const Ogre::String& type,
                     const char* suffix);
    void destroyPart(Ogre::OverlayElement*& part);
    void layoutParts();
    // User moves: clamp, store, notify when changed.
    void moveTo(long top);
    float trackStart() const;
    float trackLength() const;
    float minThumb() const;
    // A screen position along the bar, in the bar's units from its start.
    float along(float x, float y);

    ScrollRange mRange;
    bool mHorizontal = false;
    Ogre::String mUpTemplate;
    Ogre::String mDownTemplate;
    Ogre::String mThumbTemplate;
    Ogre::OverlayElement* mUp = nullptr;
    Ogre::OverlayElement* mDown = nullptr;
    Ogre::OverlayElement* mThumb = nullptr;
    float mGrab = 0;   // where the thumb was taken, from its start
};
}

/*
 * Draws and drives a scroll bar made of two arrows and a thumb, with its own panel as the track.
 * mRange holds the top, range and total and does the arithmetic, and layoutParts turns the result
 * into positions. Arrow clicks arrive through actionPerformed, thumb drags through mousePressed
 * and mouseDragged, and track presses through processEvent. They end in moveTo, which clamps the
 * new top and tells the scroll listeners if it changed.
 */
#include "OgreExt/ScrollBarGuiElement.h"

#include "OgreExt/ActionEvent.h"
#include "OgreExt/ButtonGuiElement.h"
#include "OgreExt/MouseEvent.h"
#include "OgreExt/ScrollEvent.h"
#include "OgreExt/LayerLog.h"

#include <OgreMaterialManager.h>
#include <OgreOverlayManager.h>
#include <OgreStringConverter.h>

namespace OgreExt
{
namespace
{
// The target must be the address of the StringInterface part of the element, since a void pointer
// keeps no type to adjust from. The dynamic cast then gives null for an element that is no scroll
// bar.
ScrollBarGuiElement* barOf(void* target)
{
    return dynamic_cast<ScrollBarGuiElement*>(static_cast<Ogre::StringInterface*>(target));
}

const ScrollBarGuiElement* barOf(const void* target)
{
    return dynamic_cast<const ScrollBarGuiElement*>(static_cast<const Ogre::StringInterface*>(target));
}

class CmdOrientation : public Ogre::ParamCommand
{
public:
    Ogre::String doGet(const void* t) const override
    {
        return barOf(t) ? (barOf(t)->isHorizontal() ? "horizontal" : "vertical") : "";
    }
    void doSet(void* t, const Ogre::String& v) override
    {
        // Anything other than 'horizontal' makes the bar vertical.
        if (barOf(t))
            barOf(t)->setHorizontal(v == "horizontal");
    }
};

// One class serves the three template parameters; the setter and getter are fixed at compile time
// as member pointers.
template <void (ScrollBarGuiElement::*Set)(const Ogre::String&), const Ogre::String& (ScrollBarGuiElement::*Get)() const>
class CmdTemplate : public Ogre::ParamCommand
{
public:
    Ogre::String doGet(const void* t) const override { return barOf(t) ? (barOf(t)->*Get)() : ""; }
    void doSet(void* t, const Ogre::String& v) override
    {
        if (barOf(t))
            (barOf(t)->*Set)(v);
    }
};

class CmdTrackMaterial : public Ogre::ParamCommand
{
public:
    Ogre::String doGet(const void* t) const override { return barOf(t) ? barOf(t)->getTrackMaterialName() : ""; }
    void doSet(void* t, const Ogre::String& v) override
    {
        if (barOf(t))
            barOf(t)->setTrackMaterialName(v);
    }
};

// The parameter dictionary stores only the addresses of these commands, so they have to live as
// long as it does.
CmdOrientation msCmdOrientation;
CmdTemplate<&ScrollBarGuiElement::setUpButtonTemplate, &ScrollBarGuiElement::getUpButtonTemplate> msCmdUp;
CmdTemplate<&ScrollBarGuiElement::setDownButtonTemplate, &ScrollBarGuiElement::getDownButtonTemplate> msCmdDown;
CmdTemplate<&ScrollBarGuiElement::setThumbTemplate, &ScrollBarGuiElement::getThumbTemplate> msCmdThumb;
CmdTrackMaterial msCmdTrackMaterial;
}

const Ogre::String ScrollBarGuiElement::TYPE_NAME = "ScrollBar";

ScrollBarGuiElement::ScrollBarGuiElement(const Ogre::String& name) : PanelGuiElement(name, "ScrollBarGuiElement")
{
    Ogre::ParamDictionary* dict = getParamDictionary();
    // The dictionary is shared by all elements of the class, so the parameters are added by the
    // first bar and found there by later ones.
    if (!hasParameter(dict, "orientation"))
    {
        using Ogre::ParameterDef;
        dict->addParameter(ParameterDef("orientation", "'vertical' or 'horizontal'.", Ogre::PT_STRING),
                           &msCmdOrientation);
        dict->addParameter(ParameterDef("up_button", "Template of the up (left) arrow.", Ogre::PT_STRING), &msCmdUp);
        dict->addParameter(ParameterDef("down_button", "Template of the down (right) arrow.", Ogre::PT_STRING),
                           &msCmdDown);
        dict->addParameter(ParameterDef("thumb", "Template of the thumb.", Ogre::PT_STRING), &msCmdThumb);
        dict->addParameter(ParameterDef("track_material", "Material of the track.", Ogre::PT_STRING),
                           &msCmdTrackMaterial);
    }
    // Without a template the parts start as bare elements of the default type, and the template
    // setters replace them later. Each call lays out the whole bar, which works because
    // layoutParts skips parts that are still null.
    rebuildPart(mUp, "", ButtonGuiElement::TYPE_NAME, "/Up");
    rebuildPart(mDown, "", ButtonGuiElement::TYPE_NAME, "/Down");
    rebuildPart(mThumb, "", PanelGuiElement::TYPE_NAME, "/Thumb");
}

ScrollBarGuiElement::~ScrollBarGuiElement()
{
    destroyPart(mUp);
    destroyPart(mDown);
    destroyPart(mThumb);
}

// Takes the pointer by reference so that the member itself becomes null, which the null tests here
// and in layoutParts depend on.
void ScrollBarGuiElement::destroyPart(Ogre::OverlayElement*& part)
{
    if (part == nullptr)
        return;
    // Detached before it is deleted, or the bar's list of children would keep a dangling pointer.
    if (part->getParent() == this)
        removeChild(part->getName());
    OGRE_DELETE part;
    part = nullptr;
}

// Parts are owned by the bar and unknown to the overlay manager, so copying
// the bar as a template does not copy them (the copy makes its own).
void ScrollBarGuiElement::rebuildPart(Ogre::OverlayElement*& part, const Ogre::String& templateName,
                                      const Ogre::String& type, const char* suffix)
{
    Ogre::OverlayManager& manager = Ogre::OverlayManager::getSingleton();
    // Stays null for an empty or unknown template name, and the part is then made from the given
    // type. A template that is found decides the type itself.
    Ogre::OverlayElement* source = nullptr;
    if (!templateName.empty())
    {
        if (manager.hasOverlayElement(templateName, true))
            source = manager.getOverlayElement(templateName, true);
        else
            LayerLog::warning("ScrollBarGuiElement::rebuildPart", "template '" + templateName + "' not found");
    }
    // The old part has to go first, because the new one takes the same name and a container
    // refuses two children of one name.
    destroyPart(part);
    part = manager.createOverlayElementFromFactory(source ? source->getTypeName() : type, mName + suffix);
    if (source != nullptr)
        part->copyFromTemplate(source);
    part->setCloneable(false);
    addChild(part);
    // A part that is no GuiElement is still shown, but it gets no listeners and so cannot move the
    // bar.
    if (GuiElement* gui = GuiElement::from(part))
    {
        gui->addActionListener(this);
        gui->addMouseListener(this);
        gui->addMouseMotionListener(this);
    }
    layoutParts();
}

void ScrollBarGuiElement::setUpButtonTemplate(const Ogre::String& name)
{
    if (name == mUpTemplate)
        return;
    // Stored before the template is looked up, so setting the same missing name again does not
    // repeat the search or the warning.
    mUpTemplate = name;
    rebuildPart(mUp, name, ButtonGuiElement::TYPE_NAME, "/Up");
}

void ScrollBarGuiElement::setDownButtonTemplate(const Ogre::String& name)
{
    if (name == mDownTemplate)
        return;
    mDownTemplate = name;
    rebuildPart(mDown, name, ButtonGuiElement::TYPE_NAME, "/Down");
}

void ScrollBarGuiElement::setThumbTemplate(const Ogre::String& name)
{
    if (name == mThumbTemplate)
        return;
    mThumbTemplate = name;
    rebuildPart(mThumb, name, PanelGuiElement::TYPE_NAME, "/Thumb");
}

// An empty or unknown name leaves the current material in place.
void ScrollBarGuiElement::setTrackMaterialName(const Ogre::String& name)
{
    if (name.empty())
        return;
    if (!Ogre::MaterialManager::getSingleton().resourceExists(name))
    {
        LayerLog::warning("ScrollBarGuiElement::setTrackMaterialName", "material '" + name + "' not found");
        return;
    }
    setMaterialName(name);
}

void ScrollBarGuiElement::setHorizontal(bool horizontal)
{
    mHorizontal = horizontal;
    layoutParts();
}

// Lays out the bar without sending a scroll event, and so does setTopVisible. Only moveTo and
// processScrollEvent notify listeners.
void ScrollBarGuiElement::setLimits(unsigned top, unsigned range, unsigned total)
{
    mRange.setLimits(top, range, total);
    layoutParts();
}

void ScrollBarGuiElement::setTopVisible(unsigned top)
{
    mRange.setTop(long(top));
    layoutParts();
}

// The arrows are squares at both ends; the track lies between them.
float ScrollBarGuiElement::trackStart() const
{
    return mHorizontal ? float(getHeight()) : float(getWidth());
}

float ScrollBarGuiElement::trackLength() const
{
    const float length = mHorizontal ? float(getWidth()) : float(getHeight());
    // A bar 200 long and 20 thick leaves a track of 160. One shorter than its two arrows gives 0
    // instead of a negative length.
    return std::max(0.0f, length - 2 * trackStart());
}

float ScrollBarGuiElement::minThumb() const
{
    return trackStart() * 0.5f;
}

void ScrollBarGuiElement::layoutParts()
{
    const Ogre::Real side = trackStart();
    const Ogre::Real length = mHorizontal ? getWidth() : getHeight();
    // The offset counts from the start of the track, so the arrow's side is added. With a side of
    // 20, a track of 160, range 10, total 40 and top 15, the thumb is 40 long and its offset is
    // 120 * 15 / 30 = 60, which places it at 80.
    const Ogre::Real thumbAt = side + mRange.thumbOffset(trackLength(), minThumb());
    const Ogre::Real thumbLength = mRange.thumbLength(trackLength(), minThumb());
    auto place = [this](Ogre::OverlayElement* part, Ogre::Real along, Ogre::Real size, Ogre::Real across) {
        if (part == nullptr)
            return;
        // Changed before position and size, because those numbers are read in the part's own
        // metrics mode.
        if (part->getMetricsMode() != getMetricsMode())
            part->setMetricsMode(getMetricsMode());
        const Ogre::Real left = mHorizontal ? along : 0;
        const Ogre::Real top = mHorizontal ? 0 : along;
        const Ogre::Real width = mHorizontal ? size : across;
        const Ogre::Real height = mHorizontal ? across : size;
        // Called every frame: touch the part only when it moved.
        if (part->getLeft() != left || part->getTop() != top)
            part->setPosition(left, top);
        if (part->getWidth() != width || part->getHeight() != height)
            part->setDimensions(width, height);
    };
    place(mUp, 0, side, side);
    place(mDown, length - side, side, side);
    place(mThumb, thumbAt, thumbLength, side);
    if (mThumb != nullptr)
    {
        if (mRange.maxTop() == 0)
            mThumb->hide();
        else
            mThumb->show();
    }
}

// Turns a mouse position, given as a fraction of the viewport, into a distance from the bar's
// start in the bar's own units. In pixel mode with a viewport 1000 wide, x 0.3 on a horizontal bar
// starting at 0.25 gives 50.
float ScrollBarGuiElement::along(float x, float y)
{
    Ogre::OverlayManager& manager = Ogre::OverlayManager::getSingleton();
    const bool pixels = getMetricsMode() == Ogre::GMM_PIXELS;
    if (mHorizontal)
        return (x - float(_getDerivedLeft())) * (pixels ? float(manager.getViewportWidth()) : 1.0f);
    return (y - float(_getDerivedTop())) * (pixels ? float(manager.getViewportHeight()) : 1.0f);
}

// Any value may be asked for, since setTop clamps it. A request that ends at the current top, such
// as the up arrow at 0, sends no event.
void ScrollBarGuiElement::moveTo(long top)
{
    if (!mRange.setTop(top))
        return;
    layoutParts();
    ScrollEvent event(this, ScrollEvent::SCROLL_PERFORMED, 0, 0, mRange.getTop(), mRange.getRange(),
                      mRange.getTotal());
    // The qualified call goes straight to the listeners; the bar's own override would apply the
    // event again and build another one.
    ScrollTarget::processScrollEvent(&event);
}

// Listeners get a new event with this bar as source and the clamped top, while the time and
// modifiers are kept. Unlike moveTo, it is sent even when the top stays the same.
void ScrollBarGuiElement::processScrollEvent(ScrollEvent* event)
{
    if (event == nullptr)
        return;
    mRange.setTop(long(event->getTopVisible()));
    layoutParts();
    ScrollEvent clamped(this, ScrollEvent::SCROLL_PERFORMED, event->getWhen(), event->getModifiers(),
                        mRange.getTop(), mRange.getRange(), mRange.getTotal());
    ScrollTarget::processScrollEvent(&clamped);
}

void ScrollBarGuiElement::processEvent(InputEvent* event)
{
    // A listener run by the base call may destroy this bar. The token is held here by shared
    // pointer, so it can still be read afterwards and tells whether the members may be touched.
    const std::shared_ptr<bool> alive = MouseTarget::aliveToken();
    PanelGuiElement::processEvent(event);
    if (!*alive || event == nullptr || !isEnabled())
        return;
    if (event->getID() == MouseEvent::MOUSE_PRESSED)
    {
        auto* mouse = static_cast<MouseEvent*>(event);
        // A press beside the thumb moves by one range towards the pointer. A press on the thumb
        // yields the current top, so moveTo does nothing.
        moveTo(mRange.pageTowards(along(mouse->getX(), mouse->getY()) - trackStart(), trackLength(), minThumb()));
    }
    else if (event->getID() == ScrollEvent::SCROLL_PERFORMED)
    {
        processScrollEvent(static_cast<ScrollEvent*>(event));
    }
}

void ScrollBarGuiElement::actionPerformed(ActionEvent* event)
{
    if (event == nullptr || !isEnabled())
        return;
    // Computed as long, so a step up from 0 gives -1, which is clamped, instead of a huge unsigned
    // number.
    if (event->getSource() == GuiElement::from(mUp))
        moveTo(long(mRange.getTop()) - 1);
    else if (event->getSource() == GuiElement::from(mDown))
        moveTo(long(mRange.getTop()) + 1);
}

void ScrollBarGuiElement::mousePressed(MouseEvent* event)
{
    if (event == nullptr || event->getSource() != GuiElement::from(mThumb))
        return;
    // Remembers where on the thumb it was gripped, so that this point stays under the pointer: a
    // press at 95 on a thumb at 80 gives 15.
    mGrab = along(event->getX(), event->getY()) - (mHorizontal ? float(mThumb->getLeft()) : float(mThumb->getTop()));
}

void ScrollBarGuiElement::mouseDragged(MouseEvent* event)
{
    if (event == nullptr || !isEnabled() || event->getSource() != GuiElement::from(mThumb))
        return;
    // With a grab of 15 and a side of 20, dragging to 115 gives offset 80. If the thumb has 120 to
    // travel and the highest top is 30, the bar moves to 20.
    const float offset = along(event->getX(), event->getY()) - mGrab - trackStart();
    moveTo(mRange.topForThumbOffset(offset, trackLength(), minThumb()));
}

// The parts are placed before the base updates, so a change of the bar's size or metrics reaches
// them in the same pass.
void ScrollBarGuiElement::_update()
{
    layoutParts();
    PanelGuiElement::_update();
}
}

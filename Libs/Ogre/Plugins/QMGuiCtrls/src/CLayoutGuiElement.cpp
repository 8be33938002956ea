/*
 * An invisible container that places its children by a set of flags, such as "left|top", instead
 * of by their own coordinates. The flags are parsed from the "layout" parameter, and
 * layoutChildren() applies them to each child, one axis at a time. It runs when the position
 * geometry is updated, and from _updateFromParent() when the derived values or the viewport have
 * changed.
 */
#include "QMGuiCtrls/CLayoutGuiElement.h"

#include <OgreExt/GuiSystem.h>

#include <OgreOverlayManager.h>
#include <OgreStringConverter.h>

#include <array>

namespace QM
{
namespace
{
// The words in flag order: bit i is the i-th word.
const std::array<const char*, 6> LAYOUT_WORDS = {"left", "center", "right", "top", "middle", "bottom"};

// One axis of a child's placement: centred, at the near or far edge, or
// stretched over the area when both edges are asked for.
void placeOnAxis(bool centre, bool nearEdge, bool farEdge, Ogre::Real area, Ogre::Real& position, Ogre::Real& size)
{
    // Centring wins over both edges: a size of 40 in an area of 100 goes to 30. With no flag for
    // the axis, position and size stay as they are.
    if (centre)
    {
        position = (area - size) * 0.5f;
        return;
    }
    if (nearEdge)
        position = 0;
    if (farEdge)
    {
        // With both edges the position is already 0 and only the size grows. With the far edge
        // alone, 40 in 100 goes to 60.
        if (nearEdge)
            size = area;
        else
            position = area - size;
    }
}
}

CCmdString<CLayoutGuiElement> CLayoutGuiElement::msCmdLayout(&CLayoutGuiElement::getLayout,
                                                             &CLayoutGuiElement::setLayout);

CLayoutGuiElement::CLayoutGuiElement(const Ogre::String& name) : OgreExt::GuiContainer(name)
{
    if (createParamDictionary("CLayoutGuiElement"))
        CLayoutGuiElement::addBaseParameters();
    setChildrenProcessEvents(true);
}

CLayoutGuiElement::~CLayoutGuiElement() = default;

const Ogre::String& CLayoutGuiElement::getTypeName() const
{
    static const Ogre::String typeName(TypeName);
    return typeName;
}

void CLayoutGuiElement::addBaseParameters()
{
    Ogre::OverlayElement::addBaseParameters();
    addGuiParameters(getParamDictionary());
    getParamDictionary()->addParameter(
        Ogre::ParameterDef("layout", "Manages how to locate the child(ren).", Ogre::PT_STRING), &msCmdLayout);
}

Ogre::String CLayoutGuiElement::getLayout() const
{
    Ogre::String text;
    for (std::size_t i = 0; i < LAYOUT_WORDS.size(); ++i)
    {
        // The result can be fed back to setLayout(): bits 0 and 3 give "left|top".
        if ((mFlags & (1u << i)) == 0)
            continue;
        if (!text.empty())
            text += "|";
        text += LAYOUT_WORDS[i];
    }
    return text;
}

void CLayoutGuiElement::setLayout(const Ogre::String& value)
{
    // Starts from nothing, so a new value replaces the old flags. Unknown words are skipped, and
    // the children move only at the next layout.
    std::uint32_t flags = 0;
    for (Ogre::String word : Ogre::StringUtil::split(value, "|", 0, false))
    {
        Ogre::StringUtil::trim(word);
        for (std::size_t i = 0; i < LAYOUT_WORDS.size(); ++i)
            if (word == LAYOUT_WORDS[i])
                flags |= 1u << i;
    }
    mFlags = flags;
}

void CLayoutGuiElement::updatePositionGeometry()
{
    layoutChildren();
}

void CLayoutGuiElement::_updateFromParent()
{
    if (Ogre::OverlayManager::getSingleton().getViewportHeight() <= 0)
        return;
    const OgreExt::GuiSystem* gui = OgreExt::GuiSystem::getSingletonPtr();
    // Read before the base call, which clears mDerivedOutOfDate.
    const bool needed = mDerivedOutOfDate || (gui != nullptr && gui->hasViewportChanged());
    Ogre::OverlayElement::_updateFromParent();
    if (needed)
        layoutChildren();
}

void CLayoutGuiElement::_updateRenderQueue(Ogre::RenderQueue* queue)
{
    // Nothing of its own to draw; a hidden layout hides its children as any
    // other container does.
    if (!mVisible)
        return;
    for (Ogre::OverlayElement* child : getOrderedChildren())
        child->_updateRenderQueue(queue);
}

void CLayoutGuiElement::layoutChildren()
{
    const Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
    const Ogre::Real viewWidth = Ogre::Real(overlays.getViewportWidth());
    const Ogre::Real viewHeight = Ogre::Real(overlays.getViewportHeight());
    if (viewHeight <= 0 || viewWidth <= 0)
        return;
    for (Ogre::OverlayElement* child : getOrderedChildren())
    {
        Ogre::Real areaWidth = getWidth();
        Ogre::Real areaHeight = getHeight();
        // The area has to be in the child's units: 400 pixels in a view 800 wide become 0.5, and
        // the other way round. The view sizes were checked above, so the divisor is not zero.
        if (child->getMetricsMode() != getMetricsMode())
        {
            if (getMetricsMode() == Ogre::GMM_PIXELS)
            {
                areaWidth /= viewWidth;
                areaHeight /= viewHeight;
            }
            else
            {
                areaWidth *= viewWidth;
                areaHeight *= viewHeight;
            }
        }
        // Starts from the child's current values and writes the result back, so a stretched child
        // keeps its new size even if the flags change later.
        Ogre::Real x = child->getLeft();
        Ogre::Real y = child->getTop();
        Ogre::Real w = child->getWidth();
        Ogre::Real h = child->getHeight();
        placeOnAxis(mFlags & LF_CENTER, mFlags & LF_LEFT, mFlags & LF_RIGHT, areaWidth, x, w);
        placeOnAxis(mFlags & LF_MIDDLE, mFlags & LF_TOP, mFlags & LF_BOTTOM, areaHeight, y, h);
        child->setDimensions(w, h);
        child->setPosition(x, y);
        // Brings the child up to date at once with the place it was just given.
        child->_update();
    }
}
}

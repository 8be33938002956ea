/*
 * A tree node that stacks its children below an expand control and hides them while collapsed. The
 * expanded state is not stored here but read from the control, which must be a check box. A click
 * on the control reaches actionPerformed(), which adjusts the height through expand(), while
 * layout() shows, hides and places the children.
 */
#include "QMGuiCtrls/CTreeNodeGuiElement.h"

#include "QMGuiCtrls/CCheckBoxGuiElement.h"

#include "OgreExt/LayerLog.h"

#include <OgreExt/ActionEvent.h>

#include <OgreException.h>

namespace QM
{
CCmdString<CTreeNodeGuiElement> CTreeNodeGuiElement::msCmdCtrlElementTemplate(
    &CTreeNodeGuiElement::getCtrlElementTemplate, &CTreeNodeGuiElement::setCtrlElementTemplate);

CTreeNodeGuiElement::CTreeNodeGuiElement(const Ogre::String& name) : CContainerHelper<OgreExt::PanelGuiElement>(name)
{
    createParamDictionary("CTreeNodeGuiElement");
    setChildrenProcessEvents(true);
}

CTreeNodeGuiElement::~CTreeNodeGuiElement() = default;

const Ogre::String& CTreeNodeGuiElement::getTypeName() const
{
    static const Ogre::String typeName(TypeName);
    return typeName;
}

void CTreeNodeGuiElement::addParams(Ogre::ParamDictionary* dictionary)
{
    dictionary->addParameter(
        Ogre::ParameterDef("ctrl_element",
                           "The template name of the \"plus\" element to be used to expand/collapse the node.",
                           Ogre::PT_STRING),
        &msCmdCtrlElementTemplate);
}

void CTreeNodeGuiElement::setCtrlElementTemplate(const Ogre::String& templateName)
{
    // Must run before the new control is made, as it needs the old pointer to unsubscribe and
    // destroy it.
    cleanupCtrlElement();
    mCtrlTemplate = templateName;
    try
    {
        mCtrlElement = create(templateName, "", getName(), this);
    }
    catch (const Ogre::Exception& e)
    {
        OgreExt::LayerLog::warning("CTreeNodeGuiElement::setCtrlElementTemplate",
                           "cannot make the expand control from '" + templateName + "': " + e.getDescription());
        mCtrlElement = nullptr;
    }
    if (OgreExt::GuiElement* control = OgreExt::GuiElement::from(mCtrlElement))
        control->addActionListener(this);
    // The new control may differ in height and state, so the node's height is worked out afresh.
    expand(isExpanded());
}

void CTreeNodeGuiElement::cleanupCtrlElement()
{
    if (mCtrlElement == nullptr)
        return;
    if (OgreExt::GuiElement* control = OgreExt::GuiElement::from(mCtrlElement))
        control->removeActionListener(this);
    destroy(mCtrlElement);
}

// With no control, or one that is not a check box, the node counts as collapsed and layout() keeps
// its children hidden.
bool CTreeNodeGuiElement::isExpanded() const
{
    if (mCtrlElement == nullptr || mCtrlElement->getTypeName() != CCheckBoxGuiElement::CheckboxTypeName)
        return false;
    const auto* box = dynamic_cast<const CCheckBoxGuiElement*>(mCtrlElement);
    return box != nullptr && box->getState();
}

// Adds up the same children that layout() stacks, and the two must stay in step. A control 20 high
// with children of 15 and 25 gives 60 expanded and 20 collapsed.
Ogre::Real CTreeNodeGuiElement::calcHeight(bool expanded) const
{
    Ogre::Real height = mCtrlElement != nullptr ? mCtrlElement->getHeight() : 0;
    if (expanded)
        for (Ogre::OverlayElement* child : getOrderedChildren())
            if (isOuterElement(child))
                height += child->getHeight();
    return height;
}

// Changes only the height; the visibility of the children is left to layout().
void CTreeNodeGuiElement::expand(bool expanded)
{
    setHeight(calcHeight(expanded));
}

void CTreeNodeGuiElement::actionPerformed(OgreExt::ActionEvent* event)
{
    if (event == nullptr || mCtrlElement == nullptr)
        return;
    // Events from sources other than the node's own control are ignored.
    if (event->getSource() != OgreExt::GuiElement::from(mCtrlElement))
        return;
    if (mCtrlElement->getTypeName() != CCheckBoxGuiElement::CheckboxTypeName)
        return;
    expand(isExpanded());
}

void CTreeNodeGuiElement::layout()
{
    Ogre::Real indent = 0;
    Ogre::Real y = 0;
    if (mCtrlElement != nullptr)
    {
        mCtrlElement->setPosition(0, 0);
        indent = mCtrlElement->getWidth();
        y = mCtrlElement->getHeight();
    }
    const bool expanded = isExpanded();
    setHeight(calcHeight(expanded));
    for (Ogre::OverlayElement* child : getOrderedChildren())
    {
        if (!isOuterElement(child))
            continue;
        if (!expanded)
        {
            child->hide();
            continue;
        }
        child->show();
        // Children are indented by the control's width and start below it: with a control 20 high
        // and a first child of 15, the second child goes to y = 35.
        child->setPosition(indent, y);
        y += child->getHeight();
    }
}
}

#include "QMGuiCtrls/CGroupBoxGuiElement.h"

#include "QMGuiCtrls/CCheckBoxGuiElement.h"

#include <OgreExt/ActionEvent.h>

namespace QM
{
namespace
{
// Set while a group box switches its other boxes off: their own "check" events
// come back to it and must not start the rule again.
bool gUnchecking = false;
}

CGroupBoxGuiElement::CGroupBoxGuiElement(const Ogre::String& name) : OgreExt::PanelGuiElement(name)
{
    setChildrenProcessEvents(true);
    setTransparent(true);
}

CGroupBoxGuiElement::~CGroupBoxGuiElement() = default;

const Ogre::String& CGroupBoxGuiElement::getTypeName() const
{
    static const Ogre::String typeName(TypeName);
    return typeName;
}

void CGroupBoxGuiElement::addChild(Ogre::OverlayElement* child)
{
    OgreExt::PanelGuiElement::addChild(child);
    if (isValidElement(child))
        OgreExt::GuiElement::from(child)->addActionListener(this);
}

bool CGroupBoxGuiElement::isValidElement(Ogre::OverlayElement* element) const
{
    return element != nullptr && element->getTypeName() == CCheckBoxGuiElement::CheckboxTypeName
        && dynamic_cast<CCheckBoxGuiElement*>(element) != nullptr;
}

void CGroupBoxGuiElement::actionPerformed(OgreExt::ActionEvent* event)
{
    if (event == nullptr)
        return;
    auto* source = dynamic_cast<CCheckBoxGuiElement*>(event->getSource());
    if (source == nullptr || !isValidElement(source))
        return;
    if (source->getState())
    {
        gUnchecking = true;
        // Copied: a listener of a box may change the children while it is told.
        const ChildList children = getOrderedChildren();
        for (Ogre::OverlayElement* child : children)
            if (child != source && isValidElement(child))
                static_cast<CCheckBoxGuiElement*>(child)->setState(false, true);
        gUnchecking = false;
    }
    else if (!gUnchecking)
    {
        // Clicking the box that is on must not leave the group empty.
        source->setState(true, true);
    }
}
}

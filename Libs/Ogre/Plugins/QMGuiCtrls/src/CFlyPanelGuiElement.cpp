/*
 * Supplies two panel elements, one plain and one bordered, by putting CFlyEngine on top of the
 * matching panel class, together with the factories that create them by type name.
 */
#include "QMGuiCtrls/CFlyPanelGuiElement.h"

namespace QM
{
CFlyPanelGuiElement::CFlyPanelGuiElement(const Ogre::String& name)
    : CFlyEngine<OgreExt::PanelGuiElement, CFlyPanelGuiElement>(name)
{
}

CFlyPanelGuiElement::~CFlyPanelGuiElement() = default;

CFlyBorderPanelGuiElement::CFlyBorderPanelGuiElement(const Ogre::String& name)
    : CFlyEngine<OgreExt::BorderPanelGuiElement, CFlyBorderPanelGuiElement>(name)
{
}

CFlyBorderPanelGuiElement::~CFlyBorderPanelGuiElement() = default;
}

Ogre::OverlayElement* FlyPanelFactory::createGuiElement(const Ogre::String& name)
{
    // Memory from OGRE_NEW has to be released with OGRE_DELETE, not with plain delete.
    return OGRE_NEW QM::CFlyPanelGuiElement(name);
}

const Ogre::String& FlyPanelFactory::getTypeName() const
{
    // Static because a reference is returned.
    static const Ogre::String typeName(QM::CFlyPanelGuiElement::ElementName);
    return typeName;
}

Ogre::OverlayElement* FlyBorderPanelFactory::createGuiElement(const Ogre::String& name)
{
    return OGRE_NEW QM::CFlyBorderPanelGuiElement(name);
}

const Ogre::String& FlyBorderPanelFactory::getTypeName() const
{
    static const Ogre::String typeName(QM::CFlyBorderPanelGuiElement::ElementName);
    return typeName;
}

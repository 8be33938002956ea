/*
 * Makes the plug-in's GUI controls available by registering a factory for each with the GUI
 * manager, so that they can be created by type name. getTypeNames() lists the same types for
 * callers that need the names without creating anything. Registration depends on the overlay
 * system existing when initialise() runs.
 */
#include "QMGuiCtrls/QuillmarGuiPlugin.h"

#include "QMGuiCtrls/CCheckBoxGuiElement.h"
#include "QMGuiCtrls/CComboBoxGuiElement.h"
#include "QMGuiCtrls/CFlyPanelGuiElement.h"
#include "QMGuiCtrls/CGroupBoxGuiElement.h"
#include "QMGuiCtrls/CLayoutGuiElement.h"
#include "QMGuiCtrls/CLineGuiElement.h"
#include "QMGuiCtrls/CCustomListBoxGuiElement.h"
#include "QMGuiCtrls/CListBoxGuiElementNew.h"
#include "QMGuiCtrls/CMultiStringGuiElement.h"
#include "QMGuiCtrls/CNeedleIndicatorGuiElement.h"
#include "QMGuiCtrls/CPictTextGuiElement.h"
#include "QMGuiCtrls/CPopupMenuGuiElement.h"
#include "QMGuiCtrls/CTooltipGuiElement.h"
#include "QMGuiCtrls/CTreeNodeGuiElement.h"
#include "QMGuiCtrls/ElementFactory.h"

#include "OgreExt/LayerLog.h"

#include <OgreExt/GuiManager.h>

#include <OgreOverlayManager.h>

namespace QM
{
const Ogre::String& QuillmarGuiPlugin::getName() const
{
    // Static because the caller gets a reference, which has to outlive the call.
    static const Ogre::String name = "QuillmarGUI";
    return name;
}

// The list is written by hand, in the same order as the factories in initialise(). Nothing here
// ties the two together, so a new control has to be added in both places.
const Ogre::StringVector& QuillmarGuiPlugin::getTypeNames()
{
    static const Ogre::StringVector names = {CComboBoxGuiElement::TypeName,   CFlyPanelGuiElement::ElementName,
                                             CListBoxGuiElementNew::TypeName, CPictTextGuiElement::TypeName,
                                             CCheckBoxGuiElement::CheckboxTypeName, CGroupBoxGuiElement::TypeName,
                                             CPopupMenuGuiElement::TypeName, CLayoutGuiElement::TypeName, CNeedleIndicatorGuiElement::TypeName,
                                             CTooltipGuiElement::TypeName, CCustomListBoxGuiElement::CustomListBoxTypeName,
                                             CTreeNodeGuiElement::TypeName,
                                             CFlyBorderPanelGuiElement::ElementName, CLineGuiElement::TypeName,
                                             CMultiStringGuiElement::TypeName};
    return names;
}

// Registers all the controls or none: the overlay system is checked before the first factory is
// created, and without it the plug-in stays installed but provides no controls.
void QuillmarGuiPlugin::initialise()
{
    if (Ogre::OverlayManager::getSingletonPtr() == nullptr)
    {
        OgreExt::LayerLog::error("QuillmarGuiPlugin::initialise",
                         "no overlay system: create it before the root initialises; controls not registered");
        return;
    }
    OgreExt::GuiManager& manager = OgreExt::GuiManager::getSingleton();
    // One factory per type name: a second "ListBox" factory would only replace
    // the first.
    manager.addGuiElementFactory(new CComboBoxGuiElement::Factory());
    // The two fly panels and the combo box bring factories of their own; the other controls use
    // the ElementFactory template.
    manager.addGuiElementFactory(new FlyPanelFactory());
    // The second template argument is the type name to register under, and must be the constant
    // that getTypeNames() lists for the class.
    manager.addGuiElementFactory(new ElementFactory<CListBoxGuiElementNew, CListBoxGuiElementNew::TypeName>());
    manager.addGuiElementFactory(new ElementFactory<CPictTextGuiElement, CPictTextGuiElement::TypeName>());
    // CTreeNodeGuiElement compares its control's type name with this same constant to recognise a
    // check box, so a control registered under another name could not expand a node.
    manager.addGuiElementFactory(new ElementFactory<CCheckBoxGuiElement, CCheckBoxGuiElement::CheckboxTypeName>());
    manager.addGuiElementFactory(new ElementFactory<CGroupBoxGuiElement, CGroupBoxGuiElement::TypeName>());
    manager.addGuiElementFactory(new ElementFactory<CPopupMenuGuiElement, CPopupMenuGuiElement::TypeName>());
    manager.addGuiElementFactory(new ElementFactory<CLayoutGuiElement, CLayoutGuiElement::TypeName>());
    manager.addGuiElementFactory(
        new ElementFactory<CNeedleIndicatorGuiElement, CNeedleIndicatorGuiElement::TypeName>());
    manager.addGuiElementFactory(new ElementFactory<CTooltipGuiElement, CTooltipGuiElement::TypeName>());
    // The custom list box has a name constant of its own, which keeps its factory apart from that
    // of the plain list box.
    manager.addGuiElementFactory(
        new ElementFactory<CCustomListBoxGuiElement, CCustomListBoxGuiElement::CustomListBoxTypeName>());
    manager.addGuiElementFactory(new ElementFactory<CTreeNodeGuiElement, CTreeNodeGuiElement::TypeName>());
    manager.addGuiElementFactory(new FlyBorderPanelFactory());
    manager.addGuiElementFactory(new ElementFactory<CLineGuiElement, CLineGuiElement::TypeName>());
    manager.addGuiElementFactory(new ElementFactory<CMultiStringGuiElement, CMultiStringGuiElement::TypeName>());
}
}

#pragma once

#include "QMGuiCtrls/CCmdReal.h"
#include "QMGuiCtrls/CCmdString.h"
#include "QMGuiCtrls/CContainerHelper.h"

#include <OgreExt/ActionListener.h>
#include <OgreExt/BorderPanelGuiElement.h>
#include <OgreExt/MouseListener.h>

#include <memory>
#include <vector>

namespace QM
{
class CPopupMenuSupplier;

// "QMPopupMenu": a bordered panel of menu items laid out in columns.  It opens
// at a screen point, highlights the item under the mouse with the select
// material, opens the sub-menu of a sub-menu item beside it, and reports a
// clicked item to its action listeners with the item's element name as the
// command; choices in sub-menus reach the listeners of the top menu too.
// Child popup menus become sub-menus with a generated item
// ("<sub-menu>/SubMenuElement") made from their "sub_menu_template".  The
// menu owns no items: removing them leaves them to whoever made them.
// Main thread only.
class CPopupMenuGuiElement : public CContainerHelper<OgreExt::BorderPanelGuiElement>,
                             public OgreExt::MouseListener,
                             public OgreExt::ActionListener
{
public:
    static constexpr char TypeName[] = "QMPopupMenu";
    static constexpr int ACTION_PERFORMED = 1001;

    explicit CPopupMenuGuiElement(const Ogre::String& name);
    ~CPopupMenuGuiElement() override;

    const Ogre::String& getTypeName() const override;
    void uninitialise() override;

    // Opens at a point: pixels, or screen fractions when both lie in (-1, 1)
    // on a pixel menu.  Flips left or up at the screen edges.
    void show(Ogre::Real x, Ogre::Real y);
    using CContainerHelper<OgreExt::BorderPanelGuiElement>::show;
    void hide() override;

    void addChild(Ogre::OverlayElement* element) override;
    void rawAddChild(Ogre::OverlayElement* element, bool makeItem);
    void addChildSubMenu(Ogre::OverlayElement* element);
    // Names that are no child of the menu change nothing.
    void removeChild(const Ogre::String& name) override;
    void rawRemoveChild(const Ogre::String& name, bool destroyItem);
    // Leaves the items alive; destroys the generated sub-menu items.
    void removeAll();

    void addMenuSupplier(CPopupMenuSupplier* supplier) { mSupplier = supplier; }
    void removeMenuSupplier(CPopupMenuSupplier* supplier);
    CPopupMenuSupplier* getMenuSupplier() const { return mSupplier; }

    Ogre::String getSubItemTemplate() const { return mSubItemTemplate; }
    void setSubItemTemplate(const Ogre::String& name) { mSubItemTemplate = name; }
    Ogre::String getSelectedMaterialName() const { return mSelectMaterial; }
    void setSelectedMaterialName(const Ogre::String& name) { mSelectMaterial = name; }
    Ogre::Real getColumnCount() const { return mColumnCount; }
    void setColumnCount(Ogre::Real count) { mColumnCount = count; }

    bool isSubMenu(const Ogre::OverlayElement* element) const;
    bool isCustomMenuSupplier(const Ogre::OverlayElement* element) const;
    bool doesHaveMenuParent() const;
    Ogre::OverlayElement* operateSubMenu(Ogre::OverlayElement* subMenu, bool withItem, bool detach);
    void showSubMenu(Ogre::OverlayElement* item, bool open);
    void selectItem(Ogre::OverlayElement* item);
    Ogre::OverlayElement* getSelectedItem() const { return mSelected; }
    void _notifyCloseSubMenu(Ogre::OverlayElement* subMenu);

    // Also reaches children outside the menu (open sub-menus stick out).
    using CContainerHelper<OgreExt::BorderPanelGuiElement>::findElementAt;
    Ogre::OverlayElement* findElementAt(Ogre::Real x, Ogre::Real y) override;

    // The engine clips a child's hit area to its parent's, but a sub-menu
    // opens beside its parent: its own area stays whole.
    void _updateFromParent() override;

    void mouseClicked(OgreExt::MouseEvent* event) override;
    void mouseEntered(OgreExt::MouseEvent* event) override;
    void actionPerformed(OgreExt::ActionEvent* event) override;
    void changeKeyFocus(bool lost) override;
    // An open top menu keeps the keyboard focus while its items are pressed
    // (a press moves the focus to the nearest element that takes keys).
    bool isKeyEnabled() const override;

protected:
    // Places `menu` beside the rectangle (in the menu's parent space) and shows it.
    static void showMenu(Ogre::OverlayElement* menu, Ogre::Real x, Ogre::Real y, Ogre::Real width,
                         Ogre::Real height);
    void addParams(Ogre::ParamDictionary* dictionary) override;
    void layout() override;

private:
    bool isMenu(const Ogre::OverlayElement* element) const;
    void clearSelection();
    // Out of the child list, without destroying it.
    void detach(Ogre::OverlayElement* child);
    // The sub-menu the supplier handed out; null once the supplier destroyed it.
    Ogre::OverlayElement* suppliedSubMenu();
    // Hides the menu, then reports the chosen item to the listeners.
    void closeForChoice(const Ogre::String& command, int button);

    Ogre::OverlayElement* mSelected = nullptr;
    Ogre::String mSavedMaterial;
    std::vector<Ogre::OverlayElement*> mSupplierItems;
    Ogre::OverlayElement* mSuppliedSubMenu = nullptr;
    std::weak_ptr<const void> mSuppliedToken;
    CPopupMenuSupplier* mSupplier = nullptr;
    Ogre::String mSubItemTemplate;
    Ogre::String mSelectMaterial;
    Ogre::Real mColumnCount = 1;
    bool mActionFromSubMenu = false;

    static CCmdString<CPopupMenuGuiElement> msCmdSubItemTemplate;
    static CCmdString<CPopupMenuGuiElement> msCmdSelectMaterialName;
    static CCmdReal<CPopupMenuGuiElement> msCmdColumnCount;
};
}

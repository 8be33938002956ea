#pragma once

namespace OgreExt
{
class GuiElement;
}

namespace QM
{
// Hands out the sub-menus of popup-menu items added with `addChildSubMenu`,
// when such an item is highlighted, and takes them back when they close.
class CPopupMenuSupplier
{
public:
    virtual ~CPopupMenuSupplier() = default;
    // The popup menu to open for the item; null opens none.
    virtual OgreExt::GuiElement* getSubMenu(OgreExt::GuiElement* item) = 0;
    // The sub-menu has closed and left the menu; the supplier may destroy it.
    virtual void releaseSubMenu(OgreExt::GuiElement* subMenu) = 0;
};
}

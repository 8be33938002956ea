/*
 * Runs a popup menu whose items are child elements, with nested menus as children that are opened
 * through an item standing for them. Entering an item selects it, which swaps its material and
 * opens its sub-menu; clicking a plain item closes the menu and reports the item's name as an
 * action. A parent listens to its sub-menus, closes when a choice comes from one and passes the
 * action on to its own listeners. Sub-menus may also be borrowed from a supplier while they are
 * open, so their life tokens are checked before they are used again.
 */
#include "QMGuiCtrls/CPopupMenuGuiElement.h"

#include "QMGuiCtrls/CPopupMenuSupplier.h"

#include "OgreExt/LayerLog.h"

#include <OgreExt/ActionEvent.h>
#include <OgreExt/EventProcessor.h>
#include <OgreExt/GuiManager.h>
#include <OgreExt/GuiSystem.h>
#include <OgreExt/MouseEvent.h>

#include <OgreException.h>
#include <OgreLogManager.h>
#include <OgreOverlayManager.h>

#include <algorithm>

namespace QM
{
namespace
{
// Added to a sub-menu's name to name its item, and cut off again to find the sub-menu: "File" and
// "File/SubMenuElement" belong together, so both must be children of the same menu.
const Ogre::String SUB_MENU_SUFFIX = "/SubMenuElement";

Ogre::OverlayElement* overlayOf(OgreExt::EventElement* source)
{
    auto* element = dynamic_cast<OgreExt::GuiElement*>(source);
    return element != nullptr ? element->getOverlayElement() : nullptr;
}

void giveKeyFocus(OgreExt::EventElement* element)
{
    if (OgreExt::EventProcessor* processor = OgreExt::EventProcessor::getSingletonPtr())
        processor->getDispatcher().enforceKeyFocus(element);
}
}

CCmdString<CPopupMenuGuiElement> CPopupMenuGuiElement::msCmdSubItemTemplate(
    &CPopupMenuGuiElement::getSubItemTemplate, &CPopupMenuGuiElement::setSubItemTemplate);
CCmdString<CPopupMenuGuiElement> CPopupMenuGuiElement::msCmdSelectMaterialName(
    &CPopupMenuGuiElement::getSelectedMaterialName, &CPopupMenuGuiElement::setSelectedMaterialName);
CCmdReal<CPopupMenuGuiElement> CPopupMenuGuiElement::msCmdColumnCount(&CPopupMenuGuiElement::getColumnCount,
                                                                      &CPopupMenuGuiElement::setColumnCount);

CPopupMenuGuiElement::CPopupMenuGuiElement(const Ogre::String& name)
    : CContainerHelper<OgreExt::BorderPanelGuiElement>(name)
{
    createParamDictionary("CPopupMenuGuiElement");
    // The items have to receive mouse events themselves, because selection and clicks are driven
    // by them.
    setChildrenProcessEvents(true);
}

CPopupMenuGuiElement::~CPopupMenuGuiElement() = default;

const Ogre::String& CPopupMenuGuiElement::getTypeName() const
{
    static const Ogre::String typeName(TypeName);
    return typeName;
}

void CPopupMenuGuiElement::addParams(Ogre::ParamDictionary* dictionary)
{
    dictionary->addParameter(
        Ogre::ParameterDef("sub_menu_template",
                           "The template of an element is represents the menu in a parent menu.", Ogre::PT_STRING),
        &msCmdSubItemTemplate);
    dictionary->addParameter(
        Ogre::ParameterDef("select_material", "Name of material is used to select a menu item.", Ogre::PT_STRING),
        &msCmdSelectMaterialName);
    dictionary->addParameter(
        Ogre::ParameterDef("column_count", "Count of column menu's items are arranged to.", Ogre::PT_REAL),
        &msCmdColumnCount);
}

// Tests the type name and the class. Code that casts mParent statically relies on this check
// having passed.
bool CPopupMenuGuiElement::isMenu(const Ogre::OverlayElement* element) const
{
    return element != nullptr && element->getTypeName() == getTypeName()
        && dynamic_cast<const CPopupMenuGuiElement*>(element) != nullptr;
}

// Recognises the item that stands for a sub-menu, not the sub-menu itself: either by the end of
// its name or because it was registered through addChildSubMenu.
bool CPopupMenuGuiElement::isSubMenu(const Ogre::OverlayElement* element) const
{
    if (element == nullptr)
        return false;
    const Ogre::String& name = element->getName();
    const Ogre::String marker = SUB_MENU_SUFFIX.substr(1);
    if (name.size() > marker.size() && name.compare(name.size() - marker.size(), marker.size(), marker) == 0)
        return true;
    return isCustomMenuSupplier(element);
}

bool CPopupMenuGuiElement::isCustomMenuSupplier(const Ogre::OverlayElement* element) const
{
    return std::find(mSupplierItems.begin(), mSupplierItems.end(), element) != mSupplierItems.end();
}

bool CPopupMenuGuiElement::doesHaveMenuParent() const
{
    return isMenu(mParent);
}

// A nested menu takes no key focus of its own; the outermost menu holds it for the whole chain.
bool CPopupMenuGuiElement::isKeyEnabled() const
{
    return mVisible && !doesHaveMenuParent();
}

// Ignores a supplier that is not the current one, so a late call from an old supplier can't
// disconnect its successor.
void CPopupMenuGuiElement::removeMenuSupplier(CPopupMenuSupplier* supplier)
{
    if (mSupplier == supplier)
        mSupplier = nullptr;
}

void CPopupMenuGuiElement::show(Ogre::Real x, Ogre::Real y)
{
    // In pixel mode, coordinates strictly between -1 and 1 are read as fractions of the viewport:
    // on a 1000 pixel wide view, x = 0.25 becomes 250. Decided before the parent's offset is
    // subtracted, since that could move a value into or out of the range.
    const bool relative = x > -1 && x < 1 && y > -1 && y < 1 && getMetricsMode() == Ogre::GMM_PIXELS;
    if (mParent != nullptr)
    {
        x -= mParent->_getDerivedLeft();
        y -= mParent->_getDerivedTop();
    }
    if (relative)
    {
        const Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
        x *= Ogre::Real(overlays.getViewportWidth());
        y *= Ogre::Real(overlays.getViewportHeight());
    }
    showMenu(this, x, y, 0, 0);
    giveKeyFocus(this);
}

// Places a menu beside the rectangle given by x, y, width and height, and flips it to the other
// side if it would leave the screen. For a plain popup the rectangle has no size, so the menu
// opens at the point itself.
void CPopupMenuGuiElement::showMenu(Ogre::OverlayElement* menu, Ogre::Real x, Ogre::Real y, Ogre::Real width,
                                    Ogre::Real height)
{
    // The menu's own height comes from its items: lay them out first.
    if (auto* popup = dynamic_cast<CPopupMenuGuiElement*>(menu))
        popup->doLayout();
    const Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
    const bool pixels = menu->getMetricsMode() == Ogre::GMM_PIXELS;
    const Ogre::Real screenWidth = pixels ? Ogre::Real(overlays.getViewportWidth()) : 1;
    const Ogre::Real screenHeight = pixels ? Ogre::Real(overlays.getViewportHeight()) : 1;
    Ogre::OverlayContainer* parent = menu->getParent();
    // Derived positions are fractions of the screen, so they are scaled to the menu's units before
    // being added to its sizes.
    const Ogre::Real offsetX = parent != nullptr ? parent->_getDerivedLeft() * screenWidth : 0;
    const Ogre::Real offsetY = parent != nullptr ? parent->_getDerivedTop() * screenHeight : 0;
    Ogre::Real left = x + width;
    // With no parent offset, an 800 wide screen, an item at 500 with width 200 and a menu 150
    // wide, the menu would end at 850, so it goes left of the item, at 350.
    if (menu->getWidth() + offsetX + left > screenWidth)
        left = x - menu->getWidth();
    Ogre::Real top = y;
    // Aligns the menu's bottom with the item's bottom: for an item at 560 with height 20 and a
    // menu 100 high on a 600 high screen, the top becomes 480.
    if (menu->getHeight() + offsetY + y > screenHeight)
        top = y + height - menu->getHeight();
    menu->setPosition(left, top);
    menu->show();
}

// Closes open sub-menus through clearSelection and then tells the parent menu, so that the parent
// can take the focus back and release a supplied sub-menu.
void CPopupMenuGuiElement::hide()
{
    if (Ogre::LogManager* logs = Ogre::LogManager::getSingletonPtr(); logs != nullptr && logs->getDefaultLog())
        logs->logMessage("CPopupMenuGuiElement::hide for \"" + getName() + "\"", Ogre::LML_NORMAL);
    if (OgreExt::GuiSystem* gui = OgreExt::GuiSystem::getSingletonPtr())
    {
        Ogre::Overlay* overlay = getOverlay();
        if (overlay != nullptr && overlay == gui->getCurrentKeeper())
            gui->hide(overlay);
    }
    CContainerHelper<OgreExt::BorderPanelGuiElement>::hide();
    clearSelection();
    // Has to stay the last step: the parent may hand this menu back to its supplier, which may
    // destroy it, so no member may be touched afterwards.
    if (doesHaveMenuParent())
        static_cast<CPopupMenuGuiElement*>(mParent)->_notifyCloseSubMenu(this);
}

void CPopupMenuGuiElement::addChild(Ogre::OverlayElement* element)
{
    rawAddChild(element, true);
}

// With makeItem, a sub-menu is hidden and gets an item that stands for it. Without it, as for
// supplied sub-menus, the menu is just attached and listened to, since its item exists already.
void CPopupMenuGuiElement::rawAddChild(Ogre::OverlayElement* element, bool makeItem)
{
    if (element == nullptr)
        return;
    CContainerHelper<OgreExt::BorderPanelGuiElement>::addChild(element);
    Ogre::OverlayElement* item = element;
    if (element->isContainer())
    {
        if (isMenu(element))
        {
            if (makeItem)
                element->hide();
            item = operateSubMenu(element, makeItem, false);
        }
        // Inner elements of a container item must not take the mouse events, so that the item as a
        // whole is entered and clicked.
        if (makeItem && item != nullptr && item->isContainer())
            static_cast<Ogre::OverlayContainer*>(item)->setChildrenProcessEvents(false);
    }
    if (OgreExt::GuiElement* target = OgreExt::GuiElement::from(item))
        target->addMouseListener(this);
    // Straight to the panel: the helper skips the notice while the menu has
    // no height yet, and the first items are what give it one.
    OgreExt::BorderPanelGuiElement::_positionsOutOfDate();
}

// Registers an element whose sub-menu is requested from the supplier when the element is selected.
// The list holds plain pointers, which rawRemoveChild takes out again.
void CPopupMenuGuiElement::addChildSubMenu(Ogre::OverlayElement* element)
{
    addChild(element);
    if (element != nullptr)
        mSupplierItems.push_back(element);
}

// Connects a sub-menu to this menu or, with detach, undoes that; withItem says whether the item
// standing for it is made or removed as well. Returns the new item, or null when detaching, when
// no item was wanted or when making it failed.
Ogre::OverlayElement* CPopupMenuGuiElement::operateSubMenu(Ogre::OverlayElement* subMenu, bool withItem, bool detach)
{
    auto* menu = dynamic_cast<CPopupMenuGuiElement*>(subMenu);
    if (menu == nullptr)
        return nullptr;
    const Ogre::String itemName = subMenu->getName() + SUB_MENU_SUFFIX;
    if (detach)
    {
        if (withItem)
            if (Ogre::OverlayElement* item = findChild(itemName))
                remove(item);
        menu->removeActionListener(this);
        return nullptr;
    }
    Ogre::OverlayElement* item = nullptr;
    if (withItem)
    {
        try
        {
            // The template comes from the sub-menu, not from this menu, so each sub-menu decides
            // how it looks in its parent.
            item = OgreExt::GuiManager::getSingleton()
                       .createGuiElementFromTemplate(menu->getSubItemTemplate(), "", itemName, false)
                       ->getOverlayElement();
            // Added through the base class, because this class's addChild would treat it as a new
            // item; rawAddChild registers the mouse listener on the returned item.
            CContainerHelper<OgreExt::BorderPanelGuiElement>::addChild(item);
            item->setCaption(subMenu->getCaption());
        }
        catch (const Ogre::Exception& e)
        {
            OgreExt::LayerLog::warning("CPopupMenuGuiElement::operateSubMenu",
                               "cannot make the item of '" + subMenu->getName() + "' from '"
                                   + menu->getSubItemTemplate() + "': " + e.getDescription());
            item = nullptr;
        }
    }
    // Done even if the item could not be made, so that choices in the sub-menu still reach this
    // menu.
    menu->addActionListener(this);
    return item;
}

void CPopupMenuGuiElement::removeChild(const Ogre::String& name)
{
    rawRemoveChild(name, true);
}

// Takes a child out and undoes what rawAddChild set up. The pointer is used after the detaching,
// which relies on the child being detached and not destroyed.
void CPopupMenuGuiElement::rawRemoveChild(const Ogre::String& name, bool destroyItem)
{
    Ogre::OverlayElement* element = findChild(name);
    if (element == nullptr)
        return;
    detach(element);
    if (element == mSelected)
        clearSelection();
    if (OgreExt::GuiElement* target = OgreExt::GuiElement::from(element))
        target->removeMouseListener(this);
    if (isMenu(element))
        operateSubMenu(element, destroyItem, true);
    mSupplierItems.erase(std::remove(mSupplierItems.begin(), mSupplierItems.end(), element), mSupplierItems.end());
    OgreExt::BorderPanelGuiElement::_positionsOutOfDate();
}

void CPopupMenuGuiElement::detach(Ogre::OverlayElement* child)
{
    CContainerHelper<OgreExt::BorderPanelGuiElement>::removeChild(child->getName());
    // The engine leaves the child pointing at this menu's overlay: a detached
    // container would later remove itself from an overlay that may be gone.
    child->_notifyParent(nullptr, nullptr);
}

void CPopupMenuGuiElement::removeAll()
{
    clearSelection();
    // Collected first, because operateSubMenu removes items and would change the children while
    // they are being walked.
    std::vector<Ogre::OverlayElement*> subMenus;
    for (Ogre::OverlayElement* child : getOrderedChildren())
    {
        if (isMenu(child))
            subMenus.push_back(child);
        else if (OgreExt::GuiElement* target = OgreExt::GuiElement::from(child))
            target->removeMouseListener(this);
    }
    for (Ogre::OverlayElement* subMenu : subMenus)
        operateSubMenu(subMenu, true, true);
    // The items belong to whoever made them: they are detached, not destroyed.
    // Each is told it has no parent any more, or destroying it later would
    // look for it in this menu.
    const ChildList remaining = getOrderedChildren();
    for (Ogre::OverlayElement* child : remaining)
        detach(child);
    OgreExt::BorderPanelGuiElement::_positionsOutOfDate();
}

// Items are detached and not destroyed here, so whoever made them can still destroy them later.
void CPopupMenuGuiElement::uninitialise()
{
    removeAll();
}

void CPopupMenuGuiElement::clearSelection()
{
    Ogre::OverlayElement* old = mSelected;
    if (old == nullptr)
        return;
    // Cleared first: closing the sub-menu comes back here through its parent.
    mSelected = nullptr;
    if (isSubMenu(old))
        showSubMenu(old, false);
    // An empty name means there was no material to return to, so the item keeps its present one.
    if (!mSavedMaterial.empty())
    {
        try
        {
            old->setMaterialName(mSavedMaterial);
        }
        catch (const Ogre::Exception& e)
        {
            OgreExt::LayerLog::warning("CPopupMenuGuiElement::clearSelection", e.getDescription());
        }
    }
}

// Null just clears the selection. Entering the item that is already selected changes nothing, so
// its open sub-menu is not opened twice.
void CPopupMenuGuiElement::selectItem(Ogre::OverlayElement* item)
{
    if (mSelected != nullptr && mSelected != item)
        clearSelection();
    if (item == nullptr || item == mSelected)
        return;
    mSelected = item;
    // Saved before the select material is applied, or clearSelection would restore the highlight
    // instead of the item's own look.
    mSavedMaterial = item->getMaterialName();
    if (!mSelectMaterial.empty())
    {
        try
        {
            item->setMaterialName(mSelectMaterial);
        }
        catch (const Ogre::Exception& e)
        {
            OgreExt::LayerLog::warning("CPopupMenuGuiElement::selectItem",
                               "select material '" + mSelectMaterial + "': " + e.getDescription());
        }
    }
    if (isSubMenu(item))
        showSubMenu(item, true);
}

// Finds the sub-menu behind an item, by asking the supplier or by its name, and opens or closes
// it. If none is found, nothing happens.
void CPopupMenuGuiElement::showSubMenu(Ogre::OverlayElement* item, bool open)
{
    Ogre::OverlayElement* subMenu = nullptr;
    if (isCustomMenuSupplier(item))
    {
        if (open && mSupplier != nullptr)
        {
            OgreExt::GuiElement* supplied = mSupplier->getSubMenu(OgreExt::GuiElement::from(item));
            mSuppliedSubMenu = supplied != nullptr ? supplied->getOverlayElement() : nullptr;
            // The token lets suppliedSubMenu notice later that the supplier has destroyed the
            // element behind the plain pointer.
            mSuppliedToken = supplied != nullptr ? supplied->getLifeToken() : std::weak_ptr<const void>();
            if (mSuppliedSubMenu == nullptr)
                return;
            rawAddChild(mSuppliedSubMenu, false);
        }
        subMenu = suppliedSubMenu();
    }
    else if (item->getName().size() > SUB_MENU_SUFFIX.size())
    {
        subMenu = findChild(item->getName().substr(0, item->getName().size() - SUB_MENU_SUFFIX.size()));
    }
    if (subMenu == nullptr)
        return;
    if (open)
    {
        // The item's rectangle is relative to this menu, as is the position of the sub-menu, which
        // is a child of the same menu.
        showMenu(subMenu, item->getLeft(), item->getTop(), item->getWidth(), item->getHeight());
        if (subMenu->isContainer())
            static_cast<Ogre::OverlayContainer*>(subMenu)->setChildrenProcessEvents(true);
    }
    else
        subMenu->hide();
}

// Use this instead of reading mSuppliedSubMenu directly. A token that was never set counts as
// expired too, so the result is then null.
Ogre::OverlayElement* CPopupMenuGuiElement::suppliedSubMenu()
{
    // The supplier owns it and may have destroyed it meanwhile.
    if (mSuppliedToken.expired())
        mSuppliedSubMenu = nullptr;
    return mSuppliedSubMenu;
}

// Called by a sub-menu at the end of its own hide. Takes back the key focus, returns a supplied
// sub-menu to its supplier and closes this menu too if the choice came from below.
void CPopupMenuGuiElement::_notifyCloseSubMenu(Ogre::OverlayElement* subMenu)
{
    giveKeyFocus(this);
    if (subMenu != nullptr && subMenu == suppliedSubMenu())
    {
        // Detached before it is released, because the supplier may destroy it. False, since no
        // item was generated for it when it was attached.
        rawRemoveChild(subMenu->getName(), false);
        if (mSupplier != nullptr)
            mSupplier->releaseSubMenu(OgreExt::GuiElement::from(subMenu));
    }
    // Copied and reset before hide, which can lead back here through clearSelection; the nested
    // call then finds the state already cleared.
    const bool closeToo = mActionFromSubMenu;
    mSuppliedSubMenu = nullptr;
    mSuppliedToken.reset();
    mActionFromSubMenu = false;
    if (closeToo && mVisible)
        hide();
}

// Fills the columns from top to bottom, then from left to right, and derives the menu's height
// from the items. Hidden children take no space, and sub-menus are left out because showMenu
// places them.
void CPopupMenuGuiElement::layout()
{
    const Ogre::Real topBorder = getTopBorderSize();
    Ogre::Real top = topBorder;
    Ogre::Real left = getLeftBorderSize();
    Ogre::Real lowest = topBorder;
    const Ogre::Real columnBase = getWidth() - getLeftBorderSize() - getRightBorderSize();
    std::vector<Ogre::OverlayElement*> items;
    for (Ogre::OverlayElement* child : getOrderedChildren())
        if (child->isVisible() && !isMenu(child))
            items.push_back(child);
    // A count below one column would divide by nothing.
    const Ogre::Real columnCount = std::max<Ogre::Real>(1, mColumnCount);
    const std::size_t columns = std::size_t(columnCount);
    std::size_t rows = items.size() / columns;
    Ogre::Real divisor = columnCount;
    // Seven items in three columns give 7 / 3 = 2, rounded up to 3 rows, so the columns hold 3, 3
    // and 1. Two items in three columns fit in one row, and the width is then shared by 2 instead
    // of 3, leaving no empty column.
    if (items.size() % columns != 0)
    {
        ++rows;
        if (rows == 1)
            divisor = Ogre::Real(items.size());
    }
    const Ogre::Real columnWidth = columnBase / divisor;
    std::size_t inColumn = 0;
    for (Ogre::OverlayElement* item : items)
    {
        item->setPosition(left, top);
        item->setWidth(columnWidth);
        top += item->getHeight();
        if (++inColumn == rows)
        {
            lowest = std::max(lowest, top);
            top = 0;
            left += columnWidth;
            inColumn = 0;
        }
    }
    setHeight(lowest + getBottomBorderSize());
}

// Returns the hit from the child with the highest z-order, or the menu itself if no child is hit.
// Children are asked even when the point is outside the menu's own area, since an open sub-menu
// lies beside it.
Ogre::OverlayElement* CPopupMenuGuiElement::findElementAt(Ogre::Real x, Ogre::Real y)
{
    if (!mVisible)
        return nullptr;
    Ogre::OverlayElement* result = contains(x, y) && !isEventTransparent() ? this : nullptr;
    if (!mChildrenProcessEvents)
        return result;
    // Below the lowest z-order, so the first child can qualify. On equal z-orders the earlier
    // child wins, and a child that is not hit leaves the mark unchanged.
    int bestZ = -1;
    for (Ogre::OverlayElement* child : getOrderedChildren())
    {
        if (!child->isVisible() || !child->isEnabled() || int(child->getZOrder()) <= bestZ)
            continue;
        if (Ogre::OverlayElement* hit = child->findElementAt(x, y))
        {
            result = hit;
            bestZ = int(child->getZOrder());
        }
    }
    return result;
}

// A nested menu opens beside its parent's area, so it is clipped to its own rectangle instead of
// the region the base class worked out.
void CPopupMenuGuiElement::_updateFromParent()
{
    CContainerHelper<OgreExt::BorderPanelGuiElement>::_updateFromParent();
    if (doesHaveMenuParent())
        mClippingRegion = Ogre::RealRect(mDerivedLeft, mDerivedTop, mDerivedLeft + _getRelativeWidth(),
                                         mDerivedTop + _getRelativeHeight());
}

void CPopupMenuGuiElement::mouseEntered(OgreExt::MouseEvent* event)
{
    selectItem(event != nullptr ? overlayOf(event->getSource()) : nullptr);
}

// A click on an item that stands for a sub-menu makes no choice; that sub-menu was already opened
// when the mouse entered the item.
void CPopupMenuGuiElement::mouseClicked(OgreExt::MouseEvent* event)
{
    if (event == nullptr)
        return;
    Ogre::OverlayElement* item = overlayOf(event->getSource());
    if (item == nullptr || isSubMenu(item))
        return;
    // A copy: the item may go with a supplied sub-menu while the menus close.
    const Ogre::String command = item->getName();
    closeForChoice(command, event->getButtonID());
}

// Closes first and reports afterwards, so listeners find the menu already hidden. The name and
// button are passed by value through the chain, because the menu that was clicked may be gone by
// then.
void CPopupMenuGuiElement::closeForChoice(const Ogre::String& command, int button)
{
    auto* parent = doesHaveMenuParent() ? static_cast<CPopupMenuGuiElement*>(mParent) : nullptr;
    if (parent != nullptr && parent->suppliedSubMenu() == this)
    {
        // Closing takes a supplied sub-menu out of its parent, which stops
        // listening, and its supplier may destroy it: the parent, still
        // there, closes and reports the choice in its place.
        const std::weak_ptr<const void> parentAlive = parent->getLifeToken();
        hide();
        // The parent may be a supplied sub-menu itself, in which case the call climbs on until it
        // reaches a menu that is not supplied.
        if (!parentAlive.expired())
            parent->closeForChoice(command, button);
        return;
    }
    // Hiding can lead to this menu being destroyed, so the token is taken beforehand and no member
    // is used once it has expired.
    const std::weak_ptr<const void> alive = getLifeToken();
    hide();
    if (alive.expired())
        return;
    OgreExt::ActionEvent action(static_cast<OgreExt::GuiElement*>(this), ACTION_PERFORMED, command, 0, button);
    OgreExt::ActionTarget::processActionEvent(&action);
}

// Receives a choice from a sub-menu, closes this menu and passes the same event on. A parent of
// this menu reacts in the same way, so the whole chain closes from the inside out.
void CPopupMenuGuiElement::actionPerformed(OgreExt::ActionEvent* event)
{
    if (event == nullptr)
        return;
    Ogre::OverlayElement* source = overlayOf(event->getSource());
    mActionFromSubMenu = source != nullptr && source->getTypeName() == getTypeName();
    // The chosen sub-menu has closed already, before this menu learnt that the
    // choice came from it: close now rather than at some later close.
    if (mActionFromSubMenu && !source->isVisible() && mVisible)
    {
        // Reset before hide, because hide closes the selected sub-menu again and
        // _notifyCloseSubMenu would otherwise start a second close of this menu.
        mActionFromSubMenu = false;
        hide();
    }
    OgreExt::ActionTarget::processActionEvent(event);
}

// Losing the key focus, for instance to an element outside the menu, closes it. A menu that is
// already hidden is left alone, so hiding does not trigger itself again.
void CPopupMenuGuiElement::changeKeyFocus(bool lost)
{
    if (lost && mVisible)
        hide();
}
}

#pragma once

#include "QMGuiCtrls/CCmdString.h"
#include "QMGuiCtrls/CContainerHelper.h"
#include "QMGuiCtrls/ZZZ.h"

#include <OgreExt/MouseListener.h>
#include <OgreExt/ScrollListener.h>
#include <OgreExt/WideText.h>

#include <OgreColourValue.h>
#include <OgreVector.h>

#include <memory>
#include <vector>

namespace OgreExt
{
class ScrollBarGuiElement;
class ScrollEvent;
}

namespace QM
{
// What the list boxes share: the selection model (a plain choice replaces the
// selection, Ctrl toggles one item, Shift selects the range from the select
// index, which stays the anchor, and a right button on a selected item keeps a
// multiple selection whole), the selection events to the action listeners, the
// scroll bar made from a template with its wheel listener, the text parameters
// every list box has, and the arrangement pass that keeps the bar in step with
// the items shown.  How items are kept, shown and arranged, and which mouse
// event selects, is the subclasses' business.
//
// `Panel` is the layer's panel or border panel.  Owns the scroll bar and the
// wheel listener.  Main thread only.
template <class Panel>
class CListBoxGuiElementBase : public CContainerHelper<Panel>,
                               public OgreExt::ScrollListener,
                               public OgreExt::MouseListener
{
public:
    static constexpr int ACTION_PERFORMED = 1001;

    enum _selectType
    {
        ST_SINGLE = 0,   // no modifier key
        ST_TOGGLE = 1,   // Ctrl
        ST_RANGE = 2     // Shift
    };

    explicit CListBoxGuiElementBase(const Ogre::String& name);
    // The scroll bar is a named element of the GUI manager, which may already
    // have destroyed it when it destroys every element; only `uninitialise`
    // releases it.
    ~CListBoxGuiElementBase() override;

    void uninitialise() override;

    virtual int getItemCount() const = 0;
    virtual OgreExt::StringW getItem(int index) const = 0;
    // Words separated by blanks, tabs or line feeds become the items.
    virtual void setItems(const Ogre::String& text) = 0;
    virtual Ogre::String getItems() const = 0;

    int getSelectIndex() const { return mSelectIndex; }
    virtual bool isItemSelected(int index) const = 0;
    int getSelectedIndexes(std::vector<int>& out) const;
    int getSelectedCaptions(std::vector<OgreExt::StringW>& out) const;
    // Selects each listed item as it is, leaving the others; returns how many
    // items it selected.
    int setSelectedItems(const std::vector<int>& indexes);
    // Unselects every item, one deselection event each.
    void resetSelections();
    void setMultipleSelect(bool on) { mMultipleSelect = on; }
    bool isMultipleSelect() const { return mMultipleSelect; }
    void setAlwaysShowScrollbar(bool on) { mAlwaysScrollBar = on; }
    bool isAlwaysShowScrollbar() const { return mAlwaysScrollBar; }

    void setItemTemplate(const Ogre::String& name) { mItemTemplate = name; }
    Ogre::String getItemTemplate() const { return mItemTemplate; }
    void setItemMaterialName(const Ogre::String& name) { mItemMaterial = name; }
    Ogre::String getItemMaterialName() const { return mItemMaterial; }
    void setItemSelectedMaterialName(const Ogre::String& name) { mSelectedMaterial = name; }
    Ogre::String getItemSelectedMaterialName() const { return mSelectedMaterial; }
    virtual void setItemSelectedColour(const Ogre::String& text) = 0;
    Ogre::String getItemSelectedColour() const;
    // An empty name removes the scroll bar.
    void setScrollBarType(const Ogre::String& name);
    Ogre::String getScrollBarType() const { return mScrollBarTemplate; }
    OgreExt::ScrollBarGuiElement* getScrollBar() const { return mScrollBar; }
    // The width the bar takes from the items: 0 while it is hidden.
    Ogre::Real getScrollBarWidth() const;

    // Asks the next arrangement to bring the item into view.
    virtual void enforceShowItem(int index) = 0;
    int getFirstShownItem() const { return mFirstShown; }
    int getLastShownItem() const { return mLastShown; }

    void scrollPerformed(OgreExt::ScrollEvent* event) override;

protected:
    // The text parameters of every list box, for the subclass's dictionary.
    void addListParameters();
    void layout() override;

    // Selects or unselects one item as it is, whatever the modifier keys.
    virtual void selectItem(int index) = 0;
    virtual void unselectItem(int index) = 0;
    // The element that shows the item, null when none does.
    virtual Ogre::OverlayElement* elementOfItem(int index) = 0;
    virtual void reArrange() = 0;
    virtual Ogre::Real getAmountItemsHeight() = 0;
    virtual void calcScrollBarLimits(unsigned& first, unsigned& visible, unsigned& total) const = 0;
    virtual int firstShownForScroll(const OgreExt::ScrollEvent& event) = 0;
    virtual void scrollBarReplaced() {}

    void setAlwaysScrollBar(const Ogre::String& text);
    Ogre::String getAlwaysScrollBar() const;

    static bool isCtrlKeyDown();
    static bool isShiftKeyDown();
    static _selectType getSelTypeFromKeyState();

    void changeItemsStatus(int from, int to, bool select);
    // The choice of an item by the mouse (or as if by it) with the button in
    // `modifiers`; always ends with one event for the item.
    void selectItem(int index, int modifiers, _selectType type);
    void fireSelectEvent(const Ogre::OverlayElement* element, int modifiers);

    // Shows or hides the bar as the items need; returns the width left to them.
    Ogre::Real showScrollBarAsNeeded();
    void synchronize();
    // Arranges the items and brings the bar in step unless a listener took the
    // list away meanwhile.
    void refreshView();

    // An item element made from the item template, or null (logged) when the
    // template makes none.
    Ogre::OverlayElement* makeItemElement(const char* function, Ogre::OverlayContainer* parent);
    // Destroys an item element made by `makeItemElement`; a plain panel's
    // controls (the template's children) go with it, as a control's own
    // parts go with the control.
    void destroyItemElement(Ogre::OverlayElement*& element);
    // The list takes the clicks of an item element as a whole, and the wheel over it.
    void listenToItemElement(Ogre::OverlayElement* element);
    void stopListeningToItemElement(Ogre::OverlayElement* element);

    // The control inside an item element under the point: what the first part
    // (in drawing order) with an element there finds; null without one.  The
    // item keeps its parts from mouse events, so the list hands them the click.
    static OgreExt::GuiElement* partAt(Ogre::OverlayElement* item, Ogre::Real x, Ogre::Real y);

    // The place of the element, outputs untouched without one.
    static void coordsOf(const Ogre::OverlayElement* element, Ogre::Real& top, Ogre::Real& left, Ogre::Real& width,
                         Ogre::Real& height);
    static void coordsOf(const Ogre::OverlayElement* element, Ogre::Vector3& position, Ogre::Vector3& size);

    bool isValid(int index) const { return index >= 0 && index < getItemCount(); }
    std::shared_ptr<bool> alive() const { return this->OgreExt::ActionTarget::aliveToken(); }

    std::unique_ptr<ZZZ> mScrollWheelListener;
    Ogre::String mScrollBarTemplate;
    OgreExt::ScrollBarGuiElement* mScrollBar = nullptr;
    int mFirstShown = 0;
    int mLastShown = 0;
    int mSelectIndex = -1;
    int mRangeEnd = -1;
    int mShowItem = -1;
    bool mMustShowItem = false;
    bool mMultipleSelect = true;
    Ogre::String mItemTemplate;
    Ogre::String mItemMaterial;
    Ogre::String mSelectedMaterial;
    Ogre::ColourValue mSelectedColour = Ogre::ColourValue::White;
    bool mUseSelectedColour = false;
    bool mAlwaysScrollBar = false;

private:
    void dropScrollBar();
    void attachScrollBar(const Ogre::String& name);

    static CCmdString<CListBoxGuiElementBase> msCmdScrollBar;
    static CCmdString<CListBoxGuiElementBase> msCmdItems;
    static CCmdString<CListBoxGuiElementBase> msCmdItemTemplate;
    static CCmdString<CListBoxGuiElementBase> msCmdMaterialName;
    static CCmdString<CListBoxGuiElementBase> msCmdSelectedMaterialName;
    static CCmdString<CListBoxGuiElementBase> msCmdSelectedColour;
    static CCmdString<CListBoxGuiElementBase> msCmdAlwaysScrollBar;
};

extern template class CListBoxGuiElementBase<OgreExt::PanelGuiElement>;
extern template class CListBoxGuiElementBase<OgreExt::BorderPanelGuiElement>;
}

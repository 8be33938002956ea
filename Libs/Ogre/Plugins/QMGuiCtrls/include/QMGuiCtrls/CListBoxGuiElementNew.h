#pragma once

#include "QMGuiCtrls/CCmdReal.h"
#include "QMGuiCtrls/CListBoxGuiElementBase.h"

#include <OgreExt/BorderPanelGuiElement.h>

#include <vector>

namespace OgreExt
{
class TextAreaGuiElement;
}

namespace QM
{
// "ListBox": a vertical list of text items with single or multiple selection,
// a colour and material per item, a selected look and an optional scroll bar.
// Only as many row elements as fit in the box exist, all made from the
// "item_element" template; scrolling shows another window of items in the same
// rows.  Every change of the selection tells the action listener with the name
// of the row element that shows the item; after every arrangement the listener
// is also called with no event, so listeners must accept null.  Items are
// measured by wrapping their text only in "multistring" mode.
//
// Owns its items, rows, scroll bar and wheel listener.  No item operation
// reports an error: an index outside the items does nothing or reads as empty.
// Main thread only.
class CListBoxGuiElementNew : public CListBoxGuiElementBase<OgreExt::BorderPanelGuiElement>
{
public:
    using Base = CListBoxGuiElementBase<OgreExt::BorderPanelGuiElement>;
    static constexpr char TypeName[] = "ListBox";

    struct Item
    {
        bool selected = false;
        bool hasSelectedColour = false;
        Ogre::ColourValue colour = Ogre::ColourValue::White;
        Ogre::ColourValue selectedColour;
        Ogre::String material;
        OgreExt::StringW caption;
        int row = -1;              // row element showing the item, -1 when not shown
        Ogre::Real height = -0.1f;   // measured height, negative until measured
    };

    explicit CListBoxGuiElementNew(const Ogre::String& name);
    ~CListBoxGuiElementNew() override;

    const Ogre::String& getTypeName() const override;
    void uninitialise() override;

    // Items.  `addItem` inserts before a valid index, else appends; it returns
    // the count minus one whatever the position.
    int addItem(const OgreExt::StringW& caption, int index = -1);
    void removeItem(int index);
    void removeAll();
    void setItems(const Ogre::String& text) override;
    Ogre::String getItems() const override;
    int getItemCount() const override { return int(mItems.size()); }
    OgreExt::StringW getItem(int index) const override;
    OgreExt::StringW getItemCaption(int index) const { return getItem(index); }
    void setItem(int index, const OgreExt::StringW& caption);
    void setAllCaptions(const std::vector<OgreExt::StringW>& captions);
    void getAllCaptions(std::vector<OgreExt::StringW>* out) const;
    void setItemColour(int index, const Ogre::ColourValue& colour);
    void setItemSelectedColour(int index, const Ogre::ColourValue& colour);
    // One colour ("1 0 0 1") for every selected row, or pairs of item index and
    // colour separated by "_" ("3_1 0 0 1_5_0 1 0 1") for existing items.
    void setItemSelectedColour(const Ogre::String& text) override;

    Ogre::OverlayElement* getElementGui(int rowIndex) const;
    Ogre::OverlayElement* getGuiElementByItemIndex(int index) const;

    // Selection.  Selecting an item tells no listener, so `setSelectedItems`
    // sends no events.
    // As a plain left click on the item; a negative index is only stored.
    void setSelectIndex(int index);
    bool isItemSelected(int index) const override;
    bool isItemSelected(const Ogre::OverlayElement* row) const;
    void setSelectByElement(const Ogre::OverlayElement* row, bool state);

    // Settings.
    void setInterval(Ogre::Real value) { mInterval = value; }
    Ogre::Real getInterval() const { return mInterval; }
    // Whole units; the rows are made again.
    void setIndention(Ogre::Real value);
    Ogre::Real getIndention() const { return Ogre::Real(mIndention); }
    void setMultiString(bool on) { mMultiString = on; }
    bool getMultiString() const { return mMultiString; }
    void setCmdMultiString(const Ogre::String& text);
    Ogre::String getCmdMultiString() const;
    void setCmdCanSelectItems(const Ogre::String& text);
    Ogre::String getCmdCanSelectItems() const;
    bool isCanSelectItems() const { return mCanSelectItems; }
    void setSelectColorAsUnselectColor(bool on);
    // Hover mode: the row under the mouse takes the selected look.
    void setCmdSelectUnderMouse(const Ogre::String& text);
    Ogre::String getCmdSelectUnderMouse() const;
    ZZZ* getScrollWheelListener() const { return mScrollWheelListener.get(); }

    // Rows, arrangement and scrolling.
    int getMaxGuiElements();
    void createGuiElements();
    // Asks the next arrangement to scroll down until the item is the last shown.
    void enforceShowItem(int index) override;
    std::size_t getRowCount() const { return mRows.size(); }
    void getSelectCoords(Ogre::Real& top, Ogre::Real& left, Ogre::Real& width, Ogre::Real& height) const;
    void getSelectCoords(Ogre::Vector3& position, Ogre::Vector3& size) const;
    // Forgets the row that has the hover look, leaving its look.
    void resetPrevSelect() { mHoverRow = nullptr; }

    void mouseClicked(OgreExt::MouseEvent* event) override;
    void mouseEntered(OgreExt::MouseEvent* event) override;

protected:
    using Base::selectItem;

    void addBaseParameters() override;
    void reArrange() override;
    Ogre::Real getAmountItemsHeight() override;
    void calcScrollBarLimits(unsigned& first, unsigned& visible, unsigned& total) const override;
    int firstShownForScroll(const OgreExt::ScrollEvent& event) override;
    void scrollBarReplaced() override { doLayout(); }

    virtual Ogre::String getElementMaterial(int index) const;
    virtual int getItemByScroll(int position) const { return position; }

    void setElementMaterial(int index, const Ogre::String& material, const Ogre::ColourValue& colour);
    void setSelectColorAsUnselectColorImpl(const Ogre::String& text);
    Ogre::String getSelectColorAsUnselectColorImpl() const;

    // Selecting one item sends no event; unselecting does.
    void selectItem(int index) override;
    void unselectItem(int index) override;
    Ogre::OverlayElement* elementOfItem(int index) override { return getGuiElementByItemIndex(index); }

    void getFirstFromEnd(int index);
    Ogre::Real getHeightForVisible() const;
    void destroyGuiElements(std::size_t from);

private:
    Item makeItem(const OgreExt::StringW& caption) const;
    // The last item is cut off at the bottom of the box.
    bool isLastItemCut() const;
    int rowIndexOf(const OgreExt::EventElement* element) const;
    int rowPosition(const Ogre::OverlayElement* row) const;
    static OgreExt::TextAreaGuiElement* textAreaOf(Ogre::OverlayElement* row);
    void applyNormalLook(Ogre::OverlayElement* row, const Item& item);
    void applySelectedLook(Ogre::OverlayElement* row, const Item& item);
    static void applyMaterial(Ogre::OverlayElement* row, const Ogre::String& material);
    // Gives the hover row back its item's normal look.
    void restoreHoverLook();

    Ogre::Real mInterval = 0;
    std::vector<Ogre::OverlayElement*> mRows;
    std::vector<Item> mItems;
    Ogre::Real mLastHeight = -1.0f;
    int mMaxRows = 1;
    Ogre::Real mCharHeight = -1.0f;
    bool mSelectUnderMouse = false;
    Ogre::OverlayElement* mHoverRow = nullptr;
    Ogre::ColourValue mItemColour = Ogre::ColourValue::White;
    bool mMultiString = false;
    bool mMeasureItems = false;
    bool mCanSelectItems = true;
    int mIndention = 0;

    // Set when a selection had to arrange a list without rows: the next
    // arrangement of any list box runs even when hidden.
    static inline bool msForceReArrange = false;

    static CCmdString<CListBoxGuiElementNew> msCmdMultistring;
    static CCmdString<CListBoxGuiElementNew> msCmdCanSelectItems;
    static CCmdReal<CListBoxGuiElementNew> msCmdIntervalBtwItem;
    static CCmdReal<CListBoxGuiElementNew> msCmdIndention;
    static CCmdString<CListBoxGuiElementNew> msCmdSelectColorAsUnselect;
    static CCmdString<CListBoxGuiElementNew> msCmdSelectUnderMouse;
};
}

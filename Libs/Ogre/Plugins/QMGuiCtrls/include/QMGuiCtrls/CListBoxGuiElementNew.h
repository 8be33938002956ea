#pragma once

#include "QMGuiCtrls/CCmdReal.h"
#include "QMGuiCtrls/CCmdString.h"
#include "QMGuiCtrls/CContainerHelper.h"
#include "QMGuiCtrls/ZZZ.h"

#include <OgreExt/BorderPanelGuiElement.h>
#include <OgreExt/MouseListener.h>
#include <OgreExt/ScrollListener.h>
#include <OgreExt/WideText.h>

#include <OgreColourValue.h>

#include <memory>
#include <vector>

namespace OgreExt
{
class ScrollBarGuiElement;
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
class CListBoxGuiElementNew : public CContainerHelper<OgreExt::BorderPanelGuiElement>,
                              public OgreExt::ScrollListener,
                              public OgreExt::MouseListener
{
public:
    static constexpr char TypeName[] = "ListBox";
    static constexpr int ACTION_PERFORMED = 1001;

    enum _selectType
    {
        ST_SINGLE = 0,   // no modifier key
        ST_TOGGLE = 1,   // Ctrl
        ST_RANGE = 2     // Shift
    };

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
    // Words separated by blanks, tabs or line feeds become the items.
    void setItems(const Ogre::String& text);
    Ogre::String getItems() const;
    int getItemCount() const { return int(mItems.size()); }
    OgreExt::StringW getItem(int index) const;
    OgreExt::StringW getItemCaption(int index) const { return getItem(index); }
    void setItem(int index, const OgreExt::StringW& caption);
    void setAllCaptions(const std::vector<OgreExt::StringW>& captions);
    void getAllCaptions(std::vector<OgreExt::StringW>* out) const;
    void setItemColour(int index, const Ogre::ColourValue& colour);
    void setItemSelectedColour(int index, const Ogre::ColourValue& colour);
    // One colour ("1 0 0 1") for every selected row, or pairs of item index and
    // colour separated by "_" ("3_1 0 0 1_5_0 1 0 1") for existing items.
    void setItemSelectedColour(const Ogre::String& text);
    Ogre::String getItemSelectedColour() const;

    Ogre::OverlayElement* getElementGui(int rowIndex) const;
    Ogre::OverlayElement* getGuiElementByItemIndex(int index) const;

    // Selection.
    int getSelectIndex() const { return mSelectIndex; }
    // As a plain left click on the item; a negative index is only stored.
    void setSelectIndex(int index);
    bool isItemSelected(int index) const;
    bool isItemSelected(const Ogre::OverlayElement* row) const;
    int getSelectedIndexes(std::vector<int>& out) const;
    int getSelectedCaptions(std::vector<OgreExt::StringW>& out) const;
    // Selects without events; returns how many items it selected.
    int setSelectedItems(const std::vector<int>& indexes);
    // Unselects every item, one deselection event each.
    void resetSelections();
    void setSelectByElement(const Ogre::OverlayElement* row, bool state);
    void setMultipleSelect(bool on) { mMultipleSelect = on; }
    bool isMultipleSelect() const { return mMultipleSelect; }

    // Settings.
    void setItemTemplate(const Ogre::String& name) { mItemTemplate = name; }
    Ogre::String getItemTemplate() const { return mItemTemplate; }
    void setItemMaterialName(const Ogre::String& name) { mItemMaterial = name; }
    Ogre::String getItemMaterialName() const { return mItemMaterial; }
    void setItemSelectedMaterialName(const Ogre::String& name) { mSelectedMaterial = name; }
    Ogre::String getItemSelectedMaterialName() const { return mSelectedMaterial; }
    void setInterval(Ogre::Real value) { mInterval = value; }
    Ogre::Real getInterval() const { return mInterval; }
    // Whole units; the rows are made again.
    void setIndention(Ogre::Real value);
    Ogre::Real getIndention() const { return Ogre::Real(mIndention); }
    void setMultiString(bool on) { mMultiString = on; }
    bool getMultiString() const { return mMultiString; }
    void setCmdMultiString(const Ogre::String& text);
    Ogre::String getCmdMultiString() const;
    void setAlwaysShowScrollbar(bool on) { mAlwaysScrollBar = on; }
    bool isAlwaysShowScrollbar() const { return mAlwaysScrollBar; }
    void setCmdCanSelectItems(const Ogre::String& text);
    Ogre::String getCmdCanSelectItems() const;
    bool isCanSelectItems() const { return mCanSelectItems; }
    void setSelectColorAsUnselectColor(bool on);
    // Hover mode: the row under the mouse takes the selected look.
    void setCmdSelectUnderMouse(const Ogre::String& text);
    Ogre::String getCmdSelectUnderMouse() const;
    // An empty name removes the scroll bar.
    void setScrollBarType(const Ogre::String& name);
    Ogre::String getScrollBarType() const { return mScrollBarTemplate; }
    OgreExt::ScrollBarGuiElement* getScrollBar() const { return mScrollBar; }
    ZZZ* getScrollWheelListener() const { return mScrollWheelListener.get(); }

    // Rows, arrangement and scrolling.
    int getMaxGuiElements();
    void createGuiElements();
    Ogre::Real getScrollBarWidth() const;
    // Asks the next arrangement to scroll down until the item is the last shown.
    void enforceShowItem(int index);
    int getFirstShownItem() const { return mFirstShown; }
    int getLastShownItem() const { return mLastShown; }
    std::size_t getRowCount() const { return mRows.size(); }
    void getSelectCoords(Ogre::Real& top, Ogre::Real& left, Ogre::Real& width, Ogre::Real& height) const;
    void getSelectCoords(Ogre::Vector3& position, Ogre::Vector3& size) const;
    // Forgets the row that has the hover look, leaving its look.
    void resetPrevSelect() { mHoverRow = nullptr; }

    void scrollPerformed(OgreExt::ScrollEvent* event) override;
    void mouseClicked(OgreExt::MouseEvent* event) override;
    void mouseEntered(OgreExt::MouseEvent* event) override;

protected:
    void addBaseParameters() override;
    void layout() override;

    virtual Ogre::String getElementMaterial(int index) const;
    virtual void calcScrollBarLimits(unsigned& first, unsigned& visible, unsigned& total) const;
    virtual int getItemByScroll(int position) const { return position; }

    void setElementMaterial(int index, const Ogre::String& material, const Ogre::ColourValue& colour);
    void setAlwaysScrollBar(const Ogre::String& text);
    Ogre::String getAlwaysScrollBar() const;
    void setSelectColorAsUnselectColorImpl(const Ogre::String& text);
    Ogre::String getSelectColorAsUnselectColorImpl() const;

    static bool isCtrlKeyDown();
    static bool isShiftKeyDown();
    static _selectType getSelTypeFromKeyState();

    void selectItem(int index);
    void unselectItem(int index);
    void changeItemsStatus(int from, int to, bool select);
    void selectItem(int index, int modifiers, _selectType type);
    void fireSelectEvent(const Ogre::OverlayElement* row, int modifiers);

    void synchronize();
    void reArrange();
    void getFirstFromEnd(int index);
    Ogre::Real getHeightForVisible() const;
    Ogre::Real getAmountItemsHeight(Ogre::Real width);
    void destroyGuiElements(std::size_t from);

private:
    bool isValid(int index) const { return index >= 0 && index < int(mItems.size()); }
    int rowIndexOf(const OgreExt::EventElement* element) const;
    int rowPosition(const Ogre::OverlayElement* row) const;
    static OgreExt::TextAreaGuiElement* textAreaOf(Ogre::OverlayElement* row);
    void applyNormalLook(Ogre::OverlayElement* row, const Item& item);
    void applySelectedLook(Ogre::OverlayElement* row, const Item& item);
    static void applyMaterial(Ogre::OverlayElement* row, const Ogre::String& material);
    std::shared_ptr<bool> alive() const { return OgreExt::ActionTarget::aliveToken(); }

    std::unique_ptr<ZZZ> mScrollWheelListener;
    Ogre::String mScrollBarTemplate;
    OgreExt::ScrollBarGuiElement* mScrollBar = nullptr;
    Ogre::Real mInterval = 0;
    std::vector<Ogre::OverlayElement*> mRows;
    std::vector<Item> mItems;
    int mFirstShown = 0;
    int mLastShown = 0;
    int mSelectIndex = -1;
    int mRangeEnd = -1;
    int mShowItem = -1;
    bool mMustShowItem = false;
    bool mMultipleSelect = true;
    Ogre::Real mLastHeight = -1.0f;
    int mMaxRows = 1;
    Ogre::Real mCharHeight = -1.0f;
    bool mSelectUnderMouse = false;
    Ogre::OverlayElement* mHoverRow = nullptr;
    Ogre::String mItemTemplate;
    Ogre::String mItemMaterial;
    Ogre::String mSelectedMaterial;
    Ogre::ColourValue mSelectedColour = Ogre::ColourValue::White;
    Ogre::ColourValue mItemColour = Ogre::ColourValue::White;
    bool mUseSelectedColour = false;
    bool mAlwaysScrollBar = false;
    bool mMultiString = false;
    bool mMeasureItems = false;
    bool mCanSelectItems = true;
    int mIndention = 0;

    // Set when a selection had to arrange a list without rows: the next
    // arrangement of any list box runs even when hidden.
    static inline bool msForceReArrange = false;

    static CCmdString<CListBoxGuiElementNew> msCmdScrollBar;
    static CCmdString<CListBoxGuiElementNew> msCmdItems;
    static CCmdString<CListBoxGuiElementNew> msCmdItemTemplate;
    static CCmdString<CListBoxGuiElementNew> msCmdMaterialName;
    static CCmdString<CListBoxGuiElementNew> msCmdSelectedMaterialName;
    static CCmdString<CListBoxGuiElementNew> msCmdSelectedColour;
    static CCmdString<CListBoxGuiElementNew> msCmdAlwaysScrollBar;
    static CCmdString<CListBoxGuiElementNew> msCmdMultistring;
    static CCmdString<CListBoxGuiElementNew> msCmdCanSelectItems;
    static CCmdReal<CListBoxGuiElementNew> msCmdIntervalBtwItem;
    static CCmdReal<CListBoxGuiElementNew> msCmdIndention;
    static CCmdString<CListBoxGuiElementNew> msCmdSelectColorAsUnselect;
    static CCmdString<CListBoxGuiElementNew> msCmdSelectUnderMouse;
};
}

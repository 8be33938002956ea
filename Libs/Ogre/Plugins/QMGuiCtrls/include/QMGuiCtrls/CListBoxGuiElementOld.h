#pragma once

#include "QMGuiCtrls/CCmdString.h"
#include "QMGuiCtrls/CContainerHelper.h"
#include "QMGuiCtrls/ZZZ.h"

#include <OgreExt/MouseListener.h>
#include <OgreExt/PanelGuiElement.h>
#include <OgreExt/ScrollListener.h>
#include <OgreExt/WideText.h>

#include <OgreColourValue.h>
#include <OgreVector.h>

#include <map>
#include <memory>
#include <vector>

namespace OgreExt
{
class ScrollBarGuiElement;
}

namespace QM
{
// "ListBoxOld": the earlier list, kept as the base of the custom list box.  One
// element per item, made from the "item_element" template when first needed
// and hidden while out of view; no border, no gaps, no text measuring.  It
// selects on mouse press.  Every selection change tells the action listeners
// with the name of the item's element (empty when the item has none).
//
// Owns its item elements, scroll bar and wheel listener.  Main thread only.
class CListBoxGuiElementOld : public CContainerHelper<OgreExt::PanelGuiElement>,
                              public OgreExt::ScrollListener,
                              public OgreExt::MouseListener
{
public:
    static constexpr char TypeName[] = "ListBoxOld";
    static constexpr int ACTION_PERFORMED = 1001;

    enum _selectType
    {
        ST_SINGLE = 0,   // no modifier key
        ST_TOGGLE = 1,   // Ctrl
        ST_RANGE = 2     // Shift
    };

    // The normal look of an item, kept while it shows the selected look.
    struct ItemData
    {
        bool saved = false;
        bool selected = false;
        Ogre::ColourValue colour;
        Ogre::String material;
    };

    explicit CListBoxGuiElementOld(const Ogre::String& name);
    ~CListBoxGuiElementOld() override;

    const Ogre::String& getTypeName() const override;
    void uninitialise() override;

    int addItem(const OgreExt::StringW& caption);
    void removeItem(int index);
    void removeAll();
    // Words separated by blanks, tabs or line feeds become the items.
    void setItems(const Ogre::String& text);
    Ogre::String getItems() const;
    int getItemCount() const { return int(mCaptions.size()); }
    OgreExt::StringW getItem(int index) const;
    OgreExt::StringW getItemCaption(int index);
    void setItem(int index, const OgreExt::StringW& caption);
    void setItemColour(int index, const Ogre::ColourValue& colour);

    int getSelectIndex() const { return mSelectIndex; }
    void setSelectIndex(int index);
    bool isItemSelected(int index) const;
    int getSelectedIndexes(std::vector<int>& out) const;
    int getSelectedCaptions(std::vector<OgreExt::StringW>& out) const;
    int setSelectedItems(const std::vector<int>& indexes);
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
    void setItemSelectedColour(const Ogre::String& text);
    Ogre::String getItemSelectedColour() const;
    // An empty name removes the scroll bar.
    void setScrollBarType(const Ogre::String& name);
    Ogre::String getScrollBarType() const { return mScrollBarTemplate; }
    OgreExt::ScrollBarGuiElement* getScrollBar() const { return mScrollBar; }

    // Asks the next arrangement to bring the item into view.
    void enforceShowItem(int index);
    int getFirstShownItem() const { return mFirstShown; }
    int getLastShownItem() const { return mLastShown; }
    void getSelectCoords(Ogre::Real& top, Ogre::Real& left, Ogre::Real& width, Ogre::Real& height);
    void getSelectCoords(Ogre::Vector3& position, Ogre::Vector3& size);

    void scrollPerformed(OgreExt::ScrollEvent* event) override;
    void mousePressed(OgreExt::MouseEvent* event) override;

    // The item's element, made from the template when missing; null without
    // a template or for a negative index.
    virtual Ogre::OverlayElement* getElementGui(int index);

protected:
    void addBaseParameters() override;
    void layout() override;

    virtual Ogre::String getElementMaterial(int index) const;
    virtual void setGuiCaption(Ogre::OverlayElement* element, const OgreExt::StringW& caption);
    virtual void delGuiElement(int index);
    virtual void calcScrollBarLimits(unsigned& first, unsigned& visible, unsigned& total);
    virtual int getItemByScroll(int position) { return position; }

    void setAlwaysScrollBar(const Ogre::String& text);
    Ogre::String getAlwaysScrollBar() const;

    void storeParam(Ogre::OverlayElement* element);
    bool restoreParam(Ogre::OverlayElement* element);
    Ogre::Real pickHeightParam(Ogre::OverlayElement* element) const;
    void checkItemData(int index);
    Ogre::Real getAmountItemsHeight();

    static bool isCtrlKeyDown();
    static bool isShiftKeyDown();
    static _selectType getSelTypeFromKeyState();

    void selectItem(int index);
    void unselectItem(int index);
    void changeItemsStatus(int from, int to, bool select);
    void selectItem(int index, int modifiers, _selectType type);
    void fireSelectEvent(const Ogre::OverlayElement* element, int modifiers);

    void synchronize();
    void reArrange();

    bool isValid(int index) const { return index >= 0 && index < getItemCount(); }
    std::shared_ptr<bool> alive() const { return OgreExt::ActionTarget::aliveToken(); }

    std::unique_ptr<ZZZ> mScrollWheelListener;
    Ogre::String mScrollBarTemplate;
    OgreExt::ScrollBarGuiElement* mScrollBar = nullptr;
    std::vector<Ogre::OverlayElement*> mRows;   // by item index, null until made
    std::map<const Ogre::OverlayElement*, Ogre::Real> mStoredHeights;
    std::vector<ItemData> mItemData;
    std::vector<OgreExt::StringW> mCaptions;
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
    Ogre::ColourValue mSelectedColour;
    bool mUseSelectedColour = false;
    bool mAlwaysScrollBar = false;

private:
    bool placeItems(Ogre::Real width);
    Ogre::OverlayElement* existingElement(int index) const;

    static CCmdString<CListBoxGuiElementOld> msCmdScrollBar;
    static CCmdString<CListBoxGuiElementOld> msCmdItems;
    static CCmdString<CListBoxGuiElementOld> msCmdItemTemplate;
    static CCmdString<CListBoxGuiElementOld> msCmdMaterialName;
    static CCmdString<CListBoxGuiElementOld> msCmdSelectedMaterialName;
    static CCmdString<CListBoxGuiElementOld> msCmdSelectedColour;
    static CCmdString<CListBoxGuiElementOld> msCmdAlwaysScrollBar;
};
}

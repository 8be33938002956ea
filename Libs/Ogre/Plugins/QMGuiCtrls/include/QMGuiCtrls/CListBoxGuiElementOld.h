#pragma once

#include "QMGuiCtrls/CListBoxGuiElementBase.h"

#include <OgreExt/PanelGuiElement.h>

#include <map>
#include <vector>

namespace QM
{
// "ListBoxOld": the earlier list, kept as the base of the custom list box.  One
// element per item, made from the "item_element" template when first needed
// and hidden while out of view; no border, no gaps, no text measuring.  It
// selects on mouse press.  Every selection change tells the action listeners
// with the name of the item's element (empty when the item has none).
//
// Owns its item elements, scroll bar and wheel listener.  Main thread only.
class CListBoxGuiElementOld : public CListBoxGuiElementBase<OgreExt::PanelGuiElement>
{
public:
    using Base = CListBoxGuiElementBase<OgreExt::PanelGuiElement>;
    static constexpr char TypeName[] = "ListBoxOld";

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
    void setItems(const Ogre::String& text) override;
    Ogre::String getItems() const override;
    int getItemCount() const override { return int(mCaptions.size()); }
    OgreExt::StringW getItem(int index) const override;
    OgreExt::StringW getItemCaption(int index);
    void setItem(int index, const OgreExt::StringW& caption);
    void setItemColour(int index, const Ogre::ColourValue& colour);

    void setSelectIndex(int index);
    bool isItemSelected(int index) const override;
    void setItemSelectedColour(const Ogre::String& text) override;

    void enforceShowItem(int index) override;
    void getSelectCoords(Ogre::Real& top, Ogre::Real& left, Ogre::Real& width, Ogre::Real& height);
    void getSelectCoords(Ogre::Vector3& position, Ogre::Vector3& size);

    void mousePressed(OgreExt::MouseEvent* event) override;

    // The item's element, made from the template when missing; null without
    // a template or for a negative index.
    virtual Ogre::OverlayElement* getElementGui(int index);

protected:
    using Base::selectItem;

    void addBaseParameters() override;
    void reArrange() override;
    Ogre::Real getAmountItemsHeight() override;
    void calcScrollBarLimits(unsigned& first, unsigned& visible, unsigned& total) const override;
    int firstShownForScroll(const OgreExt::ScrollEvent& event) override;
    virtual int getItemByScroll(int position) { return position; }

    virtual Ogre::String getElementMaterial(int index) const;
    virtual void setGuiCaption(Ogre::OverlayElement* element, const OgreExt::StringW& caption);
    virtual void delGuiElement(int index);

    void storeParam(Ogre::OverlayElement* element);
    bool restoreParam(Ogre::OverlayElement* element);
    Ogre::Real pickHeightParam(Ogre::OverlayElement* element) const;
    void checkItemData(int index);

    void selectItem(int index) override;
    void unselectItem(int index) override;
    Ogre::OverlayElement* elementOfItem(int index) override;

    std::vector<Ogre::OverlayElement*> mRows;   // by item index, null until made
    std::map<const Ogre::OverlayElement*, Ogre::Real> mStoredHeights;
    std::vector<ItemData> mItemData;   // as many as the captions
    std::vector<OgreExt::StringW> mCaptions;

private:
    bool placeItems(Ogre::Real width);
    Ogre::OverlayElement* existingElement(int index) const;
};
}

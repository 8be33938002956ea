/*
 * Keeps a list of captions and shows them as a column of overlay elements with selection and
 * scrolling. Captions, per-item data and row elements sit in separate vectors that share one
 * index, so a removal has to drop the same position from each. Row elements are made late, by
 * getElementGui, when layout, selection or a caption change first needs them. reArrange finds the
 * usable width, then placeItems stacks rows from mFirstShown and records mLastShown, from which
 * the scroll bar limits are worked out. Selecting a row saves its own colour and material so that
 * unselecting can put them back.
 */
#include "QMGuiCtrls/CListBoxGuiElementOld.h"

#include "OgreExt/LayerLog.h"

#include <OgreExt/MouseEvent.h>
#include <OgreExt/ScrollEvent.h>

#include <OgreStringConverter.h>
#include <OgreStringVector.h>

#include <algorithm>

namespace QM
{
namespace
{
using OgreExt::GuiElement;
using OgreExt::StringW;
using OgreExt::WideText::fromDisplay;
using OgreExt::WideText::toDisplay;
}

CListBoxGuiElementOld::CListBoxGuiElementOld(const Ogre::String& name)
    : Base(name)
{
    // createParamDictionary returns true only when it makes the dictionary for this name, so the
    // parameters are registered once and shared by later instances.
    if (createParamDictionary("CListBoxGuiElementOld"))
        CListBoxGuiElementOld::addBaseParameters();
}

// Item elements and the scroll bar are named elements of the GUI manager, which
// may already have destroyed them when it destroys every element; only
// `uninitialise` releases them.
CListBoxGuiElementOld::~CListBoxGuiElementOld() = default;

const Ogre::String& CListBoxGuiElementOld::getTypeName() const
{
    static const Ogre::String typeName(TypeName);
    return typeName;
}

void CListBoxGuiElementOld::addBaseParameters()
{
    addListParameters();
}

// The items go first, so their row elements are unhooked from listeners and destroyed before the
// base class tears down its own part.
void CListBoxGuiElementOld::uninitialise()
{
    removeAll();
    Base::uninitialise();
}

// ---- items -------------------------------------------------------------

int CListBoxGuiElementOld::addItem(const StringW& caption)
{
    mCaptions.push_back(caption);
    // The data entry is added together with the caption to keep the two vectors in step. The row
    // element is left for getElementGui to make.
    mItemData.emplace_back();
    _positionsOutOfDate();
    return getItemCount() - 1;
}

// Drops one position from the captions, the item data and the rows, and moves the selection index
// to match. An invalid index removes nothing but still marks the positions out of date.
void CListBoxGuiElementOld::removeItem(int index)
{
    if (isValid(index))
    {
        // With item 5 selected, removing item 2 turns the selection into 4, while removing item 5
        // itself leaves -1, meaning no selection.
        if (mSelectIndex > index)
            --mSelectIndex;
        else if (mSelectIndex == index)
            mSelectIndex = -1;
        if (mFirstShown > 0)
            --mFirstShown;
        mCaptions.erase(mCaptions.begin() + index);
        if (index < int(mItemData.size()))
            mItemData.erase(mItemData.begin() + index);
        // mRows can be shorter than the captions, as rows are made late; delGuiElement ignores an
        // index past its end.
        delGuiElement(index);
    }
    _positionsOutOfDate();
}

void CListBoxGuiElementOld::removeAll()
{
    // Going through removeItem, rather than clearing the vectors, is what destroys the row
    // elements and detaches their listeners.
    while (getItemCount() > 0)
        removeItem(0);
    mSelectIndex = -1;
}

// Replaces the whole list with the words of the text, split at spaces, tabs and newlines, so an
// item set this way cannot contain a space.
void CListBoxGuiElementOld::setItems(const Ogre::String& text)
{
    const Ogre::StringVector words = Ogre::StringUtil::split(text, " \t\n");
    removeAll();
    for (const Ogre::String& word : words)
        addItem(OgreExt::WideText::toWide(word));
    mFirstShown = 0;
    reArrange();
}

// Joins the captions with single spaces. A caption "a b" added through addItem would come back
// from setItems as two items.
Ogre::String CListBoxGuiElementOld::getItems() const
{
    Ogre::String text;
    for (const StringW& caption : mCaptions)
    {
        if (!text.empty())
            text += ' ';
        text += OgreExt::WideText::toNarrow(caption);
    }
    return text;
}

StringW CListBoxGuiElementOld::getItem(int index) const
{
    return isValid(index) ? mCaptions[index] : StringW();
}

// Prefers the text on the row element if one exists and falls back to the stored caption. It uses
// existingElement, so asking for a caption does not create a row.
StringW CListBoxGuiElementOld::getItemCaption(int index)
{
    if (!isValid(index))
        return StringW();
    if (const Ogre::OverlayElement* element = existingElement(index))
        return fromDisplay(element->getCaption());
    return mCaptions[index];
}

void CListBoxGuiElementOld::setItem(int index, const StringW& caption)
{
    if (!isValid(index))
        return;
    // The caption is stored first because getElementGui may create the row here and fill it from
    // mCaptions.
    mCaptions[index] = caption;
    setGuiCaption(getElementGui(index), caption);
}

void CListBoxGuiElementOld::setItemColour(int index, const Ogre::ColourValue& colour)
{
    if (!isValid(index))
    {
        OgreExt::LayerLog::warning("CListBoxGuiElementOld::setItemColour",
                           "no item " + Ogre::StringConverter::toString(index) + " in '" + getName() + "'");
        return;
    }
    Ogre::OverlayElement* element = getElementGui(index);
    // The selected row keeps its selection colour for now; the new colour is stored below and
    // appears when unselectItem restores the row.
    if (element != nullptr && index != mSelectIndex)
        element->setColour(colour);
    checkItemData(index);
    ItemData& data = mItemData[index];
    data.colour = colour;
    // Setting saved stops selectItem from capturing the look again, so the material has to be
    // recorded here along with the colour.
    if (!data.saved)
    {
        data.material = mItemMaterial;
        data.saved = true;
    }
}

// Until this is called, selectItem leaves a row in its own colour, overwriting mSelectedColour
// with it each time.
void CListBoxGuiElementOld::setItemSelectedColour(const Ogre::String& text)
{
    mUseSelectedColour = true;
    mSelectedColour = Ogre::StringConverter::parseColourValue(text);
}

// ---- item elements -----------------------------------------------------

Ogre::OverlayElement* CListBoxGuiElementOld::existingElement(int index) const
{
    return index >= 0 && index < int(mRows.size()) ? mRows[index] : nullptr;
}

// Returns the row element for an index, creating it on first use. The result is null for a
// negative index, an empty template name or a failed creation, so callers must check it. There is
// no upper bound check: a large index grows mRows, with null in the unused slots.
Ogre::OverlayElement* CListBoxGuiElementOld::getElementGui(int index)
{
    if (index < 0)
        return nullptr;
    if (int(mRows.size()) <= index)
        mRows.resize(std::size_t(index) + 1, nullptr);
    if (mRows[index] != nullptr)
        return mRows[index];
    if (mItemTemplate.empty())
        return nullptr;
    Ogre::OverlayElement* element = makeItemElement("CListBoxGuiElementOld::getElementGui", this);
    if (element == nullptr)
        return nullptr;
    mRows[index] = element;
    // A colour given before the row existed was kept in the item data and is applied now.
    if (index < int(mItemData.size()) && mItemData[index].saved)
        element->setColour(mItemData[index].colour);
    const Ogre::String material = getElementMaterial(index);
    if (!material.empty())
        element->setMaterialName(material);
    if (isValid(index))
        setGuiCaption(element, mCaptions[index]);
    listenToItemElement(element);
    return element;
}

Ogre::String CListBoxGuiElementOld::getElementMaterial(int index) const
{
    if (index >= 0 && index < int(mItemData.size()) && mItemData[index].saved)
        return mItemData[index].material;
    return mItemMaterial;
}

void CListBoxGuiElementOld::setGuiCaption(Ogre::OverlayElement* element, const StringW& caption)
{
    if (element != nullptr)
        element->setCaption(toDisplay(caption));
}

// Erases the slot even when it holds null, because the rows behind it must move down along with
// their captions.
void CListBoxGuiElementOld::delGuiElement(int index)
{
    if (index < 0 || index >= int(mRows.size()))
        return;
    Ogre::OverlayElement* element = mRows[index];
    mRows.erase(mRows.begin() + index);
    if (element == nullptr)
        return;
    // The heights are keyed by element pointer, so the entry must go before the element does;
    // otherwise a new element at the same address could pick up an old height.
    mStoredHeights.erase(element);
    stopListeningToItemElement(element);
    destroy(element);
}

void CListBoxGuiElementOld::storeParam(Ogre::OverlayElement* element)
{
    mStoredHeights[element] = element->getHeight();
}

// Puts back a height kept by storeParam and forgets it, so a second call returns false and leaves
// the element alone.
bool CListBoxGuiElementOld::restoreParam(Ogre::OverlayElement* element)
{
    auto it = mStoredHeights.find(element);
    if (it == mStoredHeights.end())
        return false;
    element->setHeight(it->second);
    mStoredHeights.erase(it);
    return true;
}

// A stored height wins over the current one, so a row whose height was changed after storeParam
// still counts at its original size.
Ogre::Real CListBoxGuiElementOld::pickHeightParam(Ogre::OverlayElement* element) const
{
    auto it = mStoredHeights.find(element);
    return it == mStoredHeights.end() ? element->getHeight() : it->second;
}

void CListBoxGuiElementOld::checkItemData(int index)
{
    if (int(mItemData.size()) < index + 1)
        mItemData.resize(std::size_t(index) + 1);
}

// Adds up the heights of the items, creating missing rows on the way, since a height is known only
// from an element.
Ogre::Real CListBoxGuiElementOld::getAmountItemsHeight()
{
    Ogre::Real sum = 0;
    for (int i = 0; i < getItemCount(); ++i)
        if (Ogre::OverlayElement* element = getElementGui(i))
            sum += pickHeightParam(element);
    return sum;
}

// ---- selection ---------------------------------------------------------

void CListBoxGuiElementOld::setSelectIndex(int index)
{
    selectItem(index, 0, ST_SINGLE);
}

// Reads the item's own flag rather than mSelectIndex, so several items can be selected at once.
bool CListBoxGuiElementOld::isItemSelected(int index) const
{
    return index >= 0 && index < int(mItemData.size()) && mItemData[index].saved && mItemData[index].selected;
}

void CListBoxGuiElementOld::selectItem(int index)
{
    if (index < 0 || index >= int(mItemData.size()) || isItemSelected(index))
        return;
    Ogre::OverlayElement* element = getElementGui(index);
    ItemData& data = mItemData[index];
    // The look has to be captured before the selected material and colour overwrite it. If saved
    // is already set, the stored values are kept.
    if (!data.saved && element != nullptr)
    {
        data.colour = element->getColour();
        data.material = element->getMaterialName();
    }
    if (!data.saved)
    {
        data.saved = true;
        data.selected = false;
    }
    if (!mUseSelectedColour)
        mSelectedColour = data.colour;
    if (element != nullptr)
    {
        if (!mSelectedMaterial.empty())
            element->setMaterialName(mSelectedMaterial);
        element->setColour(mSelectedColour);
    }
    data.selected = true;
    fireSelectEvent(element, 0);
}

// Reverses selectItem from the saved look. An item that is not selected is left alone and fires no
// event.
void CListBoxGuiElementOld::unselectItem(int index)
{
    if (!isItemSelected(index))
        return;
    Ogre::OverlayElement* element = getElementGui(index);
    ItemData& data = mItemData[index];
    if (element != nullptr)
    {
        if (!data.material.empty())
            element->setMaterialName(data.material);
        element->setColour(data.colour);
    }
    data.selected = false;
    fireSelectEvent(element, 0);
}

// The validity check keeps an index past the last item from growing mRows through getElementGui.
Ogre::OverlayElement* CListBoxGuiElementOld::elementOfItem(int index)
{
    return isValid(index) ? getElementGui(index) : nullptr;
}

// ---- scroll bar and arrangement ----------------------------------------

void CListBoxGuiElementOld::enforceShowItem(int index)
{
    mShowItem = index;
    mMustShowItem = true;
}

// Stacks rows downwards from mFirstShown and hides those above it or past the bottom. With height
// 100 and rows of 30, rows 0 to 2 fit; row 3 would end at 120, so it is hidden, mLastShown becomes
// 2 and the result is false.
bool CListBoxGuiElementOld::placeItems(Ogre::Real width)
{
    const Ogre::Real height = getHeight();
    Ogre::Real y = 0;
    bool allFit = true;
    for (int i = 0; i < getItemCount(); ++i)
    {
        Ogre::OverlayElement* element = getElementGui(i);
        if (element == nullptr)
            continue;
        restoreParam(element);
        if (i < mFirstShown || height < y)
        {
            element->hide();
            continue;
        }
        Ogre::Real elementWidth = width - element->getLeft();
        // A left offset as wide as the list would leave no width, so the full width is used
        // instead.
        if (elementWidth <= 0)
            elementWidth = width;
        element->setDimensions(elementWidth, element->getHeight());
        element->setPosition(element->getLeft(), y);
        const bool fits = height > y && height >= y + element->getHeight();
        // The position advances for a row that does not fit as well, so a shorter row further down
        // cannot be shown in its place.
        y += element->getHeight();
        if (fits)
        {
            element->show();
        }
        else
        {
            element->hide();
            if (allFit)
            {
                mLastShown = i - 1;
                allFit = false;
            }
        }
    }
    if (allFit)
        mLastShown = getItemCount() - 1;
    return allFit;
}

void CListBoxGuiElementOld::reArrange()
{
    // Without a height nothing can be placed. Returning here leaves mMustShowItem set, so the
    // request waits for a later arrangement.
    if (getHeight() < 0.0001f)
        return;
    const Ogre::Real width = showScrollBarAsNeeded();
    placeItems(width);
    // Each repeat moves the first shown item strictly towards the wanted one,
    // so the loop ends even for an item taller than the list.
    for (int guard = 0; mMustShowItem && guard <= getItemCount(); ++guard)
    {
        if (mShowItem >= getItemCount())
            mShowItem = mLastShown;
        // With rows 0 to 2 shown and item 5 wanted, the first row moves by 5 - 2 = 3, and rows 3
        // to 5 are placed next if they are equally tall. The step is at least 1 and never passes
        // the wanted item.
        if (mShowItem < mFirstShown)
            mFirstShown = std::max(0, mShowItem);
        else if (mShowItem > mLastShown && mFirstShown < mShowItem)
            mFirstShown = std::min(mShowItem, mFirstShown + std::max(1, mShowItem - mLastShown));
        else
            break;
        placeItems(width);
    }
    mMustShowItem = false;
}

// Rows 3 to 5 of 10 give first 3, visible 3, total 10. If even the first row does not fit,
// mLastShown is mFirstShown - 1 and visible is 0.
void CListBoxGuiElementOld::calcScrollBarLimits(unsigned& first, unsigned& visible, unsigned& total) const
{
    first = unsigned(std::max(0, mFirstShown));
    visible = unsigned(std::max(0, mLastShown - mFirstShown + 1));
    total = unsigned(getItemCount());
}

int CListBoxGuiElementOld::firstShownForScroll(const OgreExt::ScrollEvent& event)
{
    return getItemByScroll(int(event.getTopVisible()));
}

void CListBoxGuiElementOld::getSelectCoords(Ogre::Real& top, Ogre::Real& left, Ogre::Real& width,
                                            Ogre::Real& height)
{
    // With nothing selected the index is -1, so coordsOf receives a null element.
    coordsOf(getElementGui(mSelectIndex), top, left, width, height);
}

void CListBoxGuiElementOld::getSelectCoords(Ogre::Vector3& position, Ogre::Vector3& size)
{
    coordsOf(getElementGui(mSelectIndex), position, size);
}

// ---- mouse -------------------------------------------------------------

void CListBoxGuiElementOld::mousePressed(OgreExt::MouseEvent* event)
{
    if (event == nullptr)
        return;
    // Selecting can run listeners that destroy this list. The token is held locally, so it can
    // still be read afterwards, before a member is touched.
    const std::shared_ptr<bool> token = alive();
    for (int i = 0; i < int(mRows.size()); ++i)
    {
        // The cast to EventElement makes both sides pointers to the same base type, so the
        // comparison is one of identity.
        if (mRows[i] == nullptr
            || static_cast<const OgreExt::EventElement*>(GuiElement::from(mRows[i])) != event->getSource())
            continue;
        selectItem(i, event->getButtonID(), getSelTypeFromKeyState());
        if (!*token)
            return;
        break;
    }
    if (!OgreExt::MouseTarget::listenersOf().empty())
        OgreExt::MouseTarget::processMouseEvent(event);
}
}

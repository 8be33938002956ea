/*
 * Shows a list of text items through a small pool of row elements that is only as large as the
 * list's height allows. The items own caption, colour, material and selected state; `reArrange`
 * copies them onto rows starting at `mFirstShown` and records in each item which row shows it, or
 * -1. Changes to the items mostly just mark the layout as out of date, and the next arrangement
 * measures and places them. Mouse events arrive with a row as their source and are mapped back to
 * an item before the base class applies its selection rules. Row pointers do not last: rows are
 * destroyed and made again when the height or some settings change, so lasting state belongs in
 * the item.
 */
#include "QMGuiCtrls/CListBoxGuiElementNew.h"

#include "QMGuiCtrls/CPictTextGuiElement.h"

#include "OgreExt/LayerLog.h"

#include <OgreExt/ActionEvent.h>
#include <OgreExt/MouseEvent.h>
#include <OgreExt/ScrollBarGuiElement.h>
#include <OgreExt/ScrollEvent.h>
#include <OgreExt/TextAreaGuiElement.h>

#include <OgreStringConverter.h>

#include <algorithm>
#include <cmath>

namespace QM
{
namespace
{
using OgreExt::GuiElement;
using OgreExt::StringW;
using OgreExt::WideText::fromDisplay;
using OgreExt::WideText::toDisplay;

constexpr int LIST_LEFT_BUTTON = OgreExt::InputEvent::BUTTON0_MASK;
}

using L = CListBoxGuiElementNew;
CCmdString<L> L::msCmdMultistring(&L::getCmdMultiString, &L::setCmdMultiString);
CCmdString<L> L::msCmdCanSelectItems(&L::getCmdCanSelectItems, &L::setCmdCanSelectItems);
CCmdReal<L> L::msCmdIntervalBtwItem(&L::getInterval, &L::setInterval);
CCmdReal<L> L::msCmdIndention(&L::getIndention, &L::setIndention);
CCmdString<L> L::msCmdSelectColorAsUnselect(&L::getSelectColorAsUnselectColorImpl,
                                            &L::setSelectColorAsUnselectColorImpl);
CCmdString<L> L::msCmdSelectUnderMouse(&L::getCmdSelectUnderMouse, &L::setCmdSelectUnderMouse);

CListBoxGuiElementNew::CListBoxGuiElementNew(const Ogre::String& name)
    : Base(name)
{
    // Succeeds only for the first element of this class, so the shared parameters are registered
    // once.
    if (createParamDictionary("CListBoxGuiElementNew"))
        CListBoxGuiElementNew::addBaseParameters();
    setEnableBorder(false);
}

// Rows and the scroll bar are named elements of the overlay manager: when the
// manager destroys every element it destroys them too, possibly first, so the
// destructor leaves them alone (`uninitialise` releases them otherwise).
CListBoxGuiElementNew::~CListBoxGuiElementNew() = default;

const Ogre::String& CListBoxGuiElementNew::getTypeName() const
{
    static const Ogre::String typeName(TypeName);
    return typeName;
}

void CListBoxGuiElementNew::addBaseParameters()
{
    Ogre::ParamDictionary* d = getParamDictionary();
    using Ogre::ParameterDef;
    addListParameters();
    d->addParameter(ParameterDef("multistring", "Show multistring", Ogre::PT_STRING), &msCmdMultistring);
    d->addParameter(ParameterDef("can_select_items", "Set can we select items or no", Ogre::PT_STRING),
                    &msCmdCanSelectItems);
    d->addParameter(ParameterDef("interval", "", Ogre::PT_REAL), &msCmdIntervalBtwItem);
    d->addParameter(ParameterDef("border_enable", "", Ogre::PT_STRING), &OgreExt::BorderPanelGuiElement::msCmdEnableBorder);
    d->addParameter(ParameterDef("indention", "", Ogre::PT_REAL), &msCmdIndention);
    d->addParameter(ParameterDef("select_color_as_unselect", "If true, then selected items showed as unselected",
                                 Ogre::PT_STRING),
                    &msCmdSelectColorAsUnselect);
}

void CListBoxGuiElementNew::uninitialise()
{
    // The rows go before the base class runs, because it frees the wheel listener that must still
    // be removed from them.
    removeAll();
    mHoverRow = nullptr;
    Base::uninitialise();
}

// ---- items -------------------------------------------------------------

CListBoxGuiElementNew::Item CListBoxGuiElementNew::makeItem(const StringW& caption) const
{
    // The item copies the list's default colour and material of this moment and from then on
    // carries its own.
    Item item;
    item.caption = caption;
    item.colour = mItemColour;
    item.material = mItemMaterial;
    return item;
}

// An index that is not valid, such as -1, appends the item. The item has no height yet, so
// measuring is requested for the next pass through `createGuiElements`.
int CListBoxGuiElementNew::addItem(const StringW& caption, int index)
{
    const Item item = makeItem(caption);
    if (isValid(index))
        mItems.insert(mItems.begin() + index, item);
    else
        mItems.push_back(item);
    mMeasureItems = true;
    _positionsOutOfDate();
    return int(mItems.size()) - 1;
}

void CListBoxGuiElementNew::removeItem(int index)
{
    if (isValid(index))
    {
        const std::shared_ptr<bool> token = alive();
        // Unselecting comes while the item still exists, so its row gets the normal look back and
        // listeners hear of the change. A listener may destroy or shorten the list, hence the two
        // checks that follow.
        unselectItem(index);
        if (!*token)
            return;
        if (mFirstShown >= 1 && mFirstShown <= index)
            --mFirstShown;
        if (isValid(index))
            mItems.erase(mItems.begin() + index);
    }
    _positionsOutOfDate();
}

// Drops the selection without telling listeners, unlike unselecting item by item. The rows go too
// and are made again by the next arrangement.
void CListBoxGuiElementNew::removeAll()
{
    mSelectIndex = mRangeEnd = -1;
    mLastShown = mFirstShown = 0;
    mItems.clear();
    destroyGuiElements(0);
}

// Every blank, tab or line break separates items, so a caption set this way is a single word; "one
// two" makes two items. Captions with spaces need `addItem`.
void CListBoxGuiElementNew::setItems(const Ogre::String& text)
{
    mMeasureItems = true;
    removeAll();
    for (const Ogre::String& word : Ogre::StringUtil::split(text, " \t\n"))
        if (!word.empty())
            mItems.push_back(makeItem(OgreExt::WideText::toWide(word)));
    mFirstShown = mLastShown = 0;
    reArrange();
    _positionsOutOfDate();
}

Ogre::String CListBoxGuiElementNew::getItems() const
{
    Ogre::String text;
    for (const Item& item : mItems)
    {
        // Tests for the first item as well as for empty text, so an empty first caption still gets
        // its separator: "" and "b" give " b".
        if (!text.empty() || &item != &mItems.front())
            text += " ";
        text += OgreExt::WideText::toNarrow(item.caption);
    }
    return text;
}

StringW CListBoxGuiElementNew::getItem(int index) const
{
    return isValid(index) ? mItems[index].caption : StringW();
}

void CListBoxGuiElementNew::setItem(int index, const StringW& caption)
{
    if (!isValid(index))
        return;
    mItems[index].caption = caption;
    // Only an item on view has a row to update; the others get the caption when they are next
    // arranged.
    if (Ogre::OverlayElement* row = getGuiElementByItemIndex(index))
        row->setCaption(toDisplay(caption));
}

// Takes exactly one caption per item and ignores a list of another length. The rows are not
// touched here, so the new text appears with the next arrangement.
void CListBoxGuiElementNew::setAllCaptions(const std::vector<StringW>& captions)
{
    if (captions.empty() || captions.size() != mItems.size())
        return;
    for (std::size_t i = 0; i < captions.size(); ++i)
        mItems[i].caption = captions[i];
}

void CListBoxGuiElementNew::getAllCaptions(std::vector<StringW>* out) const
{
    if (out == nullptr)
        return;
    out->clear();
    for (const Item& item : mItems)
        out->push_back(item.caption);
}

void CListBoxGuiElementNew::setItemColour(int index, const Ogre::ColourValue& colour)
{
    if (!isValid(index))
        return;
    mItems[index].colour = colour;
    Ogre::OverlayElement* row = getGuiElementByItemIndex(index);
    if (row != nullptr && index != mSelectIndex)
        row->setColour(colour);
}

// The item's own colour takes precedence over the list's selected colour, but a row already on
// view changes only when its selected look is next applied.
void CListBoxGuiElementNew::setItemSelectedColour(int index, const Ogre::ColourValue& colour)
{
    if (!isValid(index))
        return;
    mItems[index].hasSelectedColour = true;
    mItems[index].selectedColour = colour;
}

// Accepts two forms. Text without an underscore is one colour for the whole list. Otherwise it is
// read as pairs of index and colour: "2_1 0 0_5_0 1 0" makes item 2 red and item 5 green when
// selected. Pairs with an invalid index are skipped, so the items must be there already, and a
// last part without a partner is ignored.
void CListBoxGuiElementNew::setItemSelectedColour(const Ogre::String& text)
{
    const Ogre::StringVector parts = Ogre::StringUtil::split(text, "_");
    if (parts.empty() || (parts.size() == 1 && parts[0].empty()))
        return;
    if (parts.size() == 1)
    {
        mUseSelectedColour = true;
        mSelectedColour = Ogre::StringConverter::parseColourValue(text);
        return;
    }
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
    {
        const int index = Ogre::StringConverter::parseInt(parts[i], -1);
        if (isValid(index))
            setItemSelectedColour(index, Ogre::StringConverter::parseColourValue(parts[i + 1]));
    }
}

void CListBoxGuiElementNew::setElementMaterial(int index, const Ogre::String& material,
                                               const Ogre::ColourValue& colour)
{
    if (!isValid(index))
        return;
    mItems[index].colour = colour;
    mItems[index].material = material;
    if (Ogre::OverlayElement* row = getGuiElementByItemIndex(index))
        applyNormalLook(row, mItems[index]);
}

Ogre::String CListBoxGuiElementNew::getElementMaterial(int index) const
{
    return isValid(index) ? mItems[index].material : mItemMaterial;
}

Ogre::OverlayElement* CListBoxGuiElementNew::getElementGui(int rowIndex) const
{
    return rowIndex >= 0 && rowIndex < int(mRows.size()) ? mRows[rowIndex] : nullptr;
}

// Gives nullptr for an item scrolled out of view, because its row is -1 and `getElementGui` checks
// the range. Callers must expect that even for a valid index.
Ogre::OverlayElement* CListBoxGuiElementNew::getGuiElementByItemIndex(int index) const
{
    return isValid(index) ? getElementGui(mItems[index].row) : nullptr;
}

// ---- looks -------------------------------------------------------------

void CListBoxGuiElementNew::applyMaterial(Ogre::OverlayElement* row, const Ogre::String& material)
{
    // An empty name means "keep the template's look": clearing a text row's
    // material would leave it without its font.
    if (material.empty() || row->getMaterialName() == material)
        return;
    try
    {
        row->setMaterialName(material);
    }
    catch (const Ogre::Exception& e)
    {
        OgreExt::LayerLog::warning("CListBoxGuiElementNew::applyMaterial",
                           "material '" + material + "' for '" + row->getName() + "': " + e.getDescription());
    }
}

void CListBoxGuiElementNew::applyNormalLook(Ogre::OverlayElement* row, const Item& item)
{
    row->setCaption(toDisplay(item.caption));
    row->setColour(item.colour);
    applyMaterial(row, item.material);
}

// Sets neither the caption nor anything from the item's own material, so a row that takes over
// another item needs `applyNormalLook` first. With no selected material set, the row keeps the one
// it has.
void CListBoxGuiElementNew::applySelectedLook(Ogre::OverlayElement* row, const Item& item)
{
    applyMaterial(row, mSelectedMaterial);
    row->setColour(item.hasSelectedColour ? item.selectedColour : mSelectedColour);
}

// ---- selection ---------------------------------------------------------

void CListBoxGuiElementNew::setSelectIndex(int index)
{
    mSelectIndex = index;
    if (index >= 0)
        selectItem(index, LIST_LEFT_BUTTON, ST_SINGLE);
}

bool CListBoxGuiElementNew::isItemSelected(int index) const
{
    return isValid(index) && mItems[index].selected;
}

bool CListBoxGuiElementNew::isItemSelected(const Ogre::OverlayElement* row) const
{
    for (const Item& item : mItems)
        if (item.selected && row != nullptr && getElementGui(item.row) == row)
            return true;
    return false;
}

void CListBoxGuiElementNew::setSelectByElement(const Ogre::OverlayElement* row, bool state)
{
    for (int k = mFirstShown; k <= mLastShown && k < int(mItems.size()); ++k)
    {
        if (k < 0 || getElementGui(mItems[k].row) != row || row == nullptr || mItems[k].selected == state)
            continue;
        mSelectIndex = k;
        selectItem(k, LIST_LEFT_BUTTON, ST_SINGLE);
        return;
    }
}

// Marks one item without clearing others and without sending an event; the three-argument version
// in the base class does both. With -1 or an empty list it only forgets the current index.
void CListBoxGuiElementNew::selectItem(int index)
{
    if (mItems.empty() || index == -1)
    {
        mSelectIndex = -1;
        return;
    }
    if (!isValid(index))
        return;
    // Without rows the list has not been arranged yet, so that is tried first. The arrangement
    // notifies listeners, which may destroy the list or remove the item.
    if (mRows.empty())
    {
        const std::shared_ptr<bool> token = alive();
        reArrange();
        if (!*token || !isValid(index))
            return;
        // Makes the next arrangement run even if the list is hidden or has no height.
        msForceReArrange = true;
    }
    if (mItems[index].selected)
        return;
    Item& item = mItems[index];
    Ogre::OverlayElement* row = getGuiElementByItemIndex(index);
    if (row != nullptr)
    {
        // The row may have been restyled directly; the item keeps what it shows.
        item.colour = row->getColour();
        if (!row->getMaterialName().empty())
            item.material = row->getMaterialName();
        item.caption = fromDisplay(row->getCaption());
    }
    // Without a separate selected colour the item's own colour is used, so selecting does not
    // change the tint. This has to follow the read from the row above.
    if (!mUseSelectedColour)
        mSelectedColour = item.colour;
    if (row != nullptr)
        applySelectedLook(row, item);
    item.selected = true;
    mSelectIndex = index;
}

void CListBoxGuiElementNew::unselectItem(int index)
{
    if (!isValid(index) || !mItems[index].selected)
        return;
    Ogre::OverlayElement* row = getGuiElementByItemIndex(index);
    if (row != nullptr)
        applyNormalLook(row, mItems[index]);
    mItems[index].selected = false;
    // Sent last because a listener may destroy the list; nothing may touch members after it. An
    // item out of view reports an empty name.
    fireSelectEvent(row, 0);
}

// ---- settings ----------------------------------------------------------

void CListBoxGuiElementNew::setIndention(Ogre::Real value)
{
    // The fraction is cut off, so 7.9 becomes 7. Rows receive the indention only when they are
    // made, hence they are destroyed, and a new indention can change how text wraps, hence the new
    // measurement.
    mIndention = int(value);
    destroyGuiElements(0);
    mMeasureItems = true;
}

void CListBoxGuiElementNew::setCmdMultiString(const Ogre::String& text)
{
    setMultiString(Ogre::StringConverter::parseBool(text));
}

Ogre::String CListBoxGuiElementNew::getCmdMultiString() const
{
    return Ogre::StringConverter::toString(mMultiString);
}

void CListBoxGuiElementNew::setCmdCanSelectItems(const Ogre::String& text)
{
    mCanSelectItems = Ogre::StringConverter::parseBool(text);
}

Ogre::String CListBoxGuiElementNew::getCmdCanSelectItems() const
{
    return Ogre::StringConverter::toString(mCanSelectItems);
}

void CListBoxGuiElementNew::setSelectColorAsUnselectColor(bool on)
{
    // The flag is stored the other way round: switching this setting on means the selected colour
    // is not used.
    mUseSelectedColour = !on;
    mMeasureItems = true;
    _positionsOutOfDate();
}

void CListBoxGuiElementNew::setSelectColorAsUnselectColorImpl(const Ogre::String& text)
{
    setSelectColorAsUnselectColor(Ogre::StringConverter::parseBool(text));
}

Ogre::String CListBoxGuiElementNew::getSelectColorAsUnselectColorImpl() const
{
    return Ogre::StringConverter::toString(!mUseSelectedColour);
}

void CListBoxGuiElementNew::setCmdSelectUnderMouse(const Ogre::String& text)
{
    mSelectUnderMouse = Ogre::StringConverter::parseBool(text);
}

Ogre::String CListBoxGuiElementNew::getCmdSelectUnderMouse() const
{
    return Ogre::StringConverter::toString(mSelectUnderMouse);
}

// ---- rows and arrangement ----------------------------------------------

OgreExt::TextAreaGuiElement* CListBoxGuiElementNew::textAreaOf(Ogre::OverlayElement* row)
{
    // Finds the text area of a row, which is either the row itself or the text part of a picture
    // and text row. Any other kind gives nullptr, and callers then skip wrapping and indention.
    if (row == nullptr)
        return nullptr;
    if (row->getTypeName() == OgreExt::TextAreaGuiElement::TYPE_NAME)
        return dynamic_cast<OgreExt::TextAreaGuiElement*>(row);
    if (row->getTypeName() == CPictTextGuiElement::TypeName)
    {
        auto* pict = dynamic_cast<CPictTextGuiElement*>(row);
        Ogre::OverlayElement* text = pict ? pict->getTextElement() : nullptr;
        if (text != nullptr && text->getTypeName() == OgreExt::TextAreaGuiElement::TYPE_NAME)
            return dynamic_cast<OgreExt::TextAreaGuiElement*>(text);
    }
    return nullptr;
}

// Rows are stored as overlay elements, while an event names its source as an `EventElement`. Each
// row is converted to that base before the pointers are compared. The result is -1 for a source
// that is not a row, such as the list itself.
int CListBoxGuiElementNew::rowIndexOf(const OgreExt::EventElement* element) const
{
    if (element == nullptr)
        return -1;
    for (std::size_t i = 0; i < mRows.size(); ++i)
        if (static_cast<const OgreExt::EventElement*>(GuiElement::from(mRows[i])) == element)
            return int(i);
    return -1;
}

int CListBoxGuiElementNew::rowPosition(const Ogre::OverlayElement* row) const
{
    // Pointer comparison only: the row may be gone already.
    auto it = std::find(mRows.begin(), mRows.end(), row);
    return it == mRows.end() ? -1 : int(it - mRows.begin());
}

// Returns how many whole rows fit into the height, rounded down: 200 over a row height of 30 gives
// 6. The result is kept until the height changes by at least 0.001, so this is cheap to call on
// every arrangement.
int CListBoxGuiElementNew::getMaxGuiElements()
{
    if (mItemTemplate.empty())
        return 0;
    if (std::abs(getHeight() - mLastHeight) >= 0.001f)
    {
        mLastHeight = getHeight();
        mMaxRows = 0;
        // An existing row serves as the measure; otherwise one is made from the template and
        // destroyed again below.
        Ogre::OverlayElement* probe = mRows.empty() ? nullptr : mRows.front();
        bool temporary = false;
        if (probe == nullptr)
        {
            // Logged once per height: the next try comes with a new height.
            probe = makeItemElement("CListBoxGuiElementNew::getMaxGuiElements", nullptr);
            if (probe == nullptr)
                return 0;
            temporary = true;
        }
        const Ogre::Real rowHeight = probe->getHeight();
        if (rowHeight > 0.001f)
            mMaxRows = int(getHeight() / rowHeight);
        if (temporary)
            destroyItemElement(probe);
    }
    return mMaxRows;
}

// Brings the pool to the wanted size, keeping the rows that can stay, and then measures the items
// if asked to. Calling it again with nothing changed makes no new rows.
void CListBoxGuiElementNew::createGuiElements()
{
    if (mItemTemplate.empty())
        return;
    const std::size_t wanted = std::size_t(std::max(0, getMaxGuiElements()));
    if (mRows.size() > wanted)
        destroyGuiElements(wanted);
    while (mRows.size() < wanted)
    {
        Ogre::OverlayElement* row = makeItemElement("CListBoxGuiElementNew::createGuiElements", this);
        // A failed row would fail again with the same template, so the list carries on with the
        // rows it has.
        if (row == nullptr)
            break;
        mRows.push_back(row);
        listenToItemElement(row);
        if (OgreExt::TextAreaGuiElement* text = textAreaOf(row))
        {
            text->setWordWrapMode(mMultiString);
            text->setParagraphTab(Ogre::Real(mIndention));
            text->updateGeometry();
        }
    }
    // The captions wrap within what the scroll bar leaves free, so their heights depend on this
    // width.
    const Ogre::Real width = getWidth() - getScrollBarWidth();
    if (!mMeasureItems || mRows.empty())
        return;
    // With wrapping on, the first row's text area works out each caption's height at that width.
    // Otherwise every item is as high as the first row.
    OgreExt::TextAreaGuiElement* measure = mMultiString ? textAreaOf(mRows.front()) : nullptr;
    for (Item& item : mItems)
        item.height = measure ? measure->getHeightBoxWithFixWidth(item.caption, width) : mRows.front()->getHeight();
    if (measure != nullptr)
        mCharHeight = measure->getCharHeight();
}

// Keeps the first `from` rows and destroys the rest, so 0 removes them all and 4 out of 6 removes
// the last two. Items may still hold the index of a removed row; the range check in
// `getElementGui` turns that into nullptr.
void CListBoxGuiElementNew::destroyGuiElements(std::size_t from)
{
    for (std::size_t i = from; i < mRows.size(); ++i)
    {
        Ogre::OverlayElement* row = mRows[i];
        // A hover row that goes has no look left to restore.
        if (row == mHoverRow)
            mHoverRow = nullptr;
        stopListeningToItemElement(row);
        destroyItemElement(row);
    }
    if (from < mRows.size())
        mRows.resize(from);
}

Ogre::Real CListBoxGuiElementNew::getAmountItemsHeight()
{
    // Comes first because it makes the rows and fills in the item heights that are summed below.
    createGuiElements();
    if (mRows.empty() || mItems.empty())
        return 0;
    // The interval counts after every item, the last included: three items of 20 with an interval
    // of 2 give 66.
    Ogre::Real sum = 0;
    for (const Item& item : mItems)
        sum += mInterval + item.height;
    return sum;
}

Ogre::Real CListBoxGuiElementNew::getHeightForVisible() const
{
    Ogre::Real sum = 0;
    for (const Ogre::OverlayElement* row : mRows)
        sum += row->getHeight() + mInterval;
    return sum;
}

// Only notes the wish; `reArrange` works out the new first item once rows and heights are known.
// An item at or before `mLastShown` is left alone, so this never scrolls upwards.
void CListBoxGuiElementNew::enforceShowItem(int index)
{
    if (index > mLastShown && index < int(mItems.size()))
    {
        mShowItem = index;
        mMustShowItem = true;
    }
}

// Picks the first item so that the given one ends up at the bottom of the view. It walks upwards,
// adding heights until they exceed the list. With height 100, items of 30, no interval and index
// 5, the sums are 30, 60, 90 and 120; the last is too much, so the view starts at item 3 and shows
// 3 to 5.
void CListBoxGuiElementNew::getFirstFromEnd(int index)
{
    if (index < 1 || index >= int(mItems.size()) || mRows.empty())
        return;
    mFirstShown = index;
    const Ogre::Real height = getHeight();
    // An item that nearly fills the list, to within 10, goes to the top by itself.
    if (mItems[index].height + mInterval >= height - 10.0f)
        return;
    Ogre::Real sum = 0;
    for (;;)
    {
        sum += mItems[mFirstShown].height + mInterval;
        if (height < sum)
        {
            ++mFirstShown;
            return;
        }
        if (--mFirstShown <= 0)
        {
            mFirstShown = 0;
            return;
        }
    }
}

void CListBoxGuiElementNew::reArrange()
{
    // The forced pass skips the check for visibility and height once; the flag is cleared straight
    // away so that later passes are checked again.
    if (msForceReArrange)
        msForceReArrange = false;
    else if (!isVisible() || getHeight() < 0.0001f)
        return;

    // Rows and heights must exist before the scroll bar is decided, and the bar before the width
    // is known.
    createGuiElements();
    const Ogre::Real width = showScrollBarAsNeeded();

    // Every item loses its row first, so that afterwards just the items placed in this pass have
    // one.
    for (Item& item : mItems)
        item.row = -1;
    const Ogre::Real height = getHeight();
    const bool border = isBorderEnabled();
    const Ogre::Real left = border ? getLeftBorderSize() : 0;
    const Ogre::Real rowWidth = border ? width - getRightBorderSize() - getLeftBorderSize() : width;
    Ogre::Real y = getTopBorderSize();
    std::size_t used = 0;
    if (!mItems.empty())
    {
        for (; used < mRows.size(); ++used)
        {
            // Runs at most in the first turn of the loop, before `k` is computed, so all rows are
            // counted from the new first item.
            if (mMustShowItem)
            {
                getFirstFromEnd(mShowItem);
                mMustShowItem = false;
            }
            const int k = mFirstShown + int(used);
            if (k < 0 || k >= int(mItems.size()) || height <= y)
                break;
            Item& item = mItems[k];
            Ogre::Real rowHeight = item.height;
            // The last row is shortened to the space left: with 100 of height, a row at 90 and an
            // item of 20, it gets 10. If that is less than one line of text, the row is left out
            // altogether.
            if (height - y < rowHeight)
                rowHeight = height - y;
            if (mCharHeight > rowHeight)
                break;
            mLastShown = k;
            item.row = int(used);
            Ogre::OverlayElement* row = mRows[used];
            applyNormalLook(row, item);
            if (item.selected)
                applySelectedLook(row, item);
            row->setPosition(left, y);
            row->setDimensions(rowWidth, rowHeight);
            row->show();
            y += row->getHeight() + mInterval;
        }
    }
    // Rows without an item would otherwise go on showing what they held before.
    for (std::size_t i = used; i < mRows.size(); ++i)
        mRows[i]->hide();
    mMustShowItem = false;
    // Listeners refresh what they show for the rows (tooltips, icons).
    if (!OgreExt::ActionTarget::listenersOf().empty())
        OgreExt::ActionTarget::processActionEvent(nullptr);
}

void CListBoxGuiElementNew::calcScrollBarLimits(unsigned& first, unsigned& visible, unsigned& total) const
{
    first = unsigned(std::max(0, mFirstShown));
    // Items 3 to 7 on view count as 5. An empty list has both ends at 0 and so reports one
    // visible, which is why the total is raised to at least that number.
    visible = unsigned(std::max(0, mLastShown - mFirstShown + 1));
    total = std::max(unsigned(mItems.size()), visible);
    // The last item is cut off at the bottom: one step more reaches its end.
    if (mMultiString && isLastItemCut())
        ++total;
}

bool CListBoxGuiElementNew::isLastItemCut() const
{
    if (mItems.empty())
        return false;
    // Compares with the full height of the item, since its row may have been shortened to fit: a
    // row at 70 for an item of 50 is cut in a list of 100. The answer is false while the last item
    // is out of view.
    const Item& last = mItems.back();
    const Ogre::OverlayElement* row = getElementGui(last.row);
    return row != nullptr && getHeight() < row->getTop() + last.height;
}

int CListBoxGuiElementNew::firstShownForScroll(const OgreExt::ScrollEvent& event)
{
    const unsigned top = event.getTopVisible();
    const unsigned range = event.getRange();
    const unsigned total = event.getTotal();
    int first = mFirstShown;
    // If everything fits, the list goes to the top. Otherwise positions up to total minus range
    // are taken: with 10 items and a range of 4, 6 is accepted, while 7 leaves the view where it
    // was unless the last item is cut off. Testing the range against the total first keeps the
    // unsigned subtraction from wrapping.
    if (top <= range && range >= total)
        first = 0;
    else if (range <= total && top <= total - range)
        first = int(top);
    else if (mMultiString && isLastItemCut())
        first = int(top);
    // Keeps at least the last item in view, and gives 0 for an empty list.
    if (first >= int(mItems.size()))
        first = std::max(0, int(mItems.size()) - 1);
    return first;
}

void CListBoxGuiElementNew::getSelectCoords(Ogre::Real& top, Ogre::Real& left, Ogre::Real& width,
                                            Ogre::Real& height) const
{
    coordsOf(getGuiElementByItemIndex(mSelectIndex), top, left, width, height);
}

void CListBoxGuiElementNew::getSelectCoords(Ogre::Vector3& position, Ogre::Vector3& size) const
{
    coordsOf(getGuiElementByItemIndex(mSelectIndex), position, size);
}

// ---- mouse -------------------------------------------------------------

void CListBoxGuiElementNew::mouseClicked(OgreExt::MouseEvent* event)
{
    if (event == nullptr)
        return;
    // The hover look has to come off before the selection, because `selectItem` copies the row's
    // colour and material back into the item and would make the hover look its normal one.
    if (mHoverRow != nullptr)
    {
        // The click must select even when the rows were made again since the
        // hover began.
        restoreHoverLook();
        mHoverRow = nullptr;
    }
    // The index is kept rather than the element, because listeners called below may have the rows
    // made again. The row is looked up afresh before it is searched for a control.
    const int clickedIndex = rowIndexOf(event->getSource());
    Ogre::OverlayElement* clicked = getElementGui(clickedIndex);
    const std::shared_ptr<bool> token = alive();
    if (mCanSelectItems && clicked != nullptr)
    {
        // Shown items follow one another from `mFirstShown`, so the first one without a row ends
        // the search.
        for (int k = mFirstShown; k < int(mItems.size()); ++k)
        {
            const Ogre::OverlayElement* row = getElementGui(mItems[k].row);
            if (row == nullptr)
                break;
            if (row == clicked)
            {
                // The button mask is passed on as the modifiers, which is how the base class
                // recognises a right click on a selected item.
                selectItem(k, event->getButtonID(), getSelTypeFromKeyState());
                break;
            }
        }
        if (!*token)
            return;
    }
    // Forwarded after the selection has changed, so that listeners see the new state.
    if (!OgreExt::MouseTarget::listenersOf().empty())
    {
        OgreExt::MouseTarget::processMouseEvent(event);
        if (!*token)
            return;
    }
    // A button or check box inside a row reacts although the row keeps its
    // children from mouse events.
    if (GuiElement* target = partAt(getElementGui(clickedIndex), event->getX(), event->getY()))
    {
        OgreExt::ActionEvent action(target, ACTION_PERFORMED, "", 0, 0);
        target->processActionEvent(&action);
    }
}

void CListBoxGuiElementNew::mouseEntered(OgreExt::MouseEvent* event)
{
    if (!mSelectUnderMouse || event == nullptr)
        return;
    if (mHoverRow == nullptr)
    {
        // While the mouse is in the list the hover look replaces the selected one.
        if (Ogre::OverlayElement* selectedRow = getGuiElementByItemIndex(mSelectIndex))
            applyNormalLook(selectedRow, mItems[mSelectIndex]);
    }
    const int enteredIndex = rowIndexOf(event->getSource());
    if (enteredIndex < 0)
        return;
    // The same mapping as in `reArrange`: row 2 with first item 5 shows item 7. Rows beyond the
    // last item are rejected by the check that follows.
    const int item = enteredIndex + mFirstShown;
    if (!isValid(item))
        return;
    Ogre::OverlayElement* entered = mRows[enteredIndex];
    if (!mUseSelectedColour)
        mSelectedColour = mItems[item].colour;
    applySelectedLook(entered, mItems[item]);
    if (mHoverRow != nullptr && mHoverRow != entered)
        restoreHoverLook();
    mHoverRow = entered;
}

// Uses the item that the row shows now, which after scrolling may differ from the one it showed
// when the hover began. `mHoverRow` itself is left for the caller to reset.
void CListBoxGuiElementNew::restoreHoverLook()
{
    // A row made again since the hover began is gone and has no look to restore.
    const int hoverIndex = rowPosition(mHoverRow);
    const int hoverItem = hoverIndex < 0 ? -1 : hoverIndex + mFirstShown;
    if (isValid(hoverItem))
        applyNormalLook(mHoverRow, mItems[hoverItem]);
}
}

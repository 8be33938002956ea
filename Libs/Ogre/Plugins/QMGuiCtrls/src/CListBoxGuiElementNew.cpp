#include "QMGuiCtrls/CListBoxGuiElementNew.h"

#include "QMGuiCtrls/CPictTextGuiElement.h"

#include "OgreExt/LayerLog.h"

#include <OgreExt/ActionEvent.h>
#include <OgreExt/EventProcessor.h>
#include <OgreExt/GuiContainer.h>
#include <OgreExt/KeyCode.h>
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

constexpr int LEFT_BUTTON = OgreExt::InputEvent::BUTTON0_MASK;
constexpr int RIGHT_BUTTON = OgreExt::InputEvent::BUTTON1_MASK;
}

using L = CListBoxGuiElementNew;
CCmdString<L> L::msCmdScrollBar(&L::getScrollBarType, &L::setScrollBarType);
CCmdString<L> L::msCmdItems(&L::getItems, &L::setItems);
CCmdString<L> L::msCmdItemTemplate(&L::getItemTemplate, &L::setItemTemplate);
CCmdString<L> L::msCmdMaterialName(&L::getItemMaterialName, &L::setItemMaterialName);
CCmdString<L> L::msCmdSelectedMaterialName(&L::getItemSelectedMaterialName, &L::setItemSelectedMaterialName);
CCmdString<L> L::msCmdSelectedColour(&L::getItemSelectedColour,
                                     static_cast<void (L::*)(const Ogre::String&)>(&L::setItemSelectedColour));
CCmdString<L> L::msCmdAlwaysScrollBar(&L::getAlwaysScrollBar, &L::setAlwaysScrollBar);
CCmdString<L> L::msCmdMultistring(&L::getCmdMultiString, &L::setCmdMultiString);
CCmdString<L> L::msCmdCanSelectItems(&L::getCmdCanSelectItems, &L::setCmdCanSelectItems);
CCmdReal<L> L::msCmdIntervalBtwItem(&L::getInterval, &L::setInterval);
CCmdReal<L> L::msCmdIndention(&L::getIndention, &L::setIndention);
CCmdString<L> L::msCmdSelectColorAsUnselect(&L::getSelectColorAsUnselectColorImpl,
                                            &L::setSelectColorAsUnselectColorImpl);
CCmdString<L> L::msCmdSelectUnderMouse(&L::getCmdSelectUnderMouse, &L::setCmdSelectUnderMouse);

CListBoxGuiElementNew::CListBoxGuiElementNew(const Ogre::String& name)
    : CContainerHelper<OgreExt::BorderPanelGuiElement>(name), mScrollWheelListener(std::make_unique<ZZZ>())
{
    if (createParamDictionary("CListBoxGuiElementNew"))
        CListBoxGuiElementNew::addBaseParameters();
    mScrollWheelListener->setScrollBar(nullptr);
    addMouseMotionListener(mScrollWheelListener.get());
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
    d->addParameter(ParameterDef("scroll_bar", "The template name of the scroll bar element to be used to show.",
                                 Ogre::PT_STRING),
                    &msCmdScrollBar);
    d->addParameter(ParameterDef("item_list", "The list of the items separated by spaces.", Ogre::PT_STRING),
                    &msCmdItems);
    d->addParameter(ParameterDef("item_element", "Template for list item gui element.", Ogre::PT_STRING),
                    &msCmdItemTemplate);
    d->addParameter(ParameterDef("item_material", "Material name for display ordinal item.", Ogre::PT_STRING),
                    &msCmdMaterialName);
    d->addParameter(ParameterDef("select_item_material", "Material name for selected item.", Ogre::PT_STRING),
                    &msCmdSelectedMaterialName);
    d->addParameter(ParameterDef("select_item_colour", "Colour value for selected item.", Ogre::PT_STRING),
                    &msCmdSelectedColour);
    d->addParameter(ParameterDef("always_scrollbar", "Always show the scroll bar.", Ogre::PT_STRING),
                    &msCmdAlwaysScrollBar);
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
    if (mScrollWheelListener)
        mScrollWheelListener->setScrollBar(nullptr);
    mSelectIndex = mRangeEnd = -1;
    mFirstShown = mLastShown = 0;
    mItems.clear();
    destroyGuiElements(0);
    mHoverRow = nullptr;
    if (mScrollBar != nullptr)
    {
        mScrollBar->removeScrollListener(this);
        Ogre::OverlayElement* bar = mScrollBar;
        mScrollBar = nullptr;
        destroy(bar);
    }
    if (mScrollWheelListener)
    {
        removeMouseMotionListener(mScrollWheelListener.get());
        mScrollWheelListener.reset();
    }
    CContainerHelper<OgreExt::BorderPanelGuiElement>::uninitialise();
}

// ---- items -------------------------------------------------------------

int CListBoxGuiElementNew::addItem(const StringW& caption, int index)
{
    Item item;
    item.caption = caption;
    item.colour = mItemColour;
    item.material = mItemMaterial;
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

void CListBoxGuiElementNew::removeAll()
{
    mSelectIndex = mRangeEnd = -1;
    mLastShown = mFirstShown = 0;
    mItems.clear();
    destroyGuiElements(0);
}

void CListBoxGuiElementNew::setItems(const Ogre::String& text)
{
    mMeasureItems = true;
    mSelectIndex = mRangeEnd = -1;
    mFirstShown = mLastShown = 0;
    mItems.clear();
    destroyGuiElements(0);
    for (const Ogre::String& word : Ogre::StringUtil::split(text, " \t\n"))
    {
        if (word.empty())
            continue;
        Item item;
        item.caption = OgreExt::WideText::toWide(word);
        item.colour = mItemColour;
        item.material = mItemMaterial;
        mItems.push_back(item);
    }
    mFirstShown = mLastShown = 0;
    reArrange();
    _positionsOutOfDate();
}

Ogre::String CListBoxGuiElementNew::getItems() const
{
    Ogre::String text;
    for (const Item& item : mItems)
    {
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
    if (Ogre::OverlayElement* row = getGuiElementByItemIndex(index))
        row->setCaption(toDisplay(caption));
}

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

void CListBoxGuiElementNew::setItemSelectedColour(int index, const Ogre::ColourValue& colour)
{
    if (!isValid(index))
        return;
    mItems[index].hasSelectedColour = true;
    mItems[index].selectedColour = colour;
}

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

Ogre::String CListBoxGuiElementNew::getItemSelectedColour() const
{
    return Ogre::StringConverter::toString(mSelectedColour);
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
        selectItem(index, LEFT_BUTTON, ST_SINGLE);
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

int CListBoxGuiElementNew::getSelectedIndexes(std::vector<int>& out) const
{
    out.clear();
    for (std::size_t i = 0; i < mItems.size(); ++i)
        if (mItems[i].selected)
            out.push_back(int(i));
    return int(out.size());
}

int CListBoxGuiElementNew::getSelectedCaptions(std::vector<StringW>& out) const
{
    out.clear();
    for (const Item& item : mItems)
        if (item.selected)
            out.push_back(item.caption);
    return int(out.size());
}

int CListBoxGuiElementNew::setSelectedItems(const std::vector<int>& indexes)
{
    int count = 0;
    for (int index : indexes)
    {
        if (!isValid(index) || mItems[index].selected)
            continue;
        selectItem(index);
        if (isItemSelected(index))
            ++count;
    }
    return count;
}

void CListBoxGuiElementNew::resetSelections()
{
    const std::shared_ptr<bool> token = alive();
    for (std::size_t i = 0; i < mItems.size() && *token; ++i)
        unselectItem(int(i));
}

void CListBoxGuiElementNew::setSelectByElement(const Ogre::OverlayElement* row, bool state)
{
    for (int k = mFirstShown; k <= mLastShown && k < int(mItems.size()); ++k)
    {
        if (k < 0 || getElementGui(mItems[k].row) != row || row == nullptr || mItems[k].selected == state)
            continue;
        mSelectIndex = k;
        selectItem(k, LEFT_BUTTON, ST_SINGLE);
        return;
    }
}

bool CListBoxGuiElementNew::isCtrlKeyDown()
{
    OgreExt::EventProcessor* processor = OgreExt::EventProcessor::getSingletonPtr();
    if (processor == nullptr)
        return false;
    const OgreExt::InputReader* reader = processor->getInputReader();
    return reader->isKeyDown(OgreExt::KC_LCONTROL) || reader->isKeyDown(OgreExt::KC_RCONTROL);
}

bool CListBoxGuiElementNew::isShiftKeyDown()
{
    OgreExt::EventProcessor* processor = OgreExt::EventProcessor::getSingletonPtr();
    if (processor == nullptr)
        return false;
    const OgreExt::InputReader* reader = processor->getInputReader();
    return reader->isKeyDown(OgreExt::KC_LSHIFT) || reader->isKeyDown(OgreExt::KC_RSHIFT);
}

CListBoxGuiElementNew::_selectType CListBoxGuiElementNew::getSelTypeFromKeyState()
{
    if (isCtrlKeyDown())
        return ST_TOGGLE;
    if (isShiftKeyDown())
        return ST_RANGE;
    return ST_SINGLE;
}

void CListBoxGuiElementNew::selectItem(int index)
{
    if (mItems.empty() || index == -1)
    {
        mSelectIndex = -1;
        return;
    }
    if (!isValid(index))
        return;
    if (mRows.empty())
    {
        const std::shared_ptr<bool> token = alive();
        reArrange();
        if (!*token || !isValid(index))
            return;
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
    fireSelectEvent(row, 0);
}

void CListBoxGuiElementNew::changeItemsStatus(int from, int to, bool select)
{
    const std::shared_ptr<bool> token = alive();
    for (int i = std::min(from, to); i <= std::max(from, to) && *token; ++i)
    {
        if (select)
            selectItem(i);
        else
            unselectItem(i);
    }
}

void CListBoxGuiElementNew::selectItem(int index, int modifiers, _selectType type)
{
    const std::shared_ptr<bool> token = alive();
    // A right click on a selected item keeps a multiple selection whole.
    const bool keep = (modifiers & RIGHT_BUTTON) != 0 && isItemSelected(index);
    if (!keep && isValid(index))
    {
        if (!mMultipleSelect)
            type = ST_SINGLE;
        bool settle = true;
        switch (type)
        {
        case ST_SINGLE:
            resetSelections();
            if (!*token)
                return;
            selectItem(index);
            break;
        case ST_TOGGLE:
            if (mItems[index].selected)
                unselectItem(index);
            else
                selectItem(index);
            break;
        case ST_RANGE:
            if (mSelectIndex < 0)
                mSelectIndex = index;
            if (mRangeEnd >= 0)
                changeItemsStatus(mRangeEnd, mSelectIndex, false);
            if (!*token)
                return;
            // The anchor stays where it is; only the range end moves.
            {
                const int anchor = mSelectIndex;
                changeItemsStatus(index, anchor, true);
                mSelectIndex = anchor;
            }
            mRangeEnd = index;
            settle = false;
            break;
        default:
            settle = false;
            break;
        }
        if (!*token)
            return;
        if (settle)
        {
            mSelectIndex = index;
            enforceShowItem(index);
            mRangeEnd = -1;
        }
    }
    fireSelectEvent(getGuiElementByItemIndex(index), modifiers);
}

void CListBoxGuiElementNew::fireSelectEvent(const Ogre::OverlayElement* row, int modifiers)
{
    OgreExt::ActionEvent event(static_cast<GuiElement*>(this), ACTION_PERFORMED, row ? row->getName() : "", 0,
                               modifiers);
    OgreExt::ActionTarget::processActionEvent(&event);
}

// ---- settings ----------------------------------------------------------

void CListBoxGuiElementNew::setIndention(Ogre::Real value)
{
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

void CListBoxGuiElementNew::setAlwaysScrollBar(const Ogre::String& text)
{
    setAlwaysShowScrollbar(Ogre::StringConverter::parseBool(text));
}

Ogre::String CListBoxGuiElementNew::getAlwaysScrollBar() const
{
    return Ogre::StringConverter::toString(mAlwaysScrollBar);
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

void CListBoxGuiElementNew::setScrollBarType(const Ogre::String& name)
{
    mScrollBarTemplate = name;
    if (mScrollBar != nullptr)
    {
        mScrollBar->removeScrollListener(this);
        if (mScrollWheelListener)
            mScrollWheelListener->setScrollBar(nullptr);
        Ogre::OverlayElement* old = mScrollBar;
        mScrollBar = nullptr;
        destroy(old);
    }
    if (!name.empty())
    {
        Ogre::OverlayElement* made = nullptr;
        try
        {
            made = create(name, "", "ScrollBar", this);
        }
        catch (const Ogre::Exception& e)
        {
            OgreExt::LayerLog::error("CListBoxGuiElementNew::setScrollBarType",
                             "no scroll bar from '" + name + "' for '" + getName() + "': " + e.getDescription());
        }
        mScrollBar = dynamic_cast<OgreExt::ScrollBarGuiElement*>(made);
        if (made != nullptr && mScrollBar == nullptr)
        {
            OgreExt::LayerLog::error("CListBoxGuiElementNew::setScrollBarType",
                             "template '" + name + "' does not make a scroll bar");
            destroy(made);
        }
        if (mScrollBar != nullptr)
        {
            mScrollBar->addScrollListener(this);
            if (mScrollWheelListener)
                mScrollWheelListener->setScrollBar(mScrollBar);
        }
    }
    doLayout();
}

// ---- rows and arrangement ----------------------------------------------

OgreExt::TextAreaGuiElement* CListBoxGuiElementNew::textAreaOf(Ogre::OverlayElement* row)
{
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

int CListBoxGuiElementNew::getMaxGuiElements()
{
    if (mItemTemplate.empty())
        return 0;
    if (std::abs(getHeight() - mLastHeight) >= 0.001f)
    {
        mLastHeight = getHeight();
        mMaxRows = 0;
        Ogre::OverlayElement* probe = mRows.empty() ? nullptr : mRows.front();
        bool temporary = false;
        if (probe == nullptr)
        {
            try
            {
                probe = create(mItemTemplate, "", getUniqueName(), nullptr);
                temporary = true;
            }
            catch (const Ogre::Exception& e)
            {
                // Logged once per height: the next try comes with a new height.
                OgreExt::LayerLog::error("CListBoxGuiElementNew::getMaxGuiElements",
                                 "no row from '" + mItemTemplate + "' for '" + getName() + "': " + e.getDescription());
                return 0;
            }
        }
        const Ogre::Real rowHeight = probe->getHeight();
        if (rowHeight > 0.001f)
            mMaxRows = int(getHeight() / rowHeight);
        if (temporary)
            destroy(probe);
    }
    return mMaxRows;
}

void CListBoxGuiElementNew::createGuiElements()
{
    if (mItemTemplate.empty())
        return;
    const std::size_t wanted = std::size_t(std::max(0, getMaxGuiElements()));
    if (mRows.size() > wanted)
        destroyGuiElements(wanted);
    while (mRows.size() < wanted)
    {
        Ogre::OverlayElement* row = nullptr;
        try
        {
            row = create(mItemTemplate, "", getUniqueName(), this);
        }
        catch (const Ogre::Exception& e)
        {
            OgreExt::LayerLog::error("CListBoxGuiElementNew::createGuiElements",
                             "no row from '" + mItemTemplate + "' for '" + getName() + "': " + e.getDescription());
            break;
        }
        mRows.push_back(row);
        // The row's own children get no mouse events: the list box takes its clicks.
        if (row->isContainer())
            static_cast<Ogre::OverlayContainer*>(row)->setChildrenProcessEvents(false);
        if (GuiElement* gui = GuiElement::from(row))
        {
            gui->addMouseListener(this);
            if (mScrollWheelListener)
                gui->addMouseMotionListener(mScrollWheelListener.get());
        }
        if (OgreExt::TextAreaGuiElement* text = textAreaOf(row))
        {
            text->setWordWrapMode(mMultiString);
            text->setParagraphTab(Ogre::Real(mIndention));
            text->updateGeometry();
        }
    }
    Ogre::Real width = getWidth();
    if (mScrollBar != nullptr && mScrollBar->isVisible())
        width -= mScrollBar->getWidth();
    if (!mMeasureItems || mRows.empty())
        return;
    OgreExt::TextAreaGuiElement* measure = mMultiString ? textAreaOf(mRows.front()) : nullptr;
    for (Item& item : mItems)
        item.height = measure ? measure->getHeightBoxWithFixWidth(item.caption, width) : mRows.front()->getHeight();
    if (measure != nullptr)
        mCharHeight = measure->getCharHeight();
}

void CListBoxGuiElementNew::destroyGuiElements(std::size_t from)
{
    for (std::size_t i = from; i < mRows.size(); ++i)
    {
        Ogre::OverlayElement* row = mRows[i];
        // A hover row that goes has no look left to restore.
        if (row == mHoverRow)
            mHoverRow = nullptr;
        if (GuiElement* gui = GuiElement::from(row))
        {
            gui->removeMouseListener(this);
            if (mScrollWheelListener)
                gui->removeMouseMotionListener(mScrollWheelListener.get());
        }
        destroy(row);
    }
    if (from < mRows.size())
        mRows.resize(from);
}

Ogre::Real CListBoxGuiElementNew::getScrollBarWidth() const
{
    return mScrollBar != nullptr && mScrollBar->isVisible() ? mScrollBar->getWidth() : 0;
}

Ogre::Real CListBoxGuiElementNew::getAmountItemsHeight(Ogre::Real /*width*/)
{
    createGuiElements();
    if (mRows.empty() || mItems.empty())
        return 0;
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

void CListBoxGuiElementNew::enforceShowItem(int index)
{
    if (index > mLastShown && index < int(mItems.size()))
    {
        mShowItem = index;
        mMustShowItem = true;
    }
}

void CListBoxGuiElementNew::getFirstFromEnd(int index)
{
    if (index < 1 || index >= int(mItems.size()) || mRows.empty())
        return;
    mFirstShown = index;
    const Ogre::Real height = getHeight();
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
    if (msForceReArrange)
        msForceReArrange = false;
    else if (!isVisible() || getHeight() < 0.0001f)
        return;

    Ogre::Real width = getWidth();
    createGuiElements();
    if (mScrollBar != nullptr)
    {
        bool show = true;
        if (!mAlwaysScrollBar && mFirstShown <= 0)
            show = getHeight() < getAmountItemsHeight(width);
        if (show)
            mScrollBar->show();
        else
            mScrollBar->hide();
        if (mScrollBar->isVisible())
            width -= mScrollBar->getWidth();
    }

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
    visible = unsigned(std::max(0, mLastShown - mFirstShown + 1));
    total = std::max(unsigned(mItems.size()), visible);
    if (mMultiString && !mItems.empty())
    {
        const Item& last = mItems.back();
        const Ogre::OverlayElement* row = getElementGui(last.row);
        // The last item is cut off at the bottom: one step more reaches its end.
        if (row != nullptr && getHeight() < row->getTop() + last.height)
            ++total;
    }
}

void CListBoxGuiElementNew::synchronize()
{
    if (mScrollBar == nullptr)
        return;
    unsigned first = 0;
    unsigned visible = 0;
    unsigned total = 0;
    calcScrollBarLimits(first, visible, total);
    mScrollBar->setLimits(first, visible, total);
}

void CListBoxGuiElementNew::layout()
{
    if (getHeight() < 0.0001f || !isVisible())
        return;
    if (mScrollBar != nullptr)
    {
        mScrollBar->setLeft(getWidth() - mScrollBar->getWidth());
        mScrollBar->setHeight(getHeight());
    }
    const std::shared_ptr<bool> token = alive();
    reArrange();
    if (*token)
        synchronize();
}

void CListBoxGuiElementNew::scrollPerformed(OgreExt::ScrollEvent* event)
{
    if (event == nullptr)
        return;
    const unsigned top = event->getTopVisible();
    const unsigned range = event->getRange();
    const unsigned total = event->getTotal();
    if (top <= range && range >= total)
        mFirstShown = 0;
    else if (range <= total && top <= total - range)
        mFirstShown = int(top);
    else if (mMultiString && !mItems.empty())
    {
        const Item& last = mItems.back();
        const Ogre::OverlayElement* row = getElementGui(last.row);
        if (row != nullptr && getHeight() < row->getTop() + last.height)
            mFirstShown = int(top);
    }
    if (mFirstShown >= int(mItems.size()))
        mFirstShown = std::max(0, int(mItems.size()) - 1);
    const std::shared_ptr<bool> token = alive();
    reArrange();
    if (*token)
        synchronize();
}

void CListBoxGuiElementNew::getSelectCoords(Ogre::Real& top, Ogre::Real& left, Ogre::Real& width,
                                            Ogre::Real& height) const
{
    const Ogre::OverlayElement* row = getGuiElementByItemIndex(mSelectIndex);
    if (row == nullptr)
        return;
    top = row->getTop();
    left = row->getLeft();
    width = row->getWidth();
    height = row->getHeight();
}

void CListBoxGuiElementNew::getSelectCoords(Ogre::Vector3& position, Ogre::Vector3& size) const
{
    const Ogre::OverlayElement* row = getGuiElementByItemIndex(mSelectIndex);
    if (row == nullptr)
        return;
    position.x = row->getLeft();
    position.y = row->getTop();
    size.x = row->getWidth();
    size.y = row->getHeight();
}

// ---- mouse -------------------------------------------------------------

void CListBoxGuiElementNew::mouseClicked(OgreExt::MouseEvent* event)
{
    if (event == nullptr)
        return;
    if (mHoverRow != nullptr)
    {
        // Rows made again since the hover began: the old one is gone and has no
        // look to restore, and the click must still select.
        const int hoverIndex = rowPosition(mHoverRow);
        const int hoverItem = hoverIndex < 0 ? -1 : hoverIndex + mFirstShown;
        if (isValid(hoverItem))
            applyNormalLook(mHoverRow, mItems[hoverItem]);
        mHoverRow = nullptr;
    }
    const int clickedIndex = rowIndexOf(event->getSource());
    Ogre::OverlayElement* clicked = getElementGui(clickedIndex);
    const std::shared_ptr<bool> token = alive();
    if (mCanSelectItems && clicked != nullptr)
    {
        for (int k = mFirstShown; k < int(mItems.size()); ++k)
        {
            const Ogre::OverlayElement* row = getElementGui(mItems[k].row);
            if (row == nullptr)
                break;
            if (row == clicked)
            {
                selectItem(k, event->getButtonID(), getSelTypeFromKeyState());
                break;
            }
        }
        if (!*token)
            return;
    }
    if (!OgreExt::MouseTarget::listenersOf().empty())
    {
        OgreExt::MouseTarget::processMouseEvent(event);
        if (!*token)
            return;
    }
    // A button or check box inside a row reacts although the row keeps its
    // children from mouse events.
    clicked = getElementGui(clickedIndex);
    if (clicked == nullptr || !clicked->isContainer())
        return;
    const auto children = OgreExt::GuiContainer::childrenInOrder(static_cast<Ogre::OverlayContainer*>(clicked));
    for (Ogre::OverlayElement* child : children)
    {
        GuiElement* gui = GuiElement::from(child);
        Ogre::OverlayElement* hit = gui ? gui->findElementAt(event->getX(), event->getY(), false) : nullptr;
        if (hit == nullptr)
            continue;
        if (GuiElement* target = GuiElement::from(hit))
        {
            OgreExt::ActionEvent action(target, ACTION_PERFORMED, "", 0, 0);
            target->processActionEvent(&action);
        }
        return;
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
    const int item = enteredIndex + mFirstShown;
    if (!isValid(item))
        return;
    Ogre::OverlayElement* entered = mRows[enteredIndex];
    if (!mUseSelectedColour)
        mSelectedColour = mItems[item].colour;
    applySelectedLook(entered, mItems[item]);
    if (mHoverRow != nullptr && mHoverRow != entered)
    {
        const int hoverIndex = rowPosition(mHoverRow);
        const int hoverItem = hoverIndex < 0 ? -1 : hoverIndex + mFirstShown;
        if (isValid(hoverItem))
            applyNormalLook(mHoverRow, mItems[hoverItem]);
    }
    mHoverRow = entered;
}
}

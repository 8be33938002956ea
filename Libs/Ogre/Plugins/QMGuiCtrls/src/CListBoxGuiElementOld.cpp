#include "QMGuiCtrls/CListBoxGuiElementOld.h"

#include "OgreExt/LayerLog.h"

#include <OgreExt/ActionEvent.h>
#include <OgreExt/EventProcessor.h>
#include <OgreExt/InputReader.h>
#include <OgreExt/KeyCode.h>
#include <OgreExt/MouseEvent.h>
#include <OgreExt/ScrollBarGuiElement.h>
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

constexpr int RIGHT_BUTTON = OgreExt::InputEvent::BUTTON1_MASK;
}

using O = CListBoxGuiElementOld;
CCmdString<O> O::msCmdScrollBar(&O::getScrollBarType, &O::setScrollBarType);
CCmdString<O> O::msCmdItems(&O::getItems, &O::setItems);
CCmdString<O> O::msCmdItemTemplate(&O::getItemTemplate, &O::setItemTemplate);
CCmdString<O> O::msCmdMaterialName(&O::getItemMaterialName, &O::setItemMaterialName);
CCmdString<O> O::msCmdSelectedMaterialName(&O::getItemSelectedMaterialName, &O::setItemSelectedMaterialName);
CCmdString<O> O::msCmdSelectedColour(&O::getItemSelectedColour, &O::setItemSelectedColour);
CCmdString<O> O::msCmdAlwaysScrollBar(&O::getAlwaysScrollBar, &O::setAlwaysScrollBar);

CListBoxGuiElementOld::CListBoxGuiElementOld(const Ogre::String& name)
    : CContainerHelper<OgreExt::PanelGuiElement>(name), mScrollWheelListener(std::make_unique<ZZZ>())
{
    if (createParamDictionary("CListBoxGuiElementOld"))
        CListBoxGuiElementOld::addBaseParameters();
    mScrollWheelListener->setScrollBar(nullptr);
    addMouseMotionListener(mScrollWheelListener.get());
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
}

void CListBoxGuiElementOld::uninitialise()
{
    while (getItemCount() > 0)
        removeItem(0);
    mSelectIndex = -1;
    if (mScrollBar != nullptr)
    {
        mScrollBar->removeScrollListener(this);
        Ogre::OverlayElement* bar = mScrollBar;
        mScrollBar = nullptr;
        destroy(bar);
    }
    if (mScrollWheelListener)
    {
        mScrollWheelListener->setScrollBar(nullptr);
        removeMouseMotionListener(mScrollWheelListener.get());
        mScrollWheelListener.reset();
    }
    CContainerHelper<OgreExt::PanelGuiElement>::uninitialise();
}

// ---- items -------------------------------------------------------------

int CListBoxGuiElementOld::addItem(const StringW& caption)
{
    mCaptions.push_back(caption);
    mItemData.emplace_back();
    _positionsOutOfDate();
    return getItemCount() - 1;
}

void CListBoxGuiElementOld::removeItem(int index)
{
    if (isValid(index))
    {
        if (mSelectIndex > index)
            --mSelectIndex;
        else if (mSelectIndex == index)
            mSelectIndex = -1;
        if (mFirstShown > 0)
            --mFirstShown;
        mCaptions.erase(mCaptions.begin() + index);
        if (index < int(mItemData.size()))
            mItemData.erase(mItemData.begin() + index);
        delGuiElement(index);
    }
    _positionsOutOfDate();
}

void CListBoxGuiElementOld::removeAll()
{
    while (getItemCount() > 0)
        removeItem(0);
    mSelectIndex = -1;
}

void CListBoxGuiElementOld::setItems(const Ogre::String& text)
{
    const Ogre::StringVector words = Ogre::StringUtil::split(text, " \t\n");
    removeAll();
    for (const Ogre::String& word : words)
        addItem(OgreExt::WideText::toWide(word));
    mFirstShown = 0;
    reArrange();
}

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
    if (element != nullptr && index != mSelectIndex)
        element->setColour(colour);
    checkItemData(index);
    ItemData& data = mItemData[index];
    data.colour = colour;
    if (!data.saved)
    {
        data.material = mItemMaterial;
        data.saved = true;
    }
}

void CListBoxGuiElementOld::setItemSelectedColour(const Ogre::String& text)
{
    mUseSelectedColour = true;
    mSelectedColour = Ogre::StringConverter::parseColourValue(text);
}

Ogre::String CListBoxGuiElementOld::getItemSelectedColour() const
{
    return Ogre::StringConverter::toString(mSelectedColour);
}

void CListBoxGuiElementOld::setAlwaysScrollBar(const Ogre::String& text)
{
    mAlwaysScrollBar = Ogre::StringConverter::parseBool(text);
}

Ogre::String CListBoxGuiElementOld::getAlwaysScrollBar() const
{
    return mAlwaysScrollBar ? "true" : "false";
}

// ---- item elements -----------------------------------------------------

Ogre::OverlayElement* CListBoxGuiElementOld::existingElement(int index) const
{
    return index >= 0 && index < int(mRows.size()) ? mRows[index] : nullptr;
}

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
    Ogre::OverlayElement* element = nullptr;
    try
    {
        element = create(mItemTemplate, "", getUniqueName(), this);
    }
    catch (const Ogre::Exception& e)
    {
        OgreExt::LayerLog::error("CListBoxGuiElementOld::getElementGui",
                         "no element from '" + mItemTemplate + "' for '" + getName() + "': " + e.getDescription());
        return nullptr;
    }
    mRows[index] = element;
    if (index < int(mItemData.size()) && mItemData[index].saved)
        element->setColour(mItemData[index].colour);
    const Ogre::String material = getElementMaterial(index);
    if (!material.empty())
        element->setMaterialName(material);
    if (isValid(index))
        setGuiCaption(element, mCaptions[index]);
    // The item takes the clicks of its parts as a whole.
    if (element->isContainer())
        static_cast<Ogre::OverlayContainer*>(element)->setChildrenProcessEvents(false);
    if (GuiElement* gui = GuiElement::from(element))
    {
        gui->addMouseListener(this);
        if (mScrollWheelListener)
            gui->addMouseMotionListener(mScrollWheelListener.get());
    }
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

void CListBoxGuiElementOld::delGuiElement(int index)
{
    if (index < 0 || index >= int(mRows.size()))
        return;
    Ogre::OverlayElement* element = mRows[index];
    mRows.erase(mRows.begin() + index);
    if (element == nullptr)
        return;
    mStoredHeights.erase(element);
    if (GuiElement* gui = GuiElement::from(element))
    {
        gui->removeMouseListener(this);
        if (mScrollWheelListener)
            gui->removeMouseMotionListener(mScrollWheelListener.get());
    }
    destroy(element);
}

void CListBoxGuiElementOld::storeParam(Ogre::OverlayElement* element)
{
    mStoredHeights[element] = element->getHeight();
}

bool CListBoxGuiElementOld::restoreParam(Ogre::OverlayElement* element)
{
    auto it = mStoredHeights.find(element);
    if (it == mStoredHeights.end())
        return false;
    element->setHeight(it->second);
    mStoredHeights.erase(it);
    return true;
}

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

bool CListBoxGuiElementOld::isItemSelected(int index) const
{
    return index >= 0 && index < int(mItemData.size()) && mItemData[index].saved && mItemData[index].selected;
}

int CListBoxGuiElementOld::getSelectedIndexes(std::vector<int>& out) const
{
    out.clear();
    for (int i = 0; i < int(mItemData.size()); ++i)
        if (isItemSelected(i))
            out.push_back(i);
    return int(out.size());
}

int CListBoxGuiElementOld::getSelectedCaptions(std::vector<StringW>& out) const
{
    out.clear();
    for (int i = 0; i < int(mItemData.size()) && i < getItemCount(); ++i)
        if (isItemSelected(i))
            out.push_back(mCaptions[i]);
    return int(out.size());
}

int CListBoxGuiElementOld::setSelectedItems(const std::vector<int>& indexes)
{
    const std::shared_ptr<bool> token = alive();
    int count = 0;
    for (int index : indexes)
    {
        if (!isValid(index) || index >= int(mItemData.size()) || isItemSelected(index))
            continue;
        selectItem(index);
        if (!*token)
            return count;
        ++count;
    }
    return count;
}

void CListBoxGuiElementOld::resetSelections()
{
    const std::shared_ptr<bool> token = alive();
    for (int i = 0; i < int(mItemData.size()) && *token; ++i)
        unselectItem(i);
}

bool CListBoxGuiElementOld::isCtrlKeyDown()
{
    OgreExt::EventProcessor* processor = OgreExt::EventProcessor::getSingletonPtr();
    if (processor == nullptr)
        return false;
    const OgreExt::InputReader* reader = processor->getInputReader();
    return reader->isKeyDown(OgreExt::KC_LCONTROL) || reader->isKeyDown(OgreExt::KC_RCONTROL);
}

bool CListBoxGuiElementOld::isShiftKeyDown()
{
    OgreExt::EventProcessor* processor = OgreExt::EventProcessor::getSingletonPtr();
    if (processor == nullptr)
        return false;
    const OgreExt::InputReader* reader = processor->getInputReader();
    return reader->isKeyDown(OgreExt::KC_LSHIFT) || reader->isKeyDown(OgreExt::KC_RSHIFT);
}

CListBoxGuiElementOld::_selectType CListBoxGuiElementOld::getSelTypeFromKeyState()
{
    if (isCtrlKeyDown())
        return ST_TOGGLE;
    if (isShiftKeyDown())
        return ST_RANGE;
    return ST_SINGLE;
}

void CListBoxGuiElementOld::selectItem(int index)
{
    if (index < 0 || index >= int(mItemData.size()) || isItemSelected(index))
        return;
    Ogre::OverlayElement* element = getElementGui(index);
    ItemData& data = mItemData[index];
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

void CListBoxGuiElementOld::changeItemsStatus(int from, int to, bool select)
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

void CListBoxGuiElementOld::selectItem(int index, int modifiers, _selectType type)
{
    const std::shared_ptr<bool> token = alive();
    // A right press on a selected item keeps a multiple selection whole.
    const bool keep = (modifiers & RIGHT_BUTTON) != 0 && isItemSelected(index);
    if (!keep && isValid(index))
    {
        checkItemData(index);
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
            if (isItemSelected(index))
                unselectItem(index);
            else
                selectItem(index);
            break;
        case ST_RANGE:
        {
            if (mSelectIndex < 0)
                mSelectIndex = index;
            if (mRangeEnd >= 0)
                changeItemsStatus(mRangeEnd, mSelectIndex, false);
            if (!*token)
                return;
            changeItemsStatus(index, mSelectIndex, true);
            mRangeEnd = index;
            settle = false;
            break;
        }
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
    fireSelectEvent(isValid(index) ? getElementGui(index) : nullptr, modifiers);
}

void CListBoxGuiElementOld::fireSelectEvent(const Ogre::OverlayElement* element, int modifiers)
{
    OgreExt::ActionEvent event(static_cast<GuiElement*>(this), ACTION_PERFORMED, element ? element->getName() : "",
                               0, modifiers);
    OgreExt::ActionTarget::processActionEvent(&event);
}

// ---- scroll bar and arrangement ----------------------------------------

void CListBoxGuiElementOld::setScrollBarType(const Ogre::String& name)
{
    mScrollBarTemplate = name;
    if (mScrollBar != nullptr)
    {
        // The listener goes too: a destroyed bar must not call back.
        mScrollBar->removeScrollListener(this);
        if (mScrollWheelListener)
            mScrollWheelListener->setScrollBar(nullptr);
        Ogre::OverlayElement* old = mScrollBar;
        mScrollBar = nullptr;
        destroy(old);
    }
    if (name.empty())
        return;
    Ogre::OverlayElement* made = nullptr;
    try
    {
        made = create(name, "", "ScrollBar", this);
    }
    catch (const Ogre::Exception& e)
    {
        OgreExt::LayerLog::error("CListBoxGuiElementOld::setScrollBarType",
                         "no scroll bar from '" + name + "' for '" + getName() + "': " + e.getDescription());
        return;
    }
    mScrollBar = dynamic_cast<OgreExt::ScrollBarGuiElement*>(made);
    if (mScrollBar == nullptr)
    {
        OgreExt::LayerLog::error("CListBoxGuiElementOld::setScrollBarType",
                         "template '" + name + "' does not make a scroll bar");
        destroy(made);
        return;
    }
    mScrollBar->addScrollListener(this);
    if (mScrollWheelListener)
        mScrollWheelListener->setScrollBar(mScrollBar);
}

void CListBoxGuiElementOld::enforceShowItem(int index)
{
    mShowItem = index;
    mMustShowItem = true;
}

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
        if (elementWidth <= 0)
            elementWidth = width;
        element->setDimensions(elementWidth, element->getHeight());
        element->setPosition(element->getLeft(), y);
        const bool fits = height > y && height >= y + element->getHeight();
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
    if (getHeight() < 0.0001f)
        return;
    Ogre::Real width = getWidth();
    if (mScrollBar != nullptr)
    {
        if (!mAlwaysScrollBar && mFirstShown <= 0)
        {
            if (getHeight() < getAmountItemsHeight())
                mScrollBar->show();
            else
                mScrollBar->hide();
        }
        else
        {
            mScrollBar->show();
        }
        if (mScrollBar->isVisible())
            width -= mScrollBar->getWidth();
    }
    placeItems(width);
    // Each repeat moves the first shown item strictly towards the wanted one,
    // so the loop ends even for an item taller than the list.
    for (int guard = 0; mMustShowItem && guard <= getItemCount(); ++guard)
    {
        if (mShowItem >= getItemCount())
            mShowItem = mLastShown;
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

void CListBoxGuiElementOld::calcScrollBarLimits(unsigned& first, unsigned& visible, unsigned& total)
{
    first = unsigned(std::max(0, mFirstShown));
    visible = unsigned(std::max(0, mLastShown - mFirstShown + 1));
    total = unsigned(getItemCount());
}

void CListBoxGuiElementOld::synchronize()
{
    if (mScrollBar == nullptr)
        return;
    unsigned first = 0;
    unsigned visible = 0;
    unsigned total = 0;
    calcScrollBarLimits(first, visible, total);
    mScrollBar->setLimits(first, visible, total);
}

void CListBoxGuiElementOld::layout()
{
    if (getHeight() < 0.0001f || !isVisible())
        return;
    if (mScrollBar != nullptr)
    {
        mScrollBar->setLeft(getWidth() - mScrollBar->getWidth());
        mScrollBar->setHeight(getHeight());
    }
    reArrange();
    synchronize();
}

void CListBoxGuiElementOld::scrollPerformed(OgreExt::ScrollEvent* event)
{
    if (event == nullptr)
        return;
    mFirstShown = getItemByScroll(int(event->getTopVisible()));
    reArrange();
    synchronize();
}

void CListBoxGuiElementOld::getSelectCoords(Ogre::Real& top, Ogre::Real& left, Ogre::Real& width,
                                            Ogre::Real& height)
{
    const Ogre::OverlayElement* element = getElementGui(mSelectIndex);
    if (element == nullptr)
        return;
    top = element->getTop();
    left = element->getLeft();
    width = element->getWidth();
    height = element->getHeight();
}

void CListBoxGuiElementOld::getSelectCoords(Ogre::Vector3& position, Ogre::Vector3& size)
{
    const Ogre::OverlayElement* element = getElementGui(mSelectIndex);
    if (element == nullptr)
        return;
    position.x = element->getLeft();
    position.y = element->getTop();
    size.x = element->getWidth();
    size.y = element->getHeight();
}

// ---- mouse -------------------------------------------------------------

void CListBoxGuiElementOld::mousePressed(OgreExt::MouseEvent* event)
{
    if (event == nullptr)
        return;
    const std::shared_ptr<bool> token = alive();
    for (int i = 0; i < int(mRows.size()); ++i)
    {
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

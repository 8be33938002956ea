/*
 * A list box whose items are whole child elements, each with its own height, instead of lines of
 * text. Item indices run backwards through the child order, while mFirstShown and the scroll
 * calculations count from the front of it, so the two must not be mixed. Captions and item data
 * are kept in arrays beside the children, and adding, moving or removing a child has to keep them
 * in step. The scroll bar is a child too, but is left out of the items.
 */
#include "QMGuiCtrls/CCustomListBoxGuiElement.h"

#include <OgreExt/MouseEvent.h>

#include <algorithm>

namespace QM
{
namespace
{
using OgreExt::GuiElement;

// One unit of scroll position is a ten-thousandth of the items' height.
constexpr Ogre::Real SCROLL_UNITS = 10000.0f;
}

CCustomListBoxGuiElement::CCustomListBoxGuiElement(const Ogre::String& name) : CListBoxGuiElementOld(name) {}

const Ogre::String& CCustomListBoxGuiElement::getTypeName() const
{
    static const Ogre::String typeName(CustomListBoxTypeName);
    return typeName;
}

bool CCustomListBoxGuiElement::isOuterElement(const Ogre::OverlayElement* element) const
{
    // The scroll bar is told apart by its name alone.
    return element != nullptr && element->getName() != getName() + "/ScrollBar";
}

std::vector<Ogre::OverlayElement*> CCustomListBoxGuiElement::itemChildren() const
{
    // A new vector on each call, so it can be walked while the children change, though the
    // pointers in it may then be stale.
    std::vector<Ogre::OverlayElement*> items;
    for (Ogre::OverlayElement* child : getOrderedChildren())
        if (isOuterElement(child))
            items.push_back(child);
    return items;
}

Ogre::Real CCustomListBoxGuiElement::totalItemHeight() const
{
    Ogre::Real sum = 0;
    for (Ogre::OverlayElement* child : itemChildren())
        sum += child->getHeight();
    return sum;
}

int CCustomListBoxGuiElement::lookForElement(const Ogre::OverlayElement* element) const
{
    const std::vector<Ogre::OverlayElement*> items = itemChildren();
    auto it = std::find(items.begin(), items.end(), element);
    if (it == items.end())
        return -1;
    // Counted from the end: of four items the first child has index 3 and the last has 0. Null,
    // the scroll bar or a stranger gives -1.
    return int(items.size()) - 1 - int(it - items.begin());
}

Ogre::OverlayElement* CCustomListBoxGuiElement::getElementGui(int index)
{
    const std::vector<Ogre::OverlayElement*> items = itemChildren();
    if (index < 0 || index >= int(items.size()))
        return nullptr;
    Ogre::OverlayElement* child = items[items.size() - 1 - std::size_t(index)];
    // Undoes the mapping of lookForElement(). An item that is no container also gives null, just
    // like an index out of range.
    return child->isContainer() ? child : nullptr;
}

void CCustomListBoxGuiElement::addChild(Ogre::OverlayElement* element)
{
    // The element must be a child before lookForElement() can find its index.
    CListBoxGuiElementOld::addChild(element);
    if (isOuterElement(element))
    {
        if (element->isContainer())
        {
            // Clicks then land on the item as a whole and reach mouseClicked() here, which hands
            // them on to the inner part itself.
            static_cast<Ogre::OverlayContainer*>(element)->setChildrenProcessEvents(false);
            if (GuiElement* gui = GuiElement::from(element))
                gui->addMouseListener(this);
        }
        mCaptions.push_back(OgreExt::WideText::toWide("Item"));
        const int index = lookForElement(element);
        if (index >= 0)
        {
            // The vector can only insert up to its own size; beyond that the missing records are
            // filled up instead.
            if (index <= int(mItemData.size()))
                mItemData.insert(mItemData.begin() + index, ItemData());
            else
                checkItemData(index);
        }
    }
    _positionsOutOfDate();
}

void CCustomListBoxGuiElement::addChild(Ogre::OverlayElement* element, Ogre::OverlayElement* before)
{
    // Adds the element the usual way and then moves it. If `before` is not a child of this list,
    // the element stays where the plain add put it.
    addChild(element);
    const int from = lookForElement(element);
    if (from < 0 || before == nullptr || findChild(before->getName()) != before)
        return;
    checkItemData(from);
    // Copied, because the record is erased and put back at the new index. Moving from 0 to 2 turns
    // [R, a, b] into [a, b] and then into [a, b, R].
    const ItemData record = mItemData[from];
    insertChildBefore(element, before);
    const int to = lookForElement(element);
    mItemData.erase(mItemData.begin() + from);
    checkItemData(to - 1);
    mItemData.insert(mItemData.begin() + to, record);
    _positionsOutOfDate();
}

void CCustomListBoxGuiElement::removeChild(const Ogre::String& name)
{
    Ogre::OverlayElement* child = findChild(name);
    if (child != nullptr && isOuterElement(child))
    {
        const int index = lookForElement(child);
        if (index >= 0)
        {
            const std::shared_ptr<bool> token = alive();
            // Done while the child is still in place and its index valid. It may run listeners, so
            // the list itself may be gone afterwards.
            unselectItem(index);
            if (!*token)
                return;
            // The items above the removed one move down by one: with 3 selected, removing 1 leaves
            // 2.
            if (mSelectIndex >= index)
                --mSelectIndex;
            if (GuiElement* gui = GuiElement::from(child))
                gui->removeMouseListener(this);
            if (index < int(mCaptions.size()))
                mCaptions.erase(mCaptions.begin() + index);
            if (index < int(mItemData.size()))
                mItemData.erase(mItemData.begin() + index);
            // The heights are keyed by pointer, so an entry left behind could be taken for a later
            // element at the same address.
            mStoredHeights.erase(child);
        }
    }
    CListBoxGuiElementOld::removeChild(name);
    recalcFirstSelected();
    _positionsOutOfDate();
}

void CCustomListBoxGuiElement::selectByElement(Ogre::OverlayElement* element, bool notify)
{
    // `notify` matters only for an element that is not an item; an item always goes through
    // selectItem().
    const int index = lookForElement(element);
    if (index >= 0)
        selectItem(index, 0, ST_TOGGLE);
    else if (notify)
        fireSelectEvent(element, 0);
}

bool CCustomListBoxGuiElement::isElementSelected(const Ogre::OverlayElement* element) const
{
    const int index = lookForElement(element);
    return index >= 0 && isItemSelected(index);
}

void CCustomListBoxGuiElement::mouseClicked(OgreExt::MouseEvent* event)
{
    if (event == nullptr)
        return;
    Ogre::OverlayElement* clicked = nullptr;
    for (Ogre::OverlayElement* child : itemChildren())
        if (static_cast<const OgreExt::EventElement*>(GuiElement::from(child)) == event->getSource())
            clicked = child;
    // If no item matches the source, `clicked` is still null and the index is -1.
    const int index = lookForElement(clicked);
    if (index < 0)
        return;
    // A listener told of the choice may destroy the item: only its name is
    // safe to look at afterwards.
    const Ogre::String clickedName = clicked->getName();
    const std::shared_ptr<bool> token = alive();
    selectItem(index, event->getButtonID(), getSelTypeFromKeyState());
    if (!*token || findChild(clickedName) != clicked)
        return;
    // The items' children get no events of their own, so the part under the mouse is given the
    // click by hand.
    if (GuiElement* target = partAt(clicked, event->getX(), event->getY()))
        target->processMouseEvent(event);
}

void CCustomListBoxGuiElement::calcScrollBarLimits(unsigned& first, unsigned& visible, unsigned& total) const
{
    const std::vector<Ogre::OverlayElement*> items = itemChildren();
    Ogre::Real whole = 0;
    Ogre::Real before = 0;
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        whole += items[i]->getHeight();
        if (int(i) < mFirstShown)
            before += items[i]->getHeight();
    }
    // Without any height there is nothing to scroll, and the divisions below would be by zero.
    if (whole <= 0)
    {
        first = visible = total = 0;
        return;
    }
    // Ten items of 20 in a box of 50, with two scrolled past, give first 2000, visible 2500 and
    // total 10000. Items shorter than the box push visible above 10000, and total grows with it.
    first = unsigned(before / whole * SCROLL_UNITS + 0.5f);
    visible = unsigned(getHeight() / whole * SCROLL_UNITS);
    total = std::max(unsigned(SCROLL_UNITS), visible);
    // Keeps the visible part inside the total: first 8000 with visible 2500 is cut to 2000.
    if (first + visible > total)
        visible = first < total ? total - first : 0;
}

int CCustomListBoxGuiElement::getItemByScroll(int position)
{
    const std::vector<Ogre::OverlayElement*> items = itemChildren();
    const Ogre::Real whole = totalItemHeight();
    // Turns the scroll position back into a height. With ten items of 20, position 2500 is an
    // offset of 50: two items are passed, and the third, hidden by 10, becomes the first.
    Ogre::Real offset = Ogre::Real(position) * whole * 0.0001f;
    const Ogre::Real tolerance = whole * 0.0002f;
    const bool atEnd = whole - offset - getHeight() < 0;
    int k = 0;
    for (Ogre::OverlayElement* child : items)
    {
        if (offset <= 0)
            break;
        // A partly hidden item stays first so that it can be scrolled into view.
        if (tolerance <= offset && child->getHeight() > offset)
            break;
        // At the end of the list a remainder below the tolerance, two scroll units, is taken for
        // rounding and does not push another item out.
        if (atEnd && tolerance > offset)
            break;
        offset -= child->getHeight();
        ++k;
    }
    // Keeps the result on an existing item, or 0 for an empty list.
    return k < getItemCount() ? k : std::max(0, getItemCount() - 1);
}

void CCustomListBoxGuiElement::recalcFirstSelected()
{
    std::vector<Ogre::Real> heights;
    for (Ogre::OverlayElement* child : itemChildren())
        heights.push_back(child->getHeight());
    Ogre::Real remaining = getHeight();
    // Takes items off the back until they fill the box; what is left is the largest useful
    // mFirstShown. Five items of 20 in a box of 50 leave 2. The value is only lowered, never
    // raised.
    while (!heights.empty() && remaining > 0)
    {
        remaining -= heights.back();
        heights.pop_back();
    }
    if (mFirstShown > int(heights.size()))
        mFirstShown = int(heights.size());
}
}

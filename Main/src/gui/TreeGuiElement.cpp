/*
 * Shows a tree of items through a flat list box. mRows holds the listed items, and entry i of the
 * list box stands for mRows[i], so code that adds or removes a row must change both. The list has
 * a limited set of row elements; layout() lends them to the items in view, which are kept in
 * mRowHolders, and takes them back on the next call. A change to the rows therefore needs a
 * layout() before the elements match the items again. A click on an item's box goes to that item,
 * while the list's own events go to the tree.
 */
#include "TreeGuiElement.h"

#include <OgreExt/ActionEvent.h>
#include <OgreExt/CursorOverlay.h>
#include <OgreExt/EventProcessor.h>
#include <OgreExt/Exception.h>
#include <OgreExt/GuiContainer.h>
#include <OgreExt/GuiElement.h>
#include <OgreExt/GuiManager.h>
#include <OgreExt/KeyCode.h>
#include <OgreExt/ScrollEvent.h>
#include <QMGuiCtrls/CCheckBoxGuiElement.h>
#include <QMGuiCtrls/CListBoxGuiElementNew.h>

#include <OgreOverlayContainer.h>

#include <algorithm>

namespace
{
const int ACTION_PERFORMED = 1001;

// Without an event processor the key counts as not held.
bool isCtrlHeld()
{
    OgreExt::EventProcessor* processor = OgreExt::EventProcessor::getSingletonPtr();
    return processor != nullptr && processor->getInputReader()->isKeyDown(OgreExt::KC_LCONTROL);
}

void setBoxState(Ogre::OverlayElement* box, bool state)
{
    if (box == nullptr || box->getTypeName() != QM::CCheckBoxGuiElement::CheckboxTypeName)
        return;
    if (auto* check = dynamic_cast<QM::CCheckBoxGuiElement*>(box))
        check->setState(state, false);
}
}

// ---- TreeGuiItem ---------------------------------------------------------

TreeGuiItem::TreeGuiItem(TreeGuiElement* tree, TreeGuiItem* parent)
    : mTree(tree), mIndent(parent ? parent->mIndent + INDENT_STEP : -INDENT_STEP), mExpanded(parent == nullptr),
      mParent(parent)
{
    mChildren.reserve(5);
    QM::CListBoxGuiElementNew* list = tree->mListBox;
    // The root has no row and never enters mRows. Its indent is one step below zero, which puts
    // its children at 0.
    if (parent == nullptr)
    {
        if (list)
            list->createGuiElements();
        return;
    }
    // The row is appended to mRows and to the list together, which keeps their indexes equal.
    if (parent == tree->mRoot || parent->mExpanded)
    {
        tree->mRows.push_back(this);
        if (list)
        {
            list->addItem(OgreExt::StringW(), -1);
            list->createGuiElements();
        }
    }
}

// Each item takes out its own row and then deletes its children, which do the same. It does not
// unlink itself from its parent's mChildren, so deleteChild and clear do that beforehand.
TreeGuiItem::~TreeGuiItem()
{
    removeOwnRow();
    for (TreeGuiItem* child : mChildren)
        delete child;
}

TreeGuiItem* TreeGuiItem::addChild()
{
    auto* child = new TreeGuiItem(mTree, this);
    mChildren.push_back(child);
    return child;
}

// Does nothing to the list for an item that has no row, so it may be called repeatedly. Listening
// has to stop first, since that step finds the box through mRow.
void TreeGuiItem::removeOwnRow()
{
    stopListening();
    mTree->mRowHolders.erase(this);
    mRow = nullptr;
    const int index = mTree->getRowIndex(this);
    if (index >= 0)
    {
        mTree->mRows.erase(mTree->mRows.begin() + index);
        if (mTree->mListBox)
            mTree->mListBox->removeItem(index);
    }
}

// Hides the whole subtree but leaves each mExpanded as it was, which lets expand list the open
// branches again.
void TreeGuiItem::removeRows()
{
    removeOwnRow();
    for (TreeGuiItem* child : mChildren)
        child->removeRows();
}

// Unlinks the child without deleting it; the caller must then keep or delete it. Compare
// deleteChild, which frees it.
void TreeGuiItem::removeChild(TreeGuiItem* child)
{
    auto it = std::find(mChildren.begin(), mChildren.end(), child);
    if (it == mChildren.end())
        return;
    child->removeRows();
    mChildren.erase(it);
}

void TreeGuiItem::detach()
{
    if (mParent)
        mParent->removeChild(this);
}

// A pointer that is not a direct child is left untouched. Otherwise the child is unlinked before
// it is freed, and its destructor removes the rows of its whole subtree.
void TreeGuiItem::deleteChild(TreeGuiItem* child)
{
    auto it = std::find(mChildren.begin(), mChildren.end(), child);
    if (it == mChildren.end())
        return;
    mChildren.erase(it);
    mTree->mRowHolders.erase(child);
    delete child;
}

void TreeGuiItem::expand(bool expand, bool wholeSubtree)
{
    mExpanded = expand;
    showExpandedState();
    // Children already listed (expanding an open item again) are taken out
    // first so that no item is listed twice.
    for (TreeGuiItem* child : mChildren)
        child->removeRows();
    // Rows go in only below an item that is itself listed; for others just the states and indents
    // change.
    const bool listed = mTree->getRowIndex(this) >= 0;
    int insertAt = listed ? mTree->getRowIndex(this) + 1 : -1;
    for (TreeGuiItem* child : mChildren)
    {
        if (expand && listed)
        {
            mTree->mRows.insert(mTree->mRows.begin() + insertAt, child);
            if (mTree->mListBox)
                mTree->mListBox->addItem(OgreExt::StringW(), insertAt);
        }
        child->mIndent = mIndent + INDENT_STEP;
        // Closing closes all levels below in both modes, so inner open states are lost. When
        // opening, wholeSubtree opens every level; without it each child keeps its own state.
        child->expand(wholeSubtree ? expand : child->mExpanded && expand, wholeSubtree);
        // Skips the rows the child has just inserted for its own descendants. If this item is row
        // 2 and its first child is open with two closed children, they take rows 3, 4 and 5, and
        // the next child goes in at 3 + 1 + 2 = 6.
        if (expand && listed)
            insertAt += 1 + child->countVisibleDescendants(true);
    }
    Ogre::OverlayElement* box = expandBox();
    if (mExpanded && box != nullptr)
        if (OgreExt::GuiElement* gui = OgreExt::GuiElement::from(box); gui && gui->isLighting())
            gui->setLighting(false, 0);
}

// With expandedOnly, a closed item contributes nothing below itself, so the result is the number
// of rows its open branches take up; otherwise all descendants count.
int TreeGuiItem::countVisibleDescendants(bool expandedOnly) const
{
    if (expandedOnly && !mExpanded)
        return 0;
    int count = int(mChildren.size());
    for (const TreeGuiItem* child : mChildren)
        count += child->countVisibleDescendants(expandedOnly);
    return count;
}

// Null for an item without a row or an index past the end, so callers must check. In a row,
// element 0 is the expand box and element 1 the caption.
Ogre::OverlayElement* TreeGuiItem::getChildElement(int index) const
{
    if (mRow == nullptr || index < 0)
        return nullptr;
    const auto children = OgreExt::GuiContainer::childrenInOrder(mRow);
    return index < int(children.size()) ? children[std::size_t(index)] : nullptr;
}

// The text goes straight to the row element and is not kept in the item. An item without a row
// ignores it, so captions have to be set after layout() has lent out the rows.
void TreeGuiItem::setCaption(const OgreExt::StringW& caption)
{
    if (Ogre::OverlayElement* element = getChildElement(1))
        element->setCaption(OgreExt::WideText::toDisplay(caption));
}

void TreeGuiItem::select(bool on)
{
    QM::CListBoxGuiElementNew* list = mTree->mListBox;
    const int index = mTree->getRowIndex(this);
    if (list == nullptr || index < 0)
        return;
    const bool selected = list->isItemSelected(index);
    if (on && !selected)
        list->setSelectIndex(index);
    else if (!on && selected)
    {
        // The list unselects only all at once: the others are selected again.
        std::vector<int> others;
        // With 1, 3 and 5 selected, unselecting 3 clears all three and then selects 1 and 5 again.
        list->getSelectedIndexes(others);
        others.erase(std::remove(others.begin(), others.end(), index), others.end());
        list->resetSelections();
        list->setSelectedItems(others);
    }
}

bool TreeGuiItem::isSelected() const
{
    return mTree->mListBox != nullptr && mTree->mListBox->isItemSelected(mTree->getRowIndex(this));
}

void TreeGuiItem::showExpandedState()
{
    setBoxState(expandBox(), mExpanded);
}

// mRow may point to an element that no longer exists, so isLiveRow has to pass before expandBox
// follows the pointer.
void TreeGuiItem::stopListening()
{
    // The list may have remade its rows since this one was bound.
    if (!mTree->isLiveRow(mRow))
        return;
    if (OgreExt::GuiElement* box = OgreExt::GuiElement::from(expandBox()))
        box->removeActionListener(this);
}

void TreeGuiItem::startListening()
{
    if (OgreExt::GuiElement* box = OgreExt::GuiElement::from(expandBox()))
        box->addActionListener(this);
}

void TreeGuiItem::actionPerformed(OgreExt::ActionEvent* event)
{
    Ogre::OverlayElement* box = expandBox();
    // A hidden box belongs to an item without children, which has nothing to open.
    if (box == nullptr || !box->isVisible())
        return;
    expand(!mExpanded, isCtrlHeld());
    // Copied to locals and sent last: a listener may delete this item, and nothing after the call
    // touches it. The layout comes first so that listeners find the rows already bound.
    TreeGuiElement* tree = mTree;
    const bool expanded = mExpanded;
    tree->layout();
    OgreExt::ActionEvent out(event ? event->getSource() : nullptr, ACTION_PERFORMED,
                             event ? event->getActionCommand() : std::string(), 0,
                             expanded ? TreeGuiElement::EXPANDED_MODIFIERS : TreeGuiElement::COLLAPSED_MODIFIERS);
    tree->processActionEvent(&out);
}

// ---- TreeGuiElement ------------------------------------------------------

TreeGuiElement::TreeGuiElement(const Ogre::String& listBoxName, const Ogre::String& itemTemplate)
    : mListBoxName(listBoxName), mItemTemplate(itemTemplate)
{
    // The list must be found before the root is made, because the root's constructor creates the
    // row elements through it.
    setGuiContainerName(listBoxName);
    mRoot = new TreeGuiItem(this, nullptr);
}

TreeGuiElement::~TreeGuiElement()
{
    // The list may have been destroyed before the tree. Clearing mListBox then keeps the item
    // destructors, which run from the delete below, from calling into it.
    const bool listAlive = mListBox != nullptr && listBoxStillExists();
    if (listAlive)
        mListBox->removeActionListener(this);
    else
        mListBox = nullptr;
    delete mRoot;
}

// Finds the box by name and compares addresses only, so mListBox is not dereferenced while it may
// be dangling.
bool TreeGuiElement::listBoxStillExists() const
{
    OgreExt::GuiElement* found = OgreExt::GuiManager::getSingleton().findGuiElement(mListBoxName);
    return found != nullptr && found->getOverlayElement() == mListBox;
}

// Only compares addresses, so a stale row pointer may be passed in.
bool TreeGuiElement::isLiveRow(const Ogre::OverlayElement* row) const
{
    if (row == nullptr || mListBox == nullptr)
        return false;
    for (int k = 0; k < int(mListBox->getRowCount()); ++k)
        if (mListBox->getElementGui(k) == row)
            return true;
    return false;
}

void TreeGuiElement::setGuiContainerName(const Ogre::String& name)
{
    // Done while mListBox still points to the old list, so the rows are removed from it as well as
    // from mRows.
    if (mRoot)
        mRoot->expand(false, false);
    if (mListBox)
        mListBox->removeActionListener(this);
    mListBox = nullptr;
    OgreExt::GuiElement* found = OgreExt::GuiManager::getSingleton().findGuiElement(name);
    Ogre::OverlayElement* element = found ? found->getOverlayElement() : nullptr;
    auto* list = element != nullptr && element->getTypeName() == QM::CListBoxGuiElementNew::TypeName
                     ? dynamic_cast<QM::CListBoxGuiElementNew*>(element)
                     : nullptr;
    // On this failure the tree is left without a list: mListBox is already null, and mListBoxName
    // keeps the previous name.
    if (list == nullptr)
        QM_THROW(9, "container not found or error type container " + name, "TreeGuiElement::setGuiContainerName");
    mListBoxName = name;
    mListBox = list;
    // Entry i of the list is row i of the tree: entries from elsewhere would
    // shift every item.
    if (mListBox->getItemCount() > 0)
        mListBox->removeAll();
    mListBox->setMultiString(false);
    mListBox->addActionListener(this);
    mListBox->setItemTemplate(mItemTemplate);
    if (mRoot)
        mRoot->expand(true, false);
}

TreeGuiItem* TreeGuiElement::addChildItem(TreeGuiItem* parent)
{
    return parent ? parent->addChild() : nullptr;
}

void TreeGuiElement::expandItem(TreeGuiItem* item, bool expand, bool wholeSubtree)
{
    if (item == nullptr)
        return;
    item->expand(expand, wholeSubtree);
    layout();
}

// The item and its subtree are freed here, so the caller's pointer is dead afterwards. Listeners
// get a null event before the rows are bound again.
void TreeGuiElement::removeItem(TreeGuiItem* item, TreeGuiItem* parent)
{
    if (item == nullptr || parent == nullptr)
        return;
    parent->deleteChild(item);
    processActionEvent(nullptr);
    layout();
}

void TreeGuiElement::clear()
{
    // Listeners are removed while the row elements still exist. With the holders and mRows emptied
    // before the deletes, the item destructors find no row and do not remove list entries one by
    // one.
    for (TreeGuiItem* holder : mRowHolders)
    {
        holder->stopListening();
        holder->mRow = nullptr;
    }
    mRowHolders.clear();
    mRows.clear();
    if (mListBox)
        mListBox->removeAll();
    std::vector<TreeGuiItem*> children;
    // Swapped out so that the root no longer refers to items while they are being deleted.
    children.swap(mRoot->mChildren);
    for (TreeGuiItem* child : children)
        delete child;
}

void TreeGuiElement::getSelectedItems(std::vector<TreeGuiItem*>& out) const
{
    out.clear();
    if (mListBox == nullptr)
        return;
    std::vector<int> indexes;
    mListBox->getSelectedIndexes(indexes);
    // Indexes the list reports beyond the tree's rows are skipped.
    for (int index : indexes)
        if (index >= 0 && index < int(mRows.size()))
            out.push_back(mRows[std::size_t(index)]);
}

std::vector<TreeGuiItem*> TreeGuiElement::getRowItems() const
{
    return std::vector<TreeGuiItem*>(mRowHolders.begin(), mRowHolders.end());
}

int TreeGuiElement::getRowIndex(const TreeGuiItem* item) const
{
    if (item == nullptr)
        return -1;
    auto it = std::find(mRows.begin(), mRows.end(), item);
    return it == mRows.end() ? -1 : int(it - mRows.begin());
}

namespace
{
TreeGuiItem* findByRow(TreeGuiItem* item, const Ogre::OverlayElement* row)
{
    if (item->getRow() == row)
        return item;
    for (TreeGuiItem* child : item->getChildren())
        if (TreeGuiItem* found = findByRow(child, row))
            return found;
    return nullptr;
}
}

TreeGuiItem* TreeGuiElement::findItemByRow(const Ogre::OverlayElement* row) const
{
    // Items without a row hold a null mRow, so a null argument would match the root; it is turned
    // away here.
    return row ? findByRow(mRoot, row) : nullptr;
}

TreeGuiItem* TreeGuiElement::findItemAt(Ogre::Real x, Ogre::Real y) const
{
    OgreExt::GuiElement* list = mListBox ? OgreExt::GuiElement::from(mListBox) : nullptr;
    Ogre::OverlayElement* element = list ? list->findElementAt(x, y, false) : nullptr;
    // Climbs from the element under the point, such as a caption, to the one directly inside the
    // list box, which is the row that items are bound to.
    while (element != nullptr && element->getParent() != nullptr && element->getParent()->getName() != mListBoxName)
        element = element->getParent();
    return element != nullptr && element->getParent() != nullptr ? findItemByRow(element) : nullptr;
}

int TreeGuiElement::countLitBoxes() const
{
    int count = 0;
    // Follows only the first child from level to level: all the root's children are checked, then
    // all children of the first of them, and so on.
    for (const TreeGuiItem* item = mRoot; item != nullptr && !item->mChildren.empty();
         item = item->mChildren.front())
        for (const TreeGuiItem* child : item->mChildren)
        {
            OgreExt::GuiElement* box = OgreExt::GuiElement::from(child->expandBox());
            if (box != nullptr && box->isLighting())
                ++count;
        }
    return count;
}

void TreeGuiElement::layout()
{
    // Every row is released before any is lent out again, because an element may pass from one
    // item to another. The caption's colour lives on the element, so it is saved in the item here
    // and put back by bind.
    for (TreeGuiItem* holder : mRowHolders)
    {
        holder->stopListening();
        if (isLiveRow(holder->mRow))
            if (Ogre::OverlayElement* caption = holder->getChildElement(1))
                holder->mColour = caption->getColour();
        holder->mRow = nullptr;
    }
    mRowHolders.clear();
    if (mListBox == nullptr)
        return;
    const int first = std::max(0, mListBox->getFirstShownItem());
    const int count = mListBox->getMaxGuiElements();
    // Stops at whichever ends first, the elements or the rows: with entry 10 on top, five elements
    // and 12 rows, only rows 10 and 11 are bound.
    for (int k = 0; k < count && first + k < int(mRows.size()); ++k)
    {
        Ogre::OverlayElement* element = mListBox->getElementGui(k);
        if (element == nullptr || !element->isContainer())
            break;
        TreeGuiItem* item = mRows[std::size_t(first + k)];
        item->mRow = static_cast<Ogre::OverlayContainer*>(element);
        bind(item);
        mRowHolders.insert(item);
    }
    if (mRows.empty() && mListBox->getItemCount() > 0)
        mListBox->removeAll();
}

void TreeGuiElement::bind(TreeGuiItem* item)
{
    Ogre::OverlayContainer* row = item->mRow;
    row->setLeft(item->mIndent);
    // The indent is taken off the width too, so the right edge stays at the scroll bar: a list 300
    // wide with a bar of 16 and an indent of 40 gives 244, ending at 284.
    row->setWidth(mListBox->getWidth() - item->mIndent - mListBox->getScrollBarWidth());
    if (Ogre::OverlayElement* caption = item->getChildElement(1))
        caption->setColour(item->mColour);
    item->showExpandedState();
    if (Ogre::OverlayElement* box = item->getChildElement(0))
    {
        const bool show = !item->mChildren.empty();
        // Shifting only when the visibility changes keeps repeated layouts from moving the
        // captions further each time.
        if (show != box->isVisible())
        {
            // Rows are reused by items with and without children: what follows
            // the box moves to fill or free its place.
            const Ogre::Real shift = show ? box->getWidth() : -box->getWidth();
            const auto children = OgreExt::GuiContainer::childrenInOrder(row);
            for (std::size_t i = 1; i < children.size(); ++i)
                children[i]->setLeft(children[i]->getLeft() + shift);
            if (show)
                box->show();
            else
                box->hide();
        }
    }
    row->_positionsOutOfDate();
    // layout() has already stopped the previous holder listening, so a box reports to one item at
    // a time.
    item->startListening();
}

void TreeGuiElement::fixScrollPosition()
{
    // Acts only when the top entry lies past the end, as when a list scrolled to entry 10 shrinks
    // to 5 entries. An empty list with 0 on top also passes.
    if (mListBox == nullptr || mListBox->getFirstShownItem() < mListBox->getItemCount())
        return;
    OgreExt::ScrollEvent empty(nullptr, 0, 0, 0, 0, 0, 0);
    mListBox->scrollPerformed(&empty);
}

void TreeGuiElement::actionPerformed(OgreExt::ActionEvent* event)
{
    // Rows are bound again before the null event is passed on, so listeners see the current ones.
    if (event == nullptr)
    {
        layout();
        processActionEvent(nullptr);
        return;
    }
    const int selected = mListBox ? mListBox->getSelectIndex() : -1;
    if (selected >= 1 && selected < int(mRows.size()))
    {
        Ogre::OverlayElement* box = mRows[std::size_t(selected)]->expandBox();
        OgreExt::CursorOverlay* cursor = OgreExt::CursorOverlay::getSingletonPtr();
        // That click opened or closed the item; it chose nothing.
        if (box != nullptr && cursor != nullptr && box->contains(cursor->getMouseX(), cursor->getMouseY()))
            return;
    }
    processActionEvent(event);
}

#pragma once

#include <OgreExt/ActionListener.h>
#include <OgreExt/ActionTarget.h>
#include <OgreExt/WideText.h>

#include <OgreColourValue.h>
#include <OgrePrerequisites.h>

#include <set>
#include <vector>

namespace Ogre
{
class OverlayElement;
class OverlayContainer;
}
namespace QM
{
class CListBoxGuiElementNew;
}

class TreeGuiElement;

// One node of a tree view.  Only items in the visible window of rows hold a
// row element; the row's child 0 is the expand box, child 1 the caption.
// Owns its children.
class TreeGuiItem : public OgreExt::ActionListener
{
public:
    static constexpr float INDENT_STEP = 20.0f;

    TreeGuiItem(TreeGuiElement* tree, TreeGuiItem* parent);
    ~TreeGuiItem() override;
    TreeGuiItem(const TreeGuiItem&) = delete;
    TreeGuiItem& operator=(const TreeGuiItem&) = delete;

    void actionPerformed(OgreExt::ActionEvent* event) override;

    TreeGuiItem* addChild();
    // Takes the child (with its visible rows) out without deleting it.
    void removeChild(TreeGuiItem* child);
    void detach();
    void deleteChild(TreeGuiItem* child);

    void expand(bool expand, bool wholeSubtree);
    bool isExpanded() const { return mExpanded; }
    int countVisibleDescendants(bool expandedOnly) const;

    Ogre::OverlayElement* getChildElement(int index) const;
    void setCaption(const OgreExt::StringW& caption);
    void select(bool on);
    bool isSelected() const;

    const std::vector<TreeGuiItem*>& getChildren() const { return mChildren; }
    TreeGuiItem* getParent() const { return mParent; }
    Ogre::OverlayContainer* getRow() const { return mRow; }
    float getIndent() const { return mIndent; }
    const Ogre::ColourValue& getColour() const { return mColour; }
    void setColour(const Ogre::ColourValue& colour) { mColour = colour; }
    void* getUserData() const { return mUserData; }
    void setUserData(void* data) { mUserData = data; }

private:
    friend class TreeGuiElement;

    Ogre::OverlayElement* expandBox() const { return getChildElement(0); }
    void showExpandedState();
    void stopListening();
    void startListening();
    // Takes this item's row and those of its visible descendants out of the list.
    void removeRows();
    // Takes just this item's own row out of the list.
    void removeOwnRow();

    std::vector<TreeGuiItem*> mChildren;
    TreeGuiElement* mTree;
    Ogre::OverlayContainer* mRow = nullptr;
    float mIndent;
    bool mExpanded;
    TreeGuiItem* mParent;
    void* mUserData = nullptr;
    Ogre::ColourValue mColour = Ogre::ColourValue::White;
};

// Shows a hierarchy of items in a "ListBox" element: the visible items (the
// children of expanded items, depth first) are the list's entries, and the
// list's few row elements are bound to the items of the window it shows after
// every change and scroll.  Its own listeners hear about selections and
// expansions.  Main thread only.
class TreeGuiElement : public OgreExt::ActionListener, public OgreExt::ActionTarget
{
public:
    static constexpr int EXPANDED_MODIFIERS = 0x40000010;
    static constexpr int COLLAPSED_MODIFIERS = int(0x80000010u);

    TreeGuiElement(const Ogre::String& listBoxName, const Ogre::String& itemTemplate);
    ~TreeGuiElement() override;
    TreeGuiElement(const TreeGuiElement&) = delete;
    TreeGuiElement& operator=(const TreeGuiElement&) = delete;

    // Throws the engine's exception (code 9) when the element is missing or no
    // list box.
    void setGuiContainerName(const Ogre::String& name);

    TreeGuiItem* getRoot() const { return mRoot; }
    TreeGuiItem* addChildItem(TreeGuiItem* parent);
    void expandItem(TreeGuiItem* item, bool expand, bool wholeSubtree);
    void removeItem(TreeGuiItem* item, TreeGuiItem* parent);
    void clear();
    void getSelectedItems(std::vector<TreeGuiItem*>& out) const;
    std::vector<TreeGuiItem*> getRowItems() const;
    int getRowIndex(const TreeGuiItem* item) const;
    TreeGuiItem* findItemByRow(const Ogre::OverlayElement* row) const;
    TreeGuiItem* findItemAt(Ogre::Real x, Ogre::Real y) const;
    int countLitBoxes() const;
    void layout();
    // Brings the list's window back into range after items were removed.
    void fixScrollPosition();

    // The visible items in list order.
    const std::vector<TreeGuiItem*>& getRows() const { return mRows; }
    QM::CListBoxGuiElementNew* getListBox() const { return mListBox; }

    void actionPerformed(OgreExt::ActionEvent* event) override;

private:
    friend class TreeGuiItem;

    bool listBoxStillExists() const;
    // Whether the element is one of the list's rows now (pointer test only).
    bool isLiveRow(const Ogre::OverlayElement* row) const;
    void bind(TreeGuiItem* item);

    Ogre::String mListBoxName;
    Ogre::String mItemTemplate;
    QM::CListBoxGuiElementNew* mListBox = nullptr;
    TreeGuiItem* mRoot = nullptr;
    std::set<TreeGuiItem*> mRowHolders;
    std::vector<TreeGuiItem*> mRows;
};

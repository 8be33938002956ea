#pragma once

#include "ObjectAttribute.h"

#include <OgreExt/ActionListener.h>
#include <OgreExt/ScrollListener.h>

#include <memory>
#include <string>
#include <vector>

namespace Ogre
{
class OverlayContainer;
class OverlayElement;
}

namespace OgreExt
{
class ScrollBarGuiElement;
}

class SLScrollGrid;

// The owner's refill of the elements after the grid scrolled.
class SLScrollGridFiller
{
public:
    virtual ~SLScrollGridFiller() = default;
    virtual void fill(SLScrollGrid& grid) = 0;
};

// The owner's answer to a click on one of the grid's elements; `index` is the
// data item the element shows (the grid's first plus the element's place).
class SLScrollGridListener
{
public:
    virtual ~SLScrollGridListener() = default;
    virtual void onElementClicked(SLScrollGrid& grid, int modifiers, int index) = 0;
};

// A horizontal strip of equal elements with a scroll bar below a window's
// panel, laid out from a configuration node: the integers "Width", "Height",
// "ElemWidth", "ElemHeight", "ElemLeft", "ElemTop", "MinInterval", the
// templates "ElemTemplate" and "PanelTemplate", optionally "Left" and "Top"
// (the panel's position) and "HintId" (its tooltip's text key).  The elements
// are named name + "/Elem/" + place and start hidden; the owner fills them.
// A node that lacks a value, or a panel template without the child
// "ScrollBar", is logged and builds no grid.  The panel and the elements
// belong to the overlay system; the grid owns only its listeners.  Main
// thread only.
class SLScrollGrid
{
public:
    SLScrollGrid(const std::string& name, const ObjectAttributeRef& config, const std::string& parentName);
    ~SLScrollGrid();
    SLScrollGrid(const SLScrollGrid&) = delete;
    SLScrollGrid& operator=(const SLScrollGrid&) = delete;

    // Keeps `first` within the items and sets the scroll bar for `total` items.
    void updateScrollBar(int total);

    // Not owned; null for none.
    void setFiller(SLScrollGridFiller* filler) { mFiller = filler; }
    void setListener(SLScrollGridListener* listener) { mListener = listener; }

    std::string getName() const { return mName; }
    // False when the configuration could not build the grid.
    bool isBuilt() const { return mPanel != nullptr; }
    Ogre::OverlayContainer* getPanel() const { return mPanel; }
    const std::vector<Ogre::OverlayElement*>& getElements() const { return mElements; }
    OgreExt::ScrollBarGuiElement* getScrollBar() const { return mScrollBar; }
    // The data item shown in the first element.
    int getFirst() const { return mFirst; }
    void setFirst(int first) { mFirst = first; }

private:
    struct Layout;
    class ScrollHandler;
    class ElementHandler;

    bool readLayout(const ObjectAttributeRef& config, Layout& layout) const;
    bool makePanel(const ObjectAttributeRef& config, const Layout& layout, const std::string& parentName);
    void makeElements(const Layout& layout);
    void onScrolled(int top);
    void onElementAction(const std::string& command, int modifiers);

    std::string mName;
    Ogre::OverlayContainer* mPanel = nullptr;
    std::vector<Ogre::OverlayElement*> mElements;
    OgreExt::ScrollBarGuiElement* mScrollBar = nullptr;
    int mFirst = 0;
    SLScrollGridFiller* mFiller = nullptr;
    SLScrollGridListener* mListener = nullptr;
    std::unique_ptr<ScrollHandler> mScrollHandler;
    std::unique_ptr<ElementHandler> mElementHandler;
};

// The bar shows the window of `visible` items from `first` among `total`;
// when every item is visible it shows no window at all.
void setScrollLimits(OgreExt::ScrollBarGuiElement* bar, int first, int visible, int total);

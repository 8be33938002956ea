#pragma once

#include "QMGuiCtrls/CListBoxGuiElementOld.h"

#include <vector>

namespace QM
{
// "CustomListBox": a list whose items are its own child elements (every child
// but its scroll bar), shown at their own heights and left positions.  The child
// added last is item 0, at the top.  Items select on click; a click also
// reaches the control inside the item under the mouse, although the item keeps
// its parts from mouse events.  Scroll positions are ten-thousandths of the
// items' total height, so tall and short items scroll smoothly.
//
// Does not own its item children: whoever added them destroys them.
class CCustomListBoxGuiElement : public CListBoxGuiElementOld
{
public:
    static constexpr char CustomListBoxTypeName[] = "CustomListBox";

    explicit CCustomListBoxGuiElement(const Ogre::String& name);

    const Ogre::String& getTypeName() const override;

    void addChild(Ogre::OverlayElement* element) override;
    // Adds the element so that in item order it directly follows `before`.
    void addChild(Ogre::OverlayElement* element, Ogre::OverlayElement* before);
    void removeChild(const Ogre::String& name) override;

    // The item index of an item child, -1 for anything else.
    int lookForElement(const Ogre::OverlayElement* element) const;
    int getElementIndex(const Ogre::OverlayElement* element) const { return lookForElement(element); }
    Ogre::OverlayElement* getElementGui(int index) override;

    // Toggles an item child (selects it alone without multiple selection); for
    // any other element only reports it, when asked to.
    void selectByElement(Ogre::OverlayElement* element, bool notify);
    bool isElementSelected(const Ogre::OverlayElement* element) const;
    virtual bool isOuterElement(const Ogre::OverlayElement* element) const;

    void mouseClicked(OgreExt::MouseEvent* event) override;

protected:
    void calcScrollBarLimits(unsigned& first, unsigned& visible, unsigned& total) const override;
    int getItemByScroll(int position) override;
    void recalcFirstSelected();

private:
    // The item children in child order (item N - 1 first).
    std::vector<Ogre::OverlayElement*> itemChildren() const;
    Ogre::Real totalItemHeight() const;
};
}

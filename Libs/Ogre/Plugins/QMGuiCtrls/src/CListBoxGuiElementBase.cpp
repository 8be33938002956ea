/*
 * Supplies the list box behaviour that does not depend on how items are stored: selection rules,
 * the scroll bar's lifetime, and making and releasing item elements. The derived class provides
 * the items, the arrangement and the scroll limits. User selection enters through the
 * three-argument `selectItem`, which turns it into single-item calls and then reports one action
 * event of its own. Scrolling enters through `scrollPerformed`, which stores the new first item
 * and refreshes the view. Listeners may destroy the list during such calls, so the code takes a
 * token from `alive()` beforehand and tests it before touching members again.
 */
#include "QMGuiCtrls/CListBoxGuiElementBase.h"

#include "OgreExt/LayerLog.h"

#include <OgreExt/ActionEvent.h>
#include <OgreExt/EventProcessor.h>
#include <OgreExt/GuiContainer.h>
#include <OgreExt/GuiElement.h>
#include <OgreExt/GuiManager.h>
#include <OgreExt/PanelGuiElement.h>
#include <OgreExt/InputReader.h>
#include <OgreExt/KeyCode.h>
#include <OgreExt/ScrollBarGuiElement.h>
#include <OgreExt/ScrollEvent.h>

#include <OgreStringConverter.h>

#include <algorithm>

namespace QM
{
namespace
{
constexpr int RIGHT_BUTTON = OgreExt::InputEvent::BUTTON1_MASK;

// Without an event processor no key counts as down, so a selection made then falls back to
// `ST_SINGLE`.
bool isEitherKeyDown(OgreExt::KeyCode left, OgreExt::KeyCode right)
{
    OgreExt::EventProcessor* processor = OgreExt::EventProcessor::getSingletonPtr();
    if (processor == nullptr)
        return false;
    const OgreExt::InputReader* reader = processor->getInputReader();
    return reader->isKeyDown(left) || reader->isKeyDown(right);
}
}

// These command objects are static because Ogre's parameter dictionary keeps plain pointers to
// them and is shared by every element of the class.
template <class Panel>
CCmdString<CListBoxGuiElementBase<Panel>> CListBoxGuiElementBase<Panel>::msCmdScrollBar(&CListBoxGuiElementBase::getScrollBarType,
    &CListBoxGuiElementBase::setScrollBarType);
template <class Panel>
CCmdString<CListBoxGuiElementBase<Panel>> CListBoxGuiElementBase<Panel>::msCmdItems(&CListBoxGuiElementBase::getItems,
    &CListBoxGuiElementBase::setItems);
template <class Panel>
CCmdString<CListBoxGuiElementBase<Panel>> CListBoxGuiElementBase<Panel>::msCmdItemTemplate(&CListBoxGuiElementBase::getItemTemplate,
    &CListBoxGuiElementBase::setItemTemplate);
template <class Panel>
CCmdString<CListBoxGuiElementBase<Panel>> CListBoxGuiElementBase<Panel>::msCmdMaterialName(&CListBoxGuiElementBase::getItemMaterialName,
    &CListBoxGuiElementBase::setItemMaterialName);
template <class Panel>
CCmdString<CListBoxGuiElementBase<Panel>> CListBoxGuiElementBase<Panel>::msCmdSelectedMaterialName(&CListBoxGuiElementBase::getItemSelectedMaterialName,
    &CListBoxGuiElementBase::setItemSelectedMaterialName);
template <class Panel>
CCmdString<CListBoxGuiElementBase<Panel>> CListBoxGuiElementBase<Panel>::msCmdSelectedColour(&CListBoxGuiElementBase::getItemSelectedColour,
    &CListBoxGuiElementBase::setItemSelectedColour);
template <class Panel>
CCmdString<CListBoxGuiElementBase<Panel>> CListBoxGuiElementBase<Panel>::msCmdAlwaysScrollBar(&CListBoxGuiElementBase::getAlwaysScrollBar,
    &CListBoxGuiElementBase::setAlwaysScrollBar);

template <class Panel>
CListBoxGuiElementBase<Panel>::CListBoxGuiElementBase(const Ogre::String& name)
    : CContainerHelper<Panel>(name), mScrollWheelListener(std::make_unique<ZZZ>())
{
    // The wheel listener starts without a bar; `attachScrollBar` hands it one and `dropScrollBar`
    // takes it away again.
    mScrollWheelListener->setScrollBar(nullptr);
    this->addMouseMotionListener(mScrollWheelListener.get());
}

template <class Panel>
CListBoxGuiElementBase<Panel>::~CListBoxGuiElementBase() = default;

// The parameter dictionary must exist before this is called, so a derived constructor calls it
// only after `createParamDictionary` has succeeded.
template <class Panel>
void CListBoxGuiElementBase<Panel>::addListParameters()
{
    Ogre::ParamDictionary* d = this->getParamDictionary();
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

template <class Panel>
void CListBoxGuiElementBase<Panel>::uninitialise()
{
    dropScrollBar();
    if (mScrollWheelListener)
    {
        // The listener is unregistered before it is freed, or the element would keep a pointer to
        // a dead object.
        this->removeMouseMotionListener(mScrollWheelListener.get());
        mScrollWheelListener.reset();
    }
    CContainerHelper<Panel>::uninitialise();
}

// ---- settings ----------------------------------------------------------

template <class Panel>
Ogre::String CListBoxGuiElementBase<Panel>::getItemSelectedColour() const
{
    return Ogre::StringConverter::toString(mSelectedColour);
}

template <class Panel>
void CListBoxGuiElementBase<Panel>::setAlwaysScrollBar(const Ogre::String& text)
{
    mAlwaysScrollBar = Ogre::StringConverter::parseBool(text);
}

template <class Panel>
Ogre::String CListBoxGuiElementBase<Panel>::getAlwaysScrollBar() const
{
    return Ogre::StringConverter::toString(mAlwaysScrollBar);
}

// ---- selection ---------------------------------------------------------

template <class Panel>
int CListBoxGuiElementBase<Panel>::getSelectedIndexes(std::vector<int>& out) const
{
    out.clear();
    for (int i = 0; i < getItemCount(); ++i)
        if (isItemSelected(i))
            out.push_back(i);
    return int(out.size());
}

template <class Panel>
int CListBoxGuiElementBase<Panel>::getSelectedCaptions(std::vector<OgreExt::StringW>& out) const
{
    out.clear();
    for (int i = 0; i < getItemCount(); ++i)
        if (isItemSelected(i))
            out.push_back(getItem(i));
    return int(out.size());
}

template <class Panel>
int CListBoxGuiElementBase<Panel>::setSelectedItems(const std::vector<int>& indexes)
{
    // Adds to the present selection and returns how many items became selected by this call.
    // Invalid and already selected indexes are skipped: with five unselected items, {1, 1, 99}
    // gives 1.
    const std::shared_ptr<bool> token = alive();
    int count = 0;
    for (int index : indexes)
    {
        if (!isValid(index) || isItemSelected(index))
            continue;
        selectItem(index);
        // A listener told of the selection may have destroyed the list.
        if (!*token)
            return count;
        if (isItemSelected(index))
            ++count;
    }
    return count;
}

template <class Panel>
void CListBoxGuiElementBase<Panel>::resetSelections()
{
    const std::shared_ptr<bool> token = alive();
    for (int i = 0; i < getItemCount() && *token; ++i)
        unselectItem(i);
}

template <class Panel>
bool CListBoxGuiElementBase<Panel>::isCtrlKeyDown()
{
    return isEitherKeyDown(OgreExt::KC_LCONTROL, OgreExt::KC_RCONTROL);
}

template <class Panel>
bool CListBoxGuiElementBase<Panel>::isShiftKeyDown()
{
    return isEitherKeyDown(OgreExt::KC_LSHIFT, OgreExt::KC_RSHIFT);
}

// Ctrl is tested first, so Ctrl and Shift together toggle one item and do not extend a range.
template <class Panel>
typename CListBoxGuiElementBase<Panel>::_selectType CListBoxGuiElementBase<Panel>::getSelTypeFromKeyState()
{
    if (isCtrlKeyDown())
        return ST_TOGGLE;
    if (isShiftKeyDown())
        return ST_RANGE;
    return ST_SINGLE;
}

// Both ends are included and may come in either order: from 5 to 2 visits 2, 3, 4 and 5.
template <class Panel>
void CListBoxGuiElementBase<Panel>::changeItemsStatus(int from, int to, bool select)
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

// Decides which items change and leaves the change itself to the one-argument `selectItem` and to
// `unselectItem`. `mSelectIndex` is the anchor of a range and `mRangeEnd` its other end, or -1
// when there is no range. Each step that can reach a listener is followed by a token test.
template <class Panel>
void CListBoxGuiElementBase<Panel>::selectItem(int index, int modifiers, _selectType type)
{
    const std::shared_ptr<bool> token = alive();
    // A right button on a selected item keeps a multiple selection whole.
    const bool keep = (modifiers & RIGHT_BUTTON) != 0 && isItemSelected(index);
    if (!keep && isValid(index))
    {
        // A list without multiple selection ignores Ctrl and Shift.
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
            // With nothing selected before, the clicked item becomes the anchor and the range is
            // that one item.
            if (mSelectIndex < 0)
                mSelectIndex = index;
            // The previous range is cleared before the new one is set. With anchor 2, a Shift
            // click on 5 selects 2 to 5; a Shift click on 3 then unselects 2 to 5 and selects 2 to
            // 3.
            if (mRangeEnd >= 0)
                changeItemsStatus(mRangeEnd, mSelectIndex, false);
            if (!*token)
                return;
            // The anchor stays where it is; only the range end moves.
            const int anchor = mSelectIndex;
            changeItemsStatus(index, anchor, true);
            if (!*token)
                return;
            // Selecting the items one by one moves `mSelectIndex` along with them, so the saved
            // anchor is put back. Otherwise the next Shift click would measure from the wrong
            // item.
            mSelectIndex = anchor;
            mRangeEnd = index;
            // The common ending below would overwrite the anchor and forget the range end.
            settle = false;
            break;
        }
        default:
            settle = false;
            break;
        }
        if (!*token)
            return;
        // A single or toggled click sets a new anchor, even when the toggle switched the item off.
        // Forgetting the range end means the next Shift click clears no earlier range.
        if (settle)
        {
            mSelectIndex = index;
            enforceShowItem(index);
            mRangeEnd = -1;
        }
    }
    // The event goes out even when the index was invalid or a right click kept the selection, so
    // listeners can react to the click itself.
    fireSelectEvent(elementOfItem(index), modifiers);
}

// The action command is the name of the item's element, or an empty string when the item has no
// element at the moment. A listener that needs the item must therefore not rely on the name alone.
template <class Panel>
void CListBoxGuiElementBase<Panel>::fireSelectEvent(const Ogre::OverlayElement* element, int modifiers)
{
    OgreExt::ActionEvent event(static_cast<OgreExt::GuiElement*>(this), ACTION_PERFORMED,
                               element ? element->getName() : "", 0, modifiers);
    this->OgreExt::ActionTarget::processActionEvent(&event);
}

// ---- scroll bar and arrangement ----------------------------------------

template <class Panel>
void CListBoxGuiElementBase<Panel>::setScrollBarType(const Ogre::String& name)
{
    // The name is stored before the bar is made, so it stays set even when the template fails. An
    // empty name just removes the bar, and `scrollBarReplaced` is called in either case.
    mScrollBarTemplate = name;
    dropScrollBar();
    if (!name.empty())
        attachScrollBar(name);
    scrollBarReplaced();
}

template <class Panel>
void CListBoxGuiElementBase<Panel>::dropScrollBar()
{
    if (mScrollBar == nullptr)
        return;
    // The listener goes too: a destroyed bar must not call back.
    mScrollBar->removeScrollListener(this);
    if (mScrollWheelListener)
        mScrollWheelListener->setScrollBar(nullptr);
    Ogre::OverlayElement* old = mScrollBar;
    // The member is cleared before the destruction, so code reached from `destroy` finds no bar
    // instead of one half gone.
    mScrollBar = nullptr;
    this->destroy(old);
}

// On failure `mScrollBar` stays null and the list works on without a bar, which is why the other
// methods test the pointer first.
template <class Panel>
void CListBoxGuiElementBase<Panel>::attachScrollBar(const Ogre::String& name)
{
    Ogre::OverlayElement* made = nullptr;
    try
    {
        made = this->create(name, "", "ScrollBar", this);
    }
    catch (const Ogre::Exception& e)
    {
        OgreExt::LayerLog::error("CListBoxGuiElementBase::setScrollBarType",
                                 "no scroll bar from '" + name + "' for '" + this->getName()
                                     + "': " + e.getDescription());
        return;
    }
    // The template may name an element of another kind. Such an element is destroyed again at
    // once, since nothing else would hold it.
    mScrollBar = dynamic_cast<OgreExt::ScrollBarGuiElement*>(made);
    if (mScrollBar == nullptr)
    {
        OgreExt::LayerLog::error("CListBoxGuiElementBase::setScrollBarType",
                                 "template '" + name + "' does not make a scroll bar");
        this->destroy(made);
        return;
    }
    // The list hears the bar's movements itself, while the wheel listener gets the same bar to
    // move.
    mScrollBar->addScrollListener(this);
    if (mScrollWheelListener)
        mScrollWheelListener->setScrollBar(mScrollBar);
}

// A hidden bar counts as zero wide, so the items may use its space.
template <class Panel>
Ogre::Real CListBoxGuiElementBase<Panel>::getScrollBarWidth() const
{
    return mScrollBar != nullptr && mScrollBar->isVisible() ? mScrollBar->getWidth() : 0;
}

// Shows or hides the bar first and then returns the width left for items, because that width
// depends on the outcome. For a list 200 wide with a bar of 16 it returns 184 with the bar shown
// and 200 with it hidden.
template <class Panel>
Ogre::Real CListBoxGuiElementBase<Panel>::showScrollBarAsNeeded()
{
    if (mScrollBar != nullptr)
    {
        bool show = true;
        // Once the list is scrolled down, the bar stays even if all items would fit, because it is
        // the way back to the first item. At the top it shows only when the items are taller than
        // the list; equal heights hide it.
        if (!mAlwaysScrollBar && mFirstShown <= 0)
            show = this->getHeight() < getAmountItemsHeight();
        if (show)
            mScrollBar->show();
        else
            mScrollBar->hide();
    }
    return this->getWidth() - getScrollBarWidth();
}

template <class Panel>
void CListBoxGuiElementBase<Panel>::synchronize()
{
    if (mScrollBar == nullptr)
        return;
    unsigned first = 0;
    unsigned visible = 0;
    unsigned total = 0;
    calcScrollBarLimits(first, visible, total);
    mScrollBar->setLimits(first, visible, total);
}

// The arrangement must come first, since it settles which items are visible and the bar's limits
// are computed from that. It also notifies listeners, hence the token test before the bar is
// touched.
template <class Panel>
void CListBoxGuiElementBase<Panel>::refreshView()
{
    const std::shared_ptr<bool> token = alive();
    reArrange();
    if (*token)
        synchronize();
}

template <class Panel>
void CListBoxGuiElementBase<Panel>::layout()
{
    // A collapsed or hidden list has no useful size, so the bar and the rows keep their last
    // placement until a later layout.
    if (this->getHeight() < 0.0001f || !this->isVisible())
        return;
    if (mScrollBar != nullptr)
    {
        mScrollBar->setLeft(this->getWidth() - mScrollBar->getWidth());
        mScrollBar->setHeight(this->getHeight());
    }
    refreshView();
}

template <class Panel>
void CListBoxGuiElementBase<Panel>::scrollPerformed(OgreExt::ScrollEvent* event)
{
    if (event == nullptr)
        return;
    // Stored before the refresh because the arrangement starts from this item.
    mFirstShown = firstShownForScroll(*event);
    refreshView();
}

// ---- item elements -----------------------------------------------------

template <class Panel>
Ogre::OverlayElement* CListBoxGuiElementBase<Panel>::makeItemElement(const char* function,
                                                                     Ogre::OverlayContainer* parent)
{
    // A failing template is logged and yields nullptr, which the caller must test. The parent may
    // be null, as for the temporary element that `getMaxGuiElements` makes only to learn its
    // height.
    try
    {
        return this->create(mItemTemplate, "", this->getUniqueName(), parent);
    }
    catch (const Ogre::Exception& e)
    {
        OgreExt::LayerLog::error(function, "no item element from '" + mItemTemplate + "' for '" + this->getName()
                                               + "': " + e.getDescription());
        return nullptr;
    }
}

template <class Panel>
void CListBoxGuiElementBase<Panel>::destroyItemElement(Ogre::OverlayElement*& element)
{
    if (element == nullptr)
        return;
    // For a plain panel the child controls are destroyed one by one before the panel itself. The
    // type name is compared, so a row of a derived panel type with its own name skips this.
    if (!this->isTemplate() && element->getTypeName() == OgreExt::PanelGuiElement::TYPE_NAME)
        for (Ogre::OverlayElement* control :
             OgreExt::GuiContainer::childrenInOrder(static_cast<Ogre::OverlayContainer*>(element)))
            OgreExt::GuiManager::getSingleton().destroyGuiElement(OgreExt::GuiElement::from(control));
    this->destroy(element);
}

// Children are kept from mouse events so that the row itself is the event source, which is how a
// click is matched to its item. The wheel listener is added to the row as well, so the wheel is
// also heard over rows.
template <class Panel>
void CListBoxGuiElementBase<Panel>::listenToItemElement(Ogre::OverlayElement* element)
{
    if (element->isContainer())
        static_cast<Ogre::OverlayContainer*>(element)->setChildrenProcessEvents(false);
    if (OgreExt::GuiElement* gui = OgreExt::GuiElement::from(element))
    {
        gui->addMouseListener(this);
        if (mScrollWheelListener)
            gui->addMouseMotionListener(mScrollWheelListener.get());
    }
}

// Undoes the registrations of `listenToItemElement` and must run before the element is destroyed
// and while the wheel listener still exists.
template <class Panel>
void CListBoxGuiElementBase<Panel>::stopListeningToItemElement(Ogre::OverlayElement* element)
{
    if (OgreExt::GuiElement* gui = OgreExt::GuiElement::from(element))
    {
        gui->removeMouseListener(this);
        if (mScrollWheelListener)
            gui->removeMouseMotionListener(mScrollWheelListener.get());
    }
}

// Finds the control inside a row that lies under the given point, taking the first hit in child
// order. It gives nullptr for rows that are not containers, such as a bare text area.
template <class Panel>
OgreExt::GuiElement* CListBoxGuiElementBase<Panel>::partAt(Ogre::OverlayElement* item, Ogre::Real x, Ogre::Real y)
{
    if (item == nullptr || !item->isContainer())
        return nullptr;
    for (Ogre::OverlayElement* part :
         OgreExt::GuiContainer::childrenInOrder(static_cast<Ogre::OverlayContainer*>(item)))
    {
        OgreExt::GuiElement* gui = OgreExt::GuiElement::from(part);
        if (Ogre::OverlayElement* hit = gui ? gui->findElementAt(x, y, false) : nullptr)
            return OgreExt::GuiElement::from(hit);
    }
    return nullptr;
}

// With a null element the outputs stay as they were, so the caller should set them beforehand. The
// position is relative to the element's parent.
template <class Panel>
void CListBoxGuiElementBase<Panel>::coordsOf(const Ogre::OverlayElement* element, Ogre::Real& top, Ogre::Real& left,
                                             Ogre::Real& width, Ogre::Real& height)
{
    if (element == nullptr)
        return;
    top = element->getTop();
    left = element->getLeft();
    width = element->getWidth();
    height = element->getHeight();
}

// Only x and y are written; both z values stay as the caller left them.
template <class Panel>
void CListBoxGuiElementBase<Panel>::coordsOf(const Ogre::OverlayElement* element, Ogre::Vector3& position,
                                             Ogre::Vector3& size)
{
    if (element == nullptr)
        return;
    position.x = element->getLeft();
    position.y = element->getTop();
    size.x = element->getWidth();
    size.y = element->getHeight();
}

// The method bodies are only visible here, so a list over another panel type needs its own
// instantiation line or it will not link.
template class CListBoxGuiElementBase<OgreExt::PanelGuiElement>;
template class CListBoxGuiElementBase<OgreExt::BorderPanelGuiElement>;
}

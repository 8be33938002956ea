/*
 * A drop-down list put together from three child parts made from templates: a button, a text field
 * and a list box. The list's visibility is the open or closed state, and the items and the
 * selection live in the list alone. A press on a part toggles the list through doExpand(); a
 * choice in the list comes back as an action event, which copies the caption to the text field,
 * closes the list and is passed on to the combo box's own listeners. Changes to parts or sizes end
 * in a layout pass, which measures everything by the closed height.
 */
#include "QMGuiCtrls/CComboBoxGuiElement.h"

#include "QMGuiCtrls/CListBoxGuiElementNew.h"

#include "OgreExt/LayerLog.h"

#include <OgreExt/ActionEvent.h>
#include <OgreExt/MouseEvent.h>

#include <OgreOverlayManager.h>

#include <algorithm>

namespace QM
{
namespace
{
using OgreExt::GuiElement;

constexpr int LEFT_BUTTON = OgreExt::InputEvent::BUTTON0_MASK;
}

using C = CComboBoxGuiElement;
CCmdString<C> C::msCmdExpandButton(&C::getExpandButtonTypeName, &C::setExpandButtonTypeName);
CCmdString<C> C::msCmdTextField(&C::getTextFieldTypeName, &C::setTextFieldTypeName);
CCmdString<C> C::msCmdListField(&C::getListFieldTypeName, &C::setListFieldTypeName);
CCmdReal<C> C::msCmdExpandButtonWidth(&C::getExpandButtonWidth, &C::setExpandButtonWidth);
CCmdReal<C> C::msCmdHeight(&C::getHeightParameter, &C::setHeightFromOverlay);
CCmdReal<C> C::msCmdListFieldHeight(&C::getListFieldHeight, &C::setListFieldHeight);

Ogre::OverlayElement* CComboBoxGuiElement::Factory::createGuiElement(const Ogre::String& name)
{
    return OGRE_NEW CComboBoxGuiElement(name);
}

const Ogre::String& CComboBoxGuiElement::Factory::getTypeName() const
{
    static const Ogre::String typeName(TypeName);
    return typeName;
}

CComboBoxGuiElement::CComboBoxGuiElement(const Ogre::String& name)
    : CContainerHelper<OgreExt::BorderPanelGuiElement>(name)
{
    if (createParamDictionary("CComboBoxGuiElement"))
        CComboBoxGuiElement::addBaseParameters();
    setChildrenProcessEvents(true);
}

CComboBoxGuiElement::~CComboBoxGuiElement() = default;

const Ogre::String& CComboBoxGuiElement::getTypeName() const
{
    static const Ogre::String typeName(TypeName);
    return typeName;
}

void CComboBoxGuiElement::addBaseParameters()
{
    Ogre::ParamDictionary* d = getParamDictionary();
    using Ogre::ParameterDef;
    d->addParameter(ParameterDef("expand_button", "The template name of the button to be used to show combo's list.",
                                 Ogre::PT_STRING),
                    &msCmdExpandButton);
    d->addParameter(ParameterDef("text_field", "The template name of the text area of the combobox.", Ogre::PT_STRING),
                    &msCmdTextField);
    d->addParameter(ParameterDef("list_field", "The template name of the list area of the combobox.", Ogre::PT_STRING),
                    &msCmdListField);
    d->addParameter(ParameterDef("expand_button_width", "The width of the expand button.", Ogre::PT_REAL),
                    &msCmdExpandButtonWidth);
    // Replaces the engine's "height": the script's height is the closed height.
    d->addParameter(
        ParameterDef("height", "The height of the element. We need to override this command", Ogre::PT_REAL),
        &msCmdHeight);
    d->addParameter(ParameterDef("list_field_height", "The list field height of the element.", Ogre::PT_REAL),
                    &msCmdListFieldHeight);
}

void CComboBoxGuiElement::setExpandButtonTypeName(const Ogre::String& templateName)
{
    if (mExpandButton != nullptr)
    {
        // The combo box takes itself off the part's listeners before the part is destroyed; the
        // same order is kept for each part here and in uninitialise().
        if (GuiElement* gui = GuiElement::from(mExpandButton))
            gui->removeMouseListener(this);
        destroy(mExpandButton);
    }
    mExpandTemplate = templateName;
    try
    {
        mExpandButton = create(templateName, "", "expandButton", this);
    }
    catch (const Ogre::Exception& e)
    {
        OgreExt::LayerLog::error("CComboBoxGuiElement::setExpandButtonTypeName",
                         "no button from '" + templateName + "' for '" + getName() + "': " + e.getDescription());
        doLayout();
        return;
    }
    // A clone of the combo box makes its own button when the template name parameter is copied to
    // it, so the button must not be cloned as a child as well.
    mExpandButton->setCloneable(false);
    if (GuiElement* gui = GuiElement::from(mExpandButton))
        gui->addMouseListener(this);
    doLayout();
}

void CComboBoxGuiElement::setTextFieldTypeName(const Ogre::String& templateName)
{
    mTextTemplate = templateName;
    if (mTextField != nullptr)
    {
        if (GuiElement* gui = GuiElement::from(mTextField))
        {
            gui->removeMouseListener(this);
            gui->removeActionListener(this);
        }
        destroy(mTextField);
    }
    try
    {
        mTextField = create(templateName, "", "textField", this);
    }
    catch (const Ogre::Exception& e)
    {
        OgreExt::LayerLog::error("CComboBoxGuiElement::setTextFieldTypeName",
                         "no text field from '" + templateName + "' for '" + getName() + "': " + e.getDescription());
        doLayout();
        return;
    }
    mTextField->setCloneable(false);
    if (GuiElement* gui = GuiElement::from(mTextField))
    {
        gui->addMouseListener(this);
        // actionPerformed() drops events from this part, as it only acts on those of the list.
        gui->addActionListener(this);
    }
    doLayout();
}

void CComboBoxGuiElement::setListFieldTypeName(const Ogre::String& value)
{
    // Splits once at most, so the value is a template name and, optionally, the rest as the item
    // list: "Tpl a b c" gives "Tpl" and "a b c".
    const Ogre::StringVector pieces = Ogre::StringUtil::split(value, " \t\n", 1);
    mListTemplate = pieces.empty() ? Ogre::String() : pieces[0];
    if (mList != nullptr)
    {
        mList->removeActionListener(this);
        Ogre::OverlayElement* old = mList;
        // Cleared before the list is destroyed, so that anything called back during the
        // destruction sees a combo box without a list.
        mList = nullptr;
        destroy(old);
    }
    Ogre::OverlayElement* made = nullptr;
    try
    {
        made = create(mListTemplate, "", "listField", this);
    }
    catch (const Ogre::Exception& e)
    {
        OgreExt::LayerLog::error("CComboBoxGuiElement::setListFieldTypeName",
                         "no list from '" + mListTemplate + "' for '" + getName() + "': " + e.getDescription());
        doLayout();
        return;
    }
    // The rest of the class calls list box methods on this part, so an element of another type is
    // destroyed again and mList stays null.
    mList = dynamic_cast<CListBoxGuiElementNew*>(made);
    if (mList == nullptr)
    {
        OgreExt::LayerLog::error("CComboBoxGuiElement::setListFieldTypeName",
                         "template '" + mListTemplate + "' does not make a list box");
        destroy(made);
        doLayout();
        return;
    }
    mList->setCloneable(false);
    // Starts closed: isExpanded() looks at nothing but the list's visibility.
    mList->hide();
    if (pieces.size() > 1)
    {
        // The items and the first selection are set before the action listener is added below, so
        // filling the list is not taken for a choice by the user. The text field is filled
        // directly instead, which needs that part to exist already.
        mList->setParameter("item_list", pieces[1]);
        mList->setSelectIndex(0);
        setSelectedText();
    }
    mList->addActionListener(this);
    mList->setCmdSelectUnderMouse("true");
    mList->setMultipleSelect(false);
    mList->setEnableBorder(true);
    doLayout();
}

void CComboBoxGuiElement::setExpandButtonWidth(Ogre::Real width)
{
    mExpandWidth = width;
    doLayout();
}

void CComboBoxGuiElement::setListFieldHeight(Ogre::Real rows)
{
    // Counts whole rows: a fraction is cut off, so 4.7 gives 4.
    mListRows = int(rows);
    doLayout();
}

void CComboBoxGuiElement::setHeightFromOverlay(Ogre::Real height)
{
    // No layout meanwhile: it would undo the new height with the old one.
    mInLayout = true;
    setHeight(height);
    // layout() uses this value for the button, the text field and each row of the list, and sets
    // the element back to it while the list is closed.
    mClosedHeight = height;
    mInLayout = false;
}

bool CComboBoxGuiElement::isExpanded() const
{
    return mList != nullptr && mList->isVisible();
}

void CComboBoxGuiElement::uninitialise()
{
    // The parts go before the base class is uninitialised, while the combo box is still whole
    // enough to unregister from them.
    if (mExpandButton != nullptr)
    {
        if (GuiElement* gui = GuiElement::from(mExpandButton))
            gui->removeMouseListener(this);
        destroy(mExpandButton);
    }
    if (mTextField != nullptr)
    {
        if (GuiElement* gui = GuiElement::from(mTextField))
        {
            gui->removeMouseListener(this);
            gui->removeActionListener(this);
        }
        destroy(mTextField);
    }
    if (mList != nullptr)
    {
        mList->removeActionListener(this);
        Ogre::OverlayElement* list = mList;
        mList = nullptr;
        destroy(list);
    }
    CContainerHelper<OgreExt::BorderPanelGuiElement>::uninitialise();
}

// ---- items -------------------------------------------------------------

int CComboBoxGuiElement::addItem(const OgreExt::StringW& text)
{
    // The item methods are plain forwards. Before a list exists they change nothing and give -1,
    // an empty text or a count of 0, so callers need no check of their own.
    return mList != nullptr ? mList->addItem(text, -1) : -1;
}

OgreExt::StringW CComboBoxGuiElement::getItem(int index) const
{
    return mList != nullptr ? mList->getItem(index) : OgreExt::StringW();
}

void CComboBoxGuiElement::setItem(int index, const OgreExt::StringW& text)
{
    if (mList != nullptr)
        mList->setItem(index, text);
}

void CComboBoxGuiElement::removeItem(int index)
{
    if (mList != nullptr)
        mList->removeItem(index);
}

void CComboBoxGuiElement::removeAll()
{
    if (mList != nullptr)
        mList->removeAll();
}

int CComboBoxGuiElement::getItemCount() const
{
    return mList != nullptr ? mList->getItemCount() : 0;
}

int CComboBoxGuiElement::getSelectIndex() const
{
    return mList != nullptr ? mList->getSelectIndex() : -1;
}

void CComboBoxGuiElement::setSelectIndex(int index)
{
    if (mList == nullptr)
        return;
    // Taken first in case the selection runs a listener that destroys the combo box; the text
    // field may only be touched if it is still there.
    const std::shared_ptr<bool> alive = OgreExt::ActionTarget::aliveToken();
    mList->setSelectIndex(index);
    if (*alive)
        setSelectedText();
}

void CComboBoxGuiElement::setSelectedText()
{
    if (mTextField == nullptr || mList == nullptr)
        return;
    mTextField->setCaption(OgreExt::WideText::toDisplay(mList->getItemCaption(mList->getSelectIndex())));
}

// ---- input -------------------------------------------------------------

void CComboBoxGuiElement::mousePressed(OgreExt::MouseEvent* event)
{
    if (event == nullptr || !isEnabled() || event->getButtonID() != LEFT_BUTTON)
        return;
    auto* source = dynamic_cast<GuiElement*>(event->getSource());
    // The source's name must begin with the combo box's own name. For a box called "A/Combo", a
    // source "A/Combo/x" passes and "A/Other" is ignored.
    if (source == nullptr || source->getOverlayElement()->getName().compare(0, getName().size(), getName()) != 0)
        return;
    if (mList != nullptr)
        doExpand(!mList->isVisible());
}

void CComboBoxGuiElement::actionPerformed(OgreExt::ActionEvent* event)
{
    // Only the list's event is a choice.
    if (event == nullptr || mList == nullptr || event->getSource() != static_cast<GuiElement*>(mList))
        return;
    setSelectedText();
    mList->hide();
    mList->resetPrevSelect();
    doLayout();
    // Comes last, when the list is closed and the text is up to date: listeners see the finished
    // state, and nothing of the combo box is used after them should one destroy it.
    OgreExt::ActionTarget::processActionEvent(event);
}

void CComboBoxGuiElement::processEvent(OgreExt::InputEvent* event)
{
    if (event == nullptr)
        return;
    const int id = event->getID();
    auto* mouse = dynamic_cast<OgreExt::MouseEvent*>(event);
    // The range test relies on the mouse event ids from MOUSE_CLICKED to MOUSE_DRAGGED being
    // consecutive.
    if (mouse != nullptr && id >= OgreExt::MouseEvent::MOUSE_CLICKED && id <= OgreExt::MouseEvent::MOUSE_DRAGGED)
    {
        const std::shared_ptr<bool> alive = OgreExt::MouseTarget::aliveToken();
        // Every part under the mouse hears it, whether or not another consumed it.
        for (Ogre::OverlayElement* child : getOrderedChildren())
        {
            GuiElement* gui = GuiElement::from(child);
            if (gui == nullptr || !child->contains(mouse->getX(), mouse->getY()))
                continue;
            OgreExt::EventElement::routeToTargets(event, gui, gui, nullptr);
            // The target just called may have destroyed the combo box, and with it the child list
            // this loop walks.
            if (!*alive)
                return;
        }
    }
    // The base class gets the event only when no part consumed it; otherwise one click would be
    // handled twice.
    if (!event->isConsumed())
        CContainerHelper<OgreExt::BorderPanelGuiElement>::processEvent(event);
}

void CComboBoxGuiElement::changeKeyFocus(bool lost)
{
    // Losing the key focus closes an open list without a choice: the text field is left alone and
    // no action event is sent. Gaining the focus changes nothing.
    if (mList == nullptr || !lost || !mList->isVisible())
        return;
    mList->hide();
    mList->resetPrevSelect();
    doLayout();
}

Ogre::OverlayElement* CComboBoxGuiElement::findElementAt(Ogre::Real x, Ogre::Real y)
{
    // The open list hangs below the closed box, outside its rectangle, so it is asked first; a
    // search bounded by the box would miss it. The list also wins over whatever lies underneath.
    // pickElementAt() follows the same rule.
    if (isVisible() && isExpanded())
        if (Ogre::OverlayElement* hit = mList->findElementAt(x, y))
            return hit;
    return CContainerHelper<OgreExt::BorderPanelGuiElement>::findElementAt(x, y);
}

Ogre::OverlayElement* CComboBoxGuiElement::pickElementAt(Ogre::Real x, Ogre::Real y)
{
    if (isVisible() && isExpanded())
        if (Ogre::OverlayElement* hit = mList->pickElementAt(x, y))
            return hit;
    return CContainerHelper<OgreExt::BorderPanelGuiElement>::pickElementAt(x, y);
}

void CComboBoxGuiElement::_updateFromParent()
{
    // Must run first: it works out the derived position and a fresh clipping region, which the
    // code below widens. A closed combo box keeps that region as it is.
    CContainerHelper<OgreExt::BorderPanelGuiElement>::_updateFromParent();
    if (!isExpanded())
        return;
    Ogre::Real left = mList->getLeft();
    Ogre::Real top = mList->getTop();
    Ogre::Real width = mList->getWidth();
    Ogre::Real height = mList->getHeight();
    // The derived position is a fraction of the screen, so pixel values are converted first: a
    // list 200 pixels wide in an 800 pixel viewport becomes 0.25. The lower bound of 1 avoids a
    // division by zero while the viewport has no size.
    if (mList->getMetricsMode() != Ogre::GMM_RELATIVE)
    {
        const Ogre::OverlayManager& manager = Ogre::OverlayManager::getSingleton();
        const Ogre::Real viewportWidth = Ogre::Real(std::max(1, manager.getViewportWidth()));
        const Ogre::Real viewportHeight = Ogre::Real(std::max(1, manager.getViewportHeight()));
        left /= viewportWidth;
        width /= viewportWidth;
        top /= viewportHeight;
        height /= viewportHeight;
    }
    const Ogre::RealRect listArea(mDerivedLeft + left, mDerivedTop + top, mDerivedLeft + left + width,
                                  mDerivedTop + top + height);
    // Children are clipped to this region, so without the merge the open list would be cut off at
    // the edge of the closed box. The intersection afterwards keeps the list inside whatever the
    // parent itself may show.
    Ogre::RealRect region = mClippingRegion;
    region.merge(listArea);
    if (mParent != nullptr)
    {
        Ogre::RealRect parentRegion;
        mParent->_getClippingRegion(parentRegion);
        region = region.intersect(parentRegion);
    }
    mClippingRegion = region;
}

void CComboBoxGuiElement::doExpand(bool open)
{
    // An empty list is never opened: the request falls through to the branch that hides it.
    if (open && mList != nullptr && mList->getItemCount() > 0)
    {
        mList->show();
        // Re-adding puts the combo box last among its siblings: the open list
        // draws over them.
        if (Ogre::OverlayContainer* parent = getParent())
        {
            parent->removeChild(getName());
            parent->addChild(this);
        }
    }
    else if (mList != nullptr)
    {
        mList->hide();
    }
    // Done on opening as well as on closing, so each opening starts without the previous selection
    // the list remembered. The layout then has to follow the new visibility.
    if (mList != nullptr)
        mList->resetPrevSelect();
    doLayout();
}

void CComboBoxGuiElement::layout()
{
    const Ogre::Real width = getWidth();
    const Ogre::Real h = mClosedHeight;
    const Ogre::Real b = mExpandWidth;
    if (mList != nullptr && mList->isVisible())
    {
        // The open list shows at most mListRows rows, fewer if it has fewer items. With a limit of
        // 5, a closed height of 20 and a bottom border of 2, three items give a top of 24 and a
        // height of 4 + 60 = 64; eight items give 104.
        const Ogre::Real rows = Ogre::Real(std::min(mListRows, mList->getItemCount()));
        const Ogre::Real bottom = getBottomBorderSize();
        mList->setPosition(0, h + 2 * bottom);
        mList->setDimensions(width, 2 * bottom + rows * h);
    }
    else if (getHeight() != h)
    {
        // Only a closed box is set back to the closed height, and only if it differs, which spares
        // a needless change of size.
        setHeight(h);
    }
    if (mExpandButton != nullptr)
    {
        mExpandButton->setDimensions(b, h);
        // Flush with the right edge: a box 150 wide with a button of 20 puts it at 130.
        mExpandButton->setPosition(width - b, getTopBorderSize());
    }
    if (mTextField != nullptr)
    {
        // The text takes what the button and the left border leave: 150 - 20 - 2 = 128.
        mTextField->setDimensions(width - b - getLeftBorderSize(), h);
        mTextField->setPosition(getLeftBorderSize(), getTopBorderSize());
    }
}
}

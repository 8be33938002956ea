/*
 * Forwards the message list's operations to a GUI list box that may be destroyed before this
 * object. Registering as the box's action listener serves two ends: it brings the clicks, and it
 * shows whether the box still exists, because getListBox gives the stored pointer only while a
 * target is registered. Every operation asks getListBox first and falls back to a neutral result.
 * Those that add or remove lines then update the visibility of a list that hides while empty.
 */
#include "SLMessageListBox.h"

#include "Log.h"
#include "OverlayAccess.h"

#include <OgreExt/ActionEvent.h>
#include <QMGuiCtrls/CListBoxGuiElementNew.h>

SLMessageListBox::SLMessageListBox(const std::string& elementName, Emptiness emptiness) : mEmptiness(emptiness)
{
    Ogre::OverlayElement* element = findOverlayElement(elementName);
    // A cast of null gives null, so a missing element and one of another kind end in the same
    // branch.
    mList = dynamic_cast<QM::CListBoxGuiElementNew*>(element);
    if (mList == nullptr)
    {
        logError("SLMessageListBox::SLMessageListBox", "no list box '" + elementName + "'");
        return;
    }
    // Must come before showWhetherEmpty: until the listener is registered, getListBox reports no
    // box and the first hiding would be skipped.
    mList->addActionListener(this);
    showWhetherEmpty();
}

void SLMessageListBox::showWhetherEmpty()
{
    QM::CListBoxGuiElementNew* list = getListBox();
    if (list == nullptr || mEmptiness != HIDDEN_WHEN_EMPTY)
        return;
    if (list->getItemCount() > 0)
        list->show();
    else
        list->hide();
}

SLMessageListBox::~SLMessageListBox()
{
    if (QM::CListBoxGuiElementNew* list = getListBox())
        list->removeActionListener(this);
}

QM::CListBoxGuiElementNew* SLMessageListBox::getListBox() const
{
    // With no target left the box is gone and mList may dangle, so the pointer must be reached
    // through here and not directly.
    return getTargets().empty() ? nullptr : mList;
}

int SLMessageListBox::addItem(const StringW& text)
{
    QM::CListBoxGuiElementNew* list = getListBox();
    // Without a box the index is -1, which is no line.
    const int index = list != nullptr ? list->addItem(text) : -1;
    showWhetherEmpty();
    return index;
}

void SLMessageListBox::insertFirst(const StringW& text)
{
    if (QM::CListBoxGuiElementNew* list = getListBox())
        list->addItem(text, 0);
    showWhetherEmpty();
}

void SLMessageListBox::setItemColour(int index, const Ogre::ColourValue& colour)
{
    if (QM::CListBoxGuiElementNew* list = getListBox())
        list->setItemColour(index, colour);
}

void SLMessageListBox::removeItem(int index)
{
    if (QM::CListBoxGuiElementNew* list = getListBox())
        list->removeItem(index);
    showWhetherEmpty();
}

void SLMessageListBox::removeAll()
{
    if (QM::CListBoxGuiElementNew* list = getListBox())
        list->removeAll();
    showWhetherEmpty();
}

int SLMessageListBox::getItemCount() const
{
    const QM::CListBoxGuiElementNew* list = getListBox();
    return list != nullptr ? list->getItemCount() : 0;
}

StringW SLMessageListBox::getItem(int index) const
{
    const QM::CListBoxGuiElementNew* list = getListBox();
    return list != nullptr ? list->getItem(index) : StringW();
}

int SLMessageListBox::getSelectedIndex() const
{
    const QM::CListBoxGuiElementNew* list = getListBox();
    if (list == nullptr)
        return -1;
    const int index = list->getSelectIndex();
    // The index alone is not trusted: it must lie within the items and the item must really be
    // selected, otherwise the answer is "none".
    return index >= 0 && index < list->getItemCount() && list->isItemSelected(index) ? index : -1;
}

void SLMessageListBox::selectItem(int index)
{
    if (QM::CListBoxGuiElementNew* list = getListBox())
        list->setSelectIndex(index);
}

void SLMessageListBox::showItem(int index)
{
    if (QM::CListBoxGuiElementNew* list = getListBox())
        list->enforceShowItem(index);
}

void SLMessageListBox::setClickHandler(ClickHandler handler)
{
    mClickHandler = std::move(handler);
}

// The list also calls with no event after each arrangement.
void SLMessageListBox::actionPerformed(OgreExt::ActionEvent* event)
{
    if (event != nullptr && mClickHandler)
        mClickHandler(event->getModifiers());
}

/*
 * Fills a list-box element with rows copied from a template and keeps track of the chosen one. A
 * click or a selectRow call ends in reportRow, which sends an action through the list box; the
 * action comes back to actionPerformed, where the selection marks are set before the table's own
 * listeners hear of it. Row elements belong to their TableRow, while the list box is looked up by
 * name at each use, because it may disappear before the table does.
 */
#include "GUITable.h"

#include "GuiElementUtil.h"
#include "Log.h"

#include <OgreExt/ActionEvent.h>
#include <OgreExt/Exception.h>
#include <OgreExt/GuiContainer.h>
#include <OgreExt/GuiElement.h>
#include <OgreExt/GuiManager.h>
#include <OgreExt/MouseEvent.h>

#include <OgreException.h>
#include <OgreOverlayContainer.h>

// ---- rows ----------------------------------------------------------------

GUITable::TableRow::TableRow(GUITable* table) : mTable(table)
{
    // Tested before the template is copied, so a throw here leaves no stray element behind; it
    // also makes the later cast of the list to a container valid.
    Ogre::OverlayElement* list = table->tableElement();
    if (list == nullptr || !list->isContainer())
        QM_THROW(9, "table element not found or no container " + table->mTableElementName, "GUITable::TableRow::TableRow");
    // The generated name is the row's identity: actionPerformed finds the chosen row by comparing
    // names, so two rows must not share one.
    OgreExt::GuiElement* row = OgreExt::GuiManager::getSingleton().createGuiElementFromTemplate(
        table->mRowTemplateName, "", makeAutoName(table->mTableElementName));
    mElement = row->getOverlayElement();
    // Clicks land on the row itself, not on its cells.
    if (mElement->isContainer())
        static_cast<Ogre::OverlayContainer*>(mElement)->setChildrenProcessEvents(false);
    static_cast<Ogre::OverlayContainer*>(list)->addChild(mElement);
    row->addMouseListener(table);
}

GUITable::TableRow::~TableRow()
{
    clearUp();
}

void GUITable::TableRow::clearUp()
{
    if (mElement == nullptr)
        return;
    const Ogre::String name = mElement->getName();
    // The list box may have taken its children with it.
    OgreExt::GuiElement* row = OgreExt::GuiManager::getSingleton().findGuiElement(name);
    if (Ogre::OverlayElement* list = mTable->tableElement())
    {
        try
        {
            static_cast<Ogre::OverlayContainer*>(list)->removeChild(name);
        }
        catch (const Ogre::Exception& e)
        {
            logError("GUITable::TableRow::clearUp", "'" + name + "' cannot remove child: " + e.getDescription());
        }
    }
    if (row != nullptr)
    {
        row->removeMouseListener(mTable);
        destroyGuiElementTree(row->getOverlayElement());
    }
    mElement = nullptr;
}

Ogre::OverlayElement* GUITable::TableRow::getCell(int index) const
{
    if (mElement == nullptr || !mElement->isContainer())
        return nullptr;
    const auto cells = OgreExt::GuiContainer::childrenInOrder(static_cast<Ogre::OverlayContainer*>(mElement));
    // With three cells, -1 and 0 both give the first, 2 the last and 3 gives null; a row without
    // cells gives null for any index.
    const std::size_t at = index <= 0 ? 0 : std::size_t(index);
    return at < cells.size() ? cells[at] : nullptr;
}

void GUITable::TableRow::setCellText(int index, const OgreExt::StringW& text)
{
    if (Ogre::OverlayElement* cell = getCell(index))
        cell->setCaption(OgreExt::WideText::toDisplay(text));
}

OgreExt::StringW GUITable::TableRow::getCellText(int index) const
{
    const Ogre::OverlayElement* cell = getCell(index);
    return cell ? OgreExt::WideText::fromDisplay(cell->getCaption()) : OgreExt::StringW();
}

// ---- table ---------------------------------------------------------------

GUITable::GUITable(const Ogre::String& tableElementName, const Ogre::String& rowTemplateName)
    : mTableElementName(tableElementName), mRowTemplateName(rowTemplateName)
{
    OgreExt::GuiManager::getSingleton().getGuiElement(tableElementName)->addActionListener(this);
}

GUITable::~GUITable()
{
    if (OgreExt::GuiElement* list = OgreExt::GuiManager::getSingleton().findGuiElement(mTableElementName))
        list->removeActionListener(this);
    // Done while the table is still whole, since clearUp reads the table's element name and
    // removes the table as mouse listener.
    mRows.clear();
}

Ogre::OverlayElement* GUITable::tableElement() const
{
    OgreExt::GuiElement* list = OgreExt::GuiManager::getSingleton().findGuiElement(mTableElementName);
    return list ? list->getOverlayElement() : nullptr;
}

GUITable::TableRow* GUITable::addRow()
{
    // The table owns the row; the pointer returned is good until removeRow, clear or the table's
    // destructor drops it. If the row's constructor throws, no row is added.
    mRows.emplace_back(new TableRow(this));
    arrangeRows();
    return mRows.back().get();
}

GUITable::TableRow* GUITable::getRow(int index) const
{
    return index >= 0 && index < getRowCount() ? mRows[std::size_t(index)].get() : nullptr;
}

void GUITable::removeRow(int index)
{
    if (index < 0 || index >= getRowCount())
        return;
    // Removing the selected row takes its mark along and reports no action; the rows behind it
    // move up one index.
    mRows.erase(mRows.begin() + index);
    arrangeRows();
}

void GUITable::clear()
{
    mRows.clear();
}

int GUITable::getSelectedRowIndex() const
{
    for (int i = 0; i < getRowCount(); ++i)
        if (mRows[std::size_t(i)]->mSelected)
            return i;
    // With three rows and none selected the result is 3, which getRow answers with null and
    // removeRow ignores.
    return getRowCount();
}

void GUITable::selectRow(int index)
{
    TableRow* row = getRow(index);
    if (row != nullptr && row->mElement != nullptr)
        reportRow(row->mElement, 0);
}

void GUITable::reportRow(const Ogre::OverlayElement* element, int modifiers)
{
    // The marks are not touched here: they change in actionPerformed, once the list box delivers
    // the event. Without a list box nothing happens.
    OgreExt::GuiElement* list = OgreExt::GuiManager::getSingleton().findGuiElement(mTableElementName);
    if (list == nullptr)
        return;
    OgreExt::ActionEvent event(list, ACTION_PERFORMED, element->getName(), 0, modifiers);
    list->processActionEvent(&event);
}

void GUITable::mouseClicked(OgreExt::MouseEvent* event)
{
    if (event == nullptr)
        return;
    for (const SharedRef<TableRow>& row : mRows)
    {
        OgreExt::GuiElement* gui = OgreExt::GuiElement::from(row->mElement);
        if (gui != nullptr && static_cast<OgreExt::EventElement*>(gui) == event->getSource())
        {
            // Listeners may add or remove rows during the report, so the loop must not go on after
            // it.
            reportRow(row->mElement, event->getModifiers());
            return;
        }
    }
}

void GUITable::actionPerformed(OgreExt::ActionEvent* event)
{
    // A null event is the list box refreshing its own rows: no choice made.
    if (event != nullptr)
        for (const SharedRef<TableRow>& row : mRows)
            row->mSelected = row->mElement != nullptr && row->mElement->getName() == event->getActionCommand();
    processActionEvent(event);
}

void GUITable::arrangeRows()
{
    // Heights of 20, 30 and 20 give the tops 0, 20 and 50; a row without an element takes no
    // space.
    Ogre::Real top = 0;
    for (const SharedRef<TableRow>& row : mRows)
    {
        if (row->mElement == nullptr)
            continue;
        row->mElement->setTop(top);
        top += row->mElement->getHeight();
    }
}

#pragma once

#include "SharedRef.h"

#include <OgreExt/ActionListener.h>
#include <OgreExt/ActionTarget.h>
#include <OgreExt/MouseListener.h>
#include <OgreExt/WideText.h>

#include <OgrePrerequisites.h>

#include <vector>

namespace Ogre
{
class OverlayElement;
}

// A table shown in a list-box element: every row is a copy of a row template
// whose child elements are its cells, stacked top-down inside the list box.
// A click on a row (or `selectRow`) is reported by the list box as an action
// whose command is the row element's name; the table marks that row selected
// and passes the action on to its own listeners.  Main thread only.
class GUITable : public OgreExt::ActionListener, public OgreExt::ActionTarget, public OgreExt::MouseListener
{
public:
    static constexpr int ACTION_PERFORMED = 1001;

    class TableRow
    {
    public:
        TableRow(GUITable* table);
        virtual ~TableRow();
        TableRow(const TableRow&) = delete;
        TableRow& operator=(const TableRow&) = delete;

        Ogre::OverlayElement* getElement() const { return mElement; }
        bool isSelected() const { return mSelected; }
        // Child `index` of the row element; an index of 0 or less is the first.
        Ogre::OverlayElement* getCell(int index) const;
        void setCellText(int index, const OgreExt::StringW& text);
        OgreExt::StringW getCellText(int index) const;

    private:
        friend class GUITable;
        void clearUp();

        GUITable* mTable;
        Ogre::OverlayElement* mElement = nullptr;
        bool mSelected = false;
    };

    // Throws the engine's exception when no element has that name.
    GUITable(const Ogre::String& tableElementName, const Ogre::String& rowTemplateName);
    ~GUITable() override;
    GUITable(const GUITable&) = delete;
    GUITable& operator=(const GUITable&) = delete;

    // Throws the engine's exception when the template cannot be copied.
    TableRow* addRow();
    int getRowCount() const { return int(mRows.size()); }
    TableRow* getRow(int index) const;
    void removeRow(int index);
    void clear();
    // The first selected row, or the row count when none is.
    int getSelectedRowIndex() const;
    // As a click on the row: the list box reports it.
    void selectRow(int index);

    void actionPerformed(OgreExt::ActionEvent* event) override;
    void mouseClicked(OgreExt::MouseEvent* event) override;

private:
    // The list-box element while it exists.
    Ogre::OverlayElement* tableElement() const;
    void reportRow(const Ogre::OverlayElement* element, int modifiers);
    void arrangeRows();

    Ogre::String mTableElementName;
    Ogre::String mRowTemplateName;
    std::vector<SharedRef<TableRow>> mRows;
};

/*
 * Keeps a tree of rows in step with formations, their units and the formations those units carry.
 * A row's user data points to an id pair owned by `mIds`, and the formation or unit is looked up
 * by id whenever it is needed, so a row may outlive its object. Building and updating recurse from
 * formation to child formations and units, and from a unit into its cargo. `onTreeAction` receives
 * the tree element's actions: a click passes the selected id pairs on to the listener, a null
 * event lays out and captions the rows. Id pairs are freed together, not with their rows, so
 * removing a row leaves pointers to its pair valid.
 */
#include "SLFormationTree.h"

#include "DeletePointers.h"
#include "SLFormation.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "TreeGuiElement.h"

#include <OgreExt/ActionEvent.h>
#include <OgreExt/GuiElement.h>
#include <OgreExt/GuiManager.h>
#include <QMGuiCtrls/CListBoxGuiElementNew.h>
#include <QMGuiCtrls/CPictTextGuiElement.h>

#include <OgreOverlayManager.h>

SLFormationTree* theSLFormationTree = nullptr;

namespace
{
// The formation a unit carries as cargo, when it holds units: an empty one
// has no row.
const SLFormation* cargoOf(std::int32_t unitId)
{
    const SharedRef<SLUnit> unit = theSLUnitManager != nullptr ? theSLUnitManager->getUnit(unitId) : SharedRef<SLUnit>();
    if (!unit || unit->getTransUnitFormId() == -1)
        return nullptr;
    const SLFormation* cargo = SLFormation::find(unit->getTransUnitFormId());
    return cargo != nullptr && !cargo->getAllUnits().empty() ? cargo : nullptr;
}

bool isFormationRow(const TreeGuiItem* row)
{
    const FormationTreeRowId* id = SLFormationTree::rowId(row);
    return id != nullptr && id->formationId != -1;
}
}

SLFormationTree::SLFormationTree() : SLFormationTree(DEFAULT_CONTAINER) {}

SLFormationTree::SLFormationTree(const std::string& container)
    : mContainer(container), mTree(std::make_unique<TreeGuiElement>(container, ROW_TEMPLATE)), mTreeListener(*this)
{
    mIds.reserve(100);
    mTree->addActionListener(&mTreeListener);
    theSLFormationTree = this;
}

// The order matters: `endRename` still needs `mTree` to find the list box, and the rows go before
// the id pairs their user data points to.
SLFormationTree::~SLFormationTree()
{
    if (isRenaming())
        endRename();
    mTree->removeActionListener(&mTreeListener);
    // The list box outlives the campaign that filled it: its rows go now.
    if (listBoxStillExists())
        mTree->clear();
    mTree.reset();
    freeIds();
    theSLFormationTree = nullptr;
}

// The stored list box pointer may be stale, so it is only compared and not followed. A container
// of the same name that was created anew holds a different element and fails the comparison.
bool SLFormationTree::listBoxStillExists() const
{
    if (Ogre::OverlayManager::getSingletonPtr() == nullptr || mTree->getListBox() == nullptr)
        return false;
    const OgreExt::GuiElement* found = OgreExt::GuiManager::getSingleton().findGuiElement(mContainer);
    return found != nullptr && found->getOverlayElement() == mTree->getListBox();
}

void SLFormationTree::freeIds()
{
    deletePointers(mIds.begin(), mIds.end(), mIds.begin(), nullptr);
    mIds.clear();
}

// An open rename ends first, because `endRename` takes the box out of the list the tree is still
// bound to. The tree's action listener is off during the switch and `mListener` changes last, so
// no action from clearing the old rows reaches either listener through it.
void SLFormationTree::attach(const std::string& container, SLFormationTreeListener* listener)
{
    if (isRenaming())
        endRename();
    freeIds();
    mTree->removeActionListener(&mTreeListener);
    mTree->clear();
    mTree->setGuiContainerName(container);
    mContainer = container;
    mTree->addActionListener(&mTreeListener);
    mListener = listener;
}

TreeGuiItem* SLFormationTree::getRoot() const
{
    return mTree->getRoot();
}

FormationTreeRowId* SLFormationTree::rowId(const TreeGuiItem* row)
{
    // The cast is unchecked: the user data of a row in this tree must be null or a
    // `FormationTreeRowId`.
    return row != nullptr ? static_cast<FormationTreeRowId*>(row->getUserData()) : nullptr;
}

// Callers set one of the two ids and pass -1 for the other. `mIds` may regrow freely, since it
// stores pointers and the pairs themselves do not move.
TreeGuiItem* SLFormationTree::addIdRow(TreeGuiItem* parent, std::int32_t formationId, std::int32_t unitId)
{
    TreeGuiItem* row = mTree->addChildItem(parent);
    if (row == nullptr)
        return nullptr;
    mIds.push_back(new FormationTreeRowId{formationId, unitId});
    row->setUserData(mIds.back());
    return row;
}

TreeGuiItem* SLFormationTree::addRootFormation(const SLFormation& formation)
{
    return addFormationRow(getRoot(), formation);
}

// Formation 5 with child 6 and units 11 and 12, where 12 carries formation 9, gives row 5 with 6,
// 11 and 12 below it, and 9 below 12.
TreeGuiItem* SLFormationTree::addFormationRow(TreeGuiItem* parentRow, const SLFormation& formation)
{
    TreeGuiItem* row = addIdRow(parentRow, formation.getId(), -1);
    if (row == nullptr)
        return nullptr;
    for (const SLFormation* child : formation.getChildren())
        if (child != nullptr)
            addFormationRow(row, *child);
    for (std::int32_t unitId : formation.getUnitsId())
        addUnitRow(row, unitId);
    return row;
}

void SLFormationTree::addUnitRow(TreeGuiItem* parent, std::int32_t unitId)
{
    TreeGuiItem* row = addIdRow(parent, -1, unitId);
    if (const SLFormation* cargo = cargoOf(unitId))
        addFormationRow(row, *cargo);
}

// `findRow` searches the whole subtree and not just the direct children, so a child or unit
// already listed deeper below this row gets no second row. Rows found for child formations are
// updated in turn.
void SLFormationTree::updateFormationRow(TreeGuiItem* row, const SLFormation& formation)
{
    if (row == nullptr)
        return;
    for (const SLFormation* child : formation.getChildren())
    {
        if (child == nullptr)
            continue;
        if (TreeGuiItem* found = findRow(row, child->getId(), -1))
            updateFormationRow(found, *child);
        else
            addFormationRow(row, *child);
    }
    for (std::int32_t unitId : formation.getUnitsId())
    {
        TreeGuiItem* unitRow = findRow(row, -1, unitId);
        if (unitRow == nullptr)
            unitRow = addIdRow(row, -1, unitId);
        updateCargoRow(unitRow, unitId);
    }
    // Rows added under an open row are listed at the end until it opens again.
    if (row != getRoot() && row->isExpanded())
    {
        mTree->expandItem(row, false, false);
        mTree->expandItem(row, true, false);
    }
}

// Cargo that is gone or has lost its last unit is skipped here, so its old row stays as it was.
void SLFormationTree::updateCargoRow(TreeGuiItem* unitRow, std::int32_t unitId)
{
    const SLFormation* cargo = cargoOf(unitId);
    if (cargo == nullptr)
        return;
    if (TreeGuiItem* found = findRow(unitRow, cargo->getId(), -1))
        updateFormationRow(found, *cargo);
    else
        addFormationRow(unitRow, *cargo);
}

// Clears the rows but not `mIds`, so id pairs already handed out remain readable. Children named
// in the set are skipped because they appear below their root.
void SLFormationTree::showFormations(const std::set<std::int32_t>& formationIds)
{
    mTree->clear();
    for (std::int32_t id : formationIds)
    {
        const SLFormation* formation = SLFormation::find(id);
        if (formation != nullptr && formation->getParentFormation() == -1)
            addRootFormation(*formation);
    }
}

TreeGuiItem* SLFormationTree::findRow(TreeGuiItem* row, std::int32_t formationId, std::int32_t unitId) const
{
    if (row == nullptr)
        return nullptr;
    // The tests against -1 keep unused ids from matching. A search for formation 7 passes -1 as
    // the unit, and without the guard it would stop at the first formation row, whose unit id is
    // -1 too. Comparing the fields separately also keeps unit 7 apart from formation 7.
    if (const FormationTreeRowId* id = rowId(row))
        if ((id->formationId != -1 && id->formationId == formationId) || (id->unitId != -1 && id->unitId == unitId))
            return row;
    for (TreeGuiItem* child : row->getChildren())
        if (TreeGuiItem* found = findRow(child, formationId, unitId))
            return found;
    return nullptr;
}

// Collects the rows from `row` up to just below the root, then opens them in reverse, so a parent
// is open before its child. With `identifiedOnly` the climb ends at the first row without an id
// pair.
void SLFormationTree::expandChain(TreeGuiItem* row, bool identifiedOnly)
{
    std::vector<TreeGuiItem*> chain;
    for (TreeGuiItem* step = row; step != nullptr && step != getRoot(); step = step->getParent())
    {
        if (identifiedOnly && rowId(step) == nullptr)
            break;
        chain.push_back(step);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        mTree->expandItem(*it, true, false);
}

bool SLFormationTree::selectRow(TreeGuiItem* row, std::int32_t formationId, std::int32_t unitId)
{
    TreeGuiItem* found = findRow(row, formationId, unitId);
    if (found == nullptr)
        return false;
    expandChain(found, true);
    found->select(true);
    return true;
}

void SLFormationTree::revealRow(std::int32_t formationId, std::int32_t unitId)
{
    if (TreeGuiItem* found = findRow(getRoot(), formationId, unitId))
        expandChain(found, false);
}

void SLFormationTree::removeRow(TreeGuiItem* row)
{
    if (row != nullptr && row->getParent() != nullptr)
        mTree->removeItem(row, row->getParent());
}

// The row must not be null, and its parent is read before the removal. The climb takes formation
// rows only: if unit 12 is the last row of formation 9, carried by unit 4, then 12 and 9 go and
// the row of unit 4 stays.
void SLFormationTree::removeWithEmptyFormations(TreeGuiItem* row)
{
    TreeGuiItem* parent = row->getParent();
    mTree->removeItem(row, parent);
    while (parent != nullptr && parent->getChildren().empty() && isFormationRow(parent)
           && parent->getParent() != nullptr)
    {
        TreeGuiItem* above = parent->getParent();
        mTree->removeItem(parent, above);
        parent = above;
    }
}

bool SLFormationTree::removeSelectedRows(bool skipUnitRows, bool keepRootFormations)
{
    std::vector<TreeGuiItem*> selected;
    mTree->getSelectedItems(selected);
    std::size_t index = 0;
    // `index` counts the rows that are kept. A removal may delete further rows, so the selection
    // is read again instead of using old pointers, and the index stays put. With a kept root A and
    // units u and v selected, u goes at index 1 and the new list has v there.
    while (index < selected.size())
    {
        TreeGuiItem* row = selected[index];
        const FormationTreeRowId* id = rowId(row);
        const SLFormation* formation = id != nullptr ? SLFormation::find(id->formationId) : nullptr;
        // A formation that can no longer be found does not count as a root, so its row can be
        // removed even with `keepRootFormations`.
        const bool keep = id == nullptr || (skipUnitRows && id->unitId != -1)
                          || (keepRootFormations && formation != nullptr && formation->getParentFormation() == -1);
        if (keep)
        {
            ++index;
            continue;
        }
        removeWithEmptyFormations(row);
        mTree->getSelectedItems(selected);
    }
    mTree->fixScrollPosition();
    notifySelection();
    return true;
}

// A row that still has children is left alone and ends the climb. Unlike
// `removeWithEmptyFormations`, this also takes a unit row that has lost its cargo row. The root
// stays because it has no parent.
void SLFormationTree::pruneEmptyRows(TreeGuiItem* row)
{
    while (row != nullptr && row->getChildren().empty() && row->getParent() != nullptr)
    {
        TreeGuiItem* parent = row->getParent();
        parent->deleteChild(row);
        row = parent;
    }
}

// Appends to `out` without clearing it and leaves out rows that have no id pair.
void SLFormationTree::getSelectedRows(Rows& out) const
{
    std::vector<TreeGuiItem*> selected;
    mTree->getSelectedItems(selected);
    for (const TreeGuiItem* row : selected)
        if (FormationTreeRowId* id = rowId(row))
            out.push_back(id);
}

void SLFormationTree::notifySelection()
{
    if (mListener == nullptr)
        return;
    Rows rows;
    getSelectedRows(rows);
    mListener->onRowsSelected(rows, 0);
}

void SLFormationTree::collectRowIndexes(TreeGuiItem* row, const std::set<std::int32_t>* formationIds,
                                        const std::set<std::int32_t>* unitIds, std::vector<std::int32_t>& out) const
{
    if (row == nullptr)
        return;
    if (const FormationTreeRowId* id = rowId(row))
    {
        const bool formation = formationIds != nullptr && id->formationId != -1 && formationIds->count(id->formationId);
        const bool unit = unitIds != nullptr && id->unitId != -1 && unitIds->count(id->unitId);
        if (formation || unit)
            out.push_back(mTree->getRowIndex(row));
    }
    for (TreeGuiItem* child : row->getChildren())
        collectRowIndexes(child, formationIds, unitIds, out);
}

// Stops at a closed row, so open rows hidden below it are not recorded, and a closed start row
// yields nothing.
void SLFormationTree::collectExpandedFormations(TreeGuiItem* row, std::set<std::int32_t>& out) const
{
    if (row == nullptr || !row->isExpanded())
        return;
    if (const FormationTreeRowId* id = rowId(row))
        out.insert(id->formationId);
    for (TreeGuiItem* child : row->getChildren())
        collectExpandedFormations(child, out);
}

// Visits closed rows as well, and opens a row before going on to its children.
void SLFormationTree::expandFormations(TreeGuiItem* row, const std::set<std::int32_t>& formationIds)
{
    if (row == nullptr)
        return;
    if (const FormationTreeRowId* id = rowId(row); id != nullptr && formationIds.count(id->formationId))
        mTree->expandItem(row, true, false);
    for (TreeGuiItem* child : row->getChildren())
        expandFormations(child, formationIds);
}

bool SLFormationTree::hasProblems(const Rows& rows) const
{
    for (const FormationTreeRowId* id : rows)
    {
        if (id == nullptr)
            continue;
        // The unit id decides the kind of row, so a unit row is never looked up as a formation.
        if (id->unitId != -1)
        {
            const SharedRef<SLUnit> unit =
                theSLUnitManager != nullptr ? theSLUnitManager->getUnit(id->unitId) : SharedRef<SLUnit>();
            if (unit && unit->getProblems() != 0)
                return true;
        }
        else if (const SLFormation* formation = SLFormation::find(id->formationId))
        {
            if (formation->getProblems() != 0)
                return true;
        }
    }
    return false;
}

void SLFormationTree::onTreeAction(OgreExt::ActionEvent* event)
{
    if (event == nullptr)
    {
        mTree->layout();
        captionShownRows();
        return;
    }
    // Closes an open rename box without taking over its text, which only `commitRename` does. An
    // empty selection is not reported from here, unlike in `notifySelection`.
    endRename();
    Rows rows;
    getSelectedRows(rows);
    if (!rows.empty() && mListener != nullptr)
        mListener->onRowsSelected(Rows(rows), event->getModifiers());
}

void SLFormationTree::refreshRows()
{
    onTreeAction(nullptr);
}

#pragma once

#include "TextConvert.h"

#include <OgreExt/ActionListener.h>

#include <OgreColourValue.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Ogre
{
class OverlayElement;
}
namespace OgreExt
{
class ActionEvent;
}
namespace QM
{
class CPictTextGuiElement;
}
class SLFormation;
class TreeGuiElement;
class TreeGuiItem;

// What a row of the formation tree stands for: a formation (unitId -1) or a
// unit (formationId -1).
struct FormationTreeRowId
{
    std::int32_t formationId = -1;
    std::int32_t unitId = -1;
};

// Whoever shows the formation tree at the moment hears of every change of
// its selection.
class SLFormationTreeListener
{
public:
    virtual ~SLFormationTreeListener() = default;
    // `rows` in the list's order of selected rows; `modifiers` the click's
    // bits (0x10 left, 0x20 right button, 0x40000010 after an expand box
    // opened a row, 0x80000010 after it closed one), 0 for a notice.
    virtual void onRowsSelected(const std::vector<FormationTreeRowId*>& rows, std::int32_t modifiers) = 0;
};

// Formations and their units as an expandable tree in a list box of an
// overlay: a formation's child formations with their subtrees, then its own
// units in ascending id, and under a unit the formation it carries as cargo.
// Rows are captioned with display names, coloured and given tooltips by
// their problems (or, while the base window joins formations, by whether
// they may take part), and a row's name can be typed over in place.  The
// formation manager owns the campaign's tree, which the windows attach to
// their own list box in turn; the battle planner makes its own.  The id pairs
// handed to a listener stay valid until the next `attach`.  The newest tree
// is `theSLFormationTree`.  Main thread only.
class SLFormationTree
{
public:
    using Rows = std::vector<FormationTreeRowId*>;

    static constexpr const char* DEFAULT_CONTAINER = "SL/Base/Tree";
    static constexpr const char* ROW_TEMPLATE = "SL/Templates/FormationTreeRow";
    static constexpr const char* RENAME_BOX = "SL/FormTree/EditString";
    static constexpr const char* RENAME_TEMPLATE = "SL/Templates/EditString";
    static constexpr const char* ICON_PREFIX = "SL/Units/Icons_";
    // The caption control starts this far right of the row's left edge; a
    // unit's icon is this wide and high.
    static constexpr float CAPTION_LEFT = 30.0f;
    static constexpr float ICON_WIDTH = 110.0f;
    static constexpr float ICON_HEIGHT = 28.0f;
    static constexpr std::size_t MIN_NAME_SYMBOLS = 50;
    static constexpr float MIN_RENAME_WIDTH = 50.0f;

    static const Ogre::ColourValue PROBLEM_COLOUR;
    static const Ogre::ColourValue EMPTY_COLOUR;
    static const Ogre::ColourValue JOINED_COLOUR;

    // The engine's exception (number 9) when the container is missing or no
    // list box; then no tree was made.
    SLFormationTree();
    explicit SLFormationTree(const std::string& container);
    ~SLFormationTree();
    SLFormationTree(const SLFormationTree&) = delete;
    SLFormationTree& operator=(const SLFormationTree&) = delete;

    // Empties the tree, frees every id pair and shows it in another list box
    // for another listener (null: none).  Raises as the constructor does.
    void attach(const std::string& container, SLFormationTreeListener* listener);

    TreeGuiItem* addRootFormation(const SLFormation& formation);
    // The formation's row with its subtree under `parentRow`; null without
    // a parent row.  Captions come with the next `refreshRows`.
    TreeGuiItem* addFormationRow(TreeGuiItem* parentRow, const SLFormation& formation);
    // Adds the rows of children, units and cargo that joined since; rows of
    // those that left stay.
    void updateFormationRow(TreeGuiItem* row, const SLFormation& formation);
    // The root formations among the ids, in ascending id; the rest is skipped.
    void showFormations(const std::set<std::int32_t>& formationIds);

    // Depth first from `row` itself; -1 matches nothing.
    TreeGuiItem* findRow(TreeGuiItem* row, std::int32_t formationId, std::int32_t unitId) const;
    // Opens the row and the rows above it, then selects it; false when there
    // is no such row.
    bool selectRow(TreeGuiItem* row, std::int32_t formationId, std::int32_t unitId);
    // Opens the row found from the root and every row above it.
    void revealRow(std::int32_t formationId, std::int32_t unitId);
    // With its sub-rows; null does nothing.
    void removeRow(TreeGuiItem* row);
    // Removes the selected rows (but units with `skipUnitRows` and root
    // formations with `keepRootFormations`) and the formation rows they
    // leave empty, then reports the selection left.  Always true.
    bool removeSelectedRows(bool skipUnitRows, bool keepRootFormations);
    // Takes out the row and, upwards, each row left without children.
    void pruneEmptyRows(TreeGuiItem* row);

    void getSelectedRows(Rows& out) const;
    // Tells the listener the selection (also an empty one) with modifiers 0.
    void notifySelection();

    // Each matching row's place among the rows shown (-1 when hidden), depth
    // first below `row`; a null set matches nothing.
    void collectRowIndexes(TreeGuiItem* row, const std::set<std::int32_t>* formationIds,
                           const std::set<std::int32_t>* unitIds, std::vector<std::int32_t>& out) const;
    // The formation ids of the open rows reached through open rows; an open
    // unit row gives -1, which `expandFormations` takes to open unit rows.
    void collectExpandedFormations(TreeGuiItem* row, std::set<std::int32_t>& out) const;
    void expandFormations(TreeGuiItem* row, const std::set<std::int32_t>& formationIds);

    // Whether a row's unit (or, in a formation row, its formation) has a
    // problem; an object that is gone has none.
    bool hasProblems(const Rows& rows) const;

    // Lays the rows out again and captions and decorates the rows shown.
    void refreshRows();
    // The row's decoration by its object's problems; null when the row has
    // no id pair, its object is gone or it is not shown.
    QM::CPictTextGuiElement* updateRowProblems(TreeGuiItem* row);
    QM::CPictTextGuiElement* showProblems(std::uint32_t flags, TreeGuiItem* row);
    // An empty material shows no icon.
    void setRowCaption(TreeGuiItem* row, const StringW& caption, const std::string& iconMaterial);

    // Opens the box "SL/FormTree/EditString" over the one selected row; with
    // none or several selected nothing happens.
    void beginRename();
    // The box's text becomes the user name of the selected row's object.
    void commitRename();
    // Closes the box; without one only the module's typing flag is cleared.
    void endRename();
    bool isRenaming() const;

    // The tree element's action: a selection (the event) or a refresh (null).
    void onTreeAction(OgreExt::ActionEvent* event);

    TreeGuiElement& getTreeElement() const { return *mTree; }
    TreeGuiItem* getRoot() const;
    // The id pair of a row; null for the root and for null.
    static FormationTreeRowId* rowId(const TreeGuiItem* row);
    // The row's picture-with-text control; null when the row is not shown.
    static QM::CPictTextGuiElement* captionControl(const TreeGuiItem* row);

private:
    class TreeListener : public OgreExt::ActionListener
    {
    public:
        explicit TreeListener(SLFormationTree& tree) : mTree(tree) {}
        void actionPerformed(OgreExt::ActionEvent* event) override { mTree.onTreeAction(event); }

    private:
        SLFormationTree& mTree;
    };
    // The box may outlive a tree that lost the current place: it always
    // reaches the current one.
    class RenameListener : public OgreExt::ActionListener
    {
    public:
        void actionPerformed(OgreExt::ActionEvent* event) override;
    };

    TreeGuiItem* addIdRow(TreeGuiItem* parent, std::int32_t formationId, std::int32_t unitId);
    void addUnitRow(TreeGuiItem* parent, std::int32_t unitId);
    void updateCargoRow(TreeGuiItem* unitRow, std::int32_t unitId);
    void expandChain(TreeGuiItem* row, bool identifiedOnly);
    void removeWithEmptyFormations(TreeGuiItem* row);
    void captionShownRows();
    void captionRow(TreeGuiItem* row);
    StringW joinModeTooltip(std::int32_t joinMode, std::uint32_t flags, const FormationTreeRowId* id,
                            QM::CPictTextGuiElement& control) const;
    static StringW problemTooltip(std::uint32_t flags);
    static Ogre::ColourValue problemColour(std::uint32_t flags);
    void placeRenameBox(Ogre::OverlayElement& box, const TreeGuiItem& row, const QM::CPictTextGuiElement& control)
        const;
    void freeIds();
    bool listBoxStillExists() const;

    std::string mContainer;
    std::unique_ptr<TreeGuiElement> mTree;
    TreeListener mTreeListener;
    RenameListener mRenameListener;
    SLFormationTreeListener* mListener = nullptr;
    // Owned; freed all at once by `attach` and the destructor.
    std::vector<FormationTreeRowId*> mIds;
};

extern SLFormationTree* theSLFormationTree;

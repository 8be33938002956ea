/*
 * Tests the formation manager's tree window on a GUI without a window. The fixture builds the list
 * box screen, then a world whose formation manager makes its SLFormationTree on that screen, and
 * attaches the tree to a listener that records selection reports. Tests build formations, units
 * and cargo in the world, let the tree make rows from them, and compare the row structure as text
 * or look at single rows, their caption controls and the rename box. A row stands for either a
 * formation or a unit, and -1 marks the id that does not apply. The last tests deal with managers
 * that have no tree and with the end of a campaign.
 */
#include "SLFormationTree.h"

#include "GuiHeadless.h"
#include "SLFormationTestSupport.h"
#include "SLFormationTreeScreen.h"
#include "TreeGuiElement.h"

#include <OgreExt/GuiElement.h>
#include <OgreExt/GuiManager.h>
#include <OgreExt/TextBoxGuiElement.h>
#include <OgreExt/WideText.h>
#include <QMGuiCtrls/CListBoxGuiElementNew.h>
#include <QMGuiCtrls/CPictTextGuiElement.h>

#include <OgreException.h>
#include <OgreOverlayContainer.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr float LIST_WIDTH = 400.0f;

QM::CListBoxGuiElementNew* makeBaseTree()
{
    return makeFormationTreeScreen(LIST_WIDTH, 300.0f);
}

// Stands in for the window that listens to the tree and keeps each report, so tests can check how
// many came and with which modifiers.
struct SelectionLog : SLFormationTreeListener
{
    void onRowsSelected(const std::vector<FormationTreeRowId*>& rows, std::int32_t modifiers) override
    {
        // The ids are copied by value because the pointers lead into rows of the tree, which tests
        // remove while the log lives on.
        std::vector<FormationTreeRowId> copy;
        for (const FormationTreeRowId* id : rows)
            copy.push_back(*id);
        reports.push_back({copy, modifiers});
    }
    struct Report
    {
        std::vector<FormationTreeRowId> rows;
        std::int32_t modifiers;
    };
    std::vector<Report> reports;
};

// The screen comes first: the formation manager makes its tree on it.
class SLFormationTreeTest : public ::testing::Test
{
protected:
    SLFormationTreeTest() : list(makeBaseTree()) {}

    // Attaches the tree again with the log as listener. The assertion matters because tree()
    // dereferences the manager's pointer without a check.
    void SetUp() override
    {
        ASSERT_NE(nullptr, world.formations->getFormationTree());
        tree().attach(SLFormationTree::DEFAULT_CONTAINER, &log);
    }

    SLFormationTree& tree() const { return *world.formations->getFormationTree(); }
    // The item above the root formations. It stands for no formation itself, so shape(top())
    // begins with the roots.
    TreeGuiItem* top() const { return tree().getRoot(); }
    SLUnit& unit(std::int32_t id) const { return *world.get(id); }
    std::int32_t ship() { return world.unit("Ships.Cruiser"); }
    std::int32_t airplane() { return world.unit("Airplanes.Fighter"); }
    // A formation of `ships` cruisers.
    SLFormation& fleet(int ships)
    {
        SLFormation& made = world.formation();
        for (int i = 0; i < ships; ++i)
            made.addUnit(ship(), false);
        // addUnit alone is not enough here: the formation's values are brought up to date once,
        // after the last ship has joined.
        made.updateParams();
        return made;
    }
    // The carrier's cargo: a transport formation of `airplanes` fighters.
    SLFormation& cargo(SLUnit& carrier, int airplanes)
    {
        SLFormation& made = world.formation("TransUnitFormation");
        for (int i = 0; i < airplanes; ++i)
            made.addUnit(airplane(), false);
        made.updateParams();
        // The link runs from the carrier to the cargo formation by id, and the cargo formation is
        // not made a child of the carrier's own formation. That is why the tree shows it below the
        // unit's row.
        carrier.setTransUnitFormId(made.getId());
        return made;
    }

    // "F<id>" and "U<id>" rows, their sub-rows in brackets.
    static std::string shape(const TreeGuiItem* row)
    {
        // Works depth first: each child gives its own name, then its sub-rows in brackets if it
        // has any. A root 1 with child formation 2 and unit 5 reads "F1[F2 U5]". Closed rows are
        // included, unlike in shownRows.
        std::string text;
        for (const TreeGuiItem* child : row->getChildren())
        {
            const FormationTreeRowId* id = SLFormationTree::rowId(child);
            text += (text.empty() ? "" : " ")
                    + (id->formationId != -1 ? "F" + std::to_string(id->formationId) : "U" + std::to_string(id->unitId));
            if (!child->getChildren().empty())
                text += "[" + shape(child) + "]";
        }
        return text;
    }
    // Adding a char to a std::string joins text; the id has to be converted first, or the two
    // would be added as numbers.
    static std::string name(const char prefix, std::int32_t id) { return prefix + std::to_string(id); }

    // The rows shown, in list order.
    std::vector<TreeGuiItem*> shownRows() const { return tree().getTreeElement().getRows(); }
    // Clears the old selection first, since selecting a row does not by itself promise to drop the
    // others, and renaming wants exactly one.
    TreeGuiItem* selectOnly(TreeGuiItem* row) const
    {
        list->resetSelections();
        row->select(true);
        return row;
    }

    // Members are built in this order and destroyed in reverse. The GUI must come before the list
    // box made in it, and both before world, whose formation manager looks for the list box while
    // it is being built.
    GuiHeadless gui;
    QM::CListBoxGuiElementNew* list;
    SLFormationTestWorld world;
    SelectionLog log;
};
}

// Each builder fills the root formation and returns the text expected for it, so the ids in the
// text are the ones the world really gave out.
TEST_F(SLFormationTreeTest, rowsShowChildFormationsThenOwnUnitsAndUnderACarrierItsCargo)
{
    struct Case
    {
        const char* what;
        std::function<std::string(SLFormation&)> build;
    };
    const Case cases[] = {
        {"children first, units by ascending id",
         [this](SLFormation& root) {
             // The ids rise from low over middle to high, but the units join in the opposite
             // order. The rows must still come out ascending, and behind both child formations,
             // even the empty one.
             const std::int32_t low = ship();
             const std::int32_t middle = ship();
             SLFormation& first = world.child(root, {ship()});
             SLFormation& second = world.child(root, {});
             const std::int32_t high = ship();
             root.addUnit(high, false);
             root.addUnit(middle, false);
             root.addUnit(low, false);
             return name('F', root.getId()) + "[" + name('F', first.getId()) + "[U"
                    + std::to_string(*first.getUnitsId().begin()) + "] " + name('F', second.getId()) + " "
                    + name('U', low) + " " + name('U', middle) + " " + name('U', high) + "]";
         }},
        {"a carrier's cargo of two airplanes",
         [this](SLFormation& root) {
             const std::int32_t carrier = ship();
             root.addUnit(carrier, false);
             SLFormation& carried = cargo(unit(carrier), 2);
             // The ids come in ascending order, so begin and rbegin are the first and the second
             // airplane.
             const auto planes = carried.getUnitsId();
             return name('F', root.getId()) + "[" + name('U', carrier) + "[" + name('F', carried.getId()) + "["
                    + name('U', *planes.begin()) + " " + name('U', *planes.rbegin()) + "]]]";
         }},
        {"an empty cargo has no row",
         [this](SLFormation& root) {
             // The carrier does point to a cargo formation here, but one without units, so its row
             // must end without brackets.
             const std::int32_t carrier = ship();
             root.addUnit(carrier, false);
             cargo(unit(carrier), 0);
             return name('F', root.getId()) + "[" + name('U', carrier) + "]";
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Attaching again empties the tree, so each case starts without the rows of the one
        // before.
        tree().attach(SLFormationTree::DEFAULT_CONTAINER, &log);
        SLFormation& root = world.formation();
        const std::string expected = c.build(root);
        tree().addRootFormation(root);
        EXPECT_EQ(expected, shape(top()));
    }
}

TEST_F(SLFormationTreeTest, updatingAFormationRowAddsWhatJoinedOnce)
{
    SLFormation& root = fleet(0);
    const std::int32_t carrier = ship();
    root.addUnit(carrier, false);
    SLFormation& carried = cargo(unit(carrier), 0);
    TreeGuiItem* row = tree().addRootFormation(root);
    // Opens the root's row but not the carrier's. The difference decides what the list shows
    // further down.
    tree().getTreeElement().expandItem(row, true, false);
    EXPECT_EQ(name('F', root.getId()) + "[" + name('U', carrier) + "]", shape(top()));

    const std::int32_t plane = airplane();
    ASSERT_TRUE(carried.addUnit(plane, false));
    carried.updateParams();
    SLFormation& joined = world.child(root, {});
    // The repeated call must find every row already there and add nothing.
    tree().updateFormationRow(row, root);
    tree().updateFormationRow(row, root);
    // What joined comes after the rows that were there.
    const std::string expected = name('F', root.getId()) + "[" + name('U', carrier) + "[" + name('F', carried.getId())
                                 + "[" + name('U', plane) + "]] " + name('F', joined.getId()) + "]";
    EXPECT_EQ(expected, shape(top()));
    // The open row lists its new children in their places, the closed
    // carrier's row none of its own.
    const std::vector<TreeGuiItem*> rows = shownRows();
    // The tree now holds five rows, but the list shows three: the root, the carrier and the joined
    // formation. The cargo formation and its airplane stay hidden below the closed carrier.
    ASSERT_EQ(3u, rows.size());
    EXPECT_EQ(carrier, SLFormationTree::rowId(rows[1])->unitId);
    EXPECT_EQ(joined.getId(), SLFormationTree::rowId(rows[2])->formationId);
}

// second is made before first and so has the lower id, which puts it on top. 999 belongs to no
// formation and is skipped, and child gets no root row because it has a parent; it appears below
// first instead.
TEST_F(SLFormationTreeTest, showFormationsListsTheExistingRootsByAscendingId)
{
    SLFormation& second = fleet(1);
    SLFormation& first = fleet(1);
    SLFormation& child = world.child(first, {ship()});
    tree().showFormations({first.getId(), 999, child.getId(), second.getId()});
    EXPECT_EQ(name('F', second.getId()) + "[U" + std::to_string(*second.getUnitsId().begin()) + "] "
                  + name('F', first.getId()) + "[" + name('F', child.getId()) + "[U"
                  + std::to_string(*child.getUnitsId().begin()) + "] U" + std::to_string(*first.getUnitsId().begin())
                  + "]",
              shape(top()));
}

TEST_F(SLFormationTreeTest, revealingACarriedUnitOpensEveryRowAboveItAndItself)
{
    SLFormation& root = fleet(0);
    const std::int32_t carrier = ship();
    root.addUnit(carrier, false);
    SLFormation& carried = cargo(unit(carrier), 2);
    const std::int32_t plane = *carried.getUnitsId().rbegin();
    tree().addRootFormation(root);

    // The arguments are formation id and unit id, so this asks for a unit. The chain to open is
    // root formation, carrier, cargo formation and then the airplane itself, which counts as
    // expanded although it has no sub-rows.
    tree().revealRow(-1, plane);
    for (TreeGuiItem* row : {tree().findRow(top(), root.getId(), -1), tree().findRow(top(), -1, carrier),
                             tree().findRow(top(), carried.getId(), -1), tree().findRow(top(), -1, plane)})
    {
        ASSERT_NE(nullptr, row);
        EXPECT_TRUE(row->isExpanded());
    }
    // Root, carrier, cargo formation and both airplanes; the second airplane is listed because its
    // parent is open.
    EXPECT_EQ(5u, shownRows().size());
    // Unknown ids are answered with false and must leave nothing selected, which the single
    // selected row below confirms.
    EXPECT_FALSE(tree().selectRow(top(), 12345, -1));
    EXPECT_FALSE(tree().selectRow(top(), -1, 12345));
    EXPECT_TRUE(tree().selectRow(top(), carried.getId(), -1));
    SLFormationTree::Rows rows;
    tree().getSelectedRows(rows);
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(carried.getId(), rows.front()->formationId);
}

TEST_F(SLFormationTreeTest, removingSelectedRowsTakesEmptiedFormationsButNeverTheRoot)
{
    struct Case
    {
        bool skipUnits;
        bool keepRoots;
        bool selectRoot;
        const char* left;   // in terms of R (root), C (child), u (the child's last unit), v (the root's unit)
    };
    // In the first case the root and the unit are selected, but the flags spare both. In the
    // second the unit's row goes, and the child formation with it because nothing is left below
    // it, while the root keeps its own unit. In the third only a unit is selected and units are
    // skipped, so nothing changes.
    const Case cases[] = {
        {true, true, true, "R[C[u] v]"},
        {false, false, false, "R[v]"},
        {true, false, false, "R[C[u] v]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.left);
        tree().attach(SLFormationTree::DEFAULT_CONTAINER, &log);
        SLFormation& rootFormation = fleet(1);
        const std::int32_t last = ship();
        SLFormation& child = world.child(rootFormation, {last});
        tree().addRootFormation(rootFormation);
        // The unit's row has to be shown first, as collectRowIndexes delivers positions in the
        // list box and a hidden row has none.
        tree().revealRow(-1, last);
        list->resetSelections();
        std::vector<std::int32_t> indexes;
        const std::set<std::int32_t> units{last};
        const std::set<std::int32_t> roots{rootFormation.getId()};
        // A null set means that no row of that sort is wanted.
        tree().collectRowIndexes(top(), c.selectRoot ? &roots : nullptr, &units, indexes);
        list->setSelectedItems(indexes);
        // Drops whatever the selecting reported, so that the count below covers the removal alone.
        log.reports.clear();

        EXPECT_TRUE(tree().removeSelectedRows(c.skipUnits, c.keepRoots));
        std::string expected = c.left;
        // Replaces each key letter by the row's name. The names consist of F or U and digits, so
        // none of them contains the lower-case u or v, or C or R; otherwise the loop would not end
        // or would replace text already put in.
        auto put = [&expected](char key, const std::string& value) {
            for (std::size_t at = expected.find(key); at != std::string::npos; at = expected.find(key))
                expected.replace(at, 1, value);
        };
        put('u', name('U', last));
        put('v', name('U', *rootFormation.getUnitsId().begin()));
        put('C', name('F', child.getId()));
        put('R', name('F', rootFormation.getId()));
        EXPECT_EQ(expected, shape(top()));
        // The listener hears of the removal exactly once, even in the cases where no row goes.
        ASSERT_EQ(1u, log.reports.size());
        EXPECT_EQ(0, log.reports.back().modifiers);
    }
}

TEST_F(SLFormationTreeTest, anOpenUnitRowIsKeptAsMinusOneAndOpenedAgain)
{
    SLFormation& root = fleet(2);
    tree().addRootFormation(root);
    for (std::int32_t unitId : root.getUnitsId())
        tree().revealRow(-1, unitId);
    // The set holds formation ids only, and an open unit row enters it as -1. Two open unit rows
    // therefore leave a single -1, which cannot tell which units were open.
    std::set<std::int32_t> open;
    tree().collectExpandedFormations(top(), open);
    EXPECT_EQ((std::set<std::int32_t>{-1, root.getId()}), open);

    // The root is listed anew before the stored set is applied. The one -1 then opens both unit
    // rows again.
    tree().showFormations({root.getId()});
    tree().expandFormations(top(), open);
    for (std::int32_t unitId : root.getUnitsId())
        EXPECT_TRUE(tree().findRow(top(), -1, unitId)->isExpanded());
}

TEST_F(SLFormationTreeTest, problemsGiveTheRowItsColourAndTooltip)
{
    const Ogre::ColourValue white = Ogre::ColourValue::White;
    const Ogre::ColourValue blue(0.25f, 0.45f, 0.85f, 1.0f);
    // The text holds three numbers; the colour compared with it has an alpha of 1.
    world.host.config->getOrCreateByPath(AttributePath("StrategLevel.GUI.Colours.BlueForLight"), ATTR_STRING)
        ->fromString("0.25 0.45 0.85");
    struct Case
    {
        std::uint32_t flags;
        std::int32_t joinMode;
        bool unitRow;
        Ogre::ColourValue colour;
        const char* tooltip;
    };
    // In join mode 0 problems are listed one per line, and 0x8 turns the plain empty notice into
    // the root's problem text. 0x100 keeps the row white although the tooltip still names the
    // missing crew. In the other modes ordinary problems are not shown: 0x40 gives the reason why
    // joining fails and wins over 0x80, 0x80 marks a joined row in mode 1 only, and 0x200 gives
    // the configured blue in mode 2.
    const Case cases[] = {
        {0x0, 0, false, white, ""},
        {0x4, 0, false, SLFormationTree::EMPTY_COLOUR, "IDS_Empty_Problem\n"},
        {0x4 | 0x8, 0, false, SLFormationTree::PROBLEM_COLOUR, "IDS_Root_Empty_Problem\n"},
        {0x1 | 0x20, 0, false, SLFormationTree::PROBLEM_COLOUR, "IDS_Need_Crew_Problem\nIDS_ChangeMod_Problem\n"},
        {0x10 | 0x2, 0, true, SLFormationTree::PROBLEM_COLOUR, "IDS_Preparation_Problem\nIDS_Scouting_Problem\n"},
        {0x100 | 0x1, 0, true, white, "IDS_Need_Crew_Problem\n"},
        {0x40 | 0x80, 1, false, SLFormationTree::PROBLEM_COLOUR, "IDS_JoinCheck_HLEqual"},
        {0x40, 2, true, SLFormationTree::PROBLEM_COLOUR, "IDS_JoinCheck_NoAirplaneTransporting"},
        {0x80, 1, false, SLFormationTree::JOINED_COLOUR, "IDS_JoinedToForm"},
        {0x80, 2, false, white, ""},
        {0x200, 2, false, blue, ""},
        {0x1 | 0x4, 1, false, white, ""},
        {0x1 | 0x4, -1, false, white, ""},
    };
    SLFormation& formation = fleet(1);
    // The reason is looked up by formation id and appended to "IDS_JoinCheck_", which gives
    // "IDS_JoinCheck_HLEqual" in the first join case.
    world.host.joinProblems[formation.getId()] = "HLEqual";
    tree().addRootFormation(formation);
    tree().revealRow(formation.getId(), -1);
    tree().refreshRows();
    TreeGuiItem* formationRow = tree().findRow(top(), formation.getId(), -1);
    TreeGuiItem* unitRow = tree().findRow(top(), -1, *formation.getUnitsId().begin());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " mode " << c.joinMode);
        // The mode is read when showProblems runs, so it can change from case to case on the same
        // two rows.
        world.host.joinMode = c.joinMode;
        QM::CPictTextGuiElement* control = tree().showProblems(c.flags, c.unitRow ? unitRow : formationRow);
        ASSERT_NE(nullptr, control);
        EXPECT_EQ(c.colour, control->getColour());
        EXPECT_EQ(OgreExt::WideText::toWide(c.tooltip), OgreExt::GuiElement::from(control)->getToolTip());
    }
}

TEST_F(SLFormationTreeTest, rowsAreCaptionedWithDisplayNamesAndUnitsWithTheirIcon)
{
    SLFormation& formation = fleet(1);
    formation.setUserName(u"Task Force 3");
    // The task is set on the formation, yet the unit's caption gets the " (OnTask)" suffix as
    // well.
    formation.setTask(FT_TASK);
    const std::int32_t unitId = *formation.getUnitsId().begin();
    tree().addRootFormation(formation);
    tree().revealRow(-1, unitId);
    tree().refreshRows();

    const QM::CPictTextGuiElement* formationCaption =
        SLFormationTree::captionControl(tree().findRow(top(), formation.getId(), -1));
    const QM::CPictTextGuiElement* unitCaption = SLFormationTree::captionControl(tree().findRow(top(), -1, unitId));
    ASSERT_NE(nullptr, formationCaption);
    ASSERT_NE(nullptr, unitCaption);
    EXPECT_EQ(formation.getDisplayName(true) + u" (OnTask)", OgreExt::WideText::fromDisplay(formationCaption->getCaption()));
    EXPECT_EQ(unit(unitId).getDisplayName() + u" (OnTask)", OgreExt::WideText::fromDisplay(unitCaption->getCaption()));
    // A formation's caption has no picture, so its width must be exactly 0, while a unit's caption
    // reserves the icon's width.
    EXPECT_EQ(0.0f, formationCaption->getPictureWidth());
    EXPECT_EQ(SLFormationTree::ICON_WIDTH, unitCaption->getPictureWidth());
    EXPECT_EQ(SLFormationTree::CAPTION_LEFT, unitCaption->getLeft());
}

TEST_F(SLFormationTreeTest, theRenameBoxFitsTheRowAndTakesLongerNamesThanItsCaption)
{
    struct Case
    {
        float listWidth;
        bool unitRow;
        std::size_t captionLength;
        float narrower;   // than the row element less 5
        std::size_t symbols;
    };
    // The box takes one symbol more than the caption but at least 50: 60 gives 61, while 49 and 10
    // give 50. On a row 380 pixels wide the box would measure 380 - 5 - 31 = 344 for a formation
    // and 380 - 5 - 141 = 234 for a unit. The narrow list brings the lower limit of 50 pixels into
    // play.
    const Case cases[] = {
        {LIST_WIDTH, false, 60, 31, 61},
        {LIST_WIDTH, true, 10, 141, 50},
        {LIST_WIDTH, false, 49, 31, 50},
        {150.0f, true, 10, 141, 50},
    };
    SLFormation& formation = fleet(1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.listWidth << (c.unitRow ? " unit " : " formation ") << c.captionLength);
        // The width is changed before attaching, so that the rows are made for the new list width.
        list->setWidth(c.listWidth);
        tree().attach(SLFormationTree::DEFAULT_CONTAINER, &log);
        tree().addRootFormation(formation);
        tree().revealRow(-1, *formation.getUnitsId().begin());
        tree().refreshRows();
        TreeGuiItem* row = c.unitRow ? tree().findRow(top(), -1, *formation.getUnitsId().begin())
                                     : tree().findRow(top(), formation.getId(), -1);
        // Has to come after refreshRows, which writes the display names into the captions and
        // would replace this text of known length.
        tree().setRowCaption(row, StringW(c.captionLength, u'x'), c.unitRow ? "Icon" : "");
        selectOnly(row);
        tree().beginRename();

        auto* box = dynamic_cast<OgreExt::TextBoxGuiElement*>(
            OgreExt::GuiManager::getSingleton().findGuiElement(SLFormationTree::RENAME_BOX));
        ASSERT_NE(nullptr, box);
        EXPECT_TRUE(world.host.nameEditing);
        EXPECT_EQ(c.symbols, box->getMaxSymbols());
        EXPECT_EQ(list, box->getParent());
        // Taken from the row's real element, so the expected width follows whatever width the list
        // gives its rows.
        const float rowWidth = row->getRow()->getWidth();
        EXPECT_FLOAT_EQ(std::max(50.0f, rowWidth - 5 - c.narrower), box->getWidth());
        tree().endRename();
        EXPECT_FALSE(world.host.nameEditing);
        // Ending the rename removes the box from the GUI altogether, so the next case can create
        // one under the same name.
        EXPECT_EQ(nullptr, OgreExt::GuiManager::getSingleton().findGuiElement(SLFormationTree::RENAME_BOX));
    }
}

TEST_F(SLFormationTreeTest, renameWantsExactlyOneSelectedRowAndEndingWithoutABoxOnlyClearsTheFlag)
{
    SLFormation& formation = fleet(2);
    tree().addRootFormation(formation);
    tree().revealRow(formation.getId(), -1);
    tree().refreshRows();
    std::vector<std::int32_t> indexes;
    // Selects both unit rows and no formation. With two rows selected beginRename must neither
    // make a box nor set the host's flag.
    tree().collectRowIndexes(top(), nullptr, &formation.getUnitsId(), indexes);
    list->setSelectedItems(indexes);
    tree().beginRename();
    EXPECT_FALSE(tree().isRenaming());
    EXPECT_FALSE(world.host.nameEditing);

    // The flag is raised by hand to imitate a rename whose box does not exist. endRename has to
    // lower it and must not write to the log, hence the line count taken before.
    world.host.nameEditing = true;
    const std::size_t lines = world.env.log.lines.size();
    tree().endRename();
    EXPECT_FALSE(world.host.nameEditing);
    EXPECT_EQ(lines, world.env.log.lines.size());
}

TEST_F(SLFormationTreeTest, aCommittedNameBecomesTheObjectsUserNameAndTheRowsCaption)
{
    SLFormation& formation = fleet(1);
    const std::int32_t unitId = *formation.getUnitsId().begin();
    tree().addRootFormation(formation);
    tree().revealRow(-1, unitId);
    tree().refreshRows();
    // One row of each sort, since the name ends up in a different object: the formation for the
    // first, the unit for the second.
    for (TreeGuiItem* row : {tree().findRow(top(), formation.getId(), -1), tree().findRow(top(), -1, unitId)})
    {
        selectOnly(row);
        tree().beginRename();
        ASSERT_TRUE(tree().isRenaming());
        // Writes straight into the box, as if the player had typed the name; nothing is stored
        // until commitRename.
        OgreExt::GuiManager::getSingleton().findGuiElement(SLFormationTree::RENAME_BOX)->getOverlayElement()->setCaption(
            OgreExt::WideText::toDisplay(u"Task Force 7"));
        tree().commitRename();
        EXPECT_FALSE(tree().isRenaming());
        EXPECT_FALSE(world.host.nameEditing);
        // The row shows the new name right after the commit, without another refreshRows.
        EXPECT_EQ(u"Task Force 7", OgreExt::WideText::fromDisplay(SLFormationTree::captionControl(row)->getCaption()));
    }
    EXPECT_EQ(u"Task Force 7", formation.getUserName());
    EXPECT_EQ(u"Task Force 7", unit(unitId).getUserName());
}

TEST_F(SLFormationTreeTest, rowsOfObjectsThatAreGoneKeepTheirCaptionAndHaveNoProblems)
{
    SLFormation& kept = fleet(1);
    SLFormation& gone = fleet(0);
    gone.setUserName(u"Lost");
    // The id is copied because the reference is no longer valid once the formation has been
    // destroyed.
    const std::int32_t goneId = gone.getId();
    tree().showFormations({kept.getId(), goneId});
    tree().refreshRows();
    TreeGuiItem* row = tree().findRow(top(), goneId, -1);
    const StringW caption = OgreExt::WideText::fromDisplay(SLFormationTree::captionControl(row)->getCaption());
    // Destroying the formation this way leaves its row in the tree, so the tree has to cope with
    // an id that leads nowhere.
    world.formations->destroyFormation(goneId, false);

    tree().refreshRows();
    EXPECT_EQ(caption, OgreExt::WideText::fromDisplay(SLFormationTree::captionControl(row)->getCaption()));
    // Without an object there is no state to show, and null tells the caller that no control was
    // touched.
    EXPECT_EQ(nullptr, tree().updateRowProblems(row));
    FormationTreeRowId goneRow{goneId, -1};
    FormationTreeRowId goneUnit{-1, 4321};
    EXPECT_FALSE(tree().hasProblems({&goneRow, &goneUnit}));
    kept.setProblem(SLFormation::PROBLEM_NO_UNITS, true);
    FormationTreeRowId keptRow{kept.getId(), -1};
    // One existing formation with a problem is enough; the id without an object beside it is
    // skipped.
    EXPECT_TRUE(tree().hasProblems({&goneRow, &keptRow}));
    // Null is accepted and removes nothing: both root rows are still there, including the one
    // whose formation is gone.
    tree().removeRow(nullptr);
    EXPECT_EQ(2u, top()->getChildren().size());
}

TEST_F(SLFormationTreeTest, attachingToAMissingContainerRaisesAndALaterAttachWorks)
{
    try
    {
        tree().attach("SL/No/Tree", &log);
        // FAIL records the failure and returns from the test, so the handler below sees real
        // exceptions only.
        FAIL() << "no exception";
    }
    catch (const Ogre::Exception& error)
    {
        EXPECT_NE(std::string::npos,
                  error.getDescription().find("container not found or error type container SL/No/Tree"));
    }
    // The failed attach must leave the tree usable. One closed formation gives one shown row and
    // one item in the list box.
    tree().attach(SLFormationTree::DEFAULT_CONTAINER, &log);
    SLFormation& formation = fleet(1);
    tree().addRootFormation(formation);
    EXPECT_EQ(1u, shownRows().size());
    EXPECT_EQ(1, list->getItemCount());
}

TEST_F(SLFormationTreeTest, aFormationDestroyedEmptyLosesItsRow)
{
    SLFormation& rootFormation = fleet(1);
    SLFormation& child = world.child(rootFormation, {});
    const std::int32_t childId = child.getId();
    tree().addRootFormation(rootFormation);
    // The child has no units and goes, together with its row. The root still has a ship, so the
    // climb towards the parents ends there.
    world.formations->destroyEmptyFormationUp(&child);
    EXPECT_EQ(nullptr, tree().findRow(top(), childId, -1));
    EXPECT_NE(nullptr, tree().findRow(top(), rootFormation.getId(), -1));
}

// No screen is made here, so the manager finds no list box, logs that once and goes on without a
// tree.
TEST(SLFormationTreeManager, aManagerWithoutTheBaseTreeTellsOnceAndHoldsNoTree)
{
    GuiHeadless gui;
    SLFormationTestWorld world;
    EXPECT_EQ(nullptr, world.formations->getFormationTree());
    EXPECT_EQ(1, world.countLog("container not found or error type container SL/Base/Tree"));
    SLFormation& formation = world.formation();
    formation.addUnit(world.unit("Ships.Cruiser"), false);
    formation.updateParams();
    // Calls the clean-up that otherwise also removes rows, to show that it copes with the missing
    // tree. The formation has a ship and therefore survives.
    world.formations->destroyEmptyFormationUp(&formation);
    EXPECT_NE(nullptr, world.formations->getFormation(formation.getId()));
}

TEST(SLFormationTreeManager, theMainMenusManagerMakesNoTree)
{
    GuiHeadless gui;
    makeBaseTree();
    SLFormationTestWorld menu;
    EXPECT_NE(nullptr, menu.formations->getFormationTree());
    menu.formations.reset();
    // Has to be set before the new manager is made, since the constructor decides whether there
    // will be a tree. The old manager is gone by then, so the global tree pointer must be null at
    // the end.
    menu.host.mainMenu = true;
    menu.formations = std::make_unique<SLFormationManager>();
    EXPECT_EQ(nullptr, menu.formations->getFormationTree());
    EXPECT_EQ(nullptr, theSLFormationTree);
}

TEST(SLFormationTreeManager, theListBoxKeepsNoRowOfACampaignThatEnded)
{
    GuiHeadless gui;
    const QM::CListBoxGuiElementNew* list = makeFormationTreeScreen(LIST_WIDTH, 300.0f);
    {
        // The inner scope ends the world while the GUI and its list box live on. The rows must
        // leave the list together with the tree, or the next campaign would find rows of the old
        // one.
        SLFormationTestWorld world;
        SLFormation& formation = world.formation();
        formation.addUnit(world.unit("Ships.Cruiser"), false);
        world.formations->getFormationTree()->addRootFormation(formation);
        world.formations->getFormationTree()->refreshRows();
        EXPECT_GT(list->getRowCount(), 0u);
    }
    EXPECT_EQ(0u, list->getRowCount());
}

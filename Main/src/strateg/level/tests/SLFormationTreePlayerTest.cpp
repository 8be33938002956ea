/*
 * Plays the formation tree with simulated mouse and keyboard input and checks what comes out: the
 * selections reported to a listener, the names kept by the formations, and the pixels of a saved
 * picture. The fixture starts a campaign, stops its clock, collects the player's own formations
 * and shows them in the tree with its log attached as listener. Tests then find rows by formation
 * and unit id, act through the driver and read the result from the tree, the log or the formation
 * manager.
 */
#include "StrategWindowDriver.h"

#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLFormationTree.h"
#include "TreeGuiElement.h"

#include <OgreExt/GuiElement.h>
#include <OgreExt/TextBoxGuiElement.h>
#include <OgreExt/WideText.h>
#include <QMGuiCtrls/CListBoxGuiElementNew.h>
#include <QMGuiCtrls/CPictTextGuiElement.h>

#include <OgreOverlay.h>
#include <OgreOverlayManager.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

// The formation tree of the base window in the running sample campaign,
// used with the mouse and the keyboard: the test shows the window's panel
// and fills the tree with the player's formations as the base window does,
// then the player clicks, opens rows and types names.

namespace
{
// Copies the ids out of the row pointers during the call, so a report can be read later whatever
// has become of the rows.
struct SelectionLog : SLFormationTreeListener
{
    void onRowsSelected(const std::vector<FormationTreeRowId*>& rows, std::int32_t modifiers) override
    {
        std::vector<std::pair<std::int32_t, std::int32_t>> ids;
        for (const FormationTreeRowId* id : rows)
            ids.emplace_back(id->formationId, id->unitId);
        reports.push_back({ids, modifiers});
    }
    struct Report
    {
        std::vector<std::pair<std::int32_t, std::int32_t>> rows;
        std::int32_t modifiers = 0;
    };
    std::vector<Report> reports;
};

// SetUp leaves a standing clock, an open panel and at least two rows. Formations are looked up by
// id through the helpers rather than kept as row pointers.
class FormationTreePlayer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(game.ready());
        game.activate();
        driver = std::make_unique<StrategWindowDriver>(game);
        driver->frames(3);
        // The calendar stands, so no formation leaves the base meanwhile.
        driver->press(SDL_SCANCODE_SPACE);
        // Confirms that the key press stopped a running clock.
        ASSERT_EQ(0, theSLDateTime->getScale());
        tree = theSLFormationManager->getFormationTree();
        ASSERT_NE(nullptr, tree);
        // The sample campaign starts with every formation at sea: the tree
        // shows the player's own, as the base window shows a base's.
        for (std::int32_t id = 0; id <= theSLFormationManager->getLastId(); ++id)
            if (const SLFormation* formation = theSLFormationManager->getFormation(id))
                if (formation->getParentFormation() == -1 && formation->getPlayerId() == 0)
                    formationIds.insert(id);
        // firstId and secondId rely on this, as do the tests that click a second row.
        ASSERT_GE(formationIds.size(), 2u);
        showBaseWindow();
    }
    void TearDown() override
    {
        // TearDown runs even when SetUp skipped or failed, so a game that never got ready is left
        // alone.
        if (game.ready())
            game.deactivate();
    }

    // What the base window does when it opens on the base.
    void showBaseWindow()
    {
        // Can be called again in the same test after formationIds has changed, which refills the
        // tree. The frames at the end let the panel and its rows be drawn before a click is aimed
        // at them.
        Ogre::OverlayManager::getSingleton().getByName("SL/BaseControlGUI")->show();
        game.campaign->setScreen(1);
        tree->attach(SLFormationTree::DEFAULT_CONTAINER, &log);
        tree->showFormations(formationIds);
        tree->refreshRows();
        driver->frames(2);
    }

    // A formation's row is looked up as (id, -1) and a unit's row as (-1, unit id).
    TreeGuiItem* rowOf(std::int32_t formationId, std::int32_t unitId = -1) const
    {
        return tree->findRow(tree->getRoot(), formationId, unitId);
    }
    // The set is sorted, so these are the two lowest ids, whatever order the formations were found
    // in.
    std::int32_t firstId() const { return *formationIds.begin(); }
    std::int32_t secondId() const { return *std::next(formationIds.begin()); }
    Ogre::OverlayElement* captionOf(std::int32_t formationId) const
    {
        return SLFormationTree::captionControl(rowOf(formationId));
    }
    static std::pair<std::int32_t, std::int32_t> formationPair(std::int32_t id) { return {id, -1}; }
    // Counts the rows on view; the children of a closed row are not among them.
    std::size_t shownRows() const { return tree->getTreeElement().getRows().size(); }
    // Looks the box up by name each time, so a null result tells the tests that renaming has
    // ended.
    static OgreExt::TextBoxGuiElement* renameBox()
    {
        return dynamic_cast<OgreExt::TextBoxGuiElement*>(StrategWindowDriver::element(SLFormationTree::RENAME_BOX));
    }
    StringW captionText(std::int32_t formationId) const
    {
        return OgreExt::WideText::fromDisplay(captionOf(formationId)->getCaption());
    }

    // The player selects the row and the test opens its rename box as F2
    // will, then the player empties it.
    void openRename(std::int32_t formationId)
    {
        // These ASSERTs leave just this helper, so a failure here is recorded but the calling test
        // goes on.
        ASSERT_TRUE(driver->clickCentre(captionOf(formationId)));
        tree->beginRename();
        ASSERT_NE(nullptr, renameBox());
        ASSERT_TRUE(game.campaign->isNameEditing());
        // End puts the cursor behind the last character, and one Backspace follows for each
        // character: a name of 12 takes 12 taps.
        driver->tap(SDL_SCANCODE_END);
        driver->tap(SDL_SCANCODE_BACKSPACE, renameBox()->getCaption().length());
        driver->frames();
        ASSERT_TRUE(renameBox()->getCaption().empty());
    }

    // Declared before the driver, which is built on it, so it is destroyed after the driver.
    StrategStagedGame game;
    std::unique_ptr<StrategWindowDriver> driver;
    SLFormationTree* tree = nullptr;
    std::set<std::int32_t> formationIds;
    SelectionLog log;
};
}

TEST_F(FormationTreePlayer, everyClickOnTheTreeIsReportedToItsHolder)
{
    ASSERT_TRUE(driver->clickCentre(captionOf(firstId())));
    ASSERT_FALSE(log.reports.empty());
    // A plain left click is reported with 0x10, the right click further down with 0x20.
    EXPECT_EQ(0x10, log.reports.back().modifiers);
    EXPECT_EQ(std::vector{formationPair(firstId())}, log.reports.back().rows);

    // Ctrl adds to the selection, and the report lists the whole selection, not just the row
    // clicked last.
    ASSERT_TRUE(driver->clickCentre(captionOf(secondId()), {SDL_SCANCODE_LCTRL}));
    EXPECT_EQ((std::vector{formationPair(firstId()), formationPair(secondId())}), log.reports.back().rows);

    // Emptied so that the next report can come from the right click alone.
    log.reports.clear();
    ASSERT_TRUE(driver->rightClickCentre(captionOf(secondId())));
    ASSERT_FALSE(log.reports.empty());
    EXPECT_EQ(0x20, log.reports.back().modifiers);

    // Taken before the row opens. With 2 rows on view and 3 children in the first, 5 must be on
    // view afterwards.
    const std::size_t before = shownRows();
    TreeGuiItem* row = rowOf(firstId());
    ASSERT_FALSE(row->getChildren().empty());
    log.reports.clear();
    // The first child element of the row is the part that opens it; a click there is reported too,
    // with modifiers of its own.
    ASSERT_TRUE(driver->clickCentre(row->getChildElement(0)));
    ASSERT_FALSE(log.reports.empty());
    EXPECT_EQ(TreeGuiElement::EXPANDED_MODIFIERS, log.reports.back().modifiers);
    EXPECT_TRUE(row->isExpanded());
    EXPECT_EQ(before + row->getChildren().size(), shownRows());
}

TEST_F(FormationTreePlayer, aNameTypedAndConfirmedWithEnterRenamesTheFormation)
{
    openRename(firstId());
    driver->type("Task Force 7");
    EXPECT_EQ(u"Task Force 7", OgreExt::WideText::fromDisplay(renameBox()->getCaption()));
    driver->press(SDL_SCANCODE_RETURN);

    const SLFormation* formation = theSLFormationManager->getFormation(firstId());
    EXPECT_EQ(u"Task Force 7", formation->getUserName());
    // The caption is the formation's display name, which may hold more than the typed text, hence
    // the search in the next check instead of a comparison.
    EXPECT_EQ(formation->getDisplayName(true), captionText(firstId()));
    EXPECT_NE(std::u16string::npos, captionText(firstId()).find(u"Task Force 7"));
    EXPECT_EQ(nullptr, renameBox());
    EXPECT_FALSE(game.campaign->isNameEditing());
}

TEST_F(FormationTreePlayer, typingStopsAtTheLimitAndEscapeOrAClickElsewhereLeavesTheOldName)
{
    // Read once before the loop, so a change that slips through in one round also fails the later
    // ones.
    const StringW oldName = theSLFormationManager->getFormation(firstId())->getUserName();
    const StringW oldCaption = captionText(firstId());
    enum class Leave
    {
        Escape,
        AnotherRow,
        TheMap
    };
    for (const Leave leave : {Leave::Escape, Leave::AnotherRow, Leave::TheMap})
    {
        SCOPED_TRACE(leave == Leave::Escape ? "Escape" : leave == Leave::AnotherRow ? "another row" : "the map");
        openRename(firstId());
        // 70 letters are more than the box takes: its length must stop exactly at its own limit,
        // and that limit must not fall below the tree's minimum.
        driver->type(std::string(70, 'a'));
        EXPECT_EQ(renameBox()->getMaxSymbols(), renameBox()->getCaption().length());
        EXPECT_GE(renameBox()->getMaxSymbols(), SLFormationTree::MIN_NAME_SYMBOLS);
        // The last way out clicks three quarters across the screen and halfway down; at a width of
        // 1024 that is x = 768.
        if (leave == Leave::Escape)
            driver->press(SDL_SCANCODE_ESCAPE);
        else if (leave == Leave::AnotherRow)
            driver->clickCentre(captionOf(secondId()));
        else
            driver->click(driver->width() * 3 / 4, driver->height() / 2);
        EXPECT_EQ(nullptr, renameBox());
        EXPECT_FALSE(game.campaign->isNameEditing());
        EXPECT_EQ(oldName, theSLFormationManager->getFormation(firstId())->getUserName());
        EXPECT_EQ(oldCaption, captionText(firstId()));
    }
}

TEST_F(FormationTreePlayer, thePictureShowsProblemsInTheirColoursAndUnitsWithTheirIcons)
{
    SLFormation& shortOfCrew = *theSLFormationManager->getFormation(firstId());
    SLFormation& healthy = *theSLFormationManager->getFormation(secondId());
    // Made after SetUp collected the ids, so it has to be put into formationIds by hand before the
    // tree is filled again.
    SLFormation& empty = *theSLFormationManager->createEmptyFormation(healthy.getTypeNode());
    // Clears all 32 problem bits first, so the campaign's own state cannot affect the colour, then
    // sets the one wanted.
    shortOfCrew.setProblem(0xffffffffu, false);
    shortOfCrew.setProblem(0x1, true);
    healthy.setProblem(0xffffffffu, false);
    empty.setProblem(SLFormation::PROBLEM_NO_UNITS, true);
    formationIds = {shortOfCrew.getId(), healthy.getId(), empty.getId()};
    showBaseWindow();
    const std::int32_t unitId = *healthy.getAllUnits().begin();
    // A unit's row is out of sight while its formation is closed, so it is revealed before the
    // picture is taken.
    tree->revealRow(-1, unitId);
    tree->refreshRows();
    // Moves the cursor into the corner, away from the rows to be measured.
    driver->moveTo(driver->width() - 5, driver->height() - 5);

    const Ogre::Image picture = driver->savePicture("formation-tree.png");
    // Measures the text part of the caption alone, so the pixels of the icon beside it do not
    // count.
    auto textRect = [this](std::int32_t formationId) {
        const auto* control = static_cast<QM::CPictTextGuiElement*>(captionOf(formationId));
        return driver->rectOf(control->getTextElement());
    };
    // A minimum rather than an exact count, since the number of pixels depends on the name and how
    // its letters are drawn.
    EXPECT_GT(StrategWindowDriver::countPixels(picture, SLFormationTree::PROBLEM_COLOUR, textRect(shortOfCrew.getId())),
              10);
    EXPECT_GT(StrategWindowDriver::countPixels(picture, SLFormationTree::EMPTY_COLOUR, textRect(empty.getId())), 10);
    // White text shows only where nothing is wrong.
    const Ogre::ColourValue white = Ogre::ColourValue::White;
    EXPECT_GT(StrategWindowDriver::countPixels(picture, white, textRect(healthy.getId())), 10);
    // Not one white pixel may remain, so the problem colour must cover the whole name.
    EXPECT_EQ(0, StrategWindowDriver::countPixels(picture, white, textRect(shortOfCrew.getId())));
    EXPECT_EQ(0, StrategWindowDriver::countPixels(picture, white, textRect(empty.getId())));
    const auto* unitCaption = SLFormationTree::captionControl(rowOf(-1, unitId));
    ASSERT_NE(nullptr, unitCaption);
    // An empty or evenly filled box would give a single colour; more than three show that an icon
    // is drawn.
    EXPECT_GT(StrategWindowDriver::countColours(picture, driver->rectOf(unitCaption->getPictureElement())), 3);
}

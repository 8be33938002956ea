/*
 * Plays the base window as a user would, with real clicks and keys sent to a staged game, and
 * checks both the window's own state and what the rest of the campaign shows. The fixture starts
 * the campaign, finds Pearl Harbor and wraps the Lua help function in a counter; the tests then
 * open the window with clickBase. Frames have to run between an input and its check, because the
 * game reacts to input while it runs them. Two tests go on to the tactical level and back, one of
 * them with a data folder that cannot be written.
 */
#include "StrategWindowDriver.h"

#include "ObjectAttribute.h"
#include "OverlayAccess.h"
#include "QMCC.h"
#include "SLBase.h"
#include "SLBaseGui.h"
#include "SLBaseManager.h"
#include "SLDateTime.h"
#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLFormationTree.h"
#include "SLMainAI.h"
#include "SLStrategMap.h"
#include "ScriptContext.h"
#include "ScriptManager.h"
#include "TreeGuiElement.h"

#include <OgreExt/WideText.h>
#include <QMGuiCtrls/CPictTextGuiElement.h>

#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The base window as the player uses it in the running sample campaign:
// clicks on the map's markers and the window's buttons, and its keys.

namespace
{
class BaseWindowPlayer : public ::testing::Test
{
protected:
    BaseWindowPlayer() = default;
    explicit BaseWindowPlayer(const std::function<void(TestInstallation&)>& prepare) : game(prepare) {}

    void SetUp() override
    {
        // Without a display the test is skipped here, before the game is activated.
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(game.ready());
        game.activate();
        driver = std::make_unique<StrategWindowDriver>(game);
        driver->frames(3);
        ASSERT_NE(nullptr, theSLBaseControlGUI);
        pearlHarbor = theSLBaseManager->getBaseByName("PearlHarbor");
        ASSERT_NE(nullptr, pearlHarbor);
        // The script's own help function is kept in a local and called after counting, so the help
        // still opens while the test can see how often it was asked for.
        ASSERT_EQ(0, lua().doString("help_calls = 0 local help = sl_base_help_btn "
                                    "sl_base_help_btn = function (w) help_calls = help_calls + 1 help (w) end"));
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped or failed SetUp, so the game may not be ready here.
        if (game.ready())
            game.deactivate();
    }

    // Usable only while the campaign's script manager and context exist, as neither is checked.
    static ScriptContext& lua() { return *ScriptManager::getSingleton().getCurrentContext(); }
    static int helpCalls() { return static_cast<int>(lua().getGlobal("help_calls").getNumber()); }

    // The camera over the base, then a left click on its marker.
    bool clickBase(const SLBase& base)
    {
        // The marker's pixel depends on the camera, so the camera moves first, two frames bring
        // the view up to date, and only then is the ground point projected to the screen.
        const Ogre::Vector3 ground = SLStrategMap::mapPointToVector3(base.getPosition());
        game.campaign->centerCameraOnGround(ground.x, ground.z);
        driver->frames(2);
        const Ogre::Vector3 pixel = game.campaign->projectToScreen(ground);
        return driver->click(int(pixel.x), int(pixel.y));
    }
    // Closed means more than hidden: the campaign is back on screen 0, the main panel is shown
    // again and the map's root node hangs in the scene once more.
    bool windowClosed() const
    {
        const Ogre::SceneNode* root = game.campaign->getMapRootNode();
        return !theSLBaseControlGUI->isVisible() && game.campaign->getScreen() == 0
               && !isOverlayShown(SLBaseControlGUI::OVERLAY) && isOverlayShown("SL/MainPanel")
               && root->getParentSceneNode() != nullptr;
    }
    // The first of the player's formations, null when he has none.
    SLFormation* ownFormation() const
    {
        // Ids can have gaps, which give null and are passed over. A parent of -1 marks a formation
        // that is not part of another one.
        for (std::int32_t id = 0; id <= theSLFormationManager->getLastId(); ++id)
            if (SLFormation* formation = theSLFormationManager->getFormation(id))
                if (formation->getParentFormation() == -1 && formation->getPlayerId() == pearlHarbor->getPlayerId())
                    return formation;
        return nullptr;
    }
    // The player's bases out of battle, in id order.
    std::vector<std::int32_t> ownBases() const
    {
        std::vector<std::int32_t> ids;
        for (const auto& [id, base] : theSLBaseManager->getBases())
            if (base->getPlayerId() == theSLMainAI->getMyPlayerId() && base->getBattleId() == -1)
                ids.push_back(id);
        return ids;
    }

    // The driver works on the game and is declared after it, so it is destroyed first. Keep this
    // order.
    StrategStagedGame game;
    std::unique_ptr<StrategWindowDriver> driver;
    SLBase* pearlHarbor = nullptr;
};
}

TEST_F(BaseWindowPlayer, aClickOnTheOwnBaseOpensTheWindowWithItsFlagAndNameAndItsCloseButtonClosesIt)
{
    ASSERT_TRUE(clickBase(*pearlHarbor));
    driver->frames(2);
    ASSERT_TRUE(theSLBaseControlGUI->isVisible());
    EXPECT_EQ(pearlHarbor->getId(), theSLBaseControlGUI->getBaseId());
    EXPECT_EQ(1, game.campaign->getScreen());
    // The open window holds the campaign's time at speed 0.
    EXPECT_EQ(0, theSLDateTime->getScale());

    const Ogre::Image picture = driver->savePicture("base_window_open.png");
    const StrategWindowDriver::Rect flag = driver->rectOf(SLBaseControlGUI::FLAG_ELEMENT);
    const StrategWindowDriver::Rect name = driver->rectOf(SLBaseControlGUI::NAME_ELEMENT);
    ASSERT_GT(flag.area(), 0);
    ASSERT_GT(name.area(), 0);
    // More than two colours show that a picture or lettering was really drawn there and not just a
    // flat area.
    EXPECT_GT(StrategWindowDriver::countColours(picture, flag), 2);
    EXPECT_GT(StrategWindowDriver::countColours(picture, name), 2);

    ASSERT_TRUE(driver->clickCentre(StrategWindowDriver::element("sl_base_close_btn")));
    driver->frames();
    EXPECT_TRUE(windowClosed());
    // The window forgets its current base on closing but remembers it as the last one.
    EXPECT_EQ(pearlHarbor->getId(), theSLBaseControlGUI->getLastBaseId());
    EXPECT_EQ(-1, theSLBaseControlGUI->getBaseId());
}

TEST_F(BaseWindowPlayer, escapeClosesTheWindowAndTheArrowKeysStepThroughTheOwnBases)
{
    ASSERT_TRUE(clickBase(*pearlHarbor));
    driver->frames();
    ASSERT_TRUE(theSLBaseControlGUI->isVisible());
    ASSERT_TRUE(driver->press(SDL_SCANCODE_ESCAPE));
    driver->frames();
    EXPECT_TRUE(windowClosed());

    ASSERT_TRUE(clickBase(*pearlHarbor));
    driver->frames();
    const std::vector<std::int32_t> own = ownBases();
    ASSERT_FALSE(own.empty());
    const auto at = std::find(own.begin(), own.end(), pearlHarbor->getId());
    ASSERT_NE(own.end(), at);
    // The step wraps around: with own bases 3, 5 and 9, the right key leads from 5 to 9 and from 9
    // back to 3. A single base leads to itself.
    const std::int32_t next = at + 1 == own.end() ? own.front() : *(at + 1);
    ASSERT_TRUE(driver->press(SDL_SCANCODE_RIGHT));
    driver->frames();
    EXPECT_TRUE(theSLBaseControlGUI->isVisible());
    EXPECT_EQ(next, theSLBaseControlGUI->getBaseId());
    ASSERT_TRUE(driver->press(SDL_SCANCODE_LEFT));
    driver->frames();
    EXPECT_TRUE(theSLBaseControlGUI->isVisible());
    EXPECT_EQ(pearlHarbor->getId(), theSLBaseControlGUI->getBaseId());

    // The map's keys stay off while the window has the input.
    const std::int32_t speed = theSLDateTime->getScale();
    ASSERT_TRUE(driver->press(SDL_SCANCODE_RIGHTBRACKET));
    ASSERT_TRUE(driver->press(SDL_SCANCODE_SPACE));
    driver->frames();
    EXPECT_EQ(speed, theSLDateTime->getScale());
    EXPECT_TRUE(theSLBaseControlGUI->isVisible());
}

TEST_F(BaseWindowPlayer, f1ShowsThePagesHelpAndF2RenamesTheSelectedFormationOnlyOnATreePage)
{
    ASSERT_TRUE(clickBase(*pearlHarbor));
    driver->frames();
    ASSERT_TRUE(theSLBaseControlGUI->isVisible());
    // Only the difference is checked, so help calls made earlier do not matter.
    const int before = helpCalls();
    ASSERT_TRUE(driver->press(SDL_SCANCODE_F1));
    driver->frames();
    EXPECT_EQ(before + 1, helpCalls());
    EXPECT_TRUE(game.campaign->isMessageBoxOpen());
    // The help's message box is modal and has to be answered before the window can be used again.
    ASSERT_TRUE(driver->press(SDL_SCANCODE_RETURN));
    driver->frames(2);

    // A formation of the player's on the base, its row selected.
    SLFormation* formation = ownFormation();
    ASSERT_NE(nullptr, formation);
    pearlHarbor->addFormation(formation->getId(), false);
    // The window is already open, so its rows have to be rebuilt to include the formation just
    // added.
    theSLBaseControlGUI->updateFormationsInfo();
    driver->frames();
    SLFormationTree& tree = *theSLFormationManager->getFormationTree();

    struct Case
    {
        const char* pageButton;
        bool renames;
    };
    // The page that renames comes last, so its rename box is still open for the steps after the
    // loop.
    for (const Case& c : {Case{"sl_base_building_btn", false}, Case{"sl_base_formations_btn", true}})
    {
        SCOPED_TRACE(c.pageButton);
        ASSERT_TRUE(driver->clickCentre(StrategWindowDriver::element(c.pageButton)));
        // The row is looked up again on each page, not kept from the one before.
        TreeGuiItem* row = tree.findRow(tree.getRoot(), formation->getId(), -1);
        ASSERT_NE(nullptr, row);
        ASSERT_TRUE(driver->clickCentre(SLFormationTree::captionControl(row)));
        ASSERT_TRUE(driver->press(SDL_SCANCODE_F2));
        driver->frames();
        EXPECT_EQ(c.renames, tree.isRenaming());
    }
    ASSERT_TRUE(tree.isRenaming());
    // The caret goes to the end and 80 backspaces remove the old name, so the typed text replaces
    // it and is not added to it.
    driver->tap(SDL_SCANCODE_END);
    driver->tap(SDL_SCANCODE_BACKSPACE, 80);
    ASSERT_TRUE(driver->type("Task Force 7"));
    ASSERT_TRUE(driver->press(SDL_SCANCODE_RETURN));
    driver->frames();
    EXPECT_FALSE(tree.isRenaming());
    EXPECT_EQ(u"Task Force 7", formation->getUserName());
}

namespace
{
// Returns a marker instead of failing, so a comparison that does not hold prints what was absent,
// such as "<missing CommonInfo.BaseName>".
std::string childText(const AttributeRef& tree, const std::string& path)
{
    const ObjectAttributeRef object = AttributeDetail::checked<ObjectAttribute>(tree, "tree");
    if (!object)
        return "<no tree>";
    const AttributeRef& child = object->findByDottedPath(path);
    return child ? child->toString() : "<missing " + path + ">";
}

// The campaign's own data folder cannot be written to: a file stands where
// its folder is.
void readOnlyCampaignData(TestInstallation& installation)
{
    const fs::path folder = installation.path("data/modules/sl");
    // The folder has to go first, as a file cannot be written where a directory stands. With a
    // plain file in its place, writing anything below that path fails.
    fs::remove_all(folder);
    TestInstallation::write(folder, "not a folder");
}

class BaseWindowOnReadOnlyData : public BaseWindowPlayer
{
protected:
    BaseWindowOnReadOnlyData() : BaseWindowPlayer(readOnlyCampaignData) {}
};

// The tactic button hands the base to the tactical level, which starts; the
// campaign activated again shows the window as it was.
void viewBaseOnTacticLevel(StrategStagedGame& game, StrategWindowDriver& driver, const SLBase& base)
{
    // The ASSERT macros need a function that returns void, and a failed one leaves only this
    // helper, not the test that called it.
    ASSERT_TRUE(driver.clickCentre(StrategWindowDriver::element("sl_base_people_btn")));
    ASSERT_EQ("People", theSLBaseControlGUI->getCurrentPage());
    // The frame after the click hands over to the tactical level and asks the
    // loop to end.
    EXPECT_FALSE(driver.clickCentre(StrategWindowDriver::element("sl_base_tactic_btn")));
    ASSERT_EQ("TacticLevel", game.activeModule());
    const AttributeRef handed = game.application->getInterModuleData();
    EXPECT_EQ("FromBase", childText(handed, "ActivationMode"));
    EXPECT_EQ("Player_" + std::to_string(base.getPlayerId()), childText(handed, "CommonInfo.BasePlayer"));
    EXPECT_EQ("PearlHarbor", childText(handed, "CommonInfo.BaseName"));
    const ObjectAttributeRef baseSection =
        AttributeDetail::checked<ObjectAttribute>(AttributeDetail::checked<ObjectAttribute>(handed, "tree")
                                                      ->getChild("Base"), "Base");
    ASSERT_TRUE(baseSection);
    EXPECT_GT(baseSection->childCount(), 0u);
    EXPECT_FALSE(isOverlayShown(SLBaseControlGUI::OVERLAY));

    // What the module loop does around the tactical level's frames.
    game.deactivate();
    // The test switches the modules by hand: the campaign is already deactivated, and the tactical
    // level has to be deactivated in turn before the campaign comes back.
    game.tactic->activate();
    EXPECT_EQ("sample_isle", game.tactic->getMapName());
    game.tactic->deactivate();
    game.activate();
    EXPECT_TRUE(isOverlayShown(SLBaseControlGUI::OVERLAY));
    EXPECT_TRUE(theSLBaseControlGUI->isVisible());
    EXPECT_EQ(base.getId(), theSLBaseControlGUI->getBaseId());
    EXPECT_EQ("People", theSLBaseControlGUI->getCurrentPage());
    // Activating the campaign has already reopened the window, so asking for it again must answer
    // false.
    EXPECT_FALSE(theSLBaseControlGUI->reopenAfterTactic());
}
}

TEST_F(BaseWindowPlayer, theTacticButtonShowsTheBaseOnTheTacticalLevelAndTheWindowComesBackAsItWas)
{
    ASSERT_TRUE(clickBase(*pearlHarbor));
    driver->frames();
    viewBaseOnTacticLevel(game, *driver, *pearlHarbor);
    // Besides the data handed over in memory, a copy is written to disk; reading it back shows
    // that both name the same base.
    const AttributeRef written = QMCC::restoreObject(game.installation.path("data/modules/sl/battleInfik.xml").string());
    EXPECT_EQ("FromBase", childText(written, "ActivationMode"));
    EXPECT_EQ("PearlHarbor", childText(written, "CommonInfo.BaseName"));
}

TEST_F(BaseWindowOnReadOnlyData, theTacticalViewStillStartsWhenItsCopyCannotBeWritten)
{
    ASSERT_TRUE(clickBase(*pearlHarbor));
    driver->frames();
    viewBaseOnTacticLevel(game, *driver, *pearlHarbor);
    // The failed write is only logged. The whole log is printed if the line is not found.
    EXPECT_NE(std::string::npos, game.log().find("could not write ../data/modules/sl/battleInfik.xml")) << game.log();
}

namespace
{
// A page that counts how often the window asks it to show itself anew.
struct RefreshCountingPage : SLGuiPage
{
    explicit RefreshCountingPage(int& counter) : refreshes(counter) {}
    void refresh() override { ++refreshes; }
    // A reference to the test's own counter, because the page itself is given away to the window.
    int& refreshes;
};
}

TEST_F(BaseWindowPlayer, aLeftClickOnARowRefreshesTheCurrentPage)
{
    int refreshes = 0;
    // Added under the name that the people button opens, so the window's refreshes of that page
    // reach the counter.
    theSLBaseControlGUI->addPage("People", std::make_unique<RefreshCountingPage>(refreshes));
    SLFormation* formation = ownFormation();
    ASSERT_NE(nullptr, formation);
    // The formation is added before the window opens, so unlike in the F2 test no
    // updateFormationsInfo call is needed.
    pearlHarbor->addFormation(formation->getId(), false);
    ASSERT_TRUE(clickBase(*pearlHarbor));
    driver->frames();
    ASSERT_TRUE(driver->clickCentre(StrategWindowDriver::element("sl_base_people_btn")));
    ASSERT_EQ("People", theSLBaseControlGUI->getCurrentPage());
    // Taken once the page is open, so refreshes caused by opening it are not counted and the click
    // has to add exactly one.
    const int before = refreshes;
    SLFormationTree& tree = *theSLFormationManager->getFormationTree();
    TreeGuiItem* row = tree.findRow(tree.getRoot(), formation->getId(), -1);
    ASSERT_NE(nullptr, row);
    ASSERT_TRUE(driver->clickCentre(SLFormationTree::captionControl(row)));
    EXPECT_EQ(before + 1, refreshes);
    ASSERT_EQ(1u, theSLBaseControlGUI->getSelection().size());
    EXPECT_EQ(formation->getId(), theSLBaseControlGUI->getSelection().front().formationId);
}

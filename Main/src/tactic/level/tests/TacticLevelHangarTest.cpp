// The local side's carrier in the sample battle, handled as a player
// handles it: selected, its hangar opened with the carrier's button, fighters
// launched from it with Shift held, the hangar closed, automatic take-off
// switched on and two fighters sent home.  Clicks and keys go through the
// window's event queue; the hangar is drawn and probed.

#include "TLSampleFightSupport.h"

#include "AINode.h"
#include "PictureProbes.h"
#include "TLAISupervisor.h"
#include "TLAirUnit.h"
#include "TLAirstripUnit.h"
#include "TLGroup.h"
#include "TLGroupManager.h"
#include "TLPlayerInterface.h"
#include "TLSceneChecks.h"
#include "TLUIActionPanel.h"
#include "TLUserInterface.h"

#include "OgreExt/ButtonGuiElement.h"
#include "OgreExt/CursorOverlay.h"

#include <OgreOverlay.h>
#include <OgreRenderWindow.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

// Named apart: the test programs compile their sources in batches.
namespace airfield_hangar
{
using namespace sample_fight;

constexpr std::uint32_t SEED = 42;
constexpr int PARKED_FIGHTERS = 7;
// The launch loop lets the next fighter run once the last has had this many
// steps of the deck to itself.
constexpr int TAKE_OFF_SPACING = 166;
constexpr int TAKE_OFF_STEPS = 6 * TAKE_OFF_SPACING;

std::vector<std::string> parkedNames(const TLAirstripUnit& deck)
{
    std::vector<TLUnit*> parked;
    deck.collectParkedPlanes(parked, false, true);
    std::vector<std::string> names;
    for (const TLUnit* plane : parked)
        names.push_back(plane->Name);
    return names;
}

class TacticLevelHangarTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(battle.started());
        ASSERT_TRUE(game().frame());
        // The sample carrier of the local side, away from the battle's ships.
        TLAISupervisor::createDefaultUnitModification("HomeCarrier", "SampleCarrier", 0,
                                                      appendNewAINode(game().level->getPlayerData(0).aiRoots),
                                                      Ogre::Vector3(1500, 0, -3000), false, "", "");
        ASSERT_TRUE(game().step());
        deck = deckOf(units(), "HomeCarrier");
        ASSERT_NE(nullptr, deck);
        std::map<std::string, std::int32_t> fighters{{"SampleFighter", PARKED_FIGHTERS}};
        deck->addAirplanesToMe(fighters, -1);
        ASSERT_EQ(std::size_t(PARKED_FIGHTERS), parkedNames(*deck).size());
        fighterTemplate = units().getUnit(parkedNames(*deck).front())->TemplateName;
    }

    StagedGame& game() { return battle.game; }
    TLUnitManager& units() { return *game().level->getUnitManager(); }
    TLUIActionPanel& panel()
    {
        return *game().level->getUserInterface()->getElementAs<TLUIActionPanel>(TLUIActionPanel::ELEMENT_NAME);
    }
    void select(const std::vector<std::string>& names)
    {
        player_hands::runScript("tl_unselect_all (0)");
        for (const std::string& name : names)
            player_hands::runScript("tl_select_unit (0, '" + name + "')");
        ASSERT_TRUE(game().frame());
    }
    // The middle of the element in the window's pixels.
    std::pair<int, int> pixelOf(Ogre::OverlayElement& element)
    {
        const float width = float(game().window().getWidth());
        const float height = float(game().window().getHeight());
        return {int((element._getDerivedLeft() + element._getWidth() / 2) * width),
                int((element._getDerivedTop() + element._getHeight() / 2) * height)};
    }
    // A left click on the shown button of the action, held keys and all,
    // and the frames that bring it to the panel.
    ::testing::AssertionResult clickAction(const std::string& action,
                                           std::initializer_list<SDL_Scancode> keys = {})
    {
        OgreExt::ButtonGuiElement* button = player_hands::actionButton(*game().level, action);
        if (button == nullptr)
            return ::testing::AssertionFailure() << "no button shows " << action;
        const auto [x, y] = pixelOf(*button->getOverlayElement());
        const player_hands::WindowHands hands(game().window());
        hands.hold(keys);
        hands.click(x, y);
        const bool framed = game().frame();
        hands.letGo(keys);
        if (!framed || !game().frame())
            return ::testing::AssertionFailure() << "the game ended";
        return ::testing::AssertionSuccess();
    }
    std::string lineText(int lineId)
    {
        for (const TLMessage& line : game().level->getMessageLines().getLines())
            if (line.lineId == lineId)
                return utf16ToUtf8(line.text);
        return std::string();
    }

    SampleBattleRun battle{SEED};
    TLAirstripUnit* deck = nullptr;
    std::string fighterTemplate;
};

TEST_F(TacticLevelHangarTest, theCarriersHangarLaunchesFiveFightersWithShiftAndClosesOnceWithBack)
{
    select({"HomeCarrier"});
    EXPECT_NE(nullptr, player_hands::actionButton(*game().level, "Autotakeoff"));
    ASSERT_TRUE(clickAction("Takeoffhangar"));
    ASSERT_TRUE(panel().isHangarMode());
    // One button for the one parked type, with its count, and "Back".
    OgreExt::ButtonGuiElement* fighters = player_hands::actionButton(*game().level, fighterTemplate);
    ASSERT_NE(nullptr, fighters);
    EXPECT_EQ(panel().getGUIElement(0), fighters);
    EXPECT_EQ(utf16ToUtf8(fighters->getCaptionW()), std::to_string(PARKED_FIGHTERS));
    EXPECT_NE(nullptr, player_hands::actionButton(*game().level, "Back"));
    int shownButtons = 0;
    for (int slot = 0; slot < TLUIActionPanel::SLOT_COUNT; ++slot)
        shownButtons += panel().getGUIElement(slot)->isVisible() ? 1 : 0;
    EXPECT_EQ(2, shownButtons);

    // The hangar as drawn: the fighter's button in its up look, its tile and
    // the plane's wing, clear of the caption in the button's middle.
    OgreExt::CursorOverlay::getSingletonPtr()->getOverlay()->hide();
    ASSERT_TRUE(game().frame());
    const Frame drawn(game().window());
    EXPECT_EQ("TL/GUI/Main/UnitIconFighterUP", fighters->getUpMaterialName());
    EXPECT_TRUE(showsPicture(drawn, *fighters->getOverlayElement(), fighters->getUpMaterialName(),
                             {{0.2f, 0.2f}, {0.8f, 0.2f}, {0.2f, 0.8f}, {0.22f, 0.45f}, {0.78f, 0.45f}}));
    game().window().writeContentsToFile(picturePath(game(), "carrier_hangar.png"));
    OgreExt::CursorOverlay::getSingletonPtr()->getOverlay()->show();

    // Shift launches five, one after another.
    const std::vector<std::string> before = parkedNames(*deck);
    ASSERT_TRUE(clickAction(fighterTemplate, {SDL_SCANCODE_LSHIFT}));
    const std::vector<std::string> after = parkedNames(*deck);
    EXPECT_EQ(std::size_t(PARKED_FIGHTERS - 5), after.size());
    std::vector<std::string> launched;
    for (const std::string& name : before)
        if (std::find(after.begin(), after.end(), name) == after.end())
            launched.push_back(name);
    ASSERT_EQ(5u, launched.size());
    // The step each leaves the queue: the deck counts its steps from the
    // last take-off, and frames may hold more than one step.
    std::map<std::string, int> runs;
    for (int step = 0; step < TAKE_OFF_STEPS && runs.size() < launched.size(); ++step)
    {
        for (const std::string& name : launched)
            if (runs.count(name) == 0
                && std::find(deck->TakeOffQueue.begin(), deck->TakeOffQueue.end(), name) == deck->TakeOffQueue.end())
                runs[name] = game().level->getLogicStepCount() - deck->TimeFromLastTakeOff;
        ASSERT_TRUE(game().step());
    }
    ASSERT_EQ(launched.size(), runs.size());
    std::vector<int> starts;
    for (const auto& [name, step] : runs)
        starts.push_back(step);
    std::sort(starts.begin(), starts.end());
    for (std::size_t i = 1; i < starts.size(); ++i)
        EXPECT_EQ(TAKE_OFF_SPACING, starts[i] - starts[i - 1]) << i;

    // "Back" closes the hangar; the carrier's buttons come back.
    ASSERT_TRUE(clickAction("Back"));
    EXPECT_FALSE(panel().isHangarMode());
    EXPECT_NE(nullptr, player_hands::actionButton(*game().level, "Takeoffhangar"));

    // Automatic take-off, said on line 8.
    ASSERT_FALSE(deck->AutotakeoffEnabled);
    ASSERT_TRUE(clickAction("Autotakeoff"));
    EXPECT_TRUE(deck->AutotakeoffEnabled);
    EXPECT_EQ("Aircraft take off on their own", lineText(8));
    EXPECT_NE(nullptr, player_hands::actionButton(*game().level, "AutotakeoffLight"));
    ASSERT_TRUE(clickAction("AutotakeoffLight"));
    EXPECT_FALSE(deck->AutotakeoffEnabled);
    EXPECT_EQ("Aircraft wait in the hangar", lineText(8));

    // Two of the fighters in the air are sent home.
    select({launched[0], launched[1]});
    ASSERT_TRUE(clickAction("Landing"));
    for (const std::string& name : {launched[0], launched[1]})
    {
        const auto* fighter = dynamic_cast<const TLAirUnit*>(units().getUnit(name).get());
        ASSERT_NE(nullptr, fighter) << name;
        EXPECT_NE(0, fighter->LandingStatus) << name;
        EXPECT_EQ(deck->Name, fighter->AirstripName) << name;
    }
    expectCleanEnd(battle.end());
}
TEST_F(TacticLevelHangarTest, theIslandsAirfieldHasAGroupWhoseLitButtonOpensItsHangar)
{
    TLAISupervisor::createDefaultUnitModification("Island", "sample_airstrip", 0,
                                                  appendNewAINode(game().level->getPlayerData(0).aiRoots),
                                                  Ogre::Vector3(0, 0, 0), false, "", "");
    ASSERT_TRUE(game().step());
    auto* island = dynamic_cast<TLAirstripUnit*>(units().getUnit("Island").get());
    ASSERT_NE(nullptr, island);
    TLGroupManager& groups = *units().getPlayerGroupManager(0);
    TLGroup* group = groups.getGroup(TLGroupManager::autoGroupId(0, "Island"), false);
    ASSERT_NE(nullptr, group);
    EXPECT_TRUE(group->isAirstripGroup());
    // The carrier's deck is chosen through its ship.
    EXPECT_EQ(nullptr, groups.getGroup(TLGroupManager::autoGroupId(0, deck->Name), false));

    // The group's button lights while aircraft wait in the hangar.
    ASSERT_TRUE(game().frame());
    OgreExt::GuiElement* button = group->getButton();
    ASSERT_NE(nullptr, button);
    ASSERT_TRUE(button->getOverlayElement()->isVisible());
    EXPECT_FALSE(button->isLighting());
    std::map<std::string, std::int32_t> fighters{{"SampleFighter", 2}};
    island->addAirplanesToMe(fighters, -1);
    ASSERT_EQ(2u, parkedNames(*island).size());
    ASSERT_TRUE(game().frame());
    EXPECT_TRUE(button->isLighting());

    // A click on it opens the hangar of the island, with nothing selected.
    const auto [x, y] = pixelOf(*button->getOverlayElement());
    const player_hands::WindowHands hands(game().window());
    hands.click(x, y);
    ASSERT_TRUE(game().frame());
    ASSERT_TRUE(game().frame());
    EXPECT_TRUE(group->isSelected());
    EXPECT_TRUE(panel().hasAirstripGroup());
    EXPECT_TRUE(units().getSelection(0).empty());
    EXPECT_NE(nullptr, player_hands::actionButton(*game().level, fighterTemplate));
    EXPECT_NE(nullptr, player_hands::actionButton(*game().level, "Back"));
    ASSERT_TRUE(clickAction(fighterTemplate));
    EXPECT_EQ(1u, parkedNames(*island).size());

    // An id the player has no group of is said in the log and opens nothing.
    const std::int32_t missing = TLGroupManager::autoGroupId(0, "Nowhere");
    ASSERT_EQ(nullptr, groups.getGroup(missing, false));
    EXPECT_TRUE(game().level->sendAirstripGroupSelection(0, missing));
    EXPECT_NE(std::string::npos, game().installation.log().find("nmdtSelectAirstripGroup no group"));
    EXPECT_TRUE(panel().hasAirstripGroup());
    expectCleanEnd(battle.end());
}
} // namespace airfield_hangar

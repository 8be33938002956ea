// The sample battle as its player plays it, every click and key going
// through the window's event queue: the cruiser manned, the carrier clicked, its hangar opened
// and two fighters launched with the fighter's button, which take off along
// the deck one after the other while the computer's island airfield
// launches its torpedo bombers by itself; before that the cruiser manned at
// its first gun and given back, and later a fighter clicked and taken under
// direct control, seen from its cockpit and from outside, and given back.  The pictures are written for a
// look (QM_PICTURE_DIR) and probed.

#include "TLSampleFightSupport.h"

#include "TLKeyPress.h"
#include "TLPlayerInterface.h"
#include "TLSceneChecks.h"

#include "ColourDifference.h"
#include "TLAirstripUnit.h"
#include "TLCameraControllerManager.h"
#include "TLPlaneCameraController.h"
#include "TLShipCameraController.h"
#include "TLUnitSelection.h"
#include "TextConvert.h"

#include "OgreExt/ButtonGuiElement.h"

#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>
#include <OgreRenderWindow.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

// Named apart: the test programs compile their sources in batches.
namespace sample_battle_carrier
{
using namespace sample_fight;

constexpr std::uint32_t CARRIER_SEED = 4711;
// The deck lets the next fighter run once the last has had it this long.
constexpr int DECK_SPACING = 166;
constexpr std::int32_t LAUNCHES_BY = 1500;
constexpr std::int32_t TAKE_OVER_AT = 2000;
// How high over a unit the camera looks down to click it.
constexpr float CLICKING_HEIGHT = 250.0f;

std::vector<std::string> parkedOn(const TLAirstripUnit& strip)
{
    std::vector<TLUnit*> parked;
    strip.collectParkedPlanes(parked, false, true);
    std::vector<std::string> names;
    for (const TLUnit* plane : parked)
        names.push_back(plane->Name);
    return names;
}

class TacticLevelSampleBattleCarrierTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(battle.started());
        // The mission script stocks the decks and the airfield at the first step.
        ASSERT_TRUE(game().frame());
    }

    StagedGame& game() { return battle.game; }
    TLUnitManager& units() { return *game().level->getUnitManager(); }
    // A left click at the point of the window, and two frames that bring
    // what it did to the screen.
    ::testing::AssertionResult clickAt(float x, float y)
    {
        const player_hands::WindowHands hands(game().window());
        hands.click(int(x * float(game().window().getWidth())), int(y * float(game().window().getHeight())));
        if (!game().frame() || !game().frame())
            return ::testing::AssertionFailure() << "the game ended";
        return ::testing::AssertionSuccess();
    }
    // The unit clicked where it shows under the camera: it is then the
    // player's whole selection.
    ::testing::AssertionResult clickUnit(const std::string& name, float height)
    {
        const TLUnitRef unit = units().getUnit(name);
        if (!unit)
            return ::testing::AssertionFailure() << name << " is gone";
        Ogre::Camera& camera = *game().level->getCamera();
        lookDownOn(camera, unit->getPosition(), height);
        const Ogre::Vector2 at = player_hands::screenPlace(camera, unit->getPosition());
        const ::testing::AssertionResult clicked = clickAt(at.x, at.y);
        if (!clicked)
            return clicked;
        const auto& selected = units().getSelection(game().level->getMyPlayerNum()).getMembers();
        if (selected.size() != 1 || selected.count(name) == 0)
            return ::testing::AssertionFailure() << "the click on " << name << " selected " << selected.size()
                                                 << " units";
        return ::testing::AssertionSuccess();
    }
    void stepTo(std::int32_t step)
    {
        while (game().level->getOnFrameStartedCount() < step)
            ASSERT_TRUE(game().step());
    }
    // What the message lines told the player, for a refusal's reason.
    std::string told()
    {
        std::string text;
        for (const TLMessage& line : game().level->getMessageLines().getLog())
            text += utf16ToUtf8(line.text) + "\n";
        return text;
    }
    // The view of the window now, written for a look.
    Frame picture(const char* file)
    {
        game().window().writeContentsToFile(picturePath(game(), file));
        return Frame(game().window());
    }
    ::testing::AssertionResult clickAction(const std::string& action)
    {
        OgreExt::ButtonGuiElement* button = player_hands::actionButton(*game().level, action);
        if (button == nullptr)
            return ::testing::AssertionFailure() << "no button shows " << action;
        Ogre::OverlayElement& face = *button->getOverlayElement();
        return clickAt(face._getDerivedLeft() + face._getWidth() / 2, face._getDerivedTop() + face._getHeight() / 2);
    }

    void flyFighter();
    void manCruiser();

    SampleBattleRun battle{CARRIER_SEED};
};

// Fighter1 clicked, taken with the direct-control key (U) and seen through
// the view keys, then given back with U.
void TacticLevelSampleBattleCarrierTest::flyFighter()
{
    TacticLevelModule& level = *game().level;
    const TLUnitRef fighter = units().getUnit("Fighter1");
    ASSERT_TRUE(fighter && !fighter->isDead()) << "Fighter1 was lost before step " << TAKE_OVER_AT;
    ASSERT_TRUE(clickUnit("Fighter1", CLICKING_HEIGHT));
    pressAfterKeyGate(game(), SDL_SCANCODE_U);
    ASSERT_EQ(TLPlaneCameraController::NAME, TLCameraControllerManager::activeControllerName()) << told();
    ASSERT_EQ(fighter.get(), level.getPlayerUnit(level.getMyPlayerNum()));
    TLPlaneCameraController& camera = *TLPlaneCameraController::registered();
    struct View
    {
        SDL_Scancode key;
        int type;
        const char* file;
    };
    for (const View view : {View{SDL_SCANCODE_1, TLPlaneCameraController::TYPE_COCKPIT, "sample_battle_cockpit.png"},
                            View{SDL_SCANCODE_2, TLPlaneCameraController::TYPE_CHASE, "sample_battle_chase.png"},
                            View{SDL_SCANCODE_4, TLPlaneCameraController::TYPE_ORBIT, "sample_battle_orbit.png"}})
    {
        SCOPED_TRACE(view.file);
        pressAfterKeyGate(game(), view.key);
        ASSERT_TRUE(game().frame());
        EXPECT_EQ(view.type, camera.CurrentCamType);
        const Frame seen = picture(view.file);
        const Ogre::ColourValue sky = seen.atScreen(0.5f, 0.03f);
        if (view.type == TLPlaneCameraController::TYPE_COCKPIT)
        {
            // Low in the middle of the view the instrument panel stands before the eye.
            const Ogre::ColourValue panel = seen.atScreen(0.5f, 0.9f);
            EXPECT_GT(colour_difference::summed(panel, sky), 0.1f) << "panel " << panel << " sky " << sky;
            EXPECT_FALSE(shows(panel, SEA_COLOUR)) << "panel " << panel;
        }
        else
        {
            const Ogre::ColourValue at = seen.at(*level.getCamera(), fighter->getPosition());
            EXPECT_GT(colour_difference::summed(at, sky), 0.1f) << "fighter " << at << " sky " << sky;
        }
    }
    pressAfterKeyGate(game(), SDL_SCANCODE_U);
    EXPECT_EQ(nullptr, level.getPlayerUnit(level.getMyPlayerNum())) << "the fighter given back";
}

// The cruiser clicked and manned with U at its first gun, given back with U.
void TacticLevelSampleBattleCarrierTest::manCruiser()
{
    TacticLevelModule& level = *game().level;
    const TLUnitRef cruiser = units().getUnit("Cruiser1");
    ASSERT_TRUE(cruiser && !cruiser->isDead()) << "Cruiser1 was lost before step "
                                               << level.getOnFrameStartedCount();
    ASSERT_TRUE(clickUnit("Cruiser1", 2.0f * CLICKING_HEIGHT));
    pressAfterKeyGate(game(), SDL_SCANCODE_U);
    ASSERT_EQ(TLShipCameraController::NAME, TLCameraControllerManager::activeControllerName()) << told();
    ASSERT_NE(nullptr, cruiser->getActiveCockpit());
    const Ogre::OverlayElement* row = Ogre::OverlayManager::getSingleton().getOverlayElement("TL/ShipCockpits/Picture");
    EXPECT_TRUE(row != nullptr && row->isVisible()) << "the guns' button row";
    const Frame seen = picture("sample_battle_aa_cockpit.png");
    // The gun's model stands in the middle of the view, under the sight.
    const Ogre::ColourValue gun = seen.atScreen(0.54f, 0.53f);
    EXPECT_FALSE(shows(gun, SEA_COLOUR)) << "gun " << gun;
    // The ship's mast stands above the gun: the sky shows up to its left.
    const Ogre::ColourValue sky = seen.atScreen(0.15f, 0.25f);
    EXPECT_GT(colour_difference::summed(gun, sky), 0.1f) << "gun " << gun << " sky " << sky;
    pressAfterKeyGate(game(), SDL_SCANCODE_U);
    EXPECT_EQ(nullptr, level.getPlayerUnit(level.getMyPlayerNum())) << "the cruiser given back";
}

TEST_F(TacticLevelSampleBattleCarrierTest, thePlayerLaunchesTwoFightersMansTheCruiserAndFliesFighter1ThroughTheWindow)
{
    TLAirstripUnit* deck = deckOf(units(), "Carrier1");
    auto* island = dynamic_cast<TLAirstripUnit*>(units().getUnit("Airfield2").get());
    ASSERT_NE(nullptr, deck);
    ASSERT_NE(nullptr, island);
    const std::vector<std::string> fighters = parkedOn(*deck);
    const std::vector<std::string> bombers = parkedOn(*island);
    ASSERT_EQ(4u, fighters.size());
    ASSERT_EQ(2u, bombers.size());
    const std::string fighterTemplate = units().getUnit(fighters.front())->TemplateName;
    // The cruiser's guns are manned while they are all there: the battle
    // takes them one by one.
    manCruiser();

    ASSERT_TRUE(clickUnit("Carrier1", 700.0f));
    ASSERT_TRUE(clickAction("Takeoffhangar"));
    ASSERT_TRUE(clickAction(fighterTemplate));
    ASSERT_TRUE(clickAction(fighterTemplate));
    const std::vector<std::string> left = parkedOn(*deck);
    std::vector<std::string> launched;
    for (const std::string& name : fighters)
        if (std::find(left.begin(), left.end(), name) == left.end())
            launched.push_back(name);
    ASSERT_EQ(2u, launched.size());

    // The step each leaves the deck's queue to run along it.
    std::map<std::string, std::int32_t> runs;
    while (runs.size() < launched.size() && game().level->getOnFrameStartedCount() < LAUNCHES_BY)
    {
        for (const std::string& name : launched)
            if (runs.count(name) == 0 &&
                std::find(deck->TakeOffQueue.begin(), deck->TakeOffQueue.end(), name) == deck->TakeOffQueue.end())
                runs[name] = game().level->getLogicStepCount() - deck->TimeFromLastTakeOff;
        ASSERT_TRUE(game().step());
    }
    ASSERT_EQ(launched.size(), runs.size()) << "both fighters ran by step " << LAUNCHES_BY;
    EXPECT_EQ(DECK_SPACING, std::abs(runs[launched[0]] - runs[launched[1]]));

    stepTo(LAUNCHES_BY);
    const std::vector<std::string> stillParked = parkedOn(*island);
    for (const std::string& name : bombers)
        EXPECT_EQ(stillParked.end(), std::find(stillParked.begin(), stillParked.end(), name))
            << name << " never took off";

    stepTo(TAKE_OVER_AT);
    flyFighter();
    expectCleanEnd(battle.end());
}
} // namespace sample_battle_carrier

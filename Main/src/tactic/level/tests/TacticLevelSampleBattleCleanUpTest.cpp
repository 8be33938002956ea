// The extended sample battle played through the window with its aircraft,
// cockpits and landing rings all there at once (the cruiser's gun manned,
// two fighters launched from the carrier's hangar, one of them sent back
// into the carrier's rings, another fighter flown from its cockpit) and
// then deactivated: whatever the battle made in the engine and
// in the units' counters goes with it.  Run under the sanitizers this is
// the extended battle's memory check.

#include "TLBattleCensusAllowances.h"
#include "TLKeyPress.h"
#include "TLPlayerInterface.h"
#include "TLSampleFightSupport.h"

#include "TLAirstripUnit.h"
#include "TLAreaManager.h"
#include "TLCameraControllerManager.h"
#include "TLPlaneCameraController.h"
#include "TLShipCameraController.h"
#include "TLUnitGunFlash.h"
#include "TLUnitSelection.h"

#include "OgreExt/ButtonGuiElement.h"

#include <OgreOverlayElement.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace sample_battle_cleanup
{
using namespace sample_fight;

// With the island's rocket battery on its eastern shore, from 4711 (chosen
// before that) the click on Fighter1 takes a second aircraft beside it.
// Later mends of the battle's units moved it
// again: from 4712 (chosen before that) to 4714 a step of the run fails.
constexpr std::uint32_t CLEANUP_BATTLE_SEED = 4715;
// Drawing is most of a frame's time under the sanitizers.
constexpr int CLEANUP_BATTLE_DRAWN_EVERY = 100;
// Both fighters have left the deck well before this.
constexpr std::int32_t CLEANUP_LAUNCHES_BY = 1500;
constexpr float CLEANUP_CLICK_HEIGHT = 250.0f;
// A fighter sent back at once is in the rings well before this.
constexpr std::int32_t CLEANUP_LANDS_BY = 4500;
// The airfield's record of an aircraft on its way down through the rings.
constexpr std::int32_t PASSING_THE_RINGS = 1;

std::int64_t flashesAlive() { return alive(TLUnitGunFlash::mConstructorCalled, TLUnitGunFlash::mDestructorCalled); }

std::string startingWith(const std::set<std::string>& names, const std::string& prefix)
{
    for (const std::string& name : names)
        if (name.rfind(prefix, 0) == 0)
            return name;
    return std::string();
}

std::string endingWith(const std::set<std::string>& names, const std::string& suffix)
{
    for (const std::string& name : names)
        if (leftovers::endsIn(name, suffix))
            return name;
    return std::string();
}

class TacticLevelSampleBattleCleanUp : public testing::Test
{
protected:
    TLUnitManager& units() { return *game.level->getUnitManager(); }

    ::testing::AssertionResult clickAtShare(float x, float y)
    {
        const player_hands::WindowHands hands(game.window());
        hands.click(int(x * float(game.window().getWidth())), int(y * float(game.window().getHeight())));
        if (!game.frame() || !game.frame())
            return ::testing::AssertionFailure() << "the game ended";
        return ::testing::AssertionSuccess();
    }
    // Clicked where it shows from above: the player's whole selection then.
    ::testing::AssertionResult select(const std::string& name, float height)
    {
        const TLUnitRef unit = units().getUnit(name);
        if (!unit || unit->isDead())
            return ::testing::AssertionFailure() << name << " is gone by step "
                                                 << game.level->getOnFrameStartedCount();
        Ogre::Camera& camera = *game.level->getCamera();
        lookDownOn(camera, unit->getPosition(), height);
        const Ogre::Vector2 at = player_hands::screenPlace(camera, unit->getPosition());
        const ::testing::AssertionResult clicked = clickAtShare(at.x, at.y);
        if (!clicked)
            return clicked;
        const auto& chosen = units().getSelection(game.level->getMyPlayerNum()).getMembers();
        if (chosen.size() != 1 || chosen.count(name) == 0)
            return ::testing::AssertionFailure() << "the click on " << name << " chose " << chosen.size() << " units";
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult pressButton(const std::string& action)
    {
        OgreExt::ButtonGuiElement* button = player_hands::actionButton(*game.level, action);
        if (button == nullptr)
            return ::testing::AssertionFailure() << "no button shows " << action;
        Ogre::OverlayElement& face = *button->getOverlayElement();
        return clickAtShare(face._getDerivedLeft() + face._getWidth() / 2,
                            face._getDerivedTop() + face._getHeight() / 2);
    }
    // The unit clicked and taken under direct control with U.
    void takeOver(const std::string& name, float height, const std::string& camera)
    {
        ASSERT_TRUE(select(name, height));
        pressAfterKeyGate(game, SDL_SCANCODE_U);
        ASSERT_EQ(camera, TLCameraControllerManager::activeControllerName()) << name;
        ASSERT_EQ(units().getUnit(name).get(), game.level->getLocalPlayerUnit());
    }
    std::vector<std::string> launchTwoFighters();
    void bringIntoTheRings(const std::string& fighter);
    bool stepDrawingNowAndThen()
    {
        return game.level->getOnFrameStartedCount() % CLEANUP_BATTLE_DRAWN_EVERY == 0 ? game.frame() : game.step();
    }

    StagedGame game;
};

// The carrier clicked, its hangar opened and the fighter's button pressed
// twice; the fighters launched, once both have run along the deck.
std::vector<std::string> TacticLevelSampleBattleCleanUp::launchTwoFighters()
{
    TLAirstripUnit* deck = deckOf(units(), "Carrier1");
    EXPECT_NE(nullptr, deck);
    if (deck == nullptr)
        return {};
    std::vector<TLUnit*> parked;
    deck->collectParkedPlanes(parked, false, true);
    EXPECT_EQ(4u, parked.size()) << "the hangar stocked by the mission script";
    if (parked.empty())
        return {};
    const std::string fighter = parked.front()->TemplateName;
    std::set<std::string> before;
    for (const TLUnit* plane : parked)
        before.insert(plane->Name);
    EXPECT_TRUE(select("Carrier1", 700.0f));
    EXPECT_TRUE(pressButton("Takeoffhangar"));
    EXPECT_TRUE(pressButton(fighter));
    EXPECT_TRUE(pressButton(fighter));
    parked.clear();
    deck->collectParkedPlanes(parked, false, true);
    for (const TLUnit* plane : parked)
        before.erase(plane->Name);
    const std::vector<std::string> launched(before.begin(), before.end());
    const auto onDeck = [this, &launched]
    {
        return std::any_of(launched.begin(), launched.end(), [this](const std::string& name)
                           {
                               const TLUnitRef plane = units().getUnit(name);
                               return plane && (plane->Flags & TLUnit::UF_INACTIVE) != 0;
                           });
    };
    while (onDeck() && game.level->getOnFrameStartedCount() < CLEANUP_LAUNCHES_BY)
        if (!stepDrawingNowAndThen())
            break;
    EXPECT_FALSE(onDeck()) << "the fighters still wait on the deck at step " << game.level->getOnFrameStartedCount();
    return launched;
}

// The fighter clicked and sent to land at once: it flies out to the
// approach and back into the carrier's rings.
void TacticLevelSampleBattleCleanUp::bringIntoTheRings(const std::string& fighter)
{
    TLAirstripUnit* deck = deckOf(units(), "Carrier1");
    ASSERT_NE(nullptr, deck);
    ASSERT_TRUE(select(fighter, CLEANUP_CLICK_HEIGHT));
    ASSERT_TRUE(pressButton("Landing"));
    const auto state = [deck, &fighter]
    {
        const auto record = deck->ControlledUnits.find(fighter);
        return record != deck->ControlledUnits.end() ? record->second->UnitState : -1;
    };
    while (state() != PASSING_THE_RINGS && game.level->getOnFrameStartedCount() < CLEANUP_LANDS_BY)
        ASSERT_TRUE(stepDrawingNowAndThen());
    ASSERT_EQ(PASSING_THE_RINGS, state()) << fighter << " by step " << game.level->getOnFrameStartedCount();
}
} // namespace sample_battle_cleanup

using sample_battle_cleanup::TacticLevelSampleBattleCleanUp;

TEST_F(TacticLevelSampleBattleCleanUp, theBattleWithCockpitsFightersAndRingsDeactivatedLeavesNothingBehind)
{
    using namespace sample_battle_cleanup;
    SKIP_WITHOUT_DISPLAY();
    ASSERT_TRUE(game.ready()) << game.installation.log();
    Ogre::SceneManager& scene = *game.level->getSceneManager();
    const EngineCensus before(scene);
    const std::set<std::string> texturesBefore = battle_census::heldTextures();
    const std::int64_t flashesBefore = flashesAlive();
    const Census unitsBefore;

    startMission(game, "sample_battle.mis", CLEANUP_BATTLE_SEED);
    game.level->setRetreatingDisabled(true);
    // The mission script stocks the decks and the airfield at the first step.
    ASSERT_TRUE(game.frame());
    TacticLevelModule& level = *game.level;

    // The cruiser's first gun manned, and given back.
    takeOver("Cruiser1", 2.0f * CLEANUP_CLICK_HEIGHT, TLShipCameraController::NAME);
    ASSERT_NE(nullptr, units().getUnit("Cruiser1")->getActiveCockpit());
    ASSERT_TRUE(game.run(20, CLEANUP_BATTLE_DRAWN_EVERY));
    const EngineCensus manned(scene);
    pressAfterKeyGate(game, SDL_SCANCODE_U);
    ASSERT_EQ(nullptr, level.getLocalPlayerUnit()) << "the cruiser given back";

    const std::vector<std::string> launched = launchTwoFighters();
    ASSERT_EQ(2u, launched.size());
    bringIntoTheRings(launched.front());

    // Fighter1 flown from its cockpit: the carrier's landing rings show.
    takeOver("Fighter1", CLEANUP_CLICK_HEIGHT, TLPlaneCameraController::NAME);
    pressAfterKeyGate(game, SDL_SCANCODE_1);
    ASSERT_TRUE(game.run(20, CLEANUP_BATTLE_DRAWN_EVERY));
    ASSERT_TRUE(game.frame());
    EXPECT_EQ(TLPlaneCameraController::TYPE_COCKPIT, TLPlaneCameraController::registered()->CurrentCamType);

    // While it runs the census sees what must go with the battle.
    const EngineCensus flying(scene);
    EXPECT_NE("", startingWith(manned.nodes, "cockpit_Cruiser1")) << "the cruiser's cockpit";
    EXPECT_NE("", startingWith(flying.nodes, "cockpit_Fighter1")) << "the fighter's cockpit";
    EXPECT_NE("", startingWith(manned.nodes, "GunFlash_")) << "a gun's flash";
    EXPECT_NE("", endingWith(flying.movables, "/airstrip_billboardset")) << "the landing rings";
    EXPECT_GT(flashesAlive(), flashesBefore);
    EXPECT_NE(nullptr, theTLAreaManager);

    const CleanEnd end = deactivate(game, unitsBefore);
    expectCleanEnd(end);
    EXPECT_EQ(std::vector<std::string>{}, errorLines(end.log));
    EXPECT_EQ(flashesBefore, flashesAlive()) << "gun flashes outlived the battle";
    EXPECT_EQ(nullptr, theTLAreaManager) << "the areas went with the battle";
    EngineCensus after(scene);
    battle_census::forgetKeptMaterials(after, before);
    EXPECT_EQ("", after.newSince(before));
    EXPECT_EQ(std::vector<std::string>{}, leftovers::namesAdded(texturesBefore, battle_census::heldTextures()));
}

// The commanded battle for the island, handed over as the planner hands it
// with the local player deploying, commanded by the player's hands (the
// flight cut short, the placer quit, own ships framed and sent against the
// enemy's cruiser, the torpedo bomber against a destroyer), run for 3,000
// steps and ended: whatever it made in the engine (scene nodes, entities,
// billboard sets and the other movables, material copies, overlay
// elements) goes with it.  Run under the sanitizers this is the battle's
// long memory check.

#include "StagedGame.h"
#include "TLBattleCensusAllowances.h"
#include "TLPlayerInterface.h"
#include "TLSampleFightSupport.h"

#include "BattlePlacer.h"
#include "QMCC.h"
#include "QMIndicatorManager.h"
#include "TLAISupervisor.h"
#include "TLAreaManager.h"
#include "TLCameraControllerManager.h"
#include "TLPlaneUnitData.h"
#include "TLUnit.h"
#include "TLUnitManager.h"

#include "OgreExt/Math.h"

#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace
{
constexpr std::uint32_t CLEANUP_SEED = 0x1D5E7A93u;
const char* const CLEANUP_BATTLE_FILE = QM_DATA_DIR "/modules/tl/sampleCommandedBattle.xml";
constexpr std::int32_t CLEANUP_STEPS = 3000;
// Drawing is most of a frame's time under the sanitizers: the run draws
// now and then, enough for every kind of drawing to happen.
constexpr int CLEANUP_DRAWN_EVERY = 100;

// The game and the player's hands on it; every press and key goes through
// the window system's queue and reaches the battle with the next frame.
class CleanUpHands
{
public:
    explicit CleanUpHands(StagedGame& game) : mGame(game) {}

    bool frames(int count)
    {
        for (int i = 0; i < count; ++i)
            if (!mGame.frame())
                return false;
        return true;
    }
    bool tap(SDL_Scancode key)
    {
        hands().hold({key});
        if (!frames(2))
            return false;
        hands().letGo({key});
        return frames(2);
    }
    // Pressed at one pixel, dragged over half the way to the other, let go
    // there: a selection frame, or a click when both are one.
    bool press(const Ogre::Vector2& from, const Ogre::Vector2& to, Uint8 button = SDL_BUTTON_LEFT)
    {
        const player_hands::WindowHands mouse = hands();
        const Ogre::Vector2 middle = (from + to) * 0.5f;
        mouse.press(int(std::lround(from.x)), int(std::lround(from.y)), button);
        if (!frames(1))
            return false;
        for (const Ogre::Vector2& at : {middle, to})
        {
            mouse.dragTo(int(std::lround(at.x)), int(std::lround(at.y)));
            if (!frames(1))
                return false;
        }
        mouse.release(button);
        return frames(2);
    }
    bool clickElement(const std::string& name)
    {
        Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
        if (!overlays.hasOverlayElement(name))
            return false;
        Ogre::OverlayElement& element = *overlays.getOverlayElement(name);
        const Ogre::Vector2 middle((element._getDerivedLeft() + element._getWidth() / 2.0f) * width(),
                                   (element._getDerivedTop() + element._getHeight() / 2.0f) * height());
        return press(middle, middle);
    }
    // The camera `back` south of the unit and `up` above it, looking at it.
    void lookAt(const std::string& name, float back, float up)
    {
        const Ogre::Vector3 at = unit(name).getPosition();
        look(*mGame.level->getCamera(), at + Ogre::Vector3(0.0f, up, back),
             at + Ogre::Vector3(0.0f, 0.3f * up + 10.0f, 0.0f));
    }
    Ogre::Vector2 pixelOf(const std::string& name) const
    {
        const Ogre::Vector2 place = player_hands::screenPlace(*mGame.level->getCamera(), unit(name).getPosition());
        return Ogre::Vector2(place.x * width(), place.y * height());
    }
    bool hasUnit(const std::string& name) const
    {
        return mGame.level->getUnitManager()->getUnit(name).get() != nullptr;
    }

private:
    TLUnit& unit(const std::string& name) const { return *mGame.level->getUnitManager()->getUnit(name).get(); }
    float width() const { return float(mGame.window().getWidth()); }
    float height() const { return float(mGame.window().getHeight()); }
    player_hands::WindowHands hands() const { return player_hands::WindowHands(mGame.window()); }

    StagedGame& mGame;
};

class TacticLevelCommandedCleanUp : public testing::Test
{
protected:
    void TearDown() override { TLAISupervisor::registerUnitsInPlacer = false; }
};
}

TEST_F(TacticLevelCommandedCleanUp, threeThousandCommandedStepsAndTheEndLeaveNothingTheBattleMadeInTheEngine)
{
    SKIP_WITHOUT_DISPLAY();
    StagedGame game;
    ASSERT_TRUE(game.ready()) << game.installation.log();
    const ObjectAttributeRef tree(QMCC::restoreObject(CLEANUP_BATTLE_FILE));
    ASSERT_TRUE(tree);
    Ogre::SceneManager& scene = *game.level->getSceneManager();
    const EngineCensus before(scene);
    const sample_fight::Census units;

    // Started as the program starts a battle handed over with the local
    // player deploying, every synchronised sequence from the seed.
    OgreExt::Math::buildRandTable(CLEANUP_SEED);
    QMCC::makeUniqueName(static_cast<int>(CLEANUP_SEED));
    TLPlaneUnitData::restartRackRotation();
    game.application->getInterModuleData() = tree;
    game.level->setDeployModeFlag(0, true);
    game.overviewFlies = true;
    game.activate();
    CleanUpHands hands(game);
    TacticLevelModule& level = *game.level;
    ASSERT_TRUE(hands.frames(1));
    ASSERT_TRUE(level.isDeployMode(0));
    ASSERT_NE(nullptr, theTLAreaManager) << "the map's deployment areas";

    // Space cuts the opening flight short; M folds the minimap away for the
    // placer's panels, whose button ends the deployment.
    ASSERT_TRUE(hands.tap(SDL_SCANCODE_SPACE));
    ASSERT_FALSE(level.isInterfaceDisabledByScript());
    ASSERT_TRUE(hands.tap(SDL_SCANCODE_M));
    ASSERT_TRUE(hands.clickElement(BattlePlacer::QUIT_BUTTON));
    ASSERT_FALSE(level.isDeployMode(0));
    ASSERT_TRUE(level.paused());

    // The orders, given from poses of the test's own.
    level.getCameraControllerManager()->deactivateActive();
    for (const char* name : {"Cruiser1", "Destroyer1", "TorpedoBomber1", "EnemyCruiser1", "EnemyDestroyer1"})
        ASSERT_TRUE(hands.hasUnit(name)) << name;
    hands.lookAt("Cruiser1", 900.0f, 400.0f);
    ASSERT_TRUE(hands.frames(1));
    Ogre::Vector2 low = hands.pixelOf("Cruiser1");
    Ogre::Vector2 high = low;
    low.makeFloor(hands.pixelOf("Destroyer1"));
    high.makeCeil(hands.pixelOf("Destroyer1"));
    ASSERT_TRUE(hands.press(low - Ogre::Vector2(40.0f, 30.0f), high + Ogre::Vector2(40.0f, 15.0f)));
    const auto& chosen = level.getUnitManager()->getSelection(level.getMyPlayerNum()).getMembers();
    EXPECT_EQ(2u, chosen.size()) << "the frame took both own ships";
    hands.lookAt("EnemyCruiser1", 600.0f, 150.0f);
    ASSERT_TRUE(hands.frames(1));
    ASSERT_TRUE(hands.press(hands.pixelOf("EnemyCruiser1"), hands.pixelOf("EnemyCruiser1"), SDL_BUTTON_RIGHT));
    hands.lookAt("TorpedoBomber1", 160.0f, 30.0f);
    ASSERT_TRUE(hands.frames(1));
    ASSERT_TRUE(hands.press(hands.pixelOf("TorpedoBomber1"), hands.pixelOf("TorpedoBomber1")));
    hands.lookAt("EnemyDestroyer1", 600.0f, 150.0f);
    ASSERT_TRUE(hands.frames(1));
    ASSERT_TRUE(hands.press(hands.pixelOf("EnemyDestroyer1"), hands.pixelOf("EnemyDestroyer1"), SDL_BUTTON_RIGHT));
    ASSERT_TRUE(hands.tap(SDL_SCANCODE_PAUSE));
    ASSERT_FALSE(level.paused());

    const std::int32_t left = CLEANUP_STEPS - level.getOnFrameStartedCount();
    ASSERT_TRUE(game.run(left, CLEANUP_DRAWN_EVERY));
    EXPECT_GE(level.getOnFrameStartedCount(), CLEANUP_STEPS);
    // The census sees the battle while it runs: the carrier's landing
    // rings and the rows of the placer's lists among the rest.
    const EngineCensus during(scene);
    EXPECT_EQ(1u, during.materials.count("landring_material"));
    for (const char* list : {BattlePlacer::AREAS_LIST, BattlePlacer::UNITS_LIST})
    {
        const std::string rows = std::string(list) + "/";
        EXPECT_TRUE(std::any_of(during.elements.begin(), during.elements.end(),
                                [&rows](const std::string& name) { return name.rfind(rows, 0) == 0; }))
            << list;
    }
    ASSERT_NE(nullptr, theQMIndicatorManager);

    const sample_fight::CleanEnd end = sample_fight::deactivate(game, units);
    sample_fight::expectCleanEnd(end);
    EXPECT_EQ(std::vector<std::string>{}, sample_fight::errorLines(end.log));
    EXPECT_EQ(nullptr, theTLAreaManager) << "the deployment areas went with the battle";
    EXPECT_EQ(nullptr, theQMIndicatorManager) << "the markers went with the battle";
    EXPECT_EQ(nullptr, theTLCameraControllerManager) << "the camera paths went with the battle";
    EngineCensus after(scene);
    battle_census::forgetKeptMaterials(after, before);
    EXPECT_EQ("", after.newSince(before));
}

// The later hours of the commanded sample battle: the island marked by the
// bombs that struck it, the statistics window after the enemy lost a
// destroyer to a torpedo and the cruiser to a missile, and a battle saved
// midway that goes on alike once loaded.  The weapons are released by the
// units that carry them, from places the test picks, so that each window
// run stays short.  Pictures go to $QM_COMMANDED_BATTLE_PICTURES.

#include "TLCommandedBattle.h"
#include "TLSaveResume.h"

#include "BattlePlacer.h"
#include "TLAirUnit.h"
#include "TLCameraControllerManager.h"
#include "TLCraterManager.h"
#include "TLExplosionManager.h"
#include "TLMissileUnit.h"
#include "TLStatisticsWindow.h"
#include "TLTerrainManager.h"

#include "OgreExt/CursorOverlay.h"
#include "OgreExt/GuiManager.h"

#include <OgreEntity.h>
#include <OgreOverlay.h>
#include <OgreOverlayManager.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
constexpr std::uint32_t LATER_SEED = 0x3E71A0C5u;
const char* const LATER_BATTLE_FILE = QM_DATA_DIR "/modules/tl/sampleCommandedBattle.xml";

float laterBrightness(const Ogre::ColourValue& colour) { return colour.r + colour.g + colour.b; }

Ogre::OverlayElement* laterElement(const std::string& name)
{
    Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
    return overlays.hasOverlayElement(name) ? overlays.getOverlayElement(name) : nullptr;
}

// Steps of the battle, every tenth frame drawn, until `done` says so; false
// when it did not within `count` or the loop ended.
template <typename Done>
bool laterRunUntil(CommandedBattle& battle, int count, Done done)
{
    for (int i = 1; i <= count; ++i)
    {
        if (!(i % 10 == 0 ? battle.game.frame() : battle.game.step()))
            return false;
        if (done())
            return true;
    }
    return false;
}

// The aircraft put `distance` short of the target on the side away from
// the other ship, `height` above the target's centre, level and nose on:
// what it releases now runs or flies at the target, with the other ship
// behind it.
void laterLineUp(TLUnit& plane, const TLUnit& target, const TLUnit& other, float distance, float height)
{
    Ogre::Vector3 away = target.getPosition() - other.getPosition();
    away.y = 0.0f;
    away.normalise();
    plane.setPosition(target.getPosition() + away * distance + Ogre::Vector3(0.0f, height, 0.0f));
    plane.getSceneNode()->setOrientation(Ogre::Vector3::UNIT_X.getRotationTo(-away, Ogre::Vector3::UNIT_Y));
}

// The units of the battle that `pick` takes, by name.
template <typename Pick>
std::vector<std::string> laterUnitsWhere(const CommandedBattle& battle, Pick pick)
{
    std::vector<std::string> names;
    for (TLUnit* unit : battle.game.level->getUnitManager()->getUnitsInNameOrder())
        if (unit != nullptr && pick(*unit))
            names.push_back(unit->Name);
    return names;
}

bool laterGone(const CommandedBattle& battle, const std::string& name)
{
    return !battle.hasUnit(name) || battle.unit(name).isDead();
}
}

// Bombs of the two bombers strike the island's western slope: where each
// struck, a dark crater lies on the green ground.
TEST(TacticLevelCommandedLaterSteps, bombsThatStruckTheIslandLeaveDarkCratersOnItsGround)
{
    SKIP_WITHOUT_DISPLAY();
    CommandedBattle battle(LATER_SEED);
    ASSERT_TRUE(battle.game.ready()) << battle.game.installation.log();
    ASSERT_TRUE(battle.started()) << battle.game.installation.log();
    TacticLevelModule& level = *battle.game.level;
    TLCraterManager* craters = level.getCraterManager();
    ASSERT_NE(nullptr, craters) << "the staged configuration shows craters";
    const TLTerrainManager& terrain = *level.getTerrainManager();

    // Two points of the slope west of the plateau, well apart, each the
    // first going west that lies 40 below the plateau.
    std::vector<Ogre::Vector3> targets;
    for (const float z : {-70.0f, 70.0f})
    {
        Ogre::Vector3 point(PLATEAU.x, 0.0f, z);
        while (terrain.getHeight(point.x, point.z) > PLATEAU.y - 40.0f && point.x > -4000.0f)
            point.x -= 2.0f;
        point.y = terrain.getHeight(point.x, point.z);
        ASSERT_GT(point.y, 0.0f) << "the slope is land";
        targets.push_back(point);
    }
    const std::size_t before = craters->getCraters().size();
    const char* const bombers[] = {"Bomber1", "Bomber2"};
    for (std::size_t k = 0; k < targets.size(); ++k)
    {
        SCOPED_TRACE(bombers[k]);
        auto* bomber = dynamic_cast<TLAirUnit*>(&battle.unit(bombers[k]));
        ASSERT_NE(nullptr, bomber);
        const std::vector<std::string> aboard = laterUnitsWhere(battle, [](const TLUnit&) { return true; });
        bomber->dropBomb();
        const std::vector<std::string> bombs = laterUnitsWhere(battle, [&](const TLUnit& unit) {
            return (unit.Flags & TLUnit::UF_DROPPED_ROUND) != 0
                   && std::find(aboard.begin(), aboard.end(), unit.Name) == aboard.end();
        });
        ASSERT_FALSE(bombs.empty()) << "the bomber released no bomb";
        // Each bomb falls from close over its point, so that it strikes there.
        for (const std::string& bomb : bombs)
        {
            battle.unit(bomb).setPosition(targets[k] + Ogre::Vector3(0.0f, 30.0f, 0.0f));
            battle.unit(bomb).Speed = Ogre::Vector3::ZERO;
        }
    }
    ASSERT_TRUE(laterRunUntil(battle, 600, [&] { return craters->getCraters().size() >= before + targets.size(); }))
        << craters->getCraters().size() - before << " craters";
    // Until the last has faded in and the smoke of the blasts has cleared
    // off them.
    const Ogre::Entity* last = craters->getCraters().back();
    ASSERT_TRUE(laterRunUntil(battle, 1500, [&] {
        return TLCraterManager::getTimeObject(last)->age >= 10 && level.getExplosionManager()->getExplosions().empty();
    }));

    // Each strike's crater, the one nearest its point.
    std::vector<Ogre::Vector3> blots;
    for (const Ogre::Vector3& target : targets)
    {
        Ogre::Vector3 nearest(1e9f, 0.0f, 0.0f);
        for (const Ogre::Entity* crater : craters->getCraters())
        {
            const Ogre::Vector3 at = crater->getParentSceneNode()->getPosition();
            if (at.squaredDistance(target) < nearest.squaredDistance(target))
                nearest = at;
        }
        EXPECT_LT(nearest.distance(target), 40.0f) << "no crater where the bomb struck " << target;
        blots.push_back(nearest);
    }

    OgreExt::CursorOverlay::getSingletonPtr()->getOverlay()->hide();
    level.getCameraControllerManager()->deactivateActive();
    Ogre::Camera& camera = *level.getCamera();
    const Ogre::Vector3 middle = (blots[0] + blots[1]) * 0.5f;
    look(camera, middle + Ogre::Vector3(250.0f, 500.0f, 0.0f), middle);
    ASSERT_TRUE(battle.frames(1));
    const Frame seen(battle.game.window());
    battle.keep("commanded_craters");
    for (std::size_t k = 0; k < blots.size(); ++k)
    {
        const Ogre::Vector3 centre = blots[k];
        const float aside = k == 0 ? -40.0f : 40.0f;
        const Ogre::Vector3 ground(centre.x, terrain.getHeight(centre.x, centre.z + aside), centre.z + aside);
        const Ogre::ColourValue blot = seen.at(camera, centre);
        const Ogre::ColourValue around = seen.at(camera, ground);
        EXPECT_TRUE(around.g > around.r && around.g > around.b) << "the ground beside crater " << k << " shows "
                                                                << around;
        EXPECT_LT(laterBrightness(blot), 0.5f * laterBrightness(around)) << "crater " << k << " shows " << blot;
    }
    EXPECT_LE(seen.largestColourShare(), 0.6);
    battle.game.deactivate();
}

namespace
{
// The planner's battle for the island, its deployment left by the placer's
// button as the player leaves it: the battle stands paused.
class TacticLevelCommandedLaterStatistics : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(battle.game.ready()) << battle.game.installation.log();
        ASSERT_TRUE(battle.started()) << battle.game.installation.log();
        TacticLevelModule& level = *battle.game.level;
        ASSERT_TRUE(battle.hold({SDL_SCANCODE_SPACE}, 2));
        ASSERT_TRUE(battle.letGo({SDL_SCANCODE_SPACE}, 2));
        ASSERT_TRUE(battle.hold({SDL_SCANCODE_M}, 1));
        ASSERT_TRUE(battle.letGo({SDL_SCANCODE_M}, 2));
        Ogre::OverlayElement* quit = laterElement(BattlePlacer::QUIT_BUTTON);
        ASSERT_NE(nullptr, quit);
        ASSERT_TRUE(battle.click(battle.middleOf(*quit)));
        ASSERT_FALSE(level.isDeployMode(0));
        ASSERT_TRUE(level.paused());
        for (const char* name : {"TorpedoBomber1", "Guided1", "Rockets1", "EnemyDestroyer1", "EnemyCruiser1", "Scout1"})
            ASSERT_TRUE(battle.hasUnit(name)) << name;
    }

    TLAirUnit& plane(const std::string& name) const { return dynamic_cast<TLAirUnit&>(battle.unit(name)); }
    // The Pause key, pressed and let go.
    bool togglePause() { return battle.hold({SDL_SCANCODE_PAUSE}, 1) && battle.letGo({SDL_SCANCODE_PAUSE}, 1); }
    static std::string caption(const char* name)
    {
        Ogre::OverlayElement* shown = laterElement(name);
        return shown != nullptr ? std::string(shown->getCaption().asUTF8()) : std::string();
    }

    CommandedBattle battle{LATER_SEED, ObjectAttributeRef(QMCC::restoreObject(LATER_BATTLE_FILE))};
};
}

TEST_F(TacticLevelCommandedLaterStatistics, f11NamesTheDestroyerSunkByATorpedoAndTheCruiserByAMissileAndOkGoesOn)
{
    TacticLevelModule& level = *battle.game.level;
    ASSERT_TRUE(togglePause());
    ASSERT_FALSE(level.paused());
    ASSERT_TRUE(battle.frames(1));
    // Both enemy ships near their end: one hit of each weapon sinks them.
    // Set once the battle runs: leaving the deployment's pause restores
    // every unit's health.
    TLUnit& destroyer = battle.unit("EnemyDestroyer1");
    TLUnit& cruiser = battle.unit("EnemyCruiser1");
    destroyer.setHealthFraction(0.001f);
    cruiser.setHealthFraction(0.00001f);

    // The torpedo bomber low over the water 350 short of the destroyer, nose
    // on from the side away from the cruiser: its torpedo runs into the
    // destroyer.
    TLAirUnit& bomber = plane("TorpedoBomber1");
    laterLineUp(bomber, destroyer, cruiser, 350.0f, 25.0f);
    bomber.launchAmmo();
    ASSERT_FALSE(laterUnitsWhere(battle, [](const TLUnit& unit) { return (unit.Flags & TLUnit::UF_TORPEDO) != 0; })
                     .empty())
        << "the bomber dropped no torpedo";
    // The guided-missile aircraft launches at the cruiser; the missile's
    // flight is left out (launched from low and close, it falls short of
    // the hull): it bursts at the cruiser as it does when it gets there.
    TLAirUnit& launcher = plane("Guided1");
    laterLineUp(launcher, cruiser, destroyer, 300.0f, 8.0f);
    launcher.Target = &cruiser;
    launcher.TimeToReloadAARocket = -1;
    launcher.launchMissileAtTarget();
    const std::vector<std::string> missiles = laterUnitsWhere(battle, [&](const TLUnit& unit) {
        return (unit.Flags & TLUnit::UF_MISSILE) != 0 && unit.UnitWhoThrowBombUnit == &launcher;
    });
    ASSERT_EQ(1u, missiles.size()) << "the aircraft launched no missile";
    auto* missile = dynamic_cast<TLMissileUnit*>(&battle.unit(missiles.front()));
    ASSERT_NE(nullptr, missile);
    missile->setPosition(cruiser.getPosition() + Ogre::Vector3(0.0f, 6.0f, 0.0f));
    missile->launchAt(&cruiser);
    missile->makeDamage(0, "MissileExplosion", -1.0f);

    ASSERT_TRUE(laterRunUntil(battle, 1500, [&] {
        return laterGone(battle, "EnemyDestroyer1") && laterGone(battle, "EnemyCruiser1");
    })) << "the destroyer " << (laterGone(battle, "EnemyDestroyer1") ? "sank" : "floats") << ", the cruiser "
        << (laterGone(battle, "EnemyCruiser1") ? "sank" : "floats");

    ASSERT_NE(nullptr, theTLStatisticsWindow);
    ASSERT_TRUE(battle.hold({SDL_SCANCODE_F11}, 1));
    ASSERT_TRUE(battle.letGo({SDL_SCANCODE_F11}));
    ASSERT_TRUE(theTLStatisticsWindow->isShown());
    battle.keep("commanded_statistics_after_the_sinkings");
    EXPECT_LE(Frame(battle.game.window()).largestColourShare(), 0.6);
    const std::string enemy = caption(TLStatisticsWindow::ENEMY_LOSSES);
    const std::string own = caption(TLStatisticsWindow::PLAYER_LOSSES);
    EXPECT_NE(std::string::npos, enemy.find("Ships lost: 2\n")) << enemy;
    EXPECT_NE(std::string::npos, enemy.find("destroyer \"SampleDestroyer, destroyer\" by a torpedo.\n")) << enemy;
    EXPECT_NE(std::string::npos, enemy.find("cruiser \"SampleCruiser, cruiser\" by a missile.\n")) << enemy;
    EXPECT_NE(std::string::npos, own.find("Ships lost: 0\n")) << own;
    EXPECT_EQ(std::string::npos, own.find("by a")) << "the own text names no cause: " << own;

    Ogre::OverlayElement* ok = laterElement(TLStatisticsWindow::OK_BUTTON);
    ASSERT_NE(nullptr, ok);
    ASSERT_TRUE(battle.click(battle.middleOf(*ok)));
    EXPECT_FALSE(theTLStatisticsWindow->isShown());
    const std::int32_t steps = level.getOnFrameStartedCount();
    ASSERT_TRUE(battle.frames(3));
    EXPECT_GT(level.getOnFrameStartedCount(), steps) << "the battle goes on";
    battle.game.deactivate();
}

namespace
{
constexpr std::int32_t LATER_SAVE_STEP = 2000;
constexpr std::int32_t LATER_LAST_STEP = 3000;

struct LaterSavedRun
{
    ObjectAttributeRef section;
    std::int32_t step = 0;
    save_resume::StepDigests digests;
};

// The player's hands on both own ships: framed, sent south-east by a right
// click on the sea and stopped by the action panel's button; then the
// battle runs to the save and on to the end of the comparison.
LaterSavedRun laterCommandAndSave()
{
    LaterSavedRun run;
    CommandedBattle battle(LATER_SEED);
    if (!battle.started())
    {
        ADD_FAILURE() << battle.game.installation.log();
        return run;
    }
    TacticLevelModule& level = *battle.game.level;
    save_resume::watchSteps(battle.game, run.digests);
    EXPECT_TRUE(battle.frameUnits({"Cruiser1", "Destroyer1"}));
    const Ogre::Vector3 sea = battle.unit("Cruiser1").getPosition() + Ogre::Vector3(500.0f, 0.0f, 500.0f);
    EXPECT_TRUE(battle.click(battle.pixelOf(sea), SDL_BUTTON_RIGHT));
    EXPECT_TRUE(save_resume::runUntil(battle.game, 300));
    OgreExt::ButtonGuiElement* stop = player_hands::actionButton(level, "Stop");
    EXPECT_NE(nullptr, stop);
    if (stop != nullptr)
    {
        EXPECT_TRUE(battle.click(battle.middleOf(*stop->getOverlayElement())));
    }
    EXPECT_TRUE(save_resume::runUntil(battle.game, LATER_SAVE_STEP));
    run.section = level.saveAll();
    run.step = level.getOnFrameStartedCount();
    EXPECT_TRUE(save_resume::runUntil(battle.game, LATER_LAST_STEP));
    battle.game.deactivate();
    return run;
}
}

TEST(TacticLevelCommandedLaterSteps, aCommandedBattleSavedAtStepTwoThousandAndLoadedGoesOnAlike)
{
    SKIP_WITHOUT_DISPLAY();
    const LaterSavedRun saved = laterCommandAndSave();
    ASSERT_TRUE(saved.section);
    ASSERT_GE(saved.step, LATER_SAVE_STEP);
    StagedGame game;
    ASSERT_TRUE(game.ready()) << game.installation.log();
    save_resume::activateFromSave(game, saved.section);
    ASSERT_EQ(saved.step, game.level->getOnFrameStartedCount());
    save_resume::StepDigests loaded;
    save_resume::watchSteps(game, loaded);
    EXPECT_TRUE(save_resume::runUntil(game, LATER_LAST_STEP));
    save_resume::expectSameSteps(saved.digests, loaded, saved.step, LATER_LAST_STEP);
    game.deactivate();
}

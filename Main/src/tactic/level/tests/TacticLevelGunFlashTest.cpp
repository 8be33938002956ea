// What the sample cruiser shows of its guns and masts in the sample battle:
// the flash at the muzzle of a gun that fires, and the aerial on the mast
// and the searchlight on the bridge of its radar variant turning.  Drawn in
// a real window and probed where the parts stand.

#include "TLSampleFightSupport.h"

#include "AINode.h"
#include "TLAISupervisor.h"
#include "TLCannonUnit.h"
#include "TLRadarUnit.h"
#include "TLUnitGunFlash.h"
#include "OgreExt/VisibilityFlags.h"

#include <OgreRenderWindow.h>
#include <OgreViewport.h>
#include <OgreSceneNode.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

// Named apart: the test programs compile their sources in batches, beside
// the sample fight's own helpers.
namespace cruiser_view
{
using namespace sample_fight;

// From 42 and 45 no gun of the cruiser has an aircraft in reach before the
// last step watched.
constexpr std::uint32_t SEED = 43;
// The fighters have met over the ships long before.
constexpr std::int32_t LAST_WATCHED_STEP = 3000;

bool onShip(const TLUnit& unit, const std::string& ship)
{
    const TLUnit* top = unit.getTopParent();
    return top != nullptr && top->Name == ship && !top->isDead();
}

bool flashShown(const TLUnit& gun)
{
    for (const auto& [name, flash] : gun.GunFlashes)
        if (flash->isShown())
            return true;
    return false;
}

// An anti-aircraft gun of the cruiser that has an aircraft to fire at.
TLUnit* engagedGun(TLUnitManager& units)
{
    for (const auto& [name, unit] : units.getUnits())
        if (unit->TemplateName == "sample_aa" && onShip(*unit, "Cruiser1") && !unit->isDead() &&
            unit->Target != nullptr)
            return unit.get();
    return nullptr;
}

// What is left of the cruiser, for a failure's message.
std::string describeCruiser(TLUnitManager& units)
{
    const TLUnitRef cruiser = units.getUnit("Cruiser1");
    if (!cruiser)
        return "gone";
    std::string parts = cruiser->isDead() ? "dead:" : "alive:";
    for (const auto& [name, unit] : units.getUnits())
        if (unit->getTopParent() == cruiser.get())
            parts += " " + unit->TemplateName + (unit->isDead() ? "(dead)" : "");
    return parts;
}

// Where the middle of the gun's flash stands: the flash reaches 9.6 along
// the gun from its muzzle, 2.5 out and 0.6 up.
Ogre::Vector3 flashPoint(TLUnit& gun)
{
    if (!gun.GunFlashes.empty())
    {
        const Ogre::SceneNode* flash = gun.GunFlashes.begin()->second->getNode();
        return flash->_getDerivedPosition() + flash->_getDerivedOrientation() * Ogre::Vector3(4.8f, 0, 0);
    }
    const Ogre::SceneNode* node = gun.getSceneNode();
    return node->_getDerivedPosition() + node->_getDerivedOrientation() * Ogre::Vector3(7.3f, 0.6f, 0);
}

// From the side of the gun and above, close enough that the flash covers
// many pixels.
void lookAtMuzzle(Ogre::Camera& camera, TLUnit& gun)
{
    const Ogre::Vector3 at = flashPoint(gun);
    const Ogre::Vector3 side = gun.getSceneNode()->_getDerivedOrientation() * Ogre::Vector3::UNIT_Z;
    look(camera, at + side * 30.0f + Ogre::Vector3(0, 12, 0), at);
}

// The cruiser's turrets throw their rounds, which their launch effect shows;
// its anti-aircraft guns fire bursts, which their flashes show.  Each frame
// is drawn while one of them has an aircraft to fire at, and stepped
// without drawing while none has.
TEST(TacticLevelGunFlash, theCruisersGunShowsItsFlashInTheFrameOfItsBurst)
{
    SKIP_WITHOUT_DISPLAY();
    SampleBattleRun battle(SEED);
    ASSERT_TRUE(battle.started());
    StagedGame& game = battle.game;
    TLUnitManager& units = *game.level->getUnitManager();
    Ogre::Camera& camera = *game.level->getCamera();
    showModelsAlone(camera);
    std::optional<Frame> previous;
    TLUnit* watched = nullptr;
    bool seen = false;
    while (!seen && game.level->getOnFrameStartedCount() < LAST_WATCHED_STEP)
    {
        TLUnit* gun = engagedGun(units);
        if (gun != watched)
            previous.reset();
        watched = gun;
        if (gun == nullptr)
        {
            ASSERT_TRUE(game.step());
            continue;
        }
        lookAtMuzzle(camera, *gun);
        const bool shownBefore = flashShown(*gun);
        ASSERT_TRUE(game.frame());
        Frame now(game.window());
        if (previous && !shownBefore && flashShown(*gun))
        {
            seen = true;
            const Ogre::Vector3 at = flashPoint(*gun);
            const Ogre::ColourValue before = previous->at(camera, at);
            const Ogre::ColourValue after = now.at(camera, at);
            EXPECT_FALSE(shows(after, before)) << "the flash is not drawn at step "
                                               << game.level->getOnFrameStartedCount();
            // The flash adds its light to what is behind it.
            EXPECT_GT(after.r + after.g + after.b, before.r + before.g + before.b + 0.3f) << before << " " << after;
            game.window().writeContentsToFile(picturePath(game, "gun_flash.png"));
        }
        previous.emplace(std::move(now));
    }
    EXPECT_TRUE(seen) << "no gun of the cruiser fired by step " << LAST_WATCHED_STEP << ": " << describeCruiser(units);
    expectCleanEnd(battle.end());
}

TEST(TacticLevelGunFlash, theCruisersAerialAndSearchlightTurnWhereTheyAreSeen)
{
    SKIP_WITHOUT_DISPLAY();
    SampleBattleRun battle(SEED);
    ASSERT_TRUE(battle.started());
    StagedGame& game = battle.game;
    ASSERT_TRUE(game.frame());
    // The sample cruiser as its radar variant carries it, beside the battle's.
    TLAISupervisor::createDefaultUnitModification("RadarCruiser", "SampleCruiser", 0,
                                                  appendNewAINode(game.level->getPlayerData(0).aiRoots),
                                                  Ogre::Vector3(3000, 0, -1300), false, "Ships.SampleCruiser.Radar", "");
    ASSERT_TRUE(game.frame());
    struct Case
    {
        const char* templateName;
        // A point on top of the part near its end, in its own frame.
        Ogre::Vector3 end;
        Ogre::ColourValue colour;
        // Steps of a quarter turn.
        std::int32_t quarterTurn;
        const char* picture;
    };
    const Case cases[] = {
        {"sample_radar", Ogre::Vector3(0, 1.5f, 2.5f), Ogre::ColourValue(0.15f, 0.15f, 0.15f), 79, "aerial.png"},
        {"sample_searchlight", Ogre::Vector3(1.0f, 1.2f, 0), Ogre::ColourValue(0.3f, 0.32f, 0.35f), 90,
         "searchlight.png"},
    };
    TLUnitManager& units = *game.level->getUnitManager();
    Ogre::Camera& camera = *game.level->getCamera();
    showModelsAlone(camera);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.templateName);
        TLUnit* part = nullptr;
        for (const auto& [name, unit] : units.getUnits())
            if (unit->TemplateName == c.templateName && onShip(*unit, "RadarCruiser"))
                part = unit.get();
        ASSERT_NE(nullptr, part);
        // The point is kept in the ship's frame: first it shows the part,
        // then, a quarter turn later, the deck below.
        const Ogre::SceneNode* node = part->getSceneNode();
        const Ogre::SceneNode* ship = node->getParentSceneNode();
        const Ogre::Vector3 onShip = node->getPosition() + node->getOrientation() * c.end;
        const auto point = [ship, onShip] { return ship->_getDerivedPosition() + ship->_getDerivedOrientation() * onShip; };
        lookDownOn(camera, point(), 40.0f);
        ASSERT_TRUE(game.frame());
        const Ogre::Quaternion start = node->getOrientation();
        EXPECT_TRUE(shows(Frame(game.window()).at(camera, point()), c.colour));
        const std::int32_t from = game.level->getOnFrameStartedCount();
        while (game.level->getOnFrameStartedCount() < from + c.quarterTurn)
            ASSERT_TRUE(game.step());
        lookDownOn(camera, point(), 40.0f);
        ASSERT_TRUE(game.frame());
        EXPECT_GT(std::abs((start.Inverse() * node->getOrientation()).getYaw().valueRadians()), 1.4f);
        EXPECT_FALSE(shows(Frame(game.window()).at(camera, point()), c.colour));
        game.window().writeContentsToFile(picturePath(game, c.picture));
    }
    EXPECT_EQ(TLRadarUnit::ENEMY_SIGHT, units.getUnit("RadarCruiser")->EnemyVisibilityRange);
    expectCleanEnd(battle.end());
}
}

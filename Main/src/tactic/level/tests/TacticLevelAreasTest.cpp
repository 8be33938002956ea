// Areas in the staged sample battle: the map's battle zone and the units
// that retreat across it, an area a script makes and colours, the debug key
// that fills the zone, and what the battle leaves when it ends.

#include "StagedGame.h"
#include "TLPlayerInterface.h"
#include "TLSceneChecks.h"

#include "ScriptManager.h"
#include "TLAirUnit.h"
#include "TLArea.h"
#include "TLAreaAppearance.h"
#include "TLAreaManager.h"
#include "TLShip.h"
#include "TLUnitManager.h"

#include "OgreExt/CursorOverlay.h"

#include <OgreOverlay.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace
{
const float ZONE_HALF_SIZE = 12000.0f;

class TacticLevelAreasTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(game.ready()) << game.installation.log();
        ASSERT_TRUE(game.startSampleMission());
    }

    int run(const std::string& code) const
    {
        return ScriptManager::getSingleton().getCurrentContext()->doString(code);
    }
    TLUnit* unit(const std::string& name) const { return game.level->getUnitManager()->getUnit(name).get(); }
    // Counts the scene's nodes whose names begin with the prefix, at any depth.
    static int nodesNamed(const Ogre::Node& node, const std::string& prefix)
    {
        int count = node.getName().compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        for (const Ogre::Node* child : node.getChildren())
            count += nodesNamed(*child, prefix);
        return count;
    }
    // The colour of the pixel where the point shows, a frame after the
    // world was held still.
    Ogre::ColourValue seen(const Ogre::Vector3& point)
    {
        EXPECT_TRUE(game.frame());
        return Frame(game.window()).at(*game.level->getCamera(), point);
    }

    StagedGame game;
};

::testing::AssertionResult near(const Ogre::Vector3& expected, const Ogre::Vector3& actual)
{
    if (expected.distance(actual) < 0.01f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " instead of " << expected;
}
}

TEST_F(TacticLevelAreasTest, theSampleMapBoundsTheBattleWithItsZone)
{
    TLArea* zone = game.level->getBattleZone();
    ASSERT_NE(nullptr, zone);
    EXPECT_EQ(theTLAreaManager->getArea("BattleZone"), zone);
    EXPECT_EQ("Rectangular", zone->getType());
    EXPECT_EQ("Invisible", zone->getAppearance()->getType());
    float width = 0.0f;
    float depth = 0.0f;
    zone->getDimensions(width, depth);
    EXPECT_EQ(2.0f * ZONE_HALF_SIZE, width);
    EXPECT_EQ(2.0f * ZONE_HALF_SIZE, depth);

    const TLUnitHost& host = *game.level;
    Ogre::Vector3 exit;
    ASSERT_TRUE(host.getBattleZoneExitPoint(Ogre::Vector3(0, 0, -3), exit));
    EXPECT_TRUE(near({0, 0, -ZONE_HALF_SIZE - 1.0f}, exit));
    ASSERT_TRUE(host.getBattleAreaBorderPoint(Ogre::Vector3(1000, 300, -500), exit));
    EXPECT_TRUE(near({ZONE_HALF_SIZE + 1.0f, 300, -500}, exit));
    EXPECT_FALSE(host.isOutsideBattleArea(Ogre::Vector3(11999, 500, 0)));
    EXPECT_TRUE(host.isOutsideBattleArea(Ogre::Vector3(0, 500, -12000)));
}

TEST_F(TacticLevelAreasTest, retreatingUnitsHeadForTheZonesBorder)
{
    game.level->setAttackersWithdrawingDirection(Ogre::Vector3(1, 0, 0));
    auto* ship = dynamic_cast<TLShip*>(unit("Cruiser1"));
    auto* plane = dynamic_cast<TLAirUnit*>(unit("Fighter1"));
    ASSERT_NE(nullptr, ship);
    ASSERT_NE(nullptr, plane);
    const Ogre::Vector3 planeAt = plane->getPosition();
    ship->retreat();
    plane->retreat();
    EXPECT_NE(0u, ship->Flags & TLUnit::UF_RETREATING);
    ASSERT_FALSE(ship->CurTargetPoints.empty());
    // The ship leaves along the attackers' way out, one unit past the border.
    EXPECT_NEAR(ZONE_HALF_SIZE + 1.0f, ship->CurTargetPoints.back().x, 0.01f);
    EXPECT_NEAR(0.0f, ship->CurTargetPoints.back().z, 0.01f);
    // The aircraft across the side nearest to it.
    EXPECT_NE(0u, plane->Flags & TLUnit::UF_RETREATING);
    const Ogre::Vector3 border = game.level->getBattleZone()->getNearestOutsidePoint(planeAt, 1.0f);
    EXPECT_NEAR(border.x, plane->TargetPos.x, 0.01f);
    EXPECT_NEAR(border.z, plane->TargetPos.z, 0.01f);
    EXPECT_GE(std::max(std::abs(plane->TargetPos.x), std::abs(plane->TargetPos.z)), ZONE_HALF_SIZE + 1.0f - 0.01f);
}

TEST_F(TacticLevelAreasTest, aScriptsSolidCircleIsBlendedOverTheSea)
{
    game.level->sendSetPause(true);
    OgreExt::CursorOverlay::getSingletonPtr()->getOverlay()->hide();
    Ogre::Camera& camera = *game.level->getCamera();
    // Open sea east of the island, looked at from a ship's bridge: the
    // horizon halves the window, the circle lies below it, and 800 units
    // beyond its far side the sea is plain.
    const Ogre::Vector3 centre(7000.0f, 0.0f, 2000.0f);
    const Ogre::Vector3 height(0.0f, 300.0f, 0.0f);
    look(camera, centre + height + Ogre::Vector3(0.0f, 0.0f, 2500.0f), centre + height);
    const Ogre::Vector3 outside = centre + Ogre::Vector3(0.0f, 0.0f, -1400.0f);
    const Ogre::ColourValue seaAtCentre = seen(centre);
    const Ogre::ColourValue seaOutside = seen(outside);
    ASSERT_TRUE(shows(seaAtCentre, SEA_COLOUR));

    ASSERT_EQ(0, run("mark = tl_create_area ('Mark', 'Circular', 'Solid')\n"
                     "mark:set_dimensions (600, 32)\n"
                     "mark:set_position (7000, 2000)\n"
                     "mark:get_appearance ():set_colour (1, 0, 1, 0.6)"));
    theTLAreaManager->getArea("Mark")->setVisible(true);
    ASSERT_TRUE(game.frame());
    const Frame shown(game.window());
    const char* wanted = std::getenv("QM_AREA_PICTURE");
    game.window().writeContentsToFile(wanted != nullptr ? wanted : game.installation.path("area.png").string());
    const Ogre::ColourValue magenta(1.0f, 0.0f, 1.0f);
    EXPECT_TRUE(shows(shown.at(camera, centre), magenta * 0.6f + seaAtCentre * 0.4f));
    EXPECT_TRUE(shows(shown.at(camera, outside), seaOutside));
    EXPECT_LE(shown.largestColourShare(), 0.6);
}

TEST_F(TacticLevelAreasTest, theDebugKeyFillsTheBattleZoneAndEmptiesItAgain)
{
    game.level->sendSetPause(true);
    OgreExt::CursorOverlay::getSingletonPtr()->getOverlay()->hide();
    Ogre::Camera& camera = *game.level->getCamera();
    const Ogre::Vector3 sea(-7000.0f, 0.0f, -7000.0f);
    lookDownOn(camera, sea, 3000.0f);
    const Ogre::ColourValue before = seen(sea);
    ASSERT_TRUE(shows(before, SEA_COLOUR));
    const player_hands::WindowHands hands(game.window());
    const auto pressOnce = [&] {
        hands.hold({SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_Z});
        EXPECT_TRUE(game.frame());
        hands.letGo({SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_Z});
        EXPECT_TRUE(game.frame());
    };

    // Without debug controls the key does nothing.
    pressOnce();
    EXPECT_EQ(nullptr, theTLAreaManager->getArea("DebugBZ"));

    game.level->setDebugControlUnits(true);
    pressOnce();
    const TLArea* filled = theTLAreaManager->getArea("DebugBZ");
    ASSERT_NE(nullptr, filled);
    EXPECT_TRUE(filled->isVisible());
    EXPECT_EQ("Rectangular", filled->getType());
    EXPECT_FALSE(shows(seen(sea), before));
    const char* wanted = std::getenv("QM_DEBUG_ZONE_PICTURE");
    game.window().writeContentsToFile(wanted != nullptr ? wanted
                                                        : game.installation.path("debug_zone.png").string());

    pressOnce();
    EXPECT_FALSE(filled->isVisible());
    EXPECT_TRUE(shows(seen(sea), before));
}

TEST_F(TacticLevelAreasTest, theBattleEndsWithoutAnAreaNode)
{
    ASSERT_EQ(0, run("tl_create_area ('Left', 'Rectangular', 'Outlined')"));
    Ogre::SceneManager* scene = game.level->getSceneManager();
    EXPECT_EQ(1, nodesNamed(*scene->getRootSceneNode(), "TLAreaManager"));
    // The map's battle zone, landing zone, two deployment areas and the two
    // network players' areas, and the script's.
    EXPECT_EQ(7, nodesNamed(*scene->getRootSceneNode(), "TLArea_"));
    game.deactivate();
    EXPECT_EQ(nullptr, theTLAreaManager);
    EXPECT_EQ(nullptr, game.level->getBattleZone());
    EXPECT_EQ(0, nodesNamed(*scene->getRootSceneNode(), "TLArea"));
    EXPECT_TRUE(sceneIsEmpty(*scene));
    // A second battle makes its manager and zone afresh.
    game.level->setMapToLoad("sample_isle");
    game.activate();
    ASSERT_TRUE(game.frame());
    EXPECT_NE(nullptr, game.level->getBattleZone());
    EXPECT_EQ(nullptr, theTLAreaManager->getArea("Left"));
}

// The staged sample battle as the player sees his orders: the cruiser
// clicked through the window system and sent to a point of the sea with a
// right click shows the green line of its course, and once its guns lay on
// an enemy ship their aim lines; a fighter seen close shows its number.

#include "StagedScriptFixture.h"
#include "TLPlayerInterface.h"
#include "TLSceneChecks.h"

#include "TLAirUnit.h"
#include "TLShip.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "WidePolyline.h"

#include "OgreExt/CursorOverlay.h"

#include <OgreCamera.h>
#include <OgreOverlay.h>
#include <OgreRenderWindow.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

namespace
{
// The move line, half see-through green over the sea.
bool courseGreen(const Ogre::ColourValue& seen)
{
    return seen.g > seen.r + 0.2f && seen.g > seen.b + 0.15f;
}
// An aim line at a ship: opaque orange; at an aircraft: yellow.
bool aimOrangeOrYellow(const Ogre::ColourValue& seen)
{
    return seen.r > 0.85f && seen.g > 0.65f && seen.b < 0.65f;
}

class TacticLevelOrderLinesTest : public StagedScriptFixture
{
protected:
    void SetUp() override
    {
        StagedScriptFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        game.level->sendSetPause(true);
        OgreExt::CursorOverlay::getSingletonPtr()->getOverlay()->hide();
        ASSERT_TRUE(game.frame());
    }
    TLUnitManager& units() const { return *game.level->getUnitManager(); }
    Ogre::Camera& camera() const { return *game.level->getCamera(); }
    Ogre::Vector2 pixelOf(const Ogre::Vector3& point) const
    {
        const Ogre::Vector2 place = player_hands::screenPlace(camera(), point);
        return Ogre::Vector2(place.x * float(game.window().getWidth()), place.y * float(game.window().getHeight()));
    }
    void clickAt(const Ogre::Vector3& point, Uint8 button) const
    {
        const Ogre::Vector2 pixel = pixelOf(point);
        player_hands::WindowHands(game.window()).click(int(std::lround(pixel.x)), int(std::lround(pixel.y)), button);
    }
    // Whether a pixel within `reach` of the point's shows the colour.
    ::testing::AssertionResult showsNear(const Frame& frame, const Ogre::Vector3& point,
                                         const std::function<bool(const Ogre::ColourValue&)>& colour,
                                         int reach = 2) const
    {
        const Ogre::Vector2 at = pixelOf(point);
        const float width = float(game.window().getWidth());
        const float height = float(game.window().getHeight());
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx)
                if (colour(frame.atScreen((at.x + float(dx) + 0.5f) / width, (at.y + float(dy) + 0.5f) / height)))
                    return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "not near " << point << " (pixel " << at << "), which shows "
                                             << frame.atScreen(at.x / width, at.y / height);
    }
    void keep(const Frame&, const std::string& name) const
    {
        const char* folder = std::getenv("QM_ORDER_LINES_PICTURES");
        game.window().writeContentsToFile(folder != nullptr ? std::string(folder) + "/" + name
                                                            : game.installation.path(name).string());
    }
    // Seen at a slant from the south, the sky above the sea: no colour
    // fills the window.
    void viewOver(const Ogre::Vector3& point) const
    {
        look(camera(), point + Ogre::Vector3(0.0f, 110.0f, 650.0f), point);
    }
    // The cruiser selected with a left click on it and sent with a right
    // click on the sea ahead, seen from above.
    TLShip* sendCruiser(const Ogre::Vector3& offset)
    {
        auto* cruiser = dynamic_cast<TLShip*>(units().getUnit("Cruiser1").get());
        if (cruiser == nullptr)
            return nullptr;
        script->run("tl_unselect_all (tl_get_my_player ())");
        viewOver(cruiser->getPosition() + offset * 0.5f);
        if (!game.frame())
            return nullptr;
        clickAt(cruiser->getPosition(), SDL_BUTTON_LEFT);
        if (!frames(2) || !cruiser->isSelected(game.level->getMyPlayerNum()))
            return nullptr;
        clickAt(cruiser->getPosition() + offset, SDL_BUTTON_RIGHT);
        // The order is a command, carried out by the battle's next step.
        game.level->sendSetPause(false);
        const bool ran = frames(2);
        game.level->sendSetPause(true);
        return ran ? cruiser : nullptr;
    }
};
}

TEST_F(TacticLevelOrderLinesTest, theCruiserSentWithTheMouseShowsItsCourseInGreen)
{
    const Ogre::Vector3 offset(0.0f, 0.0f, 400.0f);
    TLShip* cruiser = sendCruiser(offset);
    ASSERT_NE(nullptr, cruiser);
    ASSERT_FALSE(cruiser->CurTargetPoints.empty()) << "the right click gave no course";
    // Paused, the line still grows frame by frame to its full length.
    ASSERT_TRUE(frames(20));
    ASSERT_NE(nullptr, cruiser->MoveLine);
    const std::vector<Ogre::Vector3>& points = cruiser->MoveLine->getPoints();
    ASSERT_GE(points.size(), 2u);
    const Ogre::Vector3 middle = (points.front() + points[1]) * 0.5f;
    const Frame shown(game.window());
    keep(shown, "order_line.png");
    EXPECT_TRUE(showsNear(shown, middle, courseGreen));
    // Beside the course, the sea.
    EXPECT_FALSE(showsNear(shown, middle + Ogre::Vector3(60.0f, 0.0f, 0.0f), courseGreen, 0));
    EXPECT_LE(shown.largestColourShare(), 0.6);

    // Unselected, the course is no longer drawn.
    script->run("tl_unselect_all (tl_get_my_player ())");
    ASSERT_TRUE(frames(2));
    EXPECT_EQ(nullptr, cruiser->MoveLine);
    const Frame unselected(game.window());
    EXPECT_FALSE(showsNear(unselected, middle, courseGreen, 0));
}

TEST_F(TacticLevelOrderLinesTest, theSelectedCruisersGunsShowTheirAimAtAnEnemyShip)
{
    auto* cruiser = dynamic_cast<TLShip*>(units().getUnit("Cruiser1").get());
    ASSERT_NE(nullptr, cruiser);
    const Ogre::Vector3 enemyAt = cruiser->getPosition() + Ogre::Vector3(500.0f, 0.0f, 0.0f);
    script->run("tl_create_unit ('SampleDestroyer', 'Target1', " + std::to_string(enemyAt.x) + ", 0, " +
                std::to_string(enemyAt.z) + ")");
    ASSERT_TRUE(script->passed()) << script->failures();
    TLUnit* enemy = units().getUnit("Target1").get();
    ASSERT_NE(nullptr, enemy);
    enemy->setPlayerId(1, true);
    cruiser->attackUnit(enemy, true);
    script->run("tl_unselect_all (tl_get_my_player ())");
    viewOver(cruiser->getPosition() + Ogre::Vector3(250.0f, 0.0f, 0.0f));
    ASSERT_TRUE(game.frame());
    clickAt(cruiser->getPosition(), SDL_BUTTON_LEFT);
    ASSERT_TRUE(frames(2));
    ASSERT_TRUE(cruiser->isSelected(game.level->getMyPlayerNum()));
    game.level->sendSetPause(false);
    ASSERT_TRUE(frames(10));
    game.level->sendSetPause(true);
    ASSERT_TRUE(frames(2));
    ASSERT_TRUE(cruiser->hasGunLines()) << "no gun of the cruiser lays on the enemy";
    // The line of a gun laid on the enemy; near the cruiser its course and
    // its attack line run over it, half see-through.
    const auto laid = std::find_if(cruiser->GunLines.begin(), cruiser->GunLines.end(),
                                   [&](const TLUnit::GunLineRecord& r) { return r.gun->Target.get() == enemy; });
    ASSERT_NE(cruiser->GunLines.end(), laid);
    const Ogre::Vector3 muzzle = laid->aim->getPoints().front();
    const Ogre::Vector3 end = laid->aim->getPoints().back();
    const Frame shown(game.window());
    keep(shown, "gun_lines.png");
    int seen = 0;
    for (int i = 1; i < 20; ++i)
        seen += showsNear(shown, muzzle + (end - muzzle) * (float(i) / 20.0f), aimOrangeOrYellow, 1) ? 1 : 0;
    EXPECT_GE(seen, 3) << "of 19 points along the aim line";
    EXPECT_LE(shown.largestColourShare(), 0.6);
}

TEST_F(TacticLevelOrderLinesTest, aFighterSeenCloseShowsItsTwoDigitsInTheirColours)
{
    // The sample digits' colours, as the sample data paints them in white.
    const Ogre::ColourValue digitColours[10] = {
        Ogre::ColourValue(1.0f, 0.0f, 0.0f),  Ogre::ColourValue(0.0f, 1.0f, 0.0f), Ogre::ColourValue(0.0f, 0.0f, 1.0f),
        Ogre::ColourValue(1.0f, 1.0f, 0.0f),  Ogre::ColourValue(1.0f, 0.0f, 1.0f), Ogre::ColourValue(0.0f, 1.0f, 1.0f),
        Ogre::ColourValue(1.0f, 0.5f, 0.0f),  Ogre::ColourValue(0.5f, 0.0f, 1.0f), Ogre::ColourValue(0.0f, 0.5f, 0.25f),
        Ogre::ColourValue(0.6f, 0.6f, 0.6f)};
    // A fighter of the sample whose two digits differ.
    TLAirUnit* fighter = nullptr;
    for (const auto& [name, unit] : units().getUnits())
    {
        auto* plane = dynamic_cast<TLAirUnit*>(unit.get());
        if (plane != nullptr && plane->getComponent("L2_Dig1") != nullptr
            && plane->MarkingDigits[0] != plane->MarkingDigits[1])
        {
            fighter = plane;
            break;
        }
    }
    ASSERT_NE(nullptr, fighter) << "every sample fighter has two equal digits";
    const Ogre::Quaternion turn = fighter->getOrientation();
    const Ogre::Vector3 onFirst = fighter->getPosition() + turn * Ogre::Vector3(-0.4f, 0.85f, 3.6f);
    const Ogre::Vector3 onSecond = fighter->getPosition() + turn * Ogre::Vector3(0.4f, 0.85f, 3.6f);
    look(camera(), fighter->getPosition() + turn * Ogre::Vector3(0.0f, 7.0f, 4.0f),
         fighter->getPosition() + turn * Ogre::Vector3(0.0f, 0.0f, 1.5f));
    ASSERT_TRUE(frames(2));
    const Frame shown(game.window());
    keep(shown, "fighter_digits.png");
    const std::array<std::int32_t, 2> digits = fighter->MarkingDigits;
    EXPECT_TRUE(shows(shown.at(camera(), onFirst), digitColours[digits[0]])) << "first digit " << digits[0];
    EXPECT_TRUE(shows(shown.at(camera(), onSecond), digitColours[digits[1]])) << "second digit " << digits[1];
    EXPECT_FALSE(shows(digitColours[digits[0]], digitColours[digits[1]]));
    EXPECT_LE(shown.largestColourShare(), 0.6);
}

// The far markers in the staged sample battle: the enemy's distant
// destroyers marked in the enemy's colour, and Left Shift, held through
// SDL's event queue, marking the own cruiser close by; probed in the drawn
// window.

#include "QMCC.h"
#include "StagedGame.h"
#include "StagedViewFixture.h"
#include "TLIconManager.h"
#include "TLUnit.h"
#include "TLUnitHost.h"

#include "OgreExt/Math.h"

#include <OgreBillboard.h>
#include <OgreBillboardSet.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Raised behind the own fleet, looking over it at the enemy's destroyers
// some five kilometres off.
const Ogre::Vector3 MARKER_EYE(3250, 250, -2600);
const Ogre::Vector3 MARKER_TARGET(3250, 0, 2400);
// Row 1 (the enemy, player 1) and row 0 (the player); destroyers are
// circles, cruisers standing rectangles, fighters triangles.
constexpr int ENEMY_ROW = 1;
constexpr int OWN_ROW = 0;
constexpr int DESTROYER_SHAPE = 7;
constexpr int CRUISER_SHAPE = 8;
constexpr int FIGHTER_SHAPE = 0;

class TacticLevelFarMarkersTest : public StagedViewFixture
{
protected:
    void SetUp() override
    {
        StagedViewFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        lookFrom(MARKER_EYE, MARKER_TARGET);
        // The cursor out of the way in a corner.
        const PlayerInput input(int(game.window().getWidth()), int(game.window().getHeight()));
        input.moveTo(int(game.window().getWidth()) - 4, int(game.window().getHeight()) - 4);
        ASSERT_TRUE(frames(3));
    }

    Ogre::ColourValue pixelAt(const Frame& frame, const Ogre::Vector2& at) const { return pixel(frame, at.x, at.y); }
    // Where the billboards of one marker set stand, mirrored in the sea
    // when `mirrored`, as window pixels.
    std::vector<Ogre::Vector2> markerPixels(int row, int shape, bool mirrored = false) const
    {
        std::vector<Ogre::Vector2> pixels;
        const Ogre::BillboardSet* set = game.level->getIconManager()->getMarkerSet(row, shape);
        const Ogre::Vector3 mirror(1.0f, mirrored ? -1.0f : 1.0f, 1.0f);
        for (int i = 0; set != nullptr && i < set->getNumBillboards(); ++i)
            pixels.push_back(projected(set->getBillboard(unsigned(i))->getPosition() * mirror));
        return pixels;
    }
};

::testing::AssertionResult isColour(const Ogre::ColourValue& seen, bool red, bool green)
{
    const bool matches = (seen.r > 0.7f) == red && (seen.g > 0.7f) == green && seen.b < 0.3f &&
                         (red || seen.r < 0.3f) && (green || seen.g < 0.3f);
    if (matches)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "shows " << seen;
}
}

TEST_F(TacticLevelFarMarkersTest, distantEnemyShipsAreMarkedAndShiftMarksTheNearbyCruiser)
{
    const int me = game.level->getMyPlayerNum();
    ASSERT_EQ(0, me);
    for (const char* enemy : {"Destroyer2", "Destroyer3"})
        ASSERT_TRUE(units().getUnit(enemy)->isVisibleForPlayer(me)) << enemy;
    const Frame shown(game.window());
    keep("far_markers");
    const std::vector<Ogre::Vector2> enemies = markerPixels(ENEMY_ROW, DESTROYER_SHAPE);
    ASSERT_EQ(2u, enemies.size());
    // A marker is about a hundredth of the focal length from its centre to
    // its edge; thrice that away lies the sea.
    const float focal = float(game.window().getHeight()) / 2.0f / std::tan(camera->getFOVy().valueRadians() / 2.0f);
    for (const Ogre::Vector2& at : enemies)
    {
        EXPECT_TRUE(isColour(pixelAt(shown, at), true, false)) << at;
        EXPECT_FALSE(isColour(pixelAt(shown, at + Ogre::Vector2(0, focal * 0.03f)), true, false)) << at;
    }
    // The enemy's fighters high above are marked too, but the sea mirrors
    // no marker.
    const std::vector<Ogre::Vector2> fighters = markerPixels(ENEMY_ROW, FIGHTER_SHAPE);
    ASSERT_EQ(2u, fighters.size());
    EXPECT_TRUE(isColour(pixelAt(shown, fighters[0]), true, false)) << fighters[0];
    for (const Ogre::Vector2& at : markerPixels(ENEMY_ROW, FIGHTER_SHAPE, true))
        EXPECT_FALSE(isColour(pixelAt(shown, at), true, false)) << at;
    EXPECT_TRUE(markerPixels(OWN_ROW, CRUISER_SHAPE).empty()) << "the cruiser is large on the screen";
    const Ogre::Vector2 cruiser = projected(units().getUnit("Cruiser1")->getPosition());
    EXPECT_LT(shown.largestColourShare(), 0.6);

    key(SDL_SCANCODE_LSHIFT, true);
    ASSERT_TRUE(frames(1));
    const Frame shifted(game.window());
    keep("far_markers_shift");
    const std::vector<Ogre::Vector2> own = markerPixels(OWN_ROW, CRUISER_SHAPE);
    ASSERT_EQ(1u, own.size());
    EXPECT_TRUE(isColour(pixelAt(shifted, own[0]), false, true)) << own[0];
    EXPECT_FALSE(isColour(pixelAt(shown, own[0]), false, true)) << own[0];
    EXPECT_LT((own[0] - cruiser).length(), focal * 0.1f) << "in front of the cruiser";

    key(SDL_SCANCODE_LSHIFT, false);
    ASSERT_TRUE(frames(1));
    const Frame released(game.window());
    EXPECT_TRUE(markerPixels(OWN_ROW, CRUISER_SHAPE).empty());
    EXPECT_FALSE(isColour(pixelAt(released, own[0]), false, true)) << own[0];
}

// The cameras and the aircraft controller live among the units and reach
// the icons through the unit host, which the level is.
TEST_F(TacticLevelFarMarkersTest, theUnitHostHandsTheCamerasSwitchesToTheIcons)
{
    TLIconManager& icons = *game.level->getIconManager();
    TLUnitHost* host = TLUnitHost::get();
    ASSERT_NE(nullptr, host);
    host->setHintRangeSquared(40000.0f);
    EXPECT_FLOAT_EQ(40000.0f, icons.getHintRangeSquared());
    host->setCockpitMode(true);
    EXPECT_TRUE(icons.getCockpitMode());
    host->setCockpitMode(false);
    EXPECT_FALSE(icons.getCockpitMode());
    host->setTargetingHints(false);
    EXPECT_FALSE(icons.getTargetingHints());
}

namespace
{
// A run of the sample battle from one seed, the camera looking from behind
// the own fleet at `target`: the battle digest after some frames, and
// whether the enemy's dive bomber was drawn with the bomber's marker.
std::string digestLookingAt(const Ogre::Vector3& target, bool& markedAsBomber)
{
    StagedGame game;
    if (!game.ready())
        return std::string();
    OgreExt::Math::buildRandTable(4242);
    QMCC::makeUniqueName(4242);
    game.activate();
    look(*game.level->getCamera(), MARKER_EYE, target);
    for (int i = 0; i < 60; ++i)
        if (!game.frame())
            return std::string();
    const TLUnitRef bomber = game.level->getUnitManager()->getUnit("Divebomber1");
    markedAsBomber = bomber && (bomber->Flags & TLUnit::UF_STRIKE_CLASSED) != 0;
    return game.level->battleDigest();
}
}

TEST(TacticLevelFarMarkers, drawingTheBombersLeavesTheBattleAsItIs)
{
    SKIP_WITHOUT_DISPLAY();
    bool drawnMarked = false;
    const std::string drawn = digestLookingAt(MARKER_TARGET + Ogre::Vector3(0, 600, -1200), drawnMarked);
    ASSERT_FALSE(drawn.empty());
    ASSERT_TRUE(drawnMarked) << "the dive bomber was drawn as one";
    bool awayMarked = true;
    const std::string away = digestLookingAt(MARKER_EYE + Ogre::Vector3(0, 0, -5000), awayMarked);
    ASSERT_FALSE(away.empty());
    ASSERT_FALSE(awayMarked) << "the camera looked away";
    EXPECT_TRUE(drawn == away) << "the digests part";
}

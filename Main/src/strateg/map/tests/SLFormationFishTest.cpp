/*
 * Checks how formation markers find room on the map and what is drawn along with them. A marker
 * has a point, where its cone stands, and a place of its own; when the two differ, a link joins
 * them in the line batch of the owner. Moving a formation shifts the point at once, while the
 * marker follows at the next update of the marker manager. The other tests cover colours,
 * selection disc, range disc, hiding, the popup and the heading.
 */
#include "SLBaseManager.h"
#include "SLFormationFish.h"

#include "BatchLine.h"
#include "MovableFormation.h"
#include "SLMarkerTestSupport.h"

#include <OgreEntity.h>
#include <OgreSubEntity.h>

#include <gtest/gtest.h>

namespace
{
// Distance between the two centres. Two markers are clear of one another when it exceeds the sum
// of their radii.
float markerGap(const SLFish& a, const SLFish& b)
{
    return a.getMapPosition().distance(b.getMapPosition());
}
}

TEST(SLFormationFish, aSecondFormationOnTheSamePointStandsAsideLinkedToItsCone)
{
    MarkerBoard board;
    MarkerFormation& first = board.addFormation(0, 300, 300);
    MarkerFormation& second = board.addFormation(0, 300, 300);
    const SLFormationFish& firstFish = board.fishOf(first);
    const SLFormationFish& secondFish = board.fishOf(second);
    // The first to arrive finds its point free, so it stands there and needs no link.
    EXPECT_EQ(Ogre::Vector2(300, 300), firstFish.getMapPosition());
    EXPECT_EQ(nullptr, firstFish.getLink());
    EXPECT_GT(markerGap(firstFish, secondFish), firstFish.getRadius() + secondFish.getRadius());
    EXPECT_TRUE(board.map->isValidPosition(secondFish.getMapPosition()));
    // Map (300, 300) becomes world (300, 5, 300): map y turns into world z and the height is 5.
    // The point stays put although the marker stands aside.
    EXPECT_EQ(Ogre::Vector3(300, 5, 300), secondFish.getPointNode()->getPosition());
    EXPECT_EQ(SLStrategMap::mapPointToVector3(secondFish.getMapPosition()), secondFish.getNode()->getPosition());
    ASSERT_NE(nullptr, secondFish.getLink());
    EXPECT_TRUE(board.links(0)->hasLine(secondFish.getLink()));
    // The link runs from the cone's point to the marker, in that order.
    EXPECT_EQ(Ogre::Vector3(300, 5, 300), secondFish.getLink()->getPoints().front());
    EXPECT_EQ(secondFish.getWorldPosition(), secondFish.getLink()->getPoints().back());
}

TEST(SLFormationFish, aLinkGoesToTheBatchOfTheOwner)
{
    MarkerBoard board;
    // This one just takes the point, so that the second is pushed aside and gets a link.
    board.addFormation(1, 300, 300);
    const SLFormationFish& fish = board.fishOf(board.addFormation(1, 300, 300));
    ASSERT_NE(nullptr, fish.getLink());
    EXPECT_TRUE(board.links(1)->hasLine(fish.getLink()));
    EXPECT_EQ(0u, board.links(0)->getLineCount());
}

TEST(SLFormationFish, aMarkerThatOverlapsNothingStandsOnItsPointAndLosesItsLink)
{
    MarkerBoard board;
    board.addFormation(0, 100, 100);
    MarkerFormation& moving = board.addFormation(0, 100, 100);
    SLFormationFish& fish = board.fishOf(moving);
    ASSERT_NE(nullptr, fish.getLink());
    // The old place shared a point with another marker; the new one is clear of it.
    ASSERT_TRUE(moving.setPosition(400, 400));
    EXPECT_EQ(Ogre::Vector3(400, 5, 400), fish.getPointNode()->getPosition());
    // Not placed means that the marker still waits for the update below, while its point has
    // already moved.
    EXPECT_FALSE(fish.isPlaced());
    board.fishes->update();
    EXPECT_TRUE(fish.isPlaced());
    EXPECT_EQ(Ogre::Vector2(400, 400), fish.getMapPosition());
    EXPECT_EQ(fish.getPointNode()->getPosition(), fish.getNode()->getPosition());
    EXPECT_EQ(nullptr, fish.getLink());
    // The line must leave the batch as well, not just the marker's own pointer.
    EXPECT_EQ(0u, board.links(0)->getLineCount());
}

TEST(SLFormationFish, aMovedMarkerComesTowardItsPointUntilItMeetsAnother)
{
    MarkerBoard board;
    MarkerFormation& still = board.addFormation(0, 300, 300);
    MarkerFormation& moving = board.addFormation(0, 100, 300);
    SLFormationFish& fish = board.fishOf(moving);
    // The marker comes from (100, 300) along a level line. It stops where the centres are two
    // radii apart, at x = 300 - 2r with y still 300, rather than searching for a spot around the
    // point.
    ASSERT_TRUE(moving.setPosition(300, 300));
    board.fishes->update();
    // Touching the other marker, on the way from where it stood.
    EXPECT_NEAR(2 * fish.getRadius(), markerGap(fish, board.fishOf(still)), 1e-3f);
    EXPECT_NEAR(300.0f, fish.getMapPosition().y, 1e-3f);
    EXPECT_LT(fish.getMapPosition().x, 300.0f);
    ASSERT_NE(nullptr, fish.getLink());
    EXPECT_EQ(Ogre::Vector3(300, 5, 300), fish.getLink()->getPoints().front());
}

TEST(SLFormationFish, aFadingMarkerStaysAndKeepsItsCone)
{
    MarkerBoard board;
    MarkerFormation& formation = board.addFormation(0, 200, 200);
    SLFormationFish& fish = board.fishOf(formation);
    // The fade has to start before the move: from then on both cone and marker ignore the new
    // position.
    fish.startFade(0.5f);
    ASSERT_TRUE(formation.setPosition(400, 400));
    board.fishes->update();
    EXPECT_EQ(Ogre::Vector3(200, 5, 200), fish.getPointNode()->getPosition());
    EXPECT_EQ(Ogre::Vector2(200, 200), fish.getMapPosition());
}

TEST(SLFormationFish, hiddenMarkersLeaveRoomAndBattleMarkersTakeIt)
{
    struct Case
    {
        const char* kind;
        const char* key;
        bool hidden;
        bool overlapping;
    };
    // Same layout throughout: the tested marker at (100, 100), the other at (300, 300). Hiding the
    // other one is what frees its room, whatever its kind.
    const Case cases[] = {
        {"formation", "usaSurface", false, true},
        {"formation", "usaSurface", true, false},
        {"battle", "Battle", false, true},
        {"battle", "Battle", true, false},
        {"decoration", "Plain", false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.kind) + (c.hidden ? " hidden" : " shown"));
        MarkerBoard board;
        const SLFormationFish& fish = board.fishOf(board.addFormation(0, 100, 100));
        SLFish& other = board.addMarker(c.kind, c.key, 300, 300);
        if (c.hidden)
            other.hide();
        // Asks about a place the marker does not stand on. (330, 320) lies √(30² + 20²), about
        // 36.1, from the other marker, so the two radii together must be larger than that for the
        // overlap.
        EXPECT_EQ(c.overlapping, fish.isOverlapping(Ogre::Vector2(330, 320)));
        EXPECT_FALSE(fish.isOverlapping(Ogre::Vector2(300 + fish.getRadius() + other.getRadius() + 0.1f, 300)));
        // With the line above this brackets the edge: 0.1 beyond the summed radii is free, 0.01
        // inside them is taken.
        EXPECT_EQ(!c.hidden, fish.isOverlapping(Ogre::Vector2(300 + fish.getRadius() + other.getRadius() - 0.01f, 300)));
    }
}

TEST(SLFormationFish, withNoRoomLeftTheMarkerStaysOnItsPoint)
{
    MarkerBoard board;
    // Markers every 40 units leave no gap: the middle between four of them is 20·√2, about 28.3,
    // from each, less than the 36.1 at which a decoration was still found to overlap.
    for (float x = 0; x < MarkerBoard::SIZE; x += 40)
        for (float y = 0; y < MarkerBoard::SIZE; y += 40)
            board.addMarker("decoration", "Plain", x, y);
    MarkerFormation& formation = board.addFormation(0, 300, 300);
    const SLFormationFish& fish = board.fishOf(formation);
    // Staying on the point in spite of the overlap is the fallback. As marker and point coincide,
    // there is no link.
    EXPECT_EQ(Ogre::Vector2(300, 300), fish.getMapPosition());
    EXPECT_EQ(Ogre::Vector3(300, 5, 300), fish.getPointNode()->getPosition());
    EXPECT_EQ(nullptr, fish.getLink());
    Ogre::Vector2 spot;
    EXPECT_FALSE(fish.findFreeSpot(Ogre::Vector2(300, 300), spot));
}

TEST(SLFormationFish, theFreeSpotIsOnTheMapAndClearOfEveryMarker)
{
    MarkerBoard board;
    // Crowd the point so that the first ring is full.
    board.addMarker("battle", "Battle", 500, 500);
    // Seven by seven markers, from 380 to 620 in steps of 40, with one on the point itself.
    for (float x = 380; x <= 620; x += 40)
        for (float y = 380; y <= 620; y += 40)
            board.addMarker("decoration", "Plain", x, y);
    const SLFormationFish& fish = board.fishOf(board.addFormation(0, 500, 500));
    Ogre::Vector2 spot;
    ASSERT_TRUE(fish.findFreeSpot(Ogre::Vector2(500, 500), spot));
    EXPECT_TRUE(board.map->isValidPosition(spot));
    EXPECT_FALSE(fish.isOverlapping(spot));
    // A later search gives the very spot the marker took when it was shown, so the marker does not
    // get in its own way and the result is repeatable.
    EXPECT_EQ(spot, fish.getMapPosition());
}

TEST(SLFormationFish, theOwnerColoursTheBodyTheStandAndTheCone)
{
    struct Case
    {
        std::uint8_t player;
        const char* body;
        const char* stand;
        const char* cone;
    };
    const Case cases[] = {{0, "u_Surface", "u_Stand", "u_Cone"}, {1, "j_Surface", "j_Stand", "j_Cone"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.body);
        MarkerBoard board;
        // A Japanese formation in an American mesh still wears its own colours.
        MarkerFormation formation(0, c.player);
        // The marker is given just an id below, so the formation must be in the lookup before
        // setFormation(0) runs.
        board.lookup.formations[0] = &formation;
        SLFormationFish& fish =
            *dynamic_cast<SLFormationFish*>(board.fishes->getFish(board.fishes->createFish("formation", "usaSurface")));
        fish.setFormation(0);
        EXPECT_EQ(c.body, fish.getEntity()->getSubEntity(0)->getMaterialName());
        // The base material has to follow the owner's colour too, not just the material worn at
        // the moment.
        EXPECT_EQ(c.body, fish.getBaseMaterialName());
        EXPECT_EQ(c.stand, fish.getEntity()->getSubEntity(1)->getMaterialName());
        EXPECT_EQ(c.cone, fish.getConeEntity()->getSubEntity(0)->getMaterialName());
        // The local formation is destroyed before the board, so the markers that refer to it are
        // cleared while it still lives.
        board.fishes->clear();
    }
}

TEST(SLFormationFish, selectionAddsAndRemovesTheDisc)
{
    MarkerBoard board;
    SLFormationFish& fish = board.fishOf(board.addFormation(0, 200, 200));
    fish.select();
    ASSERT_TRUE(board.scene->hasEntity("SL/Selection_" + fish.getName()));
    // The disc is found by the marker's name, which must therefore be unique in the scene.
    Ogre::Entity* disc = board.scene->getEntity("SL/Selection_" + fish.getName());
    EXPECT_EQ(fish.getNode(), disc->getParentSceneNode());
    EXPECT_EQ("SL/UnitSelection", disc->getSubEntity(0)->getMaterialName());
    // Selecting twice does not count up: a single deselect is enough to take the disc away.
    fish.select();
    EXPECT_TRUE(fish.isSelected());
    fish.deselect();
    EXPECT_FALSE(fish.isSelected());
    EXPECT_FALSE(board.scene->hasEntity("SL/Selection_" + fish.getName()));
    fish.hide();
    // A hidden marker refuses to be selected.
    fish.select();
    EXPECT_FALSE(fish.isSelected());
}

TEST(SLFormationFish, theRangeDiscIsScaledToTheRangeAndHangsUnderTheCone)
{
    MarkerBoard board;
    SLFormationFish& fish = board.fishOf(board.addFormation(1, 200, 200));
    fish.setVisibleRange(62);
    // A range of 62 gives a scale of 2 across, that is 31 units of range per unit of scale. The
    // height keeps its scale of 1.
    EXPECT_EQ(Ogre::Vector3(2, 1, 2), fish.getRangeNode()->getScale());
    // Setting the range does not show it; the disc hangs on nothing until showVisibleRange().
    EXPECT_EQ(nullptr, fish.getRangeNode()->getParent());
    fish.showVisibleRange();
    // The parent is the point node, so the disc stays centred on the formation's real position
    // even when the marker stands aside.
    EXPECT_EQ(fish.getPointNode(), fish.getRangeNode()->getParent());
    fish.hide();
    EXPECT_FALSE(fish.isRangeShown());
    EXPECT_EQ(nullptr, fish.getRangeNode()->getParent());
    // Hiding took the disc off, and a hidden marker does not put it back.
    fish.showVisibleRange();
    EXPECT_FALSE(fish.isRangeShown());
}

TEST(SLFormationFish, hidingTakesTheMarkerTheConeAndTheLinkOff)
{
    MarkerBoard board;
    // Crowds the point so that the marker under test has a link to lose.
    board.addFormation(0, 300, 300);
    SLFormationFish& fish = board.fishOf(board.addFormation(0, 300, 300));
    ASSERT_NE(nullptr, fish.getLink());
    fish.hide();
    EXPECT_FALSE(fish.isVisible());
    EXPECT_FALSE(fish.getEntity()->getVisible());
    EXPECT_FALSE(fish.getConeEntity()->getVisible());
    EXPECT_EQ(nullptr, fish.getLink());
    fish.show();
    EXPECT_TRUE(fish.getEntity()->getVisible());
    EXPECT_TRUE(fish.getConeEntity()->getVisible());
}

TEST(SLFormationFish, thePopupIsFilledByTheScriptWithTheSwitches)
{
    MarkerBoard board;
    SLFormationFish& fish = board.fishOf(board.addFormation(0, 200, 200));
    EXPECT_TRUE(fish.showPopup());
    ASSERT_EQ(1u, board.host.popups.size());
    // One digit per switch, 1 for on.
    EXPECT_EQ("make_formation_popup 111111111", board.host.popups[0]);
    // The campaign's switch turns founding off: the fifth item goes.
    SLBaseManager bases{ObjectAttributeRef()};
    // The manager is never handed to the marker, which must find the switch by itself and read it
    // again for each popup.
    bases.setFoundationEnabled(false);
    EXPECT_TRUE(fish.showPopup());
    ASSERT_EQ(2u, board.host.popups.size());
    EXPECT_EQ("make_formation_popup 111101111", board.host.popups[1]);
    bases.setFoundationEnabled(true);
    EXPECT_TRUE(fish.showPopup());
    ASSERT_EQ(3u, board.host.popups.size());
    EXPECT_EQ("make_formation_popup 111111111", board.host.popups[2]);
}

TEST(SLFormationFish, resettingTheHeadingLeavesAQuarterTurn)
{
    MarkerBoard board;
    SLFormationFish& fish = board.fishOf(board.addFormation(0, 200, 200));
    // Turned first, so that a reset that merely added its quarter would end at 123 degrees and
    // fail.
    fish.getNode()->yaw(Ogre::Degree(33));
    fish.resetHeading();
    const Ogre::Quaternion quarter(Ogre::Degree(90), Ogre::Vector3::UNIT_Y);
    EXPECT_TRUE(quarter.equals(fish.getNode()->getOrientation(), Ogre::Degree(0.01f)));
}

TEST(SLFormationFish, theSearchForRoomStartsAheadOfTheFormation)
{
    struct Case
    {
        const char* what;
        float course;
        Ogre::Vector2 spot;
    };
    // The marker goes 100 units ahead of the point, by (sin, -cos) of the course: course 0 gives
    // (300, 200), a quarter turn (400, 300), a half turn (300, 400).
    const Case cases[] = {
        {"heading -y", 0.0f, {300, 200}},
        {"heading +x", Ogre::Math::HALF_PI, {400, 300}},
        {"heading +y", Ogre::Math::PI, {300, 400}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MarkerBoard board;
        // Without this marker on the point there would be no search and the course would not
        // matter.
        board.addFormation(0, 300, 300);
        class Moving : public MovableFormation
        {
        public:
            using MovableFormation::MovableFormation;
            bool canPerform(std::uint32_t) const override { return false; }
            // Writes the player id directly, which decides the side before the marker is made.
            void setOwner(std::uint8_t player) { mPlayerId = player; }
        };
        const ObjectAttributeRef type = makeObjectAttribute("Cruiser_Group");
        writeChildValue<StringAttribute>(type, "FishType", "Surface");
        Moving moving(type);
        moving.setId(7);
        moving.setOwner(0);
        // The course must be set before show(), since that is when the marker looks for its place.
        moving.setCourse(c.course);
        board.lookup.formations[7] = &moving;
        ASSERT_TRUE(moving.setPosition(300, 300));
        ASSERT_NE(nullptr, moving.show());
        EXPECT_TRUE(c.spot.positionEquals(board.fishOf(moving).getMapPosition(), 1e-3f));
        // The formation goes out of scope before the board, so its marker is removed first.
        moving.removeFish();
    }
}

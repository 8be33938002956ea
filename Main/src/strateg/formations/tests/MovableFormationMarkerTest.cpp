/*
 * Tests how a movable formation drives what the map shows of it: its marker, its routes and its
 * selection. Most tests use a MarkedFormationBoard, which registers one formation with a marker
 * board and shows it; the last builds the same by hand with a limited fuel range. Routes start
 * where the formation stands, so their second point sets the course. The marker is then looked up
 * through the board and compared with the formation, since the two hold separate state that has to
 * agree.
 */
#include "MovableFormation.h"

#include "BatchLine.h"
#include "SLMarkerTestSupport.h"
#include "WidePolyline.h"

#include <OgreSceneNode.h>

#include <gtest/gtest.h>

namespace
{
// The middle layer with an owner and a marker type.
class MarkedMovableFormation : public MovableFormation
{
public:
    // The type is built by a static function because it is needed before the base part of the
    // object exists.
    MarkedMovableFormation(std::int32_t id, std::uint8_t player) : MovableFormation(markedType())
    {
        setId(id);
        mPlayerId = player;
    }
    bool canPerform(std::uint32_t) const override { return false; }

private:
    static ObjectAttributeRef markedType()
    {
        const ObjectAttributeRef type = makeObjectAttribute("Cruiser_Group");
        writeChildValue<StringAttribute>(type, "FishType", "Surface");
        return type;
    }
};

// Does nothing in its turn; a test needs only its name, by which an order such as "Patrol" is
// recognised.
class NamedOnlyAction : public SLFormationAction
{
public:
    explicit NamedOnlyAction(std::string name) : mName(std::move(name)) {}
    int execute(unsigned int) override { return KEEP_GOING; }
    std::string getName() const override { return mName; }

private:
    std::string mName;
};

// A marked formation of `player` at (200, 200), its marker made with heading 0.
struct MarkedFormationBoard
{
    // The key in the lookup must equal the id given to the formation, and the entry is made before
    // show so that the formation can be found by then. The board serves one formation: a second
    // call would replace the first.
    MarkedMovableFormation& add(std::uint8_t player)
    {
        formation = std::make_unique<MarkedMovableFormation>(7, player);
        board.lookup.formations[7] = formation.get();
        formation->setPosition(200.0f, 200.0f);
        formation->show();
        return *formation;
    }
    Ogre::Quaternion orientation() const { return board.fishOf(*formation).getNode()->getOrientation(); }

    MarkerBoard board;
    // Declared after the board and so destroyed before it, while the board is still there.
    std::unique_ptr<MarkedMovableFormation> formation;
};

// The marker's own quarter turn less the course.
Ogre::Quaternion facing(float course)
{
    // Course 0 leaves the marker a quarter turn round and a course of a quarter turn brings it to
    // no rotation at all.
    return Ogre::Quaternion(Ogre::Radian(Ogre::Math::HALF_PI - course), Ogre::Vector3::UNIT_Y);
}
}

TEST(MovableFormation, updateCourseTurnsTheMarkerByTheChangeOfCourse)
{
    // Courses run clockwise from north, which is towards smaller y: (300, 200) seen from (200,
    // 200) is a quarter turn, (200, 100) is 0 and (100, 200) is three quarters.
    struct Case { const char* what; float from; Ogre::Vector2 towards; float course; };
    const Case cases[] = {
        {"a quarter to the right", 0.0f, {300.0f, 200.0f}, Ogre::Math::HALF_PI},
        {"across north", 1.5f * Ogre::Math::PI, {200.0f, 100.0f}, 0.0f},
        {"back to the left", Ogre::Math::HALF_PI, {100.0f, 200.0f}, 1.5f * Ogre::Math::PI},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MarkedFormationBoard marked;
        MarkedMovableFormation& formation = marked.add(1);
        formation.getRoute().addPoint(Ogre::Vector2(200.0f, 200.0f));
        formation.getRoute().addPoint(c.towards);
        // This sets the number without turning the marker; updateCourse then applies the
        // difference. From a quarter to three quarters, for instance, the marker turns by half a
        // circle.
        formation.setCourse(c.from);
        formation.updateCourse();
        EXPECT_NEAR(c.course, formation.getCourse(), 0.0001f);
        // The marker stood at course 0, whatever the course said.
        EXPECT_TRUE(facing(c.course - c.from).equals(marked.orientation(), Ogre::Degree(0.01f)));
    }
}

TEST(MovableFormation, anEnemyFoundShowsItsMarkerTurnedAndALostOneStaysHalfSeen)
{
    MarkedFormationBoard marked;
    MarkedMovableFormation& enemy = marked.add(1);
    enemy.getRoute().addPoint(Ogre::Vector2(200.0f, 200.0f));
    enemy.getRoute().addPoint(Ogre::Vector2(300.0f, 200.0f));
    enemy.hide();
    // A stale course. Adding only the change to it would leave the marker 1 radian off, but an
    // enemy just found must face its true course.
    enemy.setCourse(1.0f);
    enemy.changeDetection(true, false);
    EXPECT_TRUE(enemy.isVisible());
    EXPECT_NEAR(Ogre::Math::HALF_PI, enemy.getCourse(), 0.0001f);
    EXPECT_TRUE(facing(Ogre::Math::HALF_PI).equals(marked.orientation(), Ogre::Degree(0.01f)));
    EXPECT_EQ(FL_NONE, marked.board.fishOf(enemy).getLookMode());

    // Losing sight makes the formation invisible yet keeps its marker, which starts to fade from
    // the opacity for lost enemies.
    enemy.changeDetection(false, false);
    EXPECT_FALSE(enemy.isVisible());
    EXPECT_EQ(FL_FADE, marked.board.fishOf(enemy).getLookMode());
    EXPECT_FLOAT_EQ(MovableFormation::LOST_ENEMY_OPACITY, marked.board.fishOf(enemy).getFadeStartOpacity());
}

// Player 0 is the local one. Being seen and lost again moves the counter up and back to 0, while
// the player's own marker stays as it was.
TEST(MovableFormation, theLocalPlayersOwnFormationsOnlyCount)
{
    MarkedFormationBoard marked;
    MarkedMovableFormation& own = marked.add(0);
    own.changeDetection(true, false);
    own.changeDetection(false, false);
    EXPECT_EQ(0, own.getVisibleForEnemy());
    EXPECT_TRUE(own.isVisible());
    EXPECT_EQ(FL_NONE, marked.board.fishOf(own).getLookMode());
}

TEST(MovableFormation, theShownRouteIsRedWithoutABaseAndCarriesThePatrolSign)
{
    MarkedFormationBoard marked;
    MarkedMovableFormation& formation = marked.add(0);
    formation.getRoute().addPoint(Ogre::Vector2(200.0f, 200.0f));
    formation.getRoute().addPoint(Ogre::Vector2(300.0f, 200.0f));
    formation.addAction(std::make_unique<NamedOnlyAction>("Patrol"), false);
    formation.showRoute();
    // The reference is kept across hideRoutes, so the checks at the end see the same route
    // emptied.
    const SLRoute& shown = formation.getShownRoute();
    ASSERT_EQ(2u, shown.getPointCount());
    ASSERT_NE(nullptr, shown.getLine(0));
    const Ogre::ColourValue red(1.0f, 0.0f, 0.0f, 1.0f);
    // The expected colour is read back from a line made with it, so the test does not depend on
    // the form in which a line stores colours.
    EXPECT_EQ(BatchLine(Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_X, 1.0f, red).getColour(), shown.getLine(0)->getColour());
    ASSERT_NE(nullptr, shown.getPatrolSign());
    // The sign's name ends in the formation's id, 7 here, which keeps the signs of different
    // formations apart.
    EXPECT_EQ("PatrolSign7", shown.getPatrolSign()->getName());

    formation.hideRoutes();
    EXPECT_FALSE(shown.isShown());
    EXPECT_EQ(nullptr, shown.getPatrolSign());
    EXPECT_FALSE(formation.getRoute().isShown());
}

// The formation takes over a marker of another kind. Its own course must still be updated,
// although the marker keeps its orientation.
TEST(MovableFormation, aBattleMarkerIsNotTurned)
{
    MarkedFormationBoard marked;
    MarkedMovableFormation& formation = marked.add(1);
    SLFish& battle = marked.board.addMarker("battle", "Battle", 200.0f, 200.0f);
    const Ogre::Quaternion before = battle.getNode()->getOrientation();
    formation.setFishId(battle.getId());
    formation.getRoute().addPoint(Ogre::Vector2(200.0f, 200.0f));
    formation.getRoute().addPoint(Ogre::Vector2(300.0f, 200.0f));
    formation.updateCourse();
    EXPECT_NEAR(Ogre::Math::HALF_PI, formation.getCourse(), 0.0001f);
    EXPECT_TRUE(before.equals(battle.getNode()->getOrientation(), Ogre::Degree(0.01f)));
}

// A hidden formation refuses the selection, and deselecting it afterwards must do no harm.
TEST(MovableFormation, selectingShowsTheLookAndTheRouteAndDeselectingTakesThemAway)
{
    struct Case
    {
        const char* what;
        bool hidden;
        bool selected;
    };
    const Case cases[] = {{"visible", false, true}, {"hidden", true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MarkedFormationBoard marked;
        MarkedMovableFormation& formation = marked.add(0);
        formation.getRoute().addPoint(Ogre::Vector2(200.0f, 200.0f));
        formation.getRoute().addPoint(Ogre::Vector2(300.0f, 200.0f));
        if (c.hidden)
            formation.hide();
        formation.select();
        EXPECT_EQ(c.selected, formation.isSelected());
        EXPECT_EQ(c.selected, marked.board.fishOf(formation).isSelected());
        EXPECT_EQ(c.selected, formation.getShownRoute().isShown());

        formation.deselect();
        EXPECT_FALSE(formation.isSelected());
        EXPECT_FALSE(marked.board.fishOf(formation).isSelected());
        EXPECT_FALSE(formation.getShownRoute().isShown());
    }
}

TEST(MovableFormation, aFormationWhoseMarkerIsGoneStillLetsGoOfItsSelection)
{
    MarkedFormationBoard marked;
    MarkedMovableFormation& formation = marked.add(0);
    formation.getRoute().addPoint(Ogre::Vector2(200.0f, 200.0f));
    formation.getRoute().addPoint(Ogre::Vector2(300.0f, 200.0f));
    formation.select();
    // The id now leads to no marker, so deselect has to clear the flag and the route without
    // relying on one.
    formation.setFishId(-1);
    formation.deselect();
    EXPECT_FALSE(formation.isSelected());
    EXPECT_FALSE(formation.getShownRoute().isShown());
}

namespace
{
// A marked formation that can go 150 and whose owner has a base at (200, 200).
class FuelledMarkedFormation : public MarkedMovableFormation
{
public:
    FuelledMarkedFormation() : MarkedMovableFormation(7, 0) {}
    float getFuelRange() const override { return 150.0f; }

protected:
    // Reports the same base for any point, so how far the route is safe depends on the fuel alone.
    bool findOwnBaseNear(const Ogre::Vector2&, Ogre::Vector2& base) const override
    {
        base = Ogre::Vector2(200.0f, 200.0f);
        return true;
    }
};
}

// The route leads straight away from the base, so the way back is as long as the way out. Half of
// 150 is 75, and in steps of ten the last point with enough fuel to return is 70.
TEST(MovableFormation, theShownRouteIsSafeAsFarAsTheFuelBringsItBackToABase)
{
    MarkerBoard board;
    // Declared after the board, so it is destroyed while the board still exists.
    FuelledMarkedFormation formation;
    board.lookup.formations[7] = &formation;
    formation.setPosition(200.0f, 200.0f);
    formation.show();
    formation.getRoute().addPoint(Ogre::Vector2(200.0f, 200.0f));
    formation.getRoute().addPoint(Ogre::Vector2(300.0f, 200.0f));
    formation.showRoute();
    const SLRoute& shown = formation.getShownRoute();
    // The eighth step stands 80 from the base with 150 - 70 left.
    EXPECT_FLOAT_EQ(70.0f, shown.getPieceLimit(0));
    ASSERT_NE(nullptr, shown.getLine(0));
    const Ogre::ColourValue safe(1.0f, 1.0f, 0.5f, 1.0f);
    // The first piece has the safe colour because it starts at the base; without a base the same
    // piece is red.
    EXPECT_EQ(BatchLine(Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_X, 1.0f, safe).getColour(), shown.getLine(0)->getColour());
    formation.hideRoutes();
}

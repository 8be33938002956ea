// The camera's script functions in the staged battle, with the overview
// camera active: Lua run between frames as a mission script runs, keys
// through SDL's event queue as the game reads them.

#include "StagedOverviewFixture.h"

#include "QMIndicatorManager.h"
#include "SelectionRectangle.h"
#include "TLCameraControllerManager.h"
#include "TLGodViewCameraController.h"
#include "TLUIMinimap.h"
#include "TLUnit.h"
#include "TLUnitCockpit.h"
#include "TLUnitCockpitManager.h"
#include "TLUserInterface.h"
#include "TreeValues.h"

#include "OgreExt/Math.h"

#include <OgreCamera.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// Runs the camera's Lua functions in the staged battle and compares what they leave in the
// overview controller, the scene camera, the minimap and the indicators with values worked out
// here. Some calls act at once; others store a request, such as TargetForNextFrame or the points
// of a path, which a later game.frame() carries out, so the tests check the request, step a frame
// and then check the result. Globals set by one script run stay for the next. Failed checks inside
// the Lua code are gathered until script->passed() is asked.
class TacticLevelCameraScriptTest : public StagedOverviewFixture
{
protected:
    void SetUp() override
    {
        StagedOverviewFixture::SetUp();
        // A skip or a failed assertion in the base SetUp merely returns from that function;
        // without this test the lines below would go on with a game that is not ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NE(nullptr, overview());
        ASSERT_EQ(overview(), cameras().getActiveController());
    }
    TLCameraControllerManager& cameras() const { return *game.level->getCameraControllerManager(); }
    // Null when there is no controller of that name or it has another type. The raw pointer does
    // not keep the controller alive.
    TLGodViewCameraController* overview() const
    {
        return dynamic_cast<TLGodViewCameraController*>(cameras().getController("CCGodView").get());
    }
    Ogre::Camera& camera() const { return *game.level->getCamera(); }
    Ogre::SceneNode& cameraNode() const { return *camera().getParentSceneNode(); }
    // The position in the world, with the parent node's movement included; the camera's own
    // position would not show it.
    Ogre::Vector3 cameraAt() const { return camera().getDerivedPosition(); }
    TLUnit* unit(const std::string& name) const { return units().getUnit(name).get(); }
    // The table must hold x, y and z as numbers. The values are narrowed from double to float, so
    // comparisons need a tolerance.
    static Ogre::Vector3 vectorOf(const LuaObject& table)
    {
        return Ogre::Vector3(float(table.getField("x").getNumber()), float(table.getField("y").getNumber()),
                             float(table.getField("z").getNumber()));
    }
    // The overview camera on its own again: nothing followed, nothing asked.
    void stopFollowing() const
    {
        // A waiting request must go as well as the followed unit, or the next frame would start
        // following again.
        overview()->TargetForNextFrame = nullptr;
        overview()->setFollowedUnit(nullptr);
    }
};
}

TEST_F(TacticLevelCameraScriptTest, theDirectionIsSetWithMissingFieldsZeroAndReadBack)
{
    // Missing fields count as 0, so {x = 1} means (1, 0, 0).
    script->run("tl_set_camera_dir ({x = 1}) d = tl_get_camera_dir ()");
    EXPECT_TRUE(script->passed()) << script->failures();
    EXPECT_TRUE(vectorOf(script->global("d")).positionEquals(Ogre::Vector3::UNIT_X, 1e-4f));
    EXPECT_TRUE(camera().getDerivedDirection().positionEquals(Ogre::Vector3::UNIT_X, 1e-4f));
    // Straight down has no side to keep level, and still gives a real view.
    script->run("tl_set_camera_dir ({y = -5}) d = tl_get_camera_dir ()");
    // (0, -5, 0) comes back with length 1, as (0, -1, 0).
    EXPECT_TRUE(vectorOf(script->global("d")).positionEquals(Ogre::Vector3::NEGATIVE_UNIT_Y, 1e-4f));
    // A direction that is no number or none at all leaves the view as it is.
    for (const char* call :
         {"tl_set_camera_dir ({x = 0/0})", "tl_set_camera_dir ({y = 1/0})", "tl_set_camera_dir ({})"})
    {
        SCOPED_TRACE(call);
        script->run(call);
        // In Lua 0/0 is not a number and 1/0 is infinity; neither these nor a zero vector can be
        // brought to length 1, so the straight-down view of the call before must remain.
        EXPECT_TRUE(camera().getDerivedDirection().positionEquals(Ogre::Vector3::NEGATIVE_UNIT_Y, 1e-4f));
    }
    EXPECT_TRUE(script->passed()) << script->failures();
    EXPECT_TRUE(frames(3));
}

TEST_F(TacticLevelCameraScriptTest, theSetPointMeasuresTheHorizontalDistanceFlownAndOneMarkerShowsIt)
{
    ASSERT_NE(nullptr, game.level->getIndicatorManager());
    const QMIndicatorManager& indicators = *game.level->getIndicatorManager();
    // The battle may have indicators of its own, so the test counts from what is there and not
    // from zero.
    const std::size_t markersBefore = indicators.getIndicators().size();
    const Ogre::Vector3 start = cameraAt();
    // With both fields given, the point is set before the length is measured, hence a length of 0.
    script->run("r = tl_get_camera_pos ({setpoint = true, length = true}) "
                "check (r.length == 0, 'length ' .. tostring (r.length))");
    EXPECT_TRUE(vectorOf(script->global("r").getField("pos")).positionEquals(start, 1e-3f));
    // Remembered by name, because the marker of the next set point is recognised by a name that is
    // not in this map.
    std::map<std::string, Ogre::Vector3> markers;
    for (const auto& [name, indicator] : indicators.getIndicators())
        markers[name] = indicator->position;
    ASSERT_EQ(markersBefore + 1, markers.size());

    // 300 east and 200 higher: only the way over the ground counts.
    cameraNode().translate(Ogre::Vector3(300.0f, 200.0f, 0.0f));
    // The node caches its derived position, so the camera would be read at its old place without
    // this update.
    cameraNode()._update(true, false);
    script->run("r = tl_get_camera_pos ({length = true}) p = tl_get_camera_pos ()");
    // With the height counted, the length would be the root of 300² + 200², about 360.6; 300 is
    // the way over the ground alone.
    EXPECT_NEAR(300.0, script->global("r").getField("length").getNumber(), 1e-2);
    EXPECT_TRUE(vectorOf(script->global("p")).positionEquals(cameraAt(), 1e-3f));
    EXPECT_EQ(markersBefore + 1, indicators.getIndicators().size());

    // A new set point moves the marker: still one, under a new name, at the
    // camera's ground point.
    script->run("tl_get_camera_pos ({setpoint = true}) r = tl_get_camera_pos ({length = true})");
    EXPECT_NEAR(0.0, script->global("r").getField("length").getNumber(), 1e-3);
    ASSERT_EQ(markersBefore + 1, indicators.getIndicators().size());
    for (const auto& [name, indicator] : indicators.getIndicators())
    {
        // Known names are the indicators from before and the first set point's marker; the one
        // left over is the new marker.
        if (markers.count(name) != 0)
            continue;
        EXPECT_NEAR(cameraAt().x, indicator->position.x, 1e-2f);
        EXPECT_NEAR(cameraAt().z, indicator->position.z, 1e-2f);
    }
    // Only the marker of the first set point went.
    std::size_t kept = 0;
    // The map holds markersBefore + 1 names. When the first marker alone has gone, markersBefore
    // of them are still found.
    for (const auto& entry : markers)
        kept += indicators.getIndicator(entry.first) != nullptr ? 1 : 0;
    EXPECT_EQ(markersBefore, kept);
    EXPECT_TRUE(script->passed()) << script->failures();
}

TEST_F(TacticLevelCameraScriptTest, movingTheCameraQuicklyPutsItThereAndCentresTheMinimap)
{
    TLUIMinimap* minimap = game.level->getUserInterface()->getElementAs<TLUIMinimap>(TLUIMinimap::ELEMENT_NAME);
    ASSERT_NE(nullptr, minimap);
    stopFollowing();
    // Zoomed in, the view may centre near the battle zone's edge too.
    script->run("tl_set_minimap_scale (10)");
    // Drawing a frame clears the dirty mark that the new scale set; otherwise the mark checked
    // after the move would prove nothing.
    ASSERT_TRUE(game.frame());
    ASSERT_FALSE(minimap->isDirty());
    const float height = cameraAt().y;
    script->run("tl_move_camera_to ({x = 100, z = 200, quick = true, rmini = true})");
    EXPECT_TRUE(script->passed()) << script->failures();
    EXPECT_TRUE(cameraAt().positionEquals(Ogre::Vector3(100.0f, 0.0f, 200.0f), 1e-3f)) << cameraAt();
    // The missing y puts the camera itself at height 0, while the overview's Origin keeps the
    // height it had before the call.
    EXPECT_FLOAT_EQ(height, overview()->Origin.y);
    EXPECT_FLOAT_EQ(100.0f, minimap->getCentre().x);
    EXPECT_FLOAT_EQ(200.0f, minimap->getCentre().z);
    EXPECT_TRUE(minimap->isDirty());

    // Without "quick" the overview camera goes there in its own way; without
    // "rmini" the minimap stays.
    script->run("tl_move_camera_to ({x = 900, y = 700, z = -300})");
    // Just the Origin is checked here, because without "quick" the camera itself need not be there
    // yet.
    EXPECT_FLOAT_EQ(900.0f, overview()->Origin.x);
    EXPECT_FLOAT_EQ(700.0f, overview()->Origin.y);
    EXPECT_FLOAT_EQ(100.0f, minimap->getCentre().x);
    // A point that is no number moves nothing.
    const Ogre::Vector3 before = cameraAt();
    script->run("tl_move_camera_to ({x = 0/0, quick = true, rmini = true})");
    // Compared exactly, since a refused call must not touch the camera at all; "quick" and "rmini"
    // are both given to show that neither part is carried out.
    EXPECT_EQ(before, cameraAt());
    EXPECT_FLOAT_EQ(100.0f, minimap->getCentre().x);
    EXPECT_TRUE(frames(3));
}

TEST_F(TacticLevelCameraScriptTest, controllersAreActivatedByNameAndTheActiveOneNamed)
{
    // A name without a controller and a controller that refuses both leave the active one in
    // place. The free look is refused until the debug control of units is switched on below.
    script->run("tl_activate_cc ('CCGodView') check (tl_get_active_cc () == 'CCGodView', tl_get_active_cc ()) "
                "tl_activate_cc ('CCNoSuchCamera') check (tl_get_active_cc () == 'CCGodView', 'unknown name') "
                "tl_activate_cc ('CCFreeLook') check (tl_get_active_cc () == 'CCGodView', 'refused one')");
    game.level->setDebugControlUnits(true);
    script->run("tl_activate_cc ('CCFreeLook') check (tl_get_active_cc () == 'CCFreeLook', tl_get_active_cc ())");
    // With no active controller the script gets an empty text and not nil, so the Lua code can
    // compare and join it.
    cameras().deactivateActive();
    script->run("check (tl_get_active_cc () == '', 'none active: ' .. tl_get_active_cc ())");
    EXPECT_TRUE(script->passed()) << script->failures();
}

TEST_F(TacticLevelCameraScriptTest, theOverviewFollowsANamedUnitTheSelectionAndNothingForNoUnit)
{
    TLUnit* cruiser = unit("Cruiser1");
    ASSERT_NE(nullptr, cruiser);
    stopFollowing();
    script->run("tl_link_camera_to_unit ('nobody')");
    // An unknown name leaves no request behind, which is why the waiting one was cleared first.
    EXPECT_EQ(nullptr, overview()->TargetForNextFrame.get());
    script->run("tl_link_camera_to_unit ('Cruiser1')");
    EXPECT_EQ(cruiser, overview()->TargetForNextFrame.get());
    ASSERT_TRUE(game.frame());
    // The frame turns the request into the followed unit.
    EXPECT_EQ(cruiser, overview()->getFollowedUnit());

    // The first of the local player's selection; an empty one asks nothing.
    const int me = game.level->getMyPlayerNum();
    script->run("tl_unselect_all (tl_get_my_player ()) tl_toggle_camera_tracking ()");
    // The cruiser's request is gone by now, and an empty selection puts none in its place.
    EXPECT_EQ(nullptr, overview()->TargetForNextFrame.get());
    script->run("tl_select_unit (tl_get_my_player (), 'Fighter1') tl_toggle_camera_tracking ()");
    ASSERT_TRUE(units().getSelection(me).find("Fighter1"));
    EXPECT_EQ(unit("Fighter1"), overview()->TargetForNextFrame.get());
    EXPECT_TRUE(script->passed()) << script->failures();
}

TEST_F(TacticLevelCameraScriptTest, theLastAwakePlaneIsFollowedFromItsOwnSize)
{
    const int mySide = game.level->getMySidePlayerNum();
    struct Case { int player; bool mine; };
    // The sides are 0 and 1, so 1 - mySide is the other one. Own and enemy planes are gathered by
    // different queries.
    for (const Case& c : {Case{mySide, true}, Case{1 - mySide, false}})
    {
        SCOPED_TRACE(c.player);
        TLUnitManager::UnitVector planes;
        if (c.mine)
            units().getPlanesByType(&planes, "", false, -1);
        else
            units().getAllEnemyAirUnits(&planes, "");
        // Planes parked in a hangar sleep already and are passed over.
        TLUnitManager::UnitVector awake;
        for (TLUnit* plane : planes)
            if ((plane->Flags & TLUnit::UF_INACTIVE) == 0)
                awake.push_back(plane);
        // One plane is put to sleep and another must be left to be chosen. A failure with
        // continue, not an assertion, lets the other side still be tested.
        if (awake.size() < 2)
        {
            ADD_FAILURE() << "the staged battle has fewer than two such planes awake";
            continue;
        }
        // The last awake one falls asleep: the awake one before it is taken.
        TLUnit* sleeper = awake.back();
        // With A, B and C awake, C is put to sleep and B is expected.
        TLUnit* expected = awake[awake.size() - 2];
        const std::uint32_t flags = sleeper->Flags;
        sleeper->Flags |= TLUnit::UF_INACTIVE;
        stopFollowing();
        // A value the call has to replace with the plane's radius; what the round before left
        // there could hide a call that sets nothing.
        overview()->NewCameraDistanceToUnit = 1.0f;
        script->run("tl_link_camera_to_last_plane (" + std::to_string(c.player) + ")");
        // Given back right after the call, so that the plane sleeps neither in the next round nor
        // in later frames.
        sleeper->Flags = flags;
        EXPECT_EQ(expected, overview()->TargetForNextFrame.get()) << expected->getName();
        EXPECT_FLOAT_EQ(expected->BoundingRadius, overview()->NewCameraDistanceToUnit);
    }
    EXPECT_TRUE(script->passed()) << script->failures();
}

TEST_F(TacticLevelCameraScriptTest, aRandomUnitIsDrawnFromThisMachinesStreamAndNeverTheOneFollowedNow)
{
    TLUnit* cruiser = unit("Cruiser1");
    ASSERT_NE(nullptr, cruiser);
    stopFollowing();
    overview()->TargetForNextFrame = cruiser;
    ASSERT_TRUE(game.frame());
    ASSERT_EQ(cruiser, overview()->getFollowedUnit());
    // Remembers where the synchronised random stream stands. If it has not moved after the draws,
    // they came from another stream.
    const std::uint16_t synchronised = OgreExt::Math::GetRandomPos();
    std::set<TLUnit*> drawn;
    // No frame runs between the draws, so the cruiser stays the followed unit and must be left out
    // in each of them.
    for (int i = 0; i < 30; ++i)
    {
        script->run("tl_link_camera_to_random_unit ()");
        TLUnit* target = overview()->TargetForNextFrame.get();
        ASSERT_NE(nullptr, target);
        EXPECT_NE(cruiser, target);
        drawn.insert(target);
    }
    // With just two candidates, even draws would name the same unit thirty times with a chance of
    // 1 in 2^29, so a failure here is not bad luck.
    EXPECT_GT(drawn.size(), 1u) << "thirty draws named one unit";
    EXPECT_EQ(synchronised, OgreExt::Math::GetRandomPos());

    // With one candidate left there is nothing else to look at.
    TLUnitManager::UnitVector candidates;
    units().getShipsAndPlanes(&candidates, -1);
    std::map<TLUnit*, std::uint32_t> flags;
    for (TLUnit* each : candidates)
        if (each != cruiser)
        {
            // The whole flag word is kept and not just the one bit, so units that slept before
            // sleep again after it is put back.
            flags[each] = each->Flags;
            each->Flags |= TLUnit::UF_INACTIVE;
        }
    // The last of the thirty requests still waits; without this, the null checked below could not
    // show that the call asked for nothing.
    overview()->TargetForNextFrame = nullptr;
    script->run("tl_link_camera_to_random_unit ()");
    for (const auto& [each, value] : flags)
        each->Flags = value;
    EXPECT_EQ(nullptr, overview()->TargetForNextFrame.get());
    EXPECT_EQ(cruiser, overview()->getFollowedUnit());
    EXPECT_TRUE(script->passed()) << script->failures();
}

TEST_F(TacticLevelCameraScriptTest, aPathOfThreePointsFliesTwoSegmentsStandsOneFrameAndThenRunsItsScriptOnce)
{
    SelectionRectangle& rectangle = facade().getSelectionRect();
    // Shown by hand, so that its being hidden after the script can be put down to the path calls.
    rectangle.setVisible(true);
    // tl_camera_cpp_add returns the number of points there are now. The first point is added and
    // cleared again to show that the count starts over at 1.
    script->run("tl_camera_cpp_clear () "
                "check (tl_camera_cpp_add ({x = 0}, {}, 0) == 1, 'first point') "
                "tl_camera_cpp_clear () "
                "check (not tl_camera_cpp_have (), 'cleared') "
                "check (tl_camera_cpp_add ({x = 2000, y = 600, z = 0}, {z = -1}, 50) == 1, 'one') "
                "check (tl_camera_cpp_add ({x = 2000, y = 600, z = -1000}, {y = -1}, 50) == 2, 'two') "
                "check (tl_camera_cpp_add ({x = 3000, y = 500, z = -1000}, {x = 0}, 50) == 3, 'three') "
                "check (tl_camera_cpp_have (), 'a path') "
                "tl_camera_cpp_set_func ('ended = (ended or 0) + 1')");
    ASSERT_TRUE(script->passed()) << script->failures();
    EXPECT_FALSE(rectangle.isVisible()) << "a dragged selection frame outlived the camera's flight";
    const auto& points = overview()->getPathPoints();
    ASSERT_EQ(3u, points.size());
    // Missing direction fields are taken from east.
    EXPECT_TRUE(points[1].Direction.positionEquals(Ogre::Vector3(1, -1, 0).normalisedCopy(), 1e-5f));
    // {x = 0} overrides the 1 from east and leaves a zero vector, which is kept as it is and not
    // brought to length 1.
    EXPECT_EQ(Ogre::Vector3::ZERO, points[2].Direction);
    Ogre::Vector3 previous = cameraAt();
    // Three points make two segments of 50 frames, so the camera moves for 100 frames; the last
    // point's count starts no flight of its own.
    for (int frame = 1; frame <= 100; ++frame)
    {
        ASSERT_TRUE(game.frame());
        EXPECT_FALSE(cameraAt().positionEquals(previous, 1e-3f)) << "frame " << frame << " stood still";
        previous = cameraAt();
    }
    // Frame 101 stands at the last point: the path is still there and its script has not run.
    ASSERT_TRUE(game.frame());
    EXPECT_TRUE(cameraAt().positionEquals(points.back().Position, 1e-2f)) << cameraAt();
    EXPECT_TRUE(overview()->hasPath());
    EXPECT_TRUE(script->global("ended").isNil());
    // Frame 102 takes the path away and runs the script.
    ASSERT_TRUE(game.frame());
    EXPECT_FALSE(overview()->hasPath());
    EXPECT_EQ(1.0, script->global("ended").getNumber());
    // The script's text is dropped once it has run, so the frames that follow cannot run it a
    // second time.
    EXPECT_EQ("", overview()->FuncOnPathIsOver);
    ASSERT_TRUE(frames(3));
    EXPECT_EQ(1.0, script->global("ended").getNumber());
}

TEST_F(TacticLevelCameraScriptTest, holdingEscapeShowsTheEndOfTheLastSegmentUntilReleased)
{
    script->run("for i = 1, 4 do tl_camera_cpp_add ({x = 1000 * i, y = 600, z = -500}, {x = 1}, 100) end");
    ASSERT_TRUE(script->passed()) << script->failures();
    const Ogre::Vector3 last = overview()->getPathPoints().back().Position;
    // One frame of the flight, so the camera is still in the first of three segments when the key
    // goes down.
    ASSERT_TRUE(game.frame());
    key(SDL_SCANCODE_ESCAPE, true);
    for (int frame = 0; frame < 3; ++frame)
    {
        // Pressing the key has already run a frame, so the first round checks that one and the
        // later rounds step their own.
        if (frame > 0)
        {
            ASSERT_TRUE(game.frame());
        }
        // Four points are numbered 0 to 3, so the last segment starts at point 2. The camera is
        // held near its end, within 1 of the last point, without finishing the path.
        EXPECT_EQ(2, overview()->CurrentPathPoint);
        EXPECT_TRUE(cameraAt().positionEquals(last, 1.0f)) << cameraAt();
        EXPECT_TRUE(overview()->hasPath());
    }
    key(SDL_SCANCODE_ESCAPE, false);
    // Releasing the key also runs a frame: it steps on to the last point, now met exactly, and the
    // frame after it ends the path.
    EXPECT_EQ(3, overview()->CurrentPathPoint);
    EXPECT_TRUE(cameraAt().positionEquals(last, 1e-3f)) << cameraAt();
    ASSERT_TRUE(game.frame());
    EXPECT_FALSE(overview()->hasPath());
}

TEST_F(TacticLevelCameraScriptTest, aCycledPathGetsItsStartAgainAndClearingForgetsTheScript)
{
    script->run("tl_camera_cpp_set_cicled (true) check (not tl_camera_cpp_have (), 'an empty path grew') ");
    // Either argument leads to four points here: the three added and the start once more.
    for (const char* cycled : {"true", "false"})
    {
        SCOPED_TRACE(cycled);
        script->run(std::string("tl_camera_cpp_clear () "
                                "for i = 1, 3 do tl_camera_cpp_add ({x = 1000 * i, y = 600}, {x = 1}, 20) end "
                                "tl_camera_cpp_set_cicled (") + cycled + ")");
        ASSERT_EQ(4u, overview()->getPathPoints().size());
        EXPECT_EQ(overview()->getPathPoints().front().Position, overview()->getPathPoints().back().Position);
        // The added point takes the frame count along with the position.
        EXPECT_EQ(20u, overview()->getPathPoints().back().FrameCount);
    }
    script->run("tl_camera_cpp_set_func ('f') tl_camera_cpp_set_func (nil) "
                "check (tl_camera_cpp_have (), 'no path') tl_camera_cpp_clear () "
                "check (not tl_camera_cpp_have (), 'still a path')");
    // A nil script is accepted without an error, and after the clearing no text is left to run.
    EXPECT_EQ("", overview()->FuncOnPathIsOver);
    // A point no camera can take is left out.
    script->run("check (tl_camera_cpp_add ({x = 1/0}, {}, 5) == 0, 'a point at infinity') "
                "check (tl_camera_cpp_add ({}, {y = 0/0}, 5) == 0, 'a direction of no number') "
                "check (tl_camera_cpp_add ({}, {}, -5) == 0, 'a negative count')");
    // The refused points returned 0, the number of points on the empty path, so there is still
    // nothing to fly.
    EXPECT_FALSE(overview()->hasPath());
    EXPECT_TRUE(script->passed()) << script->failures();
    EXPECT_TRUE(frames(3));
}

TEST_F(TacticLevelCameraScriptTest, aLonePointIsShownForOneFrameAndThenItsPathEnds)
{
    // One point makes no segment, so its count of 40 is not flown: the first frame shows the
    // point, and the second ends the path and runs the script.
    script->run("tl_camera_cpp_add ({x = 2500, y = 700, z = 100}, {x = 1}, 40) tl_camera_cpp_set_func ('lone = true')");
    ASSERT_TRUE(game.frame());
    EXPECT_TRUE(cameraAt().positionEquals(Ogre::Vector3(2500, 700, 100), 1e-3f)) << cameraAt();
    EXPECT_TRUE(script->global("lone").isNil());
    ASSERT_TRUE(game.frame());
    EXPECT_FALSE(overview()->hasPath());
    EXPECT_TRUE(script->global("lone").getBoolean());
}

TEST_F(TacticLevelCameraScriptTest, turntableShotsCircleTheUnitAndLookAtIt)
{
    const TLUnit* cruiser = unit("Cruiser1");
    ASSERT_NE(nullptr, cruiser);
    const Ogre::Vector3 centre = cruiser->getPosition();
    // The distance a shot without a factor keeps from the unit's centre; the expected offsets
    // below are multiples of it.
    const float distance = camera().getNearClipDistance() + cruiser->BoundingRadius + 2.5f;
    // The sine and cosine of 45 degrees, about 0.707.
    const float half = std::sqrt(0.5f);
    struct Case { const char* arguments; Ogre::Vector3 offset; };
    // An angle is the range's start plus step times range divided by count: step 1 of 4 over 0 to
    // 360 gives 90 degrees, step 1 of 2 over 0 to 90 gives 45, and step 0 with a start of 90 gives
    // 90 again. The last number, where given, multiplies the distance.
    const Case cases[] = {
        // A quarter of the first circle: straight below.
        {"1, 0, 4, 2, {ramin = 0, ramax = 360, camin = 0, camax = 90}", Ogre::Vector3(0, -distance, 0)},
        // Half of the second: turned 45 degrees about the vertical.
        {"0, 1, 4, 2, {ramin = 0, ramax = 360, camin = 0, camax = 90}", Ogre::Vector3(half, 0, -half) * distance},
        // From 90 degrees on, twice as far.
        {"0, 0, 4, 2, {ramin = 90, ramax = 360, camin = 0, camax = 90}, 2", Ogre::Vector3(0, -2 * distance, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments);
        script->run(std::string("tl_set_qtvr_cam ('Cruiser1', ") + c.arguments + ")");
        EXPECT_TRUE(cameraAt().positionEquals(centre + c.offset, 1e-2f)) << cameraAt() - centre;
        // The camera stands at centre plus offset, so looking back along the offset means looking
        // at the unit.
        EXPECT_TRUE(camera().getDerivedDirection().positionEquals(-c.offset.normalisedCopy(), 1e-4f))
            << camera().getDerivedDirection();
    }
    // No circle to divide, or no unit: the camera stays.
    const Ogre::Vector3 before = cameraAt();
    // A count of 0, a negative count, a unit that does not exist and an infinite distance factor,
    // in this order.
    for (const char* call : {"tl_set_qtvr_cam ('Cruiser1', 1, 0, 0, 2, {ramax = 360})",
                             "tl_set_qtvr_cam ('Cruiser1', 1, 0, 4, -2, {ramax = 360})",
                             "tl_set_qtvr_cam ('nobody', 1, 1, 4, 2, {ramax = 360})",
                             "tl_set_qtvr_cam ('Cruiser1', 1, 1, 4, 2, {ramax = 360}, 1/0)"})
    {
        SCOPED_TRACE(call);
        script->run(call);
        EXPECT_EQ(before, cameraAt());
    }
    EXPECT_NE(std::string::npos, game.installation.log().find("the counts must be above 0"));
    EXPECT_TRUE(script->passed()) << script->failures();
    EXPECT_TRUE(frames(3));
}

TEST_F(TacticLevelCameraScriptTest, theActiveCockpitIsItsIdOrMinusOne)
{
    // A nil name and an unknown one give -1 like a unit with no active cockpit; neither is a
    // script error.
    script->run("check (tl_get_active_cockpit ('Fighter1') == -1, 'no cockpit active') "
                "check (tl_get_active_cockpit (nil) == -1, 'nil') "
                "check (tl_get_active_cockpit ('nobody') == -1, 'nobody')");
    TLUnit* fighter = unit("Fighter1");
    ASSERT_NE(nullptr, fighter);
    // Passing false should not make a manager, so the one found here comes from the script's query
    // above.
    TLUnitCockpitManager* cockpits = fighter->getCockpitManager(false);
    ASSERT_NE(nullptr, cockpits) << "the query makes the manager";
    // The unit may have no cockpits yet; they are then made from its template, since the test
    // needs one to sit in.
    if (cockpits->getCockpitCount() == 0)
    {
        ASSERT_TRUE(cockpits->createCockpits(getChildObject(fighter->TemplateNode, "Cockpits", false)));
    }
    const std::int32_t last = cockpits->getCockpitCount() - 1;
    ASSERT_TRUE(cockpits->setCurrentCockpit(last));
    script->run("seat = tl_get_active_cockpit ('Fighter1')");
    // The script gives the cockpit's id, which need not be the index that setCurrentCockpit takes.
    EXPECT_EQ(cockpits->getCockpitAt(last)->id, int(script->global("seat").getNumber()));
    // Index -1 leaves the cockpit again before the game is taken down.
    ASSERT_TRUE(cockpits->setCurrentCockpit(-1));
    EXPECT_TRUE(script->passed()) << script->failures();
}

TEST_F(TacticLevelCameraScriptTest, controlPointsRunTheirScriptsWhereTheCameraReachesThem)
{
    stopFollowing();
    script->run("tl_add_control_point ({x = 500, z = 0}) "
                "tl_set_script_one_point ('one = (one or 0) + 1') tl_set_script_all_point ('all = true') "
                "tl_set_script_on_act_controller ('f')");
    ASSERT_EQ(1u, overview()->getControlPoints().size());
    // The y left out of the script counts as 0.
    EXPECT_EQ(Ogre::Vector3(500, 0, 0), overview()->getControlPoints().front());
    // This script is kept by the manager of the controllers, while the other two belong to the
    // overview controller.
    EXPECT_EQ("f", cameras().ScriptOnActivate);
    ASSERT_TRUE(frames(2));
    EXPECT_TRUE(script->global("one").isNil()) << "reached from afar";
    // 150 above the point and 50 beside it is near enough to reach it.
    script->run("tl_move_camera_to ({x = 500, y = 150, z = 50, quick = true})");
    ASSERT_TRUE(frames(2));
    // The one point is also the last, so both scripts run. Reaching it takes it off the list, so
    // two frames nearby still count it once.
    EXPECT_EQ(1.0, script->global("one").getNumber());
    EXPECT_TRUE(script->global("all").getBoolean());
    EXPECT_TRUE(overview()->getControlPoints().empty());

    // Without an active controller they have nowhere to go.
    cameras().deactivateActive();
    script->run("tl_add_control_point ({x = 1}) tl_set_script_one_point ('x = 1') tl_set_script_all_point ('x = 2')");
    EXPECT_TRUE(overview()->getControlPoints().empty());
    // The texts set earlier are still there: without an active controller the calls neither store
    // the new ones nor clear the old.
    EXPECT_EQ("one = (one or 0) + 1", overview()->ScriptForOnePoint);
    EXPECT_EQ("all = true", overview()->ScriptForAllPoint);
    EXPECT_TRUE(script->passed()) << script->failures();
}

// What the player sees of a turntable shot from straight above: the cruiser
// in the middle of the window, sea around it.
TEST_F(TacticLevelCameraScriptTest, aTurntableShotFromAboveShowsTheUnitInTheMiddleOfTheWindow)
{
    const TLUnit* cruiser = unit("Cruiser1");
    ASSERT_NE(nullptr, cruiser);
    // Three quarters of the first circle stand above the unit.
    script->run("tl_set_qtvr_cam ('Cruiser1', 3, 0, 4, 2, {ramin = 0, ramax = 360, camin = 0, camax = 90}, 6)");
    // Step 3 of 4 over 360 degrees is 270, opposite the 90 that stood below the unit. The factor 6
    // takes the camera far enough away for the sea around the unit to be in the picture.
    ASSERT_TRUE(script->passed()) << script->failures();
    // The overview camera would take the view back on its next frame.
    cameras().deactivateActive();
    // The pointer away from the middle, where it would hide what is probed.
    pointAt(0.95f, 0.6f);
    keepPicture("QM_CAMERA_PICTURES", "turntable_above");
    const Frame frame(game.window());
    const Ogre::Vector3 centre = cruiser->getPosition();
    EXPECT_TRUE(camera().getDerivedDirection().positionEquals(Ogre::Vector3::NEGATIVE_UNIT_Y, 1e-4f));
    const Ogre::ColourValue middle = frame.atScreen(0.5f, 0.5f);
    // Two radii from the centre lie a whole radius outside the unit's bounding sphere, so the
    // probes there hit the sea and not the hull.
    const float out = 2.0f * cruiser->BoundingRadius;
    const Ogre::ColourValue east = frame.at(camera(), centre + Ogre::Vector3(out, 0, 0));
    const Ogre::ColourValue south = frame.at(camera(), centre + Ogre::Vector3(0, 0, out));
    // A point outside the picture is given back with a negative red, so this is asked before the
    // colour is compared.
    ASSERT_GE(east.r, 0.0f) << "the sea beside the unit is out of the picture";
    ASSERT_GE(south.r, 0.0f) << "the sea beside the unit is out of the picture";
    EXPECT_TRUE(shows(east, SEA_COLOUR)) << east;
    EXPECT_TRUE(shows(south, SEA_COLOUR)) << south;
    // The camera looks straight down at the unit's centre, so the unit, and not the sea, must
    // cover the middle of the window.
    EXPECT_FALSE(shows(middle, SEA_COLOUR)) << middle;
}

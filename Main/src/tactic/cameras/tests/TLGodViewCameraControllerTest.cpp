/*
 * Drives the overview camera through simulated keys, wheel and mouse, and checks where it ends up
 * after frames of 0.02 s. A test sets up the fake host (ground, zone, mode, configuration), places
 * the camera or a unit, feeds input, runs a frame and reads the position back. Free flight, height
 * and zone limits, following a unit, direct placement and turning are covered in turn. The camera
 * and the units belong to the fixture, so cases inside one test that don't place the camera afresh
 * build on the state left by the case before.
 */
#include "OverviewTestSupport.h"
#include "TreeValues.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
using TLGodViewCameraControllerTest = OverviewFixture;

// One step at 1000 high in a frame of 0.02 s: 100 slowed near the ground.
const float STEP_AT_1000 = 100.0f / (1001.0f * 0.002f + 1.0f);
}

// At height 1000 the step s is 100 / 3.002, about 33.3. Ctrl makes it 333, Shift 6.7, Page Up
// lifts by 3.3 and a wheel notch moves about 200. The formulas in this file divide by 1001 parts
// at height 1000 and by 1401 at height 600, that is 2001 less the height, so a lower camera takes
// shorter steps.
TEST_F(TLGodViewCameraControllerTest, keysMoveTheFreeCameraAndTheLimitsHoldIt)
{
    // One row is one frame: start place, keys held, wheel turned before it, and the place expected
    // after it.
    struct Case
    {
        const char* label;
        Ogre::Vector3 start;
        std::initializer_list<SDL_Scancode> keys;
        Ogre::Vector3 end;
        // The wheel as the events count it: 120 a notch.
        float wheel = 0.0f;
    };
    // Expected places are written as multiples of s, so a change of the speed formula is made in
    // one place, while the factors 10, 0.2, 0.1 and 6 stay tied to their keys.
    const float s = STEP_AT_1000;
    const Case cases[] = {
        {"right", {0, 1000, 0}, {SDL_SCANCODE_RIGHT}, {s, 1000, 0}},
        {"right with Ctrl ten times as far", {0, 1000, 0}, {SDL_SCANCODE_RIGHT, SDL_SCANCODE_LCTRL}, {10 * s, 1000, 0}},
        {"left with Shift a fifth", {0, 1000, 0}, {SDL_SCANCODE_LEFT, SDL_SCANCODE_RSHIFT}, {-0.2f * s, 1000, 0}},
        {"both sides: right wins", {0, 1000, 0}, {SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT}, {s, 1000, 0}},
        {"forward along the ground", {0, 1000, 0}, {SDL_SCANCODE_UP}, {0, 1000, -s}},
        {"back", {0, 1000, 0}, {SDL_SCANCODE_DOWN}, {0, 1000, s}},
        {"up by a tenth", {0, 1000, 0}, {SDL_SCANCODE_PAGEUP}, {0, 1000 + 0.1f * s, 0}},
        {"above 2500 is moved back", {0, 2500, 0}, {SDL_SCANCODE_PAGEUP}, {0, 2500, 0}},
        {"End: the highest allowed height", {0, 1000, 0}, {SDL_SCANCODE_END}, {0, 2500, 0}},
        {"Home: the lowest allowed height", {0, 1000, 0}, {SDL_SCANCODE_HOME}, {0, 45, 0}},
        {"End from below the floor", {0, 10, 0}, {SDL_SCANCODE_END}, {0, 2500, 0}},
        {"a notch of the wheel away: six steps ahead", {0, 1000, 0}, {}, {0, 1000, -6 * s}, 120},
        {"a notch towards the player: six steps back", {0, 1000, 0}, {}, {0, 1000, 6 * s}, -120},
        {"a notch with Ctrl ten times as far", {0, 1000, 0}, {SDL_SCANCODE_LCTRL}, {0, 1000, -60 * s}, 120},
    };
    // The controller is not activated in this test, so the listener is switched on by hand; the
    // wheel rows depend on it.
    overview->getWheelListener().setEnabled(true);
    ASSERT_TRUE(overview->getWheelListener().isEnabled());
    for (const Case& c : cases)
    {
        // Placing the camera again makes the rows independent of each other, unlike the follow
        // distances further down, which run on from row to row.
        world.placeCamera(c.start);
        // The wheel has to turn before the frame runs, as the frame is what turns the collected
        // movement into a step.
        if (c.wheel != 0.0f)
            turnWheel(c.wheel);
        frameWith(c.keys);
        EXPECT_TRUE(position().positionEquals(c.end, 0.01f)) << c.label << ": " << position();
    }
}

// Two ways down meet the same limit differently. A step that would end below ground + 40 is
// dropped whole, whereas Home goes to a height of its own a little above that limit.
TEST_F(TLGodViewCameraControllerTest, theGroundKeepsTheCameraFortyAboveIt)
{
    host.ground = [](float, float) { return 100.0f; };
    world.placeCamera(Ogre::Vector3(0, 150, 0));
    // Ctrl and Page Down would take it to about 129, below 140.
    frameWith({SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_LCTRL});
    // The height stays at 150 and is not clamped to 140: a refused step leaves the camera where it
    // stood.
    EXPECT_FLOAT_EQ(150.0f, position().y);
    frameWith({SDL_SCANCODE_HOME});
    // Home stops 45 above the ground, here 100 + 45, which leaves five units to the limit of 40.
    // The same 45 shows in the Home row of the key table.
    EXPECT_FLOAT_EQ(145.0f, position().y);
}

TEST_F(TLGodViewCameraControllerTest, outsideTheZoneAForwardMoveIsRefusedWithOneRedLine)
{
    // The border lies at z = -20, nearer than one step of 33.3, so the first forward step from z =
    // 0 would already end outside.
    host.insideZone = [](const Ogre::Vector3& p) { return p.z > -20.0f; };
    for (int frame = 0; frame < 3; ++frame)
        frameWith({SDL_SCANCODE_UP});
    EXPECT_TRUE(position().positionEquals(Ogre::Vector3(0, 1000, 0), 0.01f)) << position();
    // The number of messages is left open. What matters is that the refusal was reported, and that
    // the reports share one text, line and colour.
    ASSERT_FALSE(host.messages.empty());
    for (const OverviewTestHost::Message& m : host.messages)
    {
        EXPECT_EQ("IDS_CANNOT_LEAVE_BATTLEZONE", m.text);
        EXPECT_EQ(15, m.line);
        EXPECT_EQ(Ogre::ColourValue::Red, m.colour);
    }
    // Under the debug controls the zone holds nothing.
    host.debugControls = true;
    // The same step that was refused three times now goes through, ending at z = -33.3, beyond the
    // border.
    frameWith({SDL_SCANCODE_UP});
    EXPECT_NEAR(-STEP_AT_1000, position().z, 0.01f);
}

// Home and End change only the height, so they can't bring a camera at x = 0 into a zone that
// begins below x = -500. The new place is as much outside as the old one and is refused.
TEST_F(TLGodViewCameraControllerTest, outsideTheZoneWithoutAnInsidePointHomeAndEndLeaveTheCameraStill)
{
    host.insideZone = [](const Ogre::Vector3& p) { return p.x < -500.0f; };
    for (const SDL_Scancode key : {SDL_SCANCODE_END, SDL_SCANCODE_HOME})
    {
        frameWith({key});
        EXPECT_TRUE(position().positionEquals(Ogre::Vector3(0, 1000, 0), 0.01f)) << position();
    }
    Ogre::Vector3 found;
    // The result comes back through the argument, so the return value has to be checked before it
    // is used.
    EXPECT_FALSE(overview->findAllowedPosition(found));
    // With the zone's inside point the camera is taken in.
    host.zonePoint = std::make_unique<Ogre::Vector3>(-550.0f, 0.0f, 7.0f);
    // The found place takes x and z from the zone's point and keeps the camera's height of 1000;
    // the point's own height of 0 would break the lower limit.
    ASSERT_TRUE(overview->findAllowedPosition(found));
    EXPECT_TRUE(found.positionEquals(Ogre::Vector3(-550, 1000, 7), 0.01f)) << found;
}

// The lower limit is the greater of 40 and ground + 40. Over ground at -20 the sum would be 20,
// yet 39.9 is refused; over ground at 500 the limit rises to 540. The upper limit of 2500 itself
// is still allowed.
TEST_F(TLGodViewCameraControllerTest, allowedPositionsLieFortyAboveGroundBetweenFortyAndTwentyFiveHundred)
{
    host.ground = [](float x, float) { return x > 0.0f ? 500.0f : -20.0f; };
    struct Case
    {
        Ogre::Vector3 at;
        bool allowed;
    };
    const Case cases[] = {{{-10, 40, 0}, true},   {{-10, 39.9f, 0}, false}, {{-10, 2500, 0}, true},
                          {{-10, 2500.1f, 0}, false}, {{10, 540, 0}, true}, {{10, 539, 0}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.allowed, overview->isPositionAllowed(c.at, true)) << c.at;
    // With true as the second argument the query stays silent, though three of the six places were
    // refused.
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(TLGodViewCameraControllerTest, followingKeepsTheCameraBehindAndTheKeysAndWheelSetTheDistance)
{
    // Activation also switches on the wheel listener, which the wheel rows below need.
    overview->_notifyActivated(true);
    world.placeCamera(Ogre::Vector3(0, 1000, 0));
    TLUnit& plane = unitAt("Plane", Ogre::Vector3(0, 600, 0), 10.0f);
    overview->setFollowedUnit(&plane);
    ASSERT_EQ(&plane, overview->getFollowedUnit());
    // The nearest distance is set when the unit is chosen: 25 for this unit, made with the value
    // 10. Home and the wheel stop at it below.
    EXPECT_FLOAT_EQ(25.0f, overview->MinR);
    frameWith({});
    // The first frame puts the camera at the unit's height and 150 behind it along z, whatever its
    // place before.
    EXPECT_TRUE(position().positionEquals(Ogre::Vector3(0, 600, 150), 0.01f)) << position();
    // The rows run on from each other: the distance a row expects is the starting point of the
    // next one, so their order can't be changed without working the numbers out again.
    struct Case
    {
        const char* label;
        std::initializer_list<SDL_Scancode> keys;
        float wheel;
        float distance;
    };
    // What a notch takes off the distance with the camera at 600 in a frame
    // of 0.02 s: a tenth of the wheel's 0.12 times the step there.
    const float k = 0.1f * 0.12f * 100.0f / (1401.0f * 0.002f + 1.0f);
    // With k = 1.2 / 3.802, about 0.316, the distance goes 1000, 950, then 950 * 0.684 = 650, then
    // 650 * 1.316 = 855. A notch back doesn't undo a notch away, since both are shares of the
    // current distance. Ten notches would take off more than the whole distance, so the lower
    // limit must catch a negative result.
    const Case cases[] = {
        {"End: far", {SDL_SCANCODE_END}, 0, 1000},
        {"Page Up grows by 5 %, held at 1000", {SDL_SCANCODE_PAGEUP}, 0, 1000},
        {"the wheel towards the player: held at the far end", {}, -120, 1000},
        {"Page Down shrinks by 5 %", {SDL_SCANCODE_PAGEDOWN}, 0, 950},
        {"a notch away: about a third nearer", {}, 120, 950 * (1 - k)},
        {"a notch back: farther again", {}, -120, 950 * (1 - k) * (1 + k)},
        {"Home: the nearest", {SDL_SCANCODE_HOME}, 0, 25},
        {"ten notches away: held at the nearest", {}, 1200, 25},
    };
    // Guards the row label "about a third nearer" against a changed speed formula.
    ASSERT_GT(k, 0.3f);
    ASSERT_LT(k, 0.35f);
    for (const Case& c : cases)
    {
        if (c.wheel != 0.0f)
            turnWheel(c.wheel);
        frameWith(c.keys);
        // This is the distance asked for, not yet the camera's place, which is why the rows don't
        // compare positions.
        EXPECT_NEAR(c.distance, overview->NewCameraDistanceToUnit, 0.01f) << c.label;
        EXPECT_EQ(&plane, overview->getFollowedUnit()) << c.label;
    }
    // The distance counts from the next frame.
    frameWith({});
    EXPECT_TRUE(position().positionEquals(Ogre::Vector3(0, 600, 25), 0.01f)) << position();
    // Left is a free flight key, so it lets the unit go, while the distance keys in the rows above
    // kept it.
    frameWith({SDL_SCANCODE_LEFT});
    EXPECT_EQ(nullptr, overview->getFollowedUnit());
}

// Following can end in four ways, and after each the camera must hold no unit. The parts share one
// ship, so its state is put back before the next part begins.
TEST_F(TLGodViewCameraControllerTest, followingEndsByChoiceDeathRemovalAndVisibility)
{
    TLUnit& ship = unitAt("Ship", Ogre::Vector3(100, 600, 0));
    // The same unit chosen again at the next frame.
    overview->setFollowedUnit(&ship);
    // Naming the unit that is already followed works as a switch: the frame lets it go and also
    // empties the request, so that the next frame doesn't take it up again.
    overview->TargetForNextFrame = &ship;
    frameWith({});
    EXPECT_EQ(nullptr, overview->getFollowedUnit());
    EXPECT_EQ(nullptr, overview->TargetForNextFrame.get());

    // A dead unit leaves the camera where it was.
    overview->setFollowedUnit(&ship);
    ship.IsDead = true;
    frameWith({});
    EXPECT_EQ(nullptr, overview->getFollowedUnit());
    // The camera stays at the ship's own place and does not jump back to where it was before the
    // ship was chosen.
    EXPECT_TRUE(position().positionEquals(Ogre::Vector3(100, 600, 0), 0.01f)) << position();
    // Without this the ship would be dropped as dead in the next part, and the visibility check
    // would prove nothing.
    ship.IsDead = false;

    // Another player's unit the local player cannot see is let go.
    overview->setFollowedUnit(&ship);
    ship.PlayerID = 3;
    // A foreign unit is followed as long as player 0 sees it. This first half shows that ownership
    // alone doesn't end the following.
    ship.setVisibleForPlayer(0, true);
    frameWith({});
    EXPECT_EQ(&ship, overview->getFollowedUnit());
    ship.setVisibleForPlayer(0, false);
    frameWith({});
    EXPECT_EQ(nullptr, overview->getFollowedUnit());

    // A destroyed unit tells the camera, which stays at its place.
    TLUnitRef plane(new TLUnit("Plane", makeObjectAttribute("plain"), host.unitRoot));
    plane->setPosition(Ogre::Vector3(-300, 800, 40));
    overview->setFollowedUnit(plane.get());
    frameWith({});
    plane = TLUnitRef();
    // No frame runs between the destruction and this check: the camera must have dropped its
    // pointer at once, or the next frame would use a dead unit.
    EXPECT_EQ(nullptr, overview->getFollowedUnit());
    EXPECT_TRUE(position().positionEquals(Ogre::Vector3(-300, 800, 40), 0.01f)) << position();
    frameWith({SDL_SCANCODE_RIGHT});
    // The keys fly the camera again, starting from the place where the unit was lost.
    EXPECT_GT(position().x, -300.0f);
}

// A script may name a unit to follow that dies before the camera's next
// frame: the frame then follows none, and the save names none.
TEST_F(TLGodViewCameraControllerTest, aTargetDestroyedBeforeTheNextFrameIsNeitherFollowedNorSaved)
{
    overview->_notifyActivated(true);
    TLUnitRef plane(new TLUnit("Plane", makeObjectAttribute("plain"), host.unitRoot));
    plane->setPosition(Ogre::Vector3(-300, 800, 40));
    overview->TargetForNextFrame = plane.get();
    // A copy asked for the same unit lets go of it on its own.
    TLUnitWatch copy = overview->TargetForNextFrame;
    const Ogre::Vector3 before = position();
    plane = TLUnitRef();
    EXPECT_EQ(nullptr, overview->TargetForNextFrame.get());
    EXPECT_EQ(nullptr, copy.get());
    frameWith({});
    EXPECT_EQ(nullptr, overview->getFollowedUnit());
    EXPECT_TRUE(position().positionEquals(before, 0.01f)) << position();
    const ObjectAttributeRef saved = makeObjectAttribute("CCGodView");
    ASSERT_TRUE(overview->save(saved));
    EXPECT_EQ("", readChildValue<StringAttribute>(saved, "TargetForNextFrame", "?", false, "test"));
}

// A zero height means "keep the present one", so moveTo can't be used to ask for height 0. The
// call also runs a frame before it returns, and that frame takes input like an ordinary one.
TEST_F(TLGodViewCameraControllerTest, moveToKeepsTheHeightForZeroAndRunsOneFrameAtOnce)
{
    overview->moveTo(200, 0, -50);
    EXPECT_TRUE(position().positionEquals(Ogre::Vector3(200, 1000, -50), 0.01f)) << position();
    // The immediate frame reads the held key.
    world.hands.key(true, SDL_SCANCODE_RIGHT);
    // The key counts once it has been captured, so the capture has to come before moveTo, whose
    // own frame reads it.
    world.capture();
    overview->moveTo(0, 700, 0);
    world.hands.key(false, SDL_SCANCODE_RIGHT);
    world.capture();
    // The call asked for x = 0; being further right proves that the frame inside moveTo saw the
    // key.
    EXPECT_GT(position().x, 0.0f);
    EXPECT_FLOAT_EQ(700.0f, position().y);
    // A position for the next frame moves without a second frame.
    overview->setPosForNextFrame(Ogre::Vector3(-40, 900, 10));
    frameWith({});
    EXPECT_TRUE(position().positionEquals(Ogre::Vector3(-40, 900, 10), 0.01f)) << position();
    // Both marks of the request must be gone after use, or a later frame would put the camera back
    // to the old place.
    EXPECT_FALSE(overview->IsNeededReprocess);
    EXPECT_EQ(Ogre::Vector3::ZERO, overview->PosForNextFrame);
}

// Radius and angles describe the camera as seen from Origin, and two places have no such
// description: Origin itself, and a point straight above it, where the horizontal direction has no
// length. Both are logged, then an ordinary place is checked.
TEST_F(TLGodViewCameraControllerTest, recalcParamsAtTheOriginMovesItAndLogs)
{
    world.placeCamera(Ogre::Vector3(0, 300, 0));
    overview->recalcParams();
    // Moving Origin aside by 5 gives the radius a length to work with again.
    EXPECT_FLOAT_EQ(5.0f, overview->Origin.x);
    EXPECT_EQ(1, world.log.countContaining("fabsf (mRadius) < 0.001"));
    overview->Origin = Ogre::Vector3(0, 300, 0);
    world.placeCamera(Ogre::Vector3(0, 400, 0));
    overview->recalcParams();
    EXPECT_EQ(1, world.log.countContaining("v.length () < 0.0001"));
    // The offset from Origin is (100, 100, 100): the radius is the root of 30000, about 173.2, the
    // upward angle about 35.3 degrees and the horizontal one -45.
    world.placeCamera(Ogre::Vector3(100, 400, 100));
    overview->recalcParams();
    EXPECT_NEAR(std::sqrt(30000.0f), overview->Radius, 1e-3f);
    EXPECT_NEAR(std::atan2(100.0f, std::sqrt(20000.0f)), overview->AngleV, 1e-5f);
    EXPECT_NEAR(-Ogre::Math::PI / 4, overview->AngleH, 1e-5f);
}

TEST_F(TLGodViewCameraControllerTest, placeInitiallyActsOnlyInABaseBattle)
{
    // The two objects are 1600 apart, so the middle between them lies at x = 800.
    host.objects = {Ogre::Vector3(0, 10, 0), Ogre::Vector3(1600, 20, 0)};
    overview->placeInitially();
    EXPECT_TRUE(position().positionEquals(Ogre::Vector3(0, 1000, 0), 0.01f)) << position();
    // In the other mode the radius keeps its value of 1500 as well, so the call left more than the
    // position alone.
    EXPECT_FLOAT_EQ(1500.0f, overview->Radius);
    host.mode = 1;
    overview->placeInitially();
    EXPECT_TRUE(position().positionEquals(Ogre::Vector3(0, 220, 0), 0.01f)) << position();
    // Origin lies at the middle of the objects and 50 below the camera, which gives a radius of
    // about 801.6 from 800 across and 50 down.
    EXPECT_TRUE(overview->Origin.positionEquals(Ogre::Vector3(800, 170, 0), 0.1f)) << overview->Origin;
    EXPECT_NEAR(std::sqrt(800.0f * 800.0f + 50.0f * 50.0f), overview->Radius, 0.1f);
}

TEST_F(TLGodViewCameraControllerTest, activationSetsTheClipDistancesAndTellsTheMinimap)
{
    host.config = makeObjectAttribute("Config");
    // The nested sections are created on the way, as the configuration starts empty. It has to be
    // filled before activation, which reads the distances.
    const ObjectAttributeRef defaults = getChildObject(getChildObject(host.config, "TLevel", true), "Defaults", true);
    writeChildValue<FloatAttribute>(defaults, "NearClipDist", 3.0);
    writeChildValue<FloatAttribute>(defaults, "FarClipDist", 45000.0);
    world.manager->activate("CCGodView");
    EXPECT_FLOAT_EQ(3.0f, world.camera->getNearClipDistance());
    EXPECT_FLOAT_EQ(45000.0f, world.camera->getFarClipDistance());
    EXPECT_TRUE(overview->getWheelListener().isEnabled());
    overview->_notifyActivated(false);
    EXPECT_FALSE(overview->getWheelListener().isEnabled());
    // The host is told of both changes, in order; the entry for the activation comes from the
    // manager's call.
    EXPECT_EQ((std::vector<bool>{true, false}), host.overview);
}

TEST_F(TLGodViewCameraControllerTest, theEditorsPreviewFollowsItsFirstShipOrAircraftAndIgnoresTheSideKeys)
{
    // Differs from the ordinary fake host in this one answer, so whatever changes in the test
    // comes from the preview mode.
    struct PreviewHost : OverviewTestHost
    {
        bool isObjectsEditorPreview() const override { return true; }
    };
    PreviewHost preview;
    // The preview host must share the camera and the unit root with the fixture, or the controller
    // would not find the units made below.
    preview.camera = world.camera;
    preview.unitRoot = host.unitRoot;
    TLUnitHost::install(&preview);
    TLUnit& gun = unitAt("AGun", Ogre::Vector3(0, 600, 0));
    gun.Flags |= TLUnit::UF_IS_PLANE;
    // The gun carries the aircraft flag too, so the flag alone can't decide; being a ground unit
    // rules it out.
    gun.IsGround = true;
    unitAt("BHouse", Ogre::Vector3(0, 600, 0));
    TLUnit& plane = unitAt("CPlane", Ogre::Vector3(0, 600, 0));
    plane.Flags |= TLUnit::UF_IS_PLANE;
    // Left would normally let a followed unit go. That the plane is still followed after this
    // frame shows the key was ignored.
    frameWith({SDL_SCANCODE_LEFT});
    EXPECT_EQ(&plane, overview->getFollowedUnit());
    // The preview host dies with this function, so the fixture's own host has to be back before
    // then.
    TLUnitHost::install(&host);
}

// The overview follows a unit on this machine alone: taking it up, by the
// player's choice or from a save, must leave the unit's step state as the
// step left it, or two machines of one battle part.
TEST_F(TLGodViewCameraControllerTest, followingAUnitLeavesItsStepStateAlone)
{
    overview->_notifyActivated(true);
    world.placeCamera(Ogre::Vector3(0, 1000, 0));
    for (const bool fromSave : {false, true})
    {
        SCOPED_TRACE(fromSave ? "from a save" : "chosen");
        // The two rounds use different names, because a save finds its unit by name and must not
        // meet the unit of the first round.
        TLUnit& unit = unitAt(fromSave ? "Saved" : "Chosen", Ogre::Vector3(0, 600, 0));
        // Marker values with no meaning of their own: they just have to differ from what a reset
        // would leave.
        unit.NotIntersectionTime = 7;
        unit.GraphUpdateCount = 3;
        unit.setScriptOnReachPoint("reached = true", unit.getPosition(), 50.0f);
        if (fromSave)
        {
            overview->setFollowedUnit(&unit);
            const ObjectAttributeRef saved = makeObjectAttribute("CCGodView");
            ASSERT_TRUE(overview->save(saved));
            overview->setFollowedUnit(nullptr);
            // Set again after the save was made, so that the checks below judge the loading alone
            // and not the choice that prepared it.
            unit.NotIntersectionTime = 7;
            unit.GraphUpdateCount = 3;
            unit.setScriptOnReachPoint("reached = true", unit.getPosition(), 50.0f);
            TLGodViewCameraController loaded(&world.reader, world.camera);
            ASSERT_TRUE(loaded.load(saved));
            ASSERT_EQ(&unit, loaded.getFollowedUnit());
        }
        else
        {
            overview->setFollowedUnit(&unit);
            ASSERT_EQ(&unit, overview->getFollowedUnit());
        }
        EXPECT_EQ(7, unit.NotIntersectionTime) << "the pause before its next collision test";
        EXPECT_EQ(3, unit.GraphUpdateCount);
        EXPECT_EQ("reached = true", unit.ScriptOnReachPoint) << "the reach-point script waits for the step";
        overview->setFollowedUnit(nullptr);
    }
}

// Turning step by step can add up to a tilt that depends on the path. The drags here return to
// their start or run into the limit of 80 degrees, and the horizon is checked after each frame,
// not just at the end.
TEST_F(TLGodViewCameraControllerTest, turningWithTheMiddleButtonKeepsTheHorizonLevelWhateverThePath)
{
    struct Drag
    {
        int dx;
        int dy;
    };
    struct Case
    {
        const char* label;
        float startHeight;   // the view's angle above the horizon, degrees
        std::vector<Drag> drags;
        float endHeight;
    };
    // A degree a pixel: a frame of 0.02 s at a field of view of 45.
    const Case cases[] = {
        {"a closed square", -20.0f, {{150, 0}, {0, -100}, {-150, 0}, {0, 100}}, -20.0f},
        {"a diagonal there and back", -20.0f, {{120, -60}, {-120, 60}}, -20.0f},
        {"up past the vertical stops at the steepest view", -20.0f, {{0, -200}}, 80.0f},
        {"down past the vertical likewise", -20.0f, {{0, 200}}, -80.0f},
        {"a square through the limit comes back lower", -10.0f, {{150, 0}, {0, -100}, {-150, 0}, {0, 100}}, -20.0f},
    };
    // Pixels per frame on the longer axis. The drags must divide evenly, or whole-number division
    // would lose pixels: 120 by -60 makes 12 frames of 10 and -5.
    const int chunk = 10;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        world.placeCamera(Ogre::Vector3(0, 1000, 0));
        world.node->setOrientation(Ogre::Quaternion(Ogre::Degree(c.startHeight), Ogre::Vector3::UNIT_X));
        // Brings the derived orientation up to date, as the one set above is just the local one.
        world.node->_update(true, false);
        world.hands.button(true, SDL_BUTTON_MIDDLE);
        for (const Drag& drag : c.drags)
        {
            const int frames = std::max(std::abs(drag.dx), std::abs(drag.dy)) / chunk;
            for (int f = 0; f < frames; ++f)
            {
                world.hands.moveBy(drag.dx / frames, drag.dy / frames);
                world.capture();
                overview->processFrameEvent(Ogre::FrameEvent{0.02f, 0.02f});
                const Ogre::Quaternion turned = world.node->_getDerivedOrientation();
                // The camera's right axis must stay horizontal; a height other than 0 is roll.
                ASSERT_NEAR(0.0f, (turned * Ogre::Vector3::UNIT_X).y, 1e-4f) << "rolled after frame " << f;
                // A level right axis also fits a camera on its head, so the up axis is checked as
                // well.
                ASSERT_GT((turned * Ogre::Vector3::UNIT_Y).y, 0.0f) << "upside down after frame " << f;
            }
        }
        world.hands.button(false, SDL_BUTTON_MIDDLE);
        world.capture();
        const Ogre::Vector3 ahead = world.node->_getDerivedOrientation() * Ogre::Vector3::NEGATIVE_UNIT_Z;
        // The height of a unit vector is the sine of its angle above the horizon.
        EXPECT_NEAR(c.endHeight, Ogre::Radian(std::asin(ahead.y)).valueDegrees(), 0.01f);
        EXPECT_NEAR(0.0f, ahead.x, 1e-4f) << "the heading did not come back";
    }
}

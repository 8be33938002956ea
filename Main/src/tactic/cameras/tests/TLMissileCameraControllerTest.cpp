/*
 * Tests the camera that follows the missile a player steers: its opening move, its mouse and keys,
 * what ends the view, and what a save brings back. launch() adds a missile flown by the pilot
 * controller, steer() gives it to the camera and then activates "CCMissile", and frame() runs one
 * frame with the given keys held. Offsets are measured from the fixed MISSILE_AT, which works
 * because these frames leave the missile where it was launched.
 */
#include "OverviewTestSupport.h"
#include "TLGravityUnitController.h"
#include "TLMissileCameraController.h"
#include "TLMissileUnit.h"
#include "TLMissileUnitController.h"
#include "TLPlayerMissileController.h"
#include "TLUnitControllerManager.h"
#include "TreeValues.h"

#include "OgreExt/EngineUtil.h"

#include <OgreCamera.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// The missile camera over the overview's sea, with the missile's pilot and
// the controllers a released or falling missile takes.  The player's missile
// flies level at 500 along +X.
class TLMissileCameraControllerTest : public OverviewFixture
{
protected:
    TLMissileCameraControllerTest()
    {
        controllers.registerController(SharedRef<TLUnitController>(pilot));
        controllers.registerController(SharedRef<TLUnitController>(new TLMissileUnitController()));
        controllers.registerController(SharedRef<TLUnitController>(new TLGravityUnitController()));
        world.manager->registerController(SharedRef<TLCameraController>(camera));
        // A journal controller under the name "CCPlane" gives the release from an aircraft a view
        // to go to, without the real plane camera.
        world.manager->registerController(SharedRef<TLCameraController>(
            new JournalCameraController("CCPlane", journal, world.camera)));
        world.manager->activate("CCGodView");
    }

    TLMissileUnit& launch(const std::string& name = "rocket")
    {
        auto* made = new TLMissileUnit(name, makeObjectAttribute("rocket_R"), host.unitRoot);
        // The reference is taken before anything uses the raw pointer and is then shared with the
        // units, so the missile outlives this function.
        const TLUnitRef ref(made);
        made->PlayerID = 0;
        made->BoundingRadius = 3.0f;
        made->setPosition(MISSILE_AT);
        units->add(ref);
        made->setController(pilot);
        return *made;
    }
    // The player steers `missile` from the missile camera.
    TLMissileUnit& steer(TLMissileUnit& missile)
    {
        // The missile goes in first: activation takes the starting distance from its radius.
        camera->setMissile(&missile);
        world.manager->activate("CCMissile");
        return missile;
    }
    void frame(std::initializer_list<SDL_Scancode> keys = {}) { world.frameHolding(keys); }
    std::string active() const { return TLCameraControllerManager::activeControllerName(); }
    // The camera's offset from the missile.
    Ogre::Vector3 offset() const { return world.node->getPosition() - MISSILE_AT; }

    const Ogre::Vector3 MISSILE_AT{0.0f, 500.0f, 0.0f};
    TLUnitControllerManager controllers;
    TLPlayerMissileController* pilot = new TLPlayerMissileController();
    TLMissileCameraController* camera = new TLMissileCameraController(&world.reader, world.camera);
    std::vector<std::string> journal;
};
}

TEST_F(TLMissileCameraControllerTest, theViewStartsWideAndARadianOffAndClosesInOverTheFirst120Steps)
{
    TLMissileUnit& missile = steer(launch());
    EXPECT_FLOAT_EQ(world.camera->getNearClipDistance() + 3.0f + 2.0f, camera->CamUnitDistance)
        << "activation brings the view to just beyond the missile";
    // Set after the activation, which would overwrite it.
    camera->CamUnitDistance = 20.0f;
    struct Case
    {
        int step;
        float distance;
        float angle;
    };
    // Both values fade evenly over 120 steps: the distance is 20 * (2 - step / 120) and the angle
    // 1 - step / 120, so step 60 gives 30 and 0.5. Past 120 they stay at 20 and 0.
    for (const Case c : {Case{0, 40.0f, 1.0f}, Case{60, 30.0f, 0.5f}, Case{120, 20.0f, 0.0f}, Case{500, 20.0f, 0.0f}})
    {
        missile.LifetimeFramesCount = c.step;
        frame();
        EXPECT_NEAR(c.distance, offset().length(), 1e-3f) << c.step;
        const float behind = offset().normalisedCopy().dotProduct(Ogre::Vector3::NEGATIVE_UNIT_X);
        // The clamp keeps acos from giving NaN when rounding carries the product just past 1.
        const float off = std::acos(std::clamp(behind, -1.0f, 1.0f));
        EXPECT_NEAR(c.angle, off, 1e-3f) << c.step;
        const Ogre::Vector3 look = world.node->getOrientation() * Ogre::Vector3::NEGATIVE_UNIT_Z;
        EXPECT_NEAR(1.0f, look.dotProduct(-offset().normalisedCopy()), 1e-4f) << "it looks at the missile";
    }
}

TEST_F(TLMissileCameraControllerTest, theViewTrailsTheMissilesTurn)
{
    TLMissileUnit& missile = steer(launch());
    // Past step 120, so the opening angle does not mix with the swing under test.
    missile.LifetimeFramesCount = 200;
    camera->CamUnitDistance = 20.0f;
    // A turn of 2 about +Y swings the view by a tenth of it with the sign reversed, -0.2.
    missile.AngularSpeed = Ogre::Vector3(0.0f, 2.0f, 0.0f);
    frame();
    // Turning left about the vertical, the view swings 0.2 rad the other way.
    const Ogre::Quaternion swing(Ogre::Radian(-0.2f), Ogre::Vector3::UNIT_Y);
    const Ogre::Vector3 expected = swing * Ogre::Vector3::NEGATIVE_UNIT_X;
    EXPECT_TRUE(offset().normalisedCopy().positionEquals(expected, 1e-4f)) << offset();
}

TEST_F(TLMissileCameraControllerTest, theMouseTurnsAboutTheWorldsVerticalOnlyAfterStep120)
{
    TLMissileUnit& missile = steer(launch());
    for (const int step : {100, 121})
    {
        // Cleared in each pass, or the second would add to the first.
        camera->CamAngle0 = camera->CamAngle1 = 0.0f;
        missile.LifetimeFramesCount = step;
        world.hands.moveTo(512, 384);
        // This capture uses up the jump to (512, 384), so the frame sees only the move by (40, 20)
        // made with the button down.
        world.capture();
        world.hands.button(true, SDL_BUTTON_MIDDLE);
        world.hands.moveBy(40, 20);
        frame();
        world.hands.button(false, SDL_BUTTON_MIDDLE);
        world.capture();
        // One unit of movement turns 0.005 rad: 20 down takes 0.1 off CamAngle0, 40 across takes
        // 0.2 off CamAngle1. Results below zero wrap to just under two pi.
        EXPECT_NEAR(Ogre::Math::TWO_PI - 0.1f, camera->CamAngle0, 1e-4f) << step;
        EXPECT_NEAR(step > 120 ? Ogre::Math::TWO_PI - 0.2f : 0.0f, camera->CamAngle1, 1e-4f) << step;
    }
    frame({SDL_SCANCODE_HOME});
    EXPECT_EQ(0.0f, camera->CamAngle0);
    EXPECT_EQ(0.0f, camera->CamAngle1);
}

TEST_F(TLMissileCameraControllerTest, numpadKeysChangeTheDistanceWithinItsLimits)
{
    steer(launch());
    // Minus moves the view away and plus brings it closer; the distance has to stop at the limit
    // and stay there while the key is still held.
    for (int i = 0; i < 100; ++i)
        frame({SDL_SCANCODE_KP_MINUS});
    EXPECT_FLOAT_EQ(TLMissileCameraController::MAX_DISTANCE, camera->CamUnitDistance);
    for (int i = 0; i < 100; ++i)
        frame({SDL_SCANCODE_KP_PLUS});
    EXPECT_FLOAT_EQ(world.camera->getNearClipDistance() + 3.0f + 2.0f, camera->CamUnitDistance);
}

TEST_F(TLMissileCameraControllerTest, theViewGoesBack200FramesAfterTheMissileOrOneAfterTab)
{
    for (const bool tab : {false, true})
    {
        // The missile of the first pass is still among the units, so the second needs another
        // name: "rocket0", then "rocket1".
        steer(launch("rocket" + std::to_string(tab)));
        // Taking the missile away starts the stay: StayCount is set to STAY_FRAMES and the frames
        // use it up.
        camera->setMissile(nullptr);
        ASSERT_EQ(TLMissileCameraController::STAY_FRAMES, camera->StayCount);
        const Ogre::Vector3 before = world.node->getPosition();
        // Either branch stops one frame short of the switch: STAY_FRAMES - 1 plain frames, or the
        // single frame in which Tab is held. The frame after it must bring the overview.
        if (tab)
            frame({SDL_SCANCODE_TAB});
        else
            for (int i = 0; i < TLMissileCameraController::STAY_FRAMES - 1; ++i)
                frame();
        EXPECT_EQ("CCMissile", active()) << tab;
        EXPECT_GT(world.node->getPosition().distance(before), 0.5f) << "the view drifts meanwhile";
        frame();
        EXPECT_EQ("CCGodView", active()) << tab;
    }
}

TEST_F(TLMissileCameraControllerTest, aMissileNoLongerSteeredIsReleasedByTheFrame)
{
    // From an aircraft the release ends the missile the camera followed: it
    // falls.  Launched otherwise the overview takes the view and the missile
    // flies on.
    for (const bool fromPlane : {false, true})
    {
        TLMissileUnit& missile = steer(launch("rocket" + std::to_string(fromPlane)));
        pilot->IsFromPlane = fromPlane;
        // With this controller the missile no longer carries the player-flown flag, and that is
        // what the camera has to notice in its next frame.
        missile.setController(controllers.getController("Missile").get());
        ASSERT_EQ(0u, missile.Flags & TLUnit::UF_PLAYER_FLOWN);
        frame();
        EXPECT_EQ(fromPlane ? "CCPlane" : "CCGodView", active());
        EXPECT_EQ(fromPlane ? nullptr : &missile, camera->getMissile());
        EXPECT_EQ(fromPlane ? "Gravity" : "Missile", missile.getController()->getName()) << fromPlane;
        // In the first pass the camera still holds the missile; it is dropped here so the next
        // steer() starts without one and does not make it fall.
        camera->setMissile(nullptr);
    }
}

TEST_F(TLMissileCameraControllerTest, anotherMissileMakesTheFollowedOneFallButABurstOneIsLeftAlone)
{
    TLMissileUnit& first = steer(launch("first"));
    TLMissileUnit& second = launch("second");
    camera->setMissile(&second);
    EXPECT_EQ("Gravity", first.getController()->getName());
    EXPECT_EQ(&second, camera->getMissile());
    // A dead missile keeps its controller when replaced, while the living first one was handed to
    // "Gravity".
    second.setDead(true);
    TLMissileUnit& third = launch("third");
    camera->setMissile(&third);
    EXPECT_EQ("PlayerMissile", second.getController()->getName());
}

TEST_F(TLMissileCameraControllerTest, aMissileLeavingTheBattleLeavesTheCameraWithoutIt)
{
    steer(launch());
    // Nobody calls setMissile here: the camera has to let go by itself when the unit is removed.
    units->remove("rocket");
    EXPECT_EQ(nullptr, camera->getMissile());
    frame();
    EXPECT_EQ("CCMissile", active()) << "the stay runs on";
}

TEST_F(TLMissileCameraControllerTest, savedAndLoadedItFindsItsMissileByName)
{
    TLMissileUnit& missile = steer(launch());
    camera->CamUnitDistance = 33.0f;
    camera->CamAngle0 = 0.25f;
    camera->CamAngle1 = 1.5f;
    camera->StayCount = 17;
    const ObjectAttributeRef node = makeObjectAttribute("CCMissile");
    ASSERT_TRUE(camera->save(node));
    EXPECT_EQ("rocket", node->getChild("Unit")->toString());
    ASSERT_TRUE(node->getChild("TLCameraController"));

    // Built without reader and camera, as load needs neither; the missile is found among the units
    // by the saved name.
    TLMissileCameraController loaded(nullptr, nullptr);
    ASSERT_TRUE(loaded.load(node));
    EXPECT_EQ(&missile, loaded.getMissile());
    EXPECT_FLOAT_EQ(33.0f, loaded.CamUnitDistance);
    EXPECT_FLOAT_EQ(0.25f, loaded.CamAngle0);
    EXPECT_FLOAT_EQ(1.5f, loaded.CamAngle1);
    EXPECT_EQ(17, loaded.StayCount);

    // A name no unit has must also clear the missile that the load before had set.
    writeChildValue<StringAttribute>(node, "Unit", std::string("nobody"));
    ASSERT_TRUE(loaded.load(node));
    EXPECT_EQ(nullptr, loaded.getMissile());
}

TEST_F(TLMissileCameraControllerTest, aMalformedSaveLeavesAViewTheCameraCanTake)
{
    TLMissileUnit& missile = launch();
    camera->setMissile(&missile);
    const ObjectAttributeRef node = makeObjectAttribute("CCMissile");
    ASSERT_TRUE(camera->save(node));
    // NaN, a huge angle and minus infinity: load still succeeds, but must not keep a value that is
    // not finite.
    writeChildValue<FloatAttribute>(node, "CamUnitDistance", std::nan(""));
    writeChildValue<FloatAttribute>(node, "CamAngle0", 1.0e30);
    writeChildValue<FloatAttribute>(node, "CamAngle1", -HUGE_VAL);
    node->removeChild("Unit");
    node->addChild(makeObjectAttribute("Unit"));

    ASSERT_TRUE(camera->load(node));
    EXPECT_EQ(nullptr, camera->getMissile()) << "a unit key of the wrong kind names no missile";
    for (const float value : {camera->CamUnitDistance, camera->CamAngle0, camera->CamAngle1})
        EXPECT_TRUE(std::isfinite(value)) << value;
    // The loaded values are then used for a real frame, since a bad one could also show up only in
    // the computed position.
    camera->setMissile(&missile);
    world.manager->activate("CCMissile");
    frame();
    EXPECT_TRUE(OgreExt::isFinite(world.node->getPosition())) << world.node->getPosition();
}

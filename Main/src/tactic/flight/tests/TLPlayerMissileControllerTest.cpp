/*
 * Drives a player-steered missile through its controller one 20 ms step at a time and checks what
 * the controls, the clock, the cameras and the pilot's own controller hold afterwards. Each test
 * takes a missile from launch(), which attaches it to the shared steering controller and marks it
 * as the pilot's current one. It then calls step() with the keys held down. Time comes from the
 * fixture's tick counter alone, so limits in milliseconds can be met to the exact step. Several
 * tests launch more than one missile on the same two controllers, and what an earlier round left
 * in them is still there.
 */
#include "IslandTestScene.h"
#include "NamedCameraTestSupport.h"
#include "OgreExt/Clock.h"
#include "OgreExt/KeyCode.h"
#include "PlaneTestSupport.h"
#include "QMCC.h"
#include "TLCameraControllerManager.h"
#include "TLMissileCameraController.h"
#include "TLMissileUnit.h"
#include "TLMissileUnitController.h"
#include "TLPlayerMissileController.h"
#include "TLPlayerPlaneController.h"

#include <OgreFrameListener.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace OgreExt;

namespace
{
// A missile over the sea beside the island, handed to the player by his
// aircraft's controller, with the three cameras the hand-over switches.
class TLPlayerMissileControllerTest : public IslandTestScene
{
protected:
    // The two raw controller pointers are wrapped in SharedRef here and stay in use by the tests,
    // so the registry must keep holding them for as long as the fixture runs.
    TLPlayerMissileControllerTest()
    {
        // The clock reads the fixture's counter through a captured this, so time stands still
        // unless a test moves ticks.
        Clock::setSource([this] { return ticks; });
        controllers->registerController(SharedRef<TLUnitController>(new TLMissileUnitController()));
        controllers->registerController(SharedRef<TLUnitController>(steering));
        controllers->registerController(SharedRef<TLUnitController>(pilot));
        for (const char* name : {"CCMissile", "CCPlane", "CCGodView"})
            cameras.registerController(SharedRef<TLCameraController>(new NamedCamera(name)));
        cameras.activate("CCPlane");
        host.gameParams = makeObjectAttribute("GameParams");
    }
    // The clock source captures this fixture. Left in place, it would read a destroyed object at
    // the next query.
    ~TLPlayerMissileControllerTest() override { Clock::setSource(nullptr); }

    // Attaching comes last because the steering controller reads the missile while it takes it
    // over: the control type is looked up under the template name, and the start time is stamped.
    // A setting in gameParams must therefore be made before the call. A second launch overwrites
    // the pilot's CurrentMissile with the newer one.
    TLMissileUnit& launch(const Ogre::Vector3& position = Ogre::Vector3(-3000, 1000, -3000), float speed = 200.0f)
    {
        auto* made = new TLMissileUnit("missile_" + std::to_string(units.size()), makeObjectAttribute("rocket_R"),
                                       engine.scene->getRootSceneNode());
        const TLUnitRef ref(made);
        made->PlayerID = 0;
        made->TemplateName = "rocket_R";
        made->setPosition(position);
        made->LinearSpeed = speed;
        made->CM = Ogre::Vector3(1.0f, 1.0f, 1.0f);
        made->CM_ = Ogre::Vector3(-0.5f, -0.5f, -0.5f);
        made->IMoments = Ogre::Vector3(10.0f, 10.0f, 10.0f);
        manager->add(ref);
        units.push_back(ref);
        made->setController(steering);
        steering->IsFromPlane = true;
        pilot->MissileControlling = true;
        pilot->CurrentMissile = made;
        return *made;
    }
    // Clock and lifetime move on before the update, so the controller sees the time and the step
    // count at the end of the step. The update goes to whichever controller holds the missile now,
    // which after a release is no longer the steering one.
    void step(TLMissileUnit& missile, std::vector<int> keys = {})
    {
        host.keysDown = std::move(keys);
        ticks += 20;
        ++missile.LifetimeFramesCount;
        missile.getController()->update(&missile, 0.02f);
        // Keys last for one step. Without this a later step with no keys would still see the old
        // ones.
        host.keysDown.clear();
    }

    std::uint32_t ticks = 50000;
    TLCameraControllerManager cameras;
    TLPlayerMissileController* steering = new TLPlayerMissileController();
    TLPlayerPlaneController* pilot = new TLPlayerPlaneController();
};
}

TEST_F(TLPlayerMissileControllerTest, attachingMarksThePlayersMissileAndDetachingUnmarksIt)
{
    setTreeText(host.gameParams, "Ammos.rocket_R.ControlType", "Xwing");
    TLMissileUnit& missile = launch();
    EXPECT_EQ(TLUnit::UF_PLAYER_FLOWN, missile.Flags & (TLUnit::UF_PLAYER_FLOWN | 0x1u));
    EXPECT_TRUE(missile.IsControlXAxis);
    EXPECT_EQ(ticks, steering->TimeFromStart);
    missile.setController(controllers->getController("Missile").get());
    EXPECT_EQ(0u, missile.Flags & TLUnit::UF_PLAYER_FLOWN);
    // The control type is read at attachment, so the changed setting shows on a newly launched
    // missile.
    setTreeText(host.gameParams, "Ammos.rocket_R.ControlType", "Ywing");
    EXPECT_FALSE(launch().IsControlXAxis);
}

TEST_F(TLPlayerMissileControllerTest, theBoostBurnsUpToStep164)
{
    const struct
    {
        std::int32_t lived;
        bool boosted;
    } cases[] = {{0, true}, {163, true}, {164, false}, {300, false}};
    for (const auto& c : cases)
    {
        TLMissileUnit& missile = launch();
        // step() counts the step first, so the update sees lived + 1.
        missile.LifetimeFramesCount = c.lived;
        step(missile);
        // At height 1000 and speed 200 the drag is 0.91 * 40000 * 0.1 = 3640. With the boost the
        // acceleration is (10000 - 3640) / 550, about 11.56; without it -3640 / 550, about -6.62.
        const float drag = (0.95f - 0.00004f * 1000.0f) * 200.0f * 200.0f * 0.1f;
        const float expected = ((c.boosted ? 10000.0f : 0.0f) - drag) / 550.0f;
        EXPECT_NEAR(expected, missile.LinearAcceleration_prv, 1e-3f) << "step " << c.lived + 1;
    }
}

// The limit itself still refuses: the last pass of the loop starts at 980 ms, its update sees
// exactly 1000 ms, and the missile must live. The step after it, at 1020 ms, bursts it.
TEST_F(TLPlayerMissileControllerTest, spaceBurstsTheMissileOnlyAfterItsFirstSecond)
{
    TLMissileUnit& missile = launch();
    while (ticks - steering->TimeFromStart < 1000)
    {
        step(missile, {KC_SPACE});
        ASSERT_FALSE(missile.isDead()) << ticks - steering->TimeFromStart << " ms";
    }
    step(missile, {KC_SPACE});
    EXPECT_TRUE(missile.isDead());
    // The burst missile leaves the battle before another step could let go
    // of it, so the pilot lets go at once.
    EXPECT_FALSE(pilot->MissileControlling);
    EXPECT_EQ(nullptr, pilot->CurrentMissile);
}

TEST_F(TLPlayerMissileControllerTest, aMissileFlownIntoTheLandIsLetGoInTheStepItBursts)
{
    TLMissileUnit& missile = launch(Ogre::Vector3(PLATEAU_X, plateau() + 0.05f, PLATEAU_Z), 20.0f);
    missile.IsIntersectionUnit = true;
    // launch() set the position directly, so the height over the land is brought up to date by
    // hand before the step that should meet the ground.
    missile.updateHeightOverLand();
    step(missile);
    ASSERT_TRUE(missile.isDead()) << "the missile never met the land";
    EXPECT_FALSE(pilot->MissileControlling);
    EXPECT_EQ(nullptr, pilot->CurrentMissile);
}

TEST_F(TLPlayerMissileControllerTest, tabGivesTheViewBackOnlyHalfASecondAfterTheMissileCamera)
{
    TLMissileUnit& missile = launch();
    cameras.activate("CCMissile");
    const std::uint32_t shown = ticks;
    // ticks + 20 is the time the next update will see. Tab is thus refused at 20, 40 and so on up
    // to exactly 500 ms after the camera came up, and first taken at 520 ms.
    while (ticks + 20 - shown <= 500)
    {
        step(missile, {KC_TAB});
        ASSERT_FALSE(steering->IsPlaneControlling);
    }
    step(missile, {KC_TAB});
    EXPECT_TRUE(steering->IsPlaneControlling);
    EXPECT_FALSE(pilot->MissileControlling);
    EXPECT_EQ("CCPlane", TLCameraControllerManager::activeControllerName());
    // Out of the pilot's hands its keys do nothing.
    const Ogre::Vector3 controls = missile.Controls;
    step(missile, {KC_LEFT, KC_UP});
    EXPECT_EQ(controls, missile.Controls);
}

TEST_F(TLPlayerMissileControllerTest, controlsStepByATenthStayWithinTheirLimitsAndHalveWhenLetGo)
{
    struct Case
    {
        bool xwing;
        std::vector<int> keys;
        Ogre::Vector3 held;
    };
    const Case cases[] = {
        {false, {KC_LEFT, KC_UP}, Ogre::Vector3(0, 1, -1)},
        {false, {KC_RIGHT, KC_DOWN}, Ogre::Vector3(0, -1, 1)},
        {true, {KC_LEFT}, Ogre::Vector3(-1, 0, 0)},
        {true, {KC_RIGHT}, Ogre::Vector3(1, 0, 0)},
    };
    for (const Case& c : cases)
    {
        TLMissileUnit& missile = launch();
        // Set after the launch, since attaching fills this flag from the game parameters.
        missile.IsControlXAxis = c.xwing;
        step(missile, c.keys);
        EXPECT_NEAR(0.0f, (missile.Controls - c.held * 0.1f).length(), 1e-6f);
        // Ten steps of 0.1 reach the limit and the other steps push against it. The comparison
        // below is exact, so the value must be clamped to 1 or -1 and not merely come near it.
        for (int i = 0; i < 30; ++i)
            step(missile, c.keys);
        EXPECT_EQ(c.held, missile.Controls) << c.xwing;
        // One step without keys halves the control, from 1 to 0.5, instead of dropping it to zero.
        step(missile);
        EXPECT_EQ(c.held * 0.5f, missile.Controls);
    }
}

TEST_F(TLPlayerMissileControllerTest, anXwingMissileTurnsWithTheFirstControl)
{
    TLMissileUnit& missile = launch();
    missile.IsControlXAxis = true;
    const Ogre::Quaternion before = missile.getOrientation();
    for (int i = 0; i < 10; ++i)
        step(missile, {KC_RIGHT});
    EXPECT_GT(missile.AngularSpeed.x, 0.0f);
    // The turn must stay on the first axis: ten steps of the right key leave the second component
    // of the angular speed at zero.
    EXPECT_FLOAT_EQ(0.0f, missile.AngularSpeed.y);
    EXPECT_FALSE(before.equals(missile.getOrientation(), Ogre::Radian(1e-3f)));
}

TEST_F(TLPlayerMissileControllerTest, uTheTargetsDeathAndTheSeaEachEndThePlayersControl)
{
    enum class End { KEY_U, TARGET_DIES, WATER };
    for (End end : {End::KEY_U, End::TARGET_DIES, End::WATER})
    {
        TLMissileUnit& missile = launch();
        TLMissileUnit& target = launch(Ogre::Vector3(-2000, 1000, -3000));
        target.setController(controllers->getController("Missile").get());
        // Launching the target made it the pilot's current missile, so the one under test is put
        // back.
        pilot->CurrentMissile = &missile;
        missile.setTargetUnit(&target);
        cameras.activate("CCPlane");
        if (end == End::KEY_U)
            step(missile, {KC_U});
        else if (end == End::TARGET_DIES)
        {
            target.makeMeDead(false, "test", -1, 0);
            // The target's death is noticed in the missile's own update, hence the step. The burst
            // on water further down must let go within the call itself and gets none.
            step(missile);
        }
        else
            missile.bombMakeExploByWaterOrLand(false);
        EXPECT_EQ(nullptr, pilot->CurrentMissile) << static_cast<int>(end);
        EXPECT_FALSE(pilot->MissileControlling);
        EXPECT_EQ("CCPlane", TLCameraControllerManager::activeControllerName());
        // A burst missile is dead, while the other two endings leave it alive and pass it to the
        // plain missile controller without the player's flag.
        if (end == End::WATER)
        {
            EXPECT_TRUE(missile.isDead());
        }
        else
        {
            EXPECT_EQ(controllers->getController("Missile").get(), missile.getController());
            EXPECT_EQ(0u, missile.Flags & TLUnit::UF_PLAYER_FLOWN);
        }
    }
}

// Two machines of one battle look at a burst from different cameras: the
// pilot's state after it must not depend on which; only the chase view
// lingers on the burst before it gives the view back.
TEST_F(TLPlayerMissileControllerTest, aBurstMissileGivesTheAircraftBackWhicheverCameraShowsIt)
{
    auto* camera = new TLMissileCameraController(nullptr, nullptr);
    cameras.registerController(SharedRef<TLCameraController>(camera));
    for (const char* shown : {"CCMissile", "CCPlane", "CCGodView"})
    {
        SCOPED_TRACE(shown);
        TLMissileUnit& missile = launch();
        camera->setMissile(&missile);
        cameras.activate(shown);
        ASSERT_EQ(steering, missile.getController());
        missile.bombMakeExploByWaterOrLand(false);
        EXPECT_TRUE(steering->Stay);
        EXPECT_FALSE(steering->IsPlaneControlling);
        // The burst missile leaves the battle; the pilot flies his aircraft.
        EXPECT_EQ(nullptr, pilot->CurrentMissile);
        EXPECT_EQ(nullptr, camera->getMissile());
        EXPECT_FALSE(pilot->MissileControlling);

        const bool chased = std::string(shown) == "CCMissile";
        EXPECT_EQ(chased ? std::string("CCMissile") : std::string("CCPlane"),
                  TLCameraControllerManager::activeControllerName())
            << "the chase view stays on the burst, any other goes to the aircraft";
        // The loop runs for the chase view alone. For the other cameras it makes no pass, and the
        // check after it asks again for the aircraft's view.
        for (int frame = 0; frame < TLMissileCameraController::STAY_FRAMES && chased; ++frame)
            camera->processFrameEvent(Ogre::FrameEvent{});
        EXPECT_EQ("CCPlane", TLCameraControllerManager::activeControllerName());
        EXPECT_FALSE(pilot->MissileControlling);
        EXPECT_EQ(nullptr, pilot->CurrentMissile);
    }
}

TEST_F(TLPlayerMissileControllerTest, releasedByUItFliesOnUnderMissile)
{
    TLMissileUnit& missile = launch();
    step(missile, {KC_U});
    const Ogre::Vector3 from = missile.getPosition();
    missile.CurrentSpeed = 250.0f;
    step(missile);
    // After the release the step runs under the missile controller, which moves it by its
    // CurrentSpeed: 250 * 0.02 = 5 units.
    EXPECT_NEAR(250.0f * 0.02f, missile.getPosition().distance(from), 1e-3f);
}

TEST_F(TLPlayerMissileControllerTest, aNetworkBattleIsLoggedOncePerMissile)
{
    RecordingLogSink log{1};
    host.netClient = true;
    TLMissileUnit& first = launch();
    // Five updates of the first missile must give one line and the second missile another, which
    // makes two.
    for (int i = 0; i < 5; ++i)
        step(first);
    TLMissileUnit& second = launch();
    step(second);
    EXPECT_EQ(2, log.countContaining("TLPlayerMissileController::update in network game"));
}

TEST_F(TLPlayerMissileControllerTest, theFourKeysRoundTripWithWhatIsLeftOfTheSecond)
{
    steering->Stay = true;
    steering->IsFromPlane = true;
    steering->IsPlaneControlling = true;
    steering->TimeFromStart = ticks - 400;
    const ObjectAttributeRef node = makeObjectAttribute("PlayerMissile");
    ASSERT_TRUE(steering->save(node));
    // The saved number is the time passed since the start, not the clock reading, so it means the
    // same on another machine.
    EXPECT_EQ(400, readChildValue<IntegerAttribute>(node, "TimeFromStart", 0, false, "test"));
    // Loaded on a machine whose clock reads something else altogether.
    ticks = 7;
    TLPlayerMissileController loaded;
    ASSERT_TRUE(loaded.load(node));
    EXPECT_TRUE(loaded.Stay);
    EXPECT_TRUE(loaded.IsFromPlane);
    EXPECT_TRUE(loaded.IsPlaneControlling);
    // With the clock at 7 the start lies 400 ms before zero. The unsigned subtraction wraps round
    // and still gives 400.
    EXPECT_EQ(400u, ticks - loaded.TimeFromStart);
    // The section outlives the load and still holds what was saved.
    EXPECT_EQ(400, readChildValue<IntegerAttribute>(node, "TimeFromStart", 0, false, "test"));
    detachTree(AttributeRef(node));
    EXPECT_EQ(400, readChildValue<IntegerAttribute>(node, "TimeFromStart", 0, false, "test"));
}

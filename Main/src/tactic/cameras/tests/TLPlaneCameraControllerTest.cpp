/*
 * Tests the camera of the player's aircraft: the seat table, view types and cockpits, keys and the
 * gaps between them, targets, the aimed-unit command, saving, and the overlays drawn for the
 * flight. The fixture installs a host of its own whose fields switch between single play and a
 * network battle. fly() makes an aircraft, puts it in seat 0 and activates "CCPlane"; frames then
 * run through world.frameHolding(). KeyTime is static and shared by the gated keys, so tests move
 * it back by hand to open or close the gate. A derived fixture adds the overlay elements and an
 * icon table to the same set-up.
 */
#include "OverviewTestSupport.h"
#include "QMCC.h"
#include "TLAimIndicator.h"
#include "TLAirUnit.h"
#include "TLPlaneCameraController.h"
#include "TLPlaneUnitData.h"
#include "TLPlayerPlaneController.h"
#include "TLUnitCockpit.h"
#include "TLUnitAmmo.h"
#include "TLUnitCockpitManager.h"
#include "TLUnitControllerManager.h"
#include "TreeValues.h"

#include "OgreExt/Clock.h"
#include "OgreExt/Math.h"

#include <OgreCamera.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// The level as the plane camera sees it: the aimed-unit commands it sends,
// and whether the level takes them (a network battle) or the camera runs
// them itself.
class PlaneCameraTestHost : public OverviewTestHost
{
public:
    // Records "player:name", so "0:" is the order of player 0 to clear the aimed unit. The result
    // decides who carries it out: on true the record waits for setAimedUnitFromNet, on false the
    // camera changes it at once.
    bool sendAimedUnitCommand(int player, const std::string& name) override
    {
        aimed.push_back(std::to_string(player) + ":" + name);
        return takesCommands;
    }
    bool isNetworkPlay() const override { return network; }
    bool isBattlePaused() const override { return paused; }
    int getMyPlayerNum() const override { return myPlayer; }
    int getMySidePlayerNum() const override { return myPlayer; }

    std::vector<std::string> aimed;
    // The defaults describe single play with local player 0, so a test sets only what differs.
    bool takesCommands = false;
    bool network = false;
    bool paused = false;
    int myPlayer = 0;
};

// The plane camera over the overview's sea with the player's pilot; the
// local player's fighter flies at 500 along +X.
class TLPlaneCameraControllerTest : public OverviewFixture
{
protected:
    TLPlaneCameraControllerTest()
    {
        // planeHost replaces the host of the base fixture and needs the same camera, script and
        // unit root before any unit or controller asks for them.
        TLUnitHost::install(&planeHost);
        planeHost.camera = world.camera;
        planeHost.script = &world.script;
        planeHost.unitRoot = host.unitRoot;
        controllers.registerController(SharedRef<TLUnitController>(pilot));
        world.manager->registerController(SharedRef<TLCameraController>(camera));
        world.manager->activate("CCGodView");
        // Being static, KeyTime would carry over from the test before.
        TLPlaneCameraController::KeyTime = 0;
    }
    // Runs before the members are destroyed, so whatever is torn down later finds the base
    // fixture's host and not a planeHost that is gone.
    ~TLPlaneCameraControllerTest() override { TLUnitHost::install(&host); }

    // An aircraft of `player`; `seats` names its cockpits (a "Bay" place
    // with an "ExactType" is the second bomb bay, "Gun" + a place a gunner).
    TLAirUnit& aircraft(const std::string& name, int player, const Ogre::Vector3& at,
                        const std::vector<std::string>& seats = {})
    {
        auto* made = new TLAirUnit(name, makeObjectAttribute("fighter"), host.unitRoot);
        const TLUnitRef ref(made);
        made->Flags = TLUnit::UF_UPDATEABLE | TLUnit::UF_IS_PLANE;
        made->PlayerID = player;
        made->BoundingRadius = 5.0f;
        made->setPosition(at);
        // Targets and the remembered cockpit are kept in this data, so an aircraft built by hand
        // needs it, with its owner set, before the camera takes it.
        auto* data = new TLPlaneUnitData();
        data->owner = made;
        made->PlaneData = data;
        units->add(ref);
        // Without seats no cockpits are built, and such an aircraft can only be watched from
        // outside.
        if (!seats.empty())
        {
            const ObjectAttributeRef node = makeObjectAttribute("Cockpits");
            for (const std::string& seat : seats)
            {
                const ObjectAttributeRef entry = getChildObject(node, seat, true);
                if (seat == "BombBay2")
                    writeChildValue<StringAttribute>(entry, "ExactType", "Rear");
                // rfind from position 0 can match only at the start, so this is a prefix test:
                // "GunRear" gets the ExactType "Rear".
                if (seat.rfind("Gun", 0) == 0)
                    writeChildValue<StringAttribute>(entry, "ExactType", seat.substr(3));
            }
            made->getCockpitManager(true)->createCockpits(node);
        }
        return *made;
    }
    TLAirUnit& fly(const std::vector<std::string>& seats = {}, const std::string& name = "mine")
    {
        TLAirUnit& mine = aircraft(name, 0, PLANE_AT, seats);
        // The seat is filled before the activation, which would otherwise look for an aircraft in
        // PreviousUnit or in the selection.
        camera->setUnit(0, &mine);
        world.manager->activate("CCPlane");
        return mine;
    }
    // A frame after the key gate has passed.
    void frameLater(std::initializer_list<SDL_Scancode> keys = {})
    {
        // 2000 is more than the longest gap tested here, the 1000 of Alt, so any of the gated keys
        // is taken.
        TLPlaneCameraController::KeyTime = OgreExt::Clock::getTickCount() - 2000;
        world.frameHolding(keys);
    }
    int activeCockpitId(const TLUnit& unit) const
    {
        // -1 stands for no active cockpit, which lets tests compare ids without a null check.
        const TLUnitCockpit* cockpit = unit.getActiveCockpit();
        return cockpit != nullptr ? cockpit->id : -1;
    }

    const Ogre::Vector3 PLANE_AT{0.0f, 500.0f, 0.0f};
    PlaneCameraTestHost planeHost;
    TLUnitControllerManager controllers;
    TLPlayerPlaneController* pilot = new TLPlayerPlaneController();
    TLPlaneCameraController* camera = new TLPlaneCameraController(&world.reader, world.camera);
};
}

TEST_F(TLPlaneCameraControllerTest, everySlotOutsideZeroToEightIsEntryEight)
{
    TLAirUnit& a = aircraft("a", 1, PLANE_AT);
    TLAirUnit& b = aircraft("b", 1, PLANE_AT);
    // Slots -1, 8 and 12 share one entry: `a` goes in through -1 and is read through 8 and 12,
    // then `b` through 12 replaces it. That is why the count ends at 1.
    camera->setUnit(-1, &a);
    EXPECT_EQ(&a, camera->getUnitOfPlayer(8));
    EXPECT_EQ(&a, camera->getUnitOfPlayer(12));
    camera->setUnit(12, &b);
    EXPECT_EQ(&b, camera->getUnitOfPlayer(-1));
    EXPECT_EQ(&b, camera->getUnitOfPlayer(8));
    EXPECT_EQ(nullptr, camera->getUnitOfPlayer(7));
    EXPECT_EQ(1, camera->countUnits());
    EXPECT_EQ("PlayerPlane", b.getController()->getName()) << "a seat hands the aircraft to the player";
}

TEST_F(TLPlaneCameraControllerTest, theFlownAircraftShowsItsMainModelWhateverTheDistanceAsked)
{
    TLAirUnit& other = aircraft("other", 0, PLANE_AT);
    other.IsLod4Enabled = true;
    camera->setUnit(3, &other);
    EXPECT_FALSE(other.IsLod4Enabled) << "seated: the far model is no longer forced";

    TLAirUnit& mine = fly();
    Ogre::SceneManager& scene = *host.unitRoot->getCreator();
    Ogre::SceneNode* far = scene.createSceneNode("mine far model");
    // An empty scene node is enough as the far model, since only the pointer in CurrentLodNode is
    // compared.
    mine.mLOD4Node = far;
    mine.IsLod4Enabled = true;
    mine.setLODLevel(2);
    ASSERT_EQ(far, mine.CurrentLodNode);
    world.frameHolding();
    EXPECT_EQ(mine.mUnitNode, mine.CurrentLodNode) << "the frame shows the main model again";
    EXPECT_FALSE(mine.IsLod4Enabled);
    // The aircraft has to forget the node before the scene destroys it, or it would keep a
    // dangling pointer.
    mine.mLOD4Node = nullptr;
    scene.destroySceneNode(far);
}

TEST_F(TLPlaneCameraControllerTest, typeSevenCyclesAndTheFlyByWatchesFromTwentyAbove)
{
    TLAirUnit& mine = fly();
    camera->setCameraType(TLPlaneCameraController::TYPE_PADLOCK, TLPlaneCameraController::NEXT_COCKPIT, true);
    // From the padlock NEXT_TYPE wraps round to type 0.
    camera->setCameraType(TLPlaneCameraController::NEXT_TYPE, TLPlaneCameraController::NEXT_COCKPIT, true);
    EXPECT_EQ(0, camera->CurrentCamType);

    camera->setCameraType(TLPlaneCameraController::TYPE_FLY_BY, TLPlaneCameraController::NEXT_COCKPIT, true);
    EXPECT_TRUE(world.node->getPosition().positionEquals(PLANE_AT + Ogre::Vector3(0, 20, 0), 1e-3f))
        << world.node->getPosition();
    // The fly-by lets Ogre turn the node towards the aircraft by auto tracking. Leaving that view
    // must clear the target, or Ogre would go on turning the camera over the next view's
    // orientation.
    EXPECT_EQ(mine.getSceneNode(), world.node->getAutoTrackTarget());
    camera->setCameraType(TLPlaneCameraController::TYPE_CHASE, TLPlaneCameraController::NEXT_COCKPIT, true);
    EXPECT_EQ(nullptr, world.node->getAutoTrackTarget());
}

TEST_F(TLPlaneCameraControllerTest, aPadlockAskedForWithATargetGivesTheChase)
{
    TLAirUnit& mine = fly();
    // setCameraType looks at the target on the aircraft's data: with one set, the request ends in
    // the chase at once, before any frame runs.
    mine.getPlaneData()->target = &aircraft("enemy", 1, Ogre::Vector3(500, 500, 0));
    camera->setCameraType(TLPlaneCameraController::TYPE_PADLOCK, TLPlaneCameraController::NEXT_COCKPIT, true);
    EXPECT_EQ(TLPlaneCameraController::TYPE_CHASE, camera->CurrentCamType);
}

TEST_F(TLPlaneCameraControllerTest, keypadZeroTogglesTheTwoBaysAndAMissingPlaceFallsToThePilot)
{
    TLAirUnit& mine = fly({"MainSeat", "BombBay", "BombBay2"});
    const int zero = TLPlaneCameraController::keypadCockpitId(0);
    ASSERT_EQ(9, zero);
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i)
    {
        camera->setCameraType(0, zero, true);
        seen.push_back(activeCockpitId(mine));
    }
    // Id 9 is the first bay and 10 the second. Asking for 9 while sitting in 9 moves on to 10, and
    // asking again comes back.
    EXPECT_EQ((std::vector<int>{9, 10, 9}), seen);
    // What is remembered is the index in the cockpit manager, not the cockpit id that
    // setCameraType takes.
    EXPECT_EQ(mine.getCockpitManager(false)->getCurrentIndex(), mine.getPlaneData()->rememberedCockpit);

    TLAirUnit& other = aircraft("other", 0, PLANE_AT, {"MainSeat"});
    camera->setUnit(0, &other);
    camera->setCameraType(0, zero, true);
    EXPECT_EQ(8, activeCockpitId(other)) << "without a bay the pilot's place";
    // Id 11 with an outside view leaves the place, and the remembered cockpit goes back to -1 with
    // it.
    camera->setCameraType(TLPlaneCameraController::TYPE_CHASE, 11, true);
    EXPECT_EQ(-1, activeCockpitId(other));
    EXPECT_EQ(-1, other.getPlaneData()->rememberedCockpit);
}

TEST_F(TLPlaneCameraControllerTest, cameraKeysWaitOutTheirGaps)
{
    fly({"MainSeat"});
    struct Case
    {
        SDL_Scancode key;
        std::uint32_t sinceLast;
        int typeAfter;
    };
    // Type 3 before each case.
    const Case cases[] = {{SDL_SCANCODE_2, 200, 3}, {SDL_SCANCODE_2, 400, 1}, {SDL_SCANCODE_1, 400, 0},
                          {SDL_SCANCODE_4, 100, 3}, {SDL_SCANCODE_5, 350, 4}};
    for (const Case& c : cases)
    {
        // Key n asks for type n - 1, so 2 gives 1 and 5 gives 4. Each case starts from type 3
        // again, and a refused key leaves it at 3: key 2 is refused 200 after the last key and
        // taken after 400.
        camera->setCameraType(3, 11, true);
        // The clock runs on between this line and the frame, so the times keep well clear of the
        // limit itself.
        TLPlaneCameraController::KeyTime = OgreExt::Clock::getTickCount() - c.sinceLast;
        world.frameHolding({c.key});
        EXPECT_EQ(c.typeAfter, camera->CurrentCamType) << c.key << " after " << c.sinceLast;
    }
}

TEST_F(TLPlaneCameraControllerTest, enterAndAltWaitLongerThanTheViewKeys)
{
    TLAirUnit& mine = fly({"MainSeat"});
    aircraft("enemy", 1, Ogre::Vector3(800, 500, 0));
    for (const std::uint32_t since : {400u, 600u})
    {
        // Cleared in each pass, or a target picked earlier would pass for a new one. The times 400
        // and 600 lie on either side of Enter's gap of 500.
        mine.getPlaneData()->target = nullptr;
        TLPlaneCameraController::KeyTime = OgreExt::Clock::getTickCount() - since;
        world.frameHolding({SDL_SCANCODE_RETURN});
        EXPECT_EQ(since > 500, mine.getPlaneData()->target.get() != nullptr) << since;
    }
    // Alt switches the view point of the active cockpit, so the pilot's place, id 8, has to be
    // taken first.
    camera->setCameraType(0, 8, true);
    // A place with a gun sight has its second view point.
    mine.getActiveCockpit()->aimOffset = Ogre::Vector3(0.0f, 0.5f, 0.0f);
    for (const std::uint32_t since : {900u, 1100u})
    {
        // Back to the first view point, so that 1 can only come from this pass; 900 is too early
        // for Alt and 1100 late enough.
        mine.getActiveCockpit()->setViewPoint(0);
        TLPlaneCameraController::KeyTime = OgreExt::Clock::getTickCount() - since;
        world.frameHolding({SDL_SCANCODE_LALT});
        EXPECT_EQ(since > 1000 ? 1 : 0, mine.getActiveCockpit()->viewPoint) << since;
    }
}

TEST_F(TLPlaneCameraControllerTest, theDistanceStepsByTenPercentWithinItsLimitsAndTheWheelWins)
{
    fly();
    // The nearest distance is the near clip distance plus the aircraft's radius of 5 plus 2, so
    // the camera stays outside the model.
    const float nearest = world.camera->getNearClipDistance() + 5.0f + 2.0f;
    EXPECT_FLOAT_EQ(nearest, camera->CamUnitDistance) << "activation starts just beyond the aircraft";
    camera->CamUnitDistance = 100.0f;
    // Plus multiplies by 0.9 and minus by 1.1: 100 goes to 90 and then to 99. With both keys held
    // only plus counts.
    world.frameHolding({SDL_SCANCODE_KP_MINUS, SDL_SCANCODE_KP_PLUS});
    EXPECT_FLOAT_EQ(90.0f, camera->CamUnitDistance) << "plus wins";
    world.frameHolding({SDL_SCANCODE_KP_MINUS});
    EXPECT_FLOAT_EQ(99.0f, camera->CamUnitDistance);
    // A wheel turn of 120 takes 0.12 * 99 * 2 = 23.76 off, leaving 75.24. Had the held minus key
    // counted as well, the result would be larger.
    turnWheel(120.0f);
    world.frameHolding({SDL_SCANCODE_KP_MINUS});
    EXPECT_NEAR(99.0f - 0.12f * 99.0f * 2.0f, camera->CamUnitDistance, 1e-3f) << "only the wheel counts";
    // Sixty steps of ten percent would multiply the distance by about 300, so it is the limit that
    // stops it.
    for (int i = 0; i < 60; ++i)
        world.frameHolding({SDL_SCANCODE_KP_MINUS});
    EXPECT_FLOAT_EQ(TLPlaneCameraController::MAX_DISTANCE, camera->CamUnitDistance);
    for (int i = 0; i < 60; ++i)
        world.frameHolding({SDL_SCANCODE_KP_PLUS});
    EXPECT_FLOAT_EQ(nearest, camera->CamUnitDistance);
    planeHost.debugControls = true;
    for (int i = 0; i < 3; ++i)
        world.frameHolding({SDL_SCANCODE_KP_PLUS});
    EXPECT_LT(camera->CamUnitDistance, nearest) << "debug controls lift the limits";
}

TEST_F(TLPlaneCameraControllerTest, enterPicksAnotherEnemyAircraftUnlessTheBattleHoldsJustTwoUnits)
{
    TLAirUnit& mine = fly();
    TLAirUnit& first = aircraft("enemy1", 1, Ogre::Vector3(800, 500, 0));
    // Repeated, because one right pick would prove little. Here the battle holds only the player's
    // aircraft and one enemy, so that enemy has to come up again although it is the current
    // target.
    for (int i = 0; i < 20; ++i)
    {
        frameLater({SDL_SCANCODE_RETURN});
        EXPECT_EQ(&first, mine.getPlaneData()->target.get()) << "two units: the same one again";
    }
    aircraft("friend", 0, Ogre::Vector3(0, 500, 800));
    TLAirUnit& dead = aircraft("enemy0", 1, Ogre::Vector3(0, 500, -800));
    dead.setDead(true);
    // With the friend and the dead enemy ruled out, enemy1 and enemy2 are left. As the current
    // target is never picked again, the presses have to alternate between these two.
    aircraft("enemy2", 1, Ogre::Vector3(-800, 500, 0));
    for (int i = 0; i < 20; ++i)
    {
        // Read before the frame, since the key replaces the target during it.
        const TLUnit* before = mine.getPlaneData()->target.get();
        frameLater({SDL_SCANCODE_RETURN});
        const TLUnit* after = mine.getPlaneData()->target.get();
        ASSERT_NE(nullptr, after);
        EXPECT_NE(before, after) << "never the current target again";
        EXPECT_EQ(1, after->getPlayerId()) << after->getNameRef();
        EXPECT_FALSE(after->isDead());
    }
    // Ctrl is pressed outside the frame's own key list and so must be released by hand, or it
    // would stay down.
    world.hands.key(true, SDL_SCANCODE_LCTRL);
    frameLater({SDL_SCANCODE_RETURN});
    world.hands.key(false, SDL_SCANCODE_LCTRL);
    EXPECT_EQ(nullptr, mine.getPlaneData()->target.get()) << "Ctrl+Enter drops the target";
}

TEST_F(TLPlaneCameraControllerTest, aTargetSunkBelowFiftyIsDroppedAndThePadlockFallsBackToTheChase)
{
    TLAirUnit& mine = fly();
    TLAirUnit& enemy = aircraft("enemy", 1, Ogre::Vector3(800, 500, 0));
    mine.getPlaneData()->target = &enemy;
    // Holding Shift shows the padlock, kept in CurrentCamTypeTemp; the view turns over several
    // frames, and twelve are enough for it to arrive.
    for (int i = 0; i < 12; ++i)
        world.frameHolding({SDL_SCANCODE_LSHIFT});
    EXPECT_EQ(TLPlaneCameraController::TYPE_PADLOCK, camera->CurrentCamTypeTemp) << "the turn has ended";
    const Ogre::Vector3 look = world.node->getOrientation() * Ogre::Vector3::NEGATIVE_UNIT_Z;
    // The enemy is 800 along +X at the same height, so a view centred on it has x near 1; 0.9
    // still allows about 25 degrees.
    EXPECT_GT(look.x, 0.9f) << "the padlock looks at the target " << look;
    enemy.setPosition(Ogre::Vector3(800, -60, 0));
    // The padlock is now made the lasting type as well, so that losing the target at -60 has to
    // change CurrentCamType itself.
    camera->CurrentCamType = TLPlaneCameraController::TYPE_PADLOCK;
    world.frameHolding({SDL_SCANCODE_LSHIFT});
    EXPECT_EQ(nullptr, mine.getPlaneData()->target.get());
    EXPECT_EQ(TLPlaneCameraController::TYPE_CHASE, camera->CurrentCamType);
}

TEST_F(TLPlaneCameraControllerTest, theGunSightsUnitIsToldUntilTheRecordAgrees)
{
    TLAirUnit& mine = fly();
    TLAirUnit& enemy = aircraft("enemy", 1, Ogre::Vector3(800, 500, 0));
    planeHost.takesCommands = true;
    // The sight sees nothing here while the record still names a unit.
    mine.AimedUnit = &enemy;
    // Two frames give two equal commands: the host took the first, but nothing has changed the
    // record yet, so sight and record still differ.
    world.frameHolding();
    world.frameHolding();
    EXPECT_EQ((std::vector<std::string>{"0:", "0:"}), planeHost.aimed) << "sent again until the record agrees";
    // Does what the answer to the command would do: an empty name clears the record. Sight and
    // record then agree, and the next frame sends nothing.
    camera->setAimedUnitFromNet(0, "");
    planeHost.aimed.clear();
    world.frameHolding();
    EXPECT_TRUE(planeHost.aimed.empty());
    // Single play runs the command at once.
    planeHost.takesCommands = false;
    // The same mismatch again, but now the host declines the command, so the record is cleared
    // within the frame and without a call from the test.
    mine.AimedUnit = &enemy;
    world.frameHolding();
    EXPECT_EQ(nullptr, mine.AimedUnit.get());
}

TEST_F(TLPlaneCameraControllerTest, theAimedUnitCommandSetsTheSlotsAircraftOnly)
{
    TLAirUnit& mine = aircraft("mine", 2, PLANE_AT);
    TLAirUnit& enemy = aircraft("enemy", 1, Ogre::Vector3(800, 500, 0));
    camera->setUnit(2, &mine);
    struct Case
    {
        int player;
        const char* name;
        const TLUnit* expected;
    };
    // The order matters: the enemy is set again before the empty name, so both "nobody" and ""
    // have something to clear. Slot -3 means entry 8, which is empty here, so the last case must
    // leave the aircraft in slot 2 alone.
    const Case cases[] = {{2, "enemy", &enemy}, {2, "nobody", nullptr}, {2, "enemy", &enemy}, {2, "", nullptr},
                          {-3, "enemy", nullptr}};
    for (const Case& c : cases)
    {
        camera->setAimedUnitFromNet(c.player, c.name);
        EXPECT_EQ(c.expected, mine.AimedUnit.get()) << c.player << " " << c.name;
    }
}

TEST_F(TLPlaneCameraControllerTest, thePlayerSlotOfAUnitComesFromTheTableOnlyForTheLocalSideInANetworkBattle)
{
    TLAirUnit& a = aircraft("a", 0, PLANE_AT);
    TLAirUnit& b = aircraft("b", 1, PLANE_AT);
    // The slots 5 and 6 differ from the owners 0 and 1, so the result tells which of the two was
    // used.
    camera->setUnit(5, &a);
    camera->setUnit(6, &b);
    EXPECT_EQ(0, camera->getPlanePlayerSlot(a)) << "single play: the owner";
    planeHost.network = true;
    // The local side is 0, so only `a` is looked up in the table and gives 5; `b` belongs to side
    // 1 and gives its owner, not 6.
    EXPECT_EQ(5, camera->getPlanePlayerSlot(a));
    EXPECT_EQ(1, camera->getPlanePlayerSlot(b)) << "another side: the owner";
    camera->setUnit(5, nullptr);
    EXPECT_EQ(0, camera->getPlanePlayerSlot(a)) << "no seat: the owner";
}

TEST_F(TLPlaneCameraControllerTest, deactivationGivesUpTheSeatOnlyInSinglePlay)
{
    for (const bool network : {false, true})
    {
        planeHost.network = network;
        TLAirUnit& mine = fly();
        world.manager->activate("CCGodView");
        EXPECT_EQ(network ? &mine : nullptr, camera->getUnitOfPlayer(0)) << network;
        // The network pass keeps its seat, so it is emptied by hand, and "mine" is removed because
        // fly() uses that name again.
        camera->setUnit(0, nullptr);
        units->remove("mine");
    }
}

TEST_F(TLPlaneCameraControllerTest, theKeysAndTheSeatTableRoundTrip)
{
    TLAirUnit& a = aircraft("a", 0, PLANE_AT);
    TLAirUnit& b = aircraft("b", 1, PLANE_AT);
    // Seat 8 is the last entry of the table; with 3 filled and the rest empty, a shifted or
    // shortened table would show.
    camera->setUnit(3, &a);
    camera->setUnit(8, &b);
    camera->PreviousUnit = &b;
    camera->CamUnitDistance = 42.0f;
    camera->CurrentCamType = 2;
    camera->RotCam[4] = Ogre::Vector2(0.25f, -0.5f);
    camera->RandCam.randZ_Rand_prv = 1.5f;
    camera->RandCam.qCurr = Ogre::Quaternion(0.5f, 0.5f, 0.5f, 0.5f);
    camera->RandCam.tablePos = 4321;
    camera->FreeCamDirection = Ogre::Vector3(0, 0, 1);
    camera->IsInterfaceCompactMode = true;
    camera->IsTemporarySwitchedFromMissile = true;
    const ObjectAttributeRef saved = makeObjectAttribute("CCPlane");
    ASSERT_TRUE(camera->save(saved));
    // The seats are saved in a child "UnitArr", keyed by slot number with the unit's name as
    // value.
    EXPECT_EQ("a", readChildValue<StringAttribute>(getChildObject(saved, "UnitArr", false), "3", "", false, "t"));

    // A second controller, so that what it holds after load can only come from the save; the names
    // lead back to the same unit objects.
    TLPlaneCameraController loaded(&world.reader, world.camera);
    ASSERT_TRUE(loaded.load(saved));
    EXPECT_EQ(&a, loaded.getUnitOfPlayer(3));
    EXPECT_EQ(&b, loaded.getUnitOfPlayer(8));
    EXPECT_EQ(nullptr, loaded.getUnitOfPlayer(0));
    EXPECT_EQ(&b, loaded.PreviousUnit.get());
    EXPECT_FLOAT_EQ(42.0f, loaded.CamUnitDistance);
    EXPECT_EQ(2, loaded.CurrentCamType);
    EXPECT_EQ(Ogre::Vector2(0.25f, -0.5f), loaded.RotCam[4]);
    EXPECT_FLOAT_EQ(1.5f, loaded.RandCam.randZ_Rand_prv);
    EXPECT_EQ(Ogre::Quaternion(0.5f, 0.5f, 0.5f, 0.5f), loaded.RandCam.qCurr);
    EXPECT_EQ(4321, loaded.RandCam.tablePos);
    EXPECT_EQ(Ogre::Vector3(0, 0, 1), loaded.FreeCamDirection);
    EXPECT_TRUE(loaded.IsInterfaceCompactMode);
    EXPECT_TRUE(loaded.IsTemporarySwitchedFromMissile);

    // A save without the table, or naming units no longer in the battle,
    // leaves the seats empty; a type no view has is read as the level chase.
    saved->removeChild("UnitArr");
    // `loaded` still holds everything from the first load, so this second one also shows that old
    // seats and the previous unit are cleared and not just left unset.
    writeChildValue<StringAttribute>(saved, "PreviousUnit", "gone");
    writeChildValue<IntegerAttribute>(saved, "CurrentCamType", 99);
    ASSERT_TRUE(loaded.load(saved));
    EXPECT_EQ(0, loaded.countUnits());
    EXPECT_EQ(nullptr, loaded.PreviousUnit.get());
    EXPECT_EQ(3, loaded.CurrentCamType);
}

namespace
{
// Every value of the drift, the table place with them, as bits.
std::vector<std::uint32_t> planeCameraDriftBits(const TLPlaneCameraController::Drift& drift)
{
    const float values[] = {drift.randY_Rand, drift.randY_Rand_curr, drift.randY_Rand_prv,
                            drift.randZ_Rand, drift.randZ_Rand_curr, drift.randZ_Rand_prv,
                            drift.qCurr.w,    drift.qCurr.x,         drift.qCurr.y,
                            drift.qCurr.z};
    // Ten floats and one more word for the table place. memcpy keeps the exact bits, so even a
    // difference in the last place, or between 0 and -0, counts.
    std::vector<std::uint32_t> bits(std::size(values) + 1);
    std::memcpy(bits.data(), values, sizeof(values));
    bits.back() = static_cast<std::uint32_t>(drift.tablePos);
    return bits;
}
}

// The same battle saved and loaded is saved alike later: the drift of the
// chase view goes on after a load as it went on before, whatever the
// effects drew from the non-networked stream in between.
TEST_F(TLPlaneCameraControllerTest, aLoadedChaseViewDriftsOnAsTheSavedOne)
{
    constexpr int FRAMES_BEFORE_THE_SAVE = 50;
    // Long enough for several new targets of both angles.
    constexpr int FRAMES_AFTER_THE_SAVE = 2000;
    constexpr int EFFECT_DRAWS = 7;
    fly();
    camera->setCameraType(TLPlaneCameraController::TYPE_CHASE, TLPlaneCameraController::NEXT_COCKPIT, true);
    for (int frame = 0; frame < FRAMES_BEFORE_THE_SAVE; ++frame)
        world.frameHolding();
    // With a target of zero the drift might not have begun, and the comparison below would prove
    // nothing.
    ASSERT_NE(0.0f, camera->RandCam.randY_Rand) << "the drift has a target";
    const ObjectAttributeRef bound = makeObjectAttribute("CCPlane");
    ASSERT_TRUE(camera->save(bound));
    // As the file holds it: the bound tree follows the camera.
    const ObjectAttributeRef saved(QMCC::parseText(QMCC::saveTreeToText(AttributeRef(bound))));
    // Runs the frames from whatever state the camera is in and keeps the drift after each one. It
    // is called twice, once going on from the save and once after the load, and the two runs have
    // to match.
    const auto driftOn = [this] {
        std::vector<std::vector<std::uint32_t>> states;
        for (int frame = 0; frame < FRAMES_AFTER_THE_SAVE; ++frame)
        {
            world.frameHolding();
            states.push_back(planeCameraDriftBits(camera->RandCam));
        }
        return states;
    };
    const auto unsaved = driftOn();
    // The first value of a state is randY_Rand. It has to change during the run; otherwise the two
    // runs could agree without a new target ever being chosen.
    ASSERT_NE(unsaved.front()[0], unsaved.back()[0]) << "a new target came within the frames";

    ASSERT_TRUE(camera->load(saved));
    // These draws move the non-networked stream on. A drift taking its targets from there would
    // get other numbers than in the first run.
    for (int draw = 0; draw < EFFECT_DRAWS; ++draw)
        OgreExt::Math::UnitRandomNoNet();
    const auto loaded = driftOn();
    // Stops at the first frame that differs, which tells when the two runs part.
    for (int frame = 0; frame < FRAMES_AFTER_THE_SAVE; ++frame)
        ASSERT_EQ(unsaved[frame], loaded[frame]) << "frame " << frame << " after the load";
}

TEST_F(TLPlaneCameraControllerTest, activationTakesTheFirstSelectedUnitInSinglePlayOnly)
{
    TLAirUnit& chosen = aircraft("chosen", 0, PLANE_AT);
    // No seat and no previous unit is set, so the selection is the only place the aircraft can
    // come from.
    units->getSelection(0).add(units->getUnit("chosen"));
    planeHost.network = true;
    // The refusal leaves the overview active, and the selection keeps the unit for the second try
    // in single play.
    world.manager->activate("CCPlane");
    EXPECT_EQ("CCGodView", TLCameraControllerManager::activeControllerName()) << "refused";
    planeHost.network = false;
    world.manager->activate("CCPlane");
    EXPECT_EQ("CCPlane", TLCameraControllerManager::activeControllerName());
    EXPECT_EQ(&chosen, camera->getUnitOfPlayer(0));
    EXPECT_TRUE(units->getSelection(0).empty()) << "the unit flown leaves the selection";
}

TEST_F(TLPlaneCameraControllerTest, activationComesBackToTheAircraftThatLaunchedTheSteeredMissile)
{
    // While the view is only lent to the missile, the launcher stays
    // remembered for the next time.
    for (const bool lent : {false, true})
    {
        // The launcher of the first pass stays among the units, so each pass gets a name of its
        // own.
        TLAirUnit& launcher = aircraft("launcher" + std::to_string(lent), 0, PLANE_AT);
        camera->PreviousUnit = &launcher;
        camera->IsTemporarySwitchedFromMissile = lent;
        world.manager->activate("CCPlane");
        EXPECT_EQ("CCPlane", TLCameraControllerManager::activeControllerName());
        EXPECT_EQ(&launcher, camera->getUnitOfPlayer(0)) << lent;
        // Both passes take the launcher into seat 0; they differ only in PreviousUnit, which is
        // used up in an ordinary return and kept while the view is lent.
        EXPECT_EQ(lent ? &launcher : nullptr, camera->PreviousUnit.get()) << lent;
        EXPECT_FALSE(camera->PreviousUnitUsed) << "activation clears it";
        world.manager->activate("CCGodView");
        EXPECT_EQ(nullptr, camera->getUnitOfPlayer(0)) << "single play gives up the seat";
    }
}

namespace
{
// The button starts at 99, 99, a place no test expects, so the positions 24, 8 and 0, 0 can only
// come from the code under test.
const char* const PLANE_OVERLAYS = R"(
overlay TL/Cockpits/Background
{
    container Panel(TL/Cockpits/Picture)
    {
        metrics_mode pixels
        width 256
        height 128
        element Panel(TL/Cockpits/ButtonActive)
        {
            metrics_mode pixels
            left 99
            top 99
            width 16
            height 16
        }
    }
}
overlay TL/Debug/WeaponType
{
    container Panel(TL/Debug/WeaponTypePanel1)
    {
        metrics_mode pixels
        width 150
        height 20
    }
    container Panel(TL/Debug/WeaponTypePanel2)
    {
        metrics_mode pixels
        width 150
        height 20
    }
    container Panel(TL/Debug/WeaponTypePanel3)
    {
        metrics_mode pixels
        width 150
        height 20
    }
}
)";

// The cockpit picture, its button and the ammunition panels as the battle
// screen defines them, with an icon table that knows one aircraft.
class TLPlaneCameraOverlaysTest : public TLPlaneCameraControllerTest
{
protected:
    TLPlaneCameraOverlaysTest()
    {
        // The materials have to exist before the panels are given them by name; createOrRetrieve
        // also copes with those a test before has made.
        for (const char* name : {"QM/BP/plane_ammo_hl", "QM/BP/plane_ammo_bgr"})
            Ogre::MaterialManager::getSingleton().createOrRetrieve(name, Ogre::RGN_DEFAULT);
        GuiHeadless::parse(PLANE_OVERLAYS, "plane.overlay");
        const ObjectAttributeRef icons = camera->getIconTable();
        // Entries are keyed by template name and then by place. The key here is "5" although the
        // pilot's cockpit id is 8: the button test takes id 8 and expects this entry's 24, 8.
        const ObjectAttributeRef place = getChildObject(getChildObject(icons, "KnownFighter", true), "5", true);
        writeChildValue<FloatAttribute>(place, "X", 24.0f);
        writeChildValue<FloatAttribute>(place, "Y", 8.0f);
    }
    static Ogre::OverlayElement* element(const std::string& name)
    {
        return Ogre::OverlayManager::getSingleton().getOverlayElement(name);
    }
    static bool shown(const std::string& name) { return element(name)->isVisible(); }
    static bool overlayShown(const std::string& name)
    {
        return Ogre::OverlayManager::getSingleton().getByName(name)->isVisible();
    }
    TLAirUnit& armed(const std::string& templateName)
    {
        // The counter gives each flight a new name, as one test may arm several aircraft while the
        // earlier ones are still in the battle.
        TLAirUnit& mine = fly({"MainSeat", "GunRear"}, "mine" + std::to_string(++flights));
        mine.TemplateName = templateName;
        // Two types with the second as the current one, so the highlighted panel is not simply the
        // first.
        mine.getAmmo()->availableBombs = {{"rocketA", 2}, {"rocketB", 4}};
        mine.getAmmo()->CurrentAvailableBomb = "rocketB";
        return mine;
    }
    int flights = 0;
};
}

TEST_F(TLPlaneCameraOverlaysTest, theBackgroundShowsOnlyForAKnownAircraftOutsideCompactMode)
{
    struct Case
    {
        const char* templateName;
        bool compact;
        bool background;
    };
    for (const Case c : {Case{"KnownFighter", false, true}, Case{"UnknownFighter", false, false},
                         Case{"KnownFighter", true, false}})
    {
        armed(c.templateName);
        camera->IsInterfaceCompactMode = c.compact;
        // Called directly because the compact flag was set by hand after the activation, and no
        // frame runs here to bring the overlay up to date.
        updateCockpitButton(*camera);
        EXPECT_EQ(c.background, overlayShown("TL/Cockpits/Background")) << c.templateName << " " << c.compact;
        // Back to the overview, so the next case enters "CCPlane" anew.
        world.manager->activate("CCGodView");
    }
}

TEST_F(TLPlaneCameraOverlaysTest, theButtonMarksThePlaceFromTheTableAndTheCornerWithoutAnEntry)
{
    TLAirUnit& mine = armed("KnownFighter");
    EXPECT_FALSE(shown("TL/Cockpits/ButtonActive")) << "no place taken";
    camera->setCameraType(0, 8, true);
    EXPECT_TRUE(shown("TL/Cockpits/ButtonActive"));
    EXPECT_EQ(24.0f, element("TL/Cockpits/ButtonActive")->getLeft());
    EXPECT_EQ(8.0f, element("TL/Cockpits/ButtonActive")->getTop());
    // Id 0 is the rear gunner's place. Without an entry in the table the button has to go to the
    // corner and not stay at the pilot's 24, 8.
    camera->setCameraType(0, 0, true);
    ASSERT_EQ(0, activeCockpitId(mine));
    EXPECT_EQ(0.0f, element("TL/Cockpits/ButtonActive")->getLeft()) << "the rear gunner has no entry";
    EXPECT_EQ(0.0f, element("TL/Cockpits/ButtonActive")->getTop());
}

TEST_F(TLPlaneCameraOverlaysTest, compactModeShowsOnlyTheFirstPanelWithTheCurrentAmmunition)
{
    armed("KnownFighter");
    // Outside compact mode each type has its own panel in the order of the list, so the highlight
    // for rocketB falls on the second.
    updateAmmoPanels(*camera);
    EXPECT_TRUE(shown("TL/Debug/WeaponTypePanel1"));
    EXPECT_TRUE(shown("TL/Debug/WeaponTypePanel2"));
    EXPECT_FALSE(shown("TL/Debug/WeaponTypePanel3")) << "two types, two panels";
    EXPECT_EQ("QM/BP/plane_ammo_bgr", element("TL/Debug/WeaponTypePanel1")->getMaterialName()) << "rocketA";
    EXPECT_EQ("QM/BP/plane_ammo_hl", element("TL/Debug/WeaponTypePanel2")->getMaterialName()) << "rocketB";

    // Keypad Enter turns compact mode on, and the same frame redraws the panels: the first now
    // shows the current ammunition, so its material changes from plain to highlighted.
    frameLater({SDL_SCANCODE_KP_ENTER});
    ASSERT_TRUE(camera->IsInterfaceCompactMode);
    EXPECT_TRUE(shown("TL/Debug/WeaponTypePanel1"));
    EXPECT_FALSE(shown("TL/Debug/WeaponTypePanel2"));
    EXPECT_FALSE(shown("TL/Debug/WeaponTypePanel3"));
    EXPECT_EQ("QM/BP/plane_ammo_hl", element("TL/Debug/WeaponTypePanel1")->getMaterialName()) << "the current one";
}

TEST_F(TLPlaneCameraControllerTest, aLoadedBattleGetsTheRememberedCockpitBackWithoutACommand)
{
    TLAirUnit& mine = aircraft("mine", 0, PLANE_AT);
    // The template's places, as a loaded aircraft has them before its
    // cockpits are built.
    const ObjectAttributeRef places = getChildObject(mine.TemplateNode, "Cockpits", true);
    getChildObject(places, "BombBay", true);
    getChildObject(places, "MainSeat", true);
    // Index 1 is the second of the two places above, so a restore that simply took the first would
    // be noticed.
    mine.getPlaneData()->rememberedCockpit = 1;
    camera->setUnit(0, &mine);
    // Neither activate nor setCameraType is called: this call alone has to build the cockpits from
    // the template, take the remembered one and give it the camera.
    camera->restoreAfterLoad();
    ASSERT_EQ(2, mine.getCockpitManager(false)->getCockpitCount());
    EXPECT_EQ(1, mine.getCockpitManager(false)->getCurrentIndex());
    EXPECT_EQ(world.camera, mine.getActiveCockpit()->camera);
    EXPECT_EQ(1, mine.getPlaneData()->rememberedCockpit);
    EXPECT_EQ(3, camera->CurrentCamType) << "the loaded view type is kept";
}

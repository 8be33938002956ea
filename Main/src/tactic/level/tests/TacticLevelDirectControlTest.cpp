// Taking an aircraft under one's own hands and giving it back through the
// direct-control click in single play, where the commands run at once.

#include "TacticLevelModule.h"

#include "ObjectAttribute.h"
#include "TLAirUnit.h"
#include "TLCameraControllerManager.h"
#include "TLDynamicModelManager.h"
#include "TLLevelTestSupport.h"
#include "TLModuleServices.h"
#include "TLPlaneCameraController.h"
#include "TLPlaneUnitData.h"
#include "TLUnitController.h"
#include "TLUnitListener.h"
#include "TLUnitControllerManager.h"
#include "TLUnitManager.h"
#include "TLUnitSelection.h"
#include "TLUnitTemplateInfo.h"
#include "StringUtils.h"
#include "TextConvert.h"

#include "OgreExt/Math.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Holds a unit as the named controller would, and moves nothing.
class StillController : public TLUnitController
{
public:
    // The name is the only thing that sets one instance apart from another.
    explicit StillController(const std::string& name) : TLUnitController(name) {}
    void update(TLUnit*, float) override {}
};

// Where a unit was sent to attack when it left the battle.
struct AttackPointAtRemoval : TLUnitListener
{
    // Copies the point while the unit still exists; the test reads it after the battle has ended.
    void onUnitRemoved(TLUnit* unit) override
    {
        told = true;
        point = unit->PointAttack;
    }
    bool told = false;
    Ogre::Vector3 point = Ogre::Vector3::ZERO;
};

// Sets aircraft into an active level and drives them through clicks. Since commands run at once in
// single play, each check can follow its click directly. The aircraft belong to the unit manager;
// the fixture keeps plain pointers to them, and they in turn point to controllers and templates
// that live in the fixture.
class TacticLevelDirectControlTest : public ActiveLevelTest
{
protected:
    void SetUp() override
    {
        ActiveLevelTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be asked
        // for here before going on.
        if (module == nullptr || HasFatalFailure())
            return;
        // The icon is the only difference between the two templates, and the scout rows of the
        // table below depend on it.
        scout.Icon = "Scout";
        fighterInfo.Icon = "Fighter";
    }
    // Takes the controllers off the aircraft, because two of them are members of this fixture.
    // Every pointer in made must still be alive at this point, so a test that ends the battle
    // itself has to empty the list.
    void releaseUnits() override
    {
        for (TLUnit* unit : made)
            unit->setController(nullptr);
    }
    // Units keep plain pointers to these: they outlive the battle.
    StillController ai{"AI"};
    StillController airstrip{"Airstrip"};

    // An aircraft of the player flying at the height, with a flight model.
    TLAirUnit& aircraft(const std::string& name, int player, float height = 500.0f)
    {
        auto* plane = new TLAirUnit(name, makeObjectAttribute(name), module->getUnitRoot());
        plane->PlayerID = player;
        plane->Flags = TLUnit::UF_SELECTABLE | TLUnit::UF_IS_PLANE;
        plane->PlaneData = new TLPlaneUnitData();
        // The flight data needs its way back to the aircraft, and nothing else here sets it.
        plane->PlaneData->owner = plane;
        // Without a flight model the aircraft cannot be taken, as the glider test shows by
        // removing it.
        plane->DynamicModel = theTLDynamicModelManager->getModel("DMPlaneArcade").get();
        plane->setTemplateParams(&fighterInfo);
        plane->setPosition(Ogre::Vector3(100.0f, height, 100.0f));
        // The reference hands the aircraft to the unit manager; what is kept in made and returned
        // does not own it.
        theTLUnitManager->add(TLUnitRef(plane));
        made.push_back(plane);
        return *plane;
    }
    void select(int player, const TLUnit& unit) { theTLUnitManager->selectUnitByName(player, unit.getNameRef()); }
    // Compares addresses, so another unit found under the same name would not pass.
    bool selected(int player, const TLUnit& unit) const
    {
        return theTLUnitManager->getSelection(player).find(unit.getNameRef()).get() == &unit;
    }
    // Looks through the lines now on display, so a test that repeats clicks has to clear them in
    // between.
    bool shown(const std::string& key) const
    {
        for (const TLMessage& line : module->getMessageLines().getLines())
            if (line.text == getTacticLevelText(key))
                return true;
        return false;
    }
    // The refusal shown, or "" for none.
    std::string refusal() const
    {
        for (const char* key : {"IDS_CANNOT_DIRECT_CONTROL_ENEMY", "IDS_CANNOT_DIRECT_CONTROL_ALREADY_SEIZED"})
            if (shown(key))
                return key;
        return std::string();
    }
    static std::string activeCamera() { return TLCameraControllerManager::activeControllerName(); }
    // Looked up by name, so that a test can compare it with the controller an aircraft has.
    TLUnitController* pilot() const { return theTLUnitControllerManager->getController("PlayerPlane").get(); }

    TLUnitTemplateInfo scout;
    TLUnitTemplateInfo fighterInfo;
    // Plain pointers to the aircraft made, for releaseUnits.
    std::vector<TLUnit*> made;
};
}

TEST_F(TacticLevelDirectControlTest, theClickTakesTheSelectedAircraftAndTheNextGivesItBack)
{
    TLAirUnit& plane = aircraft("Fighter", 0);
    // Set before the take, so that there is a pilot to return to when the aircraft is given back.
    plane.setController(&ai);
    select(0, plane);

    module->sendUnitDirectControlClick(0, nullptr);
    EXPECT_EQ(&plane, module->getPlayerUnit(0));
    EXPECT_EQ(&plane, TLPlaneCameraController::registered()->getUnitOfPlayer(0));
    EXPECT_EQ(pilot(), plane.getController()) << "the player's pilot flies it";
    EXPECT_EQ(TLPlaneCameraController::NAME, activeCamera());
    EXPECT_FALSE(selected(0, plane)) << "no orders to a unit in the player's hands";

    // Differs from the starting place (100, 500, 100), so the point checked below can only come
    // from where the player left the aircraft.
    const Ogre::Vector3 there(300.0f, 500.0f, -200.0f);
    plane.setPosition(there);
    // The same empty click as before, but now nothing is selected and an aircraft is held, which
    // makes it a release.
    module->sendUnitDirectControlClick(0, nullptr);
    EXPECT_EQ(nullptr, module->getPlayerUnit(0));
    EXPECT_EQ(nullptr, TLPlaneCameraController::registered()->getUnitOfPlayer(0));
    EXPECT_EQ(&ai, plane.getController()) << "its own pilot takes over again";
    EXPECT_EQ(there, plane.PointAttack) << "and keeps to where the player left it";
    EXPECT_EQ("CCGodView", activeCamera());
    EXPECT_TRUE(selected(0, plane));
}

TEST_F(TacticLevelDirectControlTest, aClickTakesOnlyWhatThePlayerMayFly)
{
    struct Case
    {
        const char* what;
        int owner;
        std::int32_t landing;
        bool onAirstrip;
        bool isScout;
        float height;
        bool seizedBySlot3;
        bool debugControls;
        const char* message;
        bool taken;
    };
    // Rows come in pairs that differ in one thing. The scout is refused at 19 and taken at 20, so
    // the limit includes 20, and the fighter at 19 shows that it binds scouts only. Landing status
    // 2 is refused only together with the airstrip's controller.
    const Case cases[] = {
        {"own fighter in flight", 0, 0, false, false, 500.0f, false, false, nullptr, true},
        {"enemy fighter", 1, 0, false, false, 500.0f, false, false, "IDS_CANNOT_DIRECT_CONTROL_ENEMY", false},
        {"enemy fighter, debug controls", 1, 0, false, false, 500.0f, false, true, nullptr, true},
        {"held by another slot", 0, 0, false, false, 500.0f, true, false, "IDS_CANNOT_DIRECT_CONTROL_ALREADY_SEIZED",
         false},
        {"heading for an airfield", 0, 1, false, false, 500.0f, false, false, nullptr, true},
        {"on the landing path by itself", 0, 2, false, false, 500.0f, false, false, nullptr, true},
        {"on the landing path of an airfield", 0, 2, true, false, 500.0f, false, false, nullptr, false},
        {"landed on the water", 0, 4, false, false, 500.0f, false, false, nullptr, false},
        {"taking off", 0, 5, false, false, 500.0f, false, false, nullptr, false},
        {"scout at 19", 0, 0, false, true, 19.0f, false, false, nullptr, false},
        {"scout at 20", 0, 0, false, true, 20.0f, false, false, nullptr, true},
        {"fighter at 19", 0, 0, false, false, 19.0f, false, false, nullptr, true},
    };
    // Aircraft of earlier rows stay in the battle, so each needs a name of its own.
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        module->getMessageLines().clear();
        module->setDebugControlUnits(c.debugControls);
        TLAirUnit& plane = aircraft("Plane" + std::to_string(index++), c.owner, c.height);
        plane.LandingStatus = c.landing;
        if (c.isScout)
            plane.setTemplateParams(&scout);
        if (c.onAirstrip)
            plane.setController(&airstrip);
        // Put into slot 3 directly, without a click, so that the click of slot 0 finds the
        // aircraft already held.
        if (c.seizedBySlot3)
            module->setPlayerUnit(3, &plane);

        module->sendUnitDirectControlClick(0, &plane);
        EXPECT_EQ(c.taken ? &plane : nullptr, module->getPlayerUnit(0));
        EXPECT_EQ(c.message != nullptr ? c.message : "", refusal());
        // Holds for every row: the name is noted even when the click is refused.
        EXPECT_EQ(plane.getNameRef(), module->getPreviousPlayerUnitName());

        // Both slots are emptied directly, so the next row's click cannot be affected by an
        // aircraft still held.
        module->setPlayerUnit(0, nullptr);
        module->setPlayerUnit(3, nullptr);
        plane.setController(nullptr);
    }
}

TEST_F(TacticLevelDirectControlTest, aClickWithNothingSelectedAndNothingHeldChangesNothing)
{
    aircraft("Idle", 0);
    module->sendUnitDirectControlClick(0, nullptr);
    // The bound is inclusive, so the slot numbered PLAYER_SLOTS is checked as well.
    for (int slot = 0; slot <= TacticLevelModule::PLAYER_SLOTS; ++slot)
        EXPECT_EQ(nullptr, module->getPlayerUnit(slot)) << slot;
    EXPECT_EQ("", refusal());
    EXPECT_NE(TLPlaneCameraController::NAME, activeCamera());
}

// Each hindrance is set, tried and lifted again. The last click on the same aircraft succeeds,
// which shows that nothing else had stopped the first two.
TEST_F(TacticLevelDirectControlTest, theClickIsIgnoredWhileThePlayerDeploysAndInTheEditorsPreview)
{
    TLAirUnit& plane = aircraft("Waiting", 0);
    module->setDeployModeFlag(0, true);
    module->sendUnitDirectControlClick(0, &plane);
    EXPECT_EQ(nullptr, module->getPlayerUnit(0)) << "deploying";
    module->setDeployModeFlag(0, false);

    module->setActivationMode(2);
    module->sendUnitDirectControlClick(0, &plane);
    EXPECT_EQ(nullptr, module->getPlayerUnit(0)) << "previewing";
    module->setActivationMode(0);

    module->sendUnitDirectControlClick(0, &plane);
    EXPECT_EQ(&plane, module->getPlayerUnit(0)) << "otherwise taken";
}

TEST_F(TacticLevelDirectControlTest, aPlayerOutsideTheSlotsFliesFromTheLastSlot)
{
    // One number above the slots and one below; both must end in slot 8.
    for (const int player : {9, -1})
    {
        SCOPED_TRACE(player);
        TLAirUnit& plane = aircraft("Outside" + std::to_string(player), player);
        // With the debug controls on, the question of whose aircraft it is cannot refuse the
        // click.
        module->setDebugControlUnits(true);
        module->sendUnitDirectControlClick(player, &plane);
        EXPECT_EQ(&plane, module->getPlayerUnit(8));
        EXPECT_EQ(&plane, TLPlaneCameraController::registered()->getUnitOfPlayer(8));
        // The release is sent with the same outside number and must find its way to slot 8 again.
        module->sendUnitDirectControlClick(player, nullptr);
        EXPECT_EQ(nullptr, module->getPlayerUnit(8));
        plane.setController(nullptr);
        module->setPlayerUnit(0, nullptr);
    }
}

// Takes the aircraft by name through the call for network commands, not through a click. A missing
// model, an empty name and an unknown name all leave the slot empty.
TEST_F(TacticLevelDirectControlTest, theNamedAircraftIsTakenOnlyWithAFlightModel)
{
    TLAirUnit& plane = aircraft("Glider", 0);
    plane.DynamicModel = nullptr;
    module->setUnitDirectControlFromNet(0, "Glider");
    EXPECT_EQ(nullptr, module->getPlayerUnit(0));
    EXPECT_NE(TLPlaneCameraController::NAME, activeCamera());

    module->setUnitDirectControlFromNet(0, "");
    module->setUnitDirectControlFromNet(0, "Nobody");
    EXPECT_EQ(nullptr, module->getPlayerUnit(0));
}

TEST_F(TacticLevelDirectControlTest, anAircraftDestroyedInThePlayersHandsGivesTheViewToTheOverviewWhereItWas)
{
    TLAirUnit& plane = aircraft("Doomed", 0);
    module->sendUnitDirectControlClick(0, &plane);
    ASSERT_EQ(TLPlaneCameraController::NAME, activeCamera());
    // Copied before the aircraft is destroyed, because the view changes hands during that call.
    const Ogre::Vector3 eye = module->getCamera()->getDerivedPosition();

    // The release happens within this call; no step is run before the checks.
    plane.makeMeDead(false, "test", -1, 0);
    EXPECT_EQ(nullptr, module->getPlayerUnit(0));
    EXPECT_EQ(nullptr, TLPlaneCameraController::registered()->getUnitOfPlayer(0));
    EXPECT_EQ("CCGodView", activeCamera());
    // The overview keeps to its allowed heights.
    const Ogre::Vector3 now = module->getCamera()->getDerivedPosition();
    EXPECT_NEAR(eye.x, now.x, 1.0f);
    EXPECT_NEAR(eye.z, now.z, 1.0f);
}

// One aircraft is taken by a click and the other put straight into slot 3, so the end of the
// battle has to give back more than the local player's.
TEST_F(TacticLevelDirectControlTest, theBattlesEndInAnAircraftsViewGivesEveryAircraftBack)
{
    TLAirUnit& mine = aircraft("Mine", 0);
    TLAirUnit& theirs = aircraft("Theirs", 3);
    module->sendUnitDirectControlClick(0, &mine);
    ASSERT_EQ(TLPlaneCameraController::NAME, activeCamera());
    // Another player flies his own, as his kind 15 set it.
    module->setPlayerUnit(3, &theirs);
    // Lives on the stack of the test and so outlasts the units, which are gone when it is read.
    AttackPointAtRemoval watch;
    theirs.addListener(&watch);
    const Ogre::Vector3 there(-400.0f, 600.0f, 250.0f);
    // Moved only after it was taken, so the attack point can equal this place only if the release
    // set it.
    theirs.setPosition(there);

    module->deactivate();
    ASSERT_TRUE(watch.told);
    EXPECT_EQ(there, watch.point) << "given back to its own pilot where the player left it";
    // The units went with the battle.
    made.clear();
    // The battle has been ended here, so the fixture must not go on using the level.
    module = nullptr;
}

// Aircraft with the status "JustStay" wait, and one that is sent up changes to "default". Without
// a name the draw picks among the player's waiting aircraft; with a name only that one is meant.
TEST_F(TacticLevelDirectControlTest, aWaitingAircraftIsSentUpByTheSynchronisedDraw)
{
    EXPECT_FALSE(module->upPlane(0, "")) << "nobody waits";

    TLAirUnit& first = aircraft("First", 0);
    TLAirUnit& second = aircraft("Second", 0);
    // Waits as well but belongs to player 1, so it must never be the one chosen for player 0.
    aircraft("Enemy", 1).setStatusString("JustStay");
    // Two positions of the table whose draws fall in different halves.
    std::uint16_t low = 0;
    std::uint16_t high = 0;
    // Zero means not found yet, so position 0 cannot count as a find and the search goes on past
    // it. It ends as soon as both halves have a position, or after 200 tries.
    for (std::uint16_t position = 0; position < 200 && (low == 0 || high == 0); ++position)
    {
        // Sets the position before each draw, so the value belongs to this position and not to the
        // draw before. With two aircraft waiting, a value below 0.5 and one above must choose
        // different ones.
        OgreExt::Math::SetRandomPos(position);
        (OgreExt::Math::UnitRandom() < 0.5f ? low : high) = position;
    }
    ASSERT_TRUE(low != 0 && high != 0);
    std::vector<const TLUnit*> chosen;
    for (const std::uint16_t position : {low, high})
    {
        // The round before has sent one of them up, so both are set waiting again.
        first.setStatusString("JustStay");
        second.setStatusString("JustStay");
        // Set right before the call, so that its draw is the one tested above.
        OgreExt::Math::SetRandomPos(position);
        EXPECT_TRUE(module->upPlane(0, ""));
        // The random table has one shared position; a second draw would shift every value drawn
        // after it.
        EXPECT_EQ(std::uint16_t(position + 1), OgreExt::Math::GetRandomPos()) << "one draw";
        const bool firstUp = compareNoCase(first.UntiStatusString, "default");
        const bool secondUp = compareNoCase(second.UntiStatusString, "default");
        EXPECT_NE(firstUp, secondUp) << "exactly one goes";
        chosen.push_back(firstUp ? &first : &second);
    }
    EXPECT_NE(chosen[0], chosen[1]) << "the draw chooses";

    first.setStatusString("JustStay");
    // The refused call must leave the aircraft waiting, or the next line could not send it up.
    EXPECT_FALSE(module->upPlane(1, "First")) << "not the player's";
    EXPECT_TRUE(module->upPlane(0, "First"));
    EXPECT_TRUE(compareNoCase(first.UntiStatusString, "default")) << first.UntiStatusString;
    EXPECT_FALSE(module->upPlane(0, "First")) << "no longer waiting";
    EXPECT_FALSE(module->upPlane(-1, "")) << "no player";
}

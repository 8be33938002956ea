// Direct control between machines: the click and the take-over of a named
// aircraft run when their cycle closes, and a release every machine has a
// reason to send is sent by one machine only.

#include "TLLoopbackBattle.h"

#include "TLAirUnit.h"
#include "TLCameraControllerManager.h"
#include "TLCommandLayer.h"
#include "TLDynamicModelManager.h"
#include "TLPlaneCameraController.h"
#include "TLPlaneUnitData.h"
#include "TLUnitManager.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class TacticLevelDirectControlNetworkTest : public LoopbackBattleTest
{
protected:
    TacticLevelModule& start()
    {
        TacticLevelModule& level = startGame(1, false);
        // Who plays which slot, as the front end hands it over.
        handOverToBattle(level, *host);
        EXPECT_TRUE(runCyclesUntil(3));
        return level;
    }
    // A fighter of the player that takes no logic steps of its own.
    TLAirUnit& fighter(TacticLevelModule& level, const std::string& name, int player)
    {
        auto* plane = new TLAirUnit(name, makeObjectAttribute(name), level.getUnitRoot());
        plane->PlayerID = player;
        plane->Flags = TLUnit::UF_SELECTABLE | TLUnit::UF_IS_PLANE;
        plane->PlaneData = new TLPlaneUnitData();
        plane->PlaneData->owner = plane;
        plane->DynamicModel = theTLDynamicModelManager->getModel("DMPlaneArcade").get();
        plane->setPosition(Ogre::Vector3(0.0f, 500.0f, 0.0f));
        theTLUnitManager->add(TLUnitRef(plane));
        return *plane;
    }
    // Runs cycles until `count` commands of the kind ran; false when they did not.
    bool runUntilRan(std::uint16_t kind, std::size_t count)
    {
        for (int i = 0; i < 8 && cyclesOfKind(kind).size() < count; ++i)
            if (!runCycle())
                return false;
        return cyclesOfKind(kind).size() >= count;
    }
};
}

TEST_F(TacticLevelDirectControlNetworkTest, theClickRunsWhenItsCycleClosesAndAGuestsTakeOverRunsHereToo)
{
    TacticLevelModule& level = start();
    const int me = level.getMyPlayerNum();
    const int guest = static_cast<int>(guests.front()->getLocalPlayerIndex());
    TLAirUnit& mine = fighter(level, "Mine", me);
    TLAirUnit& theirs = fighter(level, "Theirs", guest);

    level.sendUnitDirectControlClick(me, &mine);
    EXPECT_EQ(nullptr, level.getPlayerUnit(me)) << "sent, not run";
    ASSERT_TRUE(runUntilRan(NMDT_UNIT_DIRECT_CONTROL_CLICK, 1));
    EXPECT_EQ(&mine, level.getPlayerUnit(me));
    EXPECT_EQ(&mine, TLPlaneCameraController::registered()->getUnitOfPlayer(me));

    // The guest's machine takes its fighter over by name.
    ASSERT_TRUE(runCycle([&](std::size_t) { guestSends(*guests.front(), NMDT_SET_UNIT_DIRECT_CONTROL, "Theirs"); }));
    ASSERT_TRUE(runUntilRan(NMDT_SET_UNIT_DIRECT_CONTROL, 1));
    EXPECT_EQ(&theirs, level.getPlayerUnit(guest));
    EXPECT_EQ(&theirs, TLPlaneCameraController::registered()->getUnitOfPlayer(guest));
    EXPECT_EQ(&mine, level.getPlayerUnit(me)) << "the local player keeps his own";

    // A click naming a unit gone meanwhile works on the selection: nothing.
    ASSERT_TRUE(runCycle([&](std::size_t) { guestSends(*guests.front(), NMDT_UNIT_DIRECT_CONTROL_CLICK, "Nobody"); }));
    ASSERT_TRUE(runUntilRan(NMDT_UNIT_DIRECT_CONTROL_CLICK, 2));
    EXPECT_EQ(nullptr, level.getPlayerUnit(guest)) << "his click without a unit gives his fighter back";
    EXPECT_EQ(&mine, level.getPlayerUnit(me));
}

TEST_F(TacticLevelDirectControlNetworkTest, aReleaseIsSentOnlyByTheMachineThatPlaysTheSlot)
{
    TacticLevelModule& level = start();
    const int me = level.getMyPlayerNum();
    const int guest = static_cast<int>(guests.front()->getLocalPlayerIndex());
    int computer = 0;
    while (computer == me || computer == guest || level.isHumanPlayer(computer))
        ++computer;
    ASSERT_LT(computer, TacticLevelModule::PLAYER_SLOTS);
    struct Case
    {
        const char* what;
        int slot;
        bool sent;
    };
    // This machine hosts the game.
    const Case cases[] = {
        {"the guest's slot", guest, false},
        {"this machine's slot", me, true},
        {"a slot no human plays", computer, true},
    };
    std::size_t sent = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TLAirUnit& plane = fighter(level, std::string("Plane") + std::to_string(c.slot), c.slot);
        level.setPlayerUnit(c.slot, &plane);
        level.sendDirectControlRelease(c.slot);
        sent += c.sent ? 1 : 0;
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(runCycle());
        EXPECT_EQ(sent, cyclesOfKind(NMDT_UNIT_DIRECT_CONTROL_CLICK).size());
        EXPECT_EQ(c.sent ? nullptr : &plane, level.getPlayerUnit(c.slot));
        level.setPlayerUnit(c.slot, nullptr);
    }
}

// A landing runs on every machine in the same step: whichever player's
// camera shows the aircraft gives it back there and then, with no command,
// and only the machine of that aircraft's player turns its view.
TEST_F(TacticLevelDirectControlNetworkTest, aLandedAircraftIsGivenBackByThePlayerWhoseCameraShowsItAlone)
{
    TacticLevelModule& level = start();
    const int me = level.getMyPlayerNum();
    const int guest = static_cast<int>(guests.front()->getLocalPlayerIndex());
    TLAirUnit& mine = fighter(level, "Mine", me);
    TLAirUnit& theirs = fighter(level, "Theirs", guest);
    level.sendUnitDirectControlClick(me, &mine);
    ASSERT_TRUE(runUntilRan(NMDT_UNIT_DIRECT_CONTROL_CLICK, 1));
    ASSERT_TRUE(runCycle([&](std::size_t) { guestSends(*guests.front(), NMDT_SET_UNIT_DIRECT_CONTROL, "Theirs"); }));
    ASSERT_TRUE(runUntilRan(NMDT_SET_UNIT_DIRECT_CONTROL, 1));
    ASSERT_EQ(&theirs, level.getPlayerUnit(guest));
    const TLPlaneCameraController& camera = *TLPlaneCameraController::registered();
    ASSERT_EQ(TLPlaneCameraController::NAME, TLCameraControllerManager::activeControllerName());

    const std::size_t clicks = cyclesOfKind(NMDT_UNIT_DIRECT_CONTROL_CLICK).size();
    level.releaseLandedAircraft(theirs);
    level.overlookLanding(theirs, nullptr);
    EXPECT_EQ(nullptr, level.getPlayerUnit(guest));
    EXPECT_EQ(nullptr, camera.getUnitOfPlayer(guest));
    EXPECT_EQ(&mine, level.getPlayerUnit(me));
    EXPECT_EQ(&mine, camera.getUnitOfPlayer(me));
    EXPECT_EQ(TLPlaneCameraController::NAME, TLCameraControllerManager::activeControllerName())
        << "another player's landing leaves this view alone";
    ASSERT_TRUE(runCycle());
    EXPECT_EQ(clicks, cyclesOfKind(NMDT_UNIT_DIRECT_CONTROL_CLICK).size()) << "nothing is sent";

    level.releaseLandedAircraft(mine);
    EXPECT_EQ(nullptr, level.getPlayerUnit(me));
    EXPECT_EQ(nullptr, camera.getUnitOfPlayer(me));
    EXPECT_EQ("CCGodView", TLCameraControllerManager::activeControllerName());
}

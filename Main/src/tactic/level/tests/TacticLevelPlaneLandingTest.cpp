// The player's fighter comes down in the staged sample battle: rolling out on
// his carrier's deck, parked there, or set down on the water.  Whoever flew
// it gives it back and the overview takes the view.

#include "TLSampleFightSupport.h"

#include "AINode.h"
#include "TLAISupervisor.h"
#include "TLAirUnit.h"
#include "TLAirstripUnit.h"
#include "TLCameraControllerManager.h"
#include "TLGodViewCameraController.h"
#include "TLPlaneCameraController.h"

#include <OgreCamera.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// Each test brings the fighter to a landing by setting the deck's plane state directly or by
// placing it on the water, then checks who holds the player's unit and the camera. The fixture
// stages the battle and keeps plain pointers into it, which are good only while its run lives.
// Tests with a carrier call approachCarrier first, as it fills in the carrier and deck and returns
// the record that setPlaneState needs.
constexpr std::uint32_t LANDING_SEED = 77;

class TacticLevelPlaneLanding : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        run = std::make_unique<sample_fight::SampleBattleRun>(LANDING_SEED);
        ASSERT_TRUE(run->started());
        level = run->game.level;
        me = level->getMyPlayerNum();
        fighter = dynamic_cast<TLAirUnit*>(level->getUnitManager()->getUnit("Fighter1").get());
        ASSERT_NE(nullptr, fighter);
        ASSERT_TRUE(run->game.frame());
    }
    void TearDown() override
    {
        // A skipped test still reaches TearDown, but without a display no run was made, so there
        // is nothing to end.
        if (run)
            sample_fight::expectCleanEnd(run->end());
    }
    static std::string activeCamera() { return TLCameraControllerManager::activeControllerName(); }
    static TLPlaneCameraController& planeCamera() { return *TLPlaneCameraController::registered(); }
    // Taking the fighter must set the level's player unit, the active controller and the plane
    // camera's unit; expectGivenBack looks at the same three after the landing.
    void takeFighter()
    {
        level->sendUnitDirectControlClick(me, fighter);
        ASSERT_EQ(fighter, level->getPlayerUnit(me));
        ASSERT_EQ(TLPlaneCameraController::NAME, activeCamera());
        ASSERT_EQ(fighter, planeCamera().getUnitOfPlayer(me));
    }
    void expectGivenBack() const
    {
        EXPECT_EQ(nullptr, level->getPlayerUnit(me));
        EXPECT_EQ(nullptr, planeCamera().getUnitOfPlayer(me));
        EXPECT_EQ("CCGodView", activeCamera());
    }
    // The local side's carrier, away from the fight, and its deck with the
    // fighter on its way down to it.
    TLAirstripPlaneRecord& approachCarrier()
    {
        TLAISupervisor::createDefaultUnitModification("HomeCarrier", "SampleCarrier", 0,
                                                      appendNewAINode(level->getPlayerData(0).aiRoots),
                                                      Ogre::Vector3(1500, 0, -3000), false, "", "");
        // The carrier is looked up by name only after two steps of the game have run since it was
        // ordered.
        EXPECT_TRUE(run->game.step());
        EXPECT_TRUE(run->game.step());
        carrier = level->getUnitManager()->getUnit("HomeCarrier").get();
        deck = sample_fight::deckOf(*level->getUnitManager(), "HomeCarrier");
        EXPECT_NE(nullptr, deck);
        // The fighter is marked as carrier based before the deck takes it on as a landing plane.
        fighter->Basing = TLAirUnit::BK_CARRIER;
        deck->addLandingPlane(fighter);
        EXPECT_EQ(1u, deck->ControlledUnits.count(fighter->getNameRef()));
        // This is a reference to the deck's own record, found under the fighter's name, so state
        // changes made through it act on the deck's entry.
        return *deck->ControlledUnits.at(fighter->getNameRef());
    }

    std::unique_ptr<sample_fight::SampleBattleRun> run;
    TacticLevelModule* level = nullptr;
    TLAirUnit* fighter = nullptr;
    TLUnit* carrier = nullptr;
    TLAirstripUnit* deck = nullptr;
    int me = 0;
};
}

TEST_F(TacticLevelPlaneLanding, rollingOutOnTheCarriersDeckGivesTheFighterBackAndTheOverviewFollowsTheCarrier)
{
    takeFighter();
    TLAirstripPlaneRecord& record = approachCarrier();
    ASSERT_NE(nullptr, deck);
    ASSERT_EQ(carrier, deck->Parent);
    ASSERT_EQ(fighter, level->getPlayerUnit(me)) << "still flown on the approach";

    // The fighter must be given back within this call, as the checks follow without a frame
    // between; the frame run at the end shows that the player does not get it again.
    deck->setPlaneState(record, 2);
    expectGivenBack();
    EXPECT_FALSE(fighter->isSelected(me)) << "the deck holds it";
    EXPECT_EQ(carrier, level->getOverviewCamera()->getFollowedUnit());
    ASSERT_NE(nullptr, fighter->getController());
    EXPECT_EQ("Airstrip", fighter->getController()->getName()) << "the deck rolls it out";
    ASSERT_TRUE(run->game.frame());
    EXPECT_EQ(nullptr, level->getPlayerUnit(me));
}

TEST_F(TacticLevelPlaneLanding, parkingTheFighterGivesItBackAndAnOverviewThatFollowedItFollowsTheCarrier)
{
    takeFighter();
    TLAirstripPlaneRecord& record = approachCarrier();
    ASSERT_NE(nullptr, deck);
    // Parked straight from the pilot's view.
    deck->setPlaneState(record, 3);
    expectGivenBack();
    EXPECT_FALSE(fighter->isSelected(me)) << "parked";

    // The overview kept following the parked fighter: it turns to the carrier.
    TLGodViewCameraController& overview = *level->getOverviewCamera();
    // The fighter is parked already, so setting state 3 again tests that the overview is turned to
    // the carrier even when the player no longer flies the plane.
    overview.setFollowedUnit(fighter);
    deck->setPlaneState(record, 3);
    EXPECT_EQ(carrier, overview.getFollowedUnit());
}

TEST_F(TacticLevelPlaneLanding, aPlayersCameraShowingAnotherAircraftKeepsItWhenOneLands)
{
    TLAirstripPlaneRecord& record = approachCarrier();
    ASSERT_NE(nullptr, deck);
    TLUnit* other = level->getUnitManager()->getUnit("Fighter2").get();
    ASSERT_NE(nullptr, other);
    level->sendUnitDirectControlClick(me, other);
    ASSERT_EQ(other, level->getPlayerUnit(me));
    // The landing fighter carries the player-flown flag although the player sits in another one.
    // The flag alone must not take away his unit or his camera.
    fighter->Flags |= TLUnit::UF_PLAYER_FLOWN;
    deck->setPlaneState(record, 2);
    EXPECT_EQ(other, level->getPlayerUnit(me));
    EXPECT_EQ(other, planeCamera().getUnitOfPlayer(me));
    EXPECT_EQ(TLPlaneCameraController::NAME, activeCamera()) << "his view stays with the aircraft he flies";
}

TEST_F(TacticLevelPlaneLanding, settingTheFighterDownOnTheWaterGivesItBackAndTheOverviewLooksThere)
{
    takeFighter();
    ASSERT_NE(0u, fighter->Flags & TLUnit::UF_PLAYER_FLOWN);
    fighter->Basing = TLAirUnit::BK_SHIP_WATER;
    // The fighter keeps its place on the map and is put at height 1, level, at half its top speed
    // and without sinking, so that the water check called directly below counts it as landed.
    const Ogre::Vector3 at(fighter->getPosition().x, 1.0f, fighter->getPosition().z);
    fighter->setPosition(at);
    fighter->getSceneNode()->setOrientation(Ogre::Quaternion::IDENTITY);
    fighter->getPlaneData()->setLinSpeed(0.5f * fighter->MaxSpeed, "test");
    fighter->getPlaneData()->sinkRate = 0.0f;
    fighter->checkOnWaterLandAndShipIntersection();
    ASSERT_EQ(4, fighter->LandingStatus) << "landed, not crashed";
    expectGivenBack();
    // Only x and z are compared, within one unit: the eye must stand over the landing place, at
    // whatever height the overview chooses.
    const Ogre::Vector3 eye = level->getCamera()->getDerivedPosition();
    EXPECT_NEAR(at.x, eye.x, 1.0f);
    EXPECT_NEAR(at.z, eye.z, 1.0f);
}

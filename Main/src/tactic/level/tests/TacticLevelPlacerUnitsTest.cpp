// The placer's own operations on units of the staged sample battle: moves by
// its height and collision rules, storing units back, and planes made on
// their carriers.

#include "StagedPlacerFixture.h"
#include "TLSceneChecks.h"

#include "TLAIPathManager.h"
#include "TLAirstripUnit.h"
#include "TLShip.h"

#include <OgreException.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Drives the placer directly on a staged battle and checks what each operation leaves in the
// scene, the placer's records and its stock counts. Moves go through moveUnitTo, whose last
// argument is a set of bits: 32 turns the collision test off and 8 limits the move to units the
// placer holds. The storing tests load a unit and then file a matching record by hand, since
// storing changes both. The plane tests name a carrier to onOwnerUnitCreateDone and read its decks
// back. Steps within a test build on positions, records and parked planes left by earlier ones, so
// their order matters.
class TacticLevelPlacerUnitsTest : public StagedPlacerFixture
{
protected:
    float ground(float x, float z) const { return game.level->getTerrainHeight(x, z); }
    // Files a record as if the placer had already made the unit. It neither loads the unit nor
    // touches the stock count, so the caller loads a unit of the same name, and a count read after
    // storing starts from zero.
    SharedRef<DelayedUnitInfo> createdRecord(const std::string& name, const std::string& modification, int player)
    {
        SharedRef<DelayedUnitInfo> record(
            new DelayedUnitInfo(startingRecord(name, modification), static_cast<std::uint8_t>(player), nullptr));
        record->mIsCreated = true;
        placer->mDelayedUnitsByPlayer[player].emplace(modification, record);
        return record;
    }
};

// The argument must be one of a carrier's airstrips, because the cast is unchecked. Planes queued
// for the catapult are in the result too.
std::vector<TLUnit*> parkedOn(TLUnit* strip)
{
    std::vector<TLUnit*> planes;
    static_cast<TLAirstripUnit*>(strip)->collectParkedPlanes(planes, true, false);
    return planes;
}
}

TEST_F(TacticLevelPlacerUnitsTest, movesKeepPlanesAboveTheGroundAndShipsOnTheWater)
{
    TLUnit* plane = unit("Fighter1");
    TLUnit* cruiser = unit("Cruiser1");
    TLUnit* submarine = load("PlacedSub", "Ships.Sample_sub.Prototype", 0);
    ASSERT_NE(nullptr, plane);
    ASSERT_NE(nullptr, cruiser);
    ASSERT_NE(nullptr, submarine);
    const Ogre::Vector3 openSea(0.0f, 0.0f, 3000.0f);
    const float seaFloor = ground(openSea.x, openSea.z);
    // These bounds make the last case below meaningful. The sea floor must be above -50 for the
    // asked depth to lie under it, and below -5 for the floor plus 5 to stay under the surface. A
    // floor of -30, for instance, would give -25.
    ASSERT_LT(seaFloor, -5.0f);
    ASSERT_GT(seaFloor, -50.0f);
    const float plateau = ground(PLATEAU.x, PLATEAU.z);
    ASSERT_GT(plateau, 100.0f);
    struct Case
    {
        const char* label;
        TLUnit* unit;
        Ogre::Vector3 asked;
        float height;
    };
    // A plane ends at the greatest of the asked height, the ground plus 50, and 200. Over a
    // plateau of 120 the ground rule gives only 170, so 200 wins. Ships and submarines are not
    // lifted above 0 and, as the sea-floor case shows, a ship keeps 5 above the bottom.
    const Case cases[] = {
        {"a plane low over the sea", plane, {openSea.x, 10.0f, openSea.z}, 200.0f},
        // The sample plateau is lower than 150: the floor of 200 holds there too.
        {"a plane low over the plateau", plane, {PLATEAU.x, 10.0f, PLATEAU.z}, std::max(plateau + 50.0f, 200.0f)},
        {"a plane just above the plateau", plane, {PLATEAU.x, plateau + 20.0f, PLATEAU.z},
         std::max(plateau + 50.0f, 200.0f)},
        {"a plane high over the sea", plane, {openSea.x, 900.0f, openSea.z}, 900.0f},
        {"a submarine asked deep", submarine, {openSea.x - 400.0f, -80.0f, openSea.z}, 0.0f},
        {"a ship asked above the sea", cruiser, {openSea.x + 400.0f, 40.0f, openSea.z}, 0.0f},
        {"a ship asked below the sea floor", cruiser, {openSea.x + 400.0f, -50.0f, openSea.z}, seaFloor + 5.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_TRUE(placer->moveUnitTo(c.unit, c.asked, 32));
        const Ogre::Vector3 at = c.unit->getSceneNode()->getPosition();
        EXPECT_NEAR(c.height, at.y, 0.01f);
        EXPECT_NEAR(c.asked.x, at.x, 0.01f);
        EXPECT_NEAR(c.asked.z, at.z, 0.01f);
    }
    // A ship keeps a base position besides its scene node, and a placer move has to bring both
    // along.
    EXPECT_EQ(cruiser->getSceneNode()->getPosition(), static_cast<TLShip*>(cruiser)->getBasePosition());
}

TEST_F(TacticLevelPlacerUnitsTest, aMoveOntoAnotherShipIsUndoneUnlessTheTestIsOff)
{
    TLUnit* cruiser = unit("Cruiser1");
    TLUnit* other = load("OtherCruiser", "Ships.SampleCruiser.Prototype", 0);
    ASSERT_NE(nullptr, other);
    // The other cruiser stands at x 0 and the moved one starts 1500 away. Asking for x 20 then
    // puts the two hulls almost on one spot, which fails with the test on and succeeds with bit
    // 32.
    ASSERT_TRUE(placer->moveUnitTo(other, Ogre::Vector3(0.0f, 0.0f, 3000.0f), 32));
    ASSERT_TRUE(placer->moveUnitTo(cruiser, Ogre::Vector3(1500.0f, 0.0f, 3000.0f), 32));
    const Ogre::Vector3 before = cruiser->getSceneNode()->getPosition();
    EXPECT_FALSE(placer->moveUnitTo(cruiser, Ogre::Vector3(20.0f, 0.0f, 3000.0f), 0));
    EXPECT_EQ(before, cruiser->getSceneNode()->getPosition());
    EXPECT_TRUE(placer->moveUnitTo(cruiser, Ogre::Vector3(20.0f, 0.0f, 3000.0f), 32));
    EXPECT_NEAR(20.0f, cruiser->getSceneNode()->getPosition().x, 0.01f);
    // The path grid keeps ships off the island.
    ASSERT_NE(nullptr, theTLAIPathManager);
    ASSERT_FALSE(theTLAIPathManager->isPointFree(Ogre::Vector3(PLATEAU.x, 0.0f, PLATEAU.z)));
    EXPECT_FALSE(placer->moveUnitTo(cruiser, Ogre::Vector3(PLATEAU.x, 0.0f, PLATEAU.z), 0));
    EXPECT_NEAR(20.0f, cruiser->getSceneNode()->getPosition().x, 0.01f);
    // Only what the placer holds, with bit 8.
    EXPECT_TRUE(placer->moveUnitTo(cruiser, Ogre::Vector3(3000.0f, 0.0f, 3000.0f), 8 | 32));
    // A true result does not prove that the unit moved: x 3000 was asked for, the call succeeded,
    // and the cruiser is still at 20 because the placer does not hold it.
    EXPECT_NEAR(20.0f, cruiser->getSceneNode()->getPosition().x, 0.01f);
}

TEST_F(TacticLevelPlacerUnitsTest, aStoredCruiserGoesBackToTheStockAndLeavesTheBattle)
{
    const std::string path = "Ships.SampleCruiser.Prototype";
    TLUnit* cruiser = load("StoredCruiser", path, 1);
    ASSERT_NE(nullptr, cruiser);
    const SharedRef<DelayedUnitInfo> record = createdRecord("StoredCruiser", path, 1);
    record->mIsDeployed = true;
    placer->mUnits.emplace(3, SharedRef<UnitPlacement>(new UnitPlacement(cruiser, "Defend1")));
    placer->storeUnitWithoutMovableCheck(cruiser);
    EXPECT_FALSE(record->mIsCreated);
    EXPECT_FALSE(record->mIsDeployed);
    // The record was filed without adding stock, so this 1 comes from the storing alone.
    EXPECT_EQ(1, placer->getUnitsQuantity(1, path));
    EXPECT_FALSE(placer->isUnitInPlacer(cruiser));
    EXPECT_EQ(nullptr, unit("StoredCruiser"));
}

// Two records share the unit's name and one of them is still waiting. That one is enough to refuse
// the whole operation: the created record, the stock and the unit all stay as they were.
TEST_F(TacticLevelPlacerUnitsTest, aUnitWithARecordNeverCreatedIsNotStored)
{
    const std::string path = "Ships.SampleCruiser.Prototype";
    TLUnit* cruiser = load("HalfStored", path, 1);
    ASSERT_NE(nullptr, cruiser);
    const SharedRef<DelayedUnitInfo> created = createdRecord("HalfStored", path, 1);
    const SharedRef<DelayedUnitInfo> waiting = createdRecord("HalfStored", path, 1);
    waiting->mIsCreated = false;
    placer->storeUnitWithoutMovableCheck(cruiser);
    EXPECT_TRUE(created->mIsCreated);
    EXPECT_EQ(0, placer->getUnitsQuantity(1, path));
    EXPECT_NE(nullptr, unit("HalfStored"));
}

TEST_F(TacticLevelPlacerUnitsTest, aPlaneOfAnOwnerIsMadeAndParkedAndTheSwitchIsAsItWas)
{
    TLUnit* carrier = load("PlacerCarrier", "Ships.SampleCarrier.Prototype", 0);
    ASSERT_NE(nullptr, carrier);
    ASSERT_FALSE(carrier->getAirstrips().empty());
    // Runs with the static switch both off and on, so that a call which simply left it at a fixed
    // value would fail one of the passes.
    for (bool switchWas : {false, true})
    {
        SCOPED_TRACE(switchWas);
        TLAISupervisor::registerUnitsInPlacer = switchWas;
        // Each pass needs its own name, since making a plane under a name already in use throws,
        // as checked below.
        const std::string name = switchWas ? "ParkedB" : "ParkedA";
        const PlaneOwner entry{"PlacerCarrier", startingRecord(name, "Airplanes.SampleFighter.Prototype")};
        placer->onOwnerUnitCreateDone(entry, 0);
        EXPECT_EQ(switchWas, TLAISupervisor::registerUnitsInPlacer);
        EXPECT_NE(nullptr, unit(name));
    }
    TLAISupervisor::registerUnitsInPlacer = false;
    std::vector<TLUnit*> parked;
    for (TLUnit* strip : carrier->getAirstrips())
        static_cast<TLAirstripUnit*>(strip)->collectParkedPlanes(parked, true, false);
    EXPECT_EQ(2u, parked.size());
    EXPECT_THROW(placer->onOwnerUnitCreateDone(
                     PlaneOwner{"PlacerCarrier", startingRecord("ParkedA", "Airplanes.SampleFighter.Prototype")}, 0),
                 Ogre::Exception);
    EXPECT_THROW(placer->onOwnerUnitCreateDone(
                     PlaneOwner{"NoSuchCarrier", startingRecord("Lost", "Airplanes.SampleFighter.Prototype")}, 0),
                 Ogre::Exception);
    // The failed call must not leave behind a plane that has no carrier.
    EXPECT_EQ(nullptr, unit("Lost"));
}

TEST_F(TacticLevelPlacerUnitsTest, aStoredCarrierTakesItsParkedPlanesBackFirst)
{
    const std::string carrierPath = "Ships.SampleCarrier.Prototype";
    const std::string planePath = "Airplanes.SampleFighter.Prototype";
    TLUnit* carrier = load("StoredCarrier", carrierPath, 0);
    ASSERT_NE(nullptr, carrier);
    ASSERT_FALSE(carrier->getAirstrips().empty());
    const SharedRef<DelayedUnitInfo> carrierRecord = createdRecord("StoredCarrier", carrierPath, 0);
    std::vector<SharedRef<DelayedUnitInfo>> planeRecords;
    for (const char* name : {"DeckPlane1", "DeckPlane2"})
    {
        placer->onOwnerUnitCreateDone(PlaneOwner{"StoredCarrier", startingRecord(name, planePath)}, 0);
        ASSERT_NE(nullptr, unit(name));
        planeRecords.push_back(createdRecord(name, planePath, 0));
        // Marks the plane as part of an air group, which decides whether storing it adds to the
        // stock: these two planes add nothing, while the carrier adds 1.
        planeRecords.back()->mIsInAirgroup = true;
        placer->mUndeployedUnits.push_back(unit(name));
    }
    // One link points to this carrier's own deck and the other to nothing. Storing the carrier
    // must drop link 5, whose deck goes with it, and leave link 6 alone.
    placer->mAirgroupsLinks[5] = carrier->getAirstrips().front();
    placer->mAirgroupsLinks[6] = nullptr;
    placer->mUndeployedUnits.push_back(carrier);

    placer->storeUnitWithoutMovableCheck(carrier);

    EXPECT_EQ(nullptr, unit("StoredCarrier"));
    EXPECT_EQ(nullptr, unit("DeckPlane1"));
    EXPECT_EQ(nullptr, unit("DeckPlane2"));
    for (const auto& record : planeRecords)
        EXPECT_FALSE(record->mIsCreated);
    EXPECT_FALSE(carrierRecord->mIsCreated);
    // Air-group planes had their stock settled when they joined the group.
    EXPECT_EQ(0, placer->getUnitsQuantity(0, planePath));
    EXPECT_EQ(1, placer->getUnitsQuantity(0, carrierPath));
    EXPECT_EQ(1u, placer->mAirgroupsLinks.size());
    EXPECT_EQ(1u, placer->mAirgroupsLinks.count(6));
    // The list holds plain unit pointers, so the carrier and both planes must leave it when they
    // leave the battle.
    EXPECT_TRUE(placer->mUndeployedUnits.empty());
}

TEST_F(TacticLevelPlacerUnitsTest, aCarriersPlaneGoesToItsLeastLoadedDeckTheFirstOfEqualOnes)
{
    const std::string planePath = "Airplanes.SampleFighter.Prototype";
    TLUnit* carrier = loadTwoDeckCarrier("TwoDecks");
    ASSERT_NE(nullptr, carrier);
    const std::vector<TLUnit*> decks = carrier->getAirstrips();
    ASSERT_EQ(2u, decks.size());
    TLUnit* early = load("EarlyPlane", planePath, 0);
    ASSERT_NE(nullptr, early);
    // Waiting for take-off counts as much as parked.
    static_cast<TLAirstripUnit*>(decks[0])->CatapultUnits.push_back(early->Name);
    // Confirms the starting load of one plane on the first deck and none on the second, on which
    // the expected decks below rest.
    ASSERT_EQ(1u, parkedOn(decks[0]).size());

    // The order of the cases matters. Loads of 1 and 0 send the first plane to deck 1; that makes
    // them 1 and 1, and the tie sends the second plane to deck 0, ending at 2 and 1.
    struct Case
    {
        const char* plane;
        std::size_t deck;
    };
    // One plane against none, then one against one.
    for (const Case& c : {Case{"ToEmptyDeck", 1}, Case{"ToFirstOfEqual", 0}})
    {
        SCOPED_TRACE(c.plane);
        placer->onOwnerUnitCreateDone(PlaneOwner{"TwoDecks", startingRecord(c.plane, planePath)}, 0);
        TLUnit* made = unit(c.plane);
        ASSERT_NE(nullptr, made);
        const std::vector<TLUnit*> parked = parkedOn(decks[c.deck]);
        EXPECT_NE(parked.end(), std::find(parked.begin(), parked.end(), made));
    }
    EXPECT_EQ(2u, parkedOn(decks[0]).size());
    EXPECT_EQ(1u, parkedOn(decks[1]).size());
}

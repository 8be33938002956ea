/*
 * Creates dive bombers through TLAISupervisor and checks their rack, flags, type values, bomb
 * drops and the wrecks of shot-off wings. The fixture loads the game parameters and the type
 * table, installs its own unit host and registers the flight model and controller before any
 * aircraft is made. Rack rotation and the per-type choices are static state that outlives a test,
 * so they are reset around each one.
 */
#include "AINode.h"
#include "OgreExt/Math.h"
#include "OgreResourceProvider.h"
#include "QMCC.h"
#include "RackTestSupport.h"
#include "TLAISupervisor.h"
#include "TLAirUnit.h"
#include "TLDynamicModelManager.h"
#include "TLGravityUnitController.h"
#include "TLPlaneArcadeDynamicModel.h"
#include "TLPlaneUnitData.h"
#include "TLUnitAmmo.h"
#include "TLUnitControllerManager.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
// The shipped dive bomber made the way missions and scripts add aircraft.
class SampleDivebomberCreationTest : public PlaneFixture
{
protected:
    SampleDivebomberCreationTest()
    {
        setResourceProvider(&archives);
        OgreExt::addCommonArchiveEx(QM_DATA_DIR "/arch0000/units", "FileSystem");
        OgreExt::addCommonArchiveEx(QM_UNIT_SAMPLES, "FileSystem");
        rackHost.gameParams = ObjectAttributeRef(QMCC::restoreObject(QM_DATA_DIR "/arch0000/params/GameParams.xml"));
        rackHost.parent = unitRoot;
        TLUnitHost::install(&rackHost);
        shipped = ObjectAttributeRef(QMCC::restoreObject(QM_DATA_DIR "/arch0000/units/OEModifications.xml"));
        TLAISupervisor::setSideModifications(0, shipped);
        models.registerModel(SharedRef<TLDynamicModel>(new TLPlaneArcadeDynamicModel()));
        controllers.registerController(SharedRef<TLUnitController>(new TLGravityUnitController()));
        TLPlaneUnitData::restartRackRotation();
        TLAISupervisor::clearPlaneChoices();
    }
    ~SampleDivebomberCreationTest() override
    {
        // The order matters. Units and manager go while rackHost is still installed and the models
        // and controllers still exist; then the host of the base fixture is put back, because
        // rackHost and archives are destroyed right after this body.
        TLAISupervisor::clearPlaneChoices();
        roots.clear();
        manager.reset();
        TLUnitHost::install(&planeHost);
        setResourceProvider(nullptr);
    }

    TLAirUnit* create(const std::string& name)
    {
        // Each aircraft gets a fresh AI node appended to roots. The cast gives null if nothing was
        // created or the unit is not an aircraft, so callers test the result.
        TLUnit* unit = TLAISupervisor::createDefaultUnitModification(
            name, "SampleDivebomber", 0, appendNewAINode(roots), Ogre::Vector3(0, 1200, 0), false, "", "");
        return dynamic_cast<TLAirUnit*>(unit);
    }

    RackTestHost rackHost;
    OgreResourceProvider archives;
    ObjectAttributeRef shipped;
    TLDynamicModelManager models;
    TLUnitControllerManager controllers;
};
} // namespace

TEST_F(SampleDivebomberCreationTest, anAIDiveBomberComesArmedWithItsFirstRack)
{
    // Kept to count the random draws made by the creation. The difference is cut to 16 bits
    // further down, so it survives a wrap: from 65534 to 2 is still 4 draws.
    const std::uint16_t before = OgreExt::Math::GetRandomPos();
    TLAirUnit* plane = create("Stuka");
    ASSERT_NE(nullptr, plane);
    ASSERT_NE(nullptr, plane->getPlaneData());
    EXPECT_EQ(models.getModel("DMPlaneArcade").get(), plane->getDynamicModel());
    EXPECT_EQ(1, plane->getRackAirplane());
    EXPECT_EQ(4, plane->getAmmo()->getAmmoCount("sample_bomb"));
    EXPECT_EQ("sample_bomb", plane->getAmmo()->CurrentAvailableBomb);
    // The fixture cleared the choices, so this entry was written by the creation itself; at would
    // throw if it were absent.
    EXPECT_EQ(1, TLAISupervisor::planeRackVariants().at("SampleDivebomber"));
    EXPECT_FALSE(plane->IsKamikadzeEnabled);
    EXPECT_FALSE(plane->AutoReloadGuns);
    EXPECT_FALSE(plane->MarkingDigits[0] == 0 && plane->MarkingDigits[1] == 0);
    // The shipped type's class and entry.
    EXPECT_FLOAT_EQ(500.0f, plane->FlyingHeightMin);
    EXPECT_FLOAT_EQ(700.0f, plane->FlyingHeightMax);
    EXPECT_FLOAT_EQ(400.0f, plane->getMaxHealth());
    EXPECT_NEAR(430.0f * TLAirUnit::KMH_TO_MS, plane->MaxSpeed, 1e-3f);
    // The unit's two numbers and the marking digits, more only while both
    // digits come out 0.
    EXPECT_GE(static_cast<std::uint16_t>(OgreExt::Math::GetRandomPos() - before), 4);
}

TEST_F(SampleDivebomberCreationTest, scriptChoicesPickTheRackAndFlags)
{
    // Choices are keyed by the type's name, not the unit's, and have to be set before the aircraft
    // is created.
    TLAISupervisor::planeRackVariants()["SampleDivebomber"] = 2;
    TLAISupervisor::planeKamikazeFlags()["SampleDivebomber"] = true;
    TLAISupervisor::planeAutoReloadFlags()["SampleDivebomber"] = true;
    TLAirUnit* plane = create("Stuka");
    ASSERT_NE(nullptr, plane);
    EXPECT_EQ(2, plane->getRackAirplane());
    EXPECT_EQ(1, plane->getAmmo()->getAmmoCount("sample_bomb"));
    EXPECT_TRUE(plane->IsKamikadzeEnabled);
    EXPECT_TRUE(plane->AutoReloadGuns);
    TLAISupervisor::clearPlaneChoices();
    EXPECT_TRUE(TLAISupervisor::planeRackVariants().empty());
    EXPECT_TRUE(TLAISupervisor::planeKamikazeFlags().empty());
}

TEST_F(SampleDivebomberCreationTest, twoDropsLeaveFromTheTwoPylons)
{
    TLAirUnit* plane = create("Stuka");
    ASSERT_NE(nullptr, plane);
    const TLPlaneUnitData& data = *plane->getPlaneData();
    ASSERT_EQ(2u, data.portGroups.at("sample_bomb").size());
    plane->dropBomb();
    plane->dropBomb();
    EXPECT_EQ(2, plane->getAmmo()->getAmmoCount("sample_bomb"));
    // Four bombs less two leaves one in each group, so the drops took turns. Two drops from the
    // same pylon would have left the groups uneven.
    EXPECT_EQ(1u, data.portGroups.at("sample_bomb")[0].size());
    EXPECT_EQ(1u, data.portGroups.at("sample_bomb")[1].size());
    EXPECT_EQ(5, plane->TimeToReloadBomb);
}

TEST_F(SampleDivebomberCreationTest, twoRunsOfThirtyBombersShotApartEndAlike)
{
    std::vector<std::string> runs;
    for (int run = 0; run < 2; ++run)
    {
        OgreExt::Math::buildRandTable(11);
        TLPlaneUnitData::restartRackRotation();
        // The wrecks are named alike in both runs, and so listed alike.
        QMCC::makeUniqueName(0);
        std::ostringstream state;
        std::vector<std::string> names;
        for (int i = 0; i < 30; ++i)
        {
            // The run number is part of the name, so the bombers are named differently in the two
            // runs; their names are therefore kept out of the compared text.
            TLAirUnit* plane = create("r" + std::to_string(run) + "_" + std::to_string(i));
            ASSERT_NE(nullptr, plane);
            names.push_back(plane->Name);
            plane->Speed = Ogre::Vector3(90, 0, 0);
            // The lookup skips a wing that is already gone, for instance if losing the left one
            // had taken the right one with it.
            for (const char* wing : {"LeftWing", "RightWing"})
                if (TLUnitComponent* part = plane->getComponent(wing))
                {
                    part->mHealth = -1.0;
                    part->destroy(false);
                }
            state << plane->getAmmo()->getAmmoCount("") << plane->MarkingDigits[0] << plane->MarkingDigits[1]
                  << (plane->getComponent("LeftWing") == nullptr) << (plane->getComponent("RightWing") == nullptr);
        }
        std::vector<std::string> wrecks;
        // Names are only collected here and the wrecks removed later, so the unit list does not
        // change while it is being walked.
        for (const auto& [name, unit] : manager->getUnits())
            if (unit->TemplateName == "debris_unit")
            {
                state << unit->Speed << unit->Rotation << unit->FramesToDestroy << unit->isDead();
                wrecks.push_back(name);
            }
        // 30 bombers with two wings each make 60 wrecks. The count holds for the second run too,
        // because the first run's wrecks are removed below.
        EXPECT_EQ(60u, wrecks.size()) << "every bomber loses both wings";
        // The table position goes in last, so the runs differ even if only the number of random
        // draws did.
        state << " table " << OgreExt::Math::GetRandomPos();
        runs.push_back(state.str());
        for (const std::string& name : wrecks)
            manager->remove(name);
        for (const std::string& name : names)
            manager->remove(name);
    }
    EXPECT_EQ(runs[0], runs[1]);
}

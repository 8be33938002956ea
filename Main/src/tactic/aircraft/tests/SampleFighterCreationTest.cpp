/*
 * Makes the shipped fighter through the AI supervisor's default modification and checks the
 * finished aircraft: its figures, armour, guns, a lost wing and its engine effects. The fixture
 * installs a host, an archive provider and a side's modifications as global state that the units
 * are built from, and its destructor points the host and provider away again. A test calls create,
 * asserts that the aircraft is there, then reads the unit, its components or the scene's entities,
 * which it finds by names built from the unit's engine name.
 */
#include "AINode.h"
#include "OgreResourceProvider.h"
#include "QMCC.h"
#include "RackTestSupport.h"
#include "TLAISupervisor.h"
#include "TLAirUnit.h"
#include "TLDynamicModelManager.h"
#include "TLGravityUnitController.h"
#include "TLPlaneArcadeDynamicModel.h"
#include "TLPlaneUnitData.h"
#include "TLUnitControllerManager.h"
#include "TLUnitTemplateInfo.h"

#include <OgreDataStream.h>
#include <OgreEntity.h>
#include <OgreMaterialManager.h>
#include <OgreSceneManager.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace
{
// The shipped fighter with the shipped game parameters and modifications,
// made the way missions and scripts add aircraft.
class SampleFighterCreationTest : public PlaneFixture
{
protected:
    SampleFighterCreationTest()
    {
        setResourceProvider(&archives);
        OgreExt::addCommonArchiveEx(QM_DATA_DIR "/arch0000/units", "FileSystem");
        OgreExt::addCommonArchiveEx(QM_UNIT_SAMPLES, "FileSystem");
        rackHost.gameParams = ObjectAttributeRef(QMCC::restoreObject(QM_DATA_DIR "/arch0000/params/GameParams.xml"));
        rackHost.parent = unitRoot;
        TLUnitHost::install(&rackHost);
        // The side's tree and the default one are both the shipped file: the
        // armour comes from the first, the fuel consumption from the second.
        TLAISupervisor::setSideModifications(
            0, ObjectAttributeRef(QMCC::restoreObject(QM_DATA_DIR "/arch0000/units/OEModifications.xml")));
        models.registerModel(SharedRef<TLDynamicModel>(new TLPlaneArcadeDynamicModel()));
        controllers.registerController(SharedRef<TLUnitController>(new TLGravityUnitController()));
        // Rack rotation and plane choices are static and outlive a test, so both are reset here to
        // keep a fighter's make-up independent of the tests run before it.
        TLPlaneUnitData::restartRackRotation();
        TLAISupervisor::clearPlaneChoices();
    }
    ~SampleFighterCreationTest() override
    {
        // The units and their manager go while rackHost and archives are still installed. Both are
        // members that die right after this body, so the globals must be turned away from them
        // here or they would dangle.
        TLAISupervisor::clearPlaneChoices();
        roots.clear();
        manager.reset();
        TLUnitHost::install(&planeHost);
        setResourceProvider(nullptr);
    }

    TLAirUnit* create(const std::string& name)
    {
        TLUnit* unit = TLAISupervisor::createDefaultUnitModification(
            name, "SampleFighter", 0, appendNewAINode(roots), Ogre::Vector3(0, 900, 0), false, "", "");
        // Null both when no unit was made and when the unit made is not an aircraft, so one assert
        // in the caller covers the two cases.
        return dynamic_cast<TLAirUnit*>(unit);
    }
    std::string meshOf(const std::string& entity) const
    {
        // Ogre throws when asked for an entity it does not have. An empty name makes the
        // comparison in the test fail instead, with the expected mesh in the message.
        if (!world.scene->hasEntity(entity))
            return std::string();
        return world.scene->getEntity(entity)->getMesh()->getName();
    }

    RackTestHost rackHost;
    OgreResourceProvider archives;
    TLDynamicModelManager models;
    TLUnitControllerManager controllers;
};
} // namespace

TEST_F(SampleFighterCreationTest, theShippedFighterIsACarrierAircraftWithItsTypesFigures)
{
    TLAirUnit* plane = create("Zero");
    ASSERT_NE(nullptr, plane) << "the fighter's template makes an aircraft";
    EXPECT_NE(0u, plane->Flags & TLUnit::UF_IS_PLANE);
    EXPECT_FLOAT_EQ(60.0f, plane->getMaxHealth());
    for (const char* part : {"LeftWing", "RightWing", "Rudder"})
    {
        const TLUnitComponent* component = plane->getComponent(part);
        ASSERT_NE(nullptr, component) << part;
        EXPECT_DOUBLE_EQ(60.0, component->mHealth) << part;
    }
    EXPECT_EQ(TLAirUnit::BK_CARRIER, plane->Basing);
    EXPECT_FLOAT_EQ(12.0f, plane->EPR);
    // The type's speeds are given in km/h and kept in m/s: 530 becomes about 147.2 and 140 about
    // 38.9.
    EXPECT_NEAR(530.0f * TLAirUnit::KMH_TO_MS, plane->MaxSpeed, 1e-3f);
    EXPECT_NEAR(140.0f * TLAirUnit::KMH_TO_MS, plane->MinSpeed, 1e-3f);
    EXPECT_FLOAT_EQ(2400.0f, plane->MinWeight);
    EXPECT_FLOAT_EQ(2900.0f, plane->MaxWeight);
    ASSERT_NE(nullptr, plane->getPlaneData());
    // The extra fuel is read back from the plane data, so this checks the sum and not a fixed
    // total.
    EXPECT_FLOAT_EQ(0.4f + plane->getPlaneData()->extraFuel, plane->MaxFuel);
}

TEST_F(SampleFighterCreationTest, theModificationsArmourFuelProtectionAndConsumptionReachTheFighter)
{
    TLAirUnit* plane = create("Zero");
    ASSERT_NE(nullptr, plane);
    // With a fuel protection of 2, the fire chance expected below is 0.25 / 12, about 0.0208, just
    // under the bare 0.025.
    EXPECT_FLOAT_EQ(4.0f, plane->getArmour());
    EXPECT_FLOAT_EQ(2.0f, plane->getFuelProtect());
    EXPECT_FLOAT_EQ(0.15f, plane->DFuel);
    // A protected tank catches fire less often than the bare 0.025 of one hit.
    EXPECT_FLOAT_EQ(0.25f / 12.0f, plane->getFireChance(1));
}

TEST_F(SampleFighterCreationTest, twoWingGunsAreItsPrimaryWeapons)
{
    TLAirUnit* plane = create("Zero");
    ASSERT_NE(nullptr, plane);
    plane->collectGunSubUnits();
    ASSERT_EQ(2u, plane->GunSubUnits.size());
    for (const TLUnit* gun : plane->GunSubUnits)
    {
        SCOPED_TRACE(gun->Name);
        EXPECT_EQ("sample_mg", gun->TemplateName);
        EXPECT_NE(0u, gun->Flags & TLUnit::UF_PRIMARY_WEAPON);
        EXPECT_TRUE(gun->isCannon());
        EXPECT_EQ(plane, gun->Parent);
    }
    // The product is negative only when the two offsets have opposite signs; two guns on one side,
    // or one on the centre line, would fail.
    EXPECT_LT(plane->GunSubUnits[0]->PortOffset.x * plane->GunSubUnits[1]->PortOffset.x, 0.0f)
        << "one gun on each wing";
}

TEST_F(SampleFighterCreationTest, aWingShotOffLeavesItsRootsAndFallsTorn)
{
    for (const char* wing : {"LeftWing", "RightWing"})
    {
        SCOPED_TRACE(wing);
        // Each wing gets a new fighter under its own name, so the first loss cannot affect the
        // second check.
        TLAirUnit* plane = create(std::string("Zero_") + wing);
        ASSERT_NE(nullptr, plane);
        TLUnitComponent* part = plane->getComponent(wing);
        ASSERT_NE(nullptr, part);
        part->mHealth = -1.0;
        part->destroy(false);
        EXPECT_EQ(nullptr, plane->getComponent(wing));
        // Two entities end in the wing's name: the one under the aircraft's engine name now shows
        // the stump, and the one under the debris unit's engine name shows the torn wing.
        EXPECT_EQ("sample_fighter_wing_remains.mesh", meshOf(plane->getEngineName() + "//" + wing));
        ASSERT_NE(nullptr, part->mUnit);
        EXPECT_EQ("debris_unit", part->mUnit->TemplateName);
        EXPECT_EQ("sample_fighter_wing_damaged.mesh", meshOf(part->mUnit->getEngineName() + "//" + wing));
    }
}

TEST_F(SampleFighterCreationTest, theFighterGlowsAndSmokesFromItsEngineAndSoundsIt)
{
    // The generated meshes' materials, as the game's resource groups read them.
    if (!Ogre::MaterialManager::getSingleton().resourceExists("UnitSamples/EngineGlow", "General"))
    {
        std::ifstream file(QM_UNIT_SAMPLES "/unit_samples.material");
        std::ostringstream read;
        read << file.rdbuf();
        std::string text = read.str();
        // The stream reads the string's own buffer without copying it and must not free it, hence
        // the false; text therefore has to live until the script is parsed.
        Ogre::DataStreamPtr script(
            new Ogre::MemoryDataStream("unit_samples.material", text.data(), text.size(), false, true));
        Ogre::MaterialManager::getSingleton().parseScript(script, "General");
    }
    TLAirUnit* plane = create("Zero");
    ASSERT_NE(nullptr, plane);
    ASSERT_EQ(2u, plane->ExhaustPorts.size());
    EXPECT_EQ("Jet_solid", plane->ExhaustPorts[0].TemplateName);
    EXPECT_EQ("Turbo", plane->ExhaustPorts[1].TemplateName);
    ASSERT_EQ(2u, plane->EngineTextures.size()) << "one glow per exhaust stack";
    // Two entries could still be the same glow listed twice.
    EXPECT_NE(plane->EngineTextures[0], plane->EngineTextures[1]);
    const TLUnitTemplateInfo* info = plane->getTemplateParams();
    ASSERT_NE(nullptr, info);
    EXPECT_EQ("common/Airplane/engine_fighter", info->EngineSound);
    EXPECT_EQ(Ogre::Vector3(0, 2, 1), info->FrontWheelOffset);
    EXPECT_EQ(Ogre::Vector3(0, 0.8f, -4.6f), info->RearWheelOffset);
}

#include "OgreResourceProvider.h"
#include "QMCC.h"
#include "RackTestSupport.h"
#include "TLDynamicModelManager.h"
#include "TLGravityUnitController.h"
#include "TLPlaneArcadeDynamicModel.h"
#include "TLUnitAmmo.h"
#include "TLUnitControllerManager.h"
#include "TLUnitSceneComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The shipped dive bomber with its rack file, bombs and drop tank, built as
// the AI builds it; its bombs fall as the shipped bomb template.
class SampleDivebomberRackTest : public PlaneFixture
{
protected:
    SampleDivebomberRackTest()
    {
        setResourceProvider(&archives);
        OgreExt::addCommonArchiveEx(QM_DATA_DIR "/arch0000/units", "FileSystem");
        OgreExt::addCommonArchiveEx(QM_UNIT_SAMPLES, "FileSystem");
        rackHost.gameParams =
            ObjectAttributeRef(QMCC::restoreObject(QM_DATA_DIR "/arch0000/params/GameParams.xml"));
        rackHost.parent = unitRoot;
        TLUnitHost::install(&rackHost);
        shipped = ObjectAttributeRef(QMCC::restoreObject(QM_DATA_DIR "/arch0000/units/OEModifications.xml"));
        TLAISupervisor::setSideModifications(0, shipped);
        models.registerModel(SharedRef<TLDynamicModel>(new TLPlaneArcadeDynamicModel()));
        controllers.registerController(SharedRef<TLUnitController>(new TLGravityUnitController()));
        TLPlaneUnitData::restartRackRotation();
    }
    ~SampleDivebomberRackTest() override
    {
        kept.clear();
        manager.reset();
        TLUnitHost::install(&planeHost);
        setResourceProvider(nullptr);
    }

    TLUnit& bomber(const std::string& name, std::int32_t variant)
    {
        const TLUnitRef unit = manager->instantiate(unitRoot, "SampleDivebomber", name, true);
        EXPECT_TRUE(unit);
        unit->Flags |= TLUnit::UF_IS_PLANE;
        unit->PlayerID = 0;
        unit->setMaxHealth(100.0f);
        unit->setPosition(Ogre::Vector3(0, 1200, 0));
        unit->Speed = Ogre::Vector3(90, 0, 0);
        kept.push_back(unit);
        AINode* node = appendNewAINode(roots)->addChild(unit.get());
        TLAISupervisor::buildUnit(shipped, "Airplanes.SampleDivebomber.Prototype", node, true, std::string());
        TLPlaneUnitData* data = unit->getPlaneData();
        EXPECT_NE(nullptr, data);
        const bool built = data != nullptr && data->createWeaponRack(variant, ObjectAttributeRef());
        EXPECT_TRUE(built);
        return *unit;
    }
    static bool isShown(const TLUnit& unit, const std::string& part)
    {
        const auto* scene = dynamic_cast<const TLUnitSceneComponent*>(unit.getComponent(part));
        return scene != nullptr && scene->mVisible;
    }

    RackTestHost rackHost;
    OgreResourceProvider archives;
    ObjectAttributeRef shipped;
    TLDynamicModelManager models;
    TLUnitControllerManager controllers;
};
}

TEST_F(SampleDivebomberRackTest, variantOneHangsTwoBombsOnEachPylonInTwoReleaseGroups)
{
    TLUnit& unit = bomber("Stuka", 1);
    const TLPlaneUnitData& data = *unit.getPlaneData();
    EXPECT_EQ(2u, data.rackComponents.size());
    EXPECT_TRUE(data.hullHolder);
    ASSERT_EQ(2u, data.portGroups.at("sample_bomb").size());
    EXPECT_EQ(2u, data.portGroups.at("sample_bomb")[0].size());
    EXPECT_EQ(2u, data.portGroups.at("sample_bomb")[1].size());
    EXPECT_EQ(4, unit.getAmmo()->getAmmoCount("sample_bomb"));
    EXPECT_EQ("sample_bomb", unit.getAmmo()->CurrentAvailableBomb);
    EXPECT_EQ(TLUnitAmmo::AK_BOMB, unit.getAmmo()->CurrentAmmoType);
    for (const auto& entry : data.pieces)
        EXPECT_TRUE(isShown(unit, entry.first)) << entry.first;
    EXPECT_FLOAT_EQ(4 * 250.0f, data.staticValues.ammoMass);
    EXPECT_FLOAT_EQ(4 * 0.4f, data.staticValues.weaponsEpr);
    // No aerodynamic part: the template's "InertiaMoments" (3, 6, 4) carry
    // the moments of the bombs of 250 kg at (1, -1.1, ±1.5) and
    // (-0.2, -1.1, ±1.5), each with its own twelfth.
    const float own = 0.083333336f;
    const Ogre::Vector3 expected(3 + 4 * 250 * (1.21f + 2.25f + own),
                                 6 + 2 * 250 * (2.25f + 1 + own) + 2 * 250 * (2.25f + 0.04f + own),
                                 4 + 2 * 250 * (1 + 1.21f + own) + 2 * 250 * (0.04f + 1.21f + own));
    EXPECT_TRUE(data.staticValues.inertiaMoments.positionEquals(expected, 0.1f)) << data.staticValues.inertiaMoments;
}

TEST_F(SampleDivebomberRackTest, theLoadedBomberTurnsAtFiniteRates)
{
    TLUnit& unit = bomber("Stuka", 1);
    TLPlaneUnitData& data = *unit.getPlaneData();
    // Rolling, pitching and yawing: the damping divides by the moments.
    const Ogre::Vector3 start(0.3f, 0.2f, 0.1f);
    data.rigidBody.angularVelocity = start;
    TLDynamicModel* arcade = models.getModel("DMPlaneArcade").get();
    ASSERT_EQ(arcade, unit.getDynamicModel());
    for (int step = 0; step < 20; ++step)
        arcade->updateUnit(&unit, 0.03f);
    const Ogre::Vector3& omega = data.rigidBody.angularVelocity;
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_TRUE(std::isfinite(omega[axis])) << axis;
        EXPECT_NE(start[axis], omega[axis]) << axis;
    }
}

TEST_F(SampleDivebomberRackTest, variantTwoHangsABombAndADropTankThatAddsFuel)
{
    TLUnit& unit = bomber("Stuka", 2);
    const TLPlaneUnitData& data = *unit.getPlaneData();
    EXPECT_EQ(2u, data.pieces.size());
    EXPECT_EQ(1, unit.getAmmo()->getAmmoCount("sample_bomb"));
    EXPECT_EQ(0, unit.getAmmo()->getAmmoCount("sample_droptank_Fuel"));
    EXPECT_FLOAT_EQ(250.0f, data.extraFuel);
}

TEST_F(SampleDivebomberRackTest, bombsLeaveFromTheFullerGroupAtTheirPiecesAndTheirModelsGo)
{
    TLUnit& unit = bomber("Stuka", 1);
    unit.getSceneNode()->setOrientation(Ogre::Quaternion(Ogre::Degree(-20), Ogre::Vector3::UNIT_Z));
    unit.getSceneNode()->_update(true, false);
    TLPlaneUnitData& data = *unit.getPlaneData();
    const std::vector<std::vector<std::string>> groups = data.portGroups.at("sample_bomb");
    struct Expected
    {
        std::size_t group;
        std::size_t index;
    };
    // Both groups full: the first; then the other, now the fuller; then the first again.
    const Expected order[] = {{0, 0}, {1, 0}, {0, 1}};
    for (const Expected& next : order)
    {
        const std::string piece = groups[next.group][next.index];
        SCOPED_TRACE(piece);
        const Ogre::Vector3 where = unit.getComponent(piece)->getSceneNode()->_getDerivedPosition();
        TLUnit* bomb = unit.getAmmo()->dropAmmo("sample_bomb");
        ASSERT_NE(nullptr, bomb);
        EXPECT_TRUE(bomb->getPosition().positionEquals(where, 1e-3f)) << bomb->getPosition() << where;
        EXPECT_FALSE(isShown(unit, piece));
        EXPECT_EQ(0u, data.pieces.count(piece));
    }
    EXPECT_EQ(1, unit.getAmmo()->getAmmoCount("sample_bomb"));
}

TEST_F(SampleDivebomberRackTest, aVolleyReleasesOneBombFromEachGroupInOneCall)
{
    TLUnit& unit = bomber("Stuka", 1);
    TLPlaneUnitData& data = *unit.getPlaneData();
    data.salvo = true;
    ASSERT_NE(nullptr, unit.getAmmo()->dropAmmo("sample_bomb"));
    EXPECT_EQ(2, unit.getAmmo()->getAmmoCount("sample_bomb"));
    EXPECT_EQ(1u, data.portGroups.at("sample_bomb")[0].size());
    EXPECT_EQ(1u, data.portGroups.at("sample_bomb")[1].size());
    ASSERT_NE(nullptr, unit.getAmmo()->dropAmmo("sample_bomb"));
    EXPECT_EQ(0, unit.getAmmo()->getAmmoCount("sample_bomb"));
    EXPECT_TRUE(data.pieces.empty());
    EXPECT_EQ(nullptr, unit.getAmmo()->dropAmmo("sample_bomb"));
}

TEST_F(SampleDivebomberRackTest, aVolleyOfATypeOnNoRackStillReleasesOnePiece)
{
    // Variant 3 hangs nothing: the bombs are carried inside.
    TLUnit& unit = bomber("Stuka", 3);
    TLPlaneUnitData& data = *unit.getPlaneData();
    ASSERT_TRUE(data.pieces.empty());
    unit.getAmmo()->addAmmos({{"sample_bomb", 2}});
    data.salvo = true;
    TLUnit* bomb = unit.getAmmo()->dropAmmo("sample_bomb");
    ASSERT_NE(nullptr, bomb);
    EXPECT_EQ(1, unit.getAmmo()->getAmmoCount("sample_bomb"));
    EXPECT_TRUE(bomb->getPosition().positionEquals(unit.getPosition(), 1e-3f));
}

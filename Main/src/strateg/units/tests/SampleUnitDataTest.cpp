#include "QMCC.h"
#include "SLHelpers.h"
#include "SLUnit.h"
#include "SLUnitTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace
{
std::string readSampleFile(const std::string& path)
{
    std::ifstream in(std::string(QM_DATA_DIR) + "/" + path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct SampleUnitWorld
{
    SampleUnitWorld() : host(readSampleFile("arch0000/params/GameParams.xml"))
    {
        env.provider.resources["sample_fighter_rack.qmu"] = readSampleFile("arch0000/units/sample_fighter_rack.qmu");
        manager = std::make_unique<SLUnitManager>();
    }
    ScriptTestEnvironment env;
    SLUnitTestHost host;
    std::unique_ptr<SLUnitManager> manager;
};
}

TEST(SampleUnitData, FighterRackVariants)
{
    SampleUnitWorld world;
    ASSERT_NE(world.manager->findRack("SampleFighter", 1), nullptr);
    EXPECT_EQ(*world.manager->findRack("SampleFighter", 1), (SLUnitManager::Rack{{"sample_bomb", 3.0f}}));
    ASSERT_NE(world.manager->findRack("SampleFighter", 2), nullptr);
    EXPECT_EQ(*world.manager->findRack("SampleFighter", 2), (SLUnitManager::Rack{{"DropFuelTank", 1.0f}}));
    EXPECT_EQ(world.manager->findRack("SampleFighter", 7), nullptr);
}

TEST(SampleUnitData, SampleModelsBuildUnits)
{
    SampleUnitWorld world;
    const ObjectAttributeRef params = world.host.params;
    auto make = [&](const std::string& path) {
        const std::int32_t id = world.manager->createUnit(
            path, getAttributeByPath<ObjectAttribute>(params, AttributePath(path + ".Prototype"), false));
        EXPECT_GE(id, 0) << path;
        return world.manager->getUnit(id);
    };
    const SLUnitManager::UnitRef cruiser = make("Ships.SampleCruiser");
    EXPECT_NEAR(cruiser->getSpeed(), 55.56f, 0.001f);
    EXPECT_EQ(cruiser->getNameId(), "IDS_ShipName_Astoria");
    EXPECT_EQ(cruiser->getTypeClass(), "Warship");
    EXPECT_FLOAT_EQ(cruiser->getAmmoTemplate().at("sample_shell_HE"), 300.0f);
    EXPECT_TRUE(make("Ships.SampleTanker")->isTanker());
    EXPECT_EQ(make("Ships.SampleSubmarine")->getTypeClass(), "Submarine");
    const SLUnitManager::UnitRef fighter = make("Airplanes.SampleFighter");
    EXPECT_TRUE(fighter->isAirplane());
    EXPECT_FLOAT_EQ(fighter->getFuel(), 6.0f);
    EXPECT_EQ(world.manager->getUnitIconName("Ships.SampleCruiser"), "SL/Units/Icons_Cruiser");
}

TEST(SampleUnitData, ModificationFileHoldsThePrototypes)
{
    const ObjectAttributeRef tree(QMCC::restoreObject(std::string(QM_DATA_DIR) + "/arch0000/units/OEModifications.xml"));
    ASSERT_TRUE(tree);
    for (const char* path : {"Ships.SampleCruiser.Prototype", "Ships.SampleTanker.Prototype",
                             "Ships.SampleSubmarine.Prototype", "Airplanes.SampleFighter.Prototype",
                             "Airplanes.SampleFighter.ai_43"})
        EXPECT_TRUE(getAttributeByPath<ObjectAttribute>(tree, AttributePath(path), false)) << path;
}

// The end of a battle's activation sets up the units whose kind asks for it:
// aircraft that a script made while the battle loaded, which the battle did
// not set up as it sets up the aircraft it makes itself.

#include "TLPlaneUnitData.h"
#include "TLSampleBattle.h"
#include "TLUnitAmmo.h"
#include "TacticLevelModule.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

namespace
{
// Each aircraft of the battle by name: how often it was set up, and whether
// it has its flight model and its plane data.
struct SetUpState
{
    std::int32_t runs = 0;
    bool flightModel = false;
    bool planeData = false;
    std::int32_t rack = -1;
    std::map<std::string, std::int32_t> load;

    bool operator==(const SetUpState& other) const
    {
        return runs == other.runs && flightModel == other.flightModel && planeData == other.planeData &&
               rack == other.rack && load == other.load;
    }
};

std::map<std::string, SetUpState> aircraftOf(const TacticLevelModule& module)
{
    std::map<std::string, SetUpState> found;
    TLUnitManager::UnitVector units;
    module.getUnitManager()->getAllUnits(&units, -1);
    for (TLUnit* unit : units)
    {
        if ((unit->Flags & TLUnit::UF_IS_PLANE) == 0)
            continue;
        SetUpState& state = found[unit->getName()];
        state.runs = unit->UpgradeRuns;
        state.flightModel = unit->getDynamicModel() != nullptr;
        state.planeData = unit->getPlaneData() != nullptr;
        state.rack = unit->getPlaneData() != nullptr ? unit->getPlaneData()->rackVariant : -1;
        state.load = unit->getAmmo()->availableBombs;
    }
    return found;
}
}

TEST(TacticLevelActivationSetUp, aFreshBattleAndALoadedOneEachSetUpEveryAircraftOnce)
{
    SampleBattle battle;
    if (!battle.available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const ScratchFolder scratch("tl-set-up");
    const std::string script = (scratch.path() / "start.lua").string();
    std::ofstream(script) << "tl_create_unit ('SampleFighter', 'Scripted', 0, 600, 0)\n"
                             "tl_create_unit ('SampleCruiser', 'Escort', 0, 0, 3000)\n";
    getChildAttribute<StringAttribute>(getChildObject(battle.env.shell->config, "TLevel", true), "InitScript", true)
        ->setValue(script);
    battle.module->activate();

    const std::map<std::string, SetUpState> fresh = aircraftOf(*battle.module);
    ASSERT_EQ(1u, fresh.count("Scripted"));
    const SetUpState& fighter = fresh.at("Scripted");
    EXPECT_EQ(1, fighter.runs) << "set up once, at the end of the activation";
    EXPECT_TRUE(fighter.flightModel);
    ASSERT_TRUE(fighter.planeData);
    // The rack the battle's own fighters of the template take.
    EXPECT_EQ(1, fighter.rack);
    // A ship is no kind that asks.
    const TLUnit* escort = battle.module->getUnitManager()->getUnit("Escort").get();
    ASSERT_NE(nullptr, escort);
    EXPECT_EQ(0, escort->UpgradeRuns);

    // Loaded, every aircraft is as it was saved, set up once when it was made
    // again: the end of the activation leaves it alone.
    const ObjectAttributeRef saved = battle.module->saveAll();
    battle.module->deactivate();
    battle.module->setSavedBattle(AttributeRef(saved));
    battle.module->activate();
    EXPECT_EQ(fresh, aircraftOf(*battle.module));
}

// The base's own guns in the planner's sample battle for the island, handed
// over with the sample campaign base: they load from the base's dry store,
// and what they held goes back into it.

#include "SampleBaseBattleStart.h"
#include "StagedGame.h"
#include "TLSceneChecks.h"

#include "AINode.h"
#include "ConfigValues.h"
#include "TLAISupervisor.h"
#include "TLCannonUnit.h"
#include "TLUnit.h"
#include "TLUnitManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
const char* const ROCKET = "sample_rocket_R";
const std::string STORED_ROCKETS = std::string("Base.7.DryStore.Cargos.Ammos.") + ROCKET + ".Amount";

// The base player's battery on the island's plateau, as the battle places
// the base's guns.
TLUnit* placeBattery(TacticLevelModule& level)
{
    return TLAISupervisor::createDefaultUnitModification(
        "Battery", "SampleRocketBattery", 1, appendNewAINode(level.getPlayerData(1).aiRoots), PLATEAU, false, "", "");
}

TLCannonUnit* launcherOf(TLUnit& battery)
{
    std::vector<TLUnit*> guns;
    battery.getAllSubUnits(guns, [](const TLUnit& unit) { return unit.isCannon(); });
    for (TLUnit* gun : guns)
        if (gun->TemplateName == "sample_launcher")
            return static_cast<TLCannonUnit*>(gun);
    return nullptr;
}
} // namespace

TEST(TacticLevelSampleBaseGun, theRocketBatteryDestroyedWithARocketOnItsRailGivesItBackToTheStore)
{
    SKIP_WITHOUT_DISPLAY();
    StagedGame game;
    ASSERT_TRUE(game.ready()) << game.installation.log();
    const ObjectAttributeRef handedOver = startSampleBaseBattle(game);
    ASSERT_TRUE(handedOver);
    TacticLevelModule& level = *game.level;
    ASSERT_NE(nullptr, level.getBattleOnBase());
    const std::int32_t stocked = level.getBaseAmmoAmount(ROCKET);
    ASSERT_EQ(6, stocked);

    TLUnit* battery = placeBattery(level);
    ASSERT_NE(nullptr, battery);
    ASSERT_TRUE(battery->isGround());
    TLCannonUnit* launcher = launcherOf(*battery);
    ASSERT_NE(nullptr, launcher);
    for (int frame = 0; frame < 50 && (launcher->getDropUnit() == nullptr || !launcher->getDropUnit()->GlobalVisible);
         ++frame)
        ASSERT_TRUE(game.frame());
    ASSERT_NE(nullptr, launcher->getDropUnit());
    ASSERT_TRUE(launcher->getDropUnit()->GlobalVisible) << "no rocket on the rail";
    EXPECT_EQ(ROCKET, launcher->mTypeAmmo);
    const std::int32_t loaded = level.getBaseAmmoAmount(ROCKET);
    EXPECT_LT(loaded, stocked) << "the rocket on the rail came from the store";

    // Destroyed, then cleared from the battle with the rocket still on it.
    battery->makeMeDead(false, "test", -1, 0);
    ASSERT_TRUE(game.frame());
    level.getUnitManager()->remove("Battery");
    ASSERT_TRUE(game.frame());
    EXPECT_EQ(nullptr, level.getUnitManager()->getUnit("Battery").get());
    EXPECT_EQ(loaded + 1, level.getBaseAmmoAmount(ROCKET));
    game.deactivate();
    // The base's store as the campaign reads it back.
    EXPECT_EQ(loaded + 1, getIntValue(handedOver->findByDottedPath(STORED_ROCKETS), -1));
}

// The battery stands for the base's "AAGun" record: destroyed, it takes the
// record along at once; damaged, the record takes its health at the
// battle's end.
TEST(TacticLevelSampleBaseGun, theBatterysRecordGoesWhenItIsDestroyedAndTakesItsHealthAtTheEnd)
{
    SKIP_WITHOUT_DISPLAY();
    const std::string record = "Base.7.Buildings.AAGun.Buildings.AAGun_0";
    for (const bool destroyed : {false, true})
    {
        SCOPED_TRACE(destroyed ? "destroyed" : "damaged");
        StagedGame game;
        ASSERT_TRUE(game.ready()) << game.installation.log();
        const ObjectAttributeRef handedOver = startSampleBaseBattle(game);
        ASSERT_TRUE(handedOver);
        ASSERT_NEAR(200.0, getFloatValue(handedOver->findByDottedPath(record + ".Health"), 0.0), 1e-3);
        TLUnit* battery = placeBattery(*game.level);
        ASSERT_NE(nullptr, battery);
        game.level->getUnitManager()->GroundUnitsStrateg["Battery"] = "AAGun.AAGun_0";
        ASSERT_TRUE(game.frame());
        if (destroyed)
        {
            battery->makeMeDead(false, "test", -1, 0);
            EXPECT_FALSE(handedOver->findByDottedPath(record)) << "gone with the battery";
            game.deactivate();
            EXPECT_FALSE(handedOver->findByDottedPath(record));
            continue;
        }
        battery->setHealth(120.0f);
        ASSERT_FLOAT_EQ(120.0f, battery->getHealth());
        EXPECT_NEAR(200.0, getFloatValue(handedOver->findByDottedPath(record + ".Health"), 0.0), 1e-3)
            << "only the battle's end writes the health";
        game.deactivate();
        EXPECT_NEAR(120.0, getFloatValue(handedOver->findByDottedPath(record + ".Health"), 0.0), 1e-3);
    }
}
